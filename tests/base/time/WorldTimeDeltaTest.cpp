#include "base/time/WorldTimeDelta.h"

#include "base/time/WorldTimer.h"

#include <gtest/gtest.h>

#include <vector>

TEST(WorldTimeDelta, FirstAndLaterUpdates)
{
    YD::WorldTimer timer;
    const int32_t day = timer.GetMsPerGameDay();
    struct Step
    {
        int32_t nowDay;
        int32_t nowMs;
        uint32_t elapsed;
        const char* what;
    };
    const std::vector<Step> steps = {
        {3, 1000, 0, "the first update only stores the time"},
        {3, 1250, 250, "a later one measures from the stored time"},
        {3, 1250, 0, "no time passed"},
        {4, 50, static_cast<uint32_t>(day - 1250 + 50), "across midnight"},
        {6, 50, static_cast<uint32_t>(2 * day), "whole days count"},
        {5, 0, 0, "an earlier now leaves 0"},
        {5, 40, 40, "and is the time measured from next"},
    };
    WorldTimeDelta delta;
    for (const Step& step : steps)
    {
        delta.Update(step.nowDay, step.nowMs, timer);
        EXPECT_EQ(delta.elapsed, step.elapsed) << step.what;
        EXPECT_EQ(delta.day, static_cast<uint32_t>(step.nowDay)) << step.what;
        EXPECT_EQ(delta.millisecond, static_cast<uint32_t>(step.nowMs)) << step.what;
    }

    // The world clock's own reading: a fresh record stores it and measures nothing.
    WorldTimeDelta fromClock;
    timer.SetDate(9, 500, false);
    fromClock.Update(timer);
    EXPECT_EQ(fromClock.elapsed, 0u);
    EXPECT_EQ(fromClock.day, 9u);
    EXPECT_EQ(fromClock.millisecond, 500u);
}
