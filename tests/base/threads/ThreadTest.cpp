#include "base/threads/Event.h"
#include "base/threads/Interlocked.h"
#include "base/threads/Thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Multithreading::Event;
using Multithreading::Thread;

namespace
{
// Records what its body saw, then waits until released. Everything the body needs is held by
// shared pointers copied at its start, so it may outlive the object.
class ProbeThread : public Thread
{
public:
    struct Shared
    {
        Event started{false, true};
        Event release{false, true};
        std::atomic<bool> ran{false};
        uint32_t seenId = 0;
        std::string seenSystemName;
    };

    ProbeThread(const char16_t* name, std::shared_ptr<Shared> shared)
        : Thread(0, name, false, false, true), m_shared(std::move(shared))
    {
    }

    int Run() override
    {
        const std::shared_ptr<Shared> shared = m_shared;
        shared->ran = true;
        shared->seenId = Multithreading::GetCurrentThreadId();
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        shared->seenSystemName = name;
        shared->started.Set();
        shared->release.Wait(-1);
        return 7;
    }

private:
    std::shared_ptr<Shared> m_shared;
};

std::string ReadSystemName(uint32_t threadId)
{
    std::ifstream comm("/proc/self/task/" + std::to_string(threadId) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}
}

TEST(ThreadTest, RunsItsBodyOnceResumedAndJoins)
{
    auto shared = std::make_shared<ProbeThread::Shared>();
    ProbeThread thread(u"Quellmoor::WorkerThread", shared);
    ASSERT_TRUE(thread.HasHandle());
    EXPECT_NE(thread.GetThreadId(), 0u);
    EXPECT_TRUE(thread.GetName() == u"Quellmoor::WorkerThread");
    EXPECT_FALSE(thread.IsFinished());

    ASSERT_TRUE(thread.Resume());
    ASSERT_TRUE(shared->started.Wait(-1));
    EXPECT_EQ(shared->seenId, thread.GetThreadId());
    // The system shows a recognisable short form; the object keeps the full name.
    EXPECT_EQ(shared->seenSystemName, "WorkerThread");
    EXPECT_FALSE(thread.Join(0));

    shared->release.Set();
    EXPECT_TRUE(thread.Join(-1));
    EXPECT_TRUE(thread.IsFinished());
}

TEST(ThreadTest, DestroyingASuspendedThreadNeverRunsIt)
{
    auto shared = std::make_shared<ProbeThread::Shared>();
    {
        ProbeThread thread(u"Suspended", shared);
        ASSERT_TRUE(thread.HasHandle());
    }
    EXPECT_FALSE(shared->ran);
}

TEST(ThreadTest, DestroyingARunningThreadDetachesIt)
{
    auto shared = std::make_shared<ProbeThread::Shared>();
    auto* thread = new ProbeThread(u"Detached", shared);
    thread->Resume();
    ASSERT_TRUE(shared->started.Wait(-1));
    const uint32_t id = thread->GetThreadId();

    // Neither ends the process nor frees what the running thread still uses.
    delete thread;
    EXPECT_EQ(ReadSystemName(id), "Detached");
    shared->release.Set();
    // The detached thread ends by itself; wait for its task entry to go so no thread outlives
    // the test.
    while (std::ifstream("/proc/self/task/" + std::to_string(id) + "/comm"))
        Multithreading::Yield();
}

TEST(ThreadTest, DestroyingAFinishedThreadJoinsIt)
{
    auto shared = std::make_shared<ProbeThread::Shared>();
    shared->release.Set();
    auto* thread = new ProbeThread(u"Finished", shared);
    thread->Resume();
    ASSERT_TRUE(shared->started.Wait(-1));
    while (!thread->IsFinished())
        Multithreading::Yield();
    // Finished means joinable at once, so the destructor joins rather than detaches.
    const uint32_t id = thread->GetThreadId();
    delete thread;
    // The kernel keeps a joined thread's task entry until it has reaped it, a moment after the
    // join returns; wait for it to go rather than expect it gone.
    while (std::ifstream("/proc/self/task/" + std::to_string(id) + "/comm"))
        Multithreading::Yield();
}

TEST(ThreadTest, AFinishedThreadCanBeJoinedAtOnce)
{
    // The window between the body's return and the thread's exit is narrow. Many short threads,
    // and an observer that keeps taking the thread's lock (WasResumed) while it looks, make it
    // likely that the observer sees "finished" while the thread still waits to leave.
    for (int i = 0; i < 200; ++i)
    {
        auto shared = std::make_shared<ProbeThread::Shared>();
        shared->release.Set();
        ProbeThread thread(u"Short", shared);
        thread.Resume();
        while (!thread.IsFinished())
            thread.WasResumed();
        ASSERT_TRUE(thread.Join(0)) << "iteration " << i;
    }
}

TEST(ThreadTest, SetThreadNameNamesTheCallerOrAnotherThread)
{
    auto shared = std::make_shared<ProbeThread::Shared>();
    ProbeThread thread(u"Quellmoor::Render", shared);
    thread.Resume();
    ASSERT_TRUE(shared->started.Wait(-1));
    EXPECT_EQ(ReadSystemName(thread.GetThreadId()), "Render");

    Multithreading::SetThreadName(static_cast<int32_t>(thread.GetThreadId()), "Quellmoor::Network");
    EXPECT_EQ(ReadSystemName(thread.GetThreadId()), "Network");
    shared->release.Set();
    thread.Join(-1);

    std::thread caller([] {
        Multithreading::SetThreadName(-1, "Ydrin::StartupThread");
        EXPECT_EQ(ReadSystemName(Multithreading::GetCurrentThreadId()), "StartupThread");
    });
    caller.join();
}

TEST(ThreadTest, SystemNameIsAShortRecognisableForm)
{
    struct Case
    {
        const char* full;
        const char* system;
    };
    const Case cases[] = {
        {"Quellmoor::Update", "Update"},
        {"Quellmoor::WorkerThread", "WorkerThread"},
        {"Ydrin::StartupThread", "StartupThread"},
        {"Plain", "Plain"},
        {"A::B::Innermost", "Innermost"},
        {"Trailing::", "Trailing::"},
        {"NoNamespaceButVeryLongName", "NoNamespaceButV"},
        // 14 ASCII bytes then a two-byte letter: the letter does not fit and is not split.
        {"ABCDEFGHIJKLMN\xC3\xA9", "ABCDEFGHIJKLMN"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Multithreading::MakeSystemThreadName(c.full), c.system) << c.full;
    EXPECT_EQ(Multithreading::MakeSystemThreadName(nullptr), "");
}

TEST(InterlockedTest, ExchangeAndDecrementReturnThePreviousValue)
{
    int32_t value = 5;
    EXPECT_EQ(Multithreading::InterlockedExchange(value, -1), 5);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(Multithreading::InterlockedDecrement(value), -1);
    EXPECT_EQ(value, -2);
    EXPECT_EQ(Multithreading::InterlockedIncrement(value), -2);
    EXPECT_EQ(Multithreading::InterlockedRead(value), -1);
}

TEST(InterlockedTest, ConcurrentDecrementsHandOutEachValueOnce)
{
    int32_t next = 4000;
    std::vector<std::atomic<int>> seen(4000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            for (;;)
            {
                const int32_t index = Multithreading::InterlockedDecrement(next) - 1;
                if (index < 0)
                    return;
                seen[index]++;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < 4000; ++i)
        ASSERT_EQ(seen[i], 1) << i;
}
