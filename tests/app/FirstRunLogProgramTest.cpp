// A new user's first run: the program folder laid out as run.sh lays it out (the bundled content
// tree and the fixture campaign with its demo), "-autologin=testmod", the demo played through and
// Ctrl+C. The log holds no error, assert or warning but those listed below, each with why real
// data logs it too, and none of the fallbacks a campaign without its start-up data used to log.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

namespace FirstRunLogProgramTestLocal
{
namespace
{
namespace fs = std::filesystem;

struct ExpectedLine
{
    // A part of the line.
    const char* text;
    // Why a first run on real data logs it as well.
    const char* reason;
};

// Errors and warnings a first run logs on real data as well. None today.
const std::vector<ExpectedLine> kExpectedLines = {};

bool IsExpected(const std::string& line)
{
    for (const ExpectedLine& expected : kExpectedLines)
        if (line.find(expected.text) != std::string::npos)
            return true;
    return false;
}
}

TEST(FirstRunLogProgram, AFirstRunOnTheLaidOutCampaignLogsNoErrorOrWarning)
{
    ProgramRun run;
    // The run's own program folder comes with a voice-over language folder; here the layout alone
    // has to provide one.
    std::error_code ignored;
    fs::remove_all(run.ProgramFolder() + "/packages", ignored);
    ASSERT_TRUE(run.LayOutAsRunScriptDoes());
    // The save tests' heroes and saves are theirs, not the program folder's.
    for (const char* folder : {"Characters", "saveload"})
        EXPECT_FALSE(fs::exists(run.ProgramFolder() + "/" + folder)) << folder;

    // The demo's steps wait for game time, which goes by eight times as fast here: the log's lines
    // are the same, the run is shorter.
    const pid_t pid = run.Start({"-autologin=testmod"}, {"QM_TEST_WORLD_CLOCK=8"});
    ASSERT_GT(pid, 0);
    // The new game is in place, the client script has run, and the demo has played to its
    // automatic save, so that every owner it reaches has had its say in the log.
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished"));
    EXPECT_TRUE(run.WaitForLogLines("testmod client script started"));
    EXPECT_TRUE(run.WaitForLogLines("Demo: the game saves", 1, 240));
    EXPECT_TRUE(run.WaitForLogLines("Saving - End"));
    // The entry area's oak stands, each time the party is there: its model and materials loaded.
    EXPECT_FALSE(run.LogLinesWith("Areas: chunk \"testarea_layout\" planted 1 trees").empty());
    EXPECT_EQ(::kill(pid, SIGINT), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    // Ctrl+C saved the game, the entry area's sound object with it.
    EXPECT_EQ(run.LogLinesWith("SaveBeforeExit: the save finished").size(), 1u);
    const std::string save =
        ProgramRun::PrintGff(run.WritableFolder() + "/Characters/Alda/Saves/AutoSave_1/savegame.das");
    EXPECT_NE(save.find("\"qm_sounds/ambient/wind\""), std::string::npos) << "the sound object is not in the save";

    const std::vector<std::string> lines = run.LogLines();
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
    {
        const bool severe = line.rfind("Error\t", 0) == 0 || line.rfind("Assert\t", 0) == 0 ||
                            line.rfind("Warning\t", 0) == 0;
        EXPECT_FALSE(severe && !IsExpected(line)) << line;
    }
    // What a campaign without its start-up data logged, whatever the line's level.
    for (const char* fallback : {"Could not find a valid folder for the VO language setting",
                                 "Could not find a valid file for the Locale language (Talk Tables) setting",
                                 "TLK: no talk table for", "Script \"testmod_client\" failed",
                                 "failed: error 634", // a script the campaign names but lacks
                                 "Action Failed, Clearing Current Command", "(look-at settings) is missing"})
        EXPECT_TRUE(run.LogLinesWith(fallback).empty()) << fallback;
    // A tree model or texture that fails says so on the graphics channel only: the tree's file and
    // the white texture its maps and every material library name are read without a complaint.
    for (const char* failure : {"The tree model", "LoadDDS:", "\"default_white.dds\""})
        EXPECT_TRUE(run.LogLinesWith(failure).empty()) << failure;
}
}
