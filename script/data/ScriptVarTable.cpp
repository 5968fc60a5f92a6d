/*
 * Keeps script variables in one array per type, found by name, and moves them between the running
 * game, templates and two GFF4 save layouts. Loaders turn stored names into NameRefs and pass
 * values to the setters, which go through FindOrCreate; the create flag decides whether a missing
 * variable is added, and the mark flag selects it for saving. Text and engine structures are owned
 * through pointers in the value union, so the table must release them itself, and structure
 * getters hand out copies. The save structs have to be declared in the document before WriteV4 can
 * add new entries.
 */
#include "script/data/ScriptVarTable.h"

#include "base/log/Log.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Block.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/gff4/GFF4StructView.h"
#include "script/data/CScriptEvent.h"
#include "script/data/Gff4Values.h"

#include <bit>
#include <optional>
#include <vector>

namespace
{
constexpr uint32_t ListLabel = 17000;
constexpr uint32_t NameLabel = 17001;
constexpr uint32_t TypeLabel = 17002;
constexpr uint32_t ValueLabel = 17003;
constexpr uint32_t TypedListStructType = YDBase::FourCC("SVAR");

// The saved types in the order a save writes them, with their save structs.
struct SavedType
{
    // Ties a variable type to the struct that stores it in the generic list and to the type of
    // that struct's value field.
    uint8_t type;
    uint32_t structType;
    uint32_t valueType;
};
// Only these five types are written to a save. Strings and resources share the String value type,
// so in the generic list the struct type alone tells them apart.
constexpr SavedType SavedTypes[] = {
    {SCRIPTVAR_INT, YDBase::FourCC("SVI1"), GFF4::Int32},
    {SCRIPTVAR_FLOAT, YDBase::FourCC("SVF1"), GFF4::Float},
    {SCRIPTVAR_STRING, YDBase::FourCC("SVS1"), GFF4::String},
    {SCRIPTVAR_OBJECT, YDBase::FourCC("SVO1"), GFF4::UInt32},
    {SCRIPTVAR_RESOURCE, YDBase::FourCC("SVR1"), GFF4::String},
};

const SavedType* SavedTypeOfStruct(uint32_t structType)
{
    for (const SavedType& saved : SavedTypes)
        if (saved.structType == structType)
            return &saved;
    return nullptr;
}

// Doubles as the test for values that own an engine structure: an empty result means the variable
// holds a plain word or text, or that the type is unknown.
std::optional<EngineStructureKind> KindOf(uint8_t type)
{
    switch (type)
    {
    case SCRIPTVAR_LOCATION: return EngineStructureKind::Location;
    case SCRIPTVAR_PLAYER: return EngineStructureKind::Player;
    case SCRIPTVAR_EVENT: return EngineStructureKind::Event;
    case SCRIPTVAR_COMMAND: return EngineStructureKind::Command;
    case SCRIPTVAR_EFFECT: return EngineStructureKind::Effect;
    case SCRIPTVAR_ITEMPROPERTY: return EngineStructureKind::ItemProperty;
    default: return std::nullopt;
    }
}

bool IsTextType(uint8_t type)
{
    return type == SCRIPTVAR_STRING || type == SCRIPTVAR_RESOURCE;
}

bool IsValueType(uint8_t type)
{
    // Types 0 and 7 are refused, so their arrays stay empty and code that walks all types finds
    // nothing there.
    return type < ScriptVarTypeCount && type != 0 && type != 7;
}

YDBase::YDString TextOf(const YDBase::NameRef& name)
{
    const YDBase::NameEntry* entry = YDBase::NameTable::GetEntry(name.table, name.id);
    return entry ? entry->name : YDBase::YDString();
}

// Frees what the value owns according to the variable's type; plain words need nothing. The value
// is then reset so that no pointer to freed memory remains in the variable.
void Release(ScriptVariable& variable)
{
    if (IsTextType(variable.type))
        delete variable.value.text;
    else if (const auto kind = KindOf(variable.type))
        DestroyEngineStructure(*kind, variable.value.structure);
    variable.value = {};
}

// The value of a saved variable in its save struct's field 17003.
void WriteSavedValue(GFF4Struct element, const ScriptVariable& variable)
{
    switch (variable.type)
    {
    case SCRIPTVAR_INT: element.SetInt32Field(ValueLabel, variable.value.i); break;
    case SCRIPTVAR_FLOAT: element.SetFloatField(ValueLabel, variable.value.f); break;
    case SCRIPTVAR_OBJECT: element.SetUInt32Field(ValueLabel, variable.value.u); break;
    // Callers pass only variables whose type is in SavedTypes, so what is left here is a string or
    // a resource, and the text pointer is the live member of the union.
    default: element.SetStringField(ValueLabel, *variable.value.text); break;
    }
}

// The same in the typed-list form, whose field 17003 names the value's type beside it.
void WriteTypedValue(const GFF4Struct& element, const ScriptVariable& variable)
{
    switch (variable.type)
    {
    case SCRIPTVAR_INT: ScriptDataGff4::SetGenericValueWord(element, ValueLabel, GFF4::Int32, variable.value.u); break;
    // The float goes out as its raw bits, read through the union's unsigned member: 1.0f is stored
    // as 0x3F800000.
    case SCRIPTVAR_FLOAT: ScriptDataGff4::SetGenericValueWord(element, ValueLabel, GFF4::Float, variable.value.u); break;
    case SCRIPTVAR_OBJECT: ScriptDataGff4::SetGenericValueWord(element, ValueLabel, GFF4::UInt32, variable.value.u); break;
    default: ScriptDataGff4::SetGenericValueString(element, ValueLabel, *variable.value.text); break;
    }
}
}

