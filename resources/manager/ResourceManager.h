#pragma once
// YDResMan::ResourceManager: the process-wide registry of resource sources. It keeps every source
// (loose folders, folder trees, archives) in one list in search order, answers which source holds
// a name by walking the sources listed under the name's type key, and hands back the entry with a
// reference added (ResourceHandle wraps it). It also records the module archives that folder
// scans find, deletes sources safely while other threads may still hold their entries, and runs
// the per-frame step in which watched folders are polled and disabled sources finally deleted.
//
// The search order: lower priorities first; at equal priority single folders, folder trees, RIM
// archives, then ERF archives; at equal priority and kind the greater name (ordinal UTF-16) first.
//
// Lookups (GetResource, ResourceExists) take none of these locks: they read the name index
// inside the lookup gate (ResourceIndex, LookupGate), which every change of the lists and of a
// listed source's entries patches under the gate's writer lock. A lookup locks the entry's source
// only when it has a load to start.
//
// Locks, always taken in this order: the rescan lock, the source lock (this manager's), a
// source's own lock, the lookup gate's writer lock or a read's status record lock. The registry
// lock is taken alone. All are recursive.

#include "base/containers/YDDynArray.h"
#include "base/containers/YDHashMap.h"
#include "base/text/YDString.h"
#include "base/threads/Mutex.h"
#include "resources/manager/LookupGate.h"
#include "resources/manager/ResourceIndex.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

namespace Multithreading
{
class Task;
class TaskStatus;
}

namespace YDResMan
{
class DirectorySource;
class Resource;
class ResourceSource;

class ResourceManager
{
public:
    using SourceFactory = ResourceSource* (*)(const YDBase::YDString& name, uint32_t priority,
                                              const YDBase::YDDynArray<YDBase::YDString>* excluded, bool watch,
                                              uint8_t creationFlag);
    using NameList = YDBase::YDDynArray<YDBase::YDString>;

    // Module archive states.
    enum RIMState : int32_t
    {
        RIMRegistered = 0,
        RIMLoading = 1,
        RIMLoaded = 2,
        RIMFailed = 3,
    };

    // The manager, created on the first call; it lives until the process ends.
    static ResourceManager& Instance();

    bool LockSources(bool tryOnly);
    void UnlockSources();

    // True when no factory was registered for the kind (the first one stays).
    bool RegisterSourceFactory(int32_t kind, SourceFactory factory);

    // Creates and lists a source of that name, or adds a reference to the one listed. True
    // whenever the name is listed afterwards with a reference taken for the caller; `out`
    // receives that source. A source handed in through `out` (already loaded) is listed itself;
    // it is never destroyed here, only a reference of it dropped when another of its name won.
    bool AddSource(const YDBase::YDString& name, int32_t kind, uint32_t priority, const NameList* excluded = nullptr,
                   ResourceSource** out = nullptr, bool watch = false, uint8_t creationFlag = 0);
    // A new source from the kind's factory when it loaded, else null; not listed.
    ResourceSource* CreateSource(const YDBase::YDString& name, int32_t kind, uint32_t priority);
    // Drops one reference; the last one disables the source and deletes it once it is empty.
    bool DeleteSource(ResourceSource* source);
    // DeleteSource on the first enabled source of exactly that name; false when none.
    bool RemoveSource(const YDBase::YDString& name);

    // The entry of the name with a reference added, or null; starts its load unless it failed
    // before. With `synchronous`, a load is read at once on this thread.
    Resource* GetResource(const YDBase::YDString& name, uint32_t priority, Multithreading::Task* followUp,
                          bool synchronous);
    bool ResourceExists(const YDBase::YDString& name);
    void ReleaseResource(Resource* entry);
    // True when a loaded, enabled folder source holds the name; `name` becomes that source's name
    // followed by the name as passed in.
    bool FindLooseFile(YDBase::YDString& name);
    // Appends entry names of the enabled sources (mode 0 every entry, mode 1 loaded ones).
    // `sourceName` (exact) picks one source; sources whose name contains `excludedSubstring` are
    // passed over; the type filter ignores ASCII case.
    bool ListResources(NameList& out, const YDBase::YDString& sourceName, const YDBase::YDString& typeFilter,
                       int32_t mode, const YDBase::YDString& excludedSubstring);

    // The per-frame step (the frame tick passes 1; 0 polls every folder now and looks for new
    // sub-folders). False when a source reported a failure.
    bool Update(int32_t flag);
    // Rescans every enabled folder source whose name begins with one of the prefixes (a tree with
    // its sub-folders) and returns the lower-cased names of the files that were added, removed or
    // modified (size or last-write time) below those sources since their changes were last
    // returned, each name once. Changes that a folder's watch has applied meanwhile are among them.
    std::unique_ptr<NameList> RescanFolders(const NameList& prefixes);
    // For folder sources, with the source lock held: a change of the folder's scan (a rescan, new
    // sub-folders), recording what it changed for RescanFolders.
    void RescanFolder(DirectorySource* folder);
    void ApplyFolderChange(DirectorySource* folder, void (*change)(DirectorySource& folder));

    // While above 0 the per-frame step does nothing; a negative value is reset by the next step.
    void SetSuspendCount(int32_t count) { m_suspend.store(count); }
    int32_t GetSuspendCount() const { return m_suspend.load(); }
    void Suspend() { ++m_suspend; }
    void Resume() { --m_suspend; }

