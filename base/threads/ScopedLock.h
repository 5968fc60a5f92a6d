#pragma once
// Holds a Mutex for a scope. The usual pattern: construct with lockNow false, loop on Lock(-1)
// until it succeeds, work, Unlock; the destructor gives back a hold that is still taken when the
// scope is left early.

namespace Multithreading
{
class Mutex;

class ScopedLock
{
public:
    explicit ScopedLock(Mutex& mutex, bool lockNow = true);
    ~ScopedLock();

    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    // True at once when this guard already holds the lock; otherwise a try, then the mutex's own
    // Lock with the given time-out.
    bool Lock(int timeoutMs = -1);
    // False when this guard holds nothing.
    bool Unlock();

    bool IsLocked() const { return m_locked; }

private:
    bool m_locked = false;
    Mutex* m_mutex;
};
}
