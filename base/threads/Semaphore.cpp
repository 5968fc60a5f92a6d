/*
 * Guards a count with a mutex and a condition variable: Wait sleeps until the count is positive
 * and takes one, Release adds to it and wakes waiters.
 */
#include "base/threads/Semaphore.h"

#include "base/log/Log.h"

#include <chrono>

namespace Multithreading
{
Semaphore::Semaphore(int32_t initialCount, int32_t maximumCount)
    : m_count(initialCount), m_maximum(maximumCount)
{
    if (m_maximum < 1)
    {
        QM_LOG(Error, u"Semaphore: maximum count %d is not positive, using 1", maximumCount);
        m_maximum = 1;
    }
    // Checked after the maximum is corrected, because the clamp uses it: with a maximum of 10, -3
    // becomes 0 and 12 becomes 10.
    if (m_count < 0 || m_count > m_maximum)
    {
        QM_LOG(Error, u"Semaphore: initial count %d outside 0..%d", initialCount, m_maximum);
        m_count = m_count < 0 ? 0 : m_maximum;
    }
}

Semaphore::~Semaphore() = default;

bool Semaphore::Wait(int timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    const auto available = [this] { return m_count > 0; };
    if (timeoutMs < 0)
        m_available.wait(guard, available);
    else if (!m_available.wait_for(guard, std::chrono::milliseconds(timeoutMs), available))
        return false;
    // The wait returns with the lock held, so the count is still positive here.
    --m_count;
    return true;
}

bool Semaphore::Release(int32_t count)
{
    if (count <= 0)
        return true;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Saturate rather than overflow: callers release freely (the task queues release one count
        // per wake-up and never take back the spares).
        m_count = count > m_maximum - m_count ? m_maximum : m_count + count;
    }
    // One count can serve one waiter; for more, all wake and those that find 0 sleep on.
    if (count == 1)
        m_available.notify_one();
    else
        m_available.notify_all();
    return true;
}

int32_t Semaphore::GetCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_count;
}
}
