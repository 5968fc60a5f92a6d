#pragma once
// ScriptVarTable: the named, typed variables of one module, area or placed object. The owner's
// template declares them; scripts read them and change them through the engine commands, which
// mark what they change; the save game stores the marked variables and a reload writes them back
// over the template's values of the re-created owner. A value never changed by a script is thus
// always the template's, even when the template changed between save and reload.
//
// Names are interned in the global name table, so the same text is the same variable; a name may
// exist under several types, as different variables. The mark of a variable is never cleared:
// once changed, a variable is written by every later save.
//
// Variables of engine-structure types (location, player, event, command, effect, item property)
// hold values handled through their kind's operations (EngineStructures.h); while a kind has none,
// its variables cannot exist, reads give none and template entries are skipped. Of them only the
// plain types are saved: int, float, string, object and resource.
//
// All of it runs on the update thread.

#include "base/containers/YDDynArray.h"
#include "base/names/NameTable.h"
#include "base/text/YDString.h"
#include "script/data/EngineStructures.h"

#include <cstdint>

class CResGFF;
struct CResStruct;
class GFF4Document;
class GFF4List;
class GFF4Struct;
class GFF4StructDefinition;
class GFF4StructView;
class CScriptEvent;
class CScriptLocationValue;
class CommandNode;
class CGameEffect;

// Variable type codes (0 and 7 name no type). They are the value kinds of the variable commands
// and stand in templates and saves.
enum ScriptVarType : uint8_t
{
    SCRIPTVAR_INT = 1,
    SCRIPTVAR_FLOAT = 2,
    SCRIPTVAR_STRING = 3,
    SCRIPTVAR_OBJECT = 4,
    SCRIPTVAR_LOCATION = 5,
    SCRIPTVAR_PLAYER = 6,
    SCRIPTVAR_EVENT = 8,
    SCRIPTVAR_COMMAND = 9,
    SCRIPTVAR_EFFECT = 10,
    SCRIPTVAR_ITEMPROPERTY = 11,
    SCRIPTVAR_RESOURCE = 12,
};
constexpr uint32_t ScriptVarTypeCount = 13;

struct ScriptVariable
{
    YDBase::NameRef name;
    uint8_t type = 0;
    // The value itself, or the value object the variable owns. The pointer comes first so that
    // `{}` clears the whole union, not only the four bytes of an int.
    union
    {
        EngineStructure structure;
        int32_t i;
        float f;
        uint32_t u;
        YDBase::YDString* text;
    } value = {};
    bool mark = false;
};

class ScriptVarTable
{
public:
    using ObjectId = uint32_t;

    ScriptVarTable() = default;
    ~ScriptVarTable();
    ScriptVarTable(const ScriptVarTable&) = delete;
    ScriptVarTable& operator=(const ScriptVarTable&) = delete;

    // The global table's reference for a name (added to the table when absent).
    static YDBase::NameRef Name(const YDBase::YDString& text);

    // Releases every value and empties every type.
    void Clear();

    // The variable of that name and type, or null.
    ScriptVariable* Find(const YDBase::NameRef& name, uint8_t type);
    const ScriptVariable* Find(const YDBase::NameRef& name, uint8_t type) const;
    // The variable; when missing and `create` is set, a new unmarked one with the type's initial
    // value. Null when missing and not created, for a type code that names no type, and for an
    // engine-structure type whose kind has no operations.
    ScriptVariable* FindOrCreate(const YDBase::NameRef& name, uint8_t type, bool create);
    // The variables of one type in insertion order.
    const YDBase::YDDynArray<ScriptVariable>& GetVariables(uint8_t type) const;
    // The integer variable at a position of insertion order, 0 past the end: rules read some
    // variables by their place rather than by name.
    int32_t GetIntAt(uint32_t index) const;

