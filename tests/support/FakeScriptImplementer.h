/*
 * Plays the engine's side of a script run without any engine. The machine calls RunCommand with an
 * id, and the command pops its arguments from that machine's stack and pushes its result there.
 * Situations kept by command 5, DelaySituation or ScheduleSituationStep share one list, which
 * command 9 empties from the back and the destructor deletes. Counters and record vectors are
 * public, so a test sets the keep and limit switches first, runs a script, then reads them.
 */
#pragma once
// A command implementer for tests, fuzzing and benchmarks: every engine structure is made,
// copied and released through it and counted, so a test can check that none is left over; it
// records what the machine tells it and has a few commands.
//
// Structures are heap ints (kind 5, the player, keeps its number in place of the pointer).
// Commands (others answer -642):
//   0  pop int a; record it                          5  keep a stored situation
//   1  pop int a; push a + 1                         6  raise the debugger break request
//   2  pop int a; push a structure of kind 0 holding a   7  push the caller id (object)
//   3  pop string; run that script nested; push 1/0  8  pop a structure of kind 0; push its value
//   4  pop string; push it back doubled (s + s)      9  run the kept situation nested; push 1/0

#include "base/text/YDString.h"
#include "script/vm/CVirtualMachine.h"
#include "script/vm/CVirtualMachineCmdImplementer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QmTest
{
class FakeScriptImplementer : public CVirtualMachineCmdImplementer
{
public:
    // The pointer is borrowed and may be set later through the public field, but it must be valid
    // before commands 0 to 9 run, since each of them uses it unchecked.
    explicit FakeScriptImplementer(CVirtualMachine* machine = nullptr) : machine(machine) {}
    ~FakeScriptImplementer() override
    {
        // Situations still in the list belong to this object. Command 9 removes its entry before
        // running it, so that one is not deleted here.
        for (CVirtualMachineScript* s : keptSituations)
            delete s;
    }

    void InitCommands() override { ++initCalls; }

    int32_t RunCommand(int32_t id, int32_t) override
    {
        // Counted before the id is looked at, so unknown ids and commands that fail to pop count
        // too.
        ++commandCalls;
        int32_t a = 0;
        switch (id)
        {
        case 0:
            // In these commands -639 means that an argument could not be popped and -638 that a
            // result could not be pushed; 0 is success.
            if (!machine->StackPopInteger(a))
                return -639;
            recorded.push_back(a);
            return 0;
        case 1:
            if (!machine->StackPopInteger(a))
                return -639;
            return machine->StackPushInteger(a + 1) ? 0 : -638;
        case 2:
        {
            if (!machine->StackPopInteger(a))
                return -639;
            void* s = CreateEngineStructure(0);
            *static_cast<int32_t*>(s) = a;
            // The local structure is destroyed whether or not the push worked, and only then is
            // the result chosen. A failed push therefore leaves nothing of this command's in
            // `live`.
            const int32_t pushed = machine->StackPushEngineStructure(0, s);
            DestroyEngineStructure(0, s);
            return pushed ? 0 : -638;
        }
        case 3:
        {
            YDBase::YDString name;
            if (!machine->StackPopString(name))
                return -639;
            // The nested script runs inside this command with the same caller, and its result goes
            // on the stack only after it has returned.
            const int32_t r = machine->RunScriptEvent(name, GetCallerId(), GetCallerKind(), -1);
            return machine->StackPushInteger(r) ? 0 : -638;
        }
        case 4:
        {
            YDBase::YDString s;
            if (!machine->StackPopString(s))
                return -639;
            return machine->StackPushString(s + s) ? 0 : -638;
        }
        case 5:
        {
            CVirtualMachineScript* s = nullptr;
            // When nothing can be stored the list stays as it was and the command still succeeds,
            // so a test sees the difference in keptSituations.
            if (machine->StoreSituation(s))
                keptSituations.push_back(s);
            return 0;
        }
        case 6:
            machine->RequestDebuggerBreak(1);
            return 0;
        case 7:
            return machine->StackPushObject(GetCallerId()) ? 0 : -638;
        case 8:
        {
            void* s = nullptr;
            if (!machine->StackPopEngineStructure(0, s))
                return -639;
            // A null structure reads as -1. The value is copied out before the structure is
            // destroyed, as the popped pointer is this command's to release.
            const int32_t v = s ? *static_cast<int32_t*>(s) : -1;
            DestroyEngineStructure(0, s);
            return machine->StackPushInteger(v) ? 0 : -638;
        }
        case 9:
        {
            if (keptSituations.empty())
                return machine->StackPushInteger(0) ? 0 : -638;
            // Takes the situation kept last and drops it from the list before the run: the nested
            // script may itself keep situations, and a pop afterwards could remove the wrong one.
            // With an empty list the command pushes 0.
            CVirtualMachineScript* s = keptSituations.back();
            keptSituations.pop_back();
            const int32_t r = machine->RunSituation(s, GetCallerId(), GetCallerKind());
            return machine->StackPushInteger(r) ? 0 : -638;
        }
        default:
            return -642;
        }
    }

    void OnScriptStarted(const YDBase::YDString& name) override { started.push_back(Narrow(name)); }
    void ReportError(const YDBase::YDString& name, int32_t error) override
    {
        errors.push_back(Narrow(name) + ":" + std::to_string(error));
    }

    void* CreateEngineStructure(int32_t kind) override
    {
        // Kind 5 has no heap value, so it never touches the counters; the copy and destroy calls
        // make the same exception.
        if (kind == 5)
            return nullptr;
        // `made` only grows, while `live` falls again on destroy. One create, one copy and one
        // destroy leave made at 2 and live at 1.
        ++live;
        ++made;
        return new int32_t(0);
    }
    void DestroyEngineStructure(int32_t kind, void* s) override
    {
        if (kind == 5 || !s)
            return;
        --live;
        delete static_cast<int32_t*>(s);
    }
    int32_t CompareEngineStructure(int32_t kind, void* a, void* b) override
    {
        if (kind == 5)
            return a && a == b;
        // Two null structures compare as different, for kind 5 as well.
        return a && b && *static_cast<int32_t*>(a) == *static_cast<int32_t*>(b);
    }
    void* CopyEngineStructure(int32_t kind, void* s) override
    {
        if (kind == 5 || !s)
            return kind == 5 ? s : nullptr;
        ++live;
        ++made;
        return new int32_t(*static_cast<int32_t*>(s));
    }
    int32_t SaveEngineStructure(int32_t, void*, CResGFF*, CResStruct*) override { return 0; }
    int32_t LoadEngineStructure(int32_t, void**, CResGFF*, CResStruct*) override { return 0; }

    int32_t DelaySituation(CVirtualMachineScript* s, float seconds) override
    {
        // The delay is recorded even when the situation is refused. Returning 1 goes with storing
        // the pointer, which this object then owns; on 0 it is not stored.
        delays.push_back(seconds);
        if (!keepDelayed)
            return 0;
        keptSituations.push_back(s);
        return 1;
    }
    int32_t ScheduleSituationStep(CVirtualMachineScript* s, int32_t time) override
    {
        steps.push_back(time);
        if (!keepSteps)
            return 0;
        keptSituations.push_back(s);
        return 1;
    }
    void SetSituationStepLimit(int32_t ms) override { stepLimits.push_back(ms); }
    int32_t IsSituationStepLimitReached() override { return limitReached ? 1 : 0; }

    YDBase::YDString GetEngineStructureName(int32_t) override { return {}; }
    YDBase::YDString GetValueCategoryName(int32_t) override { return {}; }
    void GetEngineStructureDebugInfo(int32_t, void*, int32_t& count, YDBase::YDDynArray<YDBase::YDString>&,
                                     YDBase::YDDynArray<YDBase::YDString>&) override
    {
        // Every debugger call raises one shared counter and reports nothing, so a test can check
        // that the debugger was left alone by comparing it with 0.
        ++debuggerCalls;
        count = 0;
    }
    void GetObjectDebugInfo(int32_t, int32_t& kind, YDBase::YDDynArray<YDBase::YDString>&,
                            YDBase::YDDynArray<YDBase::YDString>&) override
    {
        ++debuggerCalls;
        kind = 0;
    }
    int32_t DebuggerConnect() override { return ++debuggerCalls, 0; }
    void DebuggerDisconnect() override { ++debuggerCalls; }
    int32_t DebuggerSend(const uint8_t*, int32_t) override { return ++debuggerCalls, 0; }
    int32_t DebuggerReceive(uint8_t*, int32_t&) override { return ++debuggerCalls, 0; }
    void DebuggerIdle() override { ++debuggerCalls; }

    static std::string Narrow(const YDBase::YDString& s) { return std::string(s.ToNarrow().c_str()); }

    CVirtualMachine* machine;
    int64_t live = 0;
    int64_t made = 0;
    int32_t initCalls = 0;
    int32_t commandCalls = 0;
    int32_t debuggerCalls = 0;
    bool keepDelayed = false;
    bool keepSteps = false;
    bool limitReached = false;
    std::vector<int32_t> recorded;
    std::vector<std::string> started;
    std::vector<std::string> errors;
    std::vector<float> delays;
    std::vector<int32_t> steps;
    std::vector<int32_t> stepLimits;
    std::vector<CVirtualMachineScript*> keptSituations;
};
}
