#include "base/text/YDString.h"
#include "base/threads/Event.h"
#include "base/threads/Semaphore.h"
#include "base/threads/Task.h"
#include "base/threads/TaskGroup.h"
#include "base/threads/TaskQueue.h"
#include "base/threads/TaskStatus.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Multithreading;

namespace
{
// One Update thread with its own queue, and `workers` threads on the pool queue.
class TestManager : public ThreadManager
{
public:
    explicit TestManager(int workers) : m_workers(workers) { StartThreads(false); }

    void StartThreads(bool) override
    {
        AddThread(u"Test::Update", false, TaskKindUpdate, false);
        for (int i = 0; i < m_workers; ++i)
            AddThread(u"Test::Worker", true, -1, false);
        if (m_workers == 0)
            SetQueue(TaskKindPool, nullptr);
    }

    // Lets the threads work off what is queued, then ends them all.
    void DrainAndShutdown()
    {
        StopAll();
        RunUntilStopped();
        EXPECT_TRUE(Shutdown());
    }

private:
    int m_workers;
};

// Records its name into a shared journal each time it runs, returning the results given in turn.
class JournalTask : public Task
{
public:
    JournalTask(int32_t kind, std::string name, std::vector<std::string>& journal, std::mutex& lock,
                std::vector<TaskResult> results = {TaskResultSucceeded})
        : Task(kind), m_name(std::move(name)), m_journal(journal), m_lock(lock), m_results(std::move(results))
    {
    }

    TaskResult Run(float budget) override
    {
        lastBudget = budget;
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_journal.push_back(m_name);
            hook = std::move(onRun);
        }
        if (hook)
            hook();
        const size_t done = runs++;
        const TaskResult result = m_results[done < m_results.size() ? done : m_results.size() - 1];
        return result;
    }

    std::function<void()> onRun;  // runs once, on the first run
    std::atomic<size_t> runs{0};
    std::atomic<float> lastBudget{0.0f};

private:
    std::string m_name;
    std::vector<std::string>& m_journal;
    std::mutex& m_lock;
    std::vector<TaskResult> m_results;
};
}

TEST(ThreadManagerTest, RunsByPriorityThenArrival)
{
    std::vector<std::string> journal;
    std::mutex lock;
    JournalTask a(TaskKindUpdate, "a", journal, lock), b(TaskKindUpdate, "b", journal, lock),
        urgent(TaskKindUpdate, "urgent", journal, lock), late(TaskKindUpdate, "late", journal, lock);
    urgent.SetPriority(5);
    late.SetPriority(static_cast<uint32_t>(-1));  // a negative priority runs after everything

    TestManager manager(0);
    for (Task* task : {static_cast<Task*>(&late), static_cast<Task*>(&a), static_cast<Task*>(&b),
                       static_cast<Task*>(&urgent)})
        ASSERT_TRUE(manager.QueueTask(task));
    manager.DrainAndShutdown();

    EXPECT_EQ(journal, (std::vector<std::string>{"urgent", "a", "b", "late"}));
    EXPECT_FLOAT_EQ(a.lastBudget, 0.016666668f);
}

TEST(ThreadManagerTest, ResultTwoQueuesTheTaskAgainBehindNewArrivals)
{
    std::vector<std::string> journal;
    std::mutex lock;
    TestManager manager(0);
    TaskStatus status;
    JournalTask arrival(TaskKindUpdate, "arrival", journal, lock);
    JournalTask repeating(TaskKindUpdate, "repeating", journal, lock, {TaskResultRunAgain, TaskResultSucceeded});
    repeating.onRun = [&] { manager.QueueTask(&arrival); };

    ASSERT_TRUE(manager.QueueTask(&repeating, &status));
    EXPECT_EQ(status.GetState(), TaskStatus::StateQueued);
    EXPECT_EQ(repeating.GetStatus(), &status);
    manager.DrainAndShutdown();

    EXPECT_EQ(journal, (std::vector<std::string>{"repeating", "arrival", "repeating"}));
}

