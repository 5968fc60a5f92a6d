#include "base/threads/Mutex.h"

namespace Multithreading
{
Mutex::Mutex(bool recursive) : m_recursive(recursive)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Never recursive at the system level: the owner's further holds are counted, not entered.
    // Where the C library offers it, a thread that finds the lock held spins a while (up to 100
    // tries by default) before it sleeps in the kernel: most engine locks are held for a few
    // instructions.
#if defined(PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP)
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
#endif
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
}
