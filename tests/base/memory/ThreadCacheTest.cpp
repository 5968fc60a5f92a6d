// The per-thread caches of the Main Pool and the Strings pool seen from outside: blocks that move between threads, figures
// and leak listings that ignore what is cached, second frees, and (in an AddressSanitizer build)
// writes past a pooled block.
#include "base/memory/Allocation.h"
#include "base/memory/Poison.h"
#include "base/memory/Pool.h"
#include "base/memory/ThreadCache.h"
#include "tests/base/memory/PoolTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace
{
#if !QM_SYSTEM_HEAP
uint32_t MainPoolUsed()
{
    uint32_t used = 0, size = 0;
    YDPrivate::GetPoolStatistics(&used, &size, nullptr, YDPrivate::PoolIdMain);
    return used;
}

// Lines of a listing of the blocks allocated since the last mark whose requested size is `size`.
size_t ListedSinceMark(uint32_t size)
{
    PoolTest::DumpCapture capture(1 << 20);
    YDPrivate::DumpPools(YDPrivate::PoolIdMain, YDPrivate::Pool::DumpSinceMark);
    const std::string digits = std::to_string(size);
    const std::u16string needle = u", requested " + std::u16string(digits.begin(), digits.end()) + u",";
    size_t count = 0;
    for (const std::u16string& line : capture.LinesStartingWith(u"BLOCK, "))
        count += line.find(needle) < line.find(u", size ");
    return count;
}

TEST(ThreadCaches, BlocksFreedOnAnotherThreadGoBackToTheirPoolAndFiguresCountOnlyLiveBlocks)
{
    constexpr size_t kBlocks = 200;
    // A size no other code of the program asks for, so the listings can be counted.
    constexpr uint32_t kSize = 777;
    std::vector<void*> blocks;
    blocks.reserve(kBlocks);
    std::promise<void> freed;
    std::promise<void> finish;
    std::future<void> freedSeen = freed.get_future();
    std::shared_future<void> finishSeen = finish.get_future().share();

    YDPrivate::DumpPools(YDPrivate::PoolIdMain, YDPrivate::Pool::DumpMark);
    const uint32_t before = MainPoolUsed();

    std::thread taker([&] {
        for (size_t i = 0; i < kBlocks; ++i)
            blocks.push_back(::operator new(kSize));
    });
    taker.join();
    // The taker has ended; its blocks are live and listed as allocated since the mark.
    const uint32_t live = MainPoolUsed();
    EXPECT_GE(live - before, kBlocks * (kSize + YDPrivate::Pool::Overhead));
    EXPECT_EQ(ListedSinceMark(kSize), kBlocks);

    // A thread that frees them and stays alive: its cache holds them, yet they count as free.
    std::thread freer([&] {
        for (void* p : blocks)
            ::operator delete(p);
        freed.set_value();
        finishSeen.wait();
    });
    freedSeen.wait();
    // Live beside what the test began with: the running thread's own state; never one of the
    // cached blocks.
    EXPECT_LT(MainPoolUsed(), before + kSize);
    EXPECT_EQ(ListedSinceMark(kSize), 0u);
    finish.set_value();
    freer.join();
    EXPECT_LT(MainPoolUsed(), before + kSize);

    // Taken and given back again across threads, the pool's chain stays whole.
    std::thread again([&] {
        for (void*& p : blocks)
            p = ::operator new(kSize);
    });
    again.join();
    for (void* p : blocks)
        ::operator delete(p);
    EXPECT_LT(MainPoolUsed(), before + kSize);
    EXPECT_EQ(ListedSinceMark(kSize), 0u);
}

TEST(ThreadCaches, ASecondFreeOfACachedBlockIsRefused)
{
    // Through the plain free, which reads the size from the block, and the sized one, which
    // brings it along.
    const struct
    {
        const char* form;
        void (*free)(void*);
    } forms[] = {
        {"Free", [](void* p) { YDPrivate::Free(p); }},
        {"FreeSized", [](void* p) { YDPrivate::FreeSized(p, 40); }},
    };
    for (const auto& form : forms)
    {
        SCOPED_TRACE(form.form);
        void* first = ::operator new(40);
        form.free(first);
        form.free(first); // a second free: it must not enter the cache twice
        EXPECT_EQ(YDPrivate::GetAllocationSize(first), 0u);
        void* a = ::operator new(40);
        void* b = ::operator new(40);
        EXPECT_NE(a, b);
        EXPECT_EQ(YDPrivate::GetAllocationSize(a), 40u);
        EXPECT_EQ(YDPrivate::GetAllocationSize(b), 40u);
        ::operator delete(a);
        ::operator delete(b);
    }
}

TEST(ThreadCaches, ASizedFreeIsCachedOnlyUnderTheSizeTheBlockRecords)
{
    // Sizes no other code of the test asks for, so that the cache lists start empty.
    constexpr size_t kAsked = 333, kWrong = 301;
    void* p = ::operator new(kAsked);
    ::operator delete(p, kAsked);
    void* again = ::operator new(kAsked);
    EXPECT_EQ(again, p) << "a block freed with its own size is served again from the cache";
    EXPECT_EQ(YDPrivate::GetAllocationSize(again), kAsked);

    // A size that is not the block's (smaller, larger, past what the cache takes): the block is
    // freed all the same, and no request of that size ever receives it with the wrong record.
    for (const size_t wrong : {kWrong, kAsked + 4, size_t(5000)})
    {
        SCOPED_TRACE(wrong);
        void* q = ::operator new(kAsked);
        // The sized delete's own entry point, which the compiler does not track as a free.
        YDPrivate::FreeSized(q, wrong);
        EXPECT_EQ(YDPrivate::GetAllocationSize(q), 0u);
        void* r = ::operator new(wrong);
        EXPECT_EQ(YDPrivate::GetAllocationSize(r), wrong);
        ::operator delete(r);
    }
    ::operator delete(again, kAsked);
}

TEST(ThreadCaches, ManyThreadsAndFiguresReadMeanwhileLeaveTheMainPoolAsItBegan)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 5000;
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    std::vector<int> failures(kThreads, 0);
    const uint32_t before = MainPoolUsed();
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([t, &failures] {
            std::vector<char*> mine;
            for (int i = 0; i < kRounds; ++i)
            {
                const size_t size = 1 + (i * 37 + t * 11) % 1100;
                char* p = static_cast<char*>(::operator new(size));
                std::memset(p, t + 1, size);
                mine.push_back(p);
                if (mine.size() == 16)
                {
                    for (char* q : mine)
                        failures[t] += q[0] != static_cast<char>(t + 1);
                    for (char* q : mine)
                        ::operator delete(q);
                    mine.clear();
                }
                if (i % 500 == 0)
                    failures[t] += YDPrivate::GetPoolStatistics(nullptr, nullptr, nullptr, -1) ? 0 : 1;
            }
            for (char* q : mine)
                ::operator delete(q);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0);
    // The threads' own bookkeeping aside, as it began.
    EXPECT_LT(MainPoolUsed(), before + 256);
}

TEST(ThreadCaches, AFreedBlockServesEveryRequestOfItsBlockSizeAndRecordsThatRequest)
{
    // On a thread of its own, so that its cache starts empty.
    std::thread([] {
        // 100 and 97 bytes both take a block of 128 with the tags; 113 takes one of 144.
        void* p = ::operator new(100);
        ::operator delete(p, 100);
        void* q = ::operator new(97);
        EXPECT_EQ(q, p);
        EXPECT_EQ(YDPrivate::GetAllocationSize(q), 97u);
        void* r = ::operator new(113);
        EXPECT_NE(r, p);
        EXPECT_EQ(YDPrivate::GetAllocationSize(r), 113u);
        // Its record follows the block: a sized free under the old size is no match.
        YDPrivate::FreeSized(q, 100);
        EXPECT_EQ(YDPrivate::GetAllocationSize(q), 0u);
        ::operator delete(r, 113);
    }).join();
}

TEST(ThreadCaches, AFullCacheGivesBackItsOlderHalfSoThatSizesNoLongerAskedForDrainAway)
{
    std::thread([] {
        const YDPrivate::ThreadCaches::Cache& cache = YDPrivate::ThreadCaches::MainCache();
        constexpr size_t kStale = 1000, kFresh = 200, kCount = 200;
        std::vector<void*> blocks;
        blocks.reserve(kCount);
        // Far more blocks of one size than the cache holds: it fills up and stays within bounds.
        for (size_t i = 0; i < kCount; ++i)
            blocks.push_back(::operator new(kStale));
        for (void* p : blocks)
            ::operator delete(p, kStale);
        EXPECT_LE(cache.bytes, YDPrivate::ThreadCaches::CacheBytes);
        EXPECT_GE(cache.bytes, YDPrivate::ThreadCaches::CacheBytes / 2);

        // The thread now works with another size only. Its freed blocks are still cached, and served
        // again without the pool.
        blocks.clear();
        for (size_t i = 0; i < kCount / 2; ++i)
            blocks.push_back(::operator new(kFresh));
        for (void* p : blocks)
            ::operator delete(p, kFresh);
        size_t fromCache = 0;
        for (void*& p : blocks)
        {
            const uint32_t held = cache.bytes;
            p = ::operator new(kFresh);
            fromCache += cache.bytes < held;
        }
        EXPECT_GE(fromCache, blocks.size() / 2);
        for (void* p : blocks)
            ::operator delete(p, kFresh);
    }).join();
}

thread_local constinit YDPrivate::ThreadCaches::Cache t_privateFrontCache{};

TEST(ThreadCaches, ASecondFreeOfABlockMergedIntoTheFreeBlockBeforeItIsRefused)
{
    // A private pool with a front of its own: the freed block's neighbours are known.
    PoolTest::Buffer memory(1 << 20);
    YDPrivate::Pool pool;
    ASSERT_TRUE(pool.Init(9, u"Fronted", memory.Data(), memory.Size(), 4, 0));
    YDPrivate::ThreadCaches front(pool, [] () -> YDPrivate::ThreadCaches::Cache& { return t_privateFrontCache; });
    // On a thread of its own, whose end gives its cache back before the front goes.
    std::thread([&] {
        void* a = pool.Allocate(100, 0, 255, -1);
        void* b = pool.Allocate(100, 0, 255, -1);
        ASSERT_NE(pool.Allocate(100, 0, 255, -1), nullptr);
        pool.Free(a);
        pool.Free(b); // merges into a's free block; its old header is left inside
        EXPECT_FALSE(front.Put(b));
        EXPECT_FALSE(YDPrivate::ThreadCaches::PutOpenIn(t_privateFrontCache, b, 100));
        void* again = pool.Allocate(100, 0, 255, -1);
        void* other = pool.Allocate(100, 0, 255, -1);
        EXPECT_NE(again, other);
    }).join();
    PoolTest::ExpectSoundChain(pool);
}

// The Strings pool has caches of its own in front of it, with the same rules.
uint32_t StringsPoolUsed()
{
    uint32_t used = 0, size = 0;
    YDPrivate::GetPoolStatistics(&used, &size, nullptr, YDPrivate::PoolIdStrings);
    return used;
}

void* TakeText(size_t bytes)
{
    return YDPrivate::AllocateInPool(bytes, YDPrivate::PoolIdStrings, u"test", __LINE__);
}

TEST(ThreadCaches, TheStringsPoolServesAFreedTextAgainCountsItFreeAndRefusesASecondFree)
{
    // Sizes no engine string of the test program takes: 61 and 91 characters with their ends.
    constexpr size_t kSmall = 124, kLarge = 184;
    const uint32_t before = StringsPoolUsed();
    std::promise<void> freed;
    std::promise<void> finish;
    std::future<void> freedSeen = freed.get_future();
    std::shared_future<void> finishSeen = finish.get_future().share();
    std::thread owner([&] {
        void* text = TakeText(kSmall);
        YDPrivate::Free(text);
        void* again = TakeText(kSmall);
        EXPECT_EQ(again, text) << "a freed text's block is served again from the thread's cache";
        EXPECT_EQ(YDPrivate::GetAllocationSize(again), kSmall);
        YDPrivate::Free(again);
        YDPrivate::Free(again); // a second free: it must not enter the cache twice
        void* a = TakeText(kSmall);
        void* b = TakeText(kSmall);
        EXPECT_NE(a, b);
        YDPrivate::Free(a);
        YDPrivate::Free(b);
        for (int i = 0; i < 20; ++i)
            YDPrivate::Free(TakeText(kLarge));
        freed.set_value();
        finishSeen.wait();
    });
    freedSeen.wait();
    // The owner is alive with its cache full, yet what it cached counts as free.
    EXPECT_EQ(StringsPoolUsed(), before);
    finish.set_value();
    owner.join();
    EXPECT_EQ(StringsPoolUsed(), before);
}
#endif

#if QM_POOL_ASAN
TEST(PoolPoisoningDeathTest, WritesPastAPooledBlockOrIntoItsTagsAreCaught)
{
    PoolTest::Buffer memory(1 << 20);
    YDPrivate::Pool pool;
    ASSERT_TRUE(pool.Init(7, u"Poisoned", memory.Data(), memory.Size(), 4, 0));
    auto* p = static_cast<volatile char*>(pool.Allocate(40, 0, 255, -1));
    ASSERT_NE(p, nullptr);
    p[0] = 1;
    p[39] = 1;
    EXPECT_DEATH(p[40] = 1, "use-after-poison");
    EXPECT_DEATH(p[-1] = 1, "use-after-poison");
    pool.Free(const_cast<char*>(p));
    EXPECT_DEATH(p[0] = 1, "use-after-poison");

    // The same through the engine allocator, the pools or the C heap behind it.
    auto* q = static_cast<volatile char*>(YDPrivate::Allocate(24));
    q[23] = 1;
    EXPECT_DEATH(q[24] = 1, "use-after-poison|heap-buffer-overflow");
    YDPrivate::Free(const_cast<char*>(q));
}
#endif
}
