/*
 * Builds sets of pools over test-owned buffers and checks which pool serves a request, when
 * another one steps in, and what statistics and dumps report. Arena plays the memory source:
 * PoolSet calls Arena::Reserve from Create and divides what it gets between the Strings pool and
 * the Main Pool, while pools 2 and 3 stay without memory. The choice of pool depends on a
 * per-thread stack that ScopedPool pushes to and pops from, so a scope must be open at the time of
 * the Allocate call. StringPool, BlockPool and the stack itself are also tested on their own.
 */
#include "base/memory/Allocation.h"
#include "base/memory/PoolSet.h"
#include "tests/base/memory/PoolTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using YDPrivate::BlockPool;
using YDPrivate::Pool;
using YDPrivate::PoolSet;
using YDPrivate::ScopedPool;
using YDPrivate::StringPool;
using PoolTest::Buffer;

namespace
{
// Hands out pieces of one buffer, refusing requests above a limit, so that a test can watch the
// Main Pool's budget shrink.
struct Arena
{
    explicit Arena(size_t bytes, size_t largestGrant = SIZE_MAX) : buffer(bytes), largest(largestGrant) {}

    // Has the shape PoolSet expects of its memory source: a plain function plus a context pointer,
    // which here is the Arena. Null means the request is refused, and PoolSet may then ask for
    // less. Nothing is given back piece by piece; the buffer goes with the Arena.
    static void* Reserve(size_t bytes, void* context)
    {
        Arena& a = *static_cast<Arena*>(context);
        if (bytes > a.largest || a.used + bytes > a.buffer.Size())
            return nullptr;
        void* p = static_cast<char*>(a.buffer.Data()) + a.used;
        // Rounds the consumed size up to 16 so that the next piece keeps the buffer's 16-byte
        // steps: a request of 100 bytes advances by 112.
        a.used += (bytes + 15) & ~size_t(15);
        return p;
    }

    Buffer buffer;
    size_t largest;
    size_t used = 0;
};

// A budget of 12 MiB with 2 MiB for strings leaves 10 MiB for the Main Pool, small enough for a
// test to fill.
PoolSet::Layout SmallLayout()
{
    PoolSet::Layout layout;
    layout.budget = 12u << 20;
    layout.stringsBytes = 2u << 20;
    return layout;
}

class PoolSetFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(set.Create()); }

    Pool& Main() { return *set.GetPool(YDPrivate::PoolIdMain); }
    // The cast holds because the pool under PoolIdStrings is a StringPool; the other ids must not
    // be read this way.
    StringPool& Strings() { return static_cast<StringPool&>(*set.GetPool(YDPrivate::PoolIdStrings)); }

    // Must stay declared before the set: members are destroyed in reverse order, so the memory
    // outlives the pools that lie in it.
    Arena arena{16u << 20};
    PoolSet set{SmallLayout(), &Arena::Reserve, &arena};
};

TEST_F(PoolSetFixture, CreateGivesTheMainPoolWhatTheStringsPoolLeaves)
{
    EXPECT_EQ(Strings().GetSize(), 2u << 20);
    EXPECT_EQ(Main().GetSize(), 10u << 20);
    EXPECT_EQ(std::u16string(Main().GetName()), u"Main Pool");
    EXPECT_EQ(std::u16string(Strings().GetName()), u"Strings");
    // Laid out once only.
    EXPECT_TRUE(set.Create());
    EXPECT_EQ(Main().GetSize(), 10u << 20);

    // Starts with values other than zero, to show that a failed query clears all three outputs
    // instead of leaving them alone.
    uint32_t used = 1, size = 1;
    char16_t name[64] = u"x";
    EXPECT_FALSE(set.GetPoolStatistics(&used, &size, name, 2)); // the streaming pools have no memory
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(name[0], 0);
    EXPECT_FALSE(set.GetPoolStatistics(&used, &size, name, 4));
    EXPECT_TRUE(set.GetPoolStatistics(&used, &size, name, 1));
    EXPECT_EQ(std::u16string(name), u"Strings");
    EXPECT_TRUE(set.GetPoolStatistics(&used, &size, nullptr, -1));
    EXPECT_EQ(size, 12u << 20);
}

