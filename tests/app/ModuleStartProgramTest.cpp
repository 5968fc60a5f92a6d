// The program started with "-autologin=NAME": a module with a campaign file is mounted and
// recorded as the last campaign; a name that is no module, or no single folder name, leads to
// the main menu with nothing mounted. Each run ends on SIGTERM with its shutdown lines.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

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

namespace
{
// Lines of the log that contain `text`.
std::vector<std::string> LinesWith(const ProgramRun& run, const std::string& text)
{
    std::vector<std::string> found;
    for (const std::string& line : run.LogLines())
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

// The loading mode logs the end of its work; the program announces nothing else, so the log is
// watched until the line is there (the bound catches a load that never ends).
bool WaitForLogLine(const ProgramRun& run, const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (LinesWith(run, text).empty())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

constexpr const char* kNewGameLoaded = "Loading: work of kind 8 finished";
constexpr const char* kArchivesInPlace = "Modules: the area archives are in place; ";

// Starts the fixture campaign with the entry area's archive as `damage` leaves it; returns the
// number of resource sources listed once the area archives were in place.
int StartWithAreaArchive(const std::string& what, void (*damage)(const std::string& archive), ProgramRun& run)
{
    EXPECT_TRUE(WriteFixture(run.ProgramFolder()));
    const std::string archive = run.ProgramFolder() + "/modules/testmod/data/testarea.rim";
    if (damage)
        damage(archive);
    const pid_t pid = run.Start({"-autologin=testmod"});
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(WaitForLogLine(run, kNewGameLoaded)) << what << ": the load must end";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0) << what;
    const std::vector<std::string> counts = LinesWith(run, kArchivesInPlace);
    if (counts.empty())
    {
        ADD_FAILURE() << what << ": no line says the archives are in place";
        return -1;
    }
    const std::string& line = counts.front();
    return std::atoi(line.c_str() + line.find(kArchivesInPlace) + std::string(kArchivesInPlace).size());
}
}

TEST(ModuleStartProgram, ADamagedAreaArchiveIsSkippedAndTheNewGameStillLoads)
{
    ProgramRun healthy;
    const int sources = StartWithAreaArchive("intact", nullptr, healthy);
    EXPECT_TRUE(LinesWith(healthy, "failed to load; the group goes on without it").empty());
    ASSERT_GT(sources, 0);

    const struct
    {
        const char* what;
        void (*damage)(const std::string& archive);
    } cases[] = {
        {"40 bytes of garbage",
         [](const std::string& archive) {
             std::FILE* file = std::fopen(archive.c_str(), "wb");
             ASSERT_NE(file, nullptr);
             const std::string garbage(40, '\xEE');
             std::fwrite(garbage.data(), 1, garbage.size(), file);
             std::fclose(file);
         }},
        {"cut to half its size",
         [](const std::string& archive) {
             std::error_code error;
             std::filesystem::resize_file(archive, std::filesystem::file_size(archive) / 2, error);
             ASSERT_FALSE(error) << error.message();
         }},
    };
    for (const auto& c : cases)
    {
        ProgramRun run;
        const int damagedSources = StartWithAreaArchive(c.what, c.damage, run);
        EXPECT_EQ(LinesWith(run, "the archive \"testarea.rim\" of \"testarea\" failed to load; the group goes on "
                                 "without it")
                      .size(),
                  1u)
            << c.what;
        // The failed archive's own source is gone and nothing else was added or left beside it.
        EXPECT_EQ(damagedSources, sources - 1) << c.what;
    }
}
