/*
 * Runs YDWinApp from start-up to shutdown against fake services and checks the order of events,
 * the exit codes and what happens within single frames. The fixture's Run does the whole life of
 * the application on a thread of its own and copies the results out before that thread ends. Tests
 * steer the run through the fake game's onUpdate handler, which gets the frame number, starting at
 * 1. A run that starts up successfully needs a way out: a quit request, a restart request or the
 * platform's quit message.
 */
#include "AppTestSupport.h"

#include "base/app/Destroyer.h"
#include "base/app/QMThreadManager.h"
#include "base/app/YDWinApp.h"
#include "base/log/Log.h"
#include "base/threads/ThreadManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using YDBase::YDString;

namespace
{
// A platform without windows that records what the frame asks of it.
class FakePlatform : public Ydrin::IPlatform
{
public:
    bool CreateMainWindow() override
    {
        AppTest::Events().Add("platform:create-window");
        return true;
    }
    bool DestroyMainWindow() override
    {
        AppTest::Events().Add("platform:destroy-window");
        return true;
    }
    void ShowMainWindow() override { AppTest::Events().Add("platform:show-window"); }
    // True tells the application that the quit message came and that exitCode is set; false lets
    // the frame go on. With quitOnPump at 0 the message never comes.
    bool PumpMessages(int32_t& exitCode) override
    {
        ++pumps;
        if (quitOnPump != 0 && pumps == quitOnPump)
        {
            // Looked up at the moment of the quit, because the thread manager exists only while
            // the fixture's Run is under way.
            Multithreading::GetThreadManager()->StopAll();
            exitCode = quitCode;
            return true;
        }
        return false;
    }
    void GetClientArea(int32_t& l, int32_t& t, int32_t& w, int32_t& h) override { l = t = w = h = 0; }
    // Passes the call on to the physics service, which is how a test can make this part of the
    // start-up fail.
    bool InitializePhysics() override { return Ydrin::GetPhysics().Initialize(1, 1); }

    // Counted during the run and read by the test's own thread.
    std::atomic<int> pumps{0};
    int quitOnPump = 0;
    int32_t quitCode = 0;
};

// Adds one to a counter outside itself when it is deleted, so a test can see when that happens.
// The counter has to outlive the object.
struct Counted
{
    explicit Counted(int* deletions) : deletions(deletions) {}
    ~Counted() { ++*deletions; }
    int* deletions;
};

class AppRun : public ::testing::Test
{
protected:
    // Runs the application as QMMain does, on a thread of its own (the manager names the thread
    // that starts it).
    int32_t Run(const char16_t* commandLine, int32_t cores = 2)
    {
        // The processors are made up, 0 and 1 for two cores, and pinning to any of them succeeds.
        // The number of workers thus does not depend on the machine that runs the test.
        std::vector<int32_t> processors;
        for (int32_t i = 0; i < cores; ++i)
            processors.push_back(i);
        Ydrin::QMThreadManager::Affinity affinity{[processors](std::vector<int32_t>& out) {
                                                      out = processors;
                                                      return true;
                                                  },
                                                  [](int32_t) { return true; }};
        int32_t exitCode = 0;
        std::thread startup([&] {
            // The manager comes first and goes last, since the application works with its threads.
            Ydrin::QMThreadManager* manager = Ydrin::QMThreadManager::Create(affinity);
            YDWinApp* app = YDWinApp::Create(&m_platform);
            exitCode = app->Run(YDString(commandLine));
            // These answers live in the application, so they are copied before Destroy.
            m_restart = app->IsRestartRequested();
            m_updater = app->IsUpdaterRequested();
            m_updaterArguments = AppTest::Narrow(app->GetUpdaterArguments());
            YDWinApp::Destroy();
            // The global pointer is cleared before the delete, so that nothing can reach a deleted
            // manager through it.
            Multithreading::SetThreadManager(nullptr);
            delete manager;
        });
        // After the join the results written by the startup thread can be read here without a
        // lock.
        startup.join();
        return exitCode;
    }

    std::vector<std::string> EventsStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& e : AppTest::Events().Events())
        {
            // Searching backwards from position 0 finds the prefix only at the very start of the
            // event.
            if (e.rfind(prefix, 0) == 0)
                found.push_back(e);
        }
        return found;
    }

    AppTest::World m_world;
    AppTest::Services m_services;
    FakePlatform m_platform;
    bool m_restart = false;
    bool m_updater = false;
    std::string m_updaterArguments;
};
}

