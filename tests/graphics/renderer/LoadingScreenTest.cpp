// The loading screen: a step of its task steps the interface by 0.066 s, clears, draws the
// interface and presents through the Direct3D driver; on the program's thread manager one task
// serves the screen however often the frame starts, ends when the screen goes off or a present
// fails and is deleted by the next frame; with the render thread gone, every wait ends once the
// threads are stopping.

#include "base/app/QMThreadManager.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/ISystems.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadManager.h"
#include "graphics/renderer/LoadingScreen.h"
#include "tests/graphics/driver/D3DDriverFixture.h"
#include "tests/graphics/driver/FrameCalls.h"
#include "tests/support/ProgramThreadManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace LoadingScreenTestLocal
{
using D3D9StandIn::Control;
using Multithreading::TaskResult;

struct RecordingGUI : ::IGUISystem
{
    void Update(float realSeconds, float worldSeconds, bool loading) override
    {
        std::lock_guard<std::mutex> guard(lock);
        updates.push_back({realSeconds, worldSeconds, loading});
    }
    struct Step
    {
        float real;
        float world;
        bool loading;
    };
    std::mutex lock;
    std::vector<Step> updates;
};

struct GameWithGUI : Ydrin::IGameClient
{
    ::IGUISystem* GetGUISystem() const override { return gui; }
    ::IGUISystem* gui = nullptr;
};

using DriverTest::FrameCalls;

size_t Presents()
{
    return Control::Journal("Present").size();
}

// The program's thread manager over two processors (so with a render thread), the process-wide
// one until the end of the test. Started: its threads run; otherwise they exist but never run.
struct ProgramThreads : QmTest::ProgramThreadManager
{
    explicit ProgramThreads(bool started) : ProgramThreadManager(2, started) {}
};

class LoadingScreenTest : public DriverTest::D3DDriverFixture
{
protected:
    void SetUp() override
    {
        D3DDriverFixture::SetUp();
        MakeDriver();
        game.gui = &gui;
        Ydrin::AppServices services;
        services.game = &game;
        Ydrin::RegisterAppServices(services);
        Control::SetJournalEnabled(true);
        Control::ClearJournal();
    }
    void TearDown() override
    {
        Ydrin::RegisterAppServices(Ydrin::AppServices{});
        D3DDriverFixture::TearDown();
    }

    Ydrin::LoadingScreenSetup MakeSetup()
    {
        Ydrin::LoadingScreenSetup setup;
        setup.driver = [this] { return static_cast<Graphics::GraphicsDriver*>(driver.get()); };
        setup.drawInterface = [this](Graphics::GraphicsDriver& through)
        {
            EXPECT_EQ(&through, driver.get());
            ++interfaceDraws;
        };
        setup.waitForRenderCommands = [this] { ++renderWaits; };
        setup.reportPresent = [this](bool presented)
        {
            std::lock_guard<std::mutex> guard(gui.lock);
            presentResults.push_back(presented);
        };
        setup.sleep = [this](uint32_t milliseconds)
        {
            sleeps.push_back(milliseconds);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        return setup;
    }

    // Polls until the condition holds; false after ten seconds.
    template <class Condition>
    static bool Eventually(Condition condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    RecordingGUI gui;
    GameWithGUI game;
    std::atomic<int> interfaceDraws{0};
    int renderWaits = 0;
    std::vector<uint32_t> sleeps;
    std::vector<bool> presentResults;
};

TEST_F(LoadingScreenTest, AStepAdvancesTheInterfaceDrawsAndPresentsUntilTheScreenGoesOff)
{
    auto active = std::make_shared<std::atomic<bool>>(true);
    Ydrin::UpdateAndRenderLoadingGUITask task(active, MakeSetup());
    EXPECT_EQ(task.GetKind(), Multithreading::TaskKindRender);

    EXPECT_EQ(task.Run(0.0f), Multithreading::TaskResultRunAgain);
    EXPECT_EQ(task.Run(0.0f), Multithreading::TaskResultRunAgain);
    EXPECT_FALSE(task.IsDone());
    EXPECT_EQ(sleeps, (std::vector<uint32_t>{66, 66}));
    ASSERT_EQ(gui.updates.size(), 2u);
    EXPECT_FLOAT_EQ(gui.updates[0].real, 0.066f);
    EXPECT_FLOAT_EQ(gui.updates[0].world, 0.066f);
    EXPECT_TRUE(gui.updates[0].loading);
    EXPECT_EQ(interfaceDraws, 2);
    EXPECT_EQ(presentResults, (std::vector<bool>{true, true}));
    EXPECT_EQ(FrameCalls(), (std::vector<std::string>{"Clear", "BeginScene", "EndScene", "Present", "Clear",
                                                      "BeginScene", "EndScene", "Present"}));

    // Off: the next step only sleeps and finishes.
    active->store(false);
    Control::ClearJournal();
    EXPECT_EQ(task.Run(0.0f), Multithreading::TaskResultSucceeded);
    EXPECT_TRUE(task.IsDone());
    EXPECT_TRUE(FrameCalls().empty());
    EXPECT_EQ(gui.updates.size(), 2u);
}

TEST_F(LoadingScreenTest, AFailedPresentOrNoDriverEndsTheTask)
{
    auto active = std::make_shared<std::atomic<bool>>(true);
    Ydrin::UpdateAndRenderLoadingGUITask lost(active, MakeSetup());
    Control::LoseAtPresent(Device(), 1);
    EXPECT_EQ(lost.Run(0.0f), Multithreading::TaskResultSucceeded);
    EXPECT_TRUE(lost.IsDone());
    EXPECT_EQ(Presents(), 1u);
    EXPECT_EQ(presentResults, std::vector<bool>{false});

    Ydrin::LoadingScreenSetup none = MakeSetup();
    none.driver = [] { return static_cast<Graphics::GraphicsDriver*>(nullptr); };
    Ydrin::UpdateAndRenderLoadingGUITask driverless(active, none);
    EXPECT_EQ(driverless.Run(0.0f), Multithreading::TaskResultSucceeded);
    EXPECT_TRUE(driverless.IsDone());
}

TEST_F(LoadingScreenTest, OneTaskServesTheScreenOnTheRenderThreadAndIsDeletedAfterIt)
{
    ProgramThreads threads(true);
    Ydrin::LoadingScreen screen(MakeSetup());
    EXPECT_FALSE(screen.BeginRenderFrame());
    EXPECT_EQ(screen.GetTask(), nullptr);

    screen.SetActive(true, true);
    ASSERT_TRUE(screen.BeginRenderFrame());
    Ydrin::UpdateAndRenderLoadingGUITask* task = screen.GetTask();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(renderWaits, 1);
    for (int frame = 0; frame < 20; ++frame)
    {
        EXPECT_TRUE(screen.BeginRenderFrame());
        EXPECT_EQ(screen.GetTask(), task);
    }
    EXPECT_EQ(renderWaits, 1);
    ASSERT_TRUE(Eventually([] { return Presents() >= 3; }));

    // Off: the switch returns once the task has finished its step (or was taken out of its
    // queue), and deletes it; no step runs after.
    screen.SetActive(false, true);
    EXPECT_EQ(screen.GetTask(), nullptr);
    const size_t presents = Presents();
    EXPECT_FALSE(screen.BeginRenderFrame());
    EXPECT_EQ(screen.GetTask(), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Presents(), presents);
    {
        std::lock_guard<std::mutex> guard(gui.lock);
        for (const RecordingGUI::Step& step : gui.updates)
            EXPECT_TRUE(step.loading);
    }

    // A lost present ends the task by itself while the screen stays on; the frame keeps the
    // finished task and makes no second one until the screen has been off.
    screen.SetActive(true, true);
    Control::LoseAtPresent(Device(), 1);
    ASSERT_TRUE(screen.BeginRenderFrame());
    task = screen.GetTask();
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(Eventually([task] { return task->IsDone(); }));
    EXPECT_TRUE(screen.BeginRenderFrame());
    EXPECT_EQ(screen.GetTask(), task);
    screen.WaitForTask();
    screen.SetActive(false, true);
    EXPECT_FALSE(screen.BeginRenderFrame());
    EXPECT_EQ(screen.GetTask(), nullptr);
}

TEST_F(LoadingScreenTest, ScreenDeletedWhileOnEndsItsRunningTask)
{
    ProgramThreads threads(true);
    {
        Ydrin::LoadingScreen screen(MakeSetup());
        screen.SetActive(true, true);
        ASSERT_TRUE(screen.BeginRenderFrame());
        ASSERT_TRUE(Eventually([] { return Presents() >= 1; }));
    }
    const size_t presents = Presents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Presents(), presents);
}

TEST_F(LoadingScreenTest, WaitsEndWhenTheThreadsStopWithoutARenderThread)
{
    // The render thread never runs: the task stays queued and never finishes.
    ProgramThreads threads(false);
    {
        Ydrin::LoadingScreen screen(MakeSetup());
        screen.SetActive(true, true);
        ASSERT_TRUE(screen.BeginRenderFrame());
        ASSERT_NE(screen.GetTask(), nullptr);
        threads.Get().StopAll();
        // The task is taken out of its queue and deleted.
        screen.SetActive(false, true);
        EXPECT_EQ(screen.GetTask(), nullptr);
        screen.WaitForTask();
        EXPECT_FALSE(screen.BeginRenderFrame());
    }
    EXPECT_TRUE(FrameCalls().empty());
}

// Holds the render thread until let go, as the command replay holds it while it waits for the
// update thread's next recorded frame.
struct HoldingRenderTask : Multithreading::Task
{
    HoldingRenderTask() : Task(Multithreading::TaskKindRender) {}
    TaskResult Run(float) override
    {
        running.store(true);
        release.wait(false);
        return Multithreading::TaskResultSucceeded;
    }
    std::atomic<bool> running{false};
    std::atomic<bool> release{false};
};

TEST_F(LoadingScreenTest, SwitchingOffTakesBackATaskQueuedBehindABusyRenderThread)
{
    ProgramThreads threads(true);
    HoldingRenderTask holder;
    std::atomic<bool> holderQueued{false};
    Ydrin::LoadingScreenSetup setup = MakeSetup();
    // Queued from inside the loading task's first step, so that the step goes back to the queue
    // behind the holder.
    setup.sleep = [&](uint32_t)
    {
        if (!holderQueued.exchange(true))
            threads.Get().QueueTask(&holder);
    };
    Ydrin::LoadingScreen screen(std::move(setup));
    screen.SetActive(true, true);
    ASSERT_TRUE(screen.BeginRenderFrame());
    ASSERT_TRUE(Eventually([&] { return holder.running.load(); }));

    // The switch must not wait for a step the busy render thread would never come back to; the
    // holder is let go in any case, so that a failure does not hang the test.
    std::atomic<bool> switched{false};
    std::thread update([&] {
        screen.SetActive(false, true);
        switched.store(true);
    });
    EXPECT_TRUE(Eventually([&] { return switched.load(); }));
    holder.release.store(true);
    holder.release.notify_all();
    update.join();
    EXPECT_EQ(screen.GetTask(), nullptr);
    EXPECT_FALSE(screen.BeginRenderFrame());
}

TEST_F(LoadingScreenTest, NoTaskWithoutAThreadForIt)
{
    Ydrin::LoadingScreen screen(MakeSetup());
    screen.SetActive(true, true);
    EXPECT_TRUE(screen.BeginRenderFrame());
    EXPECT_EQ(screen.GetTask(), nullptr);
    screen.WaitForTask();
    EXPECT_TRUE(FrameCalls().empty());
}
}
