// The engine structures of the game machine: script values of the kinds event (0), location (1),
// command (2), effect (3), item property (4) and player (5). Making, copying and freeing go
// through the per-kind table of the script data, which the world layer fills for its kinds; the
// comparisons, the saved form under "GameDefinedStrct" and the debug texts are the machine's own.
// A null structure is a valid empty value of every kind.

#include "script/commands/CVirtualMachineCommands.h"

#include "resources/gff32/CResGFF.h"
#include "client/IScriptGameLayer.h"
#include "script/data/CScriptEvent.h"
#include "script/data/EngineStructures.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/CScriptLocationValue.h"
#include "world/actions/CommandNode.h"

namespace
{
// Saving and loading both find the nested struct by this label; with another label, structures
// already saved are no longer found and loading them returns 0.
constexpr const char* StructLabel = "GameDefinedStrct";

// Kinds arrive as plain integers, so the range is checked before the cast. The result can be null,
// and the three callers below test it before using an entry.
const EngineStructureOps* OpsOf(int32_t kind)
{
    if (kind < 0 || kind >= EngineStructureKindCount)
        return nullptr;
    return GetEngineStructureOps(static_cast<EngineStructureKind>(kind));
}

YDBase::YDString Text(const char16_t* format, int32_t value)
{
    return YDBase::YDString::Formatted(format, value);
}

YDBase::YDString FloatText(float value)
{
    return YDBase::YDString::Formatted(u"%f", static_cast<double>(value));
}

// Keeps the two arrays parallel: labels[i] belongs to values[i]. It holds references only, so it
// must not outlive the arrays it was made from.
struct DebugPairs
{
    YDBase::YDDynArray<YDBase::YDString>& labels;
    YDBase::YDDynArray<YDBase::YDString>& values;

    void Add(const YDBase::YDString& label, const YDBase::YDString& value)
    {
        labels.Add(label);
        values.Add(value);
    }
    // Takes the literal labels and forwards to the overload above, so there is one place where
    // both arrays grow.
    void Add(const char16_t* label, const YDBase::YDString& value) { Add(YDBase::YDString(label), value); }
};
}

// Gives null for a kind out of range as well as for one without a table entry. The structure is
// later released through DestroyEngineStructure under the same kind.
void* CVirtualMachineCommands::CreateEngineStructure(int32_t kind)
{
    const EngineStructureOps* ops = OpsOf(kind);
    return ops ? ops->create() : nullptr;
}

void CVirtualMachineCommands::DestroyEngineStructure(int32_t kind, void* structure)
{
    const EngineStructureOps* ops = OpsOf(kind);
    // The table's destroy entry is not called for null, so an empty value can be passed here
    // freely.
    if (ops && structure)
        ops->destroy(structure);
}

void* CVirtualMachineCommands::CopyEngineStructure(int32_t kind, void* structure)
{
    const EngineStructureOps* ops = OpsOf(kind);
    // Null comes back both for an empty source and for a kind without an entry; the caller cannot
    // tell the two apart from the result.
    return ops && structure ? ops->copy(structure) : nullptr;
}

// Tells equal from different and gives no ordering: 0 means not equal. The kind decides how both
// pointers are cast and nothing checks it against them, so a and b must really be of that kind.
int32_t CVirtualMachineCommands::CompareEngineStructure(int32_t kind, void* a, void* b)
{
    // Null never equals anything, not even null; for players that is number 0.
    if (!a || !b)
        return 0;
    switch (static_cast<EngineStructureKind>(kind))
    {
    case EngineStructureKind::Event:
        return static_cast<const CScriptEvent*>(a)->Equals(*static_cast<const CScriptEvent*>(b));
    case EngineStructureKind::Location:
        return *static_cast<const CScriptLocationValue*>(a) == *static_cast<const CScriptLocationValue*>(b);
    case EngineStructureKind::Command:
        return static_cast<const CommandNode*>(a)->Equals(*static_cast<const CommandNode*>(b));
    case EngineStructureKind::Effect:
    case EngineStructureKind::ItemProperty:
        // Effects and item properties are compared by id alone. Two effects with the same type,
        // duration and parameters but different ids are not equal.
        return static_cast<const CGameEffect*>(a)->GetId() == static_cast<const CGameEffect*>(b)->GetId();
    case EngineStructureKind::Player:
        // A player structure carries its number in the pointer itself, so comparing the pointers
        // compares the numbers and nothing is dereferenced.
        return a == b;
    }
    // Reached for a kind that no case names; it compares as not equal.
    return 0;
}

