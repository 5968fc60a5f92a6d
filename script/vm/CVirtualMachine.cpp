/*
 * Runs compiled scripts by name, resumes stored situations and gives command handlers their typed
 * access to the value stack. RunScriptEvent and RunSituation are the two ways in: each enters a
 * level, publishes its caller to the implementer, lets RunCode drive Execute and then unloads the
 * level. m_currentLevel is -1 while the machine is idle, and that value decides whether a run
 * starts with a fresh stack and budget or shares those of the script around it. The levels, the
 * value stack and the return stack change together, so RunCode notes their state before a run and
 * puts it back after a failure.
 */
#include "script/vm/CVirtualMachine.h"

#include "base/math/Vector3f.h"
#include "resources/manager/ResourceHandle.h"
#include "script/vm/CVirtualMachineArray.h"
#include "script/vm/CVirtualMachineCmdImplementer.h"
#include "script/vm/CVirtualMachineScriptCache.h"
#include "script/vm/ScriptCode.h"

#include <algorithm>

using namespace ScriptCode;

namespace
{
// A run waits for its script: the frame cannot go on without it.
constexpr uint32_t ScriptLoadPriority = 3;

// The comparison ignores case, so ".NCC" also selects the client's kind; every other extension
// gets the general script kind.
YDBase::LogKind LogKindFor(const YDBase::YDString& compiledExtension)
{
    // The client machine runs the ".ncc" scripts; its failures go to the client's own kind.
    return compiledExtension.EqualsNoCase(u".ncc") ? YDBase::LogKind::ScriptClient : YDBase::LogKind::Script;
}
}

CVirtualMachine::CVirtualMachine(const YDBase::YDString& compiledExtension, const YDBase::YDString& sourceExtension,
                                 const YDBase::YDString& debugExtension)
    : m_compiledExtension(compiledExtension),
      m_sourceExtension(sourceExtension),
      m_debugExtension(debugExtension),
      m_stack(this),
      m_cache(std::make_unique<CVirtualMachineScriptCache>(compiledExtension)),
      m_failures(LogKindFor(compiledExtension))
{
    // An id of -1 stands in each level until a run sets its caller, in place of the zero from the
    // declaration.
    for (int32_t& id : m_callerIds)
        id = -1;
}

CVirtualMachine::~CVirtualMachine()
{
    for (CVirtualMachineScript& level : m_levels)
        level.Unload();
    m_cache.reset();
    // Clearing happens in the body, while the machine is still whole: releasing an array's store
    // reaches the implementer through the machine that owns the store.
    m_stack.ClearStack();
}

// Passing null detaches the implementer. Engine structures can then be neither pushed nor popped,
// and callers are no longer published.
void CVirtualMachine::SetCommandImplementer(CVirtualMachineCmdImplementer* implementer)
{
    m_implementer = implementer;
    if (implementer)
        implementer->InitCommands();
}

bool CVirtualMachine::IsScriptName(const YDBase::YDString& name)
{
    if (name.IsEmpty() || name.Length() > MaxScriptNameLength)
        return false;
    for (const char16_t c : name)
    {
        if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':')
            return false;
    }
    // Find gives a negative index when the text is absent. A single dot is allowed, so "a.b"
    // passes while "a..b" does not.
    return name.Find(YDBase::YDString(u".."), 0) < 0;
}

bool CVirtualMachine::ChargeCells(uint64_t cells)
{
    // Comparing with what is left, instead of adding first, means a huge request cannot wrap
    // around. With 4194300 of the 4194304 cells used, a charge of 4 passes and one of 5 is
    // refused. A refused charge leaves the counter as it was, so the subtraction never goes below
    // zero.
    if (cells > MaxRunCells - m_runCells)
        return false;
    m_runCells += cells;
    return true;
}

bool CVirtualMachine::ChargeText(uint64_t characters)
{
    // The same test as for cells, against a separate ceiling of 8388608 characters.
    if (characters > MaxRunText - m_runText)
        return false;
    m_runText += characters;
    return true;
}

