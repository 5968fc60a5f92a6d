#pragma once
// A thread manager whose queue of one task kind nobody serves: tasks wait in it until the test
// runs them one at a time, on the test's own thread, which is also the update thread.

#include "base/threads/Task.h"
#include "base/threads/TaskQueue.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadManager.h"

#include <cstdint>

namespace DriverTest
{
class ManualTaskQueue : public Multithreading::ThreadManager
{
public:
    // With `runLeftOnExit` the tasks still queued run when the manager goes.
    ManualTaskQueue(int32_t kind, bool runLeftOnExit) : m_runLeftOnExit(runLeftOnExit)
    {
        SetQueue(kind, &m_queue);
        SetUpdateThreadId(Multithreading::GetCurrentThreadId());
        Multithreading::SetThreadManager(this);
    }
    ~ManualTaskQueue() override
    {
        while (m_runLeftOnExit && RunNext())
        {
        }
        Multithreading::SetThreadManager(nullptr);
    }
    void StartThreads(bool) override {}

    uint32_t QueuedCount()
    {
        m_queue.GetLock().Lock(-1);
        const uint32_t count = m_queue.GetCount();
        m_queue.GetLock().Unlock();
        return count;
    }
    // Runs the oldest task; false when there was none or it asked to run again.
    bool RunNext()
    {
        m_queue.GetLock().Lock(-1);
        Multithreading::Task* task = m_queue.PopFront();
        m_queue.GetLock().Unlock();
        return task && task->RunNow() != Multithreading::TaskResultRunAgain;
    }

private:
    Multithreading::TaskQueue m_queue;
    bool m_runLeftOnExit;
};
}
