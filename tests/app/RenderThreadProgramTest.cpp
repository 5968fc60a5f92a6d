// The running program renders its frames through the recording driver, replayed on the render
// thread, wherever it may use several cores, and a stop ends the render thread wherever it is:
// asleep between frames, in the middle of a frame, or never started.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <thread>
#include <vector>

namespace RenderThreadProgramTestLocal
{
constexpr const char* kRenderThreadFrames = "Graphics\tFrames are rendered on the render thread";
constexpr const char* kRenderThreadShutdown = "Graphics\tThe render thread rendered ";

TEST(RenderThreadProgram, FramesRunOnTheRenderThreadAndEveryStopEndsTheProgramCleanly)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "the multi-threaded renderer needs two cores";
    struct Case
    {
        const char* what;
        std::vector<std::string> arguments;
        // Stopped once start-up is over and frames run, rather than as soon as the window shows.
        bool afterStartUp;
        bool renderThread;
    };
    const std::vector<Case> cases{
        {"stopped after start-up", {}, true, true},
        {"stopped as the window shows", {}, false, true},
        {"single core", {"-singlecore"}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProgramRun run;
        const pid_t pid = run.Start(c.arguments);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(run.WaitForTrace(ProgramRun::MainWindowShown));
        if (c.afterStartUp && !run.HasSeen("window destroyed: QMSplash"))
        {
            ASSERT_TRUE(run.WaitForTrace("window destroyed: QMSplash"));
        }
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(run.Wait(pid), 0);

        EXPECT_EQ(run.LogLinesWith(c.renderThread ? "Using multi-threaded renderer" : "Using single-threaded renderer")
                      .size(),
                  1u);
        // The render thread is set up with the device and ended with it.
        EXPECT_EQ(run.LogLinesWith(kRenderThreadFrames).size(), c.renderThread ? 1u : 0u);
        EXPECT_EQ(run.LogLinesWith(kRenderThreadShutdown).size(), c.renderThread ? 1u : 0u);
        EXPECT_EQ(run.LogLinesWith("General\tShutdown - Shutdown complete").size(), 1u);
    }
}
}
