#include "resources/manager/ResourceManager.h"

#include "base/threads/ScopedLock.h"
#include "base/threads/Task.h"
#include "base/threads/Thread.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ReadRequestTask.h"
#include "resources/manager/Resource.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceSource.h"
#include "resources/types/ResourceTypes.h"
#include "resources/xml/XMLResourceRequest.h"

#include <algorithm>

namespace YDResMan
{
namespace
{
using Multithreading::ScopedLock;

// Deletes a source that left the lists, on a thread serving kind 7, so that the caller (often a
// frame or a loader) does not pay for closing its files and freeing its entries.
class DeleteSourceTask : public Multithreading::Task
{
public:
    explicit DeleteSourceTask(ResourceSource* source)
        : Multithreading::Task(Multithreading::TaskKindFileIOFinish), m_source(source)
    {
    }

    Multithreading::TaskResult Run(float) override
    {
        delete m_source;
        delete this;
        return Multithreading::TaskResultSucceeded;
    }

private:
    ResourceSource* m_source;
};

// How the XML layer keeps a resource while it parses it in place.
class HandleHold : public XMLParser2::IResourceHold
{
public:
    explicit HandleHold(ResourceHandle handle) : m_handle(std::move(handle)) {}
    const uint8_t* GetData() override { return m_handle.GetData(); }
    uint32_t GetSize() override { return m_handle.GetSize(); }

private:
    ResourceHandle m_handle;
};

std::unique_ptr<XMLParser2::IResourceHold> RequestForXML(const YDBase::YDString& name, int priority)
{
    ResourceHandle handle = RequestResourceAndWait(name, static_cast<uint32_t>(priority));
    if (handle.IsEmpty())
        return nullptr;
    return std::make_unique<HandleHold>(std::move(handle));
}

bool IsFolderKind(int32_t kind)
{
    return kind == SourceKindFolder || kind == SourceKindFolderTree;
}

// A name lower-cased for a lookup, on the stack when it is of a usual length: every lookup pays
// for this, and the index is keyed by the lower-cased text.
class LookupName
{
public:
    explicit LookupName(const YDBase::YDString& name)
    {
        const uint32_t length = name.Length();
        const char16_t* text = name.c_str();
        char16_t* out = m_buffer;
        if (length > kInline)
        {
            m_long = std::make_unique<char16_t[]>(length);
            out = m_long.get();
        }
        for (uint32_t i = 0; i < length; ++i)
        {
            const char16_t c = text[i];
            out[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 0x20) : c;
        }
        m_key = EntryKey{out, length, Crc32Wide(out, length)};
    }
    LookupName(const LookupName&) = delete;
    LookupName& operator=(const LookupName&) = delete;

