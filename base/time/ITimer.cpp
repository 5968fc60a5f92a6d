/*
 * Turns a microsecond clock into frame deltas and a running total in seconds; each Update measures
 * from the reading the one before it stored.
 */
#include "base/time/ITimer.h"

#include "base/core/CoreServices.h"

namespace YD
{
ITimer::ITimer(MicrosecondClock clock, void* clockContext) : m_clock(clock), m_clockContext(clockContext)
{
    // The first Update measures from construction, not from the clock's zero.
    m_lastReading = Now();
}

ITimer::~ITimer() = default;

int64_t ITimer::Now() const
{
    if (m_clock)
        return m_clock(m_clockContext);
    return static_cast<int64_t>(YDBase::GetMicroseconds());
}

double ITimer::Update(float fixedRate)
{
    const int64_t now = Now();
    if (now >= m_lastReading)
        m_delta = static_cast<float>(static_cast<double>(now - m_lastReading) / 1000000.0);
    // The reading below is stored all the same, so a later measured frame does not include the
    // fixed ones.
    if (fixedRate > 0.0f)
        m_delta = 1.0f / fixedRate;
    m_total += m_delta;
    m_lastReading = now;
    return m_total;
}

float ITimer::GetDelta() const
{
    return m_delta;
}

int ITimer::GetDeltaMs() const
{
    return static_cast<int>(m_delta * 1000.0f);
}

float ITimer::GetElapsed() const
{
    return static_cast<float>(static_cast<double>(Now() - m_lastReading) / 1000000.0);
}

double ITimer::GetTotal() const
{
    return m_total;
}
}
