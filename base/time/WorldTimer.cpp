/*
 * Turns real time into a world date. Tick has Advance add the capped, scaled frame to the total in
 * seconds, then derives the world time in microseconds from that total or from a fixed step.
 * GetWorldTime adds the world time to a base day and millisecond. Setting a date therefore moves
 * the base and leaves the world time running on. While paused, a frozen copy of the date is shown
 * instead.
 */
#include "base/time/WorldTimer.h"

#include <cmath>
#include <limits>

namespace YD
{
namespace
{
// C++ division rounds towards zero, which would leave negative milliseconds negative. Rounding
// down makes -1 ms carry -1 day, so Normalise turns it into the last millisecond of the day
// before.
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Days and milliseconds brought to 0 <= ms < msPerDay.
void Normalise(int64_t& day, int64_t& ms, int64_t msPerDay)
{
    const int64_t carry = FloorDiv(ms, msPerDay);
    day += carry;
    ms -= carry * msPerDay;
}

// Days are 32-bit in the saved form and the interface; they wrap as they always did.
int32_t Wrap32(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

}

WorldTimer::WorldTimer(MicrosecondClock clock, void* clockContext) : ITimer(clock, clockContext)
{
    SetDayLength(5);
    // The world's own time starts at 0: the date must not start at minus the clock's reading.
    m_worldTime = 0;
    m_previousWorldTime = 0;
    SetDateFromCalendar(1340, 6, 1, 23, 59, 56, 0, false);
    m_timeScale = 1.0f;
    m_paused = false;
}

WorldTimer::~WorldTimer() = default;

float WorldTimer::GetElapsed() const
{
    if (m_paused)
        return 0.0f;
    // Not capped as in Advance, so after a long stall this can exceed the delta the next tick
    // adds.
    return static_cast<float>(static_cast<double>(Now() - m_lastReading) / 1000000.0) * m_timeScale;
}

double WorldTimer::Advance()
{
    if (m_paused)
        return 0.0;
    const int64_t now = Now();
    if (now >= m_lastReading)
    {
        const float frame = static_cast<float>(static_cast<double>(now - m_lastReading) / 1000000.0);
        m_lastReading = now;
        // The cap comes before the scale: a 0.5 s stall at scale 2 adds 0.2 s.
        m_delta = m_timeScale * (frame < 0.1f ? frame : 0.1f);
    }
    m_total += m_delta;
    return m_total;
}

void WorldTimer::SetPaused(bool paused)
{
    if (paused)
    {
        // The date shown while paused is the one the pause began at; without it a save, which
        // always pauses first, would write whatever date an earlier pause had left.
        if (!m_paused)
            GetWorldTime(m_frozenDay, m_frozenMs);
        m_paused = true;
        m_delta = 0.0f;
    }
    else if (m_paused)
    {
        m_paused = false;
        // The paused interval never counts.
        m_lastReading = Now();
    }
}

void WorldTimer::SetDayLength(uint8_t minutesPerGameHour)
{
    const int32_t m = minutesPerGameHour == 0 ? 1 : minutesPerGameHour;
    m_minutesPerGameHour = m;
    // 24 game hours of m real minutes: 5 gives 7,200,000 ms. The largest argument, 255, gives
    // 367,200,000, which still fits 32 bits.
    m_msPerGameDay = m * 1440000;
    m_secondsPerGameDay = m * 1440;
    // A shorter day can leave the base milliseconds beyond its end. Going from 5 to 1, a base of
    // 5,000,000 ms becomes 3 days and 680,000 ms.
    Normalise(m_baseDay, m_baseMs, m_msPerGameDay);
}

void WorldTimer::SetFixedStep(bool on, int32_t stepsPerSecond)
{
    m_fixedStep = on && stepsPerSecond > 0;
    m_fixedStepRate = stepsPerSecond;
}

int64_t WorldTimer::Tick()
{
    Advance();
    m_previousWorldTime = m_worldTime;
    // A fixed step ignores the measured frame: 30 steps per second add 33,333 microseconds per
    // tick.
    if (m_fixedStep && m_fixedStepRate > 0)
        m_worldTime += 1000000 / m_fixedStepRate;
    else
    {
        const double us = m_total * 1000.0 * 1000.0;
        // Recomputed from the total, so the truncation does not build up from tick to tick. A
        // total that is not finite or would not fit 64 bits keeps the old value, as converting it
        // would be undefined.
        m_worldTime = std::isfinite(us) && std::fabs(us) < 9.2e18 ? static_cast<int64_t>(us) : m_worldTime;
    }
    return m_worldTime;
}

void WorldTimer::GetWorldTime(int32_t& day, int32_t& ms) const
{
    if (m_paused)
    {
        day = m_frozenDay;
        ms = m_frozenMs;
        return;
    }
    const int64_t t = m_worldTime / 1000;
    int64_t d = m_baseDay + t / m_msPerGameDay;
    int64_t m = m_baseMs + t % m_msPerGameDay;
    // Base and remainder are each less than a day, but their sum may not be, so a day may have to
    // carry.
    Normalise(d, m, m_msPerGameDay);
    day = Wrap32(d);
    ms = static_cast<int32_t>(m);
}

void WorldTimer::SetDate64(int64_t day, int64_t ms, bool tickFirst)
{
    if (tickFirst)
        Tick();
    const int64_t t = m_worldTime / 1000;
    // The inverse of GetWorldTime. With 10,000,000 ms run and a 7,200,000 ms day, asking for day
    // 10, ms 0 gives base 9 and -2,800,000, normalised to 8 and 4,400,000; adding the run time
    // back yields day 10, ms 0.
    m_baseDay = day - t / m_msPerGameDay;
    m_baseMs = ms - t % m_msPerGameDay;
    Normalise(m_baseDay, m_baseMs, m_msPerGameDay);
    if (m_paused)
    {
        // The shown date is the one asked for, normalised like every date the timer gives.
        int64_t d = day;
        int64_t m = ms;
        Normalise(d, m, m_msPerGameDay);
        m_frozenDay = Wrap32(d);
        m_frozenMs = static_cast<int32_t>(m);
    }
}

void WorldTimer::SetDate(int32_t day, int32_t ms, bool tickFirst)
{
    SetDate64(day, ms, tickFirst);
}

void WorldTimer::SetDateFromCalendar(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                     int32_t second, int32_t ms, bool tickFirst)
{
    // Compared as unsigned, so negative parts count as too large.
    const auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
    const int64_t m = m_minutesPerGameHour;
    // A year is 12 * 28 = 336 days. Months and days count from 1, and a 0 wraps to a huge unsigned
    // value, so it takes the default too.
    const int64_t days = (u(year) <= 32000 ? int64_t(year) * 336 : 450240) +
                         (u(month) - 1 < 12 ? int64_t(month - 1) * 28 : 140) + (u(day) - 1 < 28 ? int64_t(day) - 1 : 0);
    // Only the hour is scaled by the length of a game hour.
    const int64_t time = (u(hour) <= 23 ? int64_t(hour) * m * 60000 : m * 1380000) +
                         (u(minute) <= 59 ? int64_t(minute) * 60000 : 3540000) +
                         (u(second) <= 59 ? int64_t(second) * 1000 : 56000) + ms;
    // The time may exceed a day and is carried there: with 5-minute hours, 23:59:56 is 10,496,000
    // ms, one day and 3,296,000 ms.
    SetDate64(days, time, tickFirst);
}

int WorldTimer::AddToDate(int32_t day, int32_t ms, int32_t daysToAdd, int32_t msToAdd, int32_t& outDay,
                          int32_t& outMs) const
{
    if (ms >= m_msPerGameDay || msToAdd >= m_msPerGameDay)
        return -2;
    int64_t d = int64_t(day) + daysToAdd;
    int64_t m = int64_t(ms) + msToAdd;
    // Day 5, ms 0 plus -1 ms becomes day 4, ms 7,199,999 with the default day length.
    Normalise(d, m, m_msPerGameDay);
    outDay = Wrap32(d);
    outMs = static_cast<int32_t>(m);
    return 0;
}

int WorldTimer::CompareDates(int32_t day1, int32_t ms1, int32_t day2, int32_t ms2) const
{
    if (ms1 < 0 || ms1 >= m_msPerGameDay || ms2 < 0 || ms2 >= m_msPerGameDay)
        return -2;
    if (day1 != day2)
        return day1 > day2 ? 1 : -1;
    if (ms1 != ms2)
        return ms1 > ms2 ? 1 : -1;
    return 0;
}

int WorldTimer::DateDifference(int32_t day1, int32_t ms1, int32_t day2, int32_t ms2, int32_t& days, int32_t& ms) const
{
    if (CompareDates(day1, ms1, day2, ms2) == -1)
        return -2;
    int64_t d = int64_t(day1) - day2;
    int64_t m = int64_t(ms1) - ms2;
    // Borrows a day when the first time of day is the smaller: day 3, ms 1,000 minus day 1, ms
    // 5,000 is 1 day and 7,196,000 ms.
    Normalise(d, m, m_msPerGameDay);
    days = Wrap32(d);
    ms = static_cast<int32_t>(m);
    return 0;
}

void WorldTimer::FreezeDate()
{
    if (m_paused)
        return;
    GetWorldTime(m_frozenDay, m_frozenMs);
    SetPaused(true);
}

void WorldTimer::UnfreezeDate()
{
    if (!m_paused)
        return;
    // Rebased before the pause ends, so the date goes on from the frozen one even if fixed steps
    // moved the world time meanwhile.
    SetDate64(m_frozenDay, m_frozenMs, false);
    SetPaused(false);
}

int32_t WorldTimer::SecondsToDayMs(float seconds) const
{
    if (!std::isfinite(seconds) || seconds < 0.0f)
        return 0;
    const float perDay = static_cast<float>(m_secondsPerGameDay);
    // The remainder directly: subtracting a day at a time never ends for huge durations.
    const float rest = seconds >= perDay ? std::fmod(seconds, perDay) : seconds;
    const double msValue = static_cast<double>(rest * 1000.0f);
    if (msValue >= 2147483648.0 || msValue < -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(msValue);
}

int32_t WorldTimer::WholeDays(float seconds) const
{
    const float perDay = static_cast<float>(m_secondsPerGameDay);
    if (!std::isfinite(seconds) || seconds < perDay)
        return 0;
    const double days = std::floor(static_cast<double>(seconds) / perDay);
    // Clamped because converting a double beyond the 32-bit range is undefined.
    return days >= 2147483647.0 ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(days);
}
}
