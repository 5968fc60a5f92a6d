#pragma once
// The owner of the engine's threads and task queues. It keeps one queue per task kind, a set of
// named threads that each serve one queue, and a stop event through which the process is started,
// stopped and drained. Which threads exist is the business of a derived manager (StartThreads).
//
// The order of a run: StartThreads creates the threads suspended; tasks are queued;
// RunUntilStopped resumes the threads and sleeps until StopAll; every thread drains its own
// queue and ends, except the first (Update) thread, which then waits for one final task;
// FinishThreads runs what is left elsewhere; ResetStop and the final task; Shutdown.

#include "base/threads/Event.h"
#include "base/threads/Task.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace YDBase
{
class YDString;
}

namespace Multithreading
{
class TaskQueue;
class TaskStatus;
class Thread;

class ThreadManager
{
public:
    ThreadManager();
    // Never frees a thread that still runs: threads left over are stopped and waited for first.
    virtual ~ThreadManager();

    ThreadManager(const ThreadManager&) = delete;
    ThreadManager& operator=(const ThreadManager&) = delete;

    // Waits for work on the thread's queue unless the manager is stopping; returns the task to run
    // or null (spare wake-ups and stopping both give null, so threads loop around it).
    virtual Task* DequeueTask(int32_t threadIndex);
    // Creates the threads, suspended.
    virtual void StartThreads(bool singleCore) = 0;
    virtual bool IsMultiThreaded() const { return false; }

    // Adds a suspended thread; returns its index. A thread that is not shared gets a queue of its
    // own, which then serves `kind`; shared threads serve the pool queue.
    int32_t AddThread(const YDBase::YDString& name, bool shared, int32_t kind, bool extra);

    // Queues the task (status, when given, becomes StateQueued and is kept in the task). A kind
    // without a queue runs the task at once on this thread, and whatever it returns it is not
    // queued again. A kind outside 0..10 is refused.
    bool QueueTask(Task* task, TaskStatus* status = nullptr);
    // Takes out a task that is waiting; false when it is not (already taken, or never queued).
    bool RemoveTask(Task* task);

    // Resumes every thread, then sleeps until the stop event.
    void RunUntilStopped();
    // Sets the stop event, wakes every thread once and runs the stop hooks.
    void StopAll();
    // A hook runs on every StopAll, on the stopping thread, for whoever sleeps outside the task
    // queues (the render thread waits on its command count). Removing it waits for a hook that is
    // running, so that its owner may then be deleted.
    void AddStopHook(const void* owner, std::function<void()> hook);
    void RemoveStopHooks(const void* owner);
    bool IsStopping() const;
    void WaitForStop();
    bool ResetStop();
    // After the first stop: runs what is left on every queue but the Update queue on this thread,
    // waits for the threads that are ending, then until the Update thread waits for its final task.
    bool FinishThreads();
    // Waits for every thread to end, drops what is still queued and deletes the thread objects.
    bool Shutdown();
    // Forgets every waiting task without running or deleting it; a dropped task's status, when it
    // has one, reads StateAbandoned.
    bool ClearQueues();

    int32_t GetThreadCount() const { return static_cast<int32_t>(m_threads.size()); }
    // The system id of the thread that runs the game's update (the thread serving the update queue
    // records itself when it starts; 0 until then). Code that may run on a loading thread compares with it.
    uint32_t GetUpdateThreadId() const { return m_updateThreadId.load(std::memory_order_acquire); }
    void SetUpdateThreadId(uint32_t id) { m_updateThreadId.store(id, std::memory_order_release); }
    Thread* GetThread(int32_t index) const;
    // The queue that serves a kind, or null.
    TaskQueue* GetQueue(int32_t kind) const;
    // Whether the calling thread is one with a queue of its own that serves the kind (work that
    // must run on that thread can then run at once instead of being queued to itself).
    bool IsCallingThreadServing(int32_t kind) const;

protected:
    // Points a kind at a queue (null: the kind's tasks run at once on the queueing thread). Only
    // while no thread has been resumed, or from FinishThreads.
    void SetQueue(int32_t kind, TaskQueue* queue);
    TaskQueue* GetPoolQueue() const { return m_queues.front(); }

private:
    class ManagedThread;

    int RunConsumerLoop(Thread& thread);
    // Waits up to timeoutMs for a running thread to end; logs its name when it does not.
    bool WaitForThread(Thread& thread, int timeoutMs);

    std::vector<Thread*> m_threads;
    std::vector<TaskQueue*> m_queues;
    // Read by every queueing thread while FinishThreads may clear entries.
    std::array<std::atomic<TaskQueue*>, TaskKindCount> m_queueByKind{};
    std::vector<TaskQueue*> m_queueByThread;
    mutable Event m_stop{false, true};
    std::atomic<bool> m_final{false};
    std::atomic<uint32_t> m_updateThreadId{0};
    std::mutex m_stopHookLock;
    std::vector<std::pair<const void*, std::function<void()>>> m_stopHooks;
};

// The process-wide manager, or null.
ThreadManager* GetThreadManager();
void SetThreadManager(ThreadManager* manager);
// Whether the calling thread runs the game's update: true without a manager or before the update
// thread is known, since everything then runs on the one thread there is.
bool IsUpdateThread();
}
