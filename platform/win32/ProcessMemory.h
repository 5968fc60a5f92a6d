#pragma once
// Stands in for the process memory counters (GetProcessMemoryInfo with PROCESS_MEMORY_COUNTERS)
// of the calling process, read from the kernel's /proc/self/status: the working set is the
// resident size (VmRSS, its peak VmHWM), the page-file use the private data the process has
// committed (VmData), its peak the largest use this process has been told of.
// ProcessMemoryControl sets the counters for tests.
// Left out: other processes, the page-fault count and the pool quotas (read as 0).

#include <cstdint>
#include <optional>

namespace Win32
{
// PROCESS_MEMORY_COUNTERS of a 64-bit process; `size` names the record's size, 72.
struct ProcessMemoryCounters
{
    uint32_t size = 72;
    uint32_t pageFaultCount = 0;
    uint64_t peakWorkingSetSize = 0;
    uint64_t workingSetSize = 0;
    uint64_t quotaPeakPagedPoolUsage = 0;
    uint64_t quotaPagedPoolUsage = 0;
    uint64_t quotaPeakNonPagedPoolUsage = 0;
    uint64_t quotaNonPagedPoolUsage = 0;
    uint64_t pagefileUsage = 0;
    uint64_t peakPagefileUsage = 0;
};

// The calling process's counters, in bytes; false for a record size below 72 or when the kernel
// does not say.
bool GetProcessMemoryInfo(ProcessMemoryCounters& counters, uint32_t size);

class ProcessMemoryControl
{
public:
    // Fixed counters for every call; nullopt returns to the kernel's.
    static void Set(std::optional<ProcessMemoryCounters> counters);
};
}
