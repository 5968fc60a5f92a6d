/*
 * Wraps the platform's file calls in an object that is either an open file or a folder watch, and
 * adds free functions for whole files, folder creation and sorted listings. The constructor picks
 * the role from the access value and reports failure only through IsOpen. Writes mark the file as
 * needing a flush, Flush clears the mark, and the destructor flushes only when it is set. A watch
 * has to be started before it is polled; the bytes a poll returns are then walked record by record
 * with ReadFileChange.
 */
#include "base/files/FileAccess.h"

#include "platform/win32/Files.h"

#include <algorithm>

namespace YDFileAccess
{
namespace
{
bool IsSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

Win32::AccessHint HintFor(int accessHint)
{
    switch (accessHint)
    {
    case kHintSequential: return Win32::AccessHint::Sequential;
    case kHintRandom: return Win32::AccessHint::Random;
    default: return Win32::AccessHint::None;
    }
}

// Every result but Failed counts as success, so a folder that is already there does not stop
// CreateDirectoryPath.
bool MakeFolder(const YDBase::YDString& path)
{
    const Win32::CreateFolderResult r = Win32::CreateDirectory(path.c_str());
    return r != Win32::CreateFolderResult::Failed;
}

// Assembles a little-endian value byte by byte, so the pointer needs no alignment: 34 12 00 00
// (hex) gives 0x1234. Each byte is widened before its shift, which keeps a top byte of 0x80 or
// more out of a sign bit.
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
}

// ---- FileAccess ------------------------------------------------------------------------------

FileAccess::FileAccess(const YDBase::YDString& path, uint32_t access, uint32_t creationDisposition, int accessHint)
    : m_handle(Win32::kInvalidFileHandle)
{
    if (path.Length() == 0)
        return;
    if (access == kAccessListFolder)
    {
        auto watch = std::make_unique<Win32::FolderWatch>();
        // A watch that fails to open is dropped and the reason stays in m_watchError; m_handle
        // remains invalid in this role, so the file methods that test it do nothing.
        if (watch->Open(path.c_str(), &m_watchError))
            m_watch = std::move(watch);
        return;
    }
    // Only a pure read request matches; read combined with write goes on to the writer path, which
    // creates folders and takes no access hint.
    if (access == kGenericRead)
    {
        m_handle = Win32::CreateFile(path.c_str(), Win32::kGenericRead, creationDisposition, HintFor(accessHint));
        return;
    }
    // Writers may name a file in folders that do not exist yet (a first log, a first save).
    int lastSeparator = -1;
    for (uint32_t i = 0; i < path.Length(); ++i)
        if (IsSeparator(path.c_str()[i]))
            lastSeparator = static_cast<int>(i);
    if (lastSeparator > 0)
        CreateDirectoryPath(path.Left(static_cast<uint32_t>(lastSeparator) + 1), true);
    m_handle = Win32::CreateFile(path.c_str(), access, creationDisposition, Win32::AccessHint::None);
    // Set from the start for a writer, so even a file that is created and never written to is
    // flushed on closing.
    m_writable = m_handle != Win32::kInvalidFileHandle && (access & kGenericWrite) != 0;
}

FileAccess::~FileAccess()
{
    StopWatch();
    if (m_handle != Win32::kInvalidFileHandle)
    {
        if (m_writable)
            Win32::FlushFileBuffers(m_handle);
        Win32::CloseHandle(m_handle);
        m_handle = Win32::kInvalidFileHandle;
    }
}

bool FileAccess::IsOpen() const
{
    return m_handle != Win32::kInvalidFileHandle || (m_watch && m_watch->IsOpen());
}

size_t FileAccess::Read(void* buffer, size_t elementSize, size_t count)
{
    // The division tests whether elementSize * count would wrap around, and count is checked first
    // so that it never divides by zero. The result of Read and Write is in bytes, not in elements.
    if (m_handle == Win32::kInvalidFileHandle || (count && elementSize > SIZE_MAX / count))
        return 0;
    size_t done = 0;
    Win32::ReadFile(m_handle, buffer, elementSize * count, &done);
    return done;
}

size_t FileAccess::Write(const void* buffer, size_t elementSize, size_t count)
{
    if (m_handle == Win32::kInvalidFileHandle || (count && elementSize > SIZE_MAX / count))
        return 0;
    size_t done = 0;
    Win32::WriteFile(m_handle, buffer, elementSize * count, &done);
    // Whatever was written since the last flush is flushed again on closing.
    m_writable = m_writable || done != 0;
    return done;
}

size_t FileAccess::WriteText(const YDBase::YDString& text, size_t characterCount)
{
    if (m_handle == Win32::kInvalidFileHandle)
        return 0;
    // The limit is in characters but the result is in bytes. With 3000 characters the loop writes
    // 2048, 2048 and 1904 bytes and returns 6000. A failed write ends the loop, and the bytes
    // written up to then are still counted.
    const size_t n = std::min<size_t>(characterCount, text.Length());
    // Little-endian by construction, whatever the host.
    uint8_t chunk[2048];
    size_t written = 0;
    for (size_t i = 0; i < n;)
    {
        size_t k = 0;
        for (; i < n && k + 2 <= sizeof chunk; ++i, k += 2)
        {
            const char16_t c = text.c_str()[i];
            chunk[k] = static_cast<uint8_t>(c & 0xFF);
            chunk[k + 1] = static_cast<uint8_t>(c >> 8);
        }
        size_t done = 0;
        const bool ok = Win32::WriteFile(m_handle, chunk, k, &done);
        written += done;
        if (!ok)
            break;
    }
    m_writable = m_writable || written != 0;
    return written;
}

bool FileAccess::WriteByteOrderMark()
{
    // The mark is valid only as the first two bytes of the file, hence the position test. FF FE
    // announces little-endian UTF-16, the byte order WriteText produces.
    if (m_handle == Win32::kInvalidFileHandle || Tell() != 0)
        return false;
    static const uint8_t mark[2] = {0xFF, 0xFE};
    return Write(mark, 1, 2) == 2;
}

int64_t FileAccess::Tell()
{
    return Win32::SetFilePointer(m_handle, 0, kSeekCurrent);
}

int64_t FileAccess::Seek(int origin, int64_t distance)
{
    return Win32::SetFilePointer(m_handle, distance, origin);
}

int64_t FileAccess::GetSize()
{
    return Win32::GetFileSize(m_handle);
}

int FileAccess::SetEndOfFile()
{
    // Three outcomes: -1 without an open file, 0 when the platform refuses, 1 on success. A
    // changed length counts as a write, so closing flushes it.
    if (m_handle == Win32::kInvalidFileHandle)
        return -1;
    if (!Win32::SetEndOfFile(m_handle))
        return 0;
    m_writable = true;
    return 1;
}

bool FileAccess::Flush()
{
    // When the flush fails, m_writable keeps its value, so the destructor tries again for a file
    // with unflushed writes.
    if (m_handle == Win32::kInvalidFileHandle || !Win32::FlushFileBuffers(m_handle))
        return false;
    // Nothing is left for the close to flush until the next write: a save that flushes each
    // file before closing it would otherwise wait for the disk twice per file.
    m_writable = false;
    return true;
}

bool FileAccess::StartWatch(uint32_t bufferSize)
{
    if (!m_watch || !m_watch->IsOpen())
        return false;
    // Both buffers are allocated on the first start and kept until the object dies; later calls
    // ignore bufferSize, and 0 is refused only while there are no buffers.
    if (!m_buffers[0])
    {
        if (bufferSize == 0)
            return false;
        m_buffers[0] = std::make_unique<uint8_t[]>(bufferSize);
        m_buffers[1] = std::make_unique<uint8_t[]>(bufferSize);
        m_bufferSize = bufferSize;
    }
    m_armed = true;
    return true;
}

const uint8_t* FileAccess::PollChanges(uint32_t& byteCount)
{
    if (!m_armed || !m_watch || !m_watch->HasChanges())
        return nullptr;
    const int finished = m_current;
    // The two buffers take turns: data returned from buffer 0 survives the next poll, which fills
    // buffer 1, and may be overwritten by the one after. The caller must not free the pointer.
    m_current ^= 1;
    // On entry byteCount is only a buffer size for StartWatch, which ignores it here because an
    // armed watch already has its buffers. It receives the number of change bytes on success and
    // is left alone when null is returned.
    const bool rearmed = StartWatch(byteCount);
    const uint32_t bytes = m_watch->TakeChanges(m_buffers[finished].get(), m_bufferSize);
    if (!rearmed || bytes == 0)
        return nullptr;
    byteCount = bytes;
    return m_buffers[finished].get();
}

void FileAccess::StopWatch()
{
    m_armed = false;
    if (m_watch)
        m_watch->Close();
}

bool ReadFileChange(const uint8_t* records, uint32_t byteCount, uint32_t& offset, FileChange& change)
{
    // A record is a 12-byte header (distance to the next record, action, name length in bytes)
    // followed by the name. Subtracting offset from byteCount, after testing that it is smaller,
    // avoids the overflow that adding to offset could cause.
    if (!records || offset >= byteCount || byteCount - offset < 12)
        return false;
    const uint8_t* rec = records + offset;
    const uint32_t next = ReadU32(rec);
    const uint32_t action = ReadU32(rec + 4);
    const uint32_t nameBytes = ReadU32(rec + 8);
    // The name must consist of whole 16-bit units, end inside the buffer and not run into the next
    // record: a 4-byte name needs a next distance of 0 or at least 16. Testing nameBytes against
    // the buffer first keeps 12 + nameBytes from wrapping. A rejected record leaves offset and
    // change untouched.
    if (nameBytes % 2 != 0 || nameBytes > byteCount - offset - 12 || (next != 0 && next < 12 + nameBytes))
        return false;
    change.action = static_cast<FileChangeAction>(action);
    change.name.clear();
    for (uint32_t i = 0; i < nameBytes; i += 2)
        change.name.push_back(static_cast<char16_t>(rec[12 + i] | (rec[13 + i] << 8)));
    // A distance of 0 marks the last record. Moving offset to byteCount then makes the next call
    // return false, which ends the caller's loop; a distance past the end is treated the same way.
    offset = next == 0 || next > byteCount - offset ? byteCount : offset + next;
    return true;
}

// ---- whole files and folders -----------------------------------------------------------------

bool DeleteFile(const YDBase::YDString& path)
{
    return Win32::DeleteFile(path.c_str());
}

bool RemoveDirectory(const YDBase::YDString& path)
{
    return Win32::RemoveDirectory(path.c_str());
}

bool CopyFile(const YDBase::YDString& existingPath, const YDBase::YDString& newPath, bool failIfExists)
{
    return Win32::CopyFile(existingPath.c_str(), newPath.c_str(), failIfExists);
}

bool CreateDirectoryPath(const YDBase::YDString& path, bool createParents)
{
    if (path == u".\\" || path.Length() == 0)
        return false;
    if (!createParents)
        return MakeFolder(path);
    // Mostly the folder or its parent is there already: one attempt then costs a single call
    // instead of one per folder on the way.
    if (MakeFolder(path))
        return true;

    const char16_t* p = path.c_str();
    const uint32_t n = path.Length();
    auto nextSeparator = [&](uint32_t from) -> uint32_t {
        for (uint32_t i = from; i < n; ++i)
            if (IsSeparator(p[i]))
                return i;
        return n;
    };
    uint32_t pos = nextSeparator(0);
    if (pos == n)
        return MakeFolder(path);
    // A leading separator pair and the name after it (a network prefix) stay whole.
    if (pos == 0)
        pos = nextSeparator(2);
    // For a\b\c this tries a, then a\b, and the final call below makes the whole path. Failures on
    // the way are ignored, since a prefix such as a drive may not be creatable, and only the last
    // result counts.
    for (; pos < n; pos = nextSeparator(pos + 1))
        if (pos > 0)
            MakeFolder(path.Left(pos));
    return MakeFolder(path);
}

bool WriteFileSafely(const YDBase::YDString& path, const void* data, size_t size)
{
    return Win32::ReplaceFile(path.c_str(), data, size);
}

// ---- listings --------------------------------------------------------------------------------

bool FileListEntryLess(const FileListEntry& a, const FileListEntry& b)
{
    const uint32_t na = a.name.Length();
    const uint32_t nb = b.name.Length();
    const uint32_t n = std::max(na, nb);
    // Only A to Z are folded, so other letters compare by code unit. Ab sorts before abc because
    // at index 2 the ended name supplies 0 against c. Running to the longer length means names
    // that tie here have equal lengths as well.
    for (uint32_t i = 0; i < n; ++i)
    {
        // The shorter name ends with its terminator, which sorts before every character.
        char16_t ca = i < na ? a.name.c_str()[i] : 0;
        char16_t cb = i < nb ? b.name.c_str()[i] : 0;
        if (ca >= u'A' && ca <= u'Z')
            ca = static_cast<char16_t>(ca + 0x20);
        if (cb >= u'A' && cb <= u'Z')
            cb = static_cast<char16_t>(cb + 0x20);
        if (ca != cb)
            return ca < cb;
    }
    if (a.size != b.size)
        return a.size < b.size;
    return a.lastWriteTime < b.lastWriteTime;
}

bool ListFolder(const YDBase::YDString& folder, std::vector<FileListEntry>& entries)
{
    // Cleared before the folder is read, so a failed listing leaves the caller an empty vector
    // instead of earlier entries.
    entries.clear();
    std::vector<Win32::FolderEntry> found;
    if (!Win32::ListFolder(folder.c_str(), found))
        return false;
    entries.reserve(found.size());
    for (const Win32::FolderEntry& f : found)
    {
        FileListEntry e;
        e.name.assign(f.name.data(), static_cast<uint32_t>(f.name.size()));
        e.lastWriteTime = f.lastWriteSeconds;
        e.lastWriteNanoseconds = f.lastWriteNanoseconds;
        e.size = f.size;
        e.isFolder = f.folder;
        e.isLink = f.link;
        entries.push_back(std::move(e));
    }
    // Names that differ only in case (possible here, not on the original system) fall back to
    // code-unit order, so the listing never depends on the order of the folder on disk.
    std::sort(entries.begin(), entries.end(), [](const FileListEntry& a, const FileListEntry& b) {
        // Size and write time are compared before exact case: A with 9 bytes follows a with 5, and
        // the names decide only when both also tie. Testing both directions keeps the order
        // strict, as std::sort requires.
        if (FileListEntryLess(a, b))
            return true;
        if (FileListEntryLess(b, a))
            return false;
        return a.name < b.name;
    });
    return true;
}
}