// Called only when a run starts from an idle machine. Nested scripts go on counting from where the
// outer one stands; a reset for each level would let nesting multiply the ceilings.
void CVirtualMachine::ResetRunBudget()
{
    m_instructionCounter = 0;
    m_runCells = 0;
    m_runText = 0;
}

// Called on entry to a level and again when a nested level has ended, because the implementer
// holds a single caller that the nested script has replaced.
void CVirtualMachine::PublishCaller()
{
    if (m_implementer && m_currentLevel >= 0)
        m_implementer->SetCaller(m_callerKinds[m_currentLevel], m_callerIds[m_currentLevel]);
}

// The error is the positive form of a result code, such as 634 for ErrorNotFound; 0 stands for a
// run that ended unbalanced. Position -1 means that no instruction was reached.
void CVirtualMachine::LogFailure(const YDBase::YDString& name, int32_t error, int32_t position)
{
    m_failures.Report(name, error, position);
}

// All checks come before the level is entered, so a failed load leaves the current level and its
// script untouched. On success the caller must unload the level and lower m_currentLevel after the
// run.
int32_t CVirtualMachine::LoadScript(const YDBase::YDString& name)
{
    // Levels are numbered 0 to 9: with level 9 current, the next would be 10 and is refused.
    if (m_currentLevel + 1 >= MaxLevels)
        return ErrorNesting;
    // A name that cannot be a resource's is not looked up, so that no script text can reach a
    // path or a category of the resource manager.
    if (!IsScriptName(name))
        return ErrorNotFound;
    YDResMan::ResourceHandle handle = YDResMan::RequestResourceAndWait(name + m_compiledExtension, ScriptLoadPriority);
    if (handle.IsEmpty())
        return ErrorNotFound;
    const uint8_t* data = handle.GetData();
    const uint32_t size = handle.GetSize();
    // Code positions are int32_t, so code too long for that type is refused as a bad header.
    if (!ParseHeader(data, size) || size - HeaderSize > static_cast<uint32_t>(INT32_MAX))
        return ErrorHeader;
    ++m_currentLevel;
    CVirtualMachineScript& level = m_levels[m_currentLevel];
    level.Unload();
    level.name = name;
    level.code = data + HeaderSize;
    level.codeLength = static_cast<int32_t>(size - HeaderSize);
    // level.code points into this handle's data, so the handle has to stay with the level for as
    // long as the code can run.
    level.resource = std::move(handle);
    return 0;
}

// Notes the stack count, base and return depth, runs the code and puts all three back if the run
// fails, ends at the wrong return depth or has cleared m_cleanUp. A new run gets its own end
// marker on the return stack; a resumed one uses the return positions its situation brought along.
int32_t CVirtualMachine::RunCode(int32_t startPosition, bool resumed)
{
    CVirtualMachineScript& level = m_levels[m_currentLevel];
    const int32_t count = m_stack.GetCount();
    const int32_t base = m_stack.GetBasePosition();
    const int32_t depth = m_returnDepth;
    // Cleared for each run, nested ones included, so a return value has to be read before the next
    // run starts.
    m_resultType = 0;
    m_resultValue = 0;
    m_cleanUp = true;

    int32_t position = startPosition;
    int32_t result = 0;
    if (!resumed)
    {
        // The -1 is what the script's outermost RETURN pops to end the run.
        if (m_returnDepth >= ReturnStackSize - 1)
            result = ErrorPush;
        else
        {
            // With a depth of 5, slot 5 gets the -1, the depth becomes 6 and the stack count goes
            // to m_frameCounts[6]. Frame counts are indexed by the depth after the push, which is
            // why that array has one slot more than the return stack.
            m_returnStack[m_returnDepth++] = -1;
            m_frameCounts[m_returnDepth] = count;
        }
    }
    if (result == 0)
        result = Execute(position, level.code, level.codeLength, nullptr);
    // Kept for RunScriptEvent, which may find the value stack unbalanced only after this method
    // has returned.
    m_lastPosition = position;

    bool restore = !m_cleanUp;
    // A run that began at depth 5 must come back to 5. Ending elsewhere is reported with error
    // number 0, since no result code belongs to it. With m_cleanUp cleared the depth is not
    // compared, and the state is restored without a report.
    if (result < 0 || (m_cleanUp && m_startDepth != m_returnDepth))
    {
        const int32_t errorNumber = result < 0 ? -result : 0;
        LogFailure(level.name, errorNumber, position);
        if (m_implementer)
            m_implementer->ReportError(YDBase::YDString(level.name), errorNumber);
        restore = true;
    }
    if (restore)
    {
        m_stack.SetCount(count);
        m_stack.SetBasePosition(base);
        m_returnDepth = depth;
    }
    return result;
}

