#pragma once
// CVirtualMachineCmdImplementer: everything a virtual machine needs of the engine goes through
// this one object. The machine knows nothing of the game; the implementer runs the numbered
// commands that scripts call, makes, copies, compares and releases the engine-defined structures
// that cross the value stack, takes over stored situations, and links the script debugger.
//
// The virtual operations keep their order: slot 0 the destructor, then InitCommands through
// DebuggerIdle. The situation operations (DelaySituation to IsSituationStepLimitReached) have base
// bodies for a machine that keeps no situations; every other operation is the implementation's.
//
// The two caller fields describe the innermost running script level; the machine writes them
// whenever a level starts or becomes current again, and command handlers read them.

#include "base/containers/YDDynArray.h"
#include "base/text/YDString.h"

#include <cstdint>

class CResGFF;
struct CResStruct;
class CVirtualMachineScript;

class CVirtualMachineCmdImplementer
{
public:
    CVirtualMachineCmdImplementer() = default;
    virtual ~CVirtualMachineCmdImplementer() = default;
    CVirtualMachineCmdImplementer(const CVirtualMachineCmdImplementer&) = delete;
    CVirtualMachineCmdImplementer& operator=(const CVirtualMachineCmdImplementer&) = delete;

    // Fills the command table; called once by the machine when the implementer is attached.
    virtual void InitCommands() = 0;
    // Runs engine command `id` with the call's argument count: 0, or a negative code that ends the
    // running script (-639 a pop failed, -638 a push failed, -642 no such command).
    virtual int32_t RunCommand(int32_t id, int32_t argumentCount) = 0;
    virtual void OnScriptStarted(const YDBase::YDString& scriptName) = 0;
    // A run failed (positive error number) or stopped without returning (0).
    virtual void ReportError(const YDBase::YDString& scriptName, int32_t errorNumber) = 0;

    // Engine structures of kind 0 to 9. A null structure is a valid empty one; every operation
    // accepts it.
    virtual void* CreateEngineStructure(int32_t kind) = 0;
    virtual void DestroyEngineStructure(int32_t kind, void* structure) = 0;
    virtual int32_t CompareEngineStructure(int32_t kind, void* a, void* b) = 0;
    virtual void* CopyEngineStructure(int32_t kind, void* structure) = 0;
    virtual int32_t SaveEngineStructure(int32_t kind, void* structure, CResGFF* gff, CResStruct* parent) = 0;
    virtual int32_t LoadEngineStructure(int32_t kind, void** structure, CResGFF* gff, CResStruct* parent) = 0;

    // Takes a situation to resume after the delay: non-zero when the implementer keeps it, zero
    // when the machine is to delete it.
    virtual int32_t DelaySituation(CVirtualMachineScript* situation, float seconds);
    // Takes a situation to resume at `time` ms: non-zero when kept.
    virtual int32_t ScheduleSituationStep(CVirtualMachineScript* situation, int32_t time);
    // The step between two scheduled situation steps, in milliseconds.
    virtual int32_t GetSituationStep();
    virtual int32_t GetSituationStepLimit();
    virtual void SetSituationStepLimit(int32_t milliseconds);
    virtual int32_t IsSituationStepLimitReached();

    virtual YDBase::YDString GetEngineStructureName(int32_t kind) = 0;
    virtual YDBase::YDString GetValueCategoryName(int32_t category) = 0;
    // Fills parallel lists of label and value texts for the debugger; `count` pairs.
    virtual void GetEngineStructureDebugInfo(int32_t kind, void* structure, int32_t& count,
                                             YDBase::YDDynArray<YDBase::YDString>& labels,
                                             YDBase::YDDynArray<YDBase::YDString>& values) = 0;
    virtual void GetObjectDebugInfo(int32_t objectId, int32_t& kind, YDBase::YDDynArray<YDBase::YDString>& labels,
                                    YDBase::YDDynArray<YDBase::YDString>& values) = 0;
    virtual int32_t DebuggerConnect() = 0;
    virtual void DebuggerDisconnect() = 0;
    virtual int32_t DebuggerSend(const uint8_t* bytes, int32_t length) = 0;
    virtual int32_t DebuggerReceive(uint8_t* buffer, int32_t& length) = 0;
    virtual void DebuggerIdle() = 0;

    int32_t GetCallerKind() const { return m_callerKind; }
    int32_t GetCallerId() const { return m_callerId; }
    void SetCaller(int32_t kind, int32_t id)
    {
        m_callerKind = kind;
        m_callerId = id;
    }

protected:
    int32_t m_callerKind = 0;
    int32_t m_callerId = -1;
};
