#pragma once
// The waiting tasks of one task kind, ordered by priority and then by arrival, with the lock that
// guards them and the semaphore on which the threads serving the queue sleep.
//
// Every operation but GetLock and GetSemaphore expects the caller to hold the lock.

#include "base/threads/Mutex.h"
#include "base/threads/Semaphore.h"

#include <cstdint>
#include <deque>
#include <map>

namespace Multithreading
{
class Task;

class TaskQueue
{
public:
    TaskQueue();
    ~TaskQueue();

    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    Mutex& GetLock() { return m_lock; }
    // Counts wake-ups, not tasks: a thread that finds work without waiting leaves its count, so a
    // later wait can return with nothing to do.
    Semaphore& GetSemaphore() { return m_wakeups; }

    // Appends at the back of the task's priority.
    void Push(Task* task);
    // The first task of the smallest priority, or null.
    Task* Front() const;
    Task* PopFront();
    // Takes out the first occurrence of the task among those of its priority.
    bool Remove(Task* task);
    bool IsEmpty() const { return m_count == 0; }
    uint32_t GetCount() const { return m_count; }
    // Forgets every waiting task without running or deleting it.
    void Clear();

private:
    Mutex m_lock{true};
    Semaphore m_wakeups{0, Semaphore::kMaxCount};
    std::map<uint32_t, std::deque<Task*>> m_byPriority;
    uint32_t m_count = 0;
};
}