// Handles both outermost and nested runs. The new script works on top of the cells already on the
// stack, and whatever it leaves there is judged against the count taken before it and then
// removed.
int32_t CVirtualMachine::RunScriptEvent(const YDBase::YDString& name, int32_t callerId, int32_t callerKind,
                                        int32_t /*eventType*/)
{
    if (name.IsEmpty())
        return 0;
    // Only an outermost run may do this: a nested one would wipe the cells and return positions
    // that the outer script still needs.
    if (m_currentLevel == -1)
    {
        m_stack.ClearStack();
        m_stack.SetOwner(this);
        ResetRunBudget();
        m_returnDepth = 0;
    }
    const int32_t loaded = LoadScript(name);
    if (loaded != 0)
    {
        // A missing script is the failure a module's data most often has: the line says so.
        if (loaded == ErrorNotFound)
        {
            const bool client = m_failures.GetKind() == YDBase::LogKind::ScriptClient;
            m_failures.Report(name, -loaded, -1,
                              YDBase::YDString(client ? u"no client script \"" : u"no script \"") + name + u"\"");
        }
        else
            LogFailure(name, -loaded, -1);
        return 0;
    }
    // LoadScript has already moved m_currentLevel on, so these slots belong to the new script and
    // the outer script's caller stays intact below.
    m_callerKinds[m_currentLevel] = callerKind;
    m_callerIds[m_currentLevel] = callerId;
    if (m_implementer)
    {
        m_implementer->OnScriptStarted(name);
        PublishCaller();
    }
    // A nested run needs its own start depth for the balance check in RunCode; the outer script's
    // value is put back once the nested level is gone.
    const int32_t savedStartDepth = m_startDepth;
    m_startDepth = m_returnDepth;
    const int32_t count = m_stack.GetCount();

    const int32_t rc = RunCode(0, false);

    m_levels[m_currentLevel].Unload();
    --m_currentLevel;
    m_startDepth = savedStartDepth;
    if (m_currentLevel >= 0)
        PublishCaller();

    int32_t result = 0;
    if (rc == 0)
    {
        // With 4 cells before the run, 5 afterwards means one value was left, in cell 4. If it is
        // an int it becomes the return value; another type still counts as success but is not
        // kept. With 4 cells there is no value, and any other count is logged as unbalanced and
        // gives 0.
        const int32_t now = m_stack.GetCount();
        if (now == count + 1)
        {
            const CVirtualMachineCell& top = m_stack.GetCell(count);
            if (top.type == TypeInt)
            {
                m_resultType = TypeInt;
                m_resultValue = top.value.i;
            }
            result = 1;
        }
        else if (now == count)
        {
            result = 1;
        }
        else
        {
            LogFailure(name, 0, m_lastPosition);
        }
        // Takes the returned value off as well, so an outer script finds its stack as it left it.
        m_stack.SetCount(count);
    }
    if (m_currentLevel == -1)
        m_stack.ClearStack();
    return result;
}

// Leaves both outputs untouched when it returns 0.
int32_t CVirtualMachine::GetReturnValue(int32_t& type, int32_t& value) const
{
    if (m_resultType != TypeInt)
        return 0;
    type = TypeInt;
    value = m_resultValue;
    return 1;
}

