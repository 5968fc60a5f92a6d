#pragma once
// CVirtualMachine: the script virtual machine. It loads compiled scripts by name, keeps up to ten
// nested script levels over one value stack and one return stack, runs the byte-code interpreter
// and creates and resumes stored situations (the captured rest of a script that is to run later).
// The game layer creates two of them, the game machine (".ncs") and the client machine (".ncc"),
// and attaches a command implementer to each; the machine never owns the implementer.
//
// Bad byte code ends its run with a negative result and leaves the machine as it was before the
// run: every operand is read through a bounds-checked reader, every cell index is checked against
// both ends of the stack, and a run's instructions, stack cells and created cells and text are
// all bounded. Failed and unbalanced runs are written to the log (see ScriptFailureLog); the
// implementer's ReportError is still told.
//
// Runs on the game update thread only; nothing is locked.

#include "base/text/YDString.h"
#include "script/vm/CVirtualMachineScript.h"
#include "script/vm/CVirtualMachineStack.h"
#include "script/vm/ScriptFailureLog.h"

#include <cstdint>
#include <memory>

class CVirtualMachineArray;
class CVirtualMachineCmdImplementer;
class CVirtualMachineScriptCache;
class CScriptDebugger;
struct ScriptStepContext;

namespace Math
{
class Vector3f;
}

class CVirtualMachine
{
public:
    static constexpr int32_t MaxLevels = 10;
    static constexpr int32_t ReturnStackSize = CVirtualMachineScript::ReturnStackSize;
    // One outermost run, with everything it runs nested, executes fewer instructions than this.
    static constexpr int32_t InstructionBudget = 0x20000;
    // Ceilings of one outermost run: the cells on the stack at any time, and the cells and the
    // characters of text it creates in all (pushes, copies, concatenations, array elements and
    // situation captures). A run past one of them fails with -638.
    static constexpr int32_t MaxStackCells = 65536;
    static constexpr uint64_t MaxRunCells = 1u << 22;
    static constexpr uint64_t MaxRunText = 1u << 23;

    // Result codes of runs and loads.
    enum Error : int32_t
    {
        ErrorBudget = -632,
        ErrorNesting = -633,
        ErrorNotFound = -634,
        ErrorHeader = -635,
        ErrorTypeByte = -636,
        ErrorPush = -638,
        ErrorPop = -639,
        ErrorOpcode = -640,
        ErrorCommand = -642,
        ErrorDivision = -644,
        ErrorPosition = -646,
        ErrorNoImplementer = -647,
        ErrorCompare = -648,
        ErrorIndex = -649,
    };

    CVirtualMachine(const YDBase::YDString& compiledExtension, const YDBase::YDString& sourceExtension,
                    const YDBase::YDString& debugExtension);
    ~CVirtualMachine();
    CVirtualMachine(const CVirtualMachine&) = delete;
    CVirtualMachine& operator=(const CVirtualMachine&) = delete;

    // Attaches the implementer (not owned) and lets it fill its command table.
    void SetCommandImplementer(CVirtualMachineCmdImplementer* implementer);
    CVirtualMachineCmdImplementer* GetCommandImplementer() const { return m_implementer; }

    // Runs the named script for the caller: 1 when it ran through and left the stack balanced (an
    // int left on top is kept as the return value), else 0.
    int32_t RunScriptEvent(const YDBase::YDString& name, int32_t callerId, int32_t callerKind, int32_t eventType);
    // 1 with type 3 and the value when the last run left an int, else 0.
    int32_t GetReturnValue(int32_t& type, int32_t& value) const;

    // A new stored situation of the running script, owned by the caller.
    int32_t StoreSituation(CVirtualMachineScript*& out);
    // Runs and deletes the situation: 1 when its run ended with 0. The machine must be idle: while
    // a script runs the situation is deleted unrun and the result is 0.
    int32_t RunSituation(CVirtualMachineScript* situation, int32_t callerId, int32_t callerKind);
    void DeleteSituation(CVirtualMachineScript* situation);
    void RequestDebuggerBreak(int32_t value) { m_debuggerBreak = value; }
    int32_t GetDebuggerBreak() const { return m_debuggerBreak; }

    // Loads the script as the next level: 0, or -633, -634, -635.
    int32_t LoadScript(const YDBase::YDString& name);
    // Runs the current level from the position; reports and restores after a failure.
    int32_t RunCode(int32_t startPosition, bool resumed);
    // The interpreter: runs from the position (updated in place) until the script returns, stops
    // or fails. `stepping` is the debugger's, null otherwise: with it the run also ends, with 0,
    // before the first instruction of another source line.
    int32_t Execute(int32_t& position, const uint8_t* code, int32_t codeLength, const ScriptStepContext* stepping);

    // A script name that can name a resource: 1 to 32 characters, none of them a control
    // character, "/", "\\" or ":", and no "..". Anything else (a path, a drive or category prefix)
    // is never looked up; every other character a resource name may hold is.
    static constexpr uint32_t MaxScriptNameLength = 32;
    static bool IsScriptName(const YDBase::YDString& name);

