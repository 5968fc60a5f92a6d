/*
 * Measures the game milliseconds between an owner's steps by asking the timer for the difference
 * to the stored date, then storing the new one.
 */
#include "base/time/WorldTimeDelta.h"

#include "base/time/WorldTimer.h"

#include <algorithm>
#include <limits>

void WorldTimeDelta::Update(const YD::WorldTimer& timer)
{
    int32_t nowDay = 0;
    int32_t nowMs = 0;
    timer.GetWorldTime(nowDay, nowMs);
    Update(nowDay, nowMs, timer);
}

void WorldTimeDelta::Update(int32_t nowDay, int32_t nowMs, const YD::WorldTimer& timer)
{
    if (HasTime())
    {
        int32_t days = 0;
        int32_t ms = 0;
        elapsed = 0;
        if (timer.DateDifference(nowDay, nowMs, static_cast<int32_t>(day), static_cast<int32_t>(millisecond), days,
                                 ms) == 0)
        {
            // Widened before multiplying: at 7,200,000 ms a day, 597 days make 4,298,400,000,
            // which passes 32 bits and is clamped.
            const int64_t total = int64_t(days) * timer.GetMsPerGameDay() + ms;
            elapsed = static_cast<uint32_t>(std::min<int64_t>(total, std::numeric_limits<uint32_t>::max()));
        }
    }
    day = static_cast<uint32_t>(nowDay);
    millisecond = static_cast<uint32_t>(nowMs);
}
