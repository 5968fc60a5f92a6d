#pragma once
// YDResMan::ErfSource: an ERF archive (V2.0 or V2.2) as a resource source. Opening reads the
// header and the table of contents into an array of entries that the source owns; the entry map
// points into it. Entry bytes are read on demand by read tasks from the archive's one open file.
//
// Queued reads all run on the file thread, one after another, so they can share the file's
// position; a synchronous read runs on the requesting thread under the source's lock and uses a
// second handle of its own, so it never moves the position under a queued read.
//
// A disabled archive lets go of every entry nobody holds and releases the array once the last
// held entry has been let go; the manager deletes it only then.

#include "resources/archives/ErfFormat.h"
#include "resources/manager/ResourceSource.h"

#include <memory>

namespace YDFileAccess
{
class FileAccess;
}

namespace YDResMan
{
class ErfSource : public ResourceSource
{
public:
    // Does not open the archive: Open (the factory) or the module-archive load does.
    ErfSource(const YDBase::YDString& name, uint32_t priority, uint8_t creationFlag);
    ~ErfSource() override;

    // Opens the file and reads its header and table; the loaded flag tells whether it worked.
    bool Open();

    bool StartRead(Resource* entry, uint32_t priority, Multithreading::Task* followUp, bool synchronous) override;
    bool Update(int32_t flag, bool full) override;
    // Archives are read as they are: nothing is added.
    bool AddEntry(const YDBase::YDString& name, int64_t size) override;
    void Disable() override;
    int32_t GetKind() const override { return SourceKindERF; }

    // The archive's file, expanded through the path categories, opened for reading.
    bool OpenFile();
    void CloseFile();
    // Reads the header: false (logged) for a short file, another version text or unknown flags.
    bool ReadHeader(uint32_t& entryCount);
    // Reads the whole table in one read and fills the entries; `names` (when given) receives
    // the names in table order, with repeated names left empty.
    bool ReadTableOfContents(uint32_t entryCount, YDBase::YDDynArray<YDBase::YDString>* names);

    int32_t GetVersion() const { return m_header.version; }
    uint32_t GetTableEntryCount() const { return m_entryCount; }
    // Under the source's lock: entry `index` of the table (null past the end or once released).
    Resource* GetTableEntry(uint32_t index);
    const ErfFormat::TableEntry* GetFirstTableEntry() const { return m_hasFirst ? &m_first : nullptr; }
    const ErfFormat::Header& GetHeader() const { return m_header; }

protected:
    // Under the source's lock: entries nobody holds leave the map; the array goes once all have.
    void DropUnreferencedEntries();
    // Destroys every entry (a source being destroyed, before what they point into goes).
    void ReleaseEntries();
    YDFileAccess::FileAccess* GetFile() const { return m_file.get(); }
    int64_t GetFileSize() const { return m_fileSize; }

private:
    std::unique_ptr<YDFileAccess::FileAccess> m_file;
    std::unique_ptr<YDFileAccess::FileAccess> m_syncFile;
    std::unique_ptr<Resource[]> m_entryArray;
    uint32_t m_entryCount = 0;
    int64_t m_fileSize = -1;
    ErfFormat::Header m_header;
    ErfFormat::TableEntry m_first;
    bool m_hasFirst = false;
};

// Registers the factories of kinds 2 (RIM) and 3 (ERF); false when either kind had one. Once
// registered, folder trees list the ERF files they find and register their RIM files.
bool RegisterArchiveSourceFactories(ResourceManager& manager);
}
