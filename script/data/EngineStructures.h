#pragma once
// Engine structures: script values of kinds the engine defines (script events, locations, command
// nodes, effects, item properties, players). The script data and the script stack hold them
// without knowing their types; each kind's owner fills in a small table of operations at start-up
// and everything that creates, copies, frees or reads such a value goes through it. A kind whose
// operations are missing cannot be created: reads give none and template entries are skipped.
//
// The event and player kinds are filled here. Locations, command nodes, effects and item
// properties belong to the command and effect layers above, which register them.
//
// All of it runs on the update thread; the table is filled before scripts run.

#include <cstdint>
#include <memory>

class CResGFF;
struct CResStruct;

// The numbering is the script stack's (engine structure k is stack type 16 + k).
enum class EngineStructureKind : int32_t
{
    Event = 0,
    Location = 1,
    Command = 2,
    Effect = 3,
    ItemProperty = 4,
    Player = 5,
};
constexpr int32_t EngineStructureKindCount = 6;

// A value of some kind: a pointer to an object that its holder owns, or, for a kind held in
// place (the player), the number itself.
using EngineStructure = void*;

struct EngineStructureOps
{
    // A new value with the kind's initial content.
    EngineStructure (*create)();
    // A new value equal to `source`.
    EngineStructure (*copy)(const void* source);
    void (*destroy)(EngineStructure value);
    // Reads the kind's GFF V3.2 form stored under `label` in `parent` into a new value; false, and
    // nothing made, when nothing could be read.
    bool (*readV32)(const CResGFF& gff, CResStruct parent, const char* label, EngineStructure& out);
    // Adds the kind's GFF V3.2 form of `value` under `label` to `parent`.
    bool (*writeV32)(const void* value, CResGFF& gff, CResStruct parent, const char* label);
};

// The operations of a kind, or null while its owner has not filled them in (or for a kind
// outside the table).
const EngineStructureOps* GetEngineStructureOps(EngineStructureKind kind);
// Fills a kind (null empties it) and returns what it held before, so that a caller can put it
// back. The operations must outlive their use.
const EngineStructureOps* SetEngineStructureOps(EngineStructureKind kind, const EngineStructureOps* ops);

// Frees a value of a kind through its operations; a null value, or a kind without operations,
// frees nothing.
void DestroyEngineStructure(EngineStructureKind kind, EngineStructure value);

// Owns a value handed out to a caller and frees it through its kind.
struct EngineStructureDeleter
{
    EngineStructureKind kind = EngineStructureKind::Event;
    void operator()(void* value) const { DestroyEngineStructure(kind, value); }
};

template <class T>
using EngineStructurePtr = std::unique_ptr<T, EngineStructureDeleter>;

// The player kind keeps its 32-bit number in the value word itself.
inline EngineStructure PlayerToEngineStructure(uint32_t player)
{
    return reinterpret_cast<EngineStructure>(static_cast<uintptr_t>(player));
}
inline uint32_t PlayerFromEngineStructure(const void* value)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
}
