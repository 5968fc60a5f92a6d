// The running program's area wind: the fixture's exterior layout names its wind settings, the
// layout keeps the wind it loads (its strength and direction are what the trees' default wind
// takes), and the scene's wind world advances its five instances. A damaged wind resource leaves
// the area without wind, and the game goes on either way.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <string>

namespace AreaWindProgramTestLocal
{
const char* const kWindIn =
    "Areas: the wind \"testarea_wind.gff\" of layout \"testarea_layout\" is in: strength 0.60 from (1.00, 0.00, 0.00)";

void DumpLogOnFailure(const ProgramRun& run)
{
    if (::testing::Test::HasFailure())
        for (const std::string& line : run.LogLines())
            std::fprintf(stderr, "%s\n", line.c_str());
}

TEST(AreaWindProgram, TheEntryAreaKeepsItsWindAndTheWindWorldAdvancesItsInstances)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    // The world's first advance comes after the layout kept its wind: one bounded wait for it, the
    // earlier line read from what the log already holds.
    const bool advanced = run.WaitForLogLines("The wind world advances 5 wind instances", 1, 180);
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(advanced) << "the scene's wind world advances the area's instances";
    EXPECT_EQ(run.LogLinesWith(kWindIn).size(), 1u) << "the layout kept the wind it loaded";
    EXPECT_TRUE(run.LogLinesWith("The wind settings").empty()) << "the fixture's wind reads cleanly";
    DumpLogOnFailure(run);
}

TEST(AreaWindProgram, ADamagedWindResourceLeavesTheAreaWithoutWind)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    // A wind document's header with one struct and a little more: its root lies past the end.
    std::string cut = "GFF V4.0PC  WINDV1.0";
    cut += std::string(12, '\0');
    cut[20] = char(1);
    cut[24] = char(0xF0);
    cut += std::string(40, '\x01');
    ASSERT_TRUE(run.WriteModuleFile("data/testarea_wind.gff", cut));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    // The refusal comes before the game starts.
    const bool started = run.WaitForLogLines("Loading: work of kind 8 finished", 1, 180);
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(started) << "the game goes on without wind";
    EXPECT_EQ(run.LogLinesWith("The wind settings \"testarea_wind.gff\" are damaged and were not loaded").size(), 1u);
    EXPECT_TRUE(run.LogLinesWith("Areas: the wind \"").empty());
    EXPECT_TRUE(run.LogLinesWith("The wind world advances").empty());
    DumpLogOnFailure(run);
}
}
