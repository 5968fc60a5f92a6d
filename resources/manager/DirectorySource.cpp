/*
 * Turns the files of a folder into resource entries and keeps them in step with the disk. The
 * constructor scans at once: plain files go to AddEntry and, in a tree, archives go to AddArchive
 * and sub-folders to the manager as further sources. Update polls for changes and passes a changed
 * folder to ResourceManager::RescanFolder, which calls back into Rescan to drop the children,
 * remove the entries and scan afresh. An entry that is still referenced stays in the map, hidden,
 * until AddEntry finds its file again. The manager's lock comes before a source's.
 */
#include "resources/manager/DirectorySource.h"

#include "base/core/CoreServices.h"
#include "base/files/FileAccess.h"
#include "base/files/PathCategories.h"
#include "base/log/Log.h"
#include "base/threads/ScopedLock.h"
#include "resources/manager/FolderListing.h"
#include "resources/manager/ReadRequestTask.h"
#include "resources/manager/Resource.h"
#include "resources/manager/ResourceManager.h"
#include "resources/types/ResourceTypes.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace YDResMan
{
namespace
{
constexpr uint32_t kWatchBufferBytes = 4096;

// The system's watches run out for all the user's processes at once, so one line says it for
// every folder that falls back to polling.
void LogPollingFallback(const YDBase::YDString& folder, int error)
{
    static std::atomic<bool> logged{false};
    // exchange returns the former value, so just one thread sees false and writes the line, even
    // when several folders fail at once.
    if (logged.exchange(true))
        return;
    QM_LOG(ResMan,
           u"Folder %ls cannot be watched for changes (system error %d); it and any other folder "
           u"without a watch are rescanned by polling",
           folder, error);
}

// The result ends in a backslash, so a file name can be appended directly: "data" becomes "data\".
// The empty test comes first because it guards the index Length() - 1.
YDBase::YDString ExpandFolder(const YDBase::YDString& name)
{
    PathCategories* categories = YDBase::GetPathCategories();
    YDBase::YDString folder = categories ? categories->ExpandPath(name) : name;
    if (folder.IsEmpty() || folder[folder.Length() - 1] != u'\\')
        folder += u'\\';
    return folder;
}

// Child sources are named by their parent's name and their own; a parent given as a plain folder
// without a closing separator still yields a path.
YDBase::YDString ChildName(const YDBase::YDString& parent, const YDBase::YDString& item)
{
    if (parent.IsEmpty())
        return item;
    const char16_t last = parent[parent.Length() - 1];
    // A closing colon counts as a separator too: "X:" and "maps" give "X:maps", while "data" and
    // "maps" give "data\maps".
    if (last == u'\\' || last == u'/' || last == u':')
        return parent + item;
    return parent + u"\\" + item;
}

// The exclusion list is in the signature only to fit the factory type; a plain folder is built
// without one.
ResourceSource* CreateFolderSource(const YDBase::YDString& name, uint32_t priority,
                                   const YDBase::YDDynArray<YDBase::YDString>*, bool watch, uint8_t creationFlag)
{
    return new DirectorySource(name, false, priority, nullptr, watch, creationFlag);
}

ResourceSource* CreateFolderTreeSource(const YDBase::YDString& name, uint32_t priority,
                                       const YDBase::YDDynArray<YDBase::YDString>* excluded, bool watch,
                                       uint8_t creationFlag)
{
    return new DirectorySource(name, true, priority, excluded, watch, creationFlag);
}
}

DirectorySource::DirectorySource(const YDBase::YDString& name, bool recursive, uint32_t priority,
                                 const YDBase::YDDynArray<YDBase::YDString>* excluded, bool watch,
                                 uint8_t creationFlag)
    : ResourceSource(name, priority, creationFlag), m_recursive(recursive), m_watch(watch)
{
    if (excluded)
        m_excluded = *excluded;
    // An empty name ends here, before ExpandFolder could turn it into "\" and have that scanned.
    if (name.IsEmpty())
        return;
    m_folder = ExpandFolder(name);
    // Nobody else can see this source yet, so its scan needs no lock; taking it here would put
    // the source's lock before the manager's, against the order every other path keeps.
    SetLoaded(Scan(false));
}

DirectorySource::~DirectorySource()
{
    // The child sources and RIM registrations are withdrawn first, while this object is still
    // whole, because the manager is handed a pointer to it.
    RemoveChildSources(true);
    m_watchHandle.reset();
    DeleteAllEntries();
}

bool DirectorySource::IsExcluded(const YDBase::YDString& itemName, const YDBase::YDDynArray<YDBase::YDString>& excluded)
{
    // Only the last extension is cut: "a.b.txt" is compared as "a.b", and ".txt" as an empty name.
    const int dot = itemName.ReverseFind(u'.');
    const YDBase::YDString base = dot < 0 ? itemName : itemName.Left(static_cast<uint32_t>(dot));
    for (int32_t i = 0; i < excluded.Size(); ++i)
    {
        if (base.EqualsNoCase(excluded[i]))
            return true;
    }
    return false;
}

// False when the folder cannot be listed or, without a watch, when nothing in it was taken. Both
// callers pass lockSource as false: the constructor's object is still unshared, and Rescan already
// holds the lock.
bool DirectorySource::Scan(bool lockSource)
{
    Multithreading::ScopedLock guard(GetLock(), lockSource);

    // The watch is armed before the listing so that nothing that changes in between is missed.
    if (m_watch && !m_watchHandle)
        m_watchHandle = std::make_unique<YDFileAccess::FileAccess>(m_folder, YDFileAccess::kAccessListFolder,
                                                                   YDFileAccess::kOpenExisting, 2);

    std::vector<YDFileAccess::FileListEntry> items;
    if (!YDFileAccess::FindFiles(m_folder, u"*", items, false))
        return false;
    m_polledListing.clear();

    // AddEntry refuses files while the source is not loaded, so the flag goes up before the loop.
    // The constructor afterwards replaces it with the scan's result.
    SetLoaded(true);
    ResourceManager& manager = ResourceManager::Instance();
    uint32_t counted = 0;
    m_scanned.clear();
    for (const YDFileAccess::FileListEntry& item : items)
    {
        // Tested before the item's kind, so an excluded name leaves out sub-folders and archives
        // as well as plain files.
        if (!m_excluded.IsEmpty() && IsExcluded(item.name, m_excluded))
            continue;
        if (item.isFolder)
        {
            if (!m_recursive)
                continue;
            // In the tree "data\", the folder "maps" becomes the source "data\maps\". The manager
            // finds and removes the child by this name, and AddNewSubFolders compares against it,
            // so both places must build it alike.
            const YDBase::YDString child = ChildName(GetName(), item.name) + u"\\";
            if (manager.AddSource(child, SourceKindFolderTree, GetPriority(), nullptr, nullptr, m_watch))
            {
                // Recorded only once the manager has accepted it, so RemoveChildSources withdraws
                // just the sources that this one added.
                m_childSources.Add(child);
                ++counted;
            }
            continue;
        }
        // An archive never becomes a plain entry: in a folder that is not a tree it is passed
        // over.
        if (item.name.TailEqualsNoCase(u".erf", 4) || item.name.TailEqualsNoCase(u".rim", 4))
        {
            if (m_recursive && AddArchive(item.name, item.size))
            {
                ++counted;
                // Archives are recorded like plain files, so that a new size or write time shows
                // when the manager compares the tree before and after a change.
                m_scanned.push_back(ScannedFile{item.name, item.size, item.lastWriteTime});
            }
            continue;
        }
        if (AddEntry(item.name, static_cast<int64_t>(item.size)))
        {
            ++counted;
            m_scanned.push_back(ScannedFile{item.name, item.size, item.lastWriteTime});
        }
    }

    if (m_watch)
    {
        if (m_watchHandle && (!m_watchHandle->IsOpen() || !m_watchHandle->StartWatch(kWatchBufferBytes)))
        {
            // The error has to be read before the reset, which destroys the handle.
            LogPollingFallback(m_folder, m_watchHandle->GetWatchError());
            m_watchHandle.reset();
            // The listing is kept unfiltered because ListingChanged compares it with another
            // unfiltered one; a change to an excluded item therefore causes a rescan too.
            m_polledListing = items;
        }
        // Listed even when empty: files may arrive later.
        ++counted;
    }
    return counted > 0;
}

bool DirectorySource::AddArchive(const YDBase::YDString& fileName, uint64_t size)
{
    ResourceManager& manager = ResourceManager::Instance();
    if (fileName.TailEqualsNoCase(u".erf", 4))
    {
        // Listed once the archive kind has its factory; until then the file is passed over.
        const YDBase::YDString child = ChildName(GetName(), fileName);
        if (!manager.AddSource(child, SourceKindERF, GetPriority(), nullptr, nullptr, false))
            return false;
        m_childSources.Add(child);
        return true;
    }
    // RIM files are not noted in m_childSources: they are registered under this source, and
    // UnregisterRIMsOf withdraws them together.
    manager.RegisterRIM(this, fileName, GetPriority(), size);
    return true;
}

// Adds a file or refreshes the entry it already has. A negative size has the file measured on
// disk; Scan passes the listed size and so avoids opening each file.
bool DirectorySource::AddEntry(const YDBase::YDString& name, int64_t size)
{
    if (!IsValidResourceName(name, false))
        return false;
    // During a rescan this thread already holds the lock, so the lock must allow being taken again
    // by its owner.
    Multithreading::ScopedLock guard(GetLock());
    if (IsDisabled() || !IsLoaded())
        return false;

    uint64_t bytes = 0;
    if (size >= 0)
    {
        bytes = static_cast<uint64_t>(size);
    }
    else
    {
        YDFileAccess::FileAccess file(m_folder + name, YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting,
                                      YDFileAccess::kHintSequential);
        // A file that cannot be opened, or whose size comes back negative, is still entered, with
        // 0 bytes.
        const int64_t measured = file.IsOpen() ? file.GetSize() : 0;
        bytes = measured > 0 ? static_cast<uint64_t>(measured) : 0;
    }
    // Checked before the cast to 32 bits, which would otherwise turn 4294967297 bytes into 1.
    if (bytes >= Resource::kUnset)
    {
        QM_LOG(ResMan, u"%ls%ls is too large to be a resource (%lld bytes)", m_folder, name,
               static_cast<int64_t>(bytes));
        return false;
    }
    const uint32_t size32 = static_cast<uint32_t>(bytes);

    const YDBase::YDString lower = LowerCaseName(name);
    // After a rescan this finds the entries that were still referenced: RemoveEntry hid them but
    // left them in the map.
    if (Resource** existing = m_entries.Find(EntryKey::Of(lower)))
    {
        Resource* entry = *existing;
        if (!UpdateEntry(entry, size32, size32, nullptr))
        {
            // Held by someone: the file is still there, so the entry stays visible; the holders
            // keep the bytes they have and the new size applies once they let go.
            entry->SetRemoved(false);
            entry->SetPendingSizes(size32, size32);
        }
        return true;
    }

    auto* entry = new Resource();
    entry->Initialise(lower, this, 0, size32);
    m_entries.Insert(EntryKey::Of(entry->GetName()), entry);
    AddTypeKeyOf(lower);
    // Reported only when the entry is complete and in the map, and only if the manager's index
    // covers this source.
    if (IsIndexed())
        ResourceManager::Instance().IndexEntryAdded(this, entry);
    return true;
}

// True means that the name was known, not that the entry is gone: while references remain it is
// only hidden, and a later AddEntry of the same name brings it back.
bool DirectorySource::RemoveEntry(const YDBase::YDString& name)
{
    Multithreading::ScopedLock guard(GetLock());
    const YDBase::YDString lower = LowerCaseName(name);
    Resource** found = m_entries.Find(EntryKey::Of(lower));
    if (!found)
        return false;
    Resource* entry = *found;
    entry->SetRemoved(true);
    ResourceManager& manager = ResourceManager::Instance();
    // A lookup that found the entry before it was hidden has counted its reference once this
    // returns, so the count below is the truth.
    if (IsIndexed())
        manager.WaitForLookups();
    if (entry->GetRefCount() == 0)
    {
        if (IsIndexed())
            manager.IndexEntryRemoved(this, entry);
        // Index and map let go of the entry before the delete, while its name can still be read
        // and so that neither keeps a dangling pointer.
        m_entries.Remove(EntryKey::Of(entry->GetName()));
        delete entry;
    }
    return true;
}

// Takes no lock itself, so the caller must hold it. A hidden entry is answered like an unknown
// one.
Resource* DirectorySource::FindEntryLocked(const EntryKey& key)
{
    Resource** found = m_entries.Find(key);
    if (!found || !Offers(**found))
        return nullptr;
    return *found;
}

bool DirectorySource::Offers(const Resource& entry) const
{
    // Unlike archives, a folder hands out its empty files too (they never load) and looks at its
    // entries whatever its flags; a file seen to go is hidden.
    return !entry.IsRemoved();
}

// True says that a read was started, not that it succeeded. A synchronous read runs on this
// thread, before the return and with the source's lock held.
bool DirectorySource::StartRead(Resource* entry, uint32_t priority, Multithreading::Task* followUp, bool synchronous)
{
    Multithreading::ScopedLock guard(GetLock());
    if (!entry || IsDisabled() || !IsLoaded())
        return false;
    ReadRequestTask* task = NewFileReadRequest(m_folder + entry->GetName(), priority, 0, followUp);
    Multithreading::TaskStatus* status = entry->GetOrCreateStatus();
    if (synchronous)
    {
        task->SetStatus(status);
        task->RunNow();
    }
    else
    {
        QueueResourceTask(task, status);
    }
    return true;
}

bool DirectorySource::ListEntries(YDBase::YDDynArray<YDBase::YDString>& out, const YDBase::YDString& typeFilter,
                                  int32_t mode, bool listedByName)
{
    if (listedByName && m_recursive)
    {
        ResourceManager& manager = ResourceManager::Instance();
        YDBase::YDDynArray<YDBase::YDString> children;
        {
            Multithreading::ScopedLock guard(GetLock());
            // Copied so that this source's lock is free again before the calls into the manager,
            // whose lock comes first.
            children = m_childSources;
        }
        for (int32_t i = 0; i < children.Size(); ++i)
        {
            if (!manager.ListResources(out, children[i], typeFilter, mode, YDBase::YDString()))
                return false;
        }
    }
    return ResourceSource::ListEntries(out, typeFilter, mode, listedByName);
}

bool DirectorySource::PollWatch()
{
    // Update polls only watched folders, so a missing handle means that Scan fell back to
    // comparing listings.
    if (!m_watchHandle)
        return ListingChanged();
    uint32_t bytes = kWatchBufferBytes;
    return m_watchHandle->PollChanges(bytes) != nullptr;
}

bool DirectorySource::SameListing(const std::vector<YDFileAccess::FileListEntry>& a,
                                  const std::vector<YDFileAccess::FileListEntry>& b)
{
    // With both ends given, std::equal also returns false for lists of different length, so an
    // added or deleted item is noticed without a separate count.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const YDFileAccess::FileListEntry& x, const YDFileAccess::FileListEntry& y) {
                          // The nanoseconds tell apart two writes with equal lastWriteTime and
                          // size. Names are compared exactly, so a change of case alone counts.
                          return x.isFolder == y.isFolder && x.size == y.size &&
                                 x.lastWriteTime == y.lastWriteTime &&
                                 x.lastWriteNanoseconds == y.lastWriteNanoseconds && x.name == y.name;
                      });
}

