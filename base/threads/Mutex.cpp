#include "base/threads/Mutex.h"

#include <cerrno>

namespace Multithreading
{
namespace
{
// A thread that finds the lock held tries this many times before it blocks in the kernel: most
// engine locks are held for a few instructions.
constexpr int kSpinCount = 100;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
}

Mutex::Mutex(bool recursive) : m_recursive(recursive)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Recursive at the system level, like the critical section it replaces: the owner re-entering
    // must never deadlock, the engine's own rule below decides whether it gets a second hold. A
    // recursive pthread mutex also refuses an unlock by a thread that does not own it.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_section, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

Mutex::~Mutex()
{
    // Holds still taken by the destroying thread are given back first; Unlock refuses (and ends the
    // loop) when another thread is the holder.
    while (m_holdCount.load(std::memory_order_relaxed) > 0 && Unlock())
    {
    }
    pthread_mutex_destroy(&m_section);
}

bool Mutex::TryEnter()
{
    for (int spin = 0; spin < kSpinCount; ++spin)
    {
        if (pthread_mutex_trylock(&m_section) == 0)
            return true;
        CpuRelax();
    }
    return false;
}

bool Mutex::Lock(int timeoutMs)
{
    if (pthread_mutex_trylock(&m_section) != 0)
    {
        if (timeoutMs != -1)
            return false;
        if (!TryEnter() && pthread_mutex_lock(&m_section) != 0)
            return false;
    }
    // Inside now. A hold count above zero can only be ours.
    const uint32_t held = m_holdCount.load(std::memory_order_relaxed);
    if (!m_recursive && held > 0)
    {
        pthread_mutex_unlock(&m_section);
        return false;
    }
    m_holdCount.store(held + 1, std::memory_order_relaxed);
    return true;
}

bool Mutex::Unlock()
{
    // Only the owner may change the count, and only the owner can re-enter at the system level:
    // entering once more proves ownership without waiting (it fails at once for anyone else).
    if (pthread_mutex_trylock(&m_section) != 0)
        return false;
    const uint32_t held = m_holdCount.load(std::memory_order_relaxed);
    if (held == 0)
    {
        pthread_mutex_unlock(&m_section);
        return false;
    }
    m_holdCount.store(held - 1, std::memory_order_relaxed);
    pthread_mutex_unlock(&m_section);
    pthread_mutex_unlock(&m_section);
    return true;
}
}
