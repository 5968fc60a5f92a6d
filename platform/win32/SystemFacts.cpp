/*
 * Answers questions about the system version, the media center metric and free disk space from
 * settings made through SystemFactsControl. All of them sit in one state behind one mutex. Only
 * disk space falls back on the real machine when nothing is set.
 */
#include "platform/win32/SystemFacts.h"

#include <mutex>

#include <sys/statvfs.h>

namespace Win32
{
static_assert(sizeof(OsVersionInfoEx) == 156);

namespace
{
struct SystemFactsState
{
    std::mutex lock;
    std::optional<OsVersionInfoEx> version;
    bool mediaCenter = false;
    std::optional<uint64_t> freeSpace;
};

SystemFactsState& SystemFacts()
{
    static SystemFactsState state;
    return state;
}
}

bool GetVersionEx(OsVersionInfoEx& info)
{
    // The caller fills in `size` before the call; any other value than 156 is refused and the
    // record left as it was.
    if (info.size != sizeof(OsVersionInfoEx))
        return false;
    SystemFactsState& state = SystemFacts();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.version)
        return false;
    info = *state.version;
    return true;
}

int32_t GetSystemMetrics(int32_t index)
{
    SystemFactsState& state = SystemFacts();
    std::lock_guard<std::mutex> guard(state.lock);
    return index == kSmMediaCenter && state.mediaCenter ? 1 : 0;
}

bool GetDiskFreeSpaceEx(const char* folder, uint64_t* freeToCaller, uint64_t* totalBytes, uint64_t* totalFree)
{
    uint64_t caller = 0;
    uint64_t total = 0;
    uint64_t free = 0;
    bool fixed = false;
    {
        SystemFactsState& state = SystemFacts();
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.freeSpace)
        {
            // A set amount stands for all three figures and the folder is not looked at.
            caller = total = free = *state.freeSpace;
            fixed = true;
        }
    }
    if (!fixed)
    {
        struct statvfs facts = {};
        // A null or empty folder asks about the current directory.
        if (::statvfs(folder && folder[0] ? folder : ".", &facts) != 0)
            return false;
        // Block counts are in fragment units; the block size steps in when that is 0. With
        // 4096-byte units, 1000 available blocks give 4096000 bytes.
        const uint64_t unit = facts.f_frsize ? facts.f_frsize : facts.f_bsize;
        caller = uint64_t(facts.f_bavail) * unit;
        total = uint64_t(facts.f_blocks) * unit;
        free = uint64_t(facts.f_bfree) * unit;
    }
    if (freeToCaller)
        *freeToCaller = caller;
    if (totalBytes)
        *totalBytes = total;
    if (totalFree)
        *totalFree = free;
    return true;
}

void SystemFactsControl::SetVersion(const OsVersionInfoEx* info)
{
    SystemFactsState& state = SystemFacts();
    std::lock_guard<std::mutex> guard(state.lock);
    state.version.reset();
    if (info)
        state.version = *info;
}

void SystemFactsControl::SetMediaCenter(bool mediaCenter)
{
    SystemFactsState& state = SystemFacts();
    std::lock_guard<std::mutex> guard(state.lock);
    state.mediaCenter = mediaCenter;
}

void SystemFactsControl::SetFreeSpace(std::optional<uint64_t> bytes)
{
    SystemFactsState& state = SystemFacts();
    std::lock_guard<std::mutex> guard(state.lock);
    state.freeSpace = bytes;
}

// Each setter takes the mutex itself, so holding it here would deadlock; another thread may see a
// partly reset state.
void SystemFactsControl::Reset()
{
    SetVersion(nullptr);
    SetMediaCenter(false);
    SetFreeSpace(std::nullopt);
}
}
