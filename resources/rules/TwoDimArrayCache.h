#pragma once
// TwoDimArrayCache: a bounded cache of decoded rule-table rows keyed by row id. A concrete cache
// (appearances, projectiles, visual effects) creates entries of its own kind, and each entry
// decodes its row the first time the row is asked for. Entries are shared and counted.
//
// The cache keeps up to its capacity of entries that nobody references; it recycles in creation
// order (not in order of use) and grows past its capacity while its oldest entry is referenced,
// shrinking back as the extra entries are released. Used on the update thread only.

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

class TwoDimArrayCache
{
public:
    class Entry
    {
    public:
        virtual ~Entry() = default;
        // Fills the entry from the row whose id is its key.
        virtual void Load() = 0;

        int32_t GetKey() const { return m_key; }
        uint32_t GetRefCount() const { return m_refCount; }

    private:
        friend class TwoDimArrayCache;
        int32_t m_key = 0;
        uint32_t m_refCount = 0;
    };

    explicit TwoDimArrayCache(uint32_t capacity) : m_capacity(capacity) {}
    virtual ~TwoDimArrayCache();
    TwoDimArrayCache(const TwoDimArrayCache&) = delete;
    TwoDimArrayCache& operator=(const TwoDimArrayCache&) = delete;

    // The entry of the key, created or recycled when needed; no reference is added.
    Entry* Get(int32_t key);
    // Get, with a reference added.
    Entry* Acquire(int32_t key);
    // Gives a reference back; an entry released to no references while the cache holds more
    // than its capacity is destroyed. A key not cached, or not referenced, is ignored.
    void Release(int32_t key);

    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_entries.size()); }
    // Without creating one: the cached entry of the key, or null.
    Entry* Find(int32_t key) const;
    // Forgets every entry (the rows they were decoded from are gone): the next Get of any key
    // decodes its row afresh. An entry still referenced lives on, out of reach of Get and Find,
    // until its last reference is given back.
    void Clear();
    uint32_t GetDetachedCount() const { return static_cast<uint32_t>(m_detached.size()); }

protected:
    virtual std::unique_ptr<Entry> CreateEntry() = 0;

private:
    using EntryList = std::list<std::unique_ptr<Entry>>;

    uint32_t m_capacity;
    // Oldest first.
    EntryList m_entries;
    // Cleared while referenced; their references are given back before those of newer entries.
    EntryList m_detached;
    std::unordered_map<int32_t, EntryList::iterator> m_index;
};