TEST(PoolSetCreate, ShrinksTheMainPoolBudgetUntilTheMemoryIsGranted)
{
    // Strings gets its 2 MiB, but the 10 MiB wanted for the Main Pool are refused. Create lowers
    // the request until it meets the 7 MiB limit; the arena itself would have had room for more.
    Arena arena(16u << 20, 7u << 20); // no single grant above 7 MiB
    PoolSet set(SmallLayout(), &Arena::Reserve, &arena);
    ASSERT_TRUE(set.Create());
    EXPECT_EQ(set.GetPool(0)->GetSize(), 7u << 20);

    Arena tiny(1u << 20, 1u << 20); // not even the Strings pool: the Main Pool gets nothing either
    PoolSet starved(SmallLayout(), &Arena::Reserve, &tiny);
    EXPECT_FALSE(starved.Create());
    EXPECT_FALSE(starved.GetPool(1)->HasMemory());
    ScopedPool none(YDPrivate::PoolIdMain);
    EXPECT_EQ(starved.Allocate(16, -1), nullptr);
}

TEST_F(PoolSetFixture, ThePoolStackChoosesThePoolAndTheMainPoolCatchesTheRest)
{
    struct Case
    {
        int32_t pushed;
        size_t size;
        int32_t exponent;
        Pool* expected;
        uint32_t blockSize;
    };
    // A pushed -1 leaves the stack alone, so the Main Pool serves. Small string blocks hold up to
    // 96 bytes and large ones up to 1535; from 1536 the Main Pool takes over. The exponent is a
    // power of two: 3 asks for 8-byte alignment, 4 for 16.
    const Case cases[] = {
        {-1, 50, -1, &Main(), 0},
        {1, 50, -1, &Strings(), StringPool::SmallBlock},
        {1, 96, -1, &Strings(), StringPool::SmallBlock},
        {1, 97, -1, &Strings(), StringPool::LargeBlock},
        {1, 1000, -1, &Strings(), StringPool::LargeBlock},
        {1, 1535, -1, &Strings(), StringPool::LargeBlock},
        {1, 1536, -1, &Main(), 0},
        {1, 40, 3, &Strings(), StringPool::SmallBlock},
        {1, 40, 4, &Main(), 0}, // the Strings pool refuses alignments above 8
        {2, 40, -1, nullptr, 0}, // a pool without memory: null, no retry
        {3, 40, -1, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pool " << c.pushed << " size " << c.size);
        ScopedPool scope(c.pushed);
        void* p = set.Allocate(c.size, c.exponent);
        if (!c.expected)
        {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(set.FindOwner(p), c.expected);
        // The recorded size is the one requested, even where the block around it has a fixed,
        // larger size.
        EXPECT_EQ(set.GetAllocationSize(p), c.size);
        // Zero marks cases without a fixed block size to check, as Main Pool blocks are cut to fit
        // the request.
        if (c.blockSize)
        {
            EXPECT_EQ(PoolTest::HeaderOf(p).size, c.blockSize);
        }
        if (c.exponent > 0)
        {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (uintptr_t(1) << c.exponent), 0u);
        }
        set.Free(p);
    }
    EXPECT_EQ(Strings().GetUsedBytes(), 0u);
    EXPECT_EQ(Main().GetUsedBytes(), 0u);
    EXPECT_EQ(set.Allocate(0, -1), nullptr);
}

TEST_F(PoolSetFixture, ExhaustedStringsFallBackToTheMainPoolUnlessFallbackIsOff)
{
    ScopedPool scope(YDPrivate::PoolIdStrings);
    std::vector<void*> strings;
    // Requests of 40 bytes may also use large blocks, so it takes small and large blocks together
    // to exhaust the pool. The vector grows through global new and not through this set, so it
    // does not use up any of the blocks being counted.
    const uint32_t total = Strings().GetSmallBlockCount() + Strings().GetLargeBlockCount();
    for (uint32_t i = 0; i < total; ++i)
    {
        void* p = set.Allocate(40, -1);
        ASSERT_EQ(set.FindOwner(p), &Strings()) << i;
        strings.push_back(p);
    }
    EXPECT_EQ(Strings().GetFreeBytes(), 0u);
    EXPECT_EQ(Strings().GetLargestFreeBlock(), 0u);

    void* fallback = set.Allocate(40, -1);
    EXPECT_EQ(set.FindOwner(fallback), &Main());
    set.Free(fallback);
    // With fallback off, the same request that the Main Pool has just served fails.
    set.SetFallbackEnabled(false);
    EXPECT_EQ(set.Allocate(40, -1), nullptr);
    set.SetFallbackEnabled(true);

    // Freed string blocks are found again, last freed first.
    set.Free(strings[10]);
    set.Free(strings[20]);
    EXPECT_EQ(set.Allocate(10, -1), strings[20]);
    EXPECT_EQ(set.Allocate(10, -1), strings[10]);
    // Blocks 10 and 20 were handed out again above at the same addresses, so this loop still frees
    // each block exactly once.
    for (void* p : strings)
        set.Free(p);
    EXPECT_EQ(Strings().GetUsedBytes(), 0u);
}

TEST_F(PoolSetFixture, ReallocateKeepsOrMovesAcrossPools)
{
    void* p = nullptr;
    {
        ScopedPool scope(YDPrivate::PoolIdStrings);
        p = set.Reallocate(nullptr, 20); // a null pointer allocates
    }
    ASSERT_EQ(set.FindOwner(p), &Strings());
    // 19 characters and the terminator make the 20 bytes.
    std::memcpy(p, "0123456789abcdefghi", 20);
    EXPECT_EQ(set.Reallocate(p, 20), p);
    // Up to 96 bytes the small block is kept and just the recorded size changes, so the address
    // must not move.
    EXPECT_EQ(set.Reallocate(p, 90), p); // still fits the small block
    EXPECT_EQ(set.GetAllocationSize(p), 90u);

    // No scope is open any more, yet the text stays in Strings: Reallocate goes by the pool that
    // owns the block, not by the stack. 500 bytes no longer fit a small block, so the contents
    // move to a large one.
    void* large = set.Reallocate(p, 500);
    ASSERT_EQ(set.FindOwner(large), &Strings());
    EXPECT_EQ(std::memcmp(large, "0123456789abcdefghi", 20), 0);
    // Past the largest string block the text moves to the Main Pool instead of failing.
    void* big = set.Reallocate(large, 5000);
    ASSERT_EQ(set.FindOwner(big), &Main());
    EXPECT_EQ(std::memcmp(big, "0123456789abcdefghi", 20), 0);
    // Both moves must have released the block they left, or Strings would still count it.
    EXPECT_EQ(Strings().GetUsedBytes(), 0u);

    char foreign[32];
    EXPECT_EQ(set.Reallocate(foreign, 10), nullptr);
    set.Free(foreign);
    set.Free(big);
    EXPECT_EQ(Main().GetUsedBytes(), 0u);
}

TEST_F(PoolSetFixture, StringPoolRefusesBadAddressesAndDumpsItsTexts)
{
    PoolTest::DumpCapture capture;
    ScopedPool scope(YDPrivate::PoolIdStrings);
    // Five characters and a terminator are 12 bytes, which go to a small block; the 200 bytes
    // asked for next need a large one although the text in them is just as short.
    auto* hello = static_cast<char16_t*>(set.Allocate(12, -1));
    std::memcpy(hello, u"hello", 12);
    auto* world = static_cast<char16_t*>(set.Allocate(200, -1));
    std::memcpy(world, u"world", 12);
    auto* again = static_cast<char16_t*>(set.Allocate(12, -1));
    std::memcpy(again, u"hello", 12);

    const uint32_t used = Strings().GetUsedBytes();
    // An address inside a live block is not its start, so the free is ignored.
    set.Free(reinterpret_cast<char*>(hello) + 8);
    set.Free(reinterpret_cast<char*>(hello) + StringPool::SmallBlock * 50); // not carved yet
    EXPECT_EQ(Strings().GetUsedBytes(), used);

    Strings().Dump(Pool::DumpUsedBlocks, 0, Pool::AnyTag, Pool::AnyTag);
    std::u16string text = capture.Take();
    EXPECT_NE(text.find(u"\nString Pool: Strings\n"), std::u16string::npos);
    EXPECT_NE(text.find(u" (S) : hello, (null)\n"), std::u16string::npos) << PoolTest::Narrow(text);
    EXPECT_NE(text.find(u" (L) : world, (null)\n"), std::u16string::npos);
    EXPECT_NE(text.find(u"\n Total 2 small strings allocated"), std::u16string::npos);
    EXPECT_NE(text.find(u"\n Total 1 large strings allocated"), std::u16string::npos);

    Strings().Dump(Pool::DumpStringsSorted, 0, Pool::AnyTag, Pool::AnyTag);
    text = capture.Take();
    // Equal texts are merged into one line with their count and the bytes of their blocks: two
    // small blocks of 120 make 240, while the single large block counts as 1560.
    EXPECT_NE(text.find(u"2, 240, hello\r\n"), std::u16string::npos) << PoolTest::Narrow(text);
    EXPECT_NE(text.find(u"1, 1560, world\r\n"), std::u16string::npos);
    EXPECT_NE(text.find(u"\n Total 3 strings allocated.\r\n"), std::u16string::npos);
    EXPECT_NE(text.find(u"Average string length: 5\n"), std::u16string::npos);
    for (void* p : {static_cast<void*>(hello), static_cast<void*>(world), static_cast<void*>(again)})
        set.Free(p);
}

TEST(StringPoolLayout, EightyPercentGoesToSmallBlocksAndBlocksAreCarvedOnDemand)
{
    Buffer buffer(1u << 20);
    StringPool pool;
    ASSERT_TRUE(pool.Init(1, u"Strings", buffer.Data(), buffer.Size(), 1, 0));
    // For 1 MiB, 80 percent is 838860 bytes; divided by 120 that gives 6990, and the added 1 makes
    // 6991 small blocks.
    const uint32_t small = (buffer.Size() * 8 / 10) / StringPool::SmallBlock + 1;
    EXPECT_EQ(pool.GetSmallBlockCount(), small);
    // Large blocks share what the small ones leave of the usable size. The division drops a
    // remainder too small for a whole block.
    EXPECT_EQ(pool.GetLargeBlockCount(), (pool.GetUsableSize() - small * StringPool::SmallBlock) / StringPool::LargeBlock);
    EXPECT_EQ(pool.GetUsedBytes(), 0u);
    EXPECT_EQ(pool.GetFreeBytes(), small * StringPool::SmallBlock + pool.GetLargeBlockCount() * StringPool::LargeBlock);
    EXPECT_EQ(pool.GetFragmentation(), 0.0f);
    // The walk sees every block to be, so the chain still covers the pool.
    EXPECT_EQ(PoolTest::Summarise(pool).bytes, pool.GetUsableSize());

    void* a = pool.Allocate(10, 0, 255, -1);
    void* b = pool.Allocate(10, 0, 255, -1);
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), StringPool::SmallBlock);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    // Standalone, a string outgrowing the large blocks has nowhere to go.
    EXPECT_EQ(pool.Reallocate(a, 2000), nullptr);
    // A failed Reallocate leaves the old block in place with its old size.
    EXPECT_EQ(pool.GetAllocationSize(a), 10u);
    const auto s = PoolTest::Summarise(pool);
    EXPECT_EQ(s.bytes, pool.GetUsableSize());
    EXPECT_FALSE(s.badFooter);
    EXPECT_EQ(s.blocks - s.freeBlocks, 2u);
}

