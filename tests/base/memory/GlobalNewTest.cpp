/*
 * Exercises global new and delete and the YDPrivate allocation functions in the running process,
 * judging them by the addresses, recorded sizes and null results they give back. Memory taken with
 * new is queried through YDPrivate::GetAllocationSize, which ties the operators to that allocator.
 * The ProcessPools tests read pool statistics around allocations made under a ScopedPool, so they
 * depend on the calling thread's pool stack. They are compiled only when QM_SYSTEM_HEAP is zero.
 * The last test has several threads allocate and free at once.
 */
#include "base/memory/Allocation.h"
#include "base/memory/YDStringAlloc.h"
#include "tests/base/memory/PoolTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace
{
// An alignment of 64 is above what plain new promises on the usual platforms, so new and delete
// expressions on this type pick the std::align_val_t overloads.
struct alignas(64) CacheLine
{
    unsigned char bytes[64];
};

// Too large for any pool and for the 32-bit sizes of the allocator.
constexpr size_t kHuge = size_t(1) << 40;

// Keeps the optimiser from pairing a new with its delete and removing both.
void* volatile g_sink;

TEST(GlobalNew, EveryFormServesAndReleasesThroughTheEngineAllocator)
{
    auto* one = new CacheLine;
    auto* many = new CacheLine[3];
    auto* quiet = new (std::nothrow) CacheLine;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(one) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(many) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(quiet) % 64, 0u);
    delete one;
    delete[] many;
    delete quiet;

    auto* text = new char[37];
    // The size reported is the 37 bytes asked for, not a rounded block size. An array of char has
    // no element count stored in front, so the pointer is the start of the allocation.
    EXPECT_EQ(YDPrivate::GetAllocationSize(text), 37u);
    delete[] text;

    // Zero bytes still give distinct live pointers.
    void* a = ::operator new(0);
    void* b = ::operator new(0);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    ::operator delete(a);
    ::operator delete(b, size_t(0));

    // Strings of 200 characters do not fit a string object's internal buffer, so the copies each
    // take memory from global new.
    std::vector<std::string> strings(100, std::string(200, 'x'));
    EXPECT_EQ(strings[99][199], 'x');
}

TEST(GlobalNew, NothrowFormsAndTheEngineAllocatorReturnNullWhenNothingCanServe)
{
    EXPECT_EQ(::operator new(kHuge, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](kHuge, std::nothrow), nullptr);
    EXPECT_EQ(::operator new(kHuge, std::align_val_t(64), std::nothrow), nullptr);
    EXPECT_EQ(YDPrivate::Allocate(kHuge), nullptr);
    EXPECT_EQ(YDPrivate::Allocate(0x100000000ull), nullptr); // would wrap to 0 in 32 bits
    EXPECT_EQ(YDPrivate::Allocate(0), nullptr);
    EXPECT_EQ(YDPrivate::Reallocate(nullptr, 0), nullptr);
}

TEST(GlobalNewDeathTest, PlainNewLogsTheSizeAndAbortsInsteadOfReturningNull)
{
    // 1 << 40 is 1099511627776, the number expected in the message. The statement runs in a child
    // process, so the abort leaves the test run itself alive.
    EXPECT_DEATH(g_sink = ::operator new(kHuge), "Out of memory: 1099511627776 bytes");
    EXPECT_DEATH(g_sink = new char[kHuge], "Out of memory");
    EXPECT_DEATH(g_sink = ::operator new(kHuge, std::align_val_t(32)), "Out of memory");
}

TEST(EngineAllocator, ReallocateKeepsContentsAndAllocateInPoolRestoresTheStack)
{
    auto* p = static_cast<char*>(YDPrivate::Allocate(10));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "abcdefghij", 10);
    p = static_cast<char*>(YDPrivate::Reallocate(p, 4000));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "abcdefghij", 10), 0);
    EXPECT_EQ(YDPrivate::GetAllocationSize(p), 4000u);
    YDPrivate::Free(p);
    YDPrivate::Free(nullptr);
    EXPECT_EQ(YDPrivate::GetAllocationSize(nullptr), 0u);

    // The first argument is a power of two, not a byte count: 12 asks for 2^12 = 4096-byte
    // alignment, and 100 is the size.
    void* aligned = YDPrivate::AllocateAligned(12, 100);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 4096, 0u);
    YDPrivate::Free(aligned);

    void* tagged = YDPrivate::AllocateInPool(30, YDPrivate::PoolIdStrings, u"YDSTRINGALLOC", __LINE__);
    EXPECT_NE(tagged, nullptr);
    // The pool id given to AllocateInPool holds for that one call; afterwards the thread's current
    // pool is the Main Pool again.
    EXPECT_EQ(YDPrivate::GetCurrentPoolId(), YDPrivate::PoolIdMain);
    YDPrivate::Free(tagged);
}