// Adds a struct labelled StructLabel under the parent and lets the value's own class fill it. The
// struct is added before its content is written, so a 0 from the writer still leaves it in the
// parent.
int32_t CVirtualMachineCommands::SaveEngineStructure(int32_t kind, void* structure, CResGFF* gff, CResStruct* parent)
{
    if (!gff || !parent || kind < 0 || kind >= EngineStructureKindCount)
        return 0;
    const auto k = static_cast<EngineStructureKind>(kind);
    // Player number 0 is a null pointer and yet a value to be saved. For the other kinds the
    // pointer is dereferenced below, so null stops here.
    if (!structure && k != EngineStructureKind::Player)
        return 0;
    CResStruct s;
    // The kind becomes the type of the struct: an effect, for example, is written with type 3.
    if (!gff->AddStructField(&s, *parent, StructLabel, static_cast<uint32_t>(kind)))
        return 0;
    switch (k)
    {
    case EngineStructureKind::Event:
        return static_cast<const CScriptEvent*>(structure)->SaveToGffV32(*gff, s);
    case EngineStructureKind::Location:
        return static_cast<const CScriptLocationValue*>(structure)->SaveToGff(*gff, s);
    case EngineStructureKind::Command:
        return static_cast<const CommandNode*>(structure)->SaveToGffV32(*gff, s);
    case EngineStructureKind::Effect:
    case EngineStructureKind::ItemProperty:
        return static_cast<const CGameEffect*>(structure)->SaveToGffV32(*gff, s);
    case EngineStructureKind::Player:
        // The pointer is turned back into the number it stands for, and that single DWORD is the
        // whole saved form of a player.
        return gff->WriteFieldDWORD(s, PlayerFromEngineStructure(structure), "PlayerID");
    }
    return 0;
}

// Reads what SaveEngineStructure wrote and hands the new structure to the caller, who then owns
// it. A result of 0 does not mean that nothing was handed out: a location or command that loaded
// only in part is stored in *structure too and has to be freed. With a null argument, *structure
// is left untouched.
int32_t CVirtualMachineCommands::LoadEngineStructure(int32_t kind, void** structure, CResGFF* gff, CResStruct* parent)
{
    if (!structure || !gff || !parent)
        return 0;
    *structure = nullptr;
    // The kind is the caller's; the struct type in the file is not looked at.
    CResStruct s;
    // The output is already null at this point, so a missing struct leaves an empty value behind.
    if (!gff->GetStruct(&s, *parent, StructLabel))
        return 0;
    switch (static_cast<EngineStructureKind>(kind))
    {
    case EngineStructureKind::Event:
    {
        auto* event = new CScriptEvent();
        event->LoadFromGffV32(*gff, s);
        *structure = event;
        // The 1 says that the struct was there and an event was made; it says nothing about which
        // fields the event found.
        return 1;
    }
    case EngineStructureKind::Location:
    {
        // A partial location is handed out all the same; the result tells the caller.
        auto* location = new CScriptLocationValue();
        const bool complete = location->LoadFromGff(*gff, s);
        *structure = location;
        return complete ? 1 : 0;
    }
    case EngineStructureKind::Command:
    {
        // Command nodes are taken from the registered source instead of being made with new here.
        // Without a source, or when it yields no node, the output stays null.
        ICommandNodeSource* source = GetCommandNodeSource();
        CommandNode* node = source ? source->NewCommandNode() : nullptr;
        if (!node)
            return 0;
        const bool found = node->LoadFromGffV32(*gff, s);
        *structure = node;
        return found ? 1 : 0;
    }
    // Both kinds use the same class and saved form, so only the caller's kind tells an item
    // property from an effect.
    case EngineStructureKind::Effect:
    case EngineStructureKind::ItemProperty:
    {
        auto* effect = new CGameEffect(0);
        effect->LoadFromGffV32(*gff, s);
        *structure = effect;
        return 1;
    }
    case EngineStructureKind::Player:
    {
        // The flag only satisfies the read call. A missing field gives number 0, which is the null
        // structure, and still counts as loaded.
        bool found = false;
        *structure = PlayerToEngineStructure(gff->ReadFieldDWORD(s, "PlayerID", found, 0));
        return 1;
    }
    }
    return 0;
}

