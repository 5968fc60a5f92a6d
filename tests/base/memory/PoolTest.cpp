#include "base/memory/Allocation.h"
#include "base/memory/DumpPrint.h"
#include "base/memory/Pool.h"
#include "tests/base/memory/PoolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <vector>

using YDPrivate::Pool;
using PoolTest::Buffer;
using PoolTest::ExpectSoundChain;

namespace
{
constexpr uint32_t kPoolBytes = 1u << 20;

class PoolFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(pool.Init(0, u"Test Pool", buffer.Data(), buffer.Size(), 4, 0)); }

    void* Alloc(size_t size, int32_t exponent = -1) { return pool.Allocate(size, 0, 255, exponent); }

    Buffer buffer{kPoolBytes};
    Pool pool;
};

TEST_F(PoolFixture, FormatLaysOneFreeBlockWhoseFirstPayloadIsOn64KiB)
{
    const auto s = PoolTest::Summarise(pool);
    EXPECT_EQ(s.blocks, 1u);
    EXPECT_EQ(s.freeBlocks, 1u);
    EXPECT_EQ(pool.GetUsedBytes(), 0u);
    EXPECT_EQ(pool.GetLargestFreeBlock(), pool.GetUsableSize());
    void* p = Alloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 0x10000, 0u);
    EXPECT_TRUE(pool.Contains(p));
    EXPECT_EQ(pool.GetAllocationSize(p), 100u);
    // 100 bytes and the tags, in whole 16-byte granules of the default alignment.
    EXPECT_EQ(pool.GetUsedBytes(), 128u);
    ExpectSoundChain(pool);
}

TEST(PoolInit, RefusesMissingArgumentsAndSurvivesMemoryTooSmall)
{
    Buffer buffer(4096);
    Pool pool;
    EXPECT_FALSE(pool.Init(0, nullptr, buffer.Data(), buffer.Size(), 4, 0));
    EXPECT_FALSE(pool.Init(0, u"x", nullptr, buffer.Size(), 4, 0));
    EXPECT_FALSE(pool.Init(0, u"x", buffer.Data(), 0, 4, 0));
    EXPECT_FALSE(pool.Init(-1, u"x", buffer.Data(), buffer.Size(), 4, 0));
    EXPECT_FALSE(pool.HasMemory());

    // 4 KiB that reach no 64 KiB boundary: the pool exists but serves nothing. The window is cut
    // from a larger buffer, as a heap block of 4 KiB may well straddle a boundary.
    Buffer large(0x20000);
    const uintptr_t base = reinterpret_cast<uintptr_t>(large.Data());
    char* const window = static_cast<char*>(large.Data()) + ((0x10000 - base % 0x10000) % 0x10000) + 0x1000;
    EXPECT_TRUE(pool.Init(0, u"a name that is longer than sixty-three characters, so it gets cut short", window, 4096,
                          4, 0));
    EXPECT_EQ(std::u16string(pool.GetName()).size(), 63u);
    EXPECT_EQ(pool.Allocate(8, 0, 255, -1), nullptr);
    EXPECT_FALSE(pool.Contains(window));
    EXPECT_EQ(pool.GetFragmentation(), 0.0f);
}

TEST_F(PoolFixture, FreedNeighboursMergeThroughTheBoundaryTags)
{
    // The blocks lie end to end with no gaps, each a whole number of 16-byte granules.
    char* a = static_cast<char*>(Alloc(100, 2));
    char* b = static_cast<char*>(Alloc(200, 2));
    char* c = static_cast<char*>(Alloc(300, 2));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(b - a, 128);
    EXPECT_EQ(c - b, 224);

    pool.Free(b);
    pool.Free(a);
    auto s = PoolTest::Summarise(pool);
    EXPECT_EQ(s.blocks, 3u); // a+b free, c used, the rest free
    EXPECT_EQ(s.freeBlocks, 2u);
    // The merged block is found first for a request that fits it exactly.
    EXPECT_EQ(Alloc(128 + 224 - 24, 2), a);
    pool.Free(a);

    pool.Free(c);
    s = PoolTest::Summarise(pool);
    EXPECT_EQ(s.blocks, 1u);
    EXPECT_EQ(pool.GetLargestFreeBlock(), pool.GetUsableSize());
    ExpectSoundChain(pool);
}

