// The program started with "-autologin=NAME": a module with a campaign file is mounted and
// recorded as the last campaign; a name that is no module, or no single folder name, leads to
// the main menu with nothing mounted. Each run ends on SIGTERM with its shutdown lines.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
constexpr const char* kMainWindowShown = "window shown: Quellmoor \"Quellmoor\"";

// The fixture campaign world, written by the project's fixture builder into the program folder.
bool WriteFixture(const std::string& programFolder)
{
    const std::string command = std::string("'") + QM_FIXTURE_TOOL_PATH + "' '" + programFolder + "'";
    return std::system(command.c_str()) == 0;
}

// The options file is written when the mount records the campaign, or when the main menu is
// entered; the program announces neither, so the file itself is watched.
bool WaitForOptions(ProgramRun& run, const std::string& text)
{
    const std::string path = run.WritableFolder() + "/Settings/Quellmoor.ini";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ProgramRun::ReadFile(path).find(text) == std::string::npos)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string RunWithAutoLogin(const std::string& name, const std::string& awaited)
{
    ProgramRun run;
    EXPECT_TRUE(WriteFixture(run.ProgramFolder()));
    const pid_t pid = run.Start({"-autologin=" + name});
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace(kMainWindowShown));
    EXPECT_TRUE(WaitForOptions(run, awaited)) << name;
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    bool shutdown = false;
    for (const std::string& line : run.LogLines())
        shutdown = shutdown || line.find("Shutdown - Game") != std::string::npos;
    EXPECT_TRUE(shutdown) << "the shutdown lines are in the log";
    return ProgramRun::ReadFile(run.WritableFolder() + "/Settings/Quellmoor.ini");
}
}

TEST(ModuleStartProgram, AutoLoginMountsTheModuleAndRecordsIt)
{
    EXPECT_NE(RunWithAutoLogin("testmod", "LastCampaign=testmod\r\n").find("LastCampaign=testmod\r\n"), std::string::npos);
}

TEST(ModuleStartProgram, ANameThatIsNoModuleOrNoFolderNameLeadsToTheMainMenu)
{
    for (const char* name : {"nomodule", ".."})
    {
        const std::string options = RunWithAutoLogin(name, "FirstRun=0\r\n");
        EXPECT_EQ(options.find("LastCampaign=testmod"), std::string::npos) << name;
        EXPECT_EQ(options.find(std::string("LastCampaign=") + name), std::string::npos) << name;
    }
}
