/*
 * Checks a random generator whose one state is shared by the whole process, in its raw, scaled and
 * multithreaded use. Each test seeds it first, because the state outlives a test.
 */
#include "base/math/SharedRandom.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
using namespace GraphicsStructures;

TEST(SharedRandom, RawDrawsFromStateZeroAndTheirScaledForms)
{
    SeedRandom(0);
    const int32_t expected[] = {38, 7719, 21238, 2437, 8855};
    for (const int32_t value : expected)
        EXPECT_EQ(RandomRaw(), value);
    EXPECT_EQ(GetRandomState(), 2727824503u);

    SeedRandom(0);
    EXPECT_FLOAT_EQ(RandomUnit(), 38.0f / 32767.0f);
    EXPECT_FLOAT_EQ(RandomSigned(), 7719.0f * 2.0f / 32767.0f - 1.0f);
    // The third raw draw is 21238, and 21238 % 1000 = 238. Together with the two draws below, that
    // makes five, hence the same final state as above.
    EXPECT_EQ(RandomInt(1000), 238);
    // No divisor: 0, and the draw is still taken.
    EXPECT_EQ(RandomInt(0), 0);
    EXPECT_EQ(RandomInt(-5), 0);
    EXPECT_EQ(GetRandomState(), 2727824503u);
}

TEST(SharedRandom, DrawsFromManyThreadsLoseNoStep)
{
    constexpr int kThreads = 8;
    constexpr int kDraws = 20000;
    SeedRandom(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < kDraws; ++i)
                (void)RandomUnit();
        });
    // The final state depends on the number of steps, not on which thread took them, so 160000
    // draws have one right answer.
    for (std::thread& thread : threads)
        thread.join();
    // The same number of sequential steps from 0 (worked out apart from the generator).
    EXPECT_EQ(GetRandomState(), 2932832512u);
}
}
