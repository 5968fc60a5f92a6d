/*
 * Fills placeholder textures in the background. QueueLoad takes a task slot, hands the caller a
 * placeholder that borrows the default device texture, and gives the task to the thread manager;
 * the task then waits for its resource, decodes it and moves the device texture into the
 * placeholder. A finished task keeps its slot until FlushAll or Shutdown frees it. One lock covers
 * queueing and flushing, a second one the slots; where both are needed, the queue lock is taken
 * first.
 */
#include "graphics/driver/textures/TextureLoadQueue.h"

#include "base/log/Log.h"
#include "base/threads/ScopedLock.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadManager.h"
#include "graphics/driver/textures/EngineTexture.h"
#include "graphics/driver/textures/TextureManager.h"
#include "resources/manager/Resource.h"

namespace TexManager
{
// ---- The task

TextureLoadTask::TextureLoadTask(TextureManager& manager)
    : Multithreading::Task(Multithreading::TaskKindStreaming), m_manager(manager)
{
}

TextureLoadTask::~TextureLoadTask() = default;

void TextureLoadTask::Prepare(const YDBase::YDString& name, Graphics::Texture* placeholder, int32_t poolKind,
                              const YDResMan::ResourceHandle& resource)
{
    m_name = TextureDDSResourceName(name);
    m_placeholder.Assign(placeholder);
    m_poolKind = poolKind;
    m_resource = resource;
    m_done.store(false, std::memory_order_release);
    m_started.store(false, std::memory_order_release);
}

void TextureLoadTask::Clear()
{
    m_name.clear();
    m_placeholder.Reset();
    m_resource.Release();
    m_done.store(false, std::memory_order_release);
    m_started.store(false, std::memory_order_release);
}

Multithreading::Task* TextureLoadTask::OnDequeue(Multithreading::TaskQueue& queue)
{
    // Marked under the queue's lock, so that a waiter never sees the task neither queued nor started.
    m_started.store(true, std::memory_order_release);
    return Multithreading::Task::OnDequeue(queue);
}

Multithreading::TaskResult TextureLoadTask::Run(float /*budgetSeconds*/)
{
    m_started.store(true, std::memory_order_release);
    // Asking to be run again leaves the thread free while the resource loads. Once the threads are
    // stopping the task falls through and ends as done, with the placeholder unchanged.
    if (!TextureThreadsStopping() && m_resource.GetState() == YDResMan::Resource::StateLoading)
        return Multithreading::TaskResultRunAgain;
    if (m_resource.GetState() == YDResMan::Resource::StateLoaded)
    {
        TexturePointer made = m_manager.CreateTextureFromData(m_name, m_resource, nullptr, m_poolKind);
        Graphics::Texture* placeholder = m_placeholder.Get();
        if (made.Get() && placeholder && made.Get() != placeholder)
        {
            // The device texture is detached first, so that the temporary object cannot release it
            // when it goes. The placeholder only borrowed its old one, so overwriting that pointer
            // leaks nothing.
            made->LockTexture();
            Graphics::TextureInternal* device = made->DetachDeviceTexture();
            made->UnlockTexture();
            placeholder->LockTexture();
            placeholder->SetDeviceTexture(device, true);
            placeholder->UnlockTexture();
        }
    }
    // Set last, and on failure too: a waiter that reads true sees the placeholder as it will stay,
    // and a failed load does not hold up a flush.
    m_done.store(true, std::memory_order_release);
    return Multithreading::TaskResultSucceeded;
}

// ---- The queue

TextureLoadQueue::TextureLoadQueue(TextureManager& manager) : m_manager(manager)
{
    m_tasks.reserve(kFirstBlock);
    for (size_t i = 0; i < kFirstBlock; ++i)
        m_tasks.push_back(std::make_unique<TextureLoadTask>(manager));
}

TextureLoadQueue::~TextureLoadQueue()
{
    Shutdown();
}

TextureLoadTask* TextureLoadQueue::AllocateTask()
{
    Multithreading::ScopedLock guard(m_allocatorLock);
    if (m_inUse == m_tasks.size())
    {
        // The size is read before the loop because the loop changes it: 1024 slots become 2048.
        // Tasks sit behind unique_ptr, so pointers already handed out survive the growth.
        const size_t grow = m_tasks.size();
        for (size_t i = 0; i < grow; ++i)
            m_tasks.push_back(std::make_unique<TextureLoadTask>(m_manager));
    }
    return m_tasks[m_inUse++].get();
}

void TextureLoadQueue::FreeTask(TextureLoadTask* task)
{
    Multithreading::ScopedLock guard(m_allocatorLock);
    for (size_t i = 0; i < m_inUse; ++i)
    {
        if (m_tasks[i].get() != task)
            continue;
        task->Clear();
        // Swapping with the last slot in use keeps the used ones in front: with three in use,
        // freeing slot 0 exchanges slots 0 and 2 and leaves two in use.
        std::swap(m_tasks[i], m_tasks[m_inUse - 1]);
        --m_inUse;
        return;
    }
}

Multithreading::TypedSynchSafePointer<Graphics::Texture>
TextureLoadQueue::QueueLoad(const YDBase::YDString& name, int32_t poolKind, const YDResMan::ResourceHandle& resource)
{
    Multithreading::TypedSynchSafePointer<Graphics::Texture> placeholder(
        new Graphics::Texture(m_manager.GetDefaultDeviceTexture(), false));
    // Finished tasks count here too, since their slots are freed only by a flush or the shutdown.
    if (GetQueuedCount() >= kFirstBlock)
        FlushAll();
    Multithreading::ThreadManager* threads = Multithreading::GetThreadManager();
    Multithreading::ScopedLock guard(m_lock);
    TextureLoadTask* task = AllocateTask();
    task->Prepare(name, placeholder.Get(), poolKind, resource);
    m_queued.FindOrAdd(LowerCaseTextureName(name)) = task;
    if (!threads || !threads->QueueTask(task))
    {
        // Nothing runs queued work: load here, so that the placeholder is not left empty.
        YDResMan::ResourceHandle wait = resource;
        // Run is called just once here, and would return without decoding if the resource were
        // still loading.
        wait.WaitUntilLoaded();
        task->Run(0.0f);
    }
    return placeholder;
}

// Polls until the task is done or can be given up. With waitForQueued a queued task is left to
// run, and is removed only once the threads are stopping; without it, removal is tried on each
// pass.
bool TextureLoadQueue::Withdraw(TextureLoadTask* task, bool waitForQueued)
{
    Multithreading::ThreadManager* threads = Multithreading::GetThreadManager();
    for (;;)
    {
        if (task->IsDone())
            return true;
        if (!threads)
            return true;
        if (!waitForQueued && threads->RemoveTask(task))
            return true;
        if (threads->IsStopping())
        {
            // A stopped manager runs nothing more: withdraw what waits, wait only for what runs.
            if (threads->RemoveTask(task) || !task->HasStarted())
                return true;
        }
        Multithreading::Yield();
    }
}

void TextureLoadQueue::FlushAll()
{
    Multithreading::ScopedLock guard(m_lock);
    // The pointers are copied because FreeTask reorders m_tasks while the loop below runs.
    std::vector<TextureLoadTask*> tasks;
    {
        Multithreading::ScopedLock allocator(m_allocatorLock);
        for (size_t i = 0; i < m_inUse; ++i)
            tasks.push_back(m_tasks[i].get());
    }
    bool gaveUp = false;
    for (TextureLoadTask* task : tasks)
    {
        Withdraw(task, true);
        // Withdraw can also return for a task that was dropped, so the done mark tells the two
        // apart. It is read before FreeTask clears it.
        gaveUp = gaveUp || !task->IsDone();
        FreeTask(task);
    }
    m_queued.Clear();
    if (gaveUp)
        QM_LOG(Graphics, u"FlushAll: the threads are stopping; texture loads still queued were dropped");
}

void TextureLoadQueue::Shutdown()
{
    Multithreading::ScopedLock guard(m_lock);
    std::vector<TextureLoadTask*> tasks;
    {
        Multithreading::ScopedLock allocator(m_allocatorLock);
        for (size_t i = 0; i < m_inUse; ++i)
            tasks.push_back(m_tasks[i].get());
    }
    // A second call, as from the destructor after the manager's own call, finds no slot in use and
    // does nothing.
    for (TextureLoadTask* task : tasks)
    {
        Withdraw(task, false);
        FreeTask(task);
    }
    m_queued.Clear();
}

size_t TextureLoadQueue::GetQueuedCount()
{
    Multithreading::ScopedLock guard(m_allocatorLock);
    return m_inUse;
}

size_t TextureLoadQueue::GetAllocatedCount()
{
    Multithreading::ScopedLock guard(m_allocatorLock);
    return m_tasks.size();
}
}