// Copies what the script needs to go on later: its name, the stack cells, the return stack and
// both depths. The resume position and the two block sizes come from members, so they must be set
// before the call. On failure the output stays null and nothing is left to delete.
int32_t CVirtualMachine::StoreSituation(CVirtualMachineScript*& out)
{
    out = nullptr;
    auto* situation = new CVirtualMachineScript;
    situation->resumePosition = m_resumePosition;
    situation->storedCount = m_stack.GetCount();
    situation->storedStack = std::make_unique<CVirtualMachineStack>(this);
    if (!situation->storedStack->CopyFrom(m_stack, m_localBlockSize, m_globalBlockSize))
    {
        delete situation;
        return 0;
    }
    if (m_currentLevel >= 0)
        situation->name = m_levels[m_currentLevel].name;
    situation->startDepth = m_startDepth;
    situation->returnDepth = m_returnDepth;
    std::copy(std::begin(m_returnStack), std::end(m_returnStack), situation->returnStack);
    out = situation;
    return 1;
}

void CVirtualMachine::DeleteSituation(CVirtualMachineScript* situation)
{
    delete situation;
}

// Enters a level for a situation, either by loading its script by name or by using code the
// situation carries itself. The machine's own depths are not changed here; RunSituation takes them
// from the level afterwards.
int32_t CVirtualMachine::PushSituationLevel(CVirtualMachineScript& situation)
{
    if (!situation.code)
    {
        const int32_t loaded = LoadScript(situation.name);
        if (loaded != 0)
            return loaded;
    }
    else
    {
        if (m_currentLevel + 1 >= MaxLevels)
            return ErrorNesting;
        ++m_currentLevel;
        m_levels[m_currentLevel].Unload();
        m_levels[m_currentLevel].code = situation.code;
        // A negative length is treated as no code at all.
        m_levels[m_currentLevel].codeLength = std::max(situation.codeLength, 0);
    }
    CVirtualMachineScript& level = m_levels[m_currentLevel];
    level.name = situation.name;
    level.storedCount = situation.storedCount;
    level.resumePosition = situation.resumePosition;
    level.returnDepth = situation.returnDepth;
    std::copy(std::begin(situation.returnStack), std::end(situation.returnStack), level.returnStack);
    level.startDepth = situation.startDepth;
    level.reserved = situation.reserved;
    // The stored stack is freed here, so its cells must have been pushed on the live stack before
    // this method is called.
    situation.storedStack.reset();
    situation.code = nullptr;
    situation.codeLength = 0;
    return 0;
}

// Takes ownership: every path that gets a situation deletes it, so the caller must not touch it
// after the call.
int32_t CVirtualMachine::RunSituation(CVirtualMachineScript* situation, int32_t callerId, int32_t callerKind)
{
    if (!situation)
        return 0;
    // The stack belongs to the running script: a situation can only start from an idle machine.
    if (m_currentLevel != -1)
    {
        LogFailure(situation->name, -ErrorNesting, situation->resumePosition);
        delete situation;
        return 0;
    }
    m_stack.ClearStack();
    m_stack.SetOwner(this);
    ResetRunBudget();
    if (situation->storedStack)
    {
        const CVirtualMachineStack& stored = *situation->storedStack;
        for (int32_t i = 0; i < stored.GetCount(); ++i)
        {
            const CVirtualMachineCell& cell = stored.GetCell(i);
            // Pushes a copy because the stored stack still owns its values and is freed while the
            // level is being entered.
            if (!m_stack.PushCopy(cell.type, cell.value))
            {
                LogFailure(situation->name, -ErrorPush, situation->resumePosition);
                m_stack.ClearStack();
                delete situation;
                return 0;
            }
        }
        m_stack.SetBasePosition(stored.GetBasePosition());
    }
    m_returnDepth = 0;

    const int32_t entered = PushSituationLevel(*situation);
    if (entered != 0)
    {
        LogFailure(situation->name, -entered, -1);
        delete situation;
        return 0;
    }
    const CVirtualMachineScript& level = m_levels[m_currentLevel];
    m_startDepth = level.startDepth;
    // The depth comes from stored data and is used as an index into the return stack, so it is
    // held between 0 and the size of that array.
    m_returnDepth = std::clamp(level.returnDepth, 0, static_cast<int32_t>(ReturnStackSize));
    std::copy(std::begin(level.returnStack), std::end(level.returnStack), m_returnStack);
    m_callerKinds[m_currentLevel] = callerKind;
    m_callerIds[m_currentLevel] = callerId;
    PublishCaller();

    // Passing true keeps RunCode from pushing another -1 on top of the restored return positions.
    const int32_t rc = RunCode(situation->resumePosition, true);

    m_levels[m_currentLevel].Unload();
    --m_currentLevel;
    delete situation;
    return rc == 0 ? 1 : 0;
}

