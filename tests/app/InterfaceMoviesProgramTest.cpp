// The interface movie manager in the running program on the test campaign: the GUI system's
// start-up makes it, its loader reads the font library of the campaign's only language through the
// resource manager and the campaign's shared atlas is read; the platform shows the "standard"
// cursor of the campaign's cursor files; the first run logs no error and SIGTERM ends it cleanly.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

TEST(InterfaceMoviesProgram, TheFontLibraryIsReadThroughTheManagerAndTheFirstRunLogsNoError)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    // The mouse comes into the window early on, which shows the standard cursor.
    const std::string feed = run.WritableFolder() + "/../input-feed.txt";
    std::filesystem::create_directories(run.WritableFolder());
    std::ofstream(feed) << "10 cursor enter\n";
    const pid_t pid = run.Start({"-autologin=testmod"}, {"QM_INPUT_FEED=" + feed});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished"));
    EXPECT_TRUE(run.WaitForTrace("cursor changed"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    std::vector<std::string> loaded;
    std::vector<std::string> failed;
    std::vector<std::string> cursors;
    for (const std::string& line : run.TraceLines())
    {
        if (line.find("movie loaded") != std::string::npos)
            loaded.push_back(line);
        if (line.find("movie failed") != std::string::npos)
            failed.push_back(line);
        if (line.find("cursor changed") != std::string::npos)
            cursors.push_back(line);
    }
    ASSERT_FALSE(cursors.empty()) << "the campaign's cursor files load";
    EXPECT_NE(cursors.front().find("standard.cur"), std::string::npos) << cursors.front();
    ASSERT_FALSE(loaded.empty());
    EXPECT_NE(loaded.front().find("fonts_en-us.gfx"), std::string::npos) << loaded.front();
    EXPECT_TRUE(failed.empty()) << failed.front();
    EXPECT_TRUE(run.LogLinesWith("Error").empty()) << run.LogLinesWith("Error").front();
    EXPECT_TRUE(run.LogLinesWith("could not be").empty());
}