TEST(EngineAllocator, StringAllocatorServesStandardContainers)
{
    using Text = std::basic_string<char16_t, std::char_traits<char16_t>, YDBase::YDSTRINGALLOC<char16_t>>;
    Text text(u"a text long enough to need a buffer of its own");
    text += text;
    EXPECT_EQ(text.size(), 92u);
    // capacity() leaves out the terminator, hence the added 1; the factor 2 is the size of a
    // char16_t.
    EXPECT_EQ(YDPrivate::GetAllocationSize(text.data()), (text.capacity() + 1) * 2);
    EXPECT_EQ(YDBase::YDSTRINGALLOC<char16_t>::TryAllocate(kHuge), nullptr);
}

#if !QM_SYSTEM_HEAP
// The process-wide pools (a build on the C heap has none).
TEST(ProcessPools, TheThreadsPoolStackPlacesEveryNew)
{
    uint32_t used = 0, size = 0;
    char16_t name[64];
    ASSERT_TRUE(YDPrivate::GetPoolStatistics(&used, &size, name, 0));
    EXPECT_EQ(std::u16string(name), u"Main Pool");
    // The whole budget is 0x35200000 bytes (850 MiB) and Strings takes 0x3700000 (55 MiB), which
    // leaves 795 MiB here.
    EXPECT_EQ(size, 0x35200000u - 0x3700000u);
    ASSERT_TRUE(YDPrivate::GetPoolStatistics(&used, &size, name, 1));
    EXPECT_EQ(size, 0x3700000u);
    EXPECT_FALSE(YDPrivate::GetPoolStatistics(&used, &size, name, 2));
    EXPECT_FALSE(YDPrivate::GetPoolStatistics(&used, &size, name, 3));
    // Index -1 asks for the total over the pools, and the name buffer may then be null.
    ASSERT_TRUE(YDPrivate::GetPoolStatistics(&used, &size, nullptr, -1));
    EXPECT_EQ(size, 0x35200000u);

    const auto stringsUsed = [] {
        uint32_t u = 0, s = 0;
        YDPrivate::GetPoolStatistics(&u, &s, nullptr, YDPrivate::PoolIdStrings);
        return u;
    };
    struct Case
    {
        size_t size;
        uint32_t stringsGrowth;
    };
    // 50 bytes take a small string block of 120 bytes, and 1000 bytes a large one of 1560. 1536
    // bytes are just too many for Strings, so the Main Pool serves them and the Strings figure
    // stays put.
    for (const Case& c : {Case{50, 120}, Case{1000, 1560}, Case{1536, 0}})
    {
        SCOPED_TRACE(c.size);
        const uint32_t before = stringsUsed();
        char* p;
        {
            // The scope closes before the figures are compared, so that whatever the checks
            // allocate is not placed in Strings. The delete below runs outside it too: a block
            // goes back to the pool that owns it, whatever the stack says.
            YDPrivate::ScopedPool scope(YDPrivate::PoolIdStrings);
            p = new char[c.size];
            g_sink = p;
        }
        EXPECT_EQ(stringsUsed() - before, c.stringsGrowth);
        delete[] p;
        EXPECT_EQ(stringsUsed(), before);
    }
    {
        YDPrivate::ScopedPool scope(YDPrivate::PoolIdStreamingMain);
        // A pool without memory gives null at once; the Main Pool is not tried.
        EXPECT_EQ(::operator new(16, std::nothrow), nullptr);
    }

    // An address the pools never gave out is ignored.
    char local[64];
    YDPrivate::Free(local + 16);
    EXPECT_EQ(YDPrivate::Reallocate(local, 8), nullptr);
}

TEST(ProcessPools, UsageDumpsGoToTheDumpOutput)
{
    PoolTest::DumpCapture capture;
    YDPrivate::DumpPools(-1, 4);
    const std::u16string text = capture.Take();
    EXPECT_NE(text.find(u"\nPool: Main Pool\nMemory Used: "), std::u16string::npos) << PoolTest::Narrow(text);
    EXPECT_NE(text.find(u"\nString Pool: Strings\n"), std::u16string::npos);
}
#endif

TEST(EngineAllocator, ManyThreadsAllocateAndFreeConcurrently)
{
    constexpr int kThreads = 4;
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([t, &failures] {
            std::vector<std::unique_ptr<unsigned char[]>> mine(64);
            std::vector<size_t> sizes(64, 0);
            for (int i = 0; i < 20000; ++i)
            {
                // 7 and 64 share no factor, so 64 successive steps visit each slot once. For t = 1
                // and i = 3 the slot is 22, the new size 16 + 410 = 426 and the fill byte 23.
                const size_t slot = (i * 7 + t) % 64;
                for (size_t k = 0; k < sizes[slot]; ++k)
                    failures[t] += mine[slot][k] != static_cast<unsigned char>(slot + t);
                sizes[slot] = 16 + (i * 131 + t * 17) % 1024;
                // The new array is allocated before reset deletes the old one, so both are live
                // for a moment and must not overlap.
                mine[slot].reset(new unsigned char[sizes[slot]]);
                std::memset(mine[slot].get(), static_cast<int>(slot + t), sizes[slot]);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0);
}
}