TEST_F(PoolFixture, AlignedAllocationsPutTheHeaderRightBeforeThePayload)
{
    // A small allocation first, so that the aligned ones need a gap.
    ASSERT_NE(Alloc(20), nullptr);
    for (int32_t exponent : {2, 3, 5, 8, 12, 16})
    {
        SCOPED_TRACE(exponent);
        void* p = Alloc(72, exponent);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (uintptr_t(1) << exponent), 0u);
        const Pool::BlockHeader header = PoolTest::HeaderOf(p);
        EXPECT_EQ(header.alignmentExponent, exponent);
        EXPECT_EQ(header.flags & Pool::FlagUsed, Pool::FlagUsed);
        EXPECT_EQ(pool.GetAllocationSize(p), 72u);
        ExpectSoundChain(pool);
    }
    EXPECT_EQ(Alloc(8, 25), nullptr);
}

TEST_F(PoolFixture, ReallocateGrowsInPlaceOverFreeSpaceAndMovesPastUsedBlocks)
{
    char* a = static_cast<char*>(Alloc(64));
    char* b = static_cast<char*>(Alloc(64));
    ASSERT_TRUE(a && b);
    std::memset(a, 0x5A, 64);

    // Followed by a used block: moves, with the contents.
    char* moved = static_cast<char*>(pool.Reallocate(a, 500));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    EXPECT_EQ(moved[0], 0x5A);
    EXPECT_EQ(moved[63], 0x5A);
    EXPECT_EQ(pool.GetAllocationSize(moved), 500u);
    ExpectSoundChain(pool);

    // Followed by free space: stays.
    EXPECT_EQ(pool.Reallocate(moved, 5000), moved);
    EXPECT_EQ(pool.GetAllocationSize(moved), 5000u);
    EXPECT_EQ(moved[63], 0x5A);
    ExpectSoundChain(pool);

    // Shrinking gives the excess back as free memory, in place.
    const uint32_t freeBefore = pool.GetFreeBytes();
    EXPECT_EQ(pool.Reallocate(moved, 100), moved);
    EXPECT_EQ(pool.GetFreeBytes(), freeBefore + (5024 - 128));
    ExpectSoundChain(pool);

    // A null pointer, a size of 0 and a size beyond the pool leave the block alone.
    EXPECT_EQ(pool.Reallocate(nullptr, 10), nullptr);
    EXPECT_EQ(pool.Reallocate(b, 0), nullptr);
    EXPECT_EQ(pool.Reallocate(b, size_t(kPoolBytes) * 2), nullptr);
    EXPECT_EQ(pool.GetAllocationSize(b), 64u);
}

TEST_F(PoolFixture, SizesBeyondThePoolOr32BitsAreRefusedNotTruncated)
{
    for (size_t size : {size_t(0), size_t(kPoolBytes) + 1, size_t(0xFFFFFFFFu), size_t(0x100000010ull),
                        size_t(0xFFFFFFFFFFFFFFFFull)})
    {
        SCOPED_TRACE(size);
        EXPECT_EQ(Alloc(size), nullptr);
    }
    EXPECT_EQ(pool.GetUsedBytes(), 0u);
    ExpectSoundChain(pool);
}

TEST_F(PoolFixture, ExhaustionReturnsNullAndFragmentationWithoutFreeMemoryIsZero)
{
    std::vector<void*> blocks;
    while (void* p = Alloc(1000))
        blocks.push_back(p);
    while (void* p = Alloc(4, 2))
        blocks.push_back(p);
    EXPECT_EQ(pool.GetFreeBytes(), 0u);
    EXPECT_EQ(pool.GetFragmentation(), 0.0f);

    // Every other block freed: free memory in equal pieces, none larger than another.
    for (size_t i = 0; i + 1 < blocks.size() && i < 20; i += 2)
        pool.Free(blocks[i]);
    const float expected = (1.0f - float(pool.GetLargestFreeBlock()) / float(pool.GetFreeBytes())) * 100.0f;
    EXPECT_FLOAT_EQ(pool.GetFragmentation(), expected);
    EXPECT_GT(pool.GetFragmentation(), 80.0f);
    ExpectSoundChain(pool);
}