ScriptVarTable::~ScriptVarTable()
{
    Clear();
}

// Stored text has to pass through here before it can be compared with the names the variables
// hold.
YDBase::NameRef ScriptVarTable::Name(const YDBase::YDString& text)
{
    YDBase::NameRef name;
    name.Resolve(nullptr, text, YDBase::NameRef::ModeAdd);
    return name;
}

void ScriptVarTable::Clear()
{
    for (YDBase::YDDynArray<ScriptVariable>& variables : m_variables)
    {
        // The arrays hold bare pointers to text and structures, so each value is released before
        // its array is emptied.
        for (ScriptVariable& variable : variables)
            Release(variable);
        variables.Clear();
    }
}

ScriptVariable* ScriptVarTable::Find(const YDBase::NameRef& name, uint8_t type)
{
    return const_cast<ScriptVariable*>(static_cast<const ScriptVarTable*>(this)->Find(name, type));
}

const ScriptVariable* ScriptVarTable::Find(const YDBase::NameRef& name, uint8_t type) const
{
    // The type indexes m_variables, and it may come from a file, so it is checked first.
    if (type >= ScriptVarTypeCount)
        return nullptr;
    // A linear search within one type. The same name can exist once per type, so an int and a
    // string may share a name without clashing.
    for (const ScriptVariable& variable : m_variables[type])
        if (variable.name == name)
            return &variable;
    return nullptr;
}

// Returns the existing variable, or adds one when create is set. A new variable always gets a
// valid default for its type, such as an empty string or a structure from its kind's create,
// because getters and setters dereference the pointer without checking. Null means an unusable
// type, a missing variable that may not be created, or a kind without operations.
ScriptVariable* ScriptVarTable::FindOrCreate(const YDBase::NameRef& name, uint8_t type, bool create)
{
    if (!IsValueType(type))
        return nullptr;
    if (ScriptVariable* found = Find(name, type))
        return found;
    if (!create)
        return nullptr;
    ScriptVariable variable;
    variable.name = name;
    variable.type = type;
    if (IsTextType(type))
        variable.value.text = new YDBase::YDString();
    else if (const auto kind = KindOf(type))
    {
        const EngineStructureOps* ops = GetEngineStructureOps(*kind);
        if (!ops)
            return nullptr;
        variable.value.structure = ops->create();
    }
    // The array's copy takes over the pointer made above; the local variable is simply dropped and
    // must not free it.
    return &m_variables[type].Add(variable);
}

