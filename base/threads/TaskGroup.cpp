/*
 * Spreads a batch of sub-tasks over the threads that dequeue the group and the owner that waits
 * for it. Start arms the counters, Queue publishes the group, and it stays at its queue's front
 * until a dequeue finds nothing left to claim. Wait ends only when the group is off its queue,
 * unheld and has no sub-task remaining.
 */
#include "base/threads/TaskGroup.h"

#include "base/log/Log.h"
#include "base/threads/Interlocked.h"
#include "base/threads/TaskQueue.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadManager.h"

#include <chrono>

namespace Multithreading
{
namespace
{
constexpr float kSubTaskBudget = 1.0f;
constexpr int64_t kSlowWaitMs = 1000;
}

TaskGroup::TaskGroup() : Task(TaskKindPool)
{
}

TaskGroup::~TaskGroup()
{
    if (ThreadManager* manager = GetThreadManager())
        manager->RemoveTask(this);
}

void TaskGroup::Start()
{
    ThreadManager* manager = GetThreadManager();
    if (manager && manager->IsStopping())
        return;
    const int32_t count = static_cast<int32_t>(m_subTasks.size());
    InterlockedExchange(m_nextIndex, count - 1);
    InterlockedExchange(m_remaining, count);
}

bool TaskGroup::Queue(ThreadManager& manager)
{
    if (m_subTasks.empty())
        return false;
    // Cleared before queueing, since a pool thread may remove the group at once and clearing
    // afterwards would leave Wait looping.
    m_removed.store(false, std::memory_order_release);
    return manager.QueueTask(this);
}

bool TaskGroup::ClaimOne()
{
    const int32_t index = InterlockedDecrement(m_nextIndex);
    if (index < 0)
    {
        InterlockedExchange(m_nextIndex, -1);
        return false;
    }
    // The result is ignored, so a sub-task returning TaskResultRunAgain is not run again.
    m_subTasks[index]->Run(kSubTaskBudget);
    InterlockedDecrement(m_remaining);
    return true;
}

Task* TaskGroup::OnDequeue(TaskQueue& queue)
{
    // Under the queue's lock: counting the taker here, before the group can leave the queue, means
    // that once the owner sees it removed no further thread can pick it up.
    m_users.fetch_add(1, std::memory_order_acq_rel);
    if (InterlockedRead(m_nextIndex) >= 0)
        return this;
    if (queue.Front() == this)
    {
        queue.PopFront();
        m_removed.store(true, std::memory_order_release);
    }
    // Returned even when nothing is left, because Run must undo the count taken above.
    return this;
}

TaskResult TaskGroup::Run(float)
{
    ClaimOne();
    // The last touch of the group by this thread: the owner may free it from here on.
    m_users.fetch_sub(1, std::memory_order_acq_rel);
    return TaskResultSucceeded;
}

TaskResult TaskGroup::RunNow()
{
    while (ClaimOne())
    {
    }
    // No OnDequeue happens on this path, so the flag is set here for IsDone.
    m_removed.store(true, std::memory_order_release);
    return TaskResultSucceeded;
}

bool TaskGroup::IsDone() const
{
    // Removal is read first: after it the user count can only fall, so zero is final.
    return m_removed.load(std::memory_order_acquire) && m_users.load(std::memory_order_acquire) == 0;
}

int32_t TaskGroup::GetRemaining() const
{
    return InterlockedRead(m_remaining);
}

void TaskGroup::Wait()
{
    while (ClaimOne())
    {
    }
    const auto start = std::chrono::steady_clock::now();
    bool logged = false;
    while (!IsDone() || GetRemaining() > 0)
    {
        if (!logged && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kSlowWaitMs))
        {
            QM_LOG(Warning, u"TaskGroup: still waiting for %d sub-task(s) after %d ms", GetRemaining(),
                   static_cast<int32_t>(kSlowWaitMs));
            logged = true;
        }
        Yield();
    }
}
}
