#pragma once
// A counting semaphore. The count never exceeds the maximum (at most 0x7FFFFFFF): a release past it
// saturates instead of failing.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Multithreading
{
class Semaphore
{
public:
    static constexpr int32_t kMaxCount = 0x7FFFFFFF;

    Semaphore(int32_t initialCount = 0, int32_t maximumCount = kMaxCount);
    ~Semaphore();

    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // True only when a count was taken within the time-out (-1 waits without limit, 0 polls).
    bool Wait(int timeoutMs = -1);
    // Adds count (ignored when not positive), saturating at the maximum; always true.
    bool Release(int32_t count = 1);

    int32_t GetCount() const;
    int32_t GetMaximum() const { return m_maximum; }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_available;
    int32_t m_count;
    int32_t m_maximum;
};
}
