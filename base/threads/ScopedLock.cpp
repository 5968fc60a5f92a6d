/*
 * Ties one hold of a Mutex to a flag, so that the destructor gives back only a hold this guard
 * took.
 */
#include "base/threads/ScopedLock.h"

#include "base/threads/Mutex.h"

namespace Multithreading
{
ScopedLock::ScopedLock(Mutex& mutex, bool lockNow) : m_mutex(&mutex)
{
    if (lockNow && m_mutex->Lock(-1))
        m_locked = true;
}

ScopedLock::~ScopedLock()
{
    if (m_locked)
        m_mutex->Unlock();
}

bool ScopedLock::Lock(int timeoutMs)
{
    if (m_locked)
        return true;
    // With any time-out other than -1 the second call is just another try.
    m_locked = m_mutex->Lock(0) || m_mutex->Lock(timeoutMs);
    return m_locked;
}

bool ScopedLock::Unlock()
{
    if (!m_locked)
        return false;
    if (m_mutex->Unlock())
        m_locked = false;
    return !m_locked;
}
}