TEST_F(AppRun, StartsTicksAndShutsDownInOrder)
{
    m_services.game.onUpdate = [](int frame) {
        if (frame == 3)
            YDWinApp::Get()->RequestQuit();
        return false;
    };
    EXPECT_EQ(Run(u"-width=1280"), 0);

    // The whole list is compared, so physics must start once and stop once.
    EXPECT_EQ(EventsStartingWith("physics:"), (std::vector<std::string>{"physics:init", "physics:shutdown"}));
    const std::vector<std::string> events = AppTest::Events().Events();
    // Gives the position of the first such event. One that never came gets the position after the
    // last, so as the left side of EXPECT_LT it fails.
    auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
    // Start-up: physics, the window, the device with the width override, the game; then the window
    // is shown. Shutdown: game, GUI, graphics, physics, options.
    EXPECT_LT(at("physics:init"), at("platform:create-window"));
    // The width is the one from the command line; no height was given there.
    EXPECT_LT(at("platform:create-window"), at("graphics:open 1280x600"));
    EXPECT_LT(at("graphics:open 1280x600"), at("game:init"));
    EXPECT_LT(at("game:first-mode"), at("platform:show-window"));
    EXPECT_LT(at("game:shutdown"), at("game:delete-gui"));
    EXPECT_LT(at("game:delete-gui"), at("graphics:shutdown"));
    EXPECT_LT(at("graphics:shutdown"), at("platform:destroy-window"));
    EXPECT_LT(at("platform:destroy-window"), at("physics:shutdown"));
    EXPECT_LT(at("physics:shutdown"), at("options:delete"));
    // Lower bounds, because the test does not fix how many frames run between the request and the
    // end.
    EXPECT_GE(m_services.game.frames, 3);
    EXPECT_GE(m_services.graphics.ended, 2);
}

TEST_F(AppRun, TheWindowsQuitMessageEndsTheRunWithItsCode)
{
    // The second pump quits, and the count of 2 at the end shows that no further pump follows.
    m_platform.quitOnPump = 2;
    m_platform.quitCode = 7;
    EXPECT_EQ(Run(u""), 7);
    EXPECT_TRUE(AppTest::Events().Has("graphics:shutdown"));
    EXPECT_EQ(m_platform.pumps.load(), 2);
}

TEST_F(AppRun, PhysicsThatCannotStartShowsOneBoxAndStillShutsEverythingDown)
{
    m_services.physics.fail = true;
    EXPECT_EQ(Run(u""), -1);
    EXPECT_FALSE(AppTest::Events().Has("platform:create-window"));
    EXPECT_FALSE(AppTest::Events().Has("platform:show-window"));
    // The whole trace is compared, so a second box would fail the test.
    EXPECT_EQ(m_world.Read("trace.txt"), "message box: text 169426 | text 408344\n");
    // Every shutdown step ran, on systems that never started.
    for (const char* e : {"game:shutdown", "game:delete-gui", "graphics:shutdown", "platform:destroy-window",
                          "physics:shutdown", "options:delete"})
        EXPECT_TRUE(AppTest::Events().Has(e)) << e;
    EXPECT_EQ(m_services.game.frames, 0);
}

TEST_F(AppRun, GraphicsThatCannotStartShowsItsBox)
{
    m_services.graphics.failOpen = true;
    EXPECT_EQ(Run(u""), -1);
    // The first text is the same as when physics fails; the second one tells the two causes apart.
    EXPECT_EQ(m_world.Read("trace.txt"), "message box: text 169426 | text 399578\n");
    EXPECT_FALSE(AppTest::Events().Has("game:init"));
}

TEST_F(AppRun, AutoLoadResumesInTheFirstFrame)
{
    m_services.game.onUpdate = [](int frame) {
        if (frame == 1)
        {
            // In the update of frame 1 the action is still pending, and in that of frame 2 it is
            // done, so the resume happens between the two.
            EXPECT_EQ(YDWinApp::Get()->GetPendingAction(), YDWinApp::kActionAutoLoad);
            EXPECT_FALSE(AppTest::Events().Has("game:resume"));
        }
        if (frame == 2)
        {
            EXPECT_EQ(YDWinApp::Get()->GetPendingAction(), YDWinApp::kActionNone);
            EXPECT_TRUE(YDWinApp::Get()->GetStartFlag());
            YDWinApp::Get()->RequestQuit();
        }
        return false;
    };
    EXPECT_EQ(Run(u"-autoload"), 0);
    EXPECT_EQ(AppTest::Events().Count("game:resume"), 1u);
}

