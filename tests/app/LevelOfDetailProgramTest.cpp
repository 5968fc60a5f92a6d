// The program starts with the level-of-detail manager installed: once the fixture campaign's hero
// stands in the starting area, the explore mode's frames evaluate it and the log tells where the
// scene's objects went.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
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
    // The hero shows the campaign's "qm_hero" model beside the view: it waits for a nearer level.
    // The campaign's other placed objects (the second area's chest among them) have no model and
    // are nothing to see from the view, level 3.
    int placedCount = 0, level0 = -1, level1 = -1, level2 = -1, level3 = -1;
    const size_t at = lines[0].find("Level of detail: ");
    ASSERT_EQ(std::sscanf(lines[0].c_str() + at, "Level of detail: %d objects placed at levels 0-3: %d %d %d %d",
                          &placedCount, &level0, &level1, &level2, &level3),
              5)
        << lines[0];
    EXPECT_GE(placedCount, 1) << "the hero at least";
    EXPECT_EQ(level3, placedCount - 1) << lines[0];
}
}