    // --- reads: the value, or the type's value for a missing variable ---
    int32_t GetInt(const YDBase::NameRef& name) const;
    float GetFloat(const YDBase::NameRef& name) const;
    YDBase::YDString GetString(const YDBase::NameRef& name) const;
    ObjectId GetObject(const YDBase::NameRef& name) const;
    uint32_t GetPlayer(const YDBase::NameRef& name) const;
    YDBase::YDString GetResource(const YDBase::NameRef& name) const;
    // New objects the caller owns: a copy of the stored value, else the kind's initial value; none
    // for a missing command and for a kind without operations.
    EngineStructurePtr<CScriptLocationValue> GetLocation(const YDBase::NameRef& name) const;
    EngineStructurePtr<CScriptEvent> GetEvent(const YDBase::NameRef& name) const;
    EngineStructurePtr<CommandNode> GetCommand(const YDBase::NameRef& name) const;
    EngineStructurePtr<CGameEffect> GetEffect(const YDBase::NameRef& name) const;
    EngineStructurePtr<CGameEffect> GetItemProperty(const YDBase::NameRef& name) const;

    // --- writes: FindOrCreate(name, type, create); without a variable nothing changes; else
    // the value is stored (a copy; the caller keeps what it passed) and the mark set when asked ---
    void SetInt(const YDBase::NameRef& name, int32_t value, bool create, bool mark);
    void SetFloat(const YDBase::NameRef& name, float value, bool create, bool mark);
    void SetString(const YDBase::NameRef& name, const YDBase::YDString& value, bool create, bool mark);
    void SetObject(const YDBase::NameRef& name, ObjectId value, bool create, bool mark);
    void SetPlayer(const YDBase::NameRef& name, uint32_t value, bool create, bool mark);
    void SetResource(const YDBase::NameRef& name, const YDBase::YDString& value, bool create, bool mark);
    void SetLocation(const YDBase::NameRef& name, const CScriptLocationValue& value, bool create, bool mark);
    void SetEvent(const YDBase::NameRef& name, const CScriptEvent& value, bool create, bool mark);
    void SetCommand(const YDBase::NameRef& name, const CommandNode& value, bool create, bool mark);
    void SetEffect(const YDBase::NameRef& name, const CGameEffect& value, bool create, bool mark);
    void SetItemProperty(const YDBase::NameRef& name, const CGameEffect& value, bool create, bool mark);

    // Writes every variable of the other table here, created when missing, with its mark.
    void CopyFrom(const ScriptVarTable& other);

    // The template form: the list "VarTable" of `owner`.
    void LoadFromTemplate(const CResGFF& gff, CResStruct owner, bool create, bool mark);

    // --- the save form (GFF V4.0) ---
    // Declares the five save structs and adds the variable list (field 17000) to the owner's
    // definition; false when the document refused a struct.
    static bool DeclareV4Structs(GFF4StructDefinition& owner, GFF4Document& document);
    // Declares the struct of the typed-list form and adds the variable list to the owner's
    // definition as a list of it; its struct index, or -1 when refused.
    static int32_t DeclareV4TypedListStruct(GFF4StructDefinition& owner, GFF4Document& document);
    // Whether the struct has the variable list; owners save and load the table only then.
    static bool HasSavedTable(const GFF4Struct& owner);
    // Writes the marked variables of the saved types into the variable list, updating the
    // elements an earlier save wrote and appending the others.
    void WriteV4(const GFF4Struct& owner) const;
    void LoadV4(const GFF4Struct& owner, bool create, bool mark);
    // The typed-list form of a read-only GFF V4.0 resource (the module's variable resources).
    void LoadFromView(const GFF4StructView& owner, bool create, bool mark);

private:
    EngineStructure GetStructure(EngineStructureKind kind, const YDBase::NameRef& name, uint8_t type,
                                 bool defaultWhenMissing) const;
    void SetStructure(uint8_t type, const YDBase::NameRef& name, const void* value, bool create, bool mark);
    // Stores a value object made for it; frees it when there is no variable to take it.
    void AdoptStructure(uint8_t type, const YDBase::NameRef& name, EngineStructure value, bool create, bool mark);
    void SetText(uint8_t type, const YDBase::NameRef& name, const YDBase::YDString& value, bool create, bool mark);
    void SetWord(uint8_t type, const YDBase::NameRef& name, uint32_t value, bool create, bool mark);
    void WriteGenericList(GFF4List& list, const GFF4Document& document) const;
    void WriteTypedList(GFF4List& list) const;
    void LoadGenericList(const GFF4List& list, bool create, bool mark);
    void LoadTypedList(const GFF4List& list, bool create, bool mark);

    YDBase::YDDynArray<ScriptVariable> m_variables[ScriptVarTypeCount];
};