    // Module archives found by folder scans.
    bool RegisterRIM(ResourceSource* folderSource, const YDBase::YDString& fileName, uint32_t priority,
                     uint64_t fileSize);
    int32_t GetSourceState(const YDBase::YDString& fileName);
    void SetRIMState(const YDBase::YDString& fileName, int32_t state);
    bool IsRIMRegistered(const YDBase::YDString& fileName);
    // A load of the archive failed (its table or its data could not be read), on whichever thread
    // it ran. The failed source is gone by then and the state back at RIMRegistered, so whoever
    // waits for the archive learns of the failure here; the mark lasts until a load starts again
    // or the archive is registered anew.
    void MarkRIMLoadFailed(const YDBase::YDString& fileName);
    bool HasRIMLoadFailed(const YDBase::YDString& fileName);
    int64_t GetRIMFileSize(const YDBase::YDString& fileName, bool zeroWhenMissing);
    // Module archives loaded whole (their definitions live with the archive sources). LoadRIM
    // starts (or, without `asynchronous`, carries out) the load of a registered archive and its
    // ".gpu.rim" companion; the completion task is queued once both have loaded. `priority` -1
    // takes the priority of the folder that registered the archive.
    bool LoadRIM(const YDBase::YDString& fileName, bool asynchronous, Multithreading::Task* completion,
                 Multithreading::TaskStatus* completionStatus, int64_t priority, int32_t mainPool, int32_t gpuPool);
    // Opens a RIM source, starts its load task and lists it.
    bool LoadRIMSource(ResourceSource* source, Multithreading::Task* completion,
                       Multithreading::TaskStatus* completionStatus);
    // Removes the source of a registered module archive (or of its companion).
    bool UnloadRIM(const YDBase::YDString& fileName);
    // Asks every enabled RIM source to refresh its textures from its file.
    void ReloadGpuTextures();
    // Sets the state only while it is `expected` (an archive going must not overwrite the state
    // of a newer load of the same file). True when it did.
    bool ReplaceRIMState(const YDBase::YDString& fileName, int32_t expected, int32_t state);

    // Drops the registrations that the folder source made, except those loading or loaded
    // (which forget the source when it is going).
    void UnregisterRIMsOf(const ResourceSource* folderSource, bool sourceGoing);

    // For folder sources applying a change: take a source out of, and back into, the type-key
    // lists. The caller holds the source lock.
    void UnregisterTypeKeys(ResourceSource* source);
    void RegisterTypeKeys(ResourceSource* source);

    // For listed sources, under their own lock: an entry added to the map, and one about to be
    // deleted (after WaitForLookups, once nobody holds it).
    void IndexEntryAdded(ResourceSource* source, Resource* entry);
    void IndexEntryRemoved(ResourceSource* source, Resource* entry);
    // Returns once every lookup under way has finished; what the caller hid from lookups before
    // (a source disabled, an entry removed) is seen by every later one.
    void WaitForLookups() { m_gate.WaitForReaders(); }

    // Diagnostics and tests: the listed sources in search order, and those listed under a key.
    std::vector<ResourceSource*> GetSources();
    std::vector<ResourceSource*> GetSourcesForKey(const YDBase::YDString& typeKey);

private:
    struct RIMRecord
    {
        ResourceSource* folderSource = nullptr;
        uint32_t priority = 0;
        int32_t state = RIMRegistered;
        uint64_t fileSize = 0;
        bool listed = false;
        bool loadFailed = false;
    };

    ResourceManager();
    ~ResourceManager() = delete;

    // Under the source lock.
    ResourceSource* FindListedSource(const YDBase::YDString& name) const;
    void InsertIntoList(ResourceSource* source);
    void Unlist(ResourceSource* source);
    bool IsListed(ResourceSource* source) const { return m_listed.count(source) != 0; }
    // The files of a folder source and of its sub-folder sources, by lower-cased path below it.
    struct ListedFile
    {
        YDBase::YDString lowerName;
        uint64_t size = 0;
        uint64_t lastWriteTime = 0;
    };
    using FolderListing = std::map<YDBase::YDString, ListedFile>;
    void CollectFolderListing(DirectorySource* folder, const YDBase::YDString& below, int32_t depth,
                              FolderListing& out);

    // Without any lock; `before` receives the entry's reference word as the lookup found it.
    Resource* FindEntry(const EntryKey& lowerName, bool addReference, uint32_t* before);

    Multithreading::Mutex m_sourceLock{true};
    Multithreading::Mutex m_registryLock{true};
    Multithreading::Mutex m_rescanLock{true};

    std::vector<ResourceSource*> m_sources;
    std::unordered_set<ResourceSource*> m_listed;
    // The type-key lists and the name index live in m_index, guarded by m_gate.
    LookupGate m_gate;
    ResourceIndex m_index;
    std::map<int32_t, SourceFactory> m_factories;
    YDBase::YDHashMap<YDBase::YDString, RIMRecord> m_rims;
    // Changed file names per folder source name, not yet returned by RescanFolders; under the
    // source lock.
    std::map<YDBase::YDString, std::set<YDBase::YDString>> m_folderChanges;

    std::atomic<int32_t> m_suspend{0};
    uint32_t m_updateCounter = 0;
};

}
