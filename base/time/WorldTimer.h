#pragma once
// YD::WorldTimer: the game world's clock. Game time advances only while the game is not paused,
// at an adjustable rate (the time scale), and never by more than a tenth of a second (times the
// scale) per tick, so a long stall (loading, a debugger) does not make the world jump. The date
// is a day number and milliseconds into the day, with 28-day months, 12-month years and a game
// hour that lasts a configurable number of real minutes (5: a game day is two real hours).
//
// The game layer owns one, ticks it once per frame, pauses and resumes it, and schedules the
// timed events of scripts and AI against its date. Date operations reject milliseconds outside
// a day with -2 and leave their outputs alone; all date arithmetic ends on any input.

#include "base/time/ITimer.h"

#include <cstdint>

class GFF4Document;
class GFF4Struct;

namespace YD
{
class WorldTimer : public ITimer
{
public:
    explicit WorldTimer(MicrosecondClock clock = nullptr, void* clockContext = nullptr);
    ~WorldTimer() override;

    // Zero while paused; otherwise the time since the last reading, scaled.
    float GetElapsed() const override;

    // Adds the scaled frame time (at most 0.1 s before scaling) to the total; 0 while paused.
    virtual double Advance();
    virtual void SetPaused(bool paused);

    // Real minutes per game hour; 0 counts as 1.
    void SetDayLength(uint8_t minutesPerGameHour);
    // Advances and moves the world time on; returns it in microseconds.
    int64_t Tick();
    // The date; the frozen one while paused.
    void GetWorldTime(int32_t& day, int32_t& ms) const;
    void SetDate(int32_t day, int32_t ms, bool tickFirst);
    // Out-of-range parts take the parts of the default start date (1340-06-01 23:59:56).
    void SetDateFromCalendar(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                             int32_t second, int32_t ms, bool tickFirst);
    int64_t GetWorldMicroseconds() const { return m_worldTime; }

    // 0, or -2 when ms or msToAdd is a day or more. Negative milliseconds borrow from the days.
    int AddToDate(int32_t day, int32_t ms, int32_t daysToAdd, int32_t msToAdd, int32_t& outDay, int32_t& outMs) const;
    // 1 when the first date is later, -1 when earlier, 0 when equal, -2 for ms outside a day.
    int CompareDates(int32_t day1, int32_t ms1, int32_t day2, int32_t ms2) const;
    // First minus second: 0, or -2 when the first date is the earlier one.
    int DateDifference(int32_t day1, int32_t ms1, int32_t day2, int32_t ms2, int32_t& days, int32_t& ms) const;

    // Pauses with the current date shown; UnfreezeDate resumes from that date.
    void FreezeDate();
    void UnfreezeDate();

    // Milliseconds into a game day of a duration in seconds (0 for negative or non-finite input).
    int32_t SecondsToDayMs(float seconds) const;
    // Whole game days in a duration in seconds (0 for less than a day or non-finite input).
    int32_t WholeDays(float seconds) const;

    void SetTimeScale(float scale) { m_timeScale = scale; }
    float GetTimeScale() const { return m_timeScale; }
    // Fixed steps per second; a rate of 0 or less turns fixed stepping off.
    void SetFixedStep(bool on, int32_t stepsPerSecond);
    bool IsPaused() const { return m_paused; }
    int32_t GetMsPerGameDay() const { return m_msPerGameDay; }
    int64_t GetPreviousWorldMicroseconds() const { return m_previousWorldTime; }
    // The game layer sets this when it resumes (previous world time = world time).
    void SetPreviousWorldMicroseconds(int64_t t) { m_previousWorldTime = t; }

    // The date in a save game: the "WLDT" struct, fields 16701 (day) and 16702 (milliseconds),
    // both signed 32-bit. These live in resources/saves/WorldTimerSave.cpp, beside the GFF format
    // they write, because the base library never depends on the resource layer; callers link
    // qm_resources. They are not virtual for the same reason: a virtual member would put them in
    // this class's table, which every user of the timer links, saves or not.
    //
    // Declares "WLDT" in the document's pending schema; returns its index, or -1 when refused.
    static int32_t DeclareSaveStruct(GFF4Document& document);
    // Writes the current date; false (logged) when the struct does not declare both fields.
    bool Save(GFF4Struct& data) const;
    // Sets the saved date (a missing or wrongly typed field counts as 0) and ticks twice; 1.
    int Load(const GFF4Struct& data);

private:
    void SetDate64(int64_t day, int64_t ms, bool tickFirst);

    bool m_fixedStep = false;
    int32_t m_fixedStepRate = 0;
    int64_t m_worldTime = 0;
    int64_t m_previousWorldTime = 0;
    int32_t m_frozenDay = 0;
    int32_t m_frozenMs = 0;
    // Kept normalised (0 <= ms < a day) and wide, so that no date arithmetic overflows.
    int64_t m_baseDay = 0;
    int64_t m_baseMs = 0;
    int32_t m_minutesPerGameHour = 5;
    int32_t m_msPerGameDay = 5 * 1440000;
    int32_t m_secondsPerGameDay = 5 * 1440;
    float m_timeScale = 1.0f;
    bool m_paused = false;
};
}