const YDBase::YDDynArray<ScriptVariable>& ScriptVarTable::GetVariables(uint8_t type) const
{
    // A shared empty array lets an out-of-range type return a reference like any other.
    static const YDBase::YDDynArray<ScriptVariable> none;
    return type < ScriptVarTypeCount ? m_variables[type] : none;
}

int32_t ScriptVarTable::GetIntAt(uint32_t index) const
{
    const YDBase::YDDynArray<ScriptVariable>& ints = GetVariables(SCRIPTVAR_INT);
    return index < ints.size() ? ints[index].value.i : 0;
}

// --- reads -------------------------------------------------------------------------------------

int32_t ScriptVarTable::GetInt(const YDBase::NameRef& name) const
{
    const ScriptVariable* variable = Find(name, SCRIPTVAR_INT);
    return variable ? variable->value.i : 0;
}

float ScriptVarTable::GetFloat(const YDBase::NameRef& name) const
{
    const ScriptVariable* variable = Find(name, SCRIPTVAR_FLOAT);
    return variable ? variable->value.f : 0.0f;
}

YDBase::YDString ScriptVarTable::GetString(const YDBase::NameRef& name) const
{
    const ScriptVariable* variable = Find(name, SCRIPTVAR_STRING);
    return variable ? *variable->value.text : YDBase::YDString();
}

ScriptVarTable::ObjectId ScriptVarTable::GetObject(const YDBase::NameRef& name) const
{
    const ScriptVariable* variable = Find(name, SCRIPTVAR_OBJECT);
    // A missing object reads as 0xFFFFFFFF, not 0, the same value that a template's object
    // variables receive.
    return variable ? variable->value.u : 0xFFFFFFFFu;
}

uint32_t ScriptVarTable::GetPlayer(const YDBase::NameRef& name) const
{
    const ScriptVariable* variable = Find(name, SCRIPTVAR_PLAYER);
    // Players are kept in engine structure form, so the number has to be converted back out of it.
    return variable ? PlayerFromEngineStructure(variable->value.structure) : 0;
}

YDBase::YDString ScriptVarTable::GetResource(const YDBase::NameRef& name) const
{
    const ScriptVariable* variable = Find(name, SCRIPTVAR_RESOURCE);
    return variable ? *variable->value.text : YDBase::YDString();
}

// Returns a structure that the caller owns: a copy of the stored one, or for a missing variable a
// new default or null, as defaultWhenMissing says. The stored pointer itself is not handed out, so
// later changes to the table cannot invalidate the result.
EngineStructure ScriptVarTable::GetStructure(EngineStructureKind kind, const YDBase::NameRef& name, uint8_t type,
                                             bool defaultWhenMissing) const
{
    const EngineStructureOps* ops = GetEngineStructureOps(kind);
    if (!ops)
        return nullptr;
    if (const ScriptVariable* variable = Find(name, type))
        return ops->copy(variable->value.structure);
    return defaultWhenMissing ? ops->create() : nullptr;
}

EngineStructurePtr<CScriptLocationValue> ScriptVarTable::GetLocation(const YDBase::NameRef& name) const
{
    constexpr auto kind = EngineStructureKind::Location;
    // The deleter carries the kind, which the untyped structure pointer cannot reveal when it is
    // destroyed.
    return {static_cast<CScriptLocationValue*>(GetStructure(kind, name, SCRIPTVAR_LOCATION, true)), {kind}};
}

EngineStructurePtr<CScriptEvent> ScriptVarTable::GetEvent(const YDBase::NameRef& name) const
{
    constexpr auto kind = EngineStructureKind::Event;
    return {static_cast<CScriptEvent*>(GetStructure(kind, name, SCRIPTVAR_EVENT, true)), {kind}};
}

EngineStructurePtr<CommandNode> ScriptVarTable::GetCommand(const YDBase::NameRef& name) const
{
    constexpr auto kind = EngineStructureKind::Command;
    // Unlike the other structure getters, a missing command gives a null pointer instead of a
    // default, so callers have to test the result.
    return {static_cast<CommandNode*>(GetStructure(kind, name, SCRIPTVAR_COMMAND, false)), {kind}};
}

