#pragma once
// Background texture loads: TexManager::TextureLoadTask runs on the streaming thread (task kind 5)
// and puts the decoded device texture into the placeholder handed out at once, which shows the
// 1 x 1 transparent texture until then. TexManager::TextureLoadQueue keeps the queued tasks by
// lower-cased name and hands out task objects from blocks (the first of 1024); when 1024 loads are
// queued the next one waits for all of them first.
//
// Waiting never outlives the threads: a flush gives up (logged) once the thread manager stops, and
// the queue's shutdown withdraws queued tasks and waits only for one that is running.

#include "base/containers/YDHashMap.h"
#include "base/text/YDString.h"
#include "base/threads/Mutex.h"
#include "base/threads/SynchSafePointer.h"
#include "base/threads/Task.h"
#include "resources/manager/ResourceHandle.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class Texture;
}

namespace TexManager
{
class TextureManager;

class TextureLoadTask : public Multithreading::Task
{
public:
    explicit TextureLoadTask(TextureManager& manager);
    ~TextureLoadTask() override;

    void Prepare(const YDBase::YDString& name, Graphics::Texture* placeholder, int32_t poolKind,
                 const YDResMan::ResourceHandle& resource);
    Multithreading::TaskResult Run(float budgetSeconds) override;
    Multithreading::Task* OnDequeue(Multithreading::TaskQueue& queue) override;

    bool IsDone() const { return m_done.load(std::memory_order_acquire); }
    bool HasStarted() const { return m_started.load(std::memory_order_acquire); }
    // Drops the name, placeholder and resource (the slot goes back to the allocator).
    void Clear();

private:
    TextureManager& m_manager;
    YDBase::YDString m_name;
    Multithreading::TypedSynchSafePointer<Graphics::Texture> m_placeholder;
    int32_t m_poolKind = 1;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_started{false};
    YDResMan::ResourceHandle m_resource;
};

class TextureLoadQueue
{
public:
    static constexpr size_t kFirstBlock = 1024;

    explicit TextureLoadQueue(TextureManager& manager);
    ~TextureLoadQueue();
    TextureLoadQueue(const TextureLoadQueue&) = delete;
    TextureLoadQueue& operator=(const TextureLoadQueue&) = delete;

    // The placeholder at once; its task fills it on the streaming thread.
    Multithreading::TypedSynchSafePointer<Graphics::Texture> QueueLoad(const YDBase::YDString& name, int32_t poolKind,
                                                                      const YDResMan::ResourceHandle& resource);
    // Waits for every queued load (or until the threads stop) and frees the tasks.
    void FlushAll();
    // Withdraws what is queued, waits for what runs; afterwards nothing refers to the queue.
    void Shutdown();
    size_t GetQueuedCount();
    size_t GetAllocatedCount();

private:
    TextureLoadTask* AllocateTask();
    void FreeTask(TextureLoadTask* task);
    // Waits until the task is finished or can never run; false when it may still run.
    bool Withdraw(TextureLoadTask* task, bool waitForQueued);

    TextureManager& m_manager;
    Multithreading::Mutex m_lock{true};
    YDBase::YDHashMap<YDBase::YDString, TextureLoadTask*> m_queued;
    // The allocator: every task object made so far; the first m_inUse are handed out.
    Multithreading::Mutex m_allocatorLock{true};
    std::vector<std::unique_ptr<TextureLoadTask>> m_tasks;
    size_t m_inUse = 0;
};
}
