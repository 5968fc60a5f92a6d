/*
 * Supplies a task's defaults: a dequeued task leaves its queue, and RunNow makes one Run call
 * without requeueing.
 */
#include "base/threads/Task.h"

#include "base/memory/Allocation.h"
#include "base/threads/TaskQueue.h"

namespace Multithreading
{
Task::Task(int32_t kind) : m_kind(kind), m_poolId(YDPrivate::GetCurrentPoolId())
{
}

Task::~Task() = default;

TaskResult Task::RunNow()
{
    return Run(1000.0f);
}

Task* Task::OnDequeue(TaskQueue& queue)
{
    queue.PopFront();
    return this;
}
}
