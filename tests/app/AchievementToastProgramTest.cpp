// An achievement unlocked by the module's script in the running program, with no online service
// in reach. When the party arrives, the script unlocks the test campaign's first achievement and
// ends the game for the start menu with its credits: the online features mark the record and hand
// the award to the framework's achievement manager, which keeps it offline and reports it, so the
// toast (screen 55) shows the achievement's title; then the credits screen shows the campaign's
// credits text with its line count.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tools/fixtures/InterfaceMovieWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace AchievementToastProgramTestLocal
{
constexpr int16_t ShowStartMenu = 362;
constexpr int16_t UnlockAchievement = 638;
constexpr int16_t GetHasAchievement = 629;
constexpr int16_t GetAchievementCount = 618;
constexpr int16_t IncrementAchievementCount = 617;

std::string UnlockingScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    code.String("ACH_FIRST_STEPS").Command(UnlockAchievement, 1);
    code.String("qm-unlocked").Command(ProgramScript::PrintToLog, 1);
    code.String("ACH_FIRST_STEPS").Command(GetHasAchievement, 1).Command(ProgramScript::IntToString, 1);
    code.Command(ProgramScript::PrintToLog, 1);
    // A name the table does not hold is refused.
    code.String("ACH_NOWHERE").Command(UnlockAchievement, 1);
    // The second achievement counts to three: two steps leave it locked.
    code.Int(2).Int(1).Command(IncrementAchievementCount, 2).MoveStackTop(-4);
    code.String("qm-count").Command(ProgramScript::PrintToLog, 1);
    code.Int(1).Command(GetAchievementCount, 1).Command(ProgramScript::IntToString, 1);
    code.Command(ProgramScript::PrintToLog, 1);
    code.Int(1).Command(ShowStartMenu, 1);
    code.Label("end").Return();
    return code.File();
}

bool WriteMovie(const ProgramRun& run, const char* name, const std::string& script)
{
    Fixtures::InterfaceMovie movie;
    movie.signature = "CFX";
    movie.script = script;
    std::ofstream out(run.ProgramFolder() + "/packages/core/data/" + name + ".gfx", std::ios::binary | std::ios::trunc);
    const std::string bytes = movie.Bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
}

TEST(AchievementToastProgram, AScriptsUnlockShowsTheToastThenTheCreditsFollowTheEndOfTheGame)
{
    using namespace AchievementToastProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", UnlockingScript()));
    ASSERT_TRUE(WriteMovie(run, "GUIAchievementUnlocked",
                           "on StartSceneFromGame call GetValue \"GUIAchievementUnlocked.Title\"\n"
                           "on StartSceneFromGame call GetValue \"GUIAchievementUnlocked.Text\"\n"
                           "on StartSceneFromGame call GetValue \"GUIAchievementUnlocked.Icon\"\n"));
    ASSERT_TRUE(WriteMovie(run, "Credits", "on StartSceneFromGame call GetValue \"GUICredits.CreditsNewlines\"\n"));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    // Which of the two screens comes first is the frames' business; the second wait reads the
    // lines the first one passed over.
    const std::string toast = "GetValue(\"GUIAchievementUnlocked.Icon\")";
    const std::string credits = "GetValue(\"GUICredits.CreditsNewlines\")";
    EXPECT_TRUE(run.WaitForTrace(toast));
    EXPECT_TRUE(run.HasSeen(credits) || run.WaitForTrace(credits));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    EXPECT_TRUE(run.HasSeen("GUIAchievementUnlocked.swf: GetValue(\"GUIAchievementUnlocked.Title\") -> Achievement unlocked"));
    EXPECT_TRUE(run.HasSeen("GUIAchievementUnlocked.swf: GetValue(\"GUIAchievementUnlocked.Text\") -> First Steps"));
    EXPECT_TRUE(run.HasSeen("GUIAchievementUnlocked.swf: GetValue(\"GUIAchievementUnlocked.Icon\") -> ach_first_steps.dds"));
    EXPECT_TRUE(run.HasSeen("Credits.swf: GetValue(\"GUICredits.CreditsNewlines\") -> 3"));
    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-unlocked"), "1");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-count"), "2");
    EXPECT_EQ(run.LogLinesWith("UnlockAchievement(ACH_NOWHERE): no achievement has that name").size(), 1u);
    EXPECT_EQ(run.LogLinesWith("Telemetry GAME/ACHI: 0").size(), 1u);
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : run.TraceLines())
            std::printf("%s\n", line.c_str());
        for (const std::string& line : lines)
            std::printf("log: %s\n", line.c_str());
    }
}

namespace AchievementToastProgramTestLocal
{
// The first run's script: the first achievement unlocked, the second counted to two of three.
std::string EarningScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    code.String("ACH_FIRST_STEPS").Command(UnlockAchievement, 1);
    code.Int(2).Int(1).Command(IncrementAchievementCount, 2).MoveStackTop(-4);
    code.String("qm-earned").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// The next run's script reads back what the first one earned.
std::string ReadingScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    code.String("qm-has").Command(ProgramScript::PrintToLog, 1);
    code.String("ACH_FIRST_STEPS").Command(GetHasAchievement, 1).Command(ProgramScript::IntToString, 1);
    code.Command(ProgramScript::PrintToLog, 1);
    code.String("qm-count").Command(ProgramScript::PrintToLog, 1);
    code.Int(1).Command(GetAchievementCount, 1).Command(ProgramScript::IntToString, 1);
    code.Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}
}

// Without any login, what one run earns is in the player profile ("Profile.dap" in the settings
// folder) and the next run starts with it.
TEST(AchievementToastProgram, WhatARunEarnsOfflineIsThereInTheNextRun)
{
    using namespace AchievementToastProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", EarningScript()));
    ASSERT_TRUE(run.EnableScriptLog());
    pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-earned"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::string profile = run.WritableFolder() + "/Settings/Profile.dap";
    EXPECT_TRUE(std::ifstream(profile).good()) << profile;
    EXPECT_EQ(run.LogLinesWith("LoadProfile() : Failed to load profile save file:").size(), 1u) << "a first run";

    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ReadingScript()));
    pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> count = run.WaitForLoggedValue("qm-count");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-has"), "1");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-count"), "2");
    EXPECT_EQ(run.LogLinesWith("LoadProfile() : Failed to load profile save file:").size(), 1u)
        << "the log holds both runs: only the first had no profile";
    EXPECT_TRUE(run.LogLinesWith("Error").empty());
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : lines)
            std::printf("log: %s\n", line.c_str());
    }
}
