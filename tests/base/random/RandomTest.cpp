#include "base/random/Random.h"
#include "base/text/YDString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using YDBase::Random;

namespace
{
// Fixed machine readings, so that a generator's construction can be replayed exactly.
uint64_t g_counter = 0;
bool g_counterReadable = true;

bool FixedCounter(uint64_t& value)
{
    value = g_counter;
    return g_counterReadable;
}

void PatternRecord(uint8_t* record)
{
    for (uint32_t i = 0; i < Random::SystemRecordSize; ++i)
        record[i] = static_cast<uint8_t>(i * 7 + 1);
}

void ZeroRecord(uint8_t* record)
{
    std::memset(record, 0, Random::SystemRecordSize);
}

uint32_t FixedTick()
{
    return 4242;
}

Random::EntropySources FixedSources(void (*record)(uint8_t*))
{
    Random::EntropySources sources;
    sources.readCounter = &FixedCounter;
    sources.readSystemRecord = record;
    sources.readTickCount = &FixedTick;
    return sources;
}

std::vector<uint32_t> Draw(Random& random, int count)
{
    std::vector<uint32_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back(random.Next());
    return values;
}

bool IsSignExtendedByte(char16_t c)
{
    return (c >= 0x0001 && c <= 0x007F) || c >= 0xFF80;
}
}

// Expected values come from a model of the generator written apart from this code: they pin the
// component constants, the masks and shifts and the seeding from the folded ring.
TEST(RandomTest, KnownSequences)
{
    g_counter = 0x0102030405060708ull;
    g_counterReadable = true;
    Random fromRing(FixedSources(&PatternRecord));
    EXPECT_TRUE(fromRing.IsSeeded());
    EXPECT_EQ(fromRing.GetCreationTick(), 4242u);
    // 8 counter bytes and 36 record bytes, then the 16 folded bytes mixed back in.
    EXPECT_EQ(fromRing.GetPoolPosition(), 60);
    EXPECT_EQ(Draw(fromRing, 3), (std::vector<uint32_t>{0xF93A229Au, 0x055FD96Cu, 0x2DF1972Au}));

    EXPECT_EQ(fromRing.Seed(0x12345678u, 0x9ABCDEF0u, 0x0FEDCBA9u, 0x87654321u), 0xFD365A7Cu);
    EXPECT_EQ(Draw(fromRing, 3), (std::vector<uint32_t>{0x4F13FFF5u, 0x1D9AF849u, 0x5FF3B8F1u}));

    // Nothing readable: the ring stays zero and every folded byte is drawn from the default state.
    g_counterReadable = false;
    Random fromZeros(FixedSources(&ZeroRecord));
    EXPECT_EQ(fromZeros.GetPoolPosition(), 36 + 16); // the record is added even when it is all zero
    EXPECT_EQ(Draw(fromZeros, 2), (std::vector<uint32_t>{0xAABC540Fu, 0xA1D39BB9u}));
    g_counterReadable = true;
}

TEST(RandomTest, SeedWordsAtOrBelowTheirThresholdsAreRefused)
{
    struct Case
    {
        uint32_t words[4];
        bool changesSequence;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, false},
        {{2048, 131072, 2097152, 1024}, false},
        {{2049, 0, 0, 0}, true},
        {{0, 131073, 0, 0}, true},
        {{0, 0, 2097153, 0}, true},
        {{0, 0, 0, 1025}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.words[0] + c.words[1] + c.words[2] + c.words[3]);
        Random base(FixedSources(&PatternRecord));
        Random probe(FixedSources(&PatternRecord));
        base.Seed(0x12345678u, 0x9ABCDEF0u, 0x0FEDCBA9u, 0x87654321u);
        probe.Seed(0x12345678u, 0x9ABCDEF0u, 0x0FEDCBA9u, 0x87654321u);
        // A refused word leaves its component as it was: the probe only advances by Seed's one draw.
        base.Next();
        probe.Seed(c.words[0], c.words[1], c.words[2], c.words[3]);
        EXPECT_EQ(Draw(probe, 4) != Draw(base, 4), c.changesSequence);
    }
}