EngineStructurePtr<CGameEffect> ScriptVarTable::GetEffect(const YDBase::NameRef& name) const
{
    constexpr auto kind = EngineStructureKind::Effect;
    return {static_cast<CGameEffect*>(GetStructure(kind, name, SCRIPTVAR_EFFECT, true)), {kind}};
}

EngineStructurePtr<CGameEffect> ScriptVarTable::GetItemProperty(const YDBase::NameRef& name) const
{
    constexpr auto kind = EngineStructureKind::ItemProperty;
    // Effects and item properties share one C++ type; only the kind selects the right operations
    // for each.
    return {static_cast<CGameEffect*>(GetStructure(kind, name, SCRIPTVAR_ITEMPROPERTY, true)), {kind}};
}

// --- writes ------------------------------------------------------------------------------------

void ScriptVarTable::SetWord(uint8_t type, const YDBase::NameRef& name, uint32_t value, bool create, bool mark)
{
    // The type must be one whose value is a plain 32-bit word. For a text or structure type this
    // store would overwrite the owned pointer.
    ScriptVariable* variable = FindOrCreate(name, type, create);
    if (!variable)
        return;
    variable->value.u = value;
    // A mark is only ever set here, never cleared: writing with mark false leaves an already
    // marked variable due for saving.
    if (mark)
        variable->mark = true;
}

void ScriptVarTable::SetText(uint8_t type, const YDBase::NameRef& name, const YDBase::YDString& value, bool create,
                             bool mark)
{
    // The variable comes back with its text allocated, so assigning through the pointer needs no
    // null check.
    ScriptVariable* variable = FindOrCreate(name, type, create);
    if (!variable)
        return;
    *variable->value.text = value;
    if (mark)
        variable->mark = true;
}

// Stores a copy of value, which stays with the caller. The type must be one that KindOf knows,
// since its result is used unchecked.
void ScriptVarTable::SetStructure(uint8_t type, const YDBase::NameRef& name, const void* value, bool create, bool mark)
{
    const EngineStructureOps* ops = GetEngineStructureOps(*KindOf(type));
    // Looking the variable up before copying avoids making a copy that would be thrown away.
    // AdoptStructure then finds the variable that this call may have just created.
    if (!ops || !FindOrCreate(name, type, create))
        return;
    AdoptStructure(type, name, ops->copy(value), create, mark);
}

// Takes ownership of value in every case: it is either stored or destroyed here, so the caller
// must not use or free it afterwards.
void ScriptVarTable::AdoptStructure(uint8_t type, const YDBase::NameRef& name, EngineStructure value, bool create,
                                    bool mark)
{
    const EngineStructureKind kind = *KindOf(type);
    ScriptVariable* variable = FindOrCreate(name, type, create);
    if (!variable)
    {
        DestroyEngineStructure(kind, value);
        return;
    }
    // The old value goes only after the new one exists: the caller's value may be a copy of it.
    DestroyEngineStructure(kind, variable->value.structure);
    variable->value.structure = value;
    if (mark)
        variable->mark = true;
}

void ScriptVarTable::SetInt(const YDBase::NameRef& name, int32_t value, bool create, bool mark)
{
    // The cast keeps the bits: -1 is stored as 0xFFFFFFFF and reads back as -1 through the signed
    // member.
    SetWord(SCRIPTVAR_INT, name, static_cast<uint32_t>(value), create, mark);
}

void ScriptVarTable::SetFloat(const YDBase::NameRef& name, float value, bool create, bool mark)
{
    // The float shares the word path by its bit pattern, so 1.0f passes as 0x3F800000; a numeric
    // cast would pass 1 and read back as a tiny fraction.
    SetWord(SCRIPTVAR_FLOAT, name, std::bit_cast<uint32_t>(value), create, mark);
}

void ScriptVarTable::SetString(const YDBase::NameRef& name, const YDBase::YDString& value, bool create, bool mark)
{
    SetText(SCRIPTVAR_STRING, name, value, create, mark);
}

void ScriptVarTable::SetObject(const YDBase::NameRef& name, ObjectId value, bool create, bool mark)
{
    SetWord(SCRIPTVAR_OBJECT, name, value, create, mark);
}

