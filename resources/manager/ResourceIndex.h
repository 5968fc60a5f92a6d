#pragma once
// YDResMan::ResourceIndex: the resource manager's lookup structure. It keeps, for each type key,
// the sources listed under it in search order, and for each lower-cased name the entries that
// those sources hold under it, in the same order. A lookup is then one hash probe and a check of
// the first candidates' flags, however many sources share the name's type key.
//
// The candidates follow the sources' own maps: a source listed under a key brings in every entry
// of that key, an entry added to or deleted from a listed source is added or dropped here, and a
// source that leaves the lists takes its candidates with it. Entries of a disabled source stay
// until the source leaves; lookups pass over them by the source's flag without touching them, so
// the source may free them (after LookupGate::WaitForReaders) while they are still listed here.
//
// Reads happen inside a LookupGate read scope, changes inside a write scope of the same gate; the
// caller of a change also holds the lock of the source concerned, so that its map stands still.

#include "base/containers/YDHashMap.h"
#include "base/text/YDString.h"
#include "resources/manager/ResourceSource.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace YDResMan
{
class Resource;

class ResourceIndex
{
public:
    struct Candidate
    {
        ResourceSource* source;
        Resource* entry;
    };
    using Candidates = std::vector<Candidate>;

    ResourceIndex();
    ~ResourceIndex();
    ResourceIndex(const ResourceIndex&) = delete;
    ResourceIndex& operator=(const ResourceIndex&) = delete;

    // What the index holds for one name. The first candidate is kept beside the name's text, in
    // the memory that the probe has just touched to compare the key: most names are held by one
    // source, and their lookup then reads no other index memory.
    class Slot
    {
    public:
        static Slot* Create(const YDBase::YDString& name);
        static void Destroy(Slot* slot);

        // The first candidate, or a null source when there is none.
        const Candidate& First() const { return m_first; }
        // Every candidate in search order (the first one included).
        const Candidates& All() const { return m_candidates; }
        EntryKey Key() const { return EntryKey{Text(), m_length, m_hash}; }

    private:
        friend class ResourceIndex;
        Slot() = default;
        ~Slot() = default;
        // The text follows the slot in the same allocation.
        const char16_t* Text() const { return reinterpret_cast<const char16_t*>(this + 1); }
        void Refresh() { m_first = m_candidates.empty() ? Candidate{nullptr, nullptr} : m_candidates.front(); }

        Candidate m_first{nullptr, nullptr};
        uint32_t m_length = 0;
        uint32_t m_hash = 0;
        Candidates m_candidates;
    };

    // The candidates of a lower-cased name, or null.
    const Slot* Find(const EntryKey& key) const;

    // Lists the source under each of its type keys where it is not listed yet (a source of the
    // same name already there keeps it out) and indexes its entries of those keys.
    void Register(ResourceSource* source);
    // Takes the source out of every key list and its entries out of the index.
    void Unregister(ResourceSource* source);
    // An entry that a listed source gained or is about to delete.
    void EntryAdded(ResourceSource* source, Resource* entry);
    void EntryRemoved(ResourceSource* source, Resource* entry);

    std::vector<ResourceSource*> SourcesForKey(const YDBase::YDString& typeKey) const;

private:
    struct SourceRecord
    {
        YDBase::YDDynArray<YDBase::YDString> keys;
        std::vector<Slot*> slots;
    };

    void Insert(ResourceSource* source, Resource* entry, const std::vector<ResourceSource*>& order,
                SourceRecord& record);
    void DropSlot(Slot* slot);

    // The name table: open addressing with linear probing over a power-of-two number of cells,
    // at most half full; removal shifts the following cells back. A cell holds the name's hash
    // beside its slot, so that a probe reads one cache line of the table and then the slot, and
    // the slot's first entry, which the lookup fetches while it compares the name: the two reads
    // then overlap instead of following one another.
    struct Cell
    {
        uint32_t hash = 0;
        Slot* slot = nullptr;
        Resource* firstEntry = nullptr;
    };
    // The slot's candidates changed: its first candidate and its cell follow.
    void Refreshed(Slot* slot);
    Slot* FindName(const EntryKey& key) const;
    void AddName(Slot* slot);
    void RemoveName(const Slot* slot);
    void Grow();

    std::vector<Cell> m_cells;
    uint32_t m_nameCount = 0;
    YDBase::YDHashMap<YDBase::YDString, std::vector<ResourceSource*>> m_byTypeKey;
    std::unordered_map<ResourceSource*, SourceRecord> m_sources;
};
}
