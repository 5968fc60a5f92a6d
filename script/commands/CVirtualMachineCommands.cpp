/*
 * Binds numbered script commands to member functions and moves their arguments and results across
 * the virtual machine's stack. InitCommands builds a table indexed by command id; RunCommand then
 * looks up the slot and calls the handler, which works through the Pop and Push overloads. Those
 * turn the stack's success values into the bools and error codes that handlers deal in.
 * InitCommands has to come first: until it has run there is no table, so a registration is dropped
 * and a command ends in ErrorNoCommand.
 */
#include "script/commands/CVirtualMachineCommands.h"

#include "base/core/CoreServices.h"
#include "resources/tlk/TlkString.h"
#include "script/commands/EngineCommandTable.h"
#include "client/IScriptGameLayer.h"
#include "script/vm/CVirtualMachine.h"
#include "script/vm/CVirtualMachineArray.h"
#include "world/core/CGameObject.h"
#include "world/core/ObjectRegistry.h"
#include "world/actions/CScriptLocationValue.h"
#include "world/actions/WorldEngineStructures.h"
#include "script/data/EngineStructures.h"

// The header gives these kinds as bare numbers. If the enum is renumbered, the build stops here
// instead of handlers popping one kind as another at run time.
static_assert(CVirtualMachineCommands::EventKind == static_cast<int32_t>(EngineStructureKind::Event) &&
              CVirtualMachineCommands::LocationKind == static_cast<int32_t>(EngineStructureKind::Location) &&
              CVirtualMachineCommands::CommandKind == static_cast<int32_t>(EngineStructureKind::Command) &&
              CVirtualMachineCommands::EffectKind == static_cast<int32_t>(EngineStructureKind::Effect));

CVirtualMachineCommands::CVirtualMachineCommands(CVirtualMachine& machine) : m_machine(machine)
{
}

CVirtualMachineCommands::~CVirtualMachineCommands() = default;

std::unique_ptr<CVirtualMachineCmdImplementer> CVirtualMachineCommands::Create(CVirtualMachine& machine,
                                                                             IScriptGameLayer& gameLayer)
{
    auto commands = std::make_unique<CVirtualMachineCommands>(machine);
    // Machine and game layer are both held without ownership, so they must outlive the returned
    // object. The command table is still empty at this point; InitCommands is a separate call.
    commands->SetGameLayer(&gameLayer);
    return commands;
}

void CVirtualMachineCommands::InitCommands()
{
    // Values of the world's kinds cross the stack from the first script on.
    RegisterWorldEngineStructures();
    // make_unique value-initialises the array, so a slot that no entry fills stays null, which
    // RunCommand relies on to detect a missing command.
    m_commands = std::make_unique<Handler[]>(CommandCount);
    for (const EngineCommandEntry& entry : GetEngineCommandTable())
    {
        if (entry.group != EngineCommandGroup::NotRegistered)
            RegisterCommand(entry.id, entry.handler, entry.name);
    }
}

void CVirtualMachineCommands::RegisterCommand(int32_t id, Handler handler, const char*)
{
    // An id outside 0 to 862 is ignored without a report, and registering an id twice keeps the
    // later handler.
    if (m_commands && id >= 0 && id < CommandCount)
        m_commands[id] = handler;
}

CVirtualMachineCommands::Handler CVirtualMachineCommands::GetHandler(int32_t id) const
{
    // The lower bound matters as much as the upper: a script id of 32768 arrives as -32768 and
    // would otherwise index before the array.
    if (!m_commands || id < 0 || id >= CommandCount)
        return nullptr;
    return m_commands[id];
}

int32_t CVirtualMachineCommands::RunCommand(int32_t id, int32_t argumentCount)
{
    // Ids of 32768 and above arrive negative: the call instruction's id is a sign-extended word.
    const Handler handler = GetHandler(id);
    // Nothing has been popped yet, so the call's arguments are still on the stack when this error
    // is returned.
    if (!handler)
        return ErrorNoCommand;
    // The id is passed on so that one handler can serve several commands and tell them apart.
    return (this->*handler)(id, argumentCount);
}

void CVirtualMachineCommands::OnScriptStarted(const YDBase::YDString& scriptName)
{
    if (m_gameLayer && !scriptName.IsEmpty())
        m_gameLayer->TraceScriptStarted(scriptName);
}

void CVirtualMachineCommands::ReportError(const YDBase::YDString&, int32_t)
{
    // The machine has written the failure to its log before it tells us; a script that fails
    // shows nowhere else.
}

YDBase::YDString CVirtualMachineCommands::GetEngineStructureName(int32_t kind)
{
    // The position is the kind number, so the order must follow the stack's numbering: kind 2
    // gives "command".
    static const char16_t* const Names[] = {u"event", u"location", u"command", u"effect", u"itemproperty", u"player"};
    if (kind < 0 || kind >= static_cast<int32_t>(std::size(Names)))
        return {};
    return YDBase::YDString(Names[kind]);
}