void ScriptVarTable::SetPlayer(const YDBase::NameRef& name, uint32_t value, bool create, bool mark)
{
    SetStructure(SCRIPTVAR_PLAYER, name, PlayerToEngineStructure(value), create, mark);
}

void ScriptVarTable::SetResource(const YDBase::NameRef& name, const YDBase::YDString& value, bool create, bool mark)
{
    SetText(SCRIPTVAR_RESOURCE, name, value, create, mark);
}

void ScriptVarTable::SetLocation(const YDBase::NameRef& name, const CScriptLocationValue& value, bool create, bool mark)
{
    SetStructure(SCRIPTVAR_LOCATION, name, &value, create, mark);
}

void ScriptVarTable::SetEvent(const YDBase::NameRef& name, const CScriptEvent& value, bool create, bool mark)
{
    SetStructure(SCRIPTVAR_EVENT, name, &value, create, mark);
}

void ScriptVarTable::SetCommand(const YDBase::NameRef& name, const CommandNode& value, bool create, bool mark)
{
    SetStructure(SCRIPTVAR_COMMAND, name, &value, create, mark);
}

void ScriptVarTable::SetEffect(const YDBase::NameRef& name, const CGameEffect& value, bool create, bool mark)
{
    SetStructure(SCRIPTVAR_EFFECT, name, &value, create, mark);
}

void ScriptVarTable::SetItemProperty(const YDBase::NameRef& name, const CGameEffect& value, bool create, bool mark)
{
    SetStructure(SCRIPTVAR_ITEMPROPERTY, name, &value, create, mark);
}

// Merges rather than replaces: variables of the same name and type are overwritten, missing ones
// are added, and others already in this table stay. Text and structures are duplicated, so the
// tables share no owned memory. A mark in the other table is carried over, while an unmarked
// source does not remove a mark here.
void ScriptVarTable::CopyFrom(const ScriptVarTable& other)
{
    if (&other == this)
        return;
    for (uint8_t type = 0; type < ScriptVarTypeCount; ++type)
    {
        for (const ScriptVariable& variable : other.m_variables[type])
        {
            if (IsTextType(type))
                SetText(type, variable.name, *variable.value.text, true, variable.mark);
            else if (KindOf(type))
                SetStructure(type, variable.name, variable.value.structure, true, variable.mark);
            else
                SetWord(type, variable.name, variable.value.u, true, variable.mark);
        }
    }
}

// --- the template form --------------------------------------------------------------------------

void ScriptVarTable::LoadFromTemplate(const CResGFF& gff, CResStruct owner, bool create, bool mark)
{
    CResList list;
    if (!gff.GetList(&list, owner, "VarTable"))
        return;
    const uint32_t count = gff.GetListCount(list);
    for (uint32_t i = 0; i < count; ++i)
    {
        CResStruct element;
        // An element that names no struct ends the list: what follows it is as suspect.
        if (!gff.GetListElement(&element, list, i))
        {
            QM_LOG(Script, u"VarTable: element %u of %u cannot be read; the rest is skipped", i, count);
            return;
        }
        bool found = false;
        const YDBase::NameRef name = Name(gff.ReadFieldString(element, "Name", found));
        const uint8_t type = gff.ReadFieldBYTE(element, "Type", found, 0);
        switch (type)
        {
        case SCRIPTVAR_INT: SetInt(name, gff.ReadFieldINT(element, "Value", found, 0), create, mark); break;
        case SCRIPTVAR_FLOAT: SetFloat(name, gff.ReadFieldFLOAT(element, "Value", found, 0.0f), create, mark); break;
        case SCRIPTVAR_STRING:
        case SCRIPTVAR_RESOURCE: SetText(type, name, gff.ReadFieldString(element, "Value", found), create, mark); break;
        // Object ids of a template mean nothing in the running game.
        case SCRIPTVAR_OBJECT: SetObject(name, 0xFFFFFFFFu, create, mark); break;
        default:
            if (const auto kind = KindOf(type))
            {
                const EngineStructureOps* ops = GetEngineStructureOps(*kind);
                EngineStructure value = nullptr;
                // A successful read passes the new structure to AdoptStructure, which also
                // destroys it when the variable is missing and create is false.
                if (ops && ops->readV32(gff, element, "Value", value))
                    AdoptStructure(type, name, value, create, mark);
            }
            // Types that are neither words, text nor engine structures are skipped, and reading
            // goes on with the next element.
            break;
        }
    }
}

