#pragma once
// CGameObjectArray: the registry of game-object ids.
//
// Game objects never hold pointers to one another: they hold 32-bit ids and resolve them here each
// time. The registry issues the ids from three ranges, keeps one counted proxy per registered
// object and removes an id when the last holder lets go. Range 0 (1 to 0x3FFFFFFF) serves every
// request for a fresh id; ranges 1 (0x40000000 to 0x7FFFFFFF, and 0) and 2 (0x80000000 to
// 0xFFFFFFFE) serve requested ids in their span. A range counts upward, never issuing its last id;
// once it reaches it the range has wrapped and from then on searches for a free id.
//
// One registry exists per process, created and destroyed by the application's start-up and
// shutdown. It has no lock: the game world uses it from the update thread only.

#include "base/containers/YDDynArray.h"
#include "base/containers/YDHashMap.h"
#include "base/objects/ObjectId.h"

#include <cstdint>

class CGameObject;
class GFF4Document;
class GFF4Struct;
class GFF4StructDefinition;

namespace YD
{
class WDObject;
}

class CGameObjectArray
{
public:
    static constexpr int RangeCount = 3;

    // Creates the process-wide registry with its three ranges (nothing when it exists).
    static void Create();
    // Resets the registry without new ranges and forgets it.
    static void Destroy();
    // The registry, or null outside Create and Destroy.
    static CGameObjectArray* Instance();

    CGameObjectArray();
    ~CGameObjectArray();

    CGameObjectArray(const CGameObjectArray&) = delete;
    CGameObjectArray& operator=(const CGameObjectArray&) = delete;

    // Registers `object` through a new proxy under the requested id (InvalidObjectId for any id).
    // A requested id that is taken is replaced by a fresh id of the same range: use the result.
    ObjectId RegisterObject(ObjectId requested, CGameObject* object);

    // Enters `proxy` under the requested id, or under a fresh one (see RegisterObject). Returns the
    // id, or InvalidObjectId for a null proxy or when no id is free.
    ObjectId Register(YD::WDObject* proxy, ObjectId requested);

    // The proxy of `id` with one more reference, which the caller gives back through
    // ReleaseAndClear; null for the invalid id or an id not registered.
    YD::WDObject* GetProxy(ObjectId id, uint8_t unused = 0);

    // The game object registered under `id`, without taking a hold: false (and null) for the
    // invalid id, an id not registered, or a proxy that carries no game object. This is the lookup
    // of every typed object query, so it costs one table probe and never allocates.
    bool Lookup(ObjectId id, CGameObject*& object) const;

    // Drops the registration's hold: removes and deletes the proxy when nobody else holds it,
    // otherwise only counts down, and the last holder's release removes it.
    void UnregisterId(ObjectId id);

    // Gives back one hold on `proxy`; the last one removes its id and deletes it (and clears the
    // pointer).
    void ReleaseProxy(YD::WDObject*& proxy);
    // ReleaseProxy, and the caller's pointer is cleared in every case.
    void ReleaseAndClear(YD::WDObject*& proxy);

    // Appends the id of every registered proxy, in table order.
    bool GetAllIds(YDBase::YDDynArray<ObjectId>& ids) const;

    // Deletes every registered proxy.
    void Clear();
    // Clear, then drops the ranges; with `recreateRanges` their counters start again.
    void Reset(uint8_t recreateRanges);

    int32_t GetCount() const { return m_table.Size(); }

    // Counts every change after which an object found by id may no longer be the one under that
    // id: an entry removed, an entry's object detached, the table cleared. Holders of objects they
    // looked up (the per-frame AI walk) keep them only while the count stands. Update thread.
    static const uint64_t& GetObjectChangeCount() { return s_objectChanges; }
    static void NoteObjectChange() { ++s_objectChanges; }

    // The state of a range, for saving and for diagnostics: false when the range does not exist.
    bool GetRangeState(int range, ObjectId& lastIssued, bool& wrapped) const;
    // Takes a saved counter: only a value inside the range (first <= value < last) is taken.
    bool SetRangeLastIssued(int range, ObjectId lastIssued);

    // The id counters in a save game: a list (field 16500 of the owning struct) of "WDBE" structs,
    // fields 16501 (range number) and 16502 (last issued id), both unsigned 32-bit. These live in
    // resources/saves/GameObjectArraySave.cpp, beside the GFF format they write, because the base
    // library never depends on the resource layer; callers link qm_resources.
    //
    // Declares "WDBE" in the document's pending schema; returns its index, or -1 when refused.
    static int32_t DeclareRangeStruct(GFF4Document& document);
    // Declares field 16500 on the owning struct as a list of the "WDBE" struct at that index;
    // false for an index that was refused.
    static bool DeclareRangeList(GFF4StructDefinition& owner, int32_t rangeStructIndex);
    // Writes the three counters into field 16500 (in the order range 1, range 0, range 2); false,
    // with nothing written, when the struct has no such list.
    bool SaveRanges(GFF4Struct& data) const;
    // Takes the saved counters; a counter outside its range is refused (logged) and the range
    // keeps its own. False when the list is missing or a counter was refused.
    bool LoadRanges(const GFF4Struct& data);

private:
    struct IdRange;

    void CreateRanges();
    void DeleteRanges();
    int ChooseRange(ObjectId requested) const;
    ObjectId NextId(int range);
    bool ClaimId(ObjectId id, int range);
    void RemoveAndDelete(YD::WDObject* proxy);

    static inline uint64_t s_objectChanges = 0;

    YDBase::YDHashMap<uint32_t, YD::WDObject*> m_table;
    IdRange* m_ranges[RangeCount] = {};
};
