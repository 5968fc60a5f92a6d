// The program starts with the level-of-detail manager installed: once the fixture campaign's hero
// stands in the starting area, the explore mode's frames evaluate it and the log tells where the
// scene's objects went.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace LevelOfDetailProgramTestLocal
{
TEST(LevelOfDetailProgram, TheExploreFramesPlaceTheHeroAtALevel)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const bool placed = run.WaitForLogLines("Level of detail: ");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    ASSERT_TRUE(placed);
    const std::vector<std::string> lines = run.LogLinesWith("Level of detail: ");
    ASSERT_EQ(lines.size(), 1u) << "reported once";
    // The hero has no model in the headless program: nothing to see from the view, level 3.
    EXPECT_NE(lines[0].find("1 objects placed at levels 0-3: 0 0 0 1"), std::string::npos) << lines[0];
}
}
