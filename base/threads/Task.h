#pragma once
// The unit of asynchronous work. A task names the kind of thread that must run it; the thread
// manager keeps one queue per kind and runs each task in slices bounded by a time budget.

#include <cstdint>

namespace Multithreading
{
class TaskQueue;
class TaskStatus;

// Which queue, and so which thread, runs a task.
enum TaskKind : int32_t
{
    TaskKindPool = 0,       // the shared worker pool
    TaskKindUpdate = 1,
    TaskKindRender = 2,
    TaskKindFileIO = 3,
    TaskKindNetwork = 4,
    TaskKindStreaming = 5,
    TaskKindStackDump = 6,
    TaskKindFileIOFinish = 7,  // served by the FileIO queue in the game
    TaskKindCount = 11,
};

// What a slice of a task reports. The manager only acts on TaskResultRunAgain; what the others mean
// to the task's owner is the business of each task class.
enum TaskResult : int32_t
{
    TaskResultRunAgain = 2,
    TaskResultSucceeded = 3,
    TaskResultFinished = 4,  // nothing more to do, or gave up because the manager is stopping
    TaskResultFailed = 5,
};

class Task
{
public:
    static constexpr uint32_t kDefaultPriority = 100;

    explicit Task(int32_t kind);
    virtual ~Task();

    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // Runs the task at once on the calling thread, as when its kind has no queue.
    virtual TaskResult RunNow();
    // Does the work, or a slice of it within budgetSeconds.
    virtual TaskResult Run(float budgetSeconds) = 0;
    // Called under the queue's lock for the task at the front of a queue; returns the task the
    // dequeuing thread is to run. The base takes itself off the queue.
    virtual Task* OnDequeue(TaskQueue& queue);
    // How many waiting threads queueing this task wakes.
    virtual uint32_t GetWakeCount() const { return 1; }

    // Smaller runs first; among equals, first queued runs first.
    uint32_t GetPriority() const { return m_priority; }
    void SetPriority(uint32_t priority) { m_priority = priority; }
    TaskStatus* GetStatus() const { return m_status; }
    void SetStatus(TaskStatus* status) { m_status = status; }
    int32_t GetKind() const { return m_kind; }
    // The creating thread's pool, for the task's own allocations.
    int32_t GetPoolId() const { return m_poolId; }
    int32_t GetDeadline() const { return m_deadline; }
    void SetDeadline(int32_t deadline) { m_deadline = deadline; }

private:
    uint32_t m_priority = kDefaultPriority;
    TaskStatus* m_status = nullptr;
    int32_t m_kind;
    int32_t m_poolId;
    int32_t m_deadline = 0x7FFFFFFF;
};
}
