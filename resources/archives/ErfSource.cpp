/*
 * Opens an archive, turns its table of contents into an array of Resource entries with a name map
 * over it, and starts reads of single entries. Open runs OpenFile, ReadHeader and
 * ReadTableOfContents in that order, because each needs the file, size or header the one before it
 * stored. StartRead then serves entries until Disable, after which entries without references are
 * dropped at once and the rest by later Update calls. The source's lock guards the entry rebuild,
 * the start of reads and the dropping.
 */
#include "resources/archives/ErfSource.h"

#include "base/core/CoreServices.h"
#include "base/files/FileAccess.h"
#include "base/files/PathCategories.h"
#include "base/log/Log.h"
#include "base/memory/Allocation.h"
#include "base/threads/ScopedLock.h"
#include "resources/archives/RIMSource.h"
#include "resources/manager/ReadRequestTask.h"
#include "resources/manager/Resource.h"
#include "resources/manager/ResourceManager.h"

#include <new>

namespace YDResMan
{
namespace
{
// Without the path categories service the name is used unexpanded.
YDBase::YDString ExpandName(const YDBase::YDString& name)
{
    PathCategories* categories = YDBase::GetPathCategories();
    return categories ? categories->ExpandPath(name) : name;
}

// The result of Open is not passed on: an archive that cannot be read still yields a source, one
// that is not loaded and whose StartRead answers false. Null means only that the allocation
// failed.
ResourceSource* CreateErfSource(const YDBase::YDString& name, uint32_t priority,
                                const YDBase::YDDynArray<YDBase::YDString>*, bool, uint8_t creationFlag)
{
    auto* source = new (std::nothrow) ErfSource(name, priority, creationFlag);
    if (source)
        source->Open();
    return source;
}

ResourceSource* CreateRIMSource(const YDBase::YDString& name, uint32_t priority,
                                const YDBase::YDDynArray<YDBase::YDString>*, bool, uint8_t creationFlag)
{
    return new (std::nothrow) RIMSource(name, priority, creationFlag);
}

// A buffer of the engine allocator for the table, freed on every path.
struct TableBuffer
{
    // The allocation may fail, so users test bytes before reading into it.
    explicit TableBuffer(size_t size) : bytes(static_cast<uint8_t*>(YDPrivate::Allocate(size))) {}
    ~TableBuffer() { YDPrivate::Free(bytes); }
    TableBuffer(const TableBuffer&) = delete;
    TableBuffer& operator=(const TableBuffer&) = delete;
    uint8_t* bytes;
};
}

ErfSource::ErfSource(const YDBase::YDString& name, uint32_t priority, uint8_t creationFlag)
    : ResourceSource(name, priority, creationFlag)
{
}

ErfSource::~ErfSource()
{
    // The entries go before the file they read.
    ReleaseEntries();
    CloseFile();
}

void ErfSource::ReleaseEntries()
{
    // The map points into the array: it is emptied first.
    m_entries.Clear();
    m_entryArray.reset();
    m_entryCount = 0;
}

// The steps stop at the first failure, and the file is then closed again, so an unloaded source
// holds no open handle.
bool ErfSource::Open()
{
    uint32_t count = 0;
    if (OpenFile() && ReadHeader(count) && ReadTableOfContents(count, nullptr))
        SetLoaded(true);
    if (!IsLoaded())
        CloseFile();
    return IsLoaded();
}

bool ErfSource::OpenFile()
{
    const YDBase::YDString path = ExpandName(GetName());
    // Module archives are read front to back in one go; other archives are read here and there.
    const int hint = GetName().TailEqualsNoCase(u".rim", 4) ? YDFileAccess::kHintSequential : YDFileAccess::kHintRandom;
    m_file = std::make_unique<YDFileAccess::FileAccess>(path, YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting,
                                                        hint);
    if (!m_file->IsOpen())
    {
        m_file.reset();
        return false;
    }
    // Kept for the table check in ReadTableOfContents, which takes a negative size as one that
    // could not be measured.
    m_fileSize = m_file->GetSize();
    return true;
}

void ErfSource::CloseFile()
{
    m_file.reset();
    m_syncFile.reset();
}

bool ErfSource::ReadHeader(uint32_t& entryCount)
{
    if (!m_file)
        return false;
    // Sized for the longer V2.2 header, so either version fits.
    uint8_t bytes[ErfFormat::kHeaderBytesV22] = {};
    int32_t version = 0;
    const char16_t* reason = u"the header is cut short";
    // Only the version text is read at first: a V2.0 archive without entries may be just 32 bytes
    // long, and asking for 56 at once would refuse it.
    bool ok = m_file->Seek(YDFileAccess::kSeekBegin, 0) == 0 &&
              m_file->Read(bytes, 1, ErfFormat::kVersionTextBytes) == ErfFormat::kVersionTextBytes;
    if (ok && !ErfFormat::ReadVersion(bytes, ErfFormat::kVersionTextBytes, version))
    {
        ok = false;
        reason = u"not an ERF V2.0 or V2.2 archive";
    }
    if (ok)
    {
        const uint32_t total = version == ErfFormat::VersionV22 ? ErfFormat::kHeaderBytesV22 : ErfFormat::kHeaderBytesV20;
        // 16 more bytes for V2.0, 40 for V2.2; they land behind the version text, so ParseHeader
        // sees one unbroken header.
        const size_t rest = total - ErfFormat::kVersionTextBytes;
        ok = m_file->Read(bytes + ErfFormat::kVersionTextBytes, 1, rest) == rest &&
             ErfFormat::ParseHeader(bytes, total, m_header, reason);
    }
    if (!ok)
    {
        QM_LOG(ResMan, u"Archive %ls is not read: %ls", GetName(), reason);
        return false;
    }
    entryCount = m_header.entryCount;
    return true;
}

// The entry count comes from the caller and replaces the one in the stored header for this pass.
// When names is given, it gets one slot per table position, and slots of entries left out of the
// map are not filled.
bool ErfSource::ReadTableOfContents(uint32_t entryCount, YDBase::YDDynArray<YDBase::YDString>* names)
{
    if (!m_file)
        return false;
    ErfFormat::Header header = m_header;
    header.entryCount = entryCount;
    const char16_t* reason = nullptr;
    // Checked against the file before anything is sized after the count.
    if (m_fileSize < 0 || !ErfFormat::TableFits(header, static_cast<uint64_t>(m_fileSize), reason))
    {
        QM_LOG(ResMan, u"Archive %ls is not read: %ls", GetName(),
               reason ? reason : u"its size cannot be measured");
        return false;
    }
    const uint64_t tableBytes = ErfFormat::TableBytes(header);
    TableBuffer table(static_cast<size_t>(tableBytes));
    // An archive without entries has a table of 0 bytes, for which a null buffer is no failure.
    if (tableBytes != 0 && !table.bytes)
    {
        QM_LOG(ResMan, u"Archive %ls is not read: no memory for its table (%lld bytes)", GetName(),
               static_cast<int64_t>(tableBytes));
        return false;
    }
    // Seeks explicitly, so the result does not depend on where an earlier read left the file.
    if (m_file->Seek(YDFileAccess::kSeekBegin, header.headerBytes) != static_cast<int64_t>(header.headerBytes) ||
        m_file->Read(table.bytes, 1, static_cast<size_t>(tableBytes)) != tableBytes)
    {
        QM_LOG(ResMan, u"Archive %ls is not read: its table of contents is cut short", GetName());
        return false;
    }

    // The slow file read is done by now and the lock covers only the rebuild. The old entries go
    // from here on, so running out of memory below leaves the source empty.
    Multithreading::ScopedLock guard(GetLock());
    m_entries.Clear();
    m_entryArray.reset();
    m_entryCount = 0;
    m_hasFirst = false;
    if (entryCount != 0)
    {
        m_entryArray.reset(new (std::nothrow) Resource[entryCount]);
        if (!m_entryArray)
        {
            QM_LOG(ResMan, u"Archive %ls is not read: no memory for %u entries", GetName(), entryCount);
            return false;
        }
    }
    m_entryCount = entryCount;
    if (names)
    {
        names->Clear();
        names->Resize(static_cast<int32_t>(entryCount));
    }
    m_entries.Reserve(static_cast<int32_t>(entryCount));

    uint32_t refused = 0;
    for (uint32_t i = 0; i < entryCount; ++i)
    {
        ErfFormat::TableEntry item;
        // The result needs no test: TableFits passed and the whole table was read, so each index
        // below the count lies inside the buffer.
        ErfFormat::ParseTableEntry(header, table.bytes, static_cast<size_t>(tableBytes), i, item);
        if (i == 0)
        {
            // Stored before the checks below, so the first slot is remembered even when its entry
            // is left out.
            m_first = item;
            m_hasFirst = true;
        }
        // A loaded size above the stored one would report more bytes than were read.
        if (item.loadedSize > item.storedSize)
        {
            // An entry storing 100 bytes and reporting 120 is skipped. Its array slot remains, so
            // positions in the array still match those in the file's table.
            ++refused;
            continue;
        }
        Resource& entry = m_entryArray[i];
        // Comes before the insert because the map key points at the name held by the entry itself;
        // item is gone after this pass.
        entry.Initialise(item.name, this, item.offset, item.storedSize, item.loadedSize);
        if (item.name.IsEmpty() || !m_entries.Insert(EntryKey::Of(entry.GetName()), &entry))
            continue; // the first of a repeated name answers
        if (names)
            (*names)[static_cast<int32_t>(i)] = item.name;
        AddTypeKeyOf(item.name);
    }
    if (refused != 0)
        QM_LOG(ResMan, u"Archive %ls: %u entries report more bytes than they store and are left out", GetName(),
               refused);
    // Replaced only on success, and with the count that was really used.
    m_header = header;
    return true;
}

// Reaches entries by table position, including unnamed and repeated ones that the map lacks. The
// array is tested as well as the count, since DropUnreferencedEntries frees the array without
// resetting the count.
Resource* ErfSource::GetTableEntry(uint32_t index)
{
    if (!m_entryArray || index >= m_entryCount)
        return nullptr;
    return &m_entryArray[index];
}

// True means that the request was run or queued, not that the bytes arrived; the outcome belongs
// to the entry's status. The lock is held throughout, so Disable cannot slip in between the checks
// and the start.
bool ErfSource::StartRead(Resource* entry, uint32_t priority, Multithreading::Task* followUp, bool synchronous)
{
    Multithreading::ScopedLock guard(GetLock());
    if (!entry || IsDisabled() || !IsLoaded() || !m_file)
        return false;
    Multithreading::TaskStatus* status = entry->GetOrCreateStatus();
    if (synchronous)
    {
        // Synchronous reads use a second file object, opened at the first such read and then kept,
        // so they do not move the position of the one queued requests use.
        if (!m_syncFile)
        {
            m_syncFile = std::make_unique<YDFileAccess::FileAccess>(ExpandName(GetName()), YDFileAccess::kGenericRead,
                                                                    YDFileAccess::kOpenExisting,
                                                                    YDFileAccess::kHintRandom);
            if (!m_syncFile->IsOpen())
            {
                // Dropped so that the next synchronous read tries to open it again.
                m_syncFile.reset();
                return false;
            }
        }
        ReadRequestTask* task = NewArchiveReadRequest(m_syncFile.get(), priority, 1, followUp);
        task->SetStatus(status);
        task->RunNow();
        return true;
    }
    ReadRequestTask* task = NewArchiveReadRequest(m_file.get(), priority, 1, followUp);
    QueueResourceTask(task, status);
    return true;
}

// Finishes what Disable began: entries still referenced at that time are dropped in a later call,
// once their count is 0.
bool ErfSource::Update(int32_t, bool)
{
    if (!IsDisabled() || !IsLoaded())
        return true;
    // Only tried: a source busy on another thread is looked at again next frame.
    if (!Lock(true))
        return true;
    DropUnreferencedEntries();
    Unlock();
    return true;
}

// Entries come only from the archive's own table, so additions are refused.
bool ErfSource::AddEntry(const YDBase::YDString&, int64_t)
{
    return false;
}

// The flag is set under the lock that StartRead takes before testing it, so no read starts
// afterwards.
void ErfSource::Disable()
{
    Multithreading::ScopedLock guard(GetLock());
    SetDisabledFlag();
    DropUnreferencedEntries();
}

// The caller must hold the lock. Candidates are gathered first because removing from the map while
// walking it would disturb the walk.
void ErfSource::DropUnreferencedEntries()
{
    YDBase::YDDynArray<Resource*> unreferenced;
    for (const auto& item : m_entries)
    {
        if (item.value->GetRefCount() == 0)
            unreferenced.Add(item.value);
    }
    for (int32_t i = 0; i < unreferenced.Size(); ++i)
    {
        Resource* entry = unreferenced[i];
        // The key points at the entry's own name: it leaves the map before the entry changes.
        m_entries.Remove(EntryKey::Of(entry->GetName()));
        // Frees what a read left; entries of a module archive keep their block until released.
        entry->Replace(0, 0, nullptr);
    }
    // The entries share one allocation and cannot be freed singly, so one entry still in the map
    // keeps the whole array alive.
    if (m_entries.IsEmpty())
        m_entryArray.reset();
}

bool RegisterArchiveSourceFactories(ResourceManager& manager)
{
    // Both calls are made before the results are combined, so a failure of the first does not skip
    // the second.
    const bool rim = manager.RegisterSourceFactory(SourceKindRIM, CreateRIMSource);
    const bool erf = manager.RegisterSourceFactory(SourceKindERF, CreateErfSource);
    return rim && erf;
}
}
