#pragma once
// YDResMan::DirectorySource: a source over one folder of loose files (kind 0) or a folder tree
// (kind 1). A scan turns the folder's files into entries; in a tree, each sub-folder becomes a
// source of its own, ERF archives become archive sources and RIM archives are registered as
// module archives with the manager. Entries are read by file read tasks. A watched folder is
// polled for changes on the manager's full frames and rescanned whole when something changed;
// where the system gives no change notification, the poll compares the folder's listing.

#include "base/files/FileAccess.h"
#include "resources/manager/ResourceSource.h"

#include <memory>
#include <vector>


namespace YDResMan
{
class DirectorySource : public ResourceSource
{
public:
    // A file that the last scan saw and served (as an entry or an archive).
    struct ScannedFile
    {
        YDBase::YDString name;
        uint64_t size = 0;
        uint64_t lastWriteTime = 0;
    };

    // `excluded` names the files and sub-folders that the top of a tree leaves out (matched by
    // whole base name, ignoring ASCII case). The scan runs here: IsLoaded tells whether the
    // folder was found and gave anything usable.
    DirectorySource(const YDBase::YDString& name, bool recursive, uint32_t priority,
                    const YDBase::YDDynArray<YDBase::YDString>* excluded, bool watch, uint8_t creationFlag);
    ~DirectorySource() override;

    bool StartRead(Resource* entry, uint32_t priority, Multithreading::Task* followUp, bool synchronous) override;
    Resource* FindEntryLocked(const EntryKey& key) override;
    bool Offers(const Resource& entry) const override;
    bool Update(int32_t flag, bool full) override;
    bool AddEntry(const YDBase::YDString& name, int64_t size) override;
    bool ListEntries(YDBase::YDDynArray<YDBase::YDString>& out, const YDBase::YDString& typeFilter, int32_t mode,
                     bool listedByName) override;
    int32_t GetKind() const override { return m_recursive ? SourceKindFolderTree : SourceKindFolder; }

    // Marks the entry removed; an entry nobody holds is deleted at once.
    virtual bool RemoveEntry(const YDBase::YDString& name);

    // Removes the child sources, marks every entry removed and scans again. The caller holds the
    // manager's lock, then this source's.
    bool Rescan();

    const YDBase::YDString& GetFolder() const { return m_folder; }
    // Copies of what the last scan found, taken under the source's lock.
    std::vector<ScannedFile> GetScannedFiles();
    YDBase::YDDynArray<YDBase::YDString> GetChildSourceNames();
    bool IsWatched() const { return m_watch; }

    // Whether a folder item is left out by one of the excluded names: its base name (before the
    // last dot, or the whole name) equals an excluded name, ignoring ASCII case.
    static bool IsExcluded(const YDBase::YDString& itemName, const YDBase::YDDynArray<YDBase::YDString>& excluded);

private:
    bool Scan(bool lockSource);
    // Takes the changes that arrived; true when there were any.
    bool PollWatch();
    void ApplyChanges();
    // For a watched folder that the system would not watch: whether its listing differs from the
    // one the last scan saw.
    bool ListingChanged();
    static bool SameListing(const std::vector<YDFileAccess::FileListEntry>& a,
                            const std::vector<YDFileAccess::FileListEntry>& b);
    void AddNewSubFolders();
    void RemoveChildSources(bool going);
    // An archive found in a tree: ERF files become archive sources of their own, RIM files are
    // registered as module archives; both take effect once the archive kinds are registered.
    bool AddArchive(const YDBase::YDString& fileName, uint64_t size);

    YDBase::YDString m_folder;
    YDBase::YDDynArray<YDBase::YDString> m_excluded;
    YDBase::YDDynArray<YDBase::YDString> m_childSources;
    std::vector<ScannedFile> m_scanned;
    std::unique_ptr<YDFileAccess::FileAccess> m_watchHandle;
    // The folder's items as the last scan listed them, kept only while the folder is polled.
    std::vector<YDFileAccess::FileListEntry> m_polledListing;
    bool m_recursive;
    bool m_watch;
    bool m_pendingChanges = false;
};

// Registers the factories of kinds 0 and 1 with the manager (false when either kind had one).
bool RegisterDirectorySourceFactories(ResourceManager& manager);
}
