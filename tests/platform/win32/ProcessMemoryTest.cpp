/*
 * Checks the process memory counters against real use and against fixed figures. It reads the
 * kernel's numbers, maps and fills a block to see them grow, then sets a record of its own and
 * removes it again.
 */
#include "platform/win32/ProcessMemory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>

TEST(Win32ProcessMemory, TheCountersAreTheKernelsUnlessATestSetsThem)
{
    Win32::ProcessMemoryCounters counters;
    EXPECT_FALSE(Win32::GetProcessMemoryInfo(counters, 40)) << "a record too small for the counters";
    ASSERT_TRUE(Win32::GetProcessMemoryInfo(counters, sizeof counters));
    // The size of the 64-bit Windows record: two 4-byte fields and eight 8-byte ones, 8 + 64 = 72.
    EXPECT_EQ(counters.size, 72u);
    EXPECT_GT(counters.workingSetSize, 0u);
    EXPECT_GE(counters.peakWorkingSetSize, counters.workingSetSize);
    EXPECT_GT(counters.pagefileUsage, 0u);
    EXPECT_GE(counters.peakPagefileUsage, counters.pagefileUsage);
    EXPECT_EQ(counters.workingSetSize % 1024, 0u) << "the kernel counts in kilobytes";

    // Private memory that is mapped and written to is committed and resident: both grow with it.
    const uint64_t committed = counters.pagefileUsage;
    constexpr size_t kBlock = 64u << 20;
    void* block = ::mmap(nullptr, kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    // Mapping alone makes no page resident; writing to the whole block does.
    std::memset(block, 1, kBlock);
    ASSERT_TRUE(Win32::GetProcessMemoryInfo(counters, sizeof counters));
    EXPECT_GE(counters.pagefileUsage, committed + kBlock);
    EXPECT_GE(counters.workingSetSize, kBlock);
    ::munmap(block, kBlock);

    Win32::ProcessMemoryCounters fixed;
    // 1000 is no multiple of 1024, so it cannot be taken for a kernel figure.
    fixed.workingSetSize = 1000;
    fixed.pagefileUsage = 234;
    Win32::ProcessMemoryControl::Set(fixed);
    ASSERT_TRUE(Win32::GetProcessMemoryInfo(counters, sizeof counters));
    EXPECT_EQ(counters.workingSetSize + counters.pagefileUsage, 1234u);
    // Without this the fixed record would go on answering for the rest of the process.
    Win32::ProcessMemoryControl::Set(std::nullopt);
    ASSERT_TRUE(Win32::GetProcessMemoryInfo(counters, sizeof counters));
    EXPECT_GT(counters.workingSetSize, 1000u);
}
