/*
 * Keeps one table slot per engine structure kind and sends each operation on an untyped value
 * through the functions found there. Events are heap objects, while players travel inside the
 * pointer itself. A lookup gives null for an empty slot or a number outside the table, so callers
 * test the result before using it.
 */
#include "script/data/EngineStructures.h"

#include "resources/gff32/CResGFF.h"
#include "script/data/CScriptEvent.h"

namespace
{
// Struct type of an event's V3.2 form where it is stored as a struct field.
constexpr uint32_t EventV32StructType = 0;

// The casts are unchecked: a value must be passed with the kind that made it. Copying uses the
// event's copy constructor, so the script name is dropped.
const EngineStructureOps EventOps = {
    []() -> EngineStructure { return new CScriptEvent(); },
    [](const void* source) -> EngineStructure { return new CScriptEvent(*static_cast<const CScriptEvent*>(source)); },
    [](EngineStructure value) { delete static_cast<CScriptEvent*>(value); },
    [](const CResGFF& gff, CResStruct parent, const char* label, EngineStructure& out) {
        // A template without the struct holds an empty event, as one whose struct has no fields.
        auto* event = new CScriptEvent();
        CResStruct s;
        if (gff.GetStruct(&s, parent, label))
            event->LoadFromGffV32(gff, s);
        out = event;
        return true;
    },
    [](const void* value, CResGFF& gff, CResStruct parent, const char* label) {
        CResStruct s;
        // The struct has to be added first, since that call fills in the handle the event is then
        // written to.
        return gff.AddStructField(&s, parent, label, EventV32StructType) &&
               static_cast<const CScriptEvent*>(value)->SaveToGffV32(gff, s);
    },
};

// A player is a 32-bit number held in the value word: nothing to allocate or free.
const EngineStructureOps PlayerOps = {
    []() -> EngineStructure { return PlayerToEngineStructure(0); },
    [](const void* source) -> EngineStructure { return PlayerToEngineStructure(PlayerFromEngineStructure(source)); },
    [](EngineStructure) {},
    [](const CResGFF& gff, CResStruct parent, const char* label, EngineStructure& out) {
        bool found = false;
        out = PlayerToEngineStructure(gff.ReadFieldDWORD(parent, label, found, 0));
        return true;
    },
    [](const void* value, CResGFF& gff, CResStruct parent, const char* label) {
        return gff.WriteFieldDWORD(parent, PlayerFromEngineStructure(value), label);
    },
};

// Slots follow the numbering of EngineStructureKind; 1 to 4 stay null until SetEngineStructureOps
// fills them.
const EngineStructureOps* g_kinds[EngineStructureKindCount] = {&EventOps, nullptr, nullptr, nullptr, nullptr, &PlayerOps};

bool InTable(EngineStructureKind kind)
{
    // A kind may be cast from any number, so both ends are checked before it is used as an array
    // index.
    const int32_t k = static_cast<int32_t>(kind);
    return k >= 0 && k < EngineStructureKindCount;
}
}

const EngineStructureOps* GetEngineStructureOps(EngineStructureKind kind)
{
    return InTable(kind) ? g_kinds[static_cast<int32_t>(kind)] : nullptr;
}

const EngineStructureOps* SetEngineStructureOps(EngineStructureKind kind, const EngineStructureOps* ops)
{
    if (!InTable(kind))
        return nullptr;
    const EngineStructureOps* previous = g_kinds[static_cast<int32_t>(kind)];
    g_kinds[static_cast<int32_t>(kind)] = ops;
    return previous;
}

void DestroyEngineStructure(EngineStructureKind kind, EngineStructure value)
{
    const EngineStructureOps* ops = GetEngineStructureOps(kind);
    // Player 0 is a null word and is skipped here, which loses nothing because the player's
    // destroy does no work.
    if (value && ops)
        ops->destroy(value);
}
