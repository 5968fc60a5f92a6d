#include "base/time/WorldTimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// A clock the test moves by hand.
struct FakeClock
{
    int64_t now = 0;
    static int64_t Read(void* self) { return static_cast<FakeClock*>(self)->now; }
};

constexpr int32_t kMsPerDay = 7200000;
}

TEST(ITimer, DeltasTotalsAndABackwardsClock)
{
    FakeClock clock{1000};
    YD::ITimer timer(&FakeClock::Read, &clock);
    clock.now += 250000;
    EXPECT_DOUBLE_EQ(timer.Update(0.0f), 0.25);
    EXPECT_FLOAT_EQ(timer.GetDelta(), 0.25f);
    EXPECT_EQ(timer.GetDeltaMs(), 250);
    clock.now += 100000;
    EXPECT_FLOAT_EQ(timer.GetElapsed(), 0.1f);
    // A fixed rate replaces the measured delta.
    EXPECT_NEAR(timer.Update(30.0f), 0.25 + 1.0 / 30.0, 1e-6);
    // The clock went backwards: the previous delta is used again.
    clock.now -= 500000;
    timer.Update(0.0f);
    EXPECT_FLOAT_EQ(timer.GetDelta(), 1.0f / 30.0f);
}

TEST(WorldTimer, ScaledFramesAreCutAtATenthOfASecond)
{
    FakeClock clock{5000000000};
    YD::WorldTimer timer(&FakeClock::Read, &clock);
    timer.SetTimeScale(2.0f);
    clock.now += 50000;
    EXPECT_NEAR(timer.Advance(), 0.1, 1e-6);
    clock.now += 300000;
    EXPECT_NEAR(timer.Advance(), 0.3, 1e-6);
    EXPECT_NEAR(timer.GetDelta(), 0.2f, 1e-6);
}

TEST(WorldTimer, PauseFreezesTheDateAndTheTimeSpentPausedNeverCounts)
{
    // Steps of 1/16 and 1/32 s, exact in the timer's float delta.
    FakeClock clock{777000000};
    YD::WorldTimer timer(&FakeClock::Read, &clock);
    clock.now += 62500;
    timer.Tick();
    int32_t day = 0, ms = 0;
    timer.GetWorldTime(day, ms);

    timer.FreezeDate();
    EXPECT_TRUE(timer.IsPaused());
    clock.now += 60000000;
    EXPECT_EQ(timer.GetElapsed(), 0.0f);
    EXPECT_EQ(timer.Advance(), 0.0);
    int32_t frozenDay = 0, frozenMs = 0;
    timer.GetWorldTime(frozenDay, frozenMs);
    EXPECT_EQ(frozenDay, day);
    EXPECT_EQ(frozenMs, ms);

    timer.UnfreezeDate();
    clock.now += 31250;
    EXPECT_EQ(timer.GetElapsed(), 0.03125f);
    timer.Tick();
    timer.GetWorldTime(day, ms);
    EXPECT_EQ(day, frozenDay);
    EXPECT_EQ(ms, frozenMs + 31); // 93.75 ms of world time, of which 62 were before the pause
}

TEST(WorldTimer, ANewTimerStartsAtTheDefaultDateWhateverTheClockSays)
{
    FakeClock clock{int64_t(3) * 24 * 3600 * 1000000};
    YD::WorldTimer timer(&FakeClock::Read, &clock);
    int32_t day = 0, ms = 0;
    timer.GetWorldTime(day, ms);
    // 1340-06-01 23:59:56 with five-minute hours is past the end of that day.
    EXPECT_EQ(day, 1340 * 336 + 5 * 28 + 1);
    EXPECT_EQ(ms, 3296000);
    timer.Tick(); // no time has passed: the date stays
    timer.GetWorldTime(day, ms);
    EXPECT_EQ(day, 1340 * 336 + 5 * 28 + 1);
    EXPECT_EQ(ms, 3296000);
}

TEST(WorldTimer, CalendarPartsOutOfRangeTakeTheDefaults)
{
    FakeClock clock;
    YD::WorldTimer timer(&FakeClock::Read, &clock);
    struct Case
    {
        int32_t year, month, dayOfMonth, hour, minute, second;
        int32_t day, ms;
    };
    const Case cases[] = {
        {1341, 1, 1, 0, 0, 0, 1341 * 336, 0},
        {1341, 13, 1, 0, 0, 0, 1341 * 336 + 140, 0},
        {1341, 1, 29, 0, 0, 0, 1341 * 336, 0},
        {40000, 1, 1, 0, 0, 0, 450240, 0},
        {-1, 1, 1, 0, 0, 0, 450240, 0},
        {1341, 2, 3, 1, 2, 3, 1341 * 336 + 28 + 2, 5 * 60000 + 2 * 60000 + 3000},
        // 23:59:56 of five-minute hours runs into the next day.
        {1341, 1, 1, 24, 60, 60, 1341 * 336 + 1, 5 * 1380000 + 3540000 + 56000 - kMsPerDay},
    };
    for (const Case& c : cases)
    {
        timer.SetDateFromCalendar(c.year, c.month, c.dayOfMonth, c.hour, c.minute, c.second, 0, false);
        int32_t day = 0, ms = 0;
        timer.GetWorldTime(day, ms);
        EXPECT_EQ(day, c.day) << c.year << "-" << c.month << "-" << c.dayOfMonth;
        EXPECT_EQ(ms, c.ms) << c.year << "-" << c.month << "-" << c.dayOfMonth;
    }
}

