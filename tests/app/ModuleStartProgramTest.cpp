// The program started with "-autologin=NAME": a module with a campaign file is mounted and
// recorded as the last campaign; a name that is no module, or no single folder name, leads to
// the main menu with nothing mounted. Each run ends on SIGTERM with its shutdown lines.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace
{
constexpr const char* kMainWindowShown = "window shown: Quellmoor \"Quellmoor\"";

// The smallest campaign file: a GFF V4.0 header and a root struct without fields.
std::string EmptyCampaignFile()
{
    std::string bytes = "GFF V4.0PC  CIF V1.0";
    auto word = [&](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    word(1);  // struct count
    word(44); // data offset
    word(0);  // root struct type
    word(0);  // field count
    word(44); // field table
    word(0);  // size
    return bytes;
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
    const std::string module = run.ProgramFolder() + "/modules/testmod";
    std::filesystem::create_directories(module);
    std::ofstream(module + "/testmod.cif", std::ios::binary) << EmptyCampaignFile();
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