TEST(BlockPoolTest, SubPoolsServeTheirIdAndReportLeaksWhenReleased)
{
    Buffer buffer(4u << 20);
    BlockPool pool;
    // The block size is set before Init, which derives the number of sub-pools from it: 4 MiB in
    // blocks of 64 KiB gives 64.
    ASSERT_TRUE(pool.SetBlockSize(0x10000));
    ASSERT_TRUE(pool.Init(2, u"StreamingMain", buffer.Data(), buffer.Size(), 1, 0));
    EXPECT_EQ(pool.GetSubPoolCount(), 64u);
    EXPECT_EQ(pool.GetMinimumBlockSize(), 0x10000u);

    const int32_t first = pool.CreateSubPool(200000, 0, 255, u"Area");
    const int32_t second = pool.CreateSubPool(100000, 0, 255, nullptr);
    // An id carries the sub-pool's index in its upper 16 bits and the block pool's id, 2, in the
    // lower ones. The second id is thus 65536 + 2 = 65538.
    ASSERT_EQ(first, (0 << 16) | 2);
    ASSERT_EQ(second, (1 << 16) | 2);
    EXPECT_EQ(std::u16string(pool.GetSubPool(0)->GetName()), u"SubPool Area (0)");
    EXPECT_EQ(std::u16string(pool.GetSubPool(1)->GetName()), u"SubPool 1");
    // Sizes are rounded up to whole blocks: 200000 bytes need more than three blocks of 65536, so
    // the sub-pool gets four.
    EXPECT_EQ(pool.GetSubPool(0)->GetSize(), 4u * 0x10000);
    EXPECT_EQ(pool.GetSubPool(0)->GetFallbackKind(), 1u);

    void* inSecond = nullptr;
    {
        // BlockPool::Allocate takes no sub-pool argument; it finds the sub-pool through the id on
        // top of the thread's stack.
        ScopedPool scope(second);
        inSecond = pool.Allocate(64, 0, 255, -1);
    }
    ASSERT_NE(inSecond, nullptr);
    EXPECT_TRUE(pool.GetSubPool(1)->Contains(inSecond));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(inSecond) % 16, 0u);
    EXPECT_EQ(pool.Reallocate(inSecond, 128), inSecond);
    {
        ScopedPool scope((7 << 16) | 2); // no such sub-pool
        EXPECT_EQ(pool.Allocate(64, 0, 255, -1), nullptr);
    }

    {
        PoolTest::DumpCapture capture;
        // The block is still live here, so releasing the sub-pool reports it as a leak. The
        // capture has to exist beforehand, and the line shows 128, the size after the
        // reallocation, not the original 64.
        pool.ReleaseSubPool(second);
        const auto leaks = capture.LinesStartingWith(u"Block, ");
        ASSERT_EQ(leaks.size(), 1u);
        EXPECT_NE(leaks[0].find(u"requested 128"), std::u16string::npos);
    }
    EXPECT_FALSE(pool.GetSubPool(1)->HasMemory());
    EXPECT_EQ(pool.GetSubPool(1)->GetId(), -1);
    pool.Free(inSecond); // the sub-pool is gone: ignored

    // The released memory and descriptor are used again.
    EXPECT_EQ(pool.CreateSubPool(100000, 0, 255, u"Again"), second);
    // A sub-pool larger than the block pool cannot be made.
    EXPECT_EQ(pool.CreateSubPool(8u << 20, 0, 255, nullptr), -1);
}

