#include "base/app/QMThreadManager.h"

#include "base/text/YDString.h"
#include "base/threads/Task.h"
#include "base/threads/TaskGroup.h"
#include "base/threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using Ydrin::QMThreadManager;
using namespace Multithreading;

namespace
{
struct FakeAffinity
{
    std::vector<int32_t> allowed;
    bool readable = true;
    std::vector<int32_t> restrictedTo;

    QMThreadManager::Affinity Get()
    {
        return {[this](std::vector<int32_t>& processors)
                {
                    processors = allowed;
                    return readable;
                },
                [this](int32_t processor)
                {
                    restrictedTo.push_back(processor);
                    return true;
                }};
    }
};

// StartThreads names the calling thread as the process's start-up thread; keep that off the test
// runner's own thread.
void StartOnAnotherThread(QMThreadManager& manager, bool singleCore)
{
    std::thread startup([&] { manager.StartThreads(singleCore); });
    startup.join();
}

std::vector<std::u16string> ThreadNames(const QMThreadManager& manager)
{
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < manager.GetThreadCount(); ++i)
        names.emplace_back(manager.GetThread(i)->GetName().c_str());
    return names;
}
}

TEST(QMThreadManagerTest, CoreCountDecidesWorkersRendererAndQueues)
{
    struct Case
    {
        std::vector<int32_t> allowed;
        bool readable;
        bool singleCore;
        int32_t cores;
        int32_t workers;
        std::vector<int32_t> restrictedTo;
    };
    const Case cases[] = {
        {{2}, true, false, 1, 0, {}},                 // one bit: taskset -c 2
        {{0, 1, 3}, true, false, 3, 2, {}},           // mask 0b1011
        {{0, 1, 2, 3, 4, 5, 6, 7}, true, true, 1, 0, {0}},
        {{2, 3, 5}, true, true, 1, 0, {2}},           // the lowest processor actually allowed
        {{}, false, false, 0, 0, {}},                 // the query fails
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "cores " << c.cores << " singleCore " << c.singleCore);
        FakeAffinity affinity{c.allowed, c.readable, {}};
        bool rendererSwitch = !(c.cores >= 2);
        QMThreadManager manager(affinity.Get());
        EXPECT_TRUE(manager.IsMultiThreaded());  // until StartThreads decides
        manager.SetRendererThreadingSwitch([&](bool multi) { rendererSwitch = multi; });
        StartOnAnotherThread(manager, c.singleCore);

        EXPECT_EQ(manager.GetCoreCount(), c.cores);
        EXPECT_EQ(manager.GetWorkerCount(), c.workers);
        EXPECT_EQ(affinity.restrictedTo, c.restrictedTo);
        EXPECT_EQ(manager.IsMultiThreaded(), c.workers > 0);
        EXPECT_EQ(manager.UsesMultiThreadedRenderer(), c.cores >= 2);
        EXPECT_EQ(rendererSwitch, c.cores >= 2);

        std::vector<std::u16string> expected = {u"Quellmoor::Update",  u"Quellmoor::Render",
                                                u"Quellmoor::Streaming", u"Quellmoor::FileIO",
                                                u"Quellmoor::Network", u"Quellmoor::StackDump"};
        expected.insert(expected.end(), c.workers, u"Quellmoor::WorkerThread");
        EXPECT_EQ(ThreadNames(manager), expected);

        EXPECT_EQ(manager.GetQueue(TaskKindPool) != nullptr, c.workers > 0);
        EXPECT_EQ(manager.GetQueue(TaskKindFileIOFinish), manager.GetQueue(TaskKindFileIO));
        for (int32_t kind = TaskKindUpdate; kind <= TaskKindStackDump; ++kind)
            EXPECT_NE(manager.GetQueue(kind), nullptr) << kind;
        for (int32_t kind = 8; kind <= 10; ++kind)
            EXPECT_EQ(manager.GetQueue(kind), nullptr) << kind;

        EXPECT_EQ(Ydrin::GetRenderThreadId(), static_cast<int32_t>(manager.GetThread(1)->GetThreadId()));
        EXPECT_EQ(Ydrin::GetStreamingThreadId(), static_cast<int32_t>(manager.GetThread(2)->GetThreadId()));
    }
}

