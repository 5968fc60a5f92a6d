// The program started with "-autologin=NAME": a module with a campaign file is mounted and
// recorded as the last campaign; a name that is no module, or no single folder name, leads to
// the main menu with nothing mounted. Each run ends on SIGTERM with its shutdown lines.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The options file is written when the mount records the campaign, or when the main menu is
// entered; the program announces neither, so the file itself is watched.
bool WaitForOptions(ProgramRun& run, const std::string& text)
{
    return ProgramRun::WaitForFileText(run.WritableFolder() + "/Settings/Quellmoor.ini", text);
}

std::string RunWithAutoLogin(const std::string& name, const std::string& awaited)
{
    ProgramRun run;
    EXPECT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=" + name});
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace(ProgramRun::MainWindowShown));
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
constexpr const char* kNewGameLoaded = "Loading: work of kind 8 finished";
constexpr const char* kArchivesInPlace = "Modules: the area archives are in place; ";

// Starts the fixture campaign with the entry area's archive as `damage` leaves it; returns the
// number of resource sources listed once the area archives were in place.
int StartWithAreaArchive(const std::string& what, const std::function<void(const std::string&)>& damage,
                         ProgramRun& run)
{
    EXPECT_TRUE(run.WriteFixture());
    const std::string archive = run.ProgramFolder() + "/modules/testmod/data/testarea.rim";
    if (damage)
        damage(archive);
    const pid_t pid = run.Start({"-autologin=testmod"});
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines(kNewGameLoaded)) << what << ": the load must end";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0) << what;
    const std::vector<std::string> counts = run.LogLinesWith(kArchivesInPlace);
    if (counts.empty())
    {
        ADD_FAILURE() << what << ": no line says the archives are in place";
        return -1;
    }
    const std::string& line = counts.front();
    return std::atoi(line.c_str() + line.find(kArchivesInPlace) + std::string(kArchivesInPlace).size());
}
}

TEST(ModuleStartProgram, ADamagedAreaArchiveDoesNotHoldUpTheNewGame)
{
    ProgramRun healthy;
    const int sources = StartWithAreaArchive("intact", nullptr, healthy);
    EXPECT_TRUE(healthy.LogLinesWith("testarea.rim").empty());
    ASSERT_GT(sources, 0);

    const auto cutTo = [](const std::string& archive, uintmax_t size) {
        std::error_code error;
        std::filesystem::resize_file(archive, size, error);
        ASSERT_FALSE(error) << error.message();
    };
    const struct
    {
        const char* what;
        std::function<void(const std::string& archive)> damage;
        // What the log says of the archive, and how many sources it keeps listed.
        const char* logged;
        int kept;
    } cases[] = {
        {"40 bytes of garbage",
         [](const std::string& archive) {
             std::FILE* file = std::fopen(archive.c_str(), "wb");
             ASSERT_NE(file, nullptr);
             const std::string garbage(40, '\xEE');
             std::fwrite(garbage.data(), 1, garbage.size(), file);
             std::fclose(file);
         },
         "the archive \"testarea.rim\" of \"testarea\" failed to load; the group goes on without it", 0},
        {"cut inside its table", [&](const std::string& archive) { cutTo(archive, 100); },
         "the archive \"testarea.rim\" of \"testarea\" failed to load; the group goes on without it", 0},
        // Header and table whole: the archive serves what its data still holds, and nothing else.
        {"cut to half its size",
         [&](const std::string& archive) { cutTo(archive, std::filesystem::file_size(archive) / 2); },
         "testarea.rim: 1 entries lie outside its data region and are not served", 1},
    };
    for (const auto& c : cases)
    {
        ProgramRun run;
        const int damagedSources = StartWithAreaArchive(c.what, c.damage, run);
        EXPECT_EQ(run.LogLinesWith(c.logged).size(), 1u) << c.what;
        // A skipped archive's own source is gone, and nothing else was added or left beside it.
        EXPECT_EQ(damagedSources, sources - 1 + c.kept) << c.what;
    }
}
