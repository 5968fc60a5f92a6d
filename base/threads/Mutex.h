#pragma once
// The engine's lock. A recursive pthread mutex stands in for the critical section it was designed
// around (the owner can always re-enter it at the system level); the recursive flag decides
// whether the engine lets the owner hold it more than once.

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace Multithreading
{
class Mutex
{
public:
    explicit Mutex(bool recursive = false);
    ~Mutex();

    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Takes the lock. With -1 it waits as long as needed; any other time-out is a plain try that
    // fails at once when another thread holds the lock (the lock never waits for a limited time).
    // A non-recursive lock refuses a second hold by its owner: false, hold count unchanged.
    bool Lock(int timeoutMs = -1);

    // Gives up one hold. False when the calling thread does not hold the lock.
    bool Unlock();

    // How many times the owning thread holds the lock (0 when free). Only meaningful to the owner
    // or when no other thread can be taking the lock.
    uint32_t GetHoldCount() const { return m_holdCount.load(std::memory_order_relaxed); }
    bool IsRecursive() const { return m_recursive; }

private:
    bool TryEnter();

    pthread_mutex_t m_section;
    // Changed only by the thread inside the section; atomic so that the destructor and other
    // threads may read it without a data race.
    std::atomic<uint32_t> m_holdCount{0};
    bool m_recursive;
};
}
