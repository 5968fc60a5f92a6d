#include "base/threads/ThreadManager.h"

#include "base/log/Log.h"
#include "base/text/YDString.h"
#include "base/threads/TaskQueue.h"
#include "base/threads/TaskStatus.h"
#include "base/threads/Thread.h"

namespace Multithreading
{
namespace
{
// One slice in the consumer loop: a frame at 60 frames per second.
constexpr float kSliceBudget = 0.016666668f;
// The Update thread's final task (the shutdown) runs to its end.
constexpr float kFinalTaskBudget = 100.0f;
constexpr int kThreadEndWaitMs = 10000;

std::atomic<ThreadManager*> g_threadManager{nullptr};

bool IsValidKind(int32_t kind)
{
    return kind >= 0 && kind < TaskKindCount;
}
}

class ThreadManager::ManagedThread : public Thread
{
public:
    ManagedThread(ThreadManager& manager, int32_t index, const YDBase::YDString& name, bool first, bool extra)
        : Thread(index, name, first, extra, true), m_manager(manager)
    {
    }

    int Run() override { return m_manager.RunConsumerLoop(*this); }

private:
    ThreadManager& m_manager;
};

ThreadManager* GetThreadManager()
{
    return g_threadManager.load(std::memory_order_acquire);
}

void SetThreadManager(ThreadManager* manager)
{
    g_threadManager.store(manager, std::memory_order_release);
}

bool IsUpdateThread()
{
    const ThreadManager* manager = GetThreadManager();
    const uint32_t update = manager ? manager->GetUpdateThreadId() : 0;
    return update == 0 || update == GetCurrentThreadId();
}

ThreadManager::ThreadManager()
{
    m_queues.push_back(new TaskQueue());
    m_queueByKind[TaskKindPool].store(m_queues.front(), std::memory_order_relaxed);
}

ThreadManager::~ThreadManager()
{
    if (!m_threads.empty())
    {
        // Deleted without Shutdown: the threads still use this object and its queues.
        m_final.store(true);
        StopAll();
        for (Thread* thread : m_threads)
        {
            if (thread->WasResumed() && !WaitForThread(*thread, kThreadEndWaitMs))
                thread->Join(-1);
            delete thread;
        }
        m_threads.clear();
    }
    for (TaskQueue* queue : m_queues)
        delete queue;
    m_queues.clear();
    m_stop.Set();
    ThreadManager* self = this;
    g_threadManager.compare_exchange_strong(self, nullptr);
}

Thread* ThreadManager::GetThread(int32_t index) const
{
    return index >= 0 && index < GetThreadCount() ? m_threads[index] : nullptr;
}

TaskQueue* ThreadManager::GetQueue(int32_t kind) const
{
    return IsValidKind(kind) ? m_queueByKind[kind].load(std::memory_order_acquire) : nullptr;
}

void ThreadManager::SetQueue(int32_t kind, TaskQueue* queue)
{
    if (!IsValidKind(kind))
    {
        QM_LOG(Error, u"ThreadManager: task kind %d is outside 0..10", kind);
        return;
    }
    m_queueByKind[kind].store(queue, std::memory_order_release);
}

bool ThreadManager::IsCallingThreadServing(int32_t kind) const
{
    TaskQueue* queue = IsValidKind(kind) ? m_queueByKind[kind].load(std::memory_order_acquire) : nullptr;
    if (!queue)
        return false;
    const uint32_t self = GetCurrentThreadId();
    for (size_t index = 0; index < m_queueByThread.size() && index < m_threads.size(); ++index)
    {
        if (m_queueByThread[index] == queue && m_threads[index]->GetThreadId() == self)
            return true;
    }
    return false;
}

int32_t ThreadManager::AddThread(const YDBase::YDString& name, bool shared, int32_t kind, bool extra)
{
    const int32_t index = GetThreadCount();
    const bool first = m_threads.empty();
    m_threads.push_back(new ManagedThread(*this, index, name, first, extra));
    if (!shared)
    {
        TaskQueue* queue = new TaskQueue();
        m_queues.push_back(queue);
        m_queueByThread.push_back(queue);
        SetQueue(kind, queue);
    }
    else
    {
        m_queueByThread.push_back(GetPoolQueue());
    }
    return index;
}

bool ThreadManager::QueueTask(Task* task, TaskStatus* status)
{
    if (!task)
        return false;
    const int32_t kind = task->GetKind();
    if (!IsValidKind(kind))
    {
        QM_LOG(Error, u"QueueTask: task kind %d is outside 0..10; task refused", kind);
        return false;
    }
    if (status)
        status->SetState(TaskStatus::StateQueued);
    task->SetStatus(status);

    TaskQueue* queue = m_queueByKind[kind].load(std::memory_order_acquire);
    if (!queue)
    {
        // Nobody serves this kind: run it here, once.
        task->RunNow();
        return true;
    }
    // Read before the task is visible to its thread, which may run and delete it at once.
    const uint32_t wakeCount = task->GetWakeCount();
    queue->GetLock().Lock(-1);
    queue->Push(task);
    queue->GetLock().Unlock();
    queue->GetSemaphore().Release(static_cast<int32_t>(wakeCount > 0x7FFFFFFFu ? 0x7FFFFFFFu : wakeCount));
    return true;
}

Task* ThreadManager::DequeueTask(int32_t threadIndex)
{
    if (threadIndex < 0 || threadIndex >= static_cast<int32_t>(m_queueByThread.size()))
        return nullptr;
    TaskQueue* queue = m_queueByThread[threadIndex];
    Mutex& lock = queue->GetLock();
    lock.Lock(-1);
    if (queue->IsEmpty() && !IsStopping())
    {
        lock.Unlock();
        queue->GetSemaphore().Wait(-1);
        lock.Lock(-1);
    }
    Task* front = queue->Front();
    Task* task = front ? front->OnDequeue(*queue) : nullptr;
    lock.Unlock();
    return task;
}

bool ThreadManager::RemoveTask(Task* task)
{
    if (!task)
        return false;
    TaskQueue* queue = GetQueue(task->GetKind());
    if (!queue)
        return false;
    queue->GetLock().Lock(-1);
    const bool removed = queue->Remove(task);
    if (removed)
        queue->GetSemaphore().Wait(0);
    queue->GetLock().Unlock();
    return removed;
}

void ThreadManager::RunUntilStopped()
{
    for (Thread* thread : m_threads)
        thread->Resume();
    m_stop.Wait(-1);
}

void ThreadManager::StopAll()
{
    m_stop.Set();
    // A shared queue is released once for every thread that serves it.
    for (TaskQueue* queue : m_queueByThread)
        queue->GetSemaphore().Release(1);
    std::lock_guard<std::mutex> lock(m_stopHookLock);
    for (const auto& [owner, hook] : m_stopHooks)
        hook();
}

void ThreadManager::AddStopHook(const void* owner, std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(m_stopHookLock);
    m_stopHooks.emplace_back(owner, std::move(hook));
}

void ThreadManager::RemoveStopHooks(const void* owner)
{
    std::lock_guard<std::mutex> lock(m_stopHookLock);
    std::erase_if(m_stopHooks, [owner](const auto& entry) { return entry.first == owner; });
}

bool ThreadManager::IsStopping() const
{
    return m_stop.Wait(0);
}

void ThreadManager::WaitForStop()
{
    m_stop.Wait(-1);
}

bool ThreadManager::ResetStop()
{
    return m_stop.Reset();
}

int ThreadManager::RunConsumerLoop(Thread& thread)
{
    const int32_t index = thread.GetIndex();
    // The thread that serves the update queue records itself.
    if (TaskQueue* update = GetQueue(TaskKindUpdate);
        update && static_cast<size_t>(index) < m_queueByThread.size() && m_queueByThread[static_cast<size_t>(index)] == update)
        SetUpdateThreadId(GetCurrentThreadId());
    for (;;)
    {
        Task* task = DequeueTask(index);
        if (!task)
        {
            if (IsStopping())
                break;
            continue;
        }
        if (task->Run(kSliceBudget) == TaskResultRunAgain)
            QueueTask(task, task->GetStatus());
    }

    if (thread.IsFirstThread())
    {
        // The Update thread stays for one final task (the shutdown), queued after ResetStop.
        // While the stop event is set the dequeue does not block, so give the processor away
        // between looks; give up when Shutdown has begun without one.
        thread.SetWaitingForFinalTask(true);
        Task* task = nullptr;
        while (!(task = DequeueTask(index)))
        {
            if (m_final.load() && IsStopping())
                break;
            Yield();
        }
        if (task)
            task->Run(kFinalTaskBudget);
    }
    // The thread object marks itself finished once this returns.
    return 0;
}

bool ThreadManager::WaitForThread(Thread& thread, int timeoutMs)
{
    if (!thread.WasResumed() || thread.Join(timeoutMs))
        return true;
    QM_LOG(Warning, u"Thread %s has not ended after %d ms", thread.GetName(), timeoutMs);
    return false;
}

bool ThreadManager::FinishThreads()
{
    TaskQueue* updateQueue = m_queueByKind[TaskKindUpdate].load(std::memory_order_acquire);
    for (int32_t kind = 0; kind < TaskKindCount; ++kind)
    {
        if (kind != TaskKindUpdate)
            m_queueByKind[kind].store(nullptr, std::memory_order_release);
    }

    // Their kinds have no queue any more, so QueueTask runs each leftover here. One at a time,
    // without the queue's lock, so that no two queue locks are ever held together.
    for (TaskQueue* queue : m_queues)
    {
        if (queue == updateQueue)
            continue;
        for (;;)
        {
            queue->GetLock().Lock(-1);
            Task* task = queue->PopFront();
            queue->GetLock().Unlock();
            if (!task)
                break;
            QueueTask(task, task->GetStatus());
        }
    }

    const bool final = m_final.load();
    for (Thread* thread : m_threads)
    {
        if (!final && thread->IsFirstThread())
            continue;
        WaitForThread(*thread, kThreadEndWaitMs);
    }

    if (!final && !m_threads.empty())
    {
        Thread* first = m_threads.front();
        while (!first->IsWaitingForFinalTask() && !m_final.load() && first->WasResumed())
            Yield();
    }
    return true;
}

bool ThreadManager::ClearQueues()
{
    for (TaskQueue* queue : m_queues)
    {
        queue->GetLock().Lock(-1);
        // A dropped task never runs, so a requester waiting on its status hears it from here.
        while (Task* task = queue->PopFront())
        {
            if (TaskStatus* status = task->GetStatus())
                status->SetState(TaskStatus::StateAbandoned);
        }
        queue->GetLock().Unlock();
    }
    return true;
}

bool ThreadManager::Shutdown()
{
    m_final.store(true);
    // Threads only leave their loops once stopping; without it the waits below could not end.
    if (!IsStopping())
        StopAll();
    const bool finished = FinishThreads();
    const bool cleared = ClearQueues();
    for (Thread* thread : m_threads)
    {
        // Never free a thread that still runs: it uses its object and this manager.
        if (thread->WasResumed() && !thread->Join(0))
        {
            QM_LOG(Warning, u"Shutdown: waiting for thread %s to end", thread->GetName());
            thread->Join(-1);
        }
        delete thread;
    }
    m_threads.clear();
    m_queueByThread.clear();
    return finished && cleared;
}
}
