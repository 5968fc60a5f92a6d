// A contest's scoreboard in the running program. The module's start script adds two contestants to
// the general scoreboard and shows it; the board's movie reads the rows the screen published as it
// starts, and the kit's trace shows what the game answered. The championship's and the
// tournament's brackets (screens 25 and 26) take the rows a script sets by number, past the last
// row nothing; the championship's movie, shown, reads both boards' rows (each board publishes its
// rows from its making on, shown or not).

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace ScoreboardProgramTestLocal
{
constexpr int16_t ShowGeneralScoreboard = 788;
constexpr int16_t AddGeneralScoreboardEntry = 791;

// AddGeneralScoreboardEntry(name, victories, defeats, fatalities, qualified, dead): arguments go
// on last first.
void AddEntry(QmTest::ScriptAssembler& code, const char* name, int32_t victories, int32_t defeats,
              int32_t fatalities, bool qualified, bool dead)
{
    code.Int(dead ? 1 : 0).Int(qualified ? 1 : 0).Int(fatalities).Int(defeats).Int(victories).String(name);
    code.Command(AddGeneralScoreboardEntry, 6);
}

std::string ContestScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::ModuleStartEvent, "end");
    AddEntry(code, "Ser Aldo", 3, 1, 0, true, false);
    AddEntry(code, "Brannoc", 1, 3, 1, false, true);
    code.Command(ShowGeneralScoreboard, 0);
    code.String("qm-contest shown").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// The board's movie, asking for each path as it starts.
bool WriteReadingMovie(const ProgramRun& run, const std::string& board, const std::vector<std::string>& paths)
{
    std::string script;
    for (const std::string& path : paths)
        script += "on StartSceneFromGame call GetValue \"" + path + "\"\n";
    return run.WriteInterfaceMovie(board, script);
}

bool WriteReadingScoreboardMovie(const ProgramRun& run)
{
    return WriteReadingMovie(run, "GeneralScoreboard",
                             {"GeneralScoreboard.Entries.0.Name", "GeneralScoreboard.Entries.1.Name",
                              "GeneralScoreboard.Entries.1.Fatalities", "GeneralScoreboard.Entries.2.Name"});
}

constexpr int16_t ShowChampionshipScoreboard = 789;
constexpr int16_t SetChampionshipScoreboardEntry = 792;
constexpr int16_t SetTournamentScoreboardEntry = 793;

// Set(Championship|Tournament)ScoreboardEntry(row, name, flag, is player): arguments go on last
// first.
void SetRow(QmTest::ScriptAssembler& code, int16_t command, int32_t row, const char* name, bool flag, bool player)
{
    code.Int(player ? 1 : 0).Int(flag ? 1 : 0).String(name).Int(row).Command(command, 4);
}

std::string BracketsScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::ModuleStartEvent, "end");
    SetRow(code, SetChampionshipScoreboardEntry, 3, "Ser Aldo", true, true);
    SetRow(code, SetChampionshipScoreboardEntry, 31, "Nobody", true, false);
    SetRow(code, SetTournamentScoreboardEntry, 14, "Brannoc", true, false);
    SetRow(code, SetTournamentScoreboardEntry, 15, "Nobody", true, false);
    code.Command(ShowChampionshipScoreboard, 0);
    code.String("qm-brackets shown").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}
}

TEST(ScoreboardProgram, TheModulesContestantsReachTheGeneralScoreboardsMovieInTheirOrder)
{
    using namespace ScoreboardProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ContestScript()));
    ASSERT_TRUE(WriteReadingScoreboardMovie(run));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("GetValue(\"GeneralScoreboard.Entries.2.Name\")"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> trace = run.TraceLines();
    EXPECT_TRUE(run.HasSeen("GetValue(\"GeneralScoreboard.Entries.0.Name\") -> Ser Aldo"));
    EXPECT_TRUE(run.HasSeen("GetValue(\"GeneralScoreboard.Entries.1.Name\") -> Brannoc"));
    EXPECT_TRUE(run.HasSeen("GetValue(\"GeneralScoreboard.Entries.1.Fatalities\") -> 1"));
    EXPECT_TRUE(run.HasSeen("GetValue(\"GeneralScoreboard.Entries.2.Name\") -> null")) << "only two rows were added";
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : trace)
            std::printf("%s\n", line.c_str());
        for (const std::string& line : run.LogLines())
            std::printf("log: %s\n", line.c_str());
    }
}

TEST(ScoreboardProgram, TheBracketsTakeTheRowsAScriptSetsByNumberAndNothingPastTheirLast)
{
    using namespace ScoreboardProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", BracketsScript()));
    ASSERT_TRUE(WriteReadingMovie(run, "ChampionshipScoreboard",
                                  {"ChampionshipScoreboard.Entries.3.Name", "ChampionshipScoreboard.Entries.3.Winner",
                                   "ChampionshipScoreboard.Entries.3.IsPlayer", "ChampionshipScoreboard.Entries.30.Name",
                                   "TournamentScoreboard.Entries.14.Name", "TournamentScoreboard.Entries.14.Defeated",
                                   "TournamentScoreboard.Entries.14.IsPlayer", "TournamentScoreboard.Entries.15.Name"}));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("GetValue(\"TournamentScoreboard.Entries.15.Name\")")) << "the board was shown";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    for (const char* seen : {"GetValue(\"ChampionshipScoreboard.Entries.3.Name\") -> Ser Aldo",
                             "GetValue(\"ChampionshipScoreboard.Entries.3.Winner\") -> 1",
                             "GetValue(\"ChampionshipScoreboard.Entries.3.IsPlayer\") -> 1",
                             "GetValue(\"TournamentScoreboard.Entries.14.Name\") -> Brannoc",
                             "GetValue(\"TournamentScoreboard.Entries.14.Defeated\") -> 1",
                             "GetValue(\"TournamentScoreboard.Entries.14.IsPlayer\") -> 0",
                             "GetValue(\"TournamentScoreboard.Entries.15.Name\") -> null"})
        EXPECT_TRUE(run.HasSeen(seen)) << seen;
    // A row no script set has an empty name (a missing row reads null).
    const std::vector<std::string> trace = run.TraceLines();
    const std::string unset = "GetValue(\"ChampionshipScoreboard.Entries.30.Name\") -> ";
    EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [&](const std::string& line) {
        return line.size() >= unset.size() && line.compare(line.size() - unset.size(), unset.size(), unset) == 0;
    }));
    if (::testing::Test::HasFailure())
        for (const std::string& line : trace)
            if (line.find("MiniMap") == std::string::npos)
                std::printf("%s\n", line.c_str());
}
