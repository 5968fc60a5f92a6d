#pragma once
// YD::ITimer: frame time from a microsecond clock. The application's frame timer is one; the
// world clock (YD::WorldTimer) builds on it. The clock is the core services' microsecond clock
// unless another is handed in (tests drive timers from a clock of their own).

#include <cstdint>

namespace YD
{
// Reads a clock in microseconds; `context` is the pointer given with it.
using MicrosecondClock = int64_t (*)(void* context);

class ITimer
{
public:
    explicit ITimer(MicrosecondClock clock = nullptr, void* clockContext = nullptr);
    virtual ~ITimer();

    // Takes a new reading: the frame delta is the time since the last one, or 1 / fixedRate when
    // fixedRate is above 0; a clock that went backwards repeats the previous delta. Returns the
    // total.
    virtual double Update(float fixedRate);
    virtual float GetDelta() const;
    // The delta in whole milliseconds.
    virtual int GetDeltaMs() const;
    // Seconds since the last reading, without taking one.
    virtual float GetElapsed() const;
    virtual double GetTotal() const;

protected:
    int64_t Now() const;

    int64_t m_lastReading = 0;
    float m_delta = 0.0f;
    double m_total = 0.0;

private:
    MicrosecondClock m_clock;
    void* m_clockContext;
};
}
