#pragma once
// YDFileAccess::FileAccess: the engine's file object. One open file with synchronous reads and
// writes, seeking, size and truncation, or (opened with kAccessListFolder) one folder watched for
// changes. Resource sources read through it, directory sources watch their folders with it, and
// the image file classes derive from it.
//
// Paths are engine paths: "\" or "/" as separators, mixed case on disk found by any case (see
// platform/win32/Files.h, the one place where paths meet the file system).
//
// Sizes and positions are 64-bit: a file of 4 GiB or more is measured and addressed exactly. Reads
// and writes move the whole count unless the end of the file or an error stops them; the returned
// count is the caller's failure signal.

#include "base/text/YDString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Win32
{
class FolderWatch;
}

namespace YDFileAccess
{
// Access rights and creation dispositions keep the values of the original system's calls, so that
// callers pass the constants they always passed.
constexpr uint32_t kAccessListFolder = 0x00000001;
constexpr uint32_t kGenericRead = 0x80000000;
constexpr uint32_t kGenericWrite = 0x40000000;

constexpr uint32_t kCreateNew = 1;
constexpr uint32_t kCreateAlways = 2;
constexpr uint32_t kOpenExisting = 3;
constexpr uint32_t kOpenAlways = 4;
constexpr uint32_t kTruncateExisting = 5;

// Access-pattern hints for reading.
constexpr int kHintSequential = 0;
constexpr int kHintRandom = 1;

// Seek origins.
constexpr int kSeekBegin = 0;
constexpr int kSeekCurrent = 1;
constexpr int kSeekEnd = 2;

class FileAccess
{
public:
    // Empty path: nothing is opened. Access kAccessListFolder: the folder is opened for watching.
    // kGenericRead: the file is opened for reading with the disposition and hint given. Any other
    // access writes: the folders of the path are created first.
    FileAccess(const YDBase::YDString& path, uint32_t access, uint32_t creationDisposition, int accessHint);
    virtual ~FileAccess();

    FileAccess(const FileAccess&) = delete;
    FileAccess& operator=(const FileAccess&) = delete;

    // True when a file or a watched folder is open.
    bool IsOpen() const;

    // Bytes read or written: elementSize * count unless the file ends or fails first; 0 when
    // nothing is open or the product overflows.
    size_t Read(void* buffer, size_t elementSize, size_t count);
    size_t Write(const void* buffer, size_t elementSize, size_t count);
    // Writes the first characterCount characters of the text (at most its length) as UTF-16LE.
    size_t WriteText(const YDBase::YDString& text, size_t characterCount);
    // Only at position 0: writes FF FE. False when nothing is open or the position is not 0.
    bool WriteByteOrderMark();

    // The position, the new position, the size: -1 when nothing is open or the call fails.
    int64_t Tell();
    int64_t Seek(int origin, int64_t distance);
    int64_t GetSize();
    // Cuts or extends the file at the current position: 1 done, 0 failed, -1 nothing open.
    int SetEndOfFile();
    // Pushes the file's data to the disk.
    bool Flush();

    // Folder watching. StartWatch allocates both change buffers on its first call (later calls
    // keep that size) and arms the watch; PollChanges never waits: it returns null when nothing
    // changed, otherwise it re-arms into the other buffer and returns the finished one, which
    // stays valid until the poll after next; `byteCount` passes the buffer size in (for the
    // first StartWatch) and the bytes of change records out. StopWatch ends watching for good.
    bool StartWatch(uint32_t bufferSize);
    const uint8_t* PollChanges(uint32_t& byteCount);
    void StopWatch();
    // The system's error number when the folder could not be opened for watching, else 0.
    int GetWatchError() const { return m_watchError; }

private:
    int m_handle;
    // Only files opened for writing are flushed on closing, and only when written since their last
    // flush: a flush of a file opened for reading, or of one flushed already, would only cost a
    // disk round trip.
    bool m_writable = false;
    std::unique_ptr<Win32::FolderWatch> m_watch;
    std::unique_ptr<uint8_t[]> m_buffers[2];
    uint32_t m_bufferSize = 0;
    int m_current = 0;
    bool m_armed = false;
    int m_watchError = 0;
};

// Change records, as PollChanges hands them out: a chain of records, each 4-byte aligned: offset
// of the next record (u32, 0 for the last), action (u32), name length in bytes (u32), name
// (UTF-16LE, relative to the watched folder).
enum class FileChangeAction : uint32_t
{
    Added = 1,
    Removed = 2,
    Modified = 3,
    RenamedOldName = 4,
    RenamedNewName = 5,
};

struct FileChange
{
    FileChangeAction action = FileChangeAction::Added;
    YDBase::YDString name;
};

// Reads the record at `offset` and moves `offset` to the next one (past the end after the last).
// False when no whole record lies at `offset`.
bool ReadFileChange(const uint8_t* records, uint32_t byteCount, uint32_t& offset, FileChange& change);

bool DeleteFile(const YDBase::YDString& path);
// Only an empty folder is removed.
bool RemoveDirectory(const YDBase::YDString& path);
bool CopyFile(const YDBase::YDString& existingPath, const YDBase::YDString& newPath, bool failIfExists);
// Creates the folder; with createParents every missing folder on the way too. A folder that
// already exists counts as success. ".\" gives false.
bool CreateDirectoryPath(const YDBase::YDString& path, bool createParents);

// Writes a whole file of the player's data (saves, options, key bindings, hero files) so that a
// crash never leaves a half-written file: a temporary file beside the target is written, flushed
// and renamed over it. The target's folder must exist.
bool WriteFileSafely(const YDBase::YDString& path, const void* data, size_t size);

// One file found by a folder listing.
struct FileListEntry
{
    YDBase::YDString name;
    uint64_t lastWriteTime = 0; // seconds since 1970-01-01
    // The part of that second: tells apart two writes within one second (not part of the order).
    uint32_t lastWriteNanoseconds = 0;
    uint64_t size = 0;
    // For a link, whether its target is a folder.
    bool isFolder = false;
    // A symbolic link: deleting it removes the link itself, never what it points at.
    bool isLink = false;
};

// Names compared without regard to ASCII case decide; then the smaller size, then the earlier
// last-write time.
bool FileListEntryLess(const FileListEntry& a, const FileListEntry& b);

// The files and folders of a folder in FileListEntryLess order, so that "the first listed" is the
// same on every machine. False when the folder cannot be read.
bool ListFolder(const YDBase::YDString& folder, std::vector<FileListEntry>& entries);
}