TEST(BlockPoolTest, TheBlockPoolsOfTheSetGetNoMemory)
{
    Arena arena(16u << 20);
    PoolSet set(SmallLayout(), &Arena::Reserve, &arena);
    ASSERT_TRUE(set.Create());
    // The pool object exists and can be asked for its state, but it was never given memory, so it
    // has no valid id and cannot make sub-pools.
    EXPECT_FALSE(set.GetPool(2)->HasMemory());
    EXPECT_EQ(set.GetPool(2)->GetId(), -1);
    EXPECT_EQ(set.CreateSubPool(2, 0x10000, 0, 255, nullptr), -1);
    set.ReleaseSubPool(2); // nothing to release
    set.ReleaseSubPool(-1);
}

TEST(PoolStack, PushesNestPerThreadAndDropBeyondThirtyTwo)
{
    EXPECT_EQ(YDPrivate::GetCurrentPoolId(), 0);
    YDPrivate::PopPool(5); // empty: nothing happens
    EXPECT_EQ(YDPrivate::GetCurrentPoolId(), 0);
    // Ids whose low 16 bits name the Main Pool, so that what the test itself allocates meanwhile
    // is still served.
    for (int32_t i = 1; i <= 33; ++i)
        YDPrivate::PushPool(i << 16);
    // The stack holds 32 entries, so the 33rd push was dropped and the 32nd id is still on top.
    EXPECT_EQ(YDPrivate::GetCurrentPoolId(), 32 << 16);

    int32_t seenByOtherThread = -2;
    // A new thread starts with an empty stack and sees the Main Pool's id 0. The initial -2 can be
    // told apart from that, and the join makes the result ready to read.
    std::thread([&] { seenByOtherThread = YDPrivate::GetCurrentPoolId(); }).join();
    EXPECT_EQ(seenByOtherThread, 0);

    YDPrivate::PopPool(-1); // ignored
    YDPrivate::PushPool(-1); // ignored
    EXPECT_EQ(YDPrivate::GetCurrentPoolId(), 32 << 16);
    YDPrivate::PopPool(12345); // the argument is not compared with the top
    EXPECT_EQ(YDPrivate::GetCurrentPoolId(), 31 << 16);
    // One of the 32 entries was popped above, so 31 pops empty the stack. The dropped push left
    // nothing to pop.
    for (int32_t i = 0; i < 31; ++i)
        YDPrivate::PopPool(0);
    EXPECT_EQ(YDPrivate::GetCurrentPoolId(), 0);
}
}
