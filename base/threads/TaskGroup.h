#pragma once
// A pool task that shares one batch of sub-tasks among several pool threads. Every thread that
// dequeues the group while sub-tasks are left gets the same group and claims them one at a time,
// from the last to the first; the owner joins in from Wait.
//
// The owner's part: fill GetSubTasks(), Start, Queue, Wait; the group never deletes its sub-tasks
// and the owner must not free them (or the group) before Wait has returned.

#include "base/threads/Task.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Multithreading
{
class ThreadManager;

class TaskGroup : public Task
{
public:
    TaskGroup();
    // Takes the group off its queue when it is still waiting there.
    ~TaskGroup() override;

    std::vector<Task*>& GetSubTasks() { return m_subTasks; }

    // Arms the counters for the current sub-tasks; does nothing once the manager is stopping, so
    // that nothing is claimed.
    void Start();
    // Queues the group on the manager when it has sub-tasks (with no pool queue it runs them all
    // at once, last first). False when there was nothing to queue.
    bool Queue(ThreadManager& manager);
    // Claims what is left on the calling thread, then waits until every sub-task has finished and
    // no pool thread holds the group. Logs when that takes more than a second, but never gives up:
    // the owner frees the sub-tasks afterwards.
    void Wait();

    TaskResult RunNow() override;
    TaskResult Run(float budgetSeconds) override;
    Task* OnDequeue(TaskQueue& queue) override;
    uint32_t GetWakeCount() const override { return static_cast<uint32_t>(m_subTasks.size()); }
    virtual const char16_t* GetTypeName() const { return u"TaskGroup"; }

    // Out of its queue and left by every pool thread that took it.
    bool IsDone() const;
    bool IsRemoved() const { return m_removed.load(std::memory_order_acquire); }
    int32_t GetRemaining() const;

private:
    // Runs the next unclaimed sub-task; false when none is left.
    bool ClaimOne();

    std::atomic<bool> m_removed{true};
    int32_t m_nextIndex = -1;  // changed only by the interlocked helpers
    int32_t m_remaining = 0;   // likewise
    // Pool threads between their OnDequeue and the end of their Run: the group must outlive them.
    std::atomic<int32_t> m_users{0};
    std::vector<Task*> m_subTasks;
};
}