TEST_F(PoolFixture, FreeOfAnythingButALiveBlockStartIsIgnored)
{
    char* a = static_cast<char*>(Alloc(100));
    char* b = static_cast<char*>(Alloc(100));
    ASSERT_TRUE(a && b);
    std::memset(a, 0, 100);
    const uint32_t used = pool.GetUsedBytes();

    char outside[64];
    for (void* bad : {static_cast<void*>(a + 4), static_cast<void*>(a + 16), static_cast<void*>(a + 1),
                      static_cast<void*>(outside), static_cast<void*>(b + 100)})
    {
        pool.Free(bad);
        EXPECT_EQ(pool.Reallocate(bad, 10), nullptr);
        EXPECT_EQ(pool.GetAllocationSize(bad), 0u);
    }
    EXPECT_EQ(pool.GetUsedBytes(), used);

    // A second free of the same block changes nothing either.
    pool.Free(b);
    const auto once = PoolTest::Summarise(pool);
    pool.Free(b);
    const auto twice = PoolTest::Summarise(pool);
    EXPECT_EQ(once.blocks, twice.blocks);
    EXPECT_EQ(once.freeBytes, twice.freeBytes);
    ExpectSoundChain(pool);
}

// Seeded traffic of allocations (some aligned), frees and reallocations. Every live block keeps
// its contents and its recorded size, no two live blocks share a byte, a second free of a block is
// refused, the figures add up, and the chain stays sound. The mixes cover a small live set with
// occasional large blocks, and a live set of thousands of small blocks of many sizes, whose free
// lists then hold many blocks each.
TEST(PoolTraffic, SeededSequencesKeepLiveBlocksApartWholeAndCounted)
{
    struct Mix
    {
        uint32_t seed;
        int steps;
        unsigned allocateOutOf10; // share of steps that allocate
        size_t smallest;
        size_t largest;
        unsigned largeOneIn; // 0: no large blocks
        unsigned alignedOneIn;
    };
    const Mix mixes[] = {
        {7, 20000, 5, 1, 300, 8, 6},
        {145, 40000, 6, 16, 512, 0, 0},
        {2026, 30000, 5, 1, 2000, 50, 3},
    };
    for (const Mix& mix : mixes)
    {
        SCOPED_TRACE(mix.seed);
        Buffer buffer(4u << 20);
        Pool pool;
        ASSERT_TRUE(pool.Init(0, u"Traffic", buffer.Data(), buffer.Size(), 4, 0));
        struct Live
        {
            unsigned char* p;
            size_t size;
            unsigned char fill;
        };
        std::vector<Live> live;
        // Start address -> end address of every live block.
        std::map<uintptr_t, uintptr_t> spans;
        const auto overlapsAnother = [&spans](uintptr_t begin, uintptr_t end) {
            const auto after = spans.lower_bound(begin);
            if (after != spans.end() && after->first < end)
                return true;
            return after != spans.begin() && std::prev(after)->second > begin;
        };
        const auto check = [&pool](const Live& l) {
            if (pool.GetAllocationSize(l.p) != l.size)
                return false;
            for (size_t i = 0; i < l.size; ++i)
                if (l.p[i] != l.fill)
                    return false;
            return true;
        };
        std::mt19937 random(mix.seed);
        for (int step = 0; step < mix.steps; ++step)
        {
            const unsigned op = random() % 10;
            if (op < mix.allocateOutOf10 || live.empty())
            {
                const bool large = mix.largeOneIn && random() % mix.largeOneIn == 0;
                const size_t size = large ? 1 + random() % 20000 : mix.smallest + random() % (mix.largest - mix.smallest + 1);
                const int32_t exponent = mix.alignedOneIn && random() % mix.alignedOneIn == 0 ? int32_t(random() % 13) : -1;
                auto* p = static_cast<unsigned char*>(pool.Allocate(size, 0, 255, exponent));
                if (!p)
                    continue;
                const uintptr_t alignment = uintptr_t(1) << (exponent < 0 ? 4 : exponent);
                ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << "step " << step;
                ASSERT_FALSE(overlapsAnother(reinterpret_cast<uintptr_t>(p), reinterpret_cast<uintptr_t>(p) + size))
                    << "step " << step;
                const auto fill = static_cast<unsigned char>(random());
                std::memset(p, fill, size);
                live.push_back({p, size, fill});
                spans[reinterpret_cast<uintptr_t>(p)] = reinterpret_cast<uintptr_t>(p) + size;
            }
            else
            {
                const size_t at = random() % live.size();
                Live& l = live[at];
                ASSERT_TRUE(check(l)) << "step " << step;
                spans.erase(reinterpret_cast<uintptr_t>(l.p));
                if (op < 8)
                {
                    pool.Free(l.p);
                    const uint32_t freeBytes = pool.GetFreeBytes();
                    pool.Free(l.p);
                    ASSERT_EQ(pool.GetFreeBytes(), freeBytes) << "step " << step;
                    ASSERT_EQ(pool.GetAllocationSize(l.p), 0u) << "step " << step;
                    live[at] = live.back();
                    live.pop_back();
                    continue;
                }
                const size_t size = 1 + random() % 3000;
                auto* p = static_cast<unsigned char*>(pool.Reallocate(l.p, size));
                if (p)
                {
                    l.p = p;
                    l.size = std::min(l.size, size);
                    ASSERT_TRUE(std::all_of(p, p + l.size, [&l](unsigned char c) { return c == l.fill; }))
                        << "step " << step;
                    std::memset(p, l.fill, size);
                    l.size = size;
                }
                ASSERT_FALSE(overlapsAnother(reinterpret_cast<uintptr_t>(l.p), reinterpret_cast<uintptr_t>(l.p) + l.size))
                    << "step " << step;
                spans[reinterpret_cast<uintptr_t>(l.p)] = reinterpret_cast<uintptr_t>(l.p) + l.size;
            }
            if (step % 1000 == 0)
            {
                ExpectSoundChain(pool);
                EXPECT_EQ(pool.GetUsedBytes() + pool.GetFreeBytes(), pool.GetUsableSize());
                EXPECT_LE(pool.GetLargestFreeBlock(), pool.GetFreeBytes());
            }
        }
        for (const Live& l : live)
        {
            ASSERT_TRUE(check(l));
            pool.Free(l.p);
        }
        EXPECT_EQ(PoolTest::Summarise(pool).blocks, 1u);
        EXPECT_EQ(pool.GetLargestFreeBlock(), pool.GetUsableSize());
        ExpectSoundChain(pool);
    }
}