// --- the save form ------------------------------------------------------------------------------

bool ScriptVarTable::DeclareV4Structs(GFF4StructDefinition& owner, GFF4Document& document)
{
    bool declared = true;
    for (const SavedType& saved : SavedTypes)
    {
        GFF4StructDefinition definition(saved.structType);
        definition.AddField(NameLabel, GFF4::String);
        definition.AddField(ValueLabel, saved.valueType);
        if (document.AddStructDefinition(definition) < 0)
            declared = false;
    }
    owner.AddField(ListLabel, GFF4::GenericList);
    if (!declared)
        QM_LOG(Script, u"Variable table: the document refused a save struct");
    return declared;
}

int32_t ScriptVarTable::DeclareV4TypedListStruct(GFF4StructDefinition& owner, GFF4Document& document)
{
    GFF4StructDefinition definition(TypedListStructType);
    definition.AddField(NameLabel, GFF4::String);
    definition.AddField(TypeLabel, GFF4::UInt8);
    definition.AddField(ValueLabel, GFF4::GenericReference);
    const int32_t index = document.AddStructDefinition(definition);
    if (index < 0)
        return -1;
    // The element type of a struct list is the struct's index in the document combined with the
    // two flags, so the definition must be added first. On failure the owner gets no list field.
    owner.AddField(ListLabel, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(index));
    return index;
}

bool ScriptVarTable::HasSavedTable(const GFF4Struct& owner)
{
    return owner.HasField(ListLabel);
}

void ScriptVarTable::WriteV4(const GFF4Struct& owner) const
{
    if (owner.IsEmpty())
        return;
    // The field's declared form decides the layout: a generic list is tried first, then a list of
    // in-place structs. The log line is reached only when the field exists but neither handle
    // could be obtained.
    GFF4List list = owner.GetGenericList(ListLabel);
    if (!list.IsEmpty())
    {
        WriteGenericList(list, *owner.GetBlock()->GetDocument());
        return;
    }
    list = owner.GetList(ListLabel);
    if (!list.IsEmpty())
    {
        WriteTypedList(list);
        return;
    }
    if (owner.HasField(ListLabel))
        QM_LOG(Script, u"Variable table not saved: field %u is neither a list of references nor of structs", ListLabel);
}

// Updates the entries that match a marked variable by struct type and name, and collects the rest
// to be added in one resize. Unmarked variables are passed over, and entries in the document
// without a marked counterpart stay as they are.
void ScriptVarTable::WriteGenericList(GFF4List& list, const GFF4Document& document) const
{
    // The count from before any growth bounds the search and gives the first new position. With 3
    // entries and 2 variables to add, the list grows to 5 and the new ones go to elements 3 and 4.
    const uint32_t count = list.GetCount();
    std::vector<std::pair<const ScriptVariable*, int32_t>> appended;
    for (const SavedType& saved : SavedTypes)
    {
        const int32_t structIndex = document.FindStructIndex(saved.structType);
        for (const ScriptVariable& variable : m_variables[saved.type])
        {
            if (!variable.mark)
                continue;
            bool updated = false;
            for (uint32_t i = 0; i < count && !updated; ++i)
            {
                const GFF4Struct element = list.GetElement(i).GetStruct();
                if (element.IsEmpty() || element.GetStructType() != saved.structType ||
                    !variable.name.EqualsText(element.ReadStringField(NameLabel, YDBase::YDString())))
                    continue;
                WriteSavedValue(element, variable);
                updated = true;
            }
            if (updated)
                continue;
            // An undeclared struct prevents only new entries; existing ones of that type were
            // already updated above without needing the index.
            if (structIndex < 0)
                QM_LOG(Script, u"Variable table: the document declares no save struct for type %d", saved.type);
            else
                appended.emplace_back(&variable, structIndex);
        }
    }
    if (appended.empty())
        return;
    if (!list.Resize(count + static_cast<uint32_t>(appended.size())))
    {
        QM_LOG(Script, u"Variable table not saved: the list could not grow");
        return;
    }
    for (uint32_t k = 0; k < appended.size(); ++k)
    {
        const auto& [variable, structIndex] = appended[k];
        GFF4Struct element = list.GetElement(count + k).CreateStruct(static_cast<uint32_t>(structIndex));
        if (element.IsEmpty())
        {
            QM_LOG(Script, u"Variable table: a saved variable could not be written");
            // The slot stays in the list without a struct, which LoadGenericList skips as an empty
            // element.
            continue;
        }
        element.SetStringField(NameLabel, TextOf(variable->name));
        WriteSavedValue(element, *variable);
    }
}

