#include "base/app/QMThreadManager.h"

#include "base/log/Log.h"
#include "base/text/YDString.h"
#include "base/threads/Thread.h"

#include <dirent.h>
#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace Ydrin
{
namespace
{
std::atomic<int32_t> g_renderThreadId{-1};
std::atomic<int32_t> g_streamingThreadId{-1};

bool ReadSystemAffinity(std::vector<int32_t>& processors)
{
    processors.clear();
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return false;
    for (int32_t cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    {
        if (CPU_ISSET(cpu, &set))
            processors.push_back(cpu);
    }
    return true;
}

// Linux keeps an affinity per thread and new threads inherit their creator's: set it on every
// thread the process has now, and the threads created afterwards follow.
bool RestrictSystemAffinity(int32_t processor)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    bool ok = sched_setaffinity(0, sizeof(set), &set) == 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(tasks))
        {
            const int tid = std::atoi(entry->d_name);
            if (tid > 0 && sched_setaffinity(tid, sizeof(set), &set) != 0)
                ok = false;
        }
        closedir(tasks);
    }
    return ok;
}

int32_t PublishedId(const Multithreading::Thread* thread)
{
    return thread && thread->HasHandle() ? static_cast<int32_t>(thread->GetThreadId()) : -1;
}
}

int32_t GetRenderThreadId()
{
    return g_renderThreadId.load(std::memory_order_acquire);
}

int32_t GetStreamingThreadId()
{
    return g_streamingThreadId.load(std::memory_order_acquire);
}

QMThreadManager::Affinity QMThreadManager::SystemAffinity()
{
    return Affinity{ReadSystemAffinity, RestrictSystemAffinity};
}

QMThreadManager::QMThreadManager(Affinity affinity) : m_affinity(std::move(affinity))
{
}

QMThreadManager::~QMThreadManager() = default;

QMThreadManager* QMThreadManager::Create(Affinity affinity)
{
    QMThreadManager* manager = new (std::nothrow) QMThreadManager(std::move(affinity));
    Multithreading::SetThreadManager(manager);
    return manager;
}

void QMThreadManager::SetRendererThreadingSwitch(std::function<void(bool)> rendererSwitch)
{
    m_rendererSwitch = std::move(rendererSwitch);
}

void QMThreadManager::StartThreads(bool singleCore)
{
    Multithreading::SetThreadName(-1, "Ydrin::StartupThread");

    std::vector<int32_t> processors;
    const bool haveAffinity = m_affinity.read && m_affinity.read(processors);
    if (singleCore)
    {
        // The lowest processor the process may actually use: processor 0 can be outside the set.
        const int32_t processor = haveAffinity && !processors.empty() ? processors.front() : 0;
        if (!m_affinity.restrictTo || !m_affinity.restrictTo(processor))
            QM_LOG(Warning, u"Could not restrict the process to processor %d", processor);
        m_multiThreaded = false;
        m_coreCount = 1;
    }
    else
    {
        m_coreCount = haveAffinity ? static_cast<int32_t>(processors.size()) : 0;
    }

    m_multiThreadedRenderer = m_coreCount >= 2;
    if (m_rendererSwitch)
        m_rendererSwitch(m_multiThreadedRenderer);
    if (m_multiThreadedRenderer)
        QM_LOG(Platform, u"Multi-core system detected. Using multi-threaded renderer.");
    else
        QM_LOG(Platform, u"Single-core system detected. Using single-threaded renderer.");

    using namespace Multithreading;
    AddThread(u"Quellmoor::Update", false, TaskKindUpdate, false);
    const int32_t render = AddThread(u"Quellmoor::Render", false, TaskKindRender, false);
    g_renderThreadId.store(PublishedId(GetThread(render)), std::memory_order_release);
    const int32_t streaming = AddThread(u"Quellmoor::Streaming", false, TaskKindStreaming, false);
    g_streamingThreadId.store(PublishedId(GetThread(streaming)), std::memory_order_release);
    AddThread(u"Quellmoor::FileIO", false, TaskKindFileIO, false);
    AddThread(u"Quellmoor::Network", false, TaskKindNetwork, false);
    AddThread(u"Quellmoor::StackDump", false, TaskKindStackDump, false);

    m_workerCount = 0;
    if (!singleCore)
    {
        for (int32_t i = 1; i < m_coreCount; ++i, ++m_workerCount)
            AddThread(u"Quellmoor::WorkerThread", true, -1, false);
    }
    QM_LOG(Platform, u"%d core(s) detected, %d worker thread(s) created.", m_coreCount, m_workerCount);

    SetQueue(TaskKindFileIOFinish, GetQueue(TaskKindFileIO));
    if (m_workerCount == 0)
    {
        // Pool tasks then run at once on the thread that queues them.
        SetQueue(TaskKindPool, nullptr);
        m_multiThreaded = false;
    }
    else
    {
        m_multiThreaded = true;
    }
}
}