bool DirectorySource::ListingChanged()
{
    // The kept listing is only read here; the rescan that follows a change replaces it.
    std::vector<YDFileAccess::FileListEntry> items;
    // A folder that cannot be listed any more has changed too: its rescan empties the source.
    if (!YDFileAccess::FindFiles(m_folder, u"*", items, false))
        return !m_polledListing.empty();
    return !SameListing(items, m_polledListing);
}

void DirectorySource::ApplyChanges()
{
    if (!m_pendingChanges)
        return;
    // The changed names are not examined: the whole folder is scanned again.
    ResourceManager::Instance().RescanFolder(this);
    m_pendingChanges = false;
}

// False only for a source that is not loaded; an unwatched or busy one still answers true.
bool DirectorySource::Update(int32_t flag, bool full)
{
    if (!IsLoaded())
        return false;
    if (!full || !m_watch)
        return true;
    // Only tried: a source busy on another thread is looked at again next time.
    if (!Lock(true))
        return true;
    if (PollWatch())
        m_pendingChanges = true;
    ApplyChanges();
    // The second round picks up what arrived while the first rescan ran. New sub-folders are added
    // through ApplyFolderChange so that their files are recorded as changes.
    if (flag == 0)
    {
        if (PollWatch())
            m_pendingChanges = true;
        ApplyChanges();
        if (m_recursive)
            ResourceManager::Instance().ApplyFolderChange(this, [](DirectorySource& folder) { folder.AddNewSubFolders(); });
    }
    if (IsDisabled())
        Disable();
    Unlock();
    return true;
}

