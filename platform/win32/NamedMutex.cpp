/*
 * Builds mutexes between processes out of flock on files in a folder private to the user.
 * CreateNamedMutex checks the name, gets the folder from GetLockFolder and opens the file, but
 * does not take the lock. WaitForMutex takes it, ReleaseMutex gives it back with the file still
 * open, and CloseMutex ends the handle, which is the plain file descriptor.
 */
#include "platform/win32/NamedMutex.h"

#include "platform/win32/WideText.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace Win32
{
namespace
{
// A folder that exists (or was just made with 0700), is a real folder and not a link, belongs to
// this user and lets no one else write into it.
bool IsPrivateFolder(const std::string& path)
{
    // An existing folder is fine here, as the checks below judge it like a new one. Only the last
    // part of the path is created, so the parent must exist.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    // lstat rather than stat, so that a link is seen as a link and refused.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // Mode 0755 passes, while 0775 fails for its group write bit.
    return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The name becomes a file name, so the missing '/' keeps it inside the lock folder, and the ban on
// a leading dot rules out "." and "..".
bool IsSafeName(std::u16string_view name)
{
    if (name.empty() || name.size() > 64 || name.front() == u'.')
        return false;
    for (char16_t c : name)
    {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                        c == u'_' || c == u'-' || c == u'.';
        if (!ok)
            return false;
    }
    return true;
}
}

std::string GetLockFolder()
{
    // An explicit folder is final: if it fails the check the result is empty, with no fall back to
    // the others. A failing runtime folder, in contrast, leads on to the temporary one.
    if (const char* dir = std::getenv("QM_LOCK_DIR"); dir && *dir)
        return IsPrivateFolder(dir) ? std::string(dir) : std::string();
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    {
        const std::string folder = std::string(runtime) + "/quellmoor";
        if (IsPrivateFolder(folder))
            return folder;
    }
    std::error_code ec;
    std::string temp = std::filesystem::temp_directory_path(ec).string();
    if (ec || temp.empty())
        temp = "/tmp";
    // The user id keeps users apart in a shared temporary folder: id 1000 with /tmp gives
    // /tmp/quellmoor-1000.
    const std::string folder = temp + "/quellmoor-" + std::to_string(::geteuid());
    return IsPrivateFolder(folder) ? folder : std::string();
}

MutexHandle CreateNamedMutex(const char16_t* name)
{
    if (!name || !IsSafeName(name))
        return kInvalidMutexHandle;
    const std::string folder = GetLockFolder();
    if (folder.empty())
        return kInvalidMutexHandle;
    const std::string path = folder + "/" + ToUtf8(name) + ".lock";
    int fd;
    do
    {
        // Each call opens the file anew, and flock counts each such opening as a separate holder,
        // even within one process.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd >= 0 ? fd : kInvalidMutexHandle;
}

bool WaitForMutex(MutexHandle handle, int timeoutMs)
{
    if (handle < 0)
        return false;
    if (timeoutMs < 0)
    {
        int rc;
        do
        {
            rc = ::flock(handle, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        return rc == 0;
    }
    // flock has no time-out of its own: retry a non-blocking take until the time is up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        // The take comes before the look at the clock, so a time-out of 0 still makes one attempt.
        if (::flock(handle, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool ReleaseMutex(MutexHandle handle)
{
    return handle >= 0 && ::flock(handle, LOCK_UN) == 0;
}

bool CloseMutex(MutexHandle handle)
{
    // The handle must not be used afterwards: the system may give the same number to the next file
    // opened.
    return handle >= 0 && ::close(handle) == 0;
}
}