// Works like the generic form, except that a type byte in each element replaces the struct type in
// the match. New elements are appended one at a time, so when growth fails, those written before
// it remain in the document.
void ScriptVarTable::WriteTypedList(GFF4List& list) const
{
    const uint32_t count = list.GetCount();
    std::vector<const ScriptVariable*> appended;
    for (const SavedType& saved : SavedTypes)
    {
        for (const ScriptVariable& variable : m_variables[saved.type])
        {
            if (!variable.mark)
                continue;
            bool updated = false;
            for (uint32_t i = 0; i < count && !updated; ++i)
            {
                const GFF4Struct element = list.GetStructElement(i);
                if (element.GetByteField(TypeLabel, 0) != saved.type ||
                    !variable.name.EqualsText(element.ReadStringField(NameLabel, YDBase::YDString())))
                    continue;
                WriteTypedValue(element, variable);
                updated = true;
            }
            // Appending waits until all variables have been matched, so the searches run over the
            // original elements only.
            if (!updated)
                appended.push_back(&variable);
        }
    }
    for (const ScriptVariable* variable : appended)
    {
        GFF4Struct element = list.Append();
        if (element.IsEmpty())
        {
            QM_LOG(Script, u"Variable table not saved completely: the list could not grow");
            return;
        }
        // The type byte tells strings from resources and selects the setter on loading, so it is
        // written along with the name and value.
        element.SetByteField(TypeLabel, variable->type);
        element.SetStringField(NameLabel, TextOf(variable->name));
        WriteTypedValue(element, *variable);
    }
}

void ScriptVarTable::LoadV4(const GFF4Struct& owner, bool create, bool mark)
{
    if (owner.IsEmpty())
        return;
    // An empty generic handle leads to the struct-list form, the same order of choice as in
    // WriteV4.
    const GFF4List generic = owner.GetGenericList(ListLabel);
    if (!generic.IsEmpty())
        LoadGenericList(generic, create, mark);
    else
        LoadTypedList(owner.GetList(ListLabel), create, mark);
}

void ScriptVarTable::LoadGenericList(const GFF4List& list, bool create, bool mark)
{
    const uint32_t count = list.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4Struct element = list.GetElement(i).GetStruct();
        // Elements that refer to no struct, or to one outside SavedTypes, are skipped without
        // ending the load.
        const SavedType* saved = element.IsEmpty() ? nullptr : SavedTypeOfStruct(element.GetStructType());
        if (!saved)
            continue;
        const YDBase::NameRef name = Name(element.ReadStringField(NameLabel, YDBase::YDString()));
        switch (saved->type)
        {
        case SCRIPTVAR_INT: SetInt(name, element.GetInt32Field(ValueLabel, 0), create, mark); break;
        case SCRIPTVAR_FLOAT: SetFloat(name, element.GetFloatField(ValueLabel, 0.0f), create, mark); break;
        case SCRIPTVAR_OBJECT: SetObject(name, element.GetUInt32Field(ValueLabel, 0), create, mark); break;
        default: SetText(saved->type, name, element.ReadStringField(ValueLabel, YDBase::YDString()), create, mark); break;
        }
    }
}

