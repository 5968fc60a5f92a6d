// A contest's scoreboard in the running program. The module's start script adds two contestants to
// the general scoreboard and shows it; the board's movie reads the rows the screen published as it
// starts, and the kit's trace shows what the game answered.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tools/fixtures/InterfaceMovieWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <fstream>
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

bool WriteReadingScoreboardMovie(const ProgramRun& run)
{
    Fixtures::InterfaceMovie movie;
    movie.signature = "CFX";
    movie.script = "on StartSceneFromGame call GetValue \"GeneralScoreboard.Entries.0.Name\"\n"
                   "on StartSceneFromGame call GetValue \"GeneralScoreboard.Entries.1.Name\"\n"
                   "on StartSceneFromGame call GetValue \"GeneralScoreboard.Entries.1.Fatalities\"\n"
                   "on StartSceneFromGame call GetValue \"GeneralScoreboard.Entries.2.Name\"\n";
    std::ofstream out(run.ProgramFolder() + "/packages/core/data/GeneralScoreboard.gfx",
                      std::ios::binary | std::ios::trunc);
    const std::string bytes = movie.Bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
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