YDBase::YDString CVirtualMachineCommands::GetValueCategoryName(int32_t category)
{
    // Indexed by category: 2 reads string 67072. A category outside 0 to 7 falls back to string 0.
    static const uint32_t StringIds[] = {3019, 3018, 67072, 3048, 44, 3016, 3017, 6297};
    if (category < 0 || category >= static_cast<int32_t>(std::size(StringIds)))
        return TalkTableText(0);
    return TalkTableText(StringIds[category]);
}

// --- Handler conventions -----------------------------------------------------------------------

bool CVirtualMachineCommands::Pop(int32_t& out)
{
    return m_machine.StackPopInteger(out) != 0;
}

bool CVirtualMachineCommands::Pop(float& out)
{
    return m_machine.StackPopFloat(out) != 0;
}

bool CVirtualMachineCommands::Pop(Math::Vector3f& out)
{
    return m_machine.StackPopVector(out) != 0;
}

bool CVirtualMachineCommands::Pop(YDBase::YDString& out)
{
    return m_machine.StackPopString(out) != 0;
}

bool CVirtualMachineCommands::Pop(CVirtualMachineArray& out)
{
    return m_machine.StackPopArray(out) != 0;
}

bool CVirtualMachineCommands::Pop(ObjectArg& out)
{
    // The wrapper type selects this overload; a plain int32_t would pop an integer instead, though
    // both carry the same representation.
    return m_machine.StackPopObject(out.id) != 0;
}

bool CVirtualMachineCommands::Pop(ResourceArg& out)
{
    return m_machine.StackPopResource(out.name) != 0;
}

bool CVirtualMachineCommands::Pop(StructureArg& out)
{
    // Releases what an earlier pop left, so one argument can be reused. On a first pop the slot is
    // still null, so DestroyEngineStructure is called with null.
    DestroyEngineStructure(out.Kind(), out.Slot());
    // Cleared before the pop because a failed pop may leave the slot as it was, and the argument's
    // destructor would then release the old value a second time.
    out.Slot() = nullptr;
    return m_machine.StackPopEngineStructure(out.Kind(), out.Slot()) != 0;
}

int32_t CVirtualMachineCommands::Push(int32_t value)
{
    return m_machine.StackPushInteger(value) ? 0 : ErrorPush;
}

int32_t CVirtualMachineCommands::Push(float value)
{
    return m_machine.StackPushFloat(value) ? 0 : ErrorPush;
}

int32_t CVirtualMachineCommands::Push(const Math::Vector3f& value)
{
    return m_machine.StackPushVector(value) ? 0 : ErrorPush;
}

int32_t CVirtualMachineCommands::Push(const YDBase::YDString& value)
{
    return m_machine.StackPushString(value) ? 0 : ErrorPush;
}

int32_t CVirtualMachineCommands::Push(ObjectArg value)
{
    return m_machine.StackPushObject(value.id) ? 0 : ErrorPush;
}

int32_t CVirtualMachineCommands::PushStructure(int32_t kind, void* own)
{
    // The result is kept until the structure is released, so a refused push frees it too. The
    // caller must not touch `own` afterwards.
    const int32_t pushed = m_machine.StackPushEngineStructure(kind, own);
    DestroyEngineStructure(kind, own);
    return pushed ? 0 : ErrorPush;
}

int32_t CVirtualMachineCommands::PushLocation(const CScriptLocationValue& location)
{
    void* cell = CreateEngineStructure(LocationKind);
    if (cell)
        *static_cast<CScriptLocationValue*>(cell) = location;
    return PushStructure(LocationKind, cell);
}

CScriptLocationValue CVirtualMachineCommands::LocationOf(const void* cell)
{
    return cell ? *static_cast<const CScriptLocationValue*>(cell) : CScriptLocationValue();
}

YDBase::YDString CVirtualMachineCommands::WithoutExtension(const YDBase::YDString& name)
{
    // Searches from the left: "door.v2.utd" becomes "door", a name without a dot comes back whole,
    // and one that starts with a dot becomes empty.
    const int dot = name.Find(u'.');
    return dot < 0 ? name : name.Left(static_cast<YDBase::YDString::size_type>(dot));
}

CGameObject* CVirtualMachineCommands::ResolveObject(int32_t objectId)
{
    CGameObject* object = nullptr;
    // Lookup reports success as 0, so any other result counts as not found.
    if (objectId == -1 || ObjectRegistry::Lookup(static_cast<ObjectId>(objectId), object) != 0)
        return nullptr;
    return object;
}

CCObject* CVirtualMachineCommands::ResolvePlacedObject(int32_t objectId)
{
    CGameObject* object = ResolveObject(objectId);
    return object ? object->AsCCObject() : nullptr;
}

bool CVirtualMachineCommands::DescribeObject(int32_t objectId, ScriptObjectDescription& out) const
{
    // The checks run left to right; without a game layer, or for -1, `out` is left untouched.
    return m_gameLayer && objectId != -1 && m_gameLayer->DescribeObject(objectId, out);
}

YDBase::YDString CVirtualMachineCommands::TalkTableText(uint32_t stringId)
{
    return TlkString(stringId).GetText();
}