TEST_F(AppRun, TheGameStepCopiesTheDebugOptionsThatSwitchThingsOff)
{
    struct Case
    {
        bool suppressPopups;
        bool disableCutscenes;
    };
    for (const Case c : {Case{false, false}, Case{true, true}})
    {
        m_services.options.SetBool(u"SuppressWarningPopups", c.suppressPopups);
        m_services.options.SetBool(u"DisableCutscenes", c.disableCutscenes);
        bool popupsShown = !c.suppressPopups;
        // Starts as the opposite of the expected value, so the check fails if the handler never
        // ran.
        bool cutscenesDisabled = !c.disableCutscenes;
        // The fake game lives through both runs; without the reset the second run would not come
        // to a frame 1.
        m_services.game.frames = 0;
        m_services.game.onUpdate = [&](int frame) {
            if (frame == 1)
            {
                const YDBase::Log* log = YDBase::GetLog();
                popupsShown = log && log->AreWarningPopupsShown();
                cutscenesDisabled = YDWinApp::Get()->AreCutscenesDisabled();
                YDWinApp::Get()->RequestQuit();
            }
            return false;
        };
        EXPECT_EQ(Run(u""), 0);
        EXPECT_EQ(popupsShown, !c.suppressPopups) << c.suppressPopups;
        EXPECT_EQ(cutscenesDisabled, c.disableCutscenes) << c.disableCutscenes;
    }
}

TEST_F(AppRun, ARestartThatNeverSavesIsBoundedAndEndsWith999)
{
    // More than a thousand million steps, far above the limit, so it is the limit that ends the
    // wait.
    m_services.game.stepsToFinishSave = 1 << 30;
    m_services.game.onUpdate = [](int frame) {
        if (frame == 1)
        {
            YDWinApp::Get()->SetUpdaterRequest(true, YDString(u"-auto -restartgame -rqst 3"));
            YDWinApp::Get()->RequestRestart(true);
            // The request is only noted: the restart has not begun while the update that asked for
            // it still runs.
            EXPECT_FALSE(YDWinApp::Get()->IsRestartInProgress());
        }
        return false;
    };
    EXPECT_EQ(Run(u""), YDWinApp::kRestartExitCode);
    EXPECT_EQ(m_services.game.steps, YDWinApp::kRestartSaveMaxSteps);
    EXPECT_TRUE(m_restart);
    // Giving up on the save does not lose the updater request or its arguments.
    EXPECT_TRUE(m_updater);
    EXPECT_EQ(m_updaterArguments, "-auto -restartgame -rqst 3");
}

TEST_F(AppRun, ARestartWaitsForTheSave)
{
    m_services.game.stepsToFinishSave = 3;
    m_services.game.onUpdate = [](int frame) {
        if (frame == 1)
            YDWinApp::Get()->RequestRestart(true);
        return false;
    };
    EXPECT_EQ(Run(u""), YDWinApp::kRestartExitCode);
    // The wait ends with the step that finishes the save, not at the limit.
    EXPECT_EQ(m_services.game.steps, 3);
    EXPECT_EQ(AppTest::Events().Count("game:restart-save -1 1 ''"), 1u);
    // A set with one member: every step of the wait was given the same frame time.
    EXPECT_EQ(m_services.game.stepFrameTimes, std::set<int32_t>{999});
    EXPECT_FALSE(m_updater);
}

TEST_F(AppRun, EndOfFrameDeletionsRunAtTheEndOfTheirFrame)
{
    int deletions = 0;
    m_services.game.onUpdate = [&](int frame) {
        YDWinApp* app = YDWinApp::Get();
        if (frame == 1)
        {
            // The helper and the object in it pass to the application here; the test deletes
            // neither.
            app->AddEndOfFrameDeletion(new Destroyer::DestroyerHelper<Counted>(new Counted(&deletions)));
            // A helper around null must be accepted and must not change the count.
            app->AddEndOfFrameDeletion(new Destroyer::DestroyerHelper<Counted>(nullptr));
            EXPECT_EQ(deletions, 0); // not in the middle of the frame
        }
        if (frame == 2)
        {
            EXPECT_EQ(deletions, 1);
            // The list has to be empty after the deletions, or the next frame would delete the
            // same objects again.
            EXPECT_EQ(app->GetEndOfFrameDeletionCount(), 0u);
            app->RequestQuit();
        }
        return false;
    };
    EXPECT_EQ(Run(u""), 0);
    EXPECT_EQ(deletions, 1);
}

TEST_F(AppRun, SingleCoreRunsWithoutWorkers)
{
    // No real count is -1, so a 0 at the end also shows that the handler ran.
    int32_t workers = -1;
    m_services.game.onUpdate = [&](int) {
        // The cast holds because the fixture's Run created a QMThreadManager for this run.
        workers = static_cast<Ydrin::QMThreadManager*>(Multithreading::GetThreadManager())->GetWorkerCount();
        YDWinApp::Get()->RequestQuit();
        return false;
    };
    // Four processors are offered, so it is the switch that leaves no workers, not a lack of
    // cores.
    EXPECT_EQ(Run(u"-singlecore", 4), 0);
    EXPECT_EQ(workers, 0);
}