TEST(WorldTimer, DateArithmetic)
{
    FakeClock clock;
    const YD::WorldTimer timer(&FakeClock::Read, &clock);
    int32_t day = -99, ms = -99;
    EXPECT_EQ(timer.AddToDate(10, 7000000, 0, 300000, day, ms), 0);
    EXPECT_EQ(day, 11);
    EXPECT_EQ(ms, 100000);
    // Negative milliseconds borrow from the days.
    EXPECT_EQ(timer.AddToDate(10, 100, 0, -200, day, ms), 0);
    EXPECT_EQ(day, 9);
    EXPECT_EQ(ms, kMsPerDay - 100);
    EXPECT_EQ(timer.AddToDate(10, -kMsPerDay * 2, 0, -kMsPerDay, day, ms), 0);
    EXPECT_EQ(day, 7);
    EXPECT_EQ(ms, 0);
    day = ms = -99;
    EXPECT_EQ(timer.AddToDate(10, kMsPerDay, 0, 0, day, ms), -2);
    EXPECT_EQ(timer.AddToDate(10, 0, 0, kMsPerDay, day, ms), -2);
    EXPECT_EQ(day, -99);

    EXPECT_EQ(timer.DateDifference(5, 100, 4, 200, day, ms), 0);
    EXPECT_EQ(day, 0);
    EXPECT_EQ(ms, 7199900);
    EXPECT_EQ(timer.DateDifference(4, 200, 5, 100, day, ms), -2);

    EXPECT_EQ(timer.CompareDates(5, 0, 4, 9), 1);
    EXPECT_EQ(timer.CompareDates(4, 9, 5, 0), -1);
    EXPECT_EQ(timer.CompareDates(4, 9, 4, 10), -1);
    EXPECT_EQ(timer.CompareDates(4, 9, 4, 9), 0);
    EXPECT_EQ(timer.CompareDates(4, -1, 4, 9), -2);
    EXPECT_EQ(timer.CompareDates(4, 1, 4, kMsPerDay), -2);
}

TEST(WorldTimer, DurationsInSecondsEndOnAnyInput)
{
    FakeClock clock;
    const YD::WorldTimer timer(&FakeClock::Read, &clock);
    const float day = 7200.0f;
    struct Case
    {
        float seconds;
        int32_t ms;
        int32_t days;
    };
    const Case cases[] = {
        {0.0f, 0, 0},
        {-5.0f, 0, 0},
        {1.5f, 1500, 0},
        {day + 2.0f, 2000, 1},
        {3 * day + 0.25f, 250, 3},
        {1e30f, -1, -1}, // checked below: ends, in range
        {std::numeric_limits<float>::infinity(), 0, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases)
    {
        const int32_t ms = timer.SecondsToDayMs(c.seconds);
        const int32_t days = timer.WholeDays(c.seconds);
        if (c.ms >= 0)
        {
            EXPECT_EQ(ms, c.ms) << c.seconds;
            EXPECT_EQ(days, c.days) << c.seconds;
        }
        else
        {
            EXPECT_GE(ms, 0);
            EXPECT_LT(ms, kMsPerDay);
            EXPECT_EQ(days, std::numeric_limits<int32_t>::max());
        }
    }
}

TEST(WorldTimer, FixedStepsAndDayLength)
{
    FakeClock clock;
    YD::WorldTimer timer(&FakeClock::Read, &clock);
    timer.SetFixedStep(true, 30);
    timer.Tick();
    timer.Tick();
    EXPECT_EQ(timer.GetWorldMicroseconds(), 2 * (1000000 / 30));
    EXPECT_EQ(timer.GetPreviousWorldMicroseconds(), 1000000 / 30);
    timer.SetFixedStep(true, 0); // no rate: measured time, never a division by zero
    clock.now += 15625;
    timer.Tick();
    EXPECT_EQ(timer.GetWorldMicroseconds(), 15625);

    timer.SetDayLength(0);
    EXPECT_EQ(timer.GetMsPerGameDay(), 1440000);
    timer.SetDayLength(10);
    EXPECT_EQ(timer.GetMsPerGameDay(), 14400000);
}