    const EntryKey& Key() const { return m_key; }

private:
    static constexpr uint32_t kInline = 64;
    char16_t m_buffer[kInline];
    std::unique_ptr<char16_t[]> m_long;
    EntryKey m_key;
};
}

ResourceManager::ResourceManager()
{
    XMLParser2::SetResourceRequestFunction(RequestForXML);
}

ResourceManager& ResourceManager::Instance()
{
    // Never destroyed: sources may still be deleted by tasks while the process ends.
    static ResourceManager* const instance = new ResourceManager();
    return *instance;
}

bool ResourceManager::LockSources(bool tryOnly)
{
    return m_sourceLock.Lock(tryOnly ? 0 : -1);
}

void ResourceManager::UnlockSources()
{
    m_sourceLock.Unlock();
}

bool ResourceManager::RegisterSourceFactory(int32_t kind, SourceFactory factory)
{
    ScopedLock guard(m_sourceLock);
    return m_factories.emplace(kind, factory).second;
}

ResourceSource* ResourceManager::FindListedSource(const YDBase::YDString& name) const
{
    for (ResourceSource* source : m_sources)
    {
        if (!source->IsDisabled() && source->GetName() == name)
            return source;
    }
    return nullptr;
}

void ResourceManager::InsertIntoList(ResourceSource* source)
{
    InsertInSearchOrder(m_sources, source);
    m_listed.insert(source);
}

void ResourceManager::RegisterTypeKeys(ResourceSource* source)
{
    ScopedLock guard(m_sourceLock);
    // The source's lock keeps its map still while its entries go into the index.
    ScopedLock sourceGuard(source->GetLock());
    LookupGate::WriteScope write(m_gate);
    m_index.Register(source);
    source->SetIndexed(true);
}

void ResourceManager::UnregisterTypeKeys(ResourceSource* source)
{
    ScopedLock guard(m_sourceLock);
    ScopedLock sourceGuard(source->GetLock());
    LookupGate::WriteScope write(m_gate);
    m_index.Unregister(source);
    source->SetIndexed(false);
}

void ResourceManager::IndexEntryAdded(ResourceSource* source, Resource* entry)
{
    LookupGate::WriteScope write(m_gate);
    m_index.EntryAdded(source, entry);
}

void ResourceManager::IndexEntryRemoved(ResourceSource* source, Resource* entry)
{
    LookupGate::WriteScope write(m_gate);
    m_index.EntryRemoved(source, entry);
}

void ResourceManager::Unlist(ResourceSource* source)
{
    UnregisterTypeKeys(source);
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
    m_listed.erase(source);
}

bool ResourceManager::AddSource(const YDBase::YDString& name, int32_t kind, uint32_t priority,
                                const NameList* excluded, ResourceSource** out, bool watch, uint8_t creationFlag)
{
    if (name.IsEmpty())
        return false;
    SourceFactory factory = nullptr;
    {
        ScopedLock guard(m_sourceLock);
        auto found = m_factories.find(kind);
        if (found == m_factories.end())
            return false;
        factory = found->second;
    }

    ResourceSource* candidate = nullptr;
    bool handedIn = false;
    if (out && *out && (*out)->IsLoaded())
    {
        candidate = *out;
        handedIn = true;
    }
    else
    {
        {
            ScopedLock guard(m_sourceLock);
            if (ResourceSource* listed = FindListedSource(name))
            {
                listed->AddRef();
                if (out)
                    *out = listed;
                return true;
            }
        }
        // Outside the lock: a folder tree's factory scans the whole tree.
        candidate = factory(name, priority, excluded, watch, creationFlag);
        if (!candidate)
            return false;
        if (!candidate->IsLoaded())
        {
            delete candidate;
            return false;
        }
    }

    ScopedLock guard(m_sourceLock);
    if (ResourceSource* listed = FindListedSource(candidate->GetName()))
    {
        // Listed meanwhile by another thread, or the candidate itself is the listed source: the
        // caller holds a reference to the listed one either way. A source handed in belongs to
        // its caller (its load may be running) and only gives up the reference it came with.
        if (listed != candidate)
        {
            listed->AddRef();
            if (handedIn)
                candidate->Release();
            else
                delete candidate;
        }
        if (out)
            *out = listed;
        return true;
    }
    InsertIntoList(candidate);
    RegisterTypeKeys(candidate);
    if (out)
        *out = candidate;
    return true;
}

ResourceSource* ResourceManager::CreateSource(const YDBase::YDString& name, int32_t kind, uint32_t priority)
{
    SourceFactory factory = nullptr;
    {
        ScopedLock guard(m_sourceLock);
        auto found = m_factories.find(kind);
        if (found == m_factories.end())
            return nullptr;
        factory = found->second;
    }
    ResourceSource* source = factory(name, priority, nullptr, false, 0);
    if (source && !source->IsLoaded())
    {
        delete source;
        return nullptr;
    }
    return source;
}

bool ResourceManager::DeleteSource(ResourceSource* source)
{
    if (!source)
        return false;
    ScopedLock guard(m_sourceLock);
    const uint32_t before = source->GetRefCount();
    source->Release();
    // Only the call that drops the last reference disables and queues the deletion; a further
    // call on a source already at 0 must not queue it twice.
    if (before != 1)
        return true;
    source->Disable();
    bool empty = false;
    {
        ScopedLock sourceGuard(source->GetLock());
        empty = source->IsEmpty();
    }
    if (empty && IsListed(source))
    {
        Unlist(source);
        QueueResourceTask(new DeleteSourceTask(source), nullptr);
    }
    return true;
}

bool ResourceManager::RemoveSource(const YDBase::YDString& name)
{
    ScopedLock guard(m_sourceLock);
    ResourceSource* source = FindListedSource(name);
    if (!source)
        return false;
    return DeleteSource(source);
}

Resource* ResourceManager::FindEntry(const EntryKey& lowerName, bool addReference, uint32_t* before)
{
    // A name of fewer than three characters has no type key.
    if (lowerName.length < 3)
        return nullptr;
    LookupGate::ReadScope read(m_gate);
    const ResourceIndex::Slot* slot = m_index.Find(lowerName);
    if (!slot)
        return nullptr;
    // The source's flag first: a disabled source may have freed its entries already.
    const auto answers = [](const ResourceIndex::Candidate& candidate) {
        return !candidate.source->IsDisabled() && candidate.source->Offers(*candidate.entry);
    };
    Resource* found = nullptr;
    const ResourceIndex::Candidate& first = slot->First();
    if (first.source && answers(first))
    {
        found = first.entry;
    }
    else
    {
        const ResourceIndex::Candidates& all = slot->All();
        for (size_t i = 1; i < all.size(); ++i)
        {
            if (answers(all[i]))
            {
                found = all[i].entry;
                break;
            }
        }
    }
    // Counted inside the gate, where a source that hides an entry waits for lookups before it
    // trusts the count.
    if (found && addReference)
        *before = found->AddRefForLookup();
    return found;
}

Resource* ResourceManager::GetResource(const YDBase::YDString& name, uint32_t priority,
                                       Multithreading::Task* followUp, bool synchronous)
{
    const LookupName lower(name);
    uint32_t before = 0;
    Resource* entry = FindEntry(lower.Key(), true, &before);
    if (!entry)
        return nullptr;
    if (synchronous)
    {
        while (entry->GetState() == Resource::StateLoading)
            Multithreading::Yield();
    }
    // No change was under way when the reference was taken, and none can begin while it is held:
    // a state that starts no load stays so, and the source's lock is not needed to see it.
    if ((before & Resource::kChanging) == 0)
    {
        const int32_t state = entry->GetStoredState();
        if (state == Resource::StateLoaded || state == Resource::StateErrorOnLoad ||
            (state == Resource::StateNotLoaded && entry->GetLoadedSize() == 0))
            return entry;
    }
    ResourceSource* source = entry->GetSource();
    ScopedLock sourceGuard(source->GetLock());
    // A failed load (state 3) is not retried.
    if (entry->GetState() == Resource::StateNotLoaded)
        entry->StartLoad(priority, followUp, synchronous);
    return entry;
}

bool ResourceManager::ResourceExists(const YDBase::YDString& name)
{
    const LookupName lower(name);
    return FindEntry(lower.Key(), false, nullptr) != nullptr;
}

void ResourceManager::ReleaseResource(Resource* entry)
{
    if (entry)
        entry->DropReference();
}

bool ResourceManager::FindLooseFile(YDBase::YDString& name)
{
    const YDBase::YDString lower = LowerCaseName(name);
    ScopedLock guard(m_sourceLock);
    for (ResourceSource* source : m_sources)
    {
        if (!source->IsLoaded() || source->IsDisabled() || !IsFolderKind(source->GetKind()))
            continue;
        if (source->FindEntry(lower))
        {
            name = source->GetName() + name;
            return true;
        }
    }
    return false;
}

bool ResourceManager::ListResources(NameList& out, const YDBase::YDString& sourceName,
                                    const YDBase::YDString& typeFilter, int32_t mode,
                                    const YDBase::YDString& excludedSubstring)
{
    if (!LockSources(false))
        return true;
    bool result = true;
    // Listing never changes the list, so it is walked in place (a tree lists its children by
    // name through this call, on this thread).
    for (size_t i = 0; i < m_sources.size(); ++i)
    {
        ResourceSource* source = m_sources[i];
        if (source->IsDisabled())
            continue;
        if (!sourceName.IsEmpty() && source->GetName() != sourceName)
            continue;
        if (!excludedSubstring.IsEmpty() && source->GetName().Find(excludedSubstring) >= 0)
            continue;
        result = source->ListEntries(out, typeFilter, mode, !sourceName.IsEmpty());
        if (!result || !sourceName.IsEmpty())
            break;
    }
    UnlockSources();
    return result;
}

bool ResourceManager::Update(int32_t flag)
{
    int32_t suspend = m_suspend.load();
    if (suspend > 0)
        return true;
    if (suspend < 0)
        m_suspend.compare_exchange_strong(suspend, 0);

    // Only tried: the frame never waits behind a loader.
    if (!m_sourceLock.Lock(0))
        return true;
    const bool full = flag == 0 || m_updateCounter == 0;
    m_updateCounter = (m_updateCounter + 1) % 5;

    // A source's step can add and remove sources (a rescan replaces its sub-folders), so the walk
    // goes over a copy and passes over whatever left the list on the way.
    const std::vector<ResourceSource*> sources = m_sources;
    bool result = true;
    for (ResourceSource* source : sources)
    {
        if (!IsListed(source))
            continue;
        if (!source->Update(flag, full))
        {
            result = false;
            break;
        }
        if (!IsListed(source) || !source->IsDisabled())
            continue;
        // Entries released since the source was disabled are dropped here, whatever its kind
        // or watch flag, so that a disabled source empties and goes.
        source->Disable();
        bool empty = false;
        {
            ScopedLock sourceGuard(source->GetLock());
            empty = source->IsEmpty();
        }
        if (empty)
        {
            Unlist(source);
            delete source;
        }
    }
    m_sourceLock.Unlock();
    return result;
}

bool ResourceManager::RegisterRIM(ResourceSource* folderSource, const YDBase::YDString& fileName, uint32_t priority,
                                  uint64_t fileSize)
{
    const YDBase::YDString name = LowerCaseName(fileName);
    ScopedLock guard(m_registryLock);
    if (RIMRecord* record = m_rims.Find(name))
    {
        if (record->state == RIMLoading || record->state == RIMLoaded)
            return false;
        if (record->folderSource && folderSource && record->folderSource != folderSource &&
            folderSource->PrecedesInOrder(*record->folderSource))
            return false;
        *record = RIMRecord{folderSource, priority, RIMRegistered, fileSize, false, false};
        return true;
    }
    m_rims.Insert(name, RIMRecord{folderSource, priority, RIMRegistered, fileSize, false, false});
    return true;
}

int32_t ResourceManager::GetSourceState(const YDBase::YDString& fileName)
{
    const YDBase::YDString name = LowerCaseName(fileName);
    ScopedLock guard(m_registryLock);
    const RIMRecord* record = m_rims.Find(name);
    if (!record)
        return RIMRegistered;
    if (record->state == RIMLoaded && !record->listed)
        return RIMLoading;
    return record->state;
}

void ResourceManager::SetRIMState(const YDBase::YDString& fileName, int32_t state)
{
    const YDBase::YDString name = LowerCaseName(fileName);
    ScopedLock guard(m_registryLock);
    if (RIMRecord* record = m_rims.Find(name))
    {
        record->state = state;
        if (state != RIMLoaded)
            record->listed = false;
        if (state == RIMLoading)
            record->loadFailed = false;
    }
}

void ResourceManager::MarkRIMLoadFailed(const YDBase::YDString& fileName)
{
    const YDBase::YDString name = LowerCaseName(fileName);
    ScopedLock guard(m_registryLock);
    if (RIMRecord* record = m_rims.Find(name))
        record->loadFailed = true;
}

bool ResourceManager::HasRIMLoadFailed(const YDBase::YDString& fileName)
{
    const YDBase::YDString name = LowerCaseName(fileName);
    ScopedLock guard(m_registryLock);
    const RIMRecord* record = m_rims.Find(name);
    return record && record->loadFailed && record->state != RIMLoading && record->state != RIMLoaded;
}

bool ResourceManager::IsRIMRegistered(const YDBase::YDString& fileName)
{
    const YDBase::YDString name = LowerCaseName(fileName);
    ScopedLock guard(m_registryLock);
    return m_rims.Contains(name);
}

int64_t ResourceManager::GetRIMFileSize(const YDBase::YDString& fileName, bool zeroWhenMissing)
{
    const YDBase::YDString name = LowerCaseName(fileName);
    ScopedLock guard(m_registryLock);
    if (const RIMRecord* record = m_rims.Find(name))
        return static_cast<int64_t>(record->fileSize);
    return zeroWhenMissing ? 0 : -1;
}

void ResourceManager::UnregisterRIMsOf(const ResourceSource* folderSource, bool sourceGoing)
{
    ScopedLock guard(m_registryLock);
    YDBase::YDDynArray<YDBase::YDString> doomed;
    for (auto& item : m_rims)
    {
        RIMRecord& record = item.value;
        if (record.folderSource != folderSource)
            continue;
        if (record.state == RIMLoading || record.state == RIMLoaded)
        {
            // Kept for its archive; a folder that is going must not be reached through it.
            if (sourceGoing)
                record.folderSource = nullptr;
        }
        else
            doomed.Add(item.key);
    }
    for (int32_t i = 0; i < doomed.Size(); ++i)
        m_rims.Remove(doomed[i]);
}

std::vector<ResourceSource*> ResourceManager::GetSources()
{
    ScopedLock guard(m_sourceLock);
    return m_sources;
}

std::vector<ResourceSource*> ResourceManager::GetSourcesForKey(const YDBase::YDString& typeKey)
{
    ScopedLock guard(m_sourceLock);
    LookupGate::WriteScope write(m_gate);
    return m_index.SourcesForKey(typeKey);
}
}