    // --- Stack operations of command handlers: 1 on success, 0 on failure ---
    int32_t StackPushInteger(int32_t value);
    int32_t StackPushFloat(float value);
    int32_t StackPushVector(const Math::Vector3f& value);
    int32_t StackPushString(const YDBase::YDString& value);
    int32_t StackPushResource(const YDBase::YDString& value);
    int32_t StackPushObject(int32_t objectId);
    int32_t StackPushEngineStructure(int32_t kind, void* structure);
    int32_t StackPushArray(const CVirtualMachineArray& value);
    int32_t StackPushEmptyArray(int32_t arrayType);
    int32_t StackPopInteger(int32_t& out);
    int32_t StackPopFloat(float& out);
    int32_t StackPopVector(Math::Vector3f& out);
    int32_t StackPopString(YDBase::YDString& out);
    int32_t StackPopResource(YDBase::YDString& out);
    int32_t StackPopObject(int32_t& out);
    int32_t StackPopEngineStructure(int32_t kind, void*& out);
    int32_t StackPopArray(CVirtualMachineArray& out);
    int32_t StackPopValue(CVirtualMachineValue& out);
    int32_t StackDrop(int32_t count);
    int32_t StackPeekString(const YDBase::YDString*& out, int32_t depth);

    // --- State, for the debugger, tools and tests ---
    CVirtualMachineStack& GetStack() { return m_stack; }
    const CVirtualMachineStack& GetStack() const { return m_stack; }
    CVirtualMachineScriptCache& GetScriptCache() { return *m_cache; }
    const ScriptFailureLog& GetFailureLog() const { return m_failures; }
    int32_t GetCurrentLevel() const { return m_currentLevel; }
    int32_t GetReturnDepth() const { return m_returnDepth; }
    int32_t GetInstructionCounter() const { return m_instructionCounter; }
    const YDBase::YDString& GetCompiledExtension() const { return m_compiledExtension; }
    const YDBase::YDString& GetSourceExtension() const { return m_sourceExtension; }
    const YDBase::YDString& GetDebugExtension() const { return m_debugExtension; }
    const CVirtualMachineScript& GetLevel(int32_t level) const { return m_levels[level]; }
    // The return position at depth i (0 <= i < GetReturnDepth()); -1 marks a level's outermost.
    int32_t GetReturnPosition(int32_t i) const { return m_returnStack[i]; }
    // The stack count when the call that made depth d (1 <= d <= GetReturnDepth()) began.
    int32_t GetFrameCount(int32_t d) const { return m_frameCounts[d]; }
    int32_t GetCallerKind(int32_t level) const { return m_callerKinds[level]; }
    int32_t GetCallerId(int32_t level) const { return m_callerIds[level]; }

    // Runs a debugger session where a break request stopped the script: the session ends with
    // the position the script goes on from, and 0 or the failure of a step it ran. The machine's
    // own break path starts a debugger whose start fails; tests set a runner that starts theirs.
    using DebuggerRunner = int32_t (*)(void* context, CVirtualMachine& machine, int32_t& position);
    void SetDebuggerRunner(DebuggerRunner runner, void* context)
    {
        m_debuggerRunner = runner;
        m_debuggerRunnerContext = context;
    }

    // Charges cells and text created by the running run; false past its ceilings.
    bool ChargeCells(uint64_t cells);
    bool ChargeText(uint64_t characters);

private:

    // The caller of the current level, into the implementer's caller fields.
    void PublishCaller();
    void ResetRunBudget();
    void LogFailure(const YDBase::YDString& name, int32_t error, int32_t position);
    int32_t PushSituationLevel(CVirtualMachineScript& situation);
    int32_t StackPushText(int32_t type, const YDBase::YDString& value);
    int32_t StackPopText(int32_t type, YDBase::YDString& out);
    int32_t EnterDebugger(int32_t& position);
    template <bool Stepping>
    int32_t ExecuteLoop(int32_t& position, const uint8_t* code, int32_t codeLength, const ScriptStepContext* stepping);
    // The situation instructions' capture: a new situation, or null past the run's ceilings.
    CVirtualMachineScript* CaptureSituation();
    // The interpreter's push of a value held in the cell itself (int, float, object): false past
    // the run's ceilings, as the stack's own push.
    [[gnu::always_inline]] bool PushInPlace(int32_t type, CVirtualMachineCellValue value);

    YDBase::YDString m_compiledExtension;
    YDBase::YDString m_sourceExtension;
    YDBase::YDString m_debugExtension;
    int32_t m_resultType = 0;
    int32_t m_resultValue = 0;
    int32_t m_instructionCounter = 0;
    int32_t m_currentLevel = -1;
    CVirtualMachineScript m_levels[MaxLevels];
    int32_t m_callerKinds[MaxLevels] = {};
    int32_t m_callerIds[MaxLevels] = {};
    CVirtualMachineStack m_stack;
    int32_t m_returnDepth = 0;
    int32_t m_startDepth = 0;
    bool m_cleanUp = false;
    int32_t m_returnStack[ReturnStackSize] = {};
    int32_t m_frameCounts[ReturnStackSize + 1] = {};
    DebuggerRunner m_debuggerRunner = nullptr;
    void* m_debuggerRunnerContext = nullptr;
    bool m_inDebugger = false;
    int32_t m_resumePosition = 0;
    int32_t m_localBlockSize = 0;
    int32_t m_globalBlockSize = 0;
    CVirtualMachineCmdImplementer* m_implementer = nullptr;
    int32_t m_debuggerBreak = 0;
    std::unique_ptr<CVirtualMachineScriptCache> m_cache;

    // Where the last run of RunCode ended, for the failure log.
    int32_t m_lastPosition = 0;
    uint64_t m_runCells = 0;
    uint64_t m_runText = 0;
    ScriptFailureLog m_failures;
};