TEST_F(PoolFixture, ANearlyFullPoolFindsTheOneFittingBlockWhereverItSitsInItsList)
{
    // Two free blocks of 1024 and 1040 bytes (one list holds 1024 to 1055), the smaller one freed
    // last (so first in its list), and nothing else free: a request for the larger one must still
    // be served.
    void* smaller = Alloc(1024 - 24, 2);
    ASSERT_NE(Alloc(16, 2), nullptr);
    void* larger = Alloc(1040 - 24, 2);
    ASSERT_NE(Alloc(16, 2), nullptr);
    ASSERT_TRUE(smaller && larger);
    while (Alloc(4, 2))
    {
    }
    ASSERT_EQ(pool.GetFreeBytes(), 0u);
    pool.Free(larger);
    pool.Free(smaller);
    EXPECT_EQ(Alloc(1040 - 24, 2), larger);
    EXPECT_EQ(Alloc(1024 - 24, 2), smaller);
    EXPECT_EQ(Alloc(4, 2), nullptr);
    ExpectSoundChain(pool);
}

TEST_F(PoolFixture, ThreadsShareOnePoolSafely)
{
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([this, t, &failures] {
            std::vector<std::pair<unsigned char*, size_t>> mine;
            for (int i = 0; i < 3000; ++i)
            {
                const size_t size = 8 + (i * 37 + t) % 400;
                auto* p = static_cast<unsigned char*>(pool.Allocate(size, 0, 255, -1));
                if (p)
                {
                    std::memset(p, t + 1, size);
                    mine.emplace_back(p, size);
                }
                if (mine.size() > 30)
                {
                    auto [q, n] = mine.front();
                    for (size_t k = 0; k < n; ++k)
                        failures[t] += q[k] != t + 1;
                    pool.Free(q);
                    mine.erase(mine.begin());
                }
            }
            for (auto [q, n] : mine)
                pool.Free(q);
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0);
    EXPECT_EQ(pool.GetUsedBytes(), 0u);
    ExpectSoundChain(pool);
}

TEST_F(PoolFixture, DumpsReportUsageAndTheBlocksAllocatedSinceTheLastSnapshot)
{
    PoolTest::DumpCapture capture;
    void* before = Alloc(40);
    std::memcpy(before, u"Hello", 10);
    pool.Dump(Pool::DumpHistogram, 0, Pool::AnyTag, Pool::AnyTag);
    const std::u16string histogram = capture.Take();
    EXPECT_NE(histogram.find(u"\nPool: Test Pool\n"), std::u16string::npos);
    EXPECT_NE(histogram.find(u"\n128 : 1\n"), std::u16string::npos); // the 64-byte block, class 7
    EXPECT_NE(histogram.find(u"\n\n1 allocated blocks. \n\n"), std::u16string::npos);

    // Block sizes are whole 16-byte granules: 32 bytes and the tags take 64.
    auto* after1 = static_cast<char16_t*>(Alloc(32));
    std::memcpy(after1, u"fresh text", 22);
    void* after2 = Alloc(300);
    std::memset(after2, 0, 300);
    pool.Dump(Pool::DumpSinceMark, 0, Pool::AnyTag, Pool::AnyTag);
    const auto lines = capture.LinesStartingWith(u"BLOCK, ");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(u"requested 32, size 64, Test Pool, , , File:?[-1] (-1), Text: \"fresh text\""),
              std::u16string::npos)
        << PoolTest::Narrow(lines[0]);
    EXPECT_NE(lines[1].find(u"requested 300, size 336, Test Pool, , , File:?[-1] (-1)"), std::u16string::npos);
    EXPECT_EQ(lines[1].find(u"Text:"), std::u16string::npos);
    capture.Take();

    pool.Dump(Pool::DumpUsage, 0, Pool::AnyTag, Pool::AnyTag);
    pool.Dump(Pool::DumpFragmentation, 0, Pool::AnyTag, Pool::AnyTag);
    pool.Dump(Pool::DumpLargestFree, 0, Pool::AnyTag, Pool::AnyTag);
    const std::u16string usage = capture.Take();
    EXPECT_NE(usage.find(u"Memory Used: 464 / 1048576 (0.0%)\n\n"), std::u16string::npos) << PoolTest::Narrow(usage);
    EXPECT_NE(usage.find(u"Fragmentation: 0.0%\n\n"), std::u16string::npos);
    EXPECT_NE(usage.find(u"Largest Free Block: "), std::u16string::npos);
}