void ScriptVarTable::LoadTypedList(const GFF4List& list, bool create, bool mark)
{
    const uint32_t count = list.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4Struct element = list.GetStructElement(i);
        if (element.IsEmpty())
            continue;
        const uint8_t type = element.GetByteField(TypeLabel, 0);
        const YDBase::NameRef name = Name(element.ReadStringField(NameLabel, YDBase::YDString()));
        uint32_t word = 0;
        switch (type)
        {
        case SCRIPTVAR_INT:
        case SCRIPTVAR_FLOAT:
        case SCRIPTVAR_OBJECT:
            // The result can be ignored because word is left alone on failure, so an entry without
            // a usable value loads as 0, for objects as well.
            ScriptDataGff4::GenericValueWord(element, ValueLabel, word);
            SetWord(type, name, word, create, mark);
            break;
        case SCRIPTVAR_STRING:
        case SCRIPTVAR_RESOURCE:
            SetText(type, name, ScriptDataGff4::GenericValueString(element, ValueLabel), create, mark);
            break;
        // Only the five saved types are taken from this form; an element of another type is passed
        // over.
        default: break;
        }
    }
}

// Loads from the read-only view and takes the value's form from the file: field 17003 may be
// generic or have a fixed type. It also accepts player variables, which the editable loaders do
// not.
void ScriptVarTable::LoadFromView(const GFF4StructView& owner, bool create, bool mark)
{
    if (owner.IsEmpty())
        return;
    const GFF4ListView list = owner.GetListByLabel(ListLabel);
    const uint32_t elementType = list.GetElementType();
    // Only lists of in-place structs are read here. Elements that are references or lists carry
    // one of the masked flags and are refused.
    if (list.IsEmpty() || !GFF4::IsStruct(elementType) || (elementType & (GFF4::ListFlag | GFF4::ReferenceFlag)) != 0)
        return;
    const uint32_t count = list.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4StructView element = list.GetElement(i);
        if (element.IsEmpty())
            continue;
        const uint8_t type = element.GetUInt8ByLabel(TypeLabel, 0);
        const YDBase::NameRef name = Name(element.GetStringByLabel(NameLabel, YDBase::YDString()));
        const GFF4FieldRef field = element.GetStructDef().FindField(ValueLabel);
        const uint32_t storedType = element.GetFieldType(field);
        // When the field is missing or its value is not plain, word stays 0 and text stays false,
        // so the variable still loads with a default.
        const bool plainValue = field && GFF4::IsPlain(storedType);
        const bool text = plainValue && GFF4::TypeIdOf(storedType) == GFF4::String;
        // A 4-byte value: behind the offset of a generic field, or in the slot of a plain one.
        uint32_t word = 0;
        if (plainValue && !text && GFF4::TypeSize(GFF4::TypeIdOf(storedType)) == 4)
        {
            const uint32_t slot = element.ReadFieldWord(field);
            // A plain field holds the value itself, so a slot of 7 means the value 7. In a generic
            // field the slot is an offset, so 7 would mean reading the value at offset 7, and
            // NoOffset means there is none.
            if (!GFF4::IsGeneric(field->typeAndFlags))
                word = slot;
            else if (slot != GFF4::NoOffset)
                word = static_cast<uint32_t>(element.ReadInt32At(slot, 0));
        }
        switch (type)
        {
        case SCRIPTVAR_INT:
        case SCRIPTVAR_FLOAT: SetWord(type, name, word, create, mark); break;
        // An id is accepted only when stored as UInt32; a value of another type becomes 0xFFFFFFFF
        // instead of being taken for an id.
        case SCRIPTVAR_OBJECT: SetObject(name, storedType == GFF4::UInt32 ? word : 0xFFFFFFFFu, create, mark); break;
        case SCRIPTVAR_PLAYER: SetPlayer(name, word, create, mark); break;
        case SCRIPTVAR_STRING:
        case SCRIPTVAR_RESOURCE:
            // A text variable whose stored value is not a string is set to empty text.
            SetText(type, name, text ? element.GetStringField(field, YDBase::YDString()) : YDBase::YDString(), create, mark);
            break;
        default: break;
        }
    }
}