TEST(ThreadManagerTest, KindWithoutQueueRunsAtOnceAndKindsOutOfRangeAreRefused)
{
    std::vector<std::string> journal;
    std::mutex lock;
    TestManager manager(0);

    // Kind 8 has no queue, and kind 0 none without workers: both run inside QueueTask, once,
    // whatever they return.
    for (int32_t kind : {8, static_cast<int32_t>(TaskKindPool)})
    {
        JournalTask task(kind, "inline", journal, lock, {TaskResultRunAgain});
        ASSERT_TRUE(manager.QueueTask(&task));
        EXPECT_EQ(task.runs, 1u) << kind;
        EXPECT_FLOAT_EQ(task.lastBudget, 1000.0f);
    }
    for (int32_t kind : {-1, 11, 1000})
    {
        JournalTask task(kind, "refused", journal, lock);
        EXPECT_FALSE(manager.QueueTask(&task)) << kind;
        EXPECT_EQ(task.runs, 0u);
    }
    EXPECT_FALSE(manager.QueueTask(nullptr));
}

TEST(ThreadManagerTest, RemoveTaskTakesOnlyAWaitingTask)
{
    std::vector<std::string> journal;
    std::mutex lock;
    TestManager manager(0);  // never resumed: whatever is queued stays
    JournalTask waiting(TaskKindUpdate, "waiting", journal, lock), never(TaskKindUpdate, "never", journal, lock),
        noQueue(9, "noQueue", journal, lock);
    Semaphore& wakeups = manager.GetQueue(TaskKindUpdate)->GetSemaphore();

    manager.QueueTask(&waiting);
    EXPECT_EQ(wakeups.GetCount(), 1);
    EXPECT_FALSE(manager.RemoveTask(&never));
    EXPECT_FALSE(manager.RemoveTask(&noQueue));
    EXPECT_EQ(wakeups.GetCount(), 1);
    EXPECT_TRUE(manager.RemoveTask(&waiting));
    EXPECT_EQ(wakeups.GetCount(), 0);
    EXPECT_FALSE(manager.RemoveTask(&waiting));
    EXPECT_TRUE(manager.GetQueue(TaskKindUpdate)->IsEmpty());
}

TEST(ThreadManagerTest, StopDrainsEveryQueuedTaskOnThePool)
{
    std::vector<std::string> journal;
    std::mutex lock;
    TestManager manager(3);
    std::vector<std::unique_ptr<JournalTask>> tasks;
    for (int i = 0; i < 200; ++i)
    {
        tasks.push_back(std::make_unique<JournalTask>(i % 2 ? TaskKindPool : TaskKindUpdate, "t", journal, lock));
        manager.QueueTask(tasks.back().get());
    }
    manager.DrainAndShutdown();

    EXPECT_EQ(manager.GetThreadCount(), 0);
    for (const auto& task : tasks)
        EXPECT_EQ(task->runs, 1u);
}

TEST(ThreadManagerTest, StopHooksRunOnEveryStopUntilTheirOwnerRemovesThem)
{
    TestManager manager(0);
    int first = 0;
    int second = 0;
    manager.AddStopHook(&first, [&first] { ++first; });
    manager.AddStopHook(&second, [&second] { ++second; });
    manager.StopAll();
    ASSERT_TRUE(manager.ResetStop());
    manager.RemoveStopHooks(&first);
    manager.StopAll();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    manager.RemoveStopHooks(&second);
    manager.DrainAndShutdown();
    EXPECT_EQ(second, 2);
}

TEST(ThreadManagerTest, DroppedTasksTellTheirStatusThatTheyWereAbandoned)
{
    std::vector<std::string> journal;
    std::mutex lock;
    TestManager manager(0);  // never resumed: the Update queue keeps what is queued
    JournalTask cleared(TaskKindUpdate, "cleared", journal, lock), dropped(TaskKindUpdate, "dropped", journal, lock),
        bare(TaskKindUpdate, "bare", journal, lock);
    TaskStatus clearedStatus, droppedStatus;

    manager.QueueTask(&cleared, &clearedStatus);
    EXPECT_EQ(clearedStatus.GetState(), TaskStatus::StateQueued);
    EXPECT_TRUE(manager.ClearQueues());
    EXPECT_EQ(clearedStatus.GetState(), TaskStatus::StateAbandoned);
    EXPECT_TRUE(manager.GetQueue(TaskKindUpdate)->IsEmpty());

    manager.QueueTask(&dropped, &droppedStatus);
    manager.QueueTask(&bare);
    EXPECT_TRUE(manager.Shutdown());
    EXPECT_EQ(droppedStatus.GetState(), TaskStatus::StateAbandoned);
    EXPECT_EQ(dropped.runs, 0u);
    EXPECT_EQ(bare.runs, 0u);
    EXPECT_TRUE(journal.empty());
}

