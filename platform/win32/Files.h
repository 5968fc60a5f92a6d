#pragma once
// Stands in for the Win32 file calls the engine makes (CreateFileW, ReadFile, WriteFile,
// SetFilePointerEx, GetFileSizeEx, SetEndOfFile, FlushFileBuffers, CloseHandle, DeleteFileW,
// RemoveDirectoryW, CopyFileW, CreateDirectoryW, FindFirstFileW and ReadDirectoryChangesW) over
// POSIX. This is the one place where a path from the engine becomes a Linux path:
//  - "\" becomes "/";
//  - when the exact path does not exist, each missing component is looked up in its folder without
//    regard to ASCII letter case (data names are lower-cased, files on disk are mixed case), with a
//    per-folder cache of names;
//  - names are UTF-8 on disk.
// Sizes and positions are 64-bit throughout. Reads and writes loop until the whole count is moved.
// Left out: sharing modes (Linux has no mandatory locks; every open shares everything), security
// attributes, overlapped file reads, file attributes other than the folder flag, drive letters
// and network paths (a "C:" prefix is an ordinary name here).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Win32
{
// Access rights, creation dispositions and access hints with their Win32 values, so that code
// written against the original calls keeps its constants.
constexpr uint32_t kFileListDirectory = 0x00000001;
constexpr uint32_t kGenericRead = 0x80000000;
constexpr uint32_t kGenericWrite = 0x40000000;

constexpr uint32_t kCreateNew = 1;
constexpr uint32_t kCreateAlways = 2;
constexpr uint32_t kOpenExisting = 3;
constexpr uint32_t kOpenAlways = 4;
constexpr uint32_t kTruncateExisting = 5;

enum class AccessHint
{
    None,
    Sequential,
    Random,
};

using FileHandle = int;
constexpr FileHandle kInvalidFileHandle = -1;

// The Linux path for an engine path (see above). Components that exist in no letter case are kept
// as given, so the result also names files about to be created.
std::string NativePath(const char16_t* path);
std::string NativePath(const std::string& utf8Path);

bool PathExists(const char16_t* path);
bool IsFolder(const char16_t* path);

FileHandle CreateFile(const char16_t* path, uint32_t access, uint32_t disposition, AccessHint hint);
bool CloseHandle(FileHandle handle);
// Both move `count` bytes unless the end of the file or an error stops them; `done` gets the
// bytes actually moved.
bool ReadFile(FileHandle handle, void* buffer, size_t count, size_t* done);
bool WriteFile(FileHandle handle, const void* buffer, size_t count, size_t* done);
// method: 0 from the start, 1 from the current position, 2 from the end. -1 on failure.
int64_t SetFilePointer(FileHandle handle, int64_t distance, int method);
int64_t GetFileSize(FileHandle handle);
// Cuts or extends the file at the current position.
bool SetEndOfFile(FileHandle handle);
bool FlushFileBuffers(FileHandle handle);

bool DeleteFile(const char16_t* path);
bool RemoveDirectory(const char16_t* path);
bool CopyFile(const char16_t* existingPath, const char16_t* newPath, bool failIfExists);
// Stands in for MoveFileExW without copying: renames a file or folder within one file system.
// With `exchange` and an existing target the two swap places in one step, so that no moment
// exists in which neither is there; without a target it is a plain rename. False on failure.
bool MovePath(const char16_t* existingPath, const char16_t* newPath, bool exchange);

enum class CreateFolderResult
{
    Created,
    AlreadyExists,
    Failed,
};
CreateFolderResult CreateDirectory(const char16_t* path);

// One entry of a folder listing ("." and ".." are never listed).
struct FolderEntry
{
    std::u16string name;
    uint64_t lastWriteSeconds = 0; // since 1970-01-01
    // The part of the last-write second, so that two writes within one second can be told apart.
    uint32_t lastWriteNanoseconds = 0;
    uint64_t size = 0;
    // For a symbolic link, what it points at (a dangling link is neither folder nor sized).
    bool folder = false;
    // The entry is a symbolic link: removing it must remove the link, never walk into its target.
    bool link = false;
};
// Entries in the order the system gives them; false when the folder cannot be read.
bool ListFolder(const char16_t* folder, std::vector<FolderEntry>& entries);

// Writes a whole file so that a crash never leaves a half-written one in place of the old: a
// temporary file beside the target is written, flushed and renamed over it. Missing folders are
// not created.
bool ReplaceFile(const char16_t* path, const void* data, size_t size);
bool ReplaceFile(const std::string& nativePath, const void* data, size_t size);

// Reads a whole file of at most maxSize bytes; false when it is missing, unreadable or larger.
bool ReadWholeFile(const std::string& nativePath, std::string& bytes, size_t maxSize);

// Change notification on one folder (not its subfolders): names created, removed or renamed and
// files whose size or last-write time changed. Never blocks.
class FolderWatch
{
public:
    // Actions of a change record, with their Win32 values.
    static constexpr uint32_t kAdded = 1;
    static constexpr uint32_t kRemoved = 2;
    static constexpr uint32_t kModified = 3;
    static constexpr uint32_t kRenamedOldName = 4;
    static constexpr uint32_t kRenamedNewName = 5;

    FolderWatch() = default;
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Every watch of the process shares one notification instance of the system (there are few
    // of those for all the user's processes); each folder takes one watch in it. False when the
    // instance or the folder's watch cannot be had: the reason is then the system's error number.
    bool Open(const char16_t* folder, int* error = nullptr);
    void Close();
    bool IsOpen() const { return m_wd >= 0; }

    // True when changes wait to be taken.
    bool HasChanges();
    // Packs waiting changes into `buffer` as a chain of records, each 4-byte aligned: next-record
    // offset (u32, 0 for the last), action (u32), name length in bytes (u32), name (UTF-16LE,
    // relative to the folder). Returns the bytes used; changes that do not fit stay waiting for
    // the next call. 0 when nothing waits or not even one record fits.
    uint32_t TakeChanges(uint8_t* buffer, uint32_t size);

    // For tests: while set, no new watch can be opened, as when the system has no instance left.
    static void SetUnavailable(bool unavailable);

private:
    friend struct WatchHub;
    void Queue(uint32_t mask, uint32_t cookie, const char* name, size_t nameBytes);

    struct Change
    {
        uint32_t action;
        std::u16string name;
    };
    // Guarded by the shared instance's lock: any watch's poll may read the events of all.
    int m_wd = -1;
    std::vector<Change> m_pending;
    size_t m_next = 0;
    uint32_t m_lastMoveCookie = 0;
};
}
