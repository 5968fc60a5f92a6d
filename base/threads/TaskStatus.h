#pragma once
// The record through which a queued task tells its requester how it is getting on. The requester
// creates it and hands it to QueueTask with the task; both sides take its lock while they read or
// change the state.

#include "base/threads/Mutex.h"
#include "base/threads/ScopedLock.h"

#include <cstdint>

namespace Multithreading
{
class TaskStatus
{
public:
    enum State : int32_t
    {
        StateCreated = 0,
        StateQueued = 1,
        StateSucceeded = 3,
        // Written by the owner when it no longer wants the result; the task then deletes the
        // record when it finishes.
        StateAbandoned = 4,
        StateFailed = 5,
    };

    explicit TaskStatus(void* owner = nullptr) : m_owner(owner) {}

    TaskStatus(const TaskStatus&) = delete;
    TaskStatus& operator=(const TaskStatus&) = delete;

    void* GetOwner() const { return m_owner; }

    int32_t GetState()
    {
        ScopedLock guard(m_lock);
        return m_state;
    }
    void SetState(int32_t state)
    {
        ScopedLock guard(m_lock);
        m_state = state;
    }

    // For read-then-write sequences (a task checking for StateAbandoned before it writes its
    // result); GetState and SetState may be called while holding it.
    Mutex& GetLock() { return m_lock; }

private:
    void* m_owner;
    int32_t m_state = StateCreated;
    Mutex m_lock{true};
};
}