bool DirectorySource::Rescan()
{
    // Held across removal and scan, so nobody who takes this lock meets the folder half emptied.
    Multithreading::ScopedLock guard(GetLock());
    RemoveChildSources(false);
    // The names are gathered first because RemoveEntry erases from m_entries, which must not
    // happen while it is being iterated.
    YDBase::YDDynArray<YDBase::YDString> names;
    for (const auto& item : m_entries)
        names.Add(item.value->GetName());
    for (int32_t i = 0; i < names.Size(); ++i)
        RemoveEntry(names[i]);
    // The exclusions stay: a rescan of the top of a tree must not bring in what it leaves out.
    return Scan(false);
}

std::vector<DirectorySource::ScannedFile> DirectorySource::GetScannedFiles()
{
    Multithreading::ScopedLock guard(GetLock());
    return m_scanned;
}

YDBase::YDDynArray<YDBase::YDString> DirectorySource::GetChildSourceNames()
{
    Multithreading::ScopedLock guard(GetLock());
    return m_childSources;
}

// Only adds: sub-folders that have gone are left to Rescan. It takes no lock, as Update calls it
// with this source's lock held.
void DirectorySource::AddNewSubFolders()
{
    std::vector<YDFileAccess::FileListEntry> items;
    if (!YDFileAccess::FindFiles(m_folder, u"*", items, false))
        return;
    ResourceManager& manager = ResourceManager::Instance();
    for (const YDFileAccess::FileListEntry& item : items)
    {
        if (!item.isFolder || (!m_excluded.IsEmpty() && IsExcluded(item.name, m_excluded)))
            continue;
        const YDBase::YDString child = ChildName(GetName(), item.name) + u"\\";
        if (m_childSources.Contains(child))
            continue;
        if (manager.AddSource(child, SourceKindFolderTree, GetPriority(), nullptr, nullptr, false))
            m_childSources.Add(child);
    }
}

void DirectorySource::RemoveChildSources(bool going)
{
    ResourceManager& manager = ResourceManager::Instance();
    // Copied and cleared first, so the member no longer names sources that are being removed.
    const YDBase::YDDynArray<YDBase::YDString> children = m_childSources;
    m_childSources.Clear();
    for (int32_t i = 0; i < children.Size(); ++i)
        manager.RemoveSource(children[i]);
    // The destructor passes true; Rescan passes false, since this source lives on and its scan
    // registers the RIM files again.
    manager.UnregisterRIMsOf(this, going);
}

bool RegisterDirectorySourceFactories(ResourceManager& manager)
{
    // Both results are stored before they are combined, so a refused first kind does not keep the
    // second from being registered.
    const bool folder = manager.RegisterSourceFactory(SourceKindFolder, CreateFolderSource);
    const bool tree = manager.RegisterSourceFactory(SourceKindFolderTree, CreateFolderTreeSource);
    return folder && tree;
}
}