// --- Debug texts -------------------------------------------------------------------------------

YDBase::YDString CVirtualMachineCommands::ObjectDebugText(uint32_t objectId) const
{
    ScriptObjectDescription description;
    // The cast keeps the bits of the id; DescribeObject takes it signed, while the parameter lists
    // hold it unsigned.
    if (DescribeObject(static_cast<int32_t>(objectId), description))
        return description.tag;
    return YDBase::YDString(u"OBJECT_INVALID");
}

namespace
{
// The parameter lists of a command or an effect, list by list.
template <class ObjectText>
void AddParameters(DebugPairs& pairs, const CDataArrays& p, bool withBools, ObjectText objectText)
{
    // Skips a list that does not exist and restarts the index at 0 for the next one. Integers {5,
    // 9} and floats {1.5} give the labels "Integer 0", "Integer 1" and "Float 0".
    const auto each = [](const auto* list, auto add) {
        if (list)
            for (int32_t i = 0; i < list->Size(); ++i)
                add(i, (*list)[i]);
    };
    each(p.GetIntList(), [&](int32_t i, int32_t v) { pairs.Add(Text(u"Integer %d", i), Text(u"%d", v)); });
    each(p.GetFloatList(), [&](int32_t i, float v) { pairs.Add(Text(u"Float %d", i), FloatText(v)); });
    // Events pass false here, commands and effects pass true.
    if (withBools)
        each(p.GetBoolList(), [&](int32_t i, int32_t v) { pairs.Add(Text(u"Bool %d", i), Text(u"%d", v)); });
    each(p.GetStringList(), [&](int32_t i, const YDBase::YDString& v) { pairs.Add(Text(u"String %d", i), v); });
    // The text of an object comes from a callable because this free function has no access to the
    // machine's ObjectDebugText.
    each(p.GetObjectList(), [&](int32_t i, uint32_t v) { pairs.Add(Text(u"Object %d", i), objectText(v)); });
}
}