TEST(ThreadManagerTest, FinishThreadsRunsLeftoversOnTheCallingThread)
{
    std::vector<std::string> journal;
    std::mutex lock;
    TestManager manager(2);  // never resumed, so the pool queue keeps its tasks
    JournalTask left(TaskKindPool, "left", journal, lock);
    uint32_t ranOn = 0;
    left.onRun = [&] { ranOn = GetCurrentThreadId(); };
    manager.QueueTask(&left);
    manager.StopAll();
    EXPECT_TRUE(manager.FinishThreads());

    EXPECT_EQ(left.runs, 1u);
    EXPECT_EQ(ranOn, GetCurrentThreadId());
    // Only the Update kind still has a queue.
    EXPECT_EQ(manager.GetQueue(TaskKindPool), nullptr);
    EXPECT_NE(manager.GetQueue(TaskKindUpdate), nullptr);
}

namespace
{
class CountingSubTask : public Task
{
public:
    CountingSubTask(std::vector<int>& order, std::mutex& lock, int index)
        : Task(TaskKindPool), m_order(order), m_lock(lock), m_index(index)
    {
    }
    TaskResult Run(float) override
    {
        ++runs;
        threadId = GetCurrentThreadId();
        std::lock_guard<std::mutex> guard(m_lock);
        m_order.push_back(m_index);
        return TaskResultSucceeded;
    }
    int runs = 0;  // plain: the group's wait must order it before the owner reads it
    uint32_t threadId = 0;

private:
    std::vector<int>& m_order;
    std::mutex& m_lock;
    int m_index;
};

struct GroupFixture
{
    std::vector<int> order;
    std::mutex lock;
    std::vector<std::unique_ptr<CountingSubTask>> subTasks;
    TaskGroup group;

    explicit GroupFixture(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            subTasks.push_back(std::make_unique<CountingSubTask>(order, lock, i));
            group.GetSubTasks().push_back(subTasks.back().get());
        }
    }
};

class GlobalManager
{
public:
    explicit GlobalManager(ThreadManager& manager) { SetThreadManager(&manager); }
    ~GlobalManager() { SetThreadManager(nullptr); }
};
}

TEST(TaskGroupTest, WithoutPoolThreadsRunsEverySubTaskInsideQueueTaskLastFirst)
{
    TestManager manager(0);
    GlobalManager global(manager);
    GroupFixture fixture(4);
    fixture.group.Start();
    ASSERT_TRUE(fixture.group.Queue(manager));
    EXPECT_EQ(fixture.order, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_TRUE(fixture.group.IsDone());
    fixture.group.Wait();
}

TEST(TaskGroupTest, SharesItsSubTasksAmongPoolThreadsAndTheOwner)
{
    TestManager manager(3);
    GlobalManager global(manager);
    std::thread startup([&] { manager.RunUntilStopped(); });

    for (int round = 0; round < 20; ++round)
    {
        GroupFixture fixture(64);
        fixture.group.Start();
        ASSERT_TRUE(fixture.group.Queue(manager));
        fixture.group.Wait();
        EXPECT_EQ(fixture.group.GetRemaining(), 0);
        for (const auto& subTask : fixture.subTasks)
            ASSERT_EQ(subTask->runs, 1);
        // The fixture, group included, is freed here while the pool keeps running.
    }

    manager.StopAll();
    startup.join();
    EXPECT_TRUE(manager.Shutdown());
}

TEST(TaskGroupTest, EmptyGroupAndGroupStartedWhileStopping)
{
    TestManager manager(2);
    GlobalManager global(manager);
    GroupFixture empty(0);
    empty.group.Start();
    EXPECT_FALSE(empty.group.Queue(manager));
    empty.group.Wait();

    manager.StopAll();
    GroupFixture late(3);
    late.group.Start();  // leaves the counters alone: nothing is claimed
    late.group.Wait();
    EXPECT_TRUE(late.order.empty());
    EXPECT_TRUE(manager.Shutdown());
}