TEST(RandomTest, AddEntropyWrapsAroundTheRing)
{
    g_counterReadable = false;
    Random random(FixedSources(&ZeroRecord));
    random.GatherSystemEntropy(); // all zero, the record's 36 bytes written
    ASSERT_EQ(random.GetPoolPosition(), 36);
    std::vector<uint8_t> filler(64, 0xEE);
    random.AddEntropy(filler.data(), 64);
    ASSERT_EQ(random.GetPoolPosition(), 100);

    uint8_t bytes[36];
    for (int i = 0; i < 36; ++i)
        bytes[i] = static_cast<uint8_t>(i + 1);
    random.AddEntropy(bytes, 36);
    EXPECT_EQ(random.GetPoolPosition(), 8);

    uint8_t pool[Random::PoolSize];
    random.CopyPool(pool);
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(pool[100 + i], i + 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(pool[i], 29 + i);
    EXPECT_EQ(pool[8], 0);
    EXPECT_EQ(pool[99], 0xEE);
    g_counterReadable = true;
}

TEST(RandomTest, FoldEntropyGivesNonZeroSignExtendedCharactersOfAClampedLength)
{
    Random random; // the machine's own readings
    for (int n : {0, 1, 3, 16, 127, 128, 129, 1000})
    {
        SCOPED_TRACE(n);
        const YDBase::YDString text = random.FoldEntropy(static_cast<uint16_t>(n));
        const int expected = n < 1 ? 1 : (n > 128 ? 128 : n);
        ASSERT_EQ(static_cast<int>(text.Length()), expected);
        for (char16_t c : text)
            EXPECT_TRUE(IsSignExtendedByte(c)) << int(c);
    }

    // Folding 128 bytes into 3: 42 full groups, then the last 2 bytes into the first two.
    g_counterReadable = false;
    Random fixed(FixedSources(&ZeroRecord));
    fixed.GatherSystemEntropy();
    const uint8_t zeros[92] = {};
    fixed.AddEntropy(zeros, 92); // back to position 0
    uint8_t ring[Random::PoolSize];
    for (int i = 0; i < 128; ++i)
        ring[i] = static_cast<uint8_t>(i * 3 + 1);
    fixed.AddEntropy(ring, 128);
    uint8_t expected[3] = {0, 0, 0};
    for (int i = 0; i < 128; ++i)
        expected[i % 3] ^= ring[i];
    const YDBase::YDString folded = fixed.FoldEntropy(3);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(expected[i], 0); // this ring folds to no zero, so no byte is redrawn
        EXPECT_EQ(folded[i], static_cast<char16_t>(static_cast<int8_t>(expected[i])));
    }
    uint8_t after[Random::PoolSize];
    fixed.CopyPool(after);
    EXPECT_EQ(std::memcmp(after, expected, 3), 0); // mixed back in at the old position
    EXPECT_EQ(fixed.GetPoolPosition(), 3);
    g_counterReadable = true;
}

// Each stir adds the low 4, 4, 2 or 1 bytes of the time since the chosen slot's last stir; a twin
// generator tells which slot the stir chose.
TEST(RandomTest, StirTimingAddsTheChosenSlotsElapsedTime)
{
    g_counter = 1000;
    Random random(FixedSources(&PatternRecord));
    Random twin(FixedSources(&PatternRecord));
    uint64_t slots[4] = {1000, 1000, 1000, 1000};
    const uint32_t widths[4] = {4, 4, 2, 1};

    for (int stir = 0; stir < 12; ++stir)
    {
        g_counter = 1000 + 0x10203u * (stir + 1);
        const uint32_t slot = twin.Next() & 3;
        const uint16_t before = random.GetPoolPosition();
        random.StirTiming();

        uint8_t pool[Random::PoolSize];
        random.CopyPool(pool);
        const uint64_t elapsed = slots[slot] - g_counter;
        ASSERT_EQ(random.GetPoolPosition(), (before + widths[slot]) % 128);
        for (uint32_t i = 0; i < widths[slot]; ++i)
            EXPECT_EQ(pool[(before + i) % 128], static_cast<uint8_t>(elapsed >> (8 * i)));
        slots[slot] = g_counter;
    }
}

// The update thread draws while the network thread stirs; run under the thread sanitizer this
// shows any access to the state or the ring outside the lock.
TEST(RandomTest, DrawsAndStirsFromTwoThreads)
{
    Random random;
    std::thread stirrer([&] {
        for (int i = 0; i < 2000; ++i)
            random.StirTiming();
    });
    uint32_t mixed = 0;
    for (int i = 0; i < 2000; ++i)
        mixed ^= random.Next();
    stirrer.join();
    (void)mixed;
    EXPECT_LT(random.GetPoolPosition(), Random::PoolSize);
}
