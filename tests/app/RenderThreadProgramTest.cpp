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

TEST(RenderThreadProgram, FramesRunOnTheRenderThreadAndEveryStopEndsTheProgramCleanly)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "the multi-threaded renderer needs two cores";
    struct Case
    {
        const char* what;
        std::vector<std::string> arguments;
        // Stopped once the render thread has had frames, rather than as soon as the window shows.
        bool afterFrames;
        bool renderThread;
    };
    const std::vector<Case> cases{
        {"stopped while frames run", {}, true, true},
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
        if (c.afterFrames)
        {
            ASSERT_TRUE(run.WaitForLogLines(kRenderThreadFrames));
        }
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(run.Wait(pid), 0);

        EXPECT_EQ(run.LogLinesWith(c.renderThread ? "Using multi-threaded renderer" : "Using single-threaded renderer")
                      .size(),
                  1u);
        if (!c.renderThread)
        {
            EXPECT_TRUE(run.LogLinesWith(kRenderThreadFrames).empty());
        }
        EXPECT_EQ(run.LogLinesWith("General\tShutdown - Shutdown complete").size(), 1u);
    }
}
}