namespace
{
class CallbackTask : public Task
{
public:
    CallbackTask(int32_t kind, std::function<TaskResult(float)> body) : Task(kind), m_body(std::move(body)) {}
    TaskResult Run(float budget) override { return m_body(budget); }

private:
    std::function<TaskResult(float)> m_body;
};
}

TEST(QMThreadManagerTest, SingleCoreRunsPoolTasksOnTheQueueingThread)
{
    FakeAffinity affinity{{0}, true, {}};
    QMThreadManager manager(affinity.Get());
    StartOnAnotherThread(manager, false);

    uint32_t ranOn = 0;
    CallbackTask pool(TaskKindPool, [&](float) {
        ranOn = GetCurrentThreadId();
        return TaskResultSucceeded;
    });
    ASSERT_TRUE(manager.QueueTask(&pool));
    EXPECT_EQ(ranOn, GetCurrentThreadId());
}

// The whole life of the process: start-up task, frames, a task group on the workers, the stop,
// the final (shutdown) task on the Update thread, and Shutdown.
TEST(QMThreadManagerTest, StartsRunsFramesStopsAndShutsDownInOrder)
{
    FakeAffinity affinity{{0, 1, 2, 3}, true, {}};
    QMThreadManager* manager = QMThreadManager::Create(affinity.Get());
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(GetThreadManager(), manager);

    std::atomic<int> frames{0};
    std::atomic<int> subTasksRun{0};
    std::atomic<uint32_t> updateThread{0};
    std::atomic<float> finalBudget{0.0f};
    std::atomic<uint32_t> finalThread{0};

    class SubTask : public Task
    {
    public:
        explicit SubTask(std::atomic<int>& counter) : Task(TaskKindPool), m_counter(counter) {}
        TaskResult Run(float) override
        {
            ++m_counter;
            return TaskResultSucceeded;
        }

    private:
        std::atomic<int>& m_counter;
    };

    CallbackTask frame(TaskKindUpdate, [&](float) {
        if (manager->IsStopping())
            return TaskResultFinished;
        std::vector<std::unique_ptr<SubTask>> subTasks;
        TaskGroup group;
        for (int i = 0; i < 16; ++i)
        {
            subTasks.push_back(std::make_unique<SubTask>(subTasksRun));
            group.GetSubTasks().push_back(subTasks.back().get());
        }
        group.Start();
        group.Queue(*manager);
        group.Wait();
        if (++frames == 5)
        {
            manager->StopAll();
            return TaskResultFinished;
        }
        return TaskResultRunAgain;
    });
    CallbackTask startupTask(TaskKindUpdate, [&](float) {
        updateThread = GetCurrentThreadId();
        manager->QueueTask(&frame);
        return TaskResultSucceeded;
    });
    CallbackTask shutdownTask(TaskKindUpdate, [&](float budget) {
        finalBudget = budget;
        finalThread = GetCurrentThreadId();
        manager->StopAll();
        return TaskResultSucceeded;
    });

    std::thread startup([&] {
        manager->StartThreads(false);
        manager->QueueTask(&startupTask);
        manager->RunUntilStopped();
        EXPECT_TRUE(manager->FinishThreads());
        EXPECT_TRUE(manager->GetThread(0)->IsWaitingForFinalTask());
        manager->ResetStop();
        manager->QueueTask(&shutdownTask);
        manager->WaitForStop();
        EXPECT_TRUE(manager->Shutdown());
    });
    startup.join();

    EXPECT_EQ(manager->GetWorkerCount(), 3);
    EXPECT_TRUE(manager->IsMultiThreaded());
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(subTasksRun, 5 * 16);
    EXPECT_EQ(finalThread.load(), updateThread.load());
    EXPECT_FLOAT_EQ(finalBudget, 100.0f);
    EXPECT_EQ(manager->GetThreadCount(), 0);

    delete manager;
    EXPECT_EQ(GetThreadManager(), nullptr);
}
