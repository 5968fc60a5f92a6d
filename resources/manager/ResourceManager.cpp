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
    auto place = m_sources.end();
    for (auto it = m_sources.begin(); it != m_sources.end(); ++it)
    {
        if (!(*it)->IsDisabled() && (*it)->PrecedesInOrder(*source))
        {
            place = it;
            break;
        }
    }
    m_sources.insert(place, source);
    m_listed.insert(source);
}

void ResourceManager::RegisterTypeKeys(ResourceSource* source)
{
    ScopedLock guard(m_sourceLock);
    YDBase::YDDynArray<YDBase::YDString> keys;
    {
        ScopedLock sourceGuard(source->GetLock());
        keys = source->GetTypeKeys();
    }
    for (int32_t k = 0; k < keys.Size(); ++k)
    {
        std::vector<ResourceSource*>& list = m_byTypeKey.FindOrAdd(keys[k]);
        // A disabled source of the same name (a former copy still held) does not keep its
        // successor out of the list.
        const bool present = std::any_of(list.begin(), list.end(), [source](ResourceSource* listed) {
            return listed == source || (!listed->IsDisabled() && listed->GetName() == source->GetName());
        });
        if (present)
            continue;
        auto place = list.end();
        for (auto it = list.begin(); it != list.end(); ++it)
        {
            if (!(*it)->IsDisabled() && (*it)->PrecedesInOrder(*source))
            {
                place = it;
                break;
            }
        }
        list.insert(place, source);
    }
}

void ResourceManager::UnregisterTypeKeys(ResourceSource* source)
{
    ScopedLock guard(m_sourceLock);
    for (auto& item : m_byTypeKey)
    {
        std::vector<ResourceSource*>& list = item.value;
        list.erase(std::remove(list.begin(), list.end(), source), list.end());
    }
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

Resource* ResourceManager::FindEntry(const YDBase::YDString& lowerName, bool addReference)
{
    // A name of fewer than three characters has no type key.
    if (lowerName.Length() < 3)
        return nullptr;
    const YDBase::YDString key = lowerName.Right(3);
    const EntryKey entryKey = EntryKey::Of(lowerName);
    ScopedLock guard(m_sourceLock);
    const std::vector<ResourceSource*>* list = m_byTypeKey.Find(key);
    if (!list)
        return nullptr;
    for (ResourceSource* source : *list)
    {
        if (source->IsDisabled())
            continue;
        // The reference is added under the source's lock, where the last release decides to
        // unload: a count changed under two different locks would race.
        ScopedLock sourceGuard(source->GetLock());
        if (Resource* entry = source->FindEntryLocked(entryKey))
        {
            if (addReference)
                entry->AddRef();
            return entry;
        }
    }
    return nullptr;
}

Resource* ResourceManager::GetResource(const YDBase::YDString& name, uint32_t priority,
                                       Multithreading::Task* followUp, bool synchronous)
{
    Resource* entry = FindEntry(LowerCaseName(name), true);
    if (!entry)
        return nullptr;
    if (synchronous)
    {
        while (entry->GetState() == Resource::StateLoading)
            Multithreading::Yield();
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
    return FindEntry(LowerCaseName(name), false) != nullptr;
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

std::unique_ptr<ResourceManager::NameList> ResourceManager::RescanFolders(const NameList& names)
{
    ScopedLock rescanGuard(m_rescanLock);
    // The manager's lock before any source's, as the per-frame step takes them: the other order
    // deadlocks against a lookup.
    ScopedLock guard(m_sourceLock);
    const std::vector<ResourceSource*> sources = m_sources;
    for (ResourceSource* source : sources)
    {
        if (!IsListed(source) || !source->IsLoaded() || source->IsDisabled() || !IsFolderKind(source->GetKind()))
            continue;
        if (!names.Contains(source->GetName()))
            continue;
        auto* folder = dynamic_cast<DirectorySource*>(source);
        if (!folder)
            continue;
        // New files may bring type keys that the source was not listed under.
        UnregisterTypeKeys(folder);
        folder->Rescan();
        RegisterTypeKeys(folder);
    }
    return std::make_unique<NameList>();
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
        *record = RIMRecord{folderSource, priority, RIMRegistered, fileSize, false};
        return true;
    }
    m_rims.Insert(name, RIMRecord{folderSource, priority, RIMRegistered, fileSize, false});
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
    }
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
    const std::vector<ResourceSource*>* list = m_byTypeKey.Find(typeKey);
    return list ? *list : std::vector<ResourceSource*>();
}
}
