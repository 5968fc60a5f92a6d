#pragma once
// The engine's lock: a plain pthread mutex plus the owning thread, a hold count and a recursive
// flag. The owner is tracked here rather than by the system so that a re-entry, a refused second
// hold and an unlock by a stranger are each decided by one comparison, and taking or giving back
// the lock costs a single pthread call. Lock and Unlock are inline: every pool allocation passes
// through them.

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace Multithreading
{
namespace Detail
{
// Its address names the calling thread: distinct for every live thread, never 0, and found
// without a call into the system.
inline thread_local char t_threadIdentity;

inline uintptr_t CurrentThreadIdentity()
{
    return reinterpret_cast<uintptr_t>(&t_threadIdentity);
}
}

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
    bool Lock(int timeoutMs = -1)
    {
        const uintptr_t self = Detail::CurrentThreadIdentity();
        if (m_owner.load(std::memory_order_relaxed) == self)
            return Reenter();
        const int entered = timeoutMs == -1 ? pthread_mutex_lock(&m_section) : pthread_mutex_trylock(&m_section);
        if (entered != 0)
            return false;
        m_owner.store(self, std::memory_order_relaxed);
        m_holdCount.store(1, std::memory_order_relaxed);
        return true;
    }

    // Gives up one hold. False when the calling thread does not hold the lock.
    bool Unlock()
    {
        if (m_owner.load(std::memory_order_relaxed) != Detail::CurrentThreadIdentity())
            return false;
        const uint32_t held = m_holdCount.load(std::memory_order_relaxed) - 1;
        m_holdCount.store(held, std::memory_order_relaxed);
        if (held == 0)
        {
            // Cleared before the section is left: a thread that has let go must no longer find
            // itself named as the owner, whether or not another thread takes the lock next.
            m_owner.store(0, std::memory_order_relaxed);
            pthread_mutex_unlock(&m_section);
        }
        return true;
    }

    // How many times the owning thread holds the lock (0 when free). Only meaningful to the owner
    // or when no other thread can be taking the lock.
    uint32_t GetHoldCount() const { return m_holdCount.load(std::memory_order_relaxed); }
    bool IsRecursive() const { return m_recursive; }

private:
    // A further hold by the owner: counted for a recursive lock, refused otherwise.
    bool Reenter()
    {
        if (!m_recursive)
            return false;
        m_holdCount.store(m_holdCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return true;
    }

    pthread_mutex_t m_section;
    // The holding thread's identity (0 when free). Written only by the thread inside the section;
    // others read it just to learn that it is not theirs, which needs no ordering: a thread can
    // only ever find its own identity here if it stored it itself.
    std::atomic<uintptr_t> m_owner{0};
    // Changed only by the owner; atomic so that the destructor and other threads may read it
    // without a data race.
    std::atomic<uint32_t> m_holdCount{0};
    bool m_recursive;
};
}
