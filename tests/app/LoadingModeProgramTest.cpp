// The loading mode in the running program on the fixture campaign: a new game and the resumed
// save of it each run their load between "Loading - Start" and "Loading - End" and then finish
// into the game; a module whose entry area list cannot be loaded fails with code 18 and ends on
// the start menu, which clears "FirstRun". Each run ends on SIGTERM with status 0.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace LoadingModeProgramTestLocal
{
namespace fs = std::filesystem;

// The position of the first log line containing `text` at or after `from`; npos when none.
size_t FindLine(const std::vector<std::string>& lines, const std::string& text, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i)
    {
        if (lines[i].find(text) != std::string::npos)
            return i;
    }
    return std::string::npos;
}

// Runs until the load of `kind` has finished, quits, and checks that its log lines came in order.
void RunLoad(ProgramRun& run, const std::vector<std::string>& arguments, int kind, size_t nth)
{
    const pid_t pid = run.Start(arguments);
    ASSERT_GT(pid, 0);
    const std::string finished = "Loading: work of kind " + std::to_string(kind) + " finished";
    EXPECT_TRUE(run.WaitForLogLines(finished, nth)) << finished;
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> lines = run.LogLines();
    size_t at = 0;
    for (size_t i = 1; i < nth; ++i)
        at = FindLine(lines, finished, at) + 1;
    const size_t start = FindLine(lines, "Loading - Start", at);
    const size_t end = FindLine(lines, "Loading - End", start);
    const size_t done = FindLine(lines, finished, end);
    EXPECT_NE(start, std::string::npos);
    EXPECT_NE(end, std::string::npos) << "the load ends after it started";
    EXPECT_NE(done, std::string::npos) << "the finishing steps come after the load";
    EXPECT_EQ(FindLine(lines, "failed with error", at), std::string::npos);
}

bool WaitForFileText(const std::string& path, const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ProgramRun::ReadFile(path).find(text) == std::string::npos)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
}

using namespace LoadingModeProgramTestLocal;

TEST(LoadingModeProgram, ANewGameAndTheResumedSaveEachLoadAndFinishIntoTheGame)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    RunLoad(run, {"-autologin=testmod"}, 8, 1);
    EXPECT_EQ(run.LogLinesWith("Saving - End").size(), 1u) << "the quit saved the game";
    const fs::path saves = fs::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves";
    ASSERT_TRUE(fs::exists(saves / "AutoSave_1" / "savegame.das"));

    RunLoad(run, {"-autoload"}, 2, 1);
    EXPECT_EQ(run.LogLinesWith("Saving - End").size(), 2u);
}

TEST(LoadingModeProgram, AModuleWhoseAreaListCannotLoadEndsOnTheStartMenu)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    // The entry area list's file is gone: the list names no area.
    fs::remove(run.ProgramFolder() + "/modules/testmod/data/testlist.lst");
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 8 failed with error 18"));
    // The start menu clears the first-run flag when it is entered.
    EXPECT_TRUE(WaitForFileText(run.WritableFolder() + "/Settings/Quellmoor.ini", "FirstRun=0\r\n"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(run.LogLinesWith("Loading - End").empty());
    EXPECT_TRUE(run.LogLinesWith("Loading: work of kind 8 finished").empty());
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : run.LogLines())
            std::printf("%s\n", line.c_str());
    }
}
