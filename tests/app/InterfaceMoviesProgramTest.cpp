// The interface movie manager in the running program on the test campaign: the GUI system's
// start-up makes it, its loader reads the font library of the campaign's only language through the
// resource manager and the campaign's shared atlas is read; the first run logs no error and SIGTERM
// ends it cleanly.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

TEST(InterfaceMoviesProgram, TheFontLibraryIsReadThroughTheManagerAndTheFirstRunLogsNoError)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    std::vector<std::string> loaded;
    std::vector<std::string> failed;
    for (const std::string& line : run.TraceLines())
    {
        if (line.find("movie loaded") != std::string::npos)
            loaded.push_back(line);
        if (line.find("movie failed") != std::string::npos)
            failed.push_back(line);
    }
    ASSERT_FALSE(loaded.empty());
    EXPECT_NE(loaded.front().find("fonts_en-us.gfx"), std::string::npos) << loaded.front();
    EXPECT_TRUE(failed.empty()) << failed.front();
    EXPECT_TRUE(run.LogLinesWith("Error").empty()) << run.LogLinesWith("Error").front();
    EXPECT_TRUE(run.LogLinesWith("could not be").empty());
}