TEST_F(PoolFixture, MemoryMapMarksUsedFreeAndMixedUnits)
{
    PoolTest::DumpCapture capture;
    ASSERT_NE(Alloc(4096 - 24), nullptr); // exactly one unit of 4096 bytes, used
    ASSERT_NE(Alloc(100), nullptr);       // shares the second unit with free space
    pool.Dump(Pool::DumpMap, 4096, Pool::AnyTag, Pool::AnyTag);
    const std::u16string text = capture.Take();
    const size_t start = text.find(u"*-.");
    ASSERT_NE(start, std::u16string::npos) << PoolTest::Narrow(text);
    EXPECT_EQ(text.find(u'\n', start) - start, 80u);
    EXPECT_EQ(text.substr(text.size() - 2), u"\n\n");
}

TEST(ReadableText, JoinsRunsOfThreeOrMorePrintableUnits)
{
    struct Case
    {
        std::u16string payload;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"Hello", u"Hello"},
        {std::u16string(u"ab\0cde\0fghi", 11), u"cde fghi"},
        {u"a b", u""},
        {std::u16string(300, u'x'), std::u16string(253, u'x')},
    };
    for (const Case& c : cases)
    {
        char16_t out[254];
        YDPrivate::ExtractReadableText(c.payload.data(), uint32_t(c.payload.size() * 2), out, 254);
        EXPECT_EQ(std::u16string(out), c.expected) << PoolTest::Narrow(c.payload);
    }
    // A run that starts on an odd byte is still found: the scan moves on byte by byte.
    unsigned char odd[9] = {0xFF, 'a', 0, 'b', 0, 'c', 0, 0, 0};
    char16_t out[254];
    YDPrivate::ExtractReadableText(odd, sizeof(odd), out, 254);
    EXPECT_EQ(std::u16string(out), u"abc");
}
}
