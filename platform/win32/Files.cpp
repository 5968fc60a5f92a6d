/*
 * Maps file and folder calls with wide, case-blind paths onto Linux system calls. Wide paths go
 * through NativePath, which turns backslashes into slashes and finds the spelling on disk through
 * a cache of folder listings. File handles are plain descriptors; CreateFile marks those that are
 * to fail, and ReadFile and WriteFile look the mark up. Folder watches share one inotify instance,
 * whose events are sorted into a pending list for each watch until TakeChanges packs them into
 * records. Separate mutexes guard the folder cache, the fault marks and the watches.
 */
#include "platform/win32/Files.h"

#include "platform/win32/FileFaults.h"
#include "platform/win32/WideText.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

namespace Win32
{
namespace
{
// ---- case-blind path resolution ------------------------------------------------------------

// The names of one folder, keyed by their case-folded form. Several names that fold alike keep
// the one that sorts first, so every machine resolves to the same file.
struct FolderNames
{
    // The folder's modification time as it was before the scan, and the clock at the scan. A
    // builtAt of zero means never scanned.
    timespec mtime{};
    timespec builtAt{};
    std::unordered_map<std::string, std::string> byFolded;
};

// Keyed by device and inode, not by path, so that several spellings of one folder and links to it
// share one listing.
struct FolderKey
{
    dev_t dev;
    ino_t ino;
    bool operator<(const FolderKey& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

std::mutex g_cacheLock;
std::map<FolderKey, FolderNames> g_cache;

std::string Fold(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = FoldAscii(c);
    return out;
}

// Looks at a link itself, so a dangling link exists here and keeps its name as written.
bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void Rebuild(const std::string& folder, FolderNames& names, const struct stat& st)
{
    names.byFolded.clear();
    // This time was taken before the scan starts. A name added during the scan changes the
    // folder's time and forces a new scan at the next lookup; a time taken afterwards could hide
    // that name.
    names.mtime = st.st_mtim;
    ::clock_gettime(CLOCK_REALTIME, &names.builtAt);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* e = ::readdir(dir))
    {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        auto [it, inserted] = names.byFolded.emplace(Fold(name), name);
        // readdir gives names in no fixed order. Of "save.das" and "Save.das" the second is kept,
        // as 'S' sorts before 's'.
        if (!inserted && name < it->second)
            it->second = name;
    }
    ::closedir(dir);
}

// A miss may be trusted without a new scan only when any later change of the folder must have
// given it a different modification time: the file system's clock is coarse, so a change within
// the same tick as the scan could otherwise keep the old time.
bool MissIsTrustworthy(const FolderNames& names)
{
    // For a folder changed in second 100, a listing built in second 101 is doubted and one built
    // in 102 is trusted.
    return names.builtAt.tv_sec > names.mtime.tv_sec + 1;
}

// The on-disk name in `folder` that equals `name` ignoring ASCII case, or empty.
std::string FindNoCase(const std::string& folder, const std::string& name)
{
    const std::string scanPath = folder.empty() ? std::string(".") : folder;
    struct stat st;
    if (::stat(scanPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    const std::string folded = Fold(name);
    const std::string prefix = folder.empty() ? std::string() : (folder.back() == '/' ? folder : folder + "/");

    // Held through the scan as well, so that no other thread reads a half-built listing. Entries
    // are never removed from the cache, and a map keeps its elements in place, so the reference
    // stays good.
    std::lock_guard<std::mutex> guard(g_cacheLock);
    FolderNames& names = g_cache[FolderKey{st.st_dev, st.st_ino}];
    bool fresh = false;
    // The test of builtAt catches a new entry for a folder whose modification time is itself zero,
    // which would otherwise pass as scanned.
    if (!SameTime(names.mtime, st.st_mtim) || (names.builtAt.tv_sec == 0 && names.builtAt.tv_nsec == 0))
    {
        Rebuild(scanPath, names, st);
        fresh = true;
    }
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        auto it = names.byFolded.find(folded);
        // A hit is checked on disk, because the listing may still hold a name that was removed.
        if (it != names.byFolded.end() && Exists(prefix + it->second))
            return it->second;
        // After a fresh scan the answer is final. An outdated hit or a doubtful miss leads to one
        // scan and a second round, so a call scans at most once.
        if (fresh || (it == names.byFolded.end() && MissIsTrustworthy(names)))
            return {};
        Rebuild(scanPath, names, st);
        fresh = true;
    }
    return {};
}

std::string Normalise(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// ---- small helpers -------------------------------------------------------------------------

bool WriteAll(int fd, const void* data, size_t size, size_t* done)
{
    const char* p = static_cast<const char*>(data);
    size_t total = 0;
    while (total < size)
    {
        // A write may take only part of the bytes, so each round continues behind what has landed.
        // `done` gets the count on failure too.
        const ssize_t n = ::write(fd, p + total, size - total);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        if (n == 0)
            break;
        total += static_cast<size_t>(n);
    }
    if (done)
        *done = total;
    return total == size;
}

bool ReadAll(int fd, void* data, size_t size, size_t* done)
{
    char* p = static_cast<char*>(data);
    size_t total = 0;
    bool ok = true;
    while (total < size)
    {
        const ssize_t n = ::read(fd, p + total, size - total);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        // The end of the file is no error: the result is true with fewer bytes than asked, and
        // callers that need them all must compare the count.
        if (n == 0)
            break;
        total += static_cast<size_t>(n);
    }
    if (done)
        *done = total;
    return ok;
}

// "save.das" gives ".", "/x" gives "/" and "a/b/c" gives "a/b". A trailing slash must be stripped
// first, as "a/b/" would give "a/b".
std::string ParentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Handles opened for writing under a name that the write fault names, and opened for reading
// under one the read fault names (FileFaults.h).
std::mutex g_faultLock;
std::set<int> g_faultedHandles;
std::set<int> g_readFaultedHandles;

bool IsFaultedHandle(int fd)
{
    std::lock_guard<std::mutex> guard(g_faultLock);
    return g_faultedHandles.count(fd) != 0;
}

bool IsReadFaultedHandle(int fd)
{
    std::lock_guard<std::mutex> guard(g_faultLock);
    return g_readFaultedHandles.count(fd) != 0;
}

// Sets both marks to exactly what is passed, so two false values clear the descriptor.
void SetHandleFaulted(int fd, bool faulted, bool readFaulted)
{
    std::lock_guard<std::mutex> guard(g_faultLock);
    if (faulted)
        g_faultedHandles.insert(fd);
    else
        g_faultedHandles.erase(fd);
    if (readFaulted)
        g_readFaultedHandles.insert(fd);
    else
        g_readFaultedHandles.erase(fd);
}

// A rename is recorded in the folder, not in the file, so the folder must be flushed for the new
// name to outlast a power cut. Failure is not reported, as the rename has already taken effect.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}
}

// ---- paths -----------------------------------------------------------------------------------

std::string NativePath(const std::string& utf8Path)
{
    std::string path = Normalise(utf8Path);
    // An exact spelling wins at the cost of one lookup. Without this, "save.das" could turn into a
    // "Save.das" beside it, which sorts first.
    if (path.empty() || Exists(path))
        return path;

    // Mostly only the last name is missing (a file about to be created) while its folder is
    // there as written: then only that name is looked for, not every folder on the way.
    {
        size_t end = path.size();
        // Trailing slashes are kept out of the last name and put back with substr(end):
        // "data/Foo/" looks for "Foo" in "data".
        while (end > 1 && path[end - 1] == '/')
            --end;
        const size_t slash = path.rfind('/', end - 1);
        // Doubled slashes, "." and ".." parts and names directly under the root take the longer
        // way below.
        if (slash != std::string::npos && slash > 0 && path.find("//") == std::string::npos &&
            path.find("/./") == std::string::npos && path.find("/../") == std::string::npos &&
            path.compare(0, 2, "./") != 0 && path.compare(0, 3, "../") != 0)
        {
            const std::string folder = path.substr(0, slash);
            const std::string last = path.substr(slash + 1, end - slash - 1);
            if (!last.empty() && last != "." && last != ".." && Exists(folder))
            {
                const std::string found = FindNoCase(folder, last);
                // A name that is not found stays as the caller wrote it, so a new file gets the
                // case that was asked for.
                return folder + "/" + (found.empty() ? last : found) + path.substr(end);
            }
        }
    }

    std::string out;
    size_t pos = 0;
    if (path[0] == '/')
    {
        out = "/";
        pos = 1;
    }
    bool resolving = true;
    // Builds the result one component at a time. With "data/maps" on disk, "DATA/Maps/x.das" grows
    // as "data/", then "data/maps/", and x.das is looked for in that folder.
    while (pos <= path.size())
    {
        size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        const std::string comp = path.substr(pos, end - pos);
        const bool last = end == path.size();
        if (!comp.empty())
        {
            std::string name = comp;
            if (resolving && comp != "." && comp != "..")
            {
                const std::string exact = out + comp;
                if (!Exists(exact))
                {
                    // The folder is handed over without its trailing slash, except for the root
                    // "/". An empty `out` means the current folder.
                    const std::string found = FindNoCase(out.empty() ? std::string() : out.substr(0, out.size() - (out.size() > 1 ? 1 : 0)), comp);
                    if (found.empty())
                        resolving = false; // the rest cannot exist either; keep it as given
                    else
                        name = found;
                }
            }
            out += name;
            if (!last)
                out += '/';
        }
        else if (!last && !out.empty() && out.back() != '/')
        {
            out += '/';
        }
        pos = end + 1;
    }
    // A trailing separator names the same folder; keep it as the caller wrote it.
    if (path.back() == '/' && (out.empty() || out.back() != '/'))
        out += '/';
    return out;
}

std::string NativePath(const char16_t* path)
{
    return NativePath(ToUtf8(path));
}

bool PathExists(const char16_t* path)
{
    const std::string p = NativePath(path);
    struct stat st;
    // stat follows links, so a dangling link does not count as existing here.
    return !p.empty() && ::stat(p.c_str(), &st) == 0;
}

bool IsFolder(const char16_t* path)
{
    const std::string p = NativePath(path);
    struct stat st;
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---- file handles ----------------------------------------------------------------------------

FileHandle CreateFile(const char16_t* path, uint32_t access, uint32_t disposition, AccessHint hint)
{
    const std::string p = NativePath(path);
    if (p.empty())
        return kInvalidFileHandle;
    // Keeps the descriptor from being inherited by a program started through exec.
    int flags = O_CLOEXEC;
    const bool read = (access & kGenericRead) != 0;
    const bool write = (access & kGenericWrite) != 0;
    if (read && write)
        flags |= O_RDWR;
    else if (write)
        flags |= O_WRONLY;
    else if (read)
        flags |= O_RDONLY;
    else
        return kInvalidFileHandle;
    switch (disposition)
    {
    // O_EXCL makes the test for an existing file and its creation one step, so two callers cannot
    // both create it.
    case kCreateNew: flags |= O_CREAT | O_EXCL; break;
    case kCreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case kOpenExisting: break;
    case kOpenAlways: flags |= O_CREAT; break;
    case kTruncateExisting:
        // Cutting a file to nothing needs write access, so a request without it is refused before
        // the file is opened.
        if (!write)
            return kInvalidFileHandle;
        flags |= O_TRUNC;
        break;
    default: return kInvalidFileHandle;
    }
    int fd;
    do
        fd = ::open(p.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return kInvalidFileHandle;
    struct stat st;
    // Linux opens a folder for reading without complaint, so the kind is checked on the open
    // descriptor.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    {
        // A folder is never a file here, as on the original system.
        ::close(fd);
        return kInvalidFileHandle;
    }
    // The hint only steers the system's read-ahead; a refusal changes nothing in the results, so
    // it is ignored.
    if (hint == AccessHint::Sequential)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    else if (hint == AccessHint::Random)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    // A number the system reuses must not keep the fault of the file that had it before.
    SetHandleFaulted(fd, write && IsWriteFaulted(p), !write && IsReadFaulted(p));
    return fd;
}

bool CloseHandle(FileHandle handle)
{
    // The marks go before the descriptor is closed. Once closed, the number can be given to a file
    // opened by another thread, and clearing it then would wipe that file's mark.
    if (handle >= 0)
        SetHandleFaulted(handle, false, false);
    return handle >= 0 && ::close(handle) == 0;
}

bool ReadFile(FileHandle handle, void* buffer, size_t count, size_t* done)
{
    if (done)
        *done = 0;
    // A null buffer is accepted only together with a count of zero.
    if (handle < 0 || (!buffer && count))
        return false;
    // A request for 4096 bytes delivers up to 2048, moves the file position by that much and
    // returns false; a request for 1 byte delivers none.
    if (IsReadFaultedHandle(handle))
    {
        // As a failing drive: part of the bytes arrive, the rest do not.
        ReadAll(handle, buffer, count / 2, done);
        return false;
    }
    return ReadAll(handle, buffer, count, done);
}

bool WriteFile(FileHandle handle, const void* buffer, size_t count, size_t* done)
{
    if (done)
        *done = 0;
    if (handle < 0 || (!buffer && count))
        return false;
    // The first half is really written, so the file holds a cut-off block as it would after a real
    // failure.
    if (IsFaultedHandle(handle))
    {
        // As a full disk: part of the bytes land, the rest do not.
        WriteAll(handle, buffer, count / 2, done);
        return false;
    }
    return WriteAll(handle, buffer, count, done);
}

int64_t SetFilePointer(FileHandle handle, int64_t distance, int method)
{
    if (handle < 0)
        return -1;
    int whence;
    switch (method)
    {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: return -1;
    }
    // A position past the end is allowed; the file grows only when something is written there.
    const off_t pos = ::lseek(handle, static_cast<off_t>(distance), whence);
    return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

int64_t GetFileSize(FileHandle handle)
{
    // Asks the descriptor for the size, which leaves the file position alone.
    struct stat st;
    if (handle < 0 || ::fstat(handle, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool SetEndOfFile(FileHandle handle)
{
    if (handle < 0)
        return false;
    // The current position becomes the file's length: at position 100 a file of 300 bytes is cut
    // to 100, and one of 50 bytes is filled up with zeros. The position itself stays.
    const off_t pos = ::lseek(handle, 0, SEEK_CUR);
    return pos >= 0 && ::ftruncate(handle, pos) == 0;
}

bool FlushFileBuffers(FileHandle handle)
{
    return handle >= 0 && ::fsync(handle) == 0;
}

// ---- whole files and folders -----------------------------------------------------------------

bool DeleteFile(const char16_t* path)
{
    const std::string p = NativePath(path);
    struct stat st;
    // lstat sees the link and not its target, so a link to a folder is deleted as a file and the
    // folder stays.
    if (p.empty() || ::lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return ::unlink(p.c_str()) == 0;
}

bool RemoveDirectory(const char16_t* path)
{
    const std::string p = NativePath(path);
    // rmdir removes only an empty folder, so the caller must clear it first.
    return !p.empty() && ::rmdir(p.c_str()) == 0;
}

bool CopyFile(const char16_t* existingPath, const char16_t* newPath, bool failIfExists)
{
    const std::string from = NativePath(existingPath);
    const std::string to = NativePath(newPath);
    // The fault is tested before the target is opened, because O_TRUNC would already have emptied
    // it.
    if (from.empty() || to.empty() || IsWriteFaulted(to))
        return false;
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode))
    {
        ::close(in);
        return false;
    }
    // A new target gets the source's permission bits less the process's umask; an existing one
    // keeps its own.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC),
                           st.st_mode & 0777);
    if (out < 0)
    {
        ::close(in);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;)
    {
        size_t got = 0;
        if (!ReadAll(in, buffer.data(), buffer.size(), &got))
        {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (!WriteAll(out, buffer.data(), got, nullptr))
        {
            ok = false;
            break;
        }
        // ReadAll comes back short only at the end of the file. 100000 bytes take one round of
        // 65536 and one of 34464, with no further call to find the end.
        if (got < buffer.size())
            break;
    }
    ::close(in);
    // Some file systems report a failed write only on close, so its result counts.
    if (::close(out) != 0)
        ok = false;
    return ok;
}

bool MovePath(const char16_t* existingPath, const char16_t* newPath, bool exchange)
{
    const std::string from = NativePath(existingPath);
    std::string to = NativePath(newPath);
    // NativePath keeps a trailing slash, and with it ParentOf would name the target itself instead
    // of its folder.
    while (to.size() > 1 && to.back() == '/')
        to.pop_back();
    if (from.empty() || to.empty())
        return false;
    // With both names present the kernel swaps them in one step, so neither is missing in between.
    // Without a target, an exchange becomes a plain move.
    if (exchange && Exists(to))
    {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0)
        {
            SyncFolder(ParentOf(to));
            return true;
        }
        return false;
    }
    // RENAME_NOREPLACE makes the kernel refuse an existing target, which a plain rename would
    // overwrite.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        return false;
    SyncFolder(ParentOf(to));
    return true;
}

CreateFolderResult CreateDirectory(const char16_t* path)
{
    std::string p = NativePath(path);
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (p.empty())
        return CreateFolderResult::Failed;
    if (::mkdir(p.c_str(), 0777) == 0)
        return CreateFolderResult::Created;
    // mkdir gives EEXIST for a plain file of that name too, so AlreadyExists does not prove that a
    // folder is there.
    return errno == EEXIST ? CreateFolderResult::AlreadyExists : CreateFolderResult::Failed;
}

bool ListFolder(const char16_t* folder, std::vector<FolderEntry>& entries)
{
    entries.clear();
    std::string p = NativePath(folder);
    // An empty path lists the current folder, whereas the calls that open or change a file refuse
    // it.
    if (p.empty())
        p = ".";
    DIR* dir = ::opendir(p.c_str());
    if (!dir)
        return false;
    // Entries are looked up relative to the open folder: the kernel then resolves one name per
    // entry instead of walking the whole path again, which is most of a listing's cost.
    const int folderFd = ::dirfd(dir);
    while (dirent* e = ::readdir(dir))
    {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st;
        if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // removed meanwhile
        FolderEntry entry;
        entry.name = FromUtf8(name);
        entry.link = S_ISLNK(st.st_mode);
        // A link reports what it points at, so that callers that follow links (resource folders)
        // keep doing so; a dangling link stays listed, so that a folder holding one can be emptied.
        struct stat target;
        if (entry.link && ::fstatat(folderFd, name, &target, 0) == 0)
            st = target;
        else if (entry.link)
            st.st_size = 0;
        // A time before 1970 is negative and would turn into a huge unsigned number, so it is
        // reported as 0.
        entry.lastWriteSeconds = st.st_mtim.tv_sec > 0 ? static_cast<uint64_t>(st.st_mtim.tv_sec) : 0;
        entry.lastWriteNanoseconds = st.st_mtim.tv_sec > 0 ? static_cast<uint32_t>(st.st_mtim.tv_nsec) : 0;
        entry.folder = S_ISDIR(st.st_mode);
        entry.size = entry.folder ? 0 : static_cast<uint64_t>(st.st_size);
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return true;
}

bool ReplaceFile(const std::string& nativePath, const void* data, size_t size)
{
    if (nativePath.empty() || nativePath.back() == '/' || IsWriteFaulted(nativePath))
        return false;
    // The new content is written beside the target, because rename works only within one file
    // system. Readers then see either the whole old file or the whole new one. mkostemp fills in
    // the X characters.
    std::string tmp = nativePath + ".tmpXXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // mkostemp gives access to the owner alone, so the replaced file's mode is carried over, or
    // 0644 is set for a new file.
    struct stat st;
    ::fchmod(fd, ::stat(nativePath.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    bool ok = WriteAll(fd, data, size, nullptr) && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(tmp.c_str(), nativePath.c_str()) == 0)
    {
        SyncFolder(ParentOf(nativePath));
        return true;
    }
    ::unlink(tmp.c_str());
    return false;
}

bool ReplaceFile(const char16_t* path, const void* data, size_t size)
{
    return ReplaceFile(NativePath(path), data, size);
}

bool ReadWholeFile(const std::string& nativePath, std::string& bytes, size_t maxSize)
{
    bytes.clear();
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // The kind and the size are checked before any memory is taken; folders, pipes and devices are
    // refused.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= maxSize;
    if (ok)
    {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        ok = ReadAll(fd, bytes.data(), bytes.size(), &got);
        // The file may have shrunk since its size was read, so the text is cut to the bytes that
        // arrived.
        bytes.resize(got);
    }
    ::close(fd);
    return ok;
}

// ---- folder watch ----------------------------------------------------------------------------

// The process's one notification instance and the watches on it. A folder opened twice gets the
// same watch number from the system: the number stays until the last of its watchers closes.
struct WatchHub
{
    // Also guards the pending list and position of each FolderWatch, since a read made for one
    // watch fills the lists of others.
    std::mutex lock;
    int fd = -1;
    bool unavailable = false;
    // Plain pointers, not owned. A watch must take itself out through Close before it is
    // destroyed.
    std::unordered_map<int, std::vector<FolderWatch*>> watchers;

    static WatchHub& Get()
    {
        // Never destroyed: watches held by objects that outlive the statics still close cleanly.
        static WatchHub* hub = new WatchHub;
        return *hub;
    }

    // Reads every event waiting on the instance and hands each to the watchers of its folder.
    void Drain()
    {
        // The caller must hold `lock`. The instance does not block, so reading until it is empty
        // cannot hang.
        if (fd < 0)
            return;
        alignas(inotify_event) char raw[16384];
        for (;;)
        {
            const ssize_t n = ::read(fd, raw, sizeof raw);
            if (n <= 0)
            {
                if (n < 0 && errno == EINTR)
                    continue;
                return; // EAGAIN: nothing more now
            }
            ssize_t off = 0;
            while (off + static_cast<ssize_t>(sizeof(inotify_event)) <= n)
            {
                inotify_event ev;
                std::memcpy(&ev, raw + off, sizeof ev);
                const char* name = raw + off + sizeof(inotify_event);
                // ev.len includes zero padding after the name, so the real length is measured:
                // "a.txt" padded to 16 bytes gives 5.
                const size_t nameBytes = ::strnlen(name, std::min<size_t>(ev.len, n - off - sizeof(inotify_event)));
                off += static_cast<ssize_t>(sizeof(inotify_event) + ev.len);
                // The overflow event belongs to no single folder, so it must be handled before the
                // lookup by watch number.
                if (ev.mask & IN_Q_OVERFLOW)
                {
                    // Events were lost: every folder may have changed.
                    for (auto& [wd, list] : watchers)
                        for (FolderWatch* watch : list)
                            watch->m_pending.push_back(FolderWatch::Change{FolderWatch::kModified, {}});
                    continue;
                }
                const auto found = watchers.find(ev.wd);
                if (found == watchers.end())
                    continue; // a watch closed meanwhile
                for (FolderWatch* watch : found->second)
                    watch->Queue(ev.mask, ev.cookie, name, nameBytes);
            }
        }
    }
};

FolderWatch::~FolderWatch()
{
    // Takes this object out of the hub, which would otherwise queue changes onto a destroyed
    // watch.
    Close();
}

void FolderWatch::SetUnavailable(bool unavailable)
{
    WatchHub& hub = WatchHub::Get();
    std::lock_guard<std::mutex> guard(hub.lock);
    // Only later calls of Open look at this; watches that are already open go on.
    hub.unavailable = unavailable;
}

bool FolderWatch::Open(const char16_t* folder, int* error)
{
    // Opening again drops the old watch and its unread changes, also when the new folder then
    // fails.
    Close();
    const std::string p = NativePath(folder);
    const auto fail = [error](int code) {
        if (error)
            *error = code;
        return false;
    };
    if (p.empty())
        return fail(ENOENT);
    WatchHub& hub = WatchHub::Get();
    std::lock_guard<std::mutex> guard(hub.lock);
    if (hub.unavailable)
        return fail(EMFILE);
    if (hub.fd < 0)
    {
        hub.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (hub.fd < 0)
            return fail(errno);
    }
    // IN_ONLYDIR makes the system refuse anything but a folder. Each watch uses the same mask,
    // because adding one folder again replaces the mask its earlier watchers rely on.
    const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB | IN_ONLYDIR;
    const int wd = ::inotify_add_watch(hub.fd, p.c_str(), mask);
    if (wd < 0)
        return fail(errno);
    // Events already queued for this number belong to whoever watched it before.
    hub.Drain();
    hub.watchers[wd].push_back(this);
    m_wd = wd;
    return true;
}

void FolderWatch::Close()
{
    WatchHub& hub = WatchHub::Get();
    std::lock_guard<std::mutex> guard(hub.lock);
    if (m_wd >= 0)
    {
        const auto found = hub.watchers.find(m_wd);
        if (found != hub.watchers.end())
        {
            // Only this object leaves the list; the system's watch is removed when no other object
            // uses the same number.
            std::erase(found->second, this);
            if (found->second.empty())
            {
                hub.watchers.erase(found);
                // Fails harmlessly when the system dropped the watch already (folder removed).
                ::inotify_rm_watch(hub.fd, m_wd);
            }
        }
    }
    m_wd = -1;
    m_pending.clear();
    m_next = 0;
    m_lastMoveCookie = 0;
}

void FolderWatch::Queue(uint32_t mask, uint32_t cookie, const char* name, size_t nameBytes)
{
    if (nameBytes == 0)
        return; // an event of the folder itself
    uint32_t action;
    if (mask & IN_CREATE)
        action = kAdded;
    else if (mask & IN_DELETE)
        action = kRemoved;
    else if (mask & IN_MOVED_FROM)
        action = kRenamedOldName;
    else if (mask & IN_MOVED_TO)
        action = (cookie != 0 && cookie == m_lastMoveCookie) ? kRenamedNewName : kAdded;
    else if (mask & (IN_MODIFY | IN_ATTRIB))
        action = kModified;
    else
        return;
    // A move within the folder arrives as two events with one cookie. Cookie 7 on "a" and then on
    // "b" gives kRenamedOldName and kRenamedNewName; a move-in with cookie 9 gives kAdded. Any
    // other queued event in between resets the cookie and breaks the pair.
    m_lastMoveCookie = (mask & IN_MOVED_FROM) ? cookie : 0;
    m_pending.push_back(Change{action, FromUtf8(std::string_view(name, nameBytes))});
}

bool FolderWatch::HasChanges()
{
    WatchHub& hub = WatchHub::Get();
    std::lock_guard<std::mutex> guard(hub.lock);
    if (m_wd < 0)
        return false;
    // m_next is the first change not yet taken. The system is asked only when the own list is used
    // up; a read made for another watch may have filled it already.
    if (m_next >= m_pending.size())
    {
        m_pending.clear();
        m_next = 0;
        hub.Drain();
    }
    return m_next < m_pending.size();
}

uint32_t FolderWatch::TakeChanges(uint8_t* buffer, uint32_t size)
{
    // HasChanges takes and releases the hub's lock itself, so it must run before the guard below;
    // locking the mutex twice in one thread would hang.
    if (!buffer || !HasChanges())
        return 0;
    std::lock_guard<std::mutex> guard(WatchHub::Get().lock);
    // Writes single bytes, lowest first, so the caller's buffer needs no alignment.
    auto put32 = [](uint8_t* p, uint32_t v) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        p[3] = static_cast<uint8_t>(v >> 24);
    };
    uint32_t used = 0;
    uint32_t lastRecord = 0;
    bool any = false;
    while (m_next < m_pending.size())
    {
        const Change& c = m_pending[m_next];
        const uint64_t nameBytes = c.name.size() * 2ull;
        // Twelve bytes of header plus the name, rounded up to a multiple of 4: "a.txt" takes 12 +
        // 10 = 22, rounded to 24, and the last 2 bytes are zeroed below.
        const uint64_t recordBytes = (12 + nameBytes + 3) & ~uint64_t(3);
        // A record is never split. One that does not fit stays pending for the next call, and the
        // result is 0 when not even the first fits.
        if (used + recordBytes > size)
            break;
        uint8_t* rec = buffer + used;
        // The first word is the distance to the next record. It stays 0 in the last one, which is
        // how a reader finds the end.
        put32(rec, 0);
        put32(rec + 4, c.action);
        put32(rec + 8, static_cast<uint32_t>(nameBytes));
        for (size_t i = 0; i < c.name.size(); ++i)
        {
            rec[12 + 2 * i] = static_cast<uint8_t>(c.name[i]);
            rec[13 + 2 * i] = static_cast<uint8_t>(c.name[i] >> 8);
        }
        for (uint64_t i = 12 + nameBytes; i < recordBytes; ++i)
            rec[i] = 0;
        // Now that another record follows, the previous one gets its distance: after a first
        // record of 24 bytes, 24 - 0 is written at the start of the buffer.
        if (any)
            put32(buffer + lastRecord, used - lastRecord);
        lastRecord = used;
        used += static_cast<uint32_t>(recordBytes);
        any = true;
        ++m_next;
    }
    return used;
}
}
