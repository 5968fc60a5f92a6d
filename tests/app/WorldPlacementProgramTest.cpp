// The hero in the running program's world: the automatic save of the quit names the starting area
// where the new game placed the hero, and holds the next effect id and the hero's class, gender,
// race, background and module list in its metadata.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace
{
namespace fs = std::filesystem;

bool HasLogLine(const ProgramRun& run, const std::string& text)
{
    const std::vector<std::string> lines = run.LogLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// The program announces the end of its loading work only in its log, so the log is watched.
bool WaitForLogLine(const ProgramRun& run, const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!HasLogLine(run, text))
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}

TEST(WorldPlacementProgram, TheTaggedHeroStandsInTheStartingAreaAndTheSaveDescribesIt)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitForLogLine(run, "Loading: work of kind 8 finished"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const fs::path slot = fs::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves" / "AutoSave_1";
    const std::string save = ProgramRun::PrintGff((slot / "savegame.das").string());
    EXPECT_NE(save.find("\"16626\":"), std::string::npos) << save.substr(0, 2000);
    EXPECT_EQ(save.find("\"16626\":0"), std::string::npos) << "the next effect id is never 0";
    const std::string metadata = ProgramRun::PrintGff((slot / "savegame.das.met").string());
    for (const char* field : {"\"16800\":\"testarea\"", "\"16803\":", "\"16804\":", "\"16805\":", "\"16806\":",
                              "\"16809\":\"testmod;"})
        EXPECT_NE(metadata.find(field), std::string::npos) << field << " in " << metadata;
}
