#pragma once
// YDResMan::ResourceSource: one place that holds named resources (a folder, a folder tree, an
// ERF archive, a RIM module archive). The base owns the entry map from lower-cased names to
// entries, the distinct type keys of those names, the priority and reference count, the enabled
// and loaded flags and the lock that guards the source and all its entries.
//
// Sources are created by the factory of their kind, listed by the resource manager, counted by
// every AddSource of the same name, and deleted only once disabled and empty, so that an entry
// someone still holds never loses its source.

#include "base/containers/YDDynArray.h"
#include "base/containers/YDHashMap.h"
#include "base/hash/Crc32.h"
#include "base/text/YDString.h"
#include "base/threads/Mutex.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace Multithreading
{
class Task;
}

namespace YDResMan
{
class Resource;
class ResourceManager;

// What a source is; the order of equal priorities follows it (folders first).
enum SourceKind : int32_t
{
    SourceKindFolder = 0,
    SourceKindFolderTree = 1,
    SourceKindRIM = 2,
    SourceKindERF = 3,
};

// A lower-cased name as the entry maps key it: the characters of the entry's own name and their
// hash. A lookup works the hash out once, however many sources it asks.
struct EntryKey
{
    const char16_t* text = nullptr;
    uint32_t length = 0;
    uint32_t hash = 0;

    static EntryKey Of(const YDBase::YDString& name)
    {
        return EntryKey{name.c_str(), name.Length(), Crc32Wide(name.c_str(), name.Length())};
    }
};

struct EntryKeyParams
{
    static uint32_t Hash(const EntryKey& key) { return key.hash; }
    static bool Equal(const EntryKey& a, const EntryKey& b)
    {
        return a.length == b.length && std::equal(a.text, a.text + a.length, b.text);
    }
    static bool Less(const EntryKey& a, const EntryKey& b)
    {
        return std::lexicographical_compare(a.text, a.text + a.length, b.text, b.text + b.length);
    }
};

class ResourceSource;

// Inserts a source into a list in search order: before the first enabled source that it is to be
// searched before, else at the end. The manager's source list and its type-key lists keep this
// order.
void InsertInSearchOrder(std::vector<ResourceSource*>& list, ResourceSource* source);

class ResourceSource
{
public:
    ResourceSource(const YDBase::YDString& name, uint32_t priority, uint8_t creationFlag);
    virtual ~ResourceSource();

    ResourceSource(const ResourceSource&) = delete;
    ResourceSource& operator=(const ResourceSource&) = delete;

    // Starts reading an entry's bytes (queued, or at once on this thread when synchronous).
    virtual bool StartRead(Resource* entry, uint32_t priority, Multithreading::Task* followUp, bool synchronous) = 0;
    // The entry of a name (lower-cased here); null when disabled, not loaded, absent or unloadable.
    Resource* FindEntry(const YDBase::YDString& name);
    // The same for a key worked out already; the caller holds the source's lock.
    virtual Resource* FindEntryLocked(const EntryKey& key);
    // Whether a lookup may hand out this entry of the source's map. Reads flags and sizes only, so
    // the manager's lookups ask it without the source's lock.
    virtual bool Offers(const Resource& entry) const;
    // The per-frame step; `full` is set on the frames that poll folders.
    virtual bool Update(int32_t flag, bool full) = 0;
    // Adds or refreshes an entry; size -1 measures the file.
    virtual bool AddEntry(const YDBase::YDString& name, int64_t size) = 0;
    // Appends the names of the entries (mode 0 all, mode 1 loaded only) whose names end in the
    // type filter (a dot is put in front when it has none; ASCII case is ignored).
    virtual bool ListEntries(YDBase::YDDynArray<YDBase::YDString>& out, const YDBase::YDString& typeFilter,
                             int32_t mode, bool listedByName);
    // Called on freshly read bytes before the type handler; the base accepts.
    virtual bool AcceptData(const uint8_t* data, uint32_t size);
    // Marks the source disabled and drops the entries nobody holds.
    virtual void Disable();
    virtual int32_t GetKind() const = 0;
    // Drives an archive's own load on the calling thread; sources without one do nothing.
    virtual void PumpLoad() {}

    bool Lock(bool tryOnly);
    void Unlock();
    Multithreading::Mutex& GetLock() { return m_lock; }

    void AddRef();
    // Decrements when above 0.
    void Release();
    uint32_t GetRefCount();

    // Replace on the entry; false for a null entry.
    bool UpdateEntry(Resource* entry, uint32_t loadedSize, uint32_t storedSize, uint8_t* data);
    // The name after its last backslash or colon (the whole name when it has neither).
    YDBase::YDString GetFileName() const;
    // The manager's module archive state for this source's file name.
    void SetRegistryState(int32_t state);
    // The search order: true when `candidate` is to be searched before this listed source.
    bool PrecedesInOrder(const ResourceSource& candidate) const;

    const YDBase::YDString& GetName() const { return m_name; }
    uint32_t GetPriority() const { return m_priority; }
    uint8_t GetCreationFlag() const { return m_creationFlag; }
    // Sequentially consistent: lookups read it without the lock, against a disable that then
    // waits for them (LookupGate).
    bool IsDisabled() const { return m_disabled.load(std::memory_order_seq_cst); }
    bool IsLoaded() const { return m_loaded.load(std::memory_order_acquire); }
    // Under the source's lock.
    bool IsEmpty() const { return m_entries.IsEmpty(); }
    int32_t GetEntryCount() const { return m_entries.Size(); }
    // Under the source's lock: the distinct type keys of the names added, in first-seen order.
    const YDBase::YDDynArray<YDBase::YDString>& GetTypeKeys() const { return m_typeKeys; }
    // Under the source's lock: the entry map.
    const YDBase::YDHashMap<EntryKey, Resource*, EntryKeyParams>& GetEntries() const { return m_entries; }
    // Under the source's lock: whether the manager's name index holds this source's entries, so
    // that entries added or deleted must be reported to it.
    bool IsIndexed() const { return m_indexed; }
    void SetIndexed(bool indexed) { m_indexed = indexed; }

protected:
    void SetLoaded(bool loaded) { m_loaded.store(loaded, std::memory_order_release); }
    // For sources whose Disable drops their entries their own way (archives own them in an array).
    // Under the source's lock; on return no lookup still looks at the entries, and the reference
    // counts of the entries tell who holds them.
    void SetDisabledFlag();
    void AddTypeKeyOf(const YDBase::YDString& lowerName);
    // Deletes every entry (the destructor of a source that owns its entries).
    void DeleteAllEntries();

    // Keyed by the entry's own name: an entry leaves the map before it is deleted.
    YDBase::YDHashMap<EntryKey, Resource*, EntryKeyParams> m_entries;

private:
    YDBase::YDString m_name;
    YDBase::YDDynArray<YDBase::YDString> m_typeKeys;
    Multithreading::Mutex m_lock{true};
    uint32_t m_priority;
    uint32_t m_refCount = 1;
    std::atomic<bool> m_disabled{false};
    std::atomic<bool> m_loaded{false};
    uint8_t m_creationFlag;
    bool m_indexed = false;
};
}
