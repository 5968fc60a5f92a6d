/*
 * Fills the memory counters of the calling process from the lines of /proc/self/status, or from a
 * record that a test has set. The test record and the highest VmData figure seen so far share one
 * state behind a mutex. A call looks for the test record first and reads the kernel's file only
 * when there is none. The lock is not held during that reading, only while the shared state is
 * touched.
 */
#include "platform/win32/ProcessMemory.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

namespace Win32
{
static_assert(sizeof(ProcessMemoryCounters) == 72);

namespace
{
struct ProcessMemoryState
{
    std::mutex lock;
    std::optional<ProcessMemoryCounters> fixed;
    uint64_t peakPagefile = 0;
};

ProcessMemoryState& ProcessMemory()
{
    // Built on first use, so a call made while other static objects are being constructed finds it
    // ready.
    static ProcessMemoryState state;
    return state;
}

// "VmRSS:	  123456 kB": the figure in bytes; false when the line names no kilobytes.
bool ProcessMemoryKilobytes(const std::string& line, uint64_t& bytes)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos || line.find("kB", colon) == std::string::npos)
        return false;
    char* end = nullptr;
    const unsigned long long kilobytes = std::strtoull(line.c_str() + colon + 1, &end, 10);
    // strtoull leaves end at its starting point when it finds no digits, which tells a missing
    // number from a real 0.
    if (end == line.c_str() + colon + 1)
        return false;
    bytes = static_cast<uint64_t>(kilobytes) * 1024u;
    return true;
}
}

bool GetProcessMemoryInfo(ProcessMemoryCounters& counters, uint32_t size)
{
    if (size < sizeof(ProcessMemoryCounters))
        return false;
    ProcessMemoryState& state = ProcessMemory();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.fixed)
        {
            counters = *state.fixed;
            counters.size = sizeof(ProcessMemoryCounters);
            return true;
        }
    }
    std::ifstream status("/proc/self/status");
    ProcessMemoryCounters read;
    bool resident = false;
    bool data = false;
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("VmRSS:", 0) == 0)
            resident = ProcessMemoryKilobytes(line, read.workingSetSize);
        else if (line.rfind("VmHWM:", 0) == 0)
            ProcessMemoryKilobytes(line, read.peakWorkingSetSize);
        else if (line.rfind("VmData:", 0) == 0)
            data = ProcessMemoryKilobytes(line, read.pagefileUsage);
    }
    // VmHWM may be absent, as its peak is raised to the resident size below. Without VmRSS or
    // VmData the caller's record stays untouched.
    if (!resident || !data)
        return false;
    read.peakWorkingSetSize = std::max(read.peakWorkingSetSize, read.workingSetSize);
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // The peak advances only when this function is called: readings of 10, 30 and 20 MB report
        // peaks of 10, 30 and 30 MB.
        state.peakPagefile = std::max(state.peakPagefile, read.pagefileUsage);
        read.peakPagefileUsage = state.peakPagefile;
    }
    counters = read;
    return true;
}

void ProcessMemoryControl::Set(std::optional<ProcessMemoryCounters> counters)
{
    ProcessMemoryState& state = ProcessMemory();
    std::lock_guard<std::mutex> guard(state.lock);
    state.fixed = counters;
}
}