// Fills the two arrays with matching lines. They are emptied before anything is tested, so lines
// of an earlier call never remain, and a kind that no case names ends with a count of 0.
void CVirtualMachineCommands::GetEngineStructureDebugInfo(int32_t kind, void* structure, int32_t& count,
                                                          YDBase::YDDynArray<YDBase::YDString>& labels,
                                                          YDBase::YDDynArray<YDBase::YDString>& values)
{
    labels.Clear();
    values.Clear();
    count = 0;
    // This also catches player number 0, which therefore shows no "Player Number" line.
    if (!structure)
        return;
    DebugPairs pairs{labels, values};
    const auto objectText = [this](uint32_t id) { return ObjectDebugText(id); };
    switch (static_cast<EngineStructureKind>(kind))
    {
    case EngineStructureKind::Event:
    {
        const auto* event = static_cast<const CScriptEvent*>(structure);
        pairs.Add(u"Event Type", Text(u"%d", event->GetEventType()));
        pairs.Add(u"Creator", ObjectDebugText(event->GetCreator()));
        AddParameters(pairs, *event, false, objectText);
        break;
    }
    case EngineStructureKind::Location:
    {
        const auto* location = static_cast<const CScriptLocationValue*>(structure);
        ScriptObjectDescription area;
        // An area is shown by its display name, whereas objects in parameter lists are shown by
        // their tag.
        pairs.Add(u"Area", DescribeObject(static_cast<int32_t>(location->area), area)
                               ? area.displayName
                               : YDBase::YDString(u"OBJECT_INVALID"));
        const Math::Vector3f& p = location->position;
        pairs.Add(u"Position", YDBase::YDString::Formatted(u"{%f,%f,%f}", static_cast<double>(p.x),
                                                          static_cast<double>(p.y), static_cast<double>(p.z)));
        break;
    }
    case EngineStructureKind::Command:
    {
        const auto* node = static_cast<const CommandNode*>(structure);
        pairs.Add(u"Command Id", Text(u"%d", node->GetCommandType()));
        // A command may have no parameter block; then its id is the only line.
        if (node->GetParameters())
            AddParameters(pairs, *node->GetParameters(), true, objectText);
        break;
    }
    case EngineStructureKind::Effect:
    {
        static const char16_t* const DurationTypes[] = {u"DURATION_TYPE_INSTANT", u"DURATION_TYPE_TEMPORARY",
                                                        u"DURATION_TYPE_PERMANENT", u"DURATION_TYPE_EQUIPPED",
                                                        u"DURATION_TYPE_INNATE"};
        const auto* effect = static_cast<const CGameEffect*>(structure);
        const int32_t durationType = effect->GetDurationType();
        pairs.Add(u"Type", Text(u"%d", effect->GetType()));
        // Duration types count from 1 and the table from 0: type 2 reads entry 1,
        // DURATION_TYPE_TEMPORARY. A value outside 1 to 5, such as 0 or 6, is shown as a number
        // instead of indexing past the table.
        pairs.Add(u"Duration Type", durationType >= 1 && durationType <= 5
                                        ? YDBase::YDString(DurationTypes[durationType - 1])
                                        : Text(u"%d", durationType));
        pairs.Add(u"Subtype", YDBase::YDString(u"SUBTYPE_INVALID"));
        pairs.Add(u"Duration Time", Text(u"%d", effect->GetDuration()));
        AddParameters(pairs, *effect, true, objectText);
        break;
    }
    case EngineStructureKind::ItemProperty:
        pairs.Add(u"Item Property!", YDBase::YDString(u"To Be Defined"));
        break;
    case EngineStructureKind::Player:
        pairs.Add(u"Player Number", Text(u"%d", static_cast<int32_t>(PlayerFromEngineStructure(structure))));
        break;
    default:
        break;
    }
    // Taken once at the end; since Add extends both arrays together, it is the size of either.
    count = labels.Size();
}

// On return, kind equals the number of lines: 0 when the object cannot be described, 1 for the
// class line alone, 2 when the tag follows.
void CVirtualMachineCommands::GetObjectDebugInfo(int32_t objectId, int32_t& kind,
                                                 YDBase::YDDynArray<YDBase::YDString>& labels,
                                                 YDBase::YDDynArray<YDBase::YDString>& values)
{
    labels.Clear();
    values.Clear();
    kind = 0;
    ScriptObjectDescription object;
    if (!DescribeObject(objectId, object))
        return;
    // Stays in force for every type that neither branch below recognises.
    uint32_t classText = 3052;
    // The same type number is read differently by placement: 3 and 4 count only for an object that
    // is not placed, so a placed object of type 3 keeps the default text.
    if (object.placed)
    {
        switch (object.objectType)
        {
        case 6: classText = 7241; break;
        case 7: classText = 6586; break;
        case 13: classText = 6588; break;
        case 8: classText = 7167; break;
        case 10: classText = 3050; break;
        case 12: classText = 3051; break;
        default: break;
        }
    }
    else if (object.objectType == 3)
        classText = 3049;
    else if (object.objectType == 4)
        classText = 7373;
    DebugPairs pairs{labels, values};
    pairs.Add(TalkTableText(966), TalkTableText(classText));
    kind = 1;
    // Only placed objects get the tag line.
    if (object.placed)
    {
        pairs.Add(TalkTableText(7123), object.tag);
        kind = 2;
    }
}