CVirtualMachineScript* CVirtualMachine::CaptureSituation()
{
    CVirtualMachineScript* situation = nullptr;
    StoreSituation(situation);
    return situation;
}

// --- Stack operations of command handlers ---

int32_t CVirtualMachine::StackPushInteger(int32_t value)
{
    return m_stack.PushInt(TypeInt, value) ? 1 : 0;
}

int32_t CVirtualMachine::StackPushFloat(float value)
{
    CVirtualMachineCellValue v;
    v.f = value;
    return m_stack.PushOwned(TypeFloat, v) ? 1 : 0;
}

// The components go on in the order x, y, z, so z ends on top; StackPopVector takes them off in
// reverse.
int32_t CVirtualMachine::StackPushVector(const Math::Vector3f& value)
{
    return StackPushFloat(value.x) && StackPushFloat(value.y) && StackPushFloat(value.z) ? 1 : 0;
}

int32_t CVirtualMachine::StackPushText(int32_t type, const YDBase::YDString& value)
{
    CVirtualMachineCellValue v;
    // The cell's pointer is not const, hence the cast. PushCopy is used instead of PushOwned
    // because the string remains the caller's.
    v.s = const_cast<YDBase::YDString*>(&value);
    return m_stack.PushCopy(type, v) ? 1 : 0;
}

int32_t CVirtualMachine::StackPushString(const YDBase::YDString& value)
{
    return StackPushText(TypeString, value);
}

int32_t CVirtualMachine::StackPushResource(const YDBase::YDString& value)
{
    return StackPushText(TypeResource, value);
}

int32_t CVirtualMachine::StackPushObject(int32_t objectId)
{
    return m_stack.PushInt(TypeObject, objectId) ? 1 : 0;
}

int32_t CVirtualMachine::StackPushEngineStructure(int32_t kind, void* structure)
{
    // Checking the kind first keeps the sum below inside the engine structure types: kind 2
    // becomes TypeEngineStructure0 + 2.
    if (!m_implementer || kind < 0 || kind > TypeEngineStructureLast - TypeEngineStructure0)
        return 0;
    CVirtualMachineCellValue v;
    v.p = structure;
    return m_stack.PushCopy(TypeEngineStructure0 + kind, v) ? 1 : 0;
}

int32_t CVirtualMachine::StackPushArray(const CVirtualMachineArray& value)
{
    if (value.IsNull())
        return 0;
    CVirtualMachineCellValue v;
    v.a = value.GetStore();
    return m_stack.PushCopy(value.GetType(), v) ? 1 : 0;
}

int32_t CVirtualMachine::StackPushEmptyArray(int32_t arrayType)
{
    if (!IsArrayType(arrayType))
        return 0;
    CVirtualMachineCellValue v;
    v.a = CVirtualMachineArray::NewStore(arrayType, this);
    // The store was made for this push alone, so its first reference is handed to the stack
    // instead of being copied.
    return m_stack.PushOwned(arrayType, v) ? 1 : 0;
}

int32_t CVirtualMachine::StackPopInteger(int32_t& out)
{
    return m_stack.PopInt(TypeInt, out) ? 1 : 0;
}

int32_t CVirtualMachine::StackPopFloat(float& out)
{
    return m_stack.PopFloat(out) ? 1 : 0;
}

int32_t CVirtualMachine::StackPopVector(Math::Vector3f& out)
{
    return m_stack.PopFloat(out.z) && m_stack.PopFloat(out.y) && m_stack.PopFloat(out.x) ? 1 : 0;
}

// The type is checked before anything is taken, so a mismatch leaves the stack as it was. The text
// is moved out, and the cell's string object is then released. A cell without a string gives empty
// text.
int32_t CVirtualMachine::StackPopText(int32_t type, YDBase::YDString& out)
{
    if (m_stack.GetCount() <= 0 || m_stack.GetCell(m_stack.GetCount() - 1).type != type)
        return 0;
    CVirtualMachineCell top = m_stack.TakeTop();
    if (top.value.s)
        out = std::move(*top.value.s);
    else
        out.clear();
    m_stack.ReleaseValue(top.type, top.value);
    return 1;
}

int32_t CVirtualMachine::StackPopString(YDBase::YDString& out)
{
    return StackPopText(TypeString, out);
}

int32_t CVirtualMachine::StackPopResource(YDBase::YDString& out)
{
    return StackPopText(TypeResource, out);
}

int32_t CVirtualMachine::StackPopObject(int32_t& out)
{
    return m_stack.PopInt(TypeObject, out) ? 1 : 0;
}

int32_t CVirtualMachine::StackPopEngineStructure(int32_t kind, void*& out)
{
    const int32_t count = m_stack.GetCount();
    if (!m_implementer || count <= 0 || m_stack.GetCell(count - 1).type != TypeEngineStructure0 + kind)
        return 0;
    CVirtualMachineCell top = m_stack.TakeTop();
    // The caller gets a copy made by the implementer, because the cell's own structure is released
    // on the next line.
    out = m_implementer->CopyEngineStructure(kind, top.value.p);
    m_stack.ReleaseValue(top.type, top.value);
    return 1;
}

int32_t CVirtualMachine::StackPopArray(CVirtualMachineArray& out)
{
    const int32_t count = m_stack.GetCount();
    if (count <= 0 || !IsArrayType(m_stack.GetCell(count - 1).type))
        return 0;
    CVirtualMachineCell top = m_stack.TakeTop();
    // Share adds its reference before the cell's is released. With one reference the count goes
    // from 1 to 2 and back to 1, so the store survives the pop.
    out.Share(top.type, top.value.a);
    m_stack.ReleaseValue(top.type, top.value);
    return 1;
}

int32_t CVirtualMachine::StackPopValue(CVirtualMachineValue& out)
{
    return m_stack.PopValue(out) ? 1 : 0;
}

int32_t CVirtualMachine::StackDrop(int32_t count)
{
    // Dropping zero cells counts as a failure, as does asking for more than there are. Dropping 3
    // of 5 cells leaves 2.
    if (count < 1 || count > m_stack.GetCount())
        return 0;
    m_stack.SetCount(m_stack.GetCount() - count);
    return 1;
}

// Depth 0 is the top cell: with 5 cells, depth 1 reads cell 3. The pointer is borrowed from the
// stack and must not be used once that cell is popped or changed. On success it is never null,
// since a cell without a string yields the shared empty one.
int32_t CVirtualMachine::StackPeekString(const YDBase::YDString*& out, int32_t depth)
{
    const int32_t i = m_stack.GetCount() - 1 - depth;
    if (depth < 0 || i < 0 || m_stack.GetCell(i).type != TypeString)
        return 0;
    static const YDBase::YDString empty;
    out = m_stack.GetCell(i).value.s ? m_stack.GetCell(i).value.s : &empty;
    return 1;
}
