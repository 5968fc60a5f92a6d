// The party's portraits in the running program: the hero joins the party of the fixture campaign
// and gets a portrait renderer of its own, which, once the hero's model has loaded, draws into one
// 146 x 146 render texture named after the hero's tag; the program still ends cleanly on SIGTERM.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace PortraitProgramTestLocal
{
TEST(PortraitProgram, TheHerosPortraitIsDrawnIntoOneRenderTextureOfItsOwn)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    {
        std::ofstream switches(run.ProgramFolder() + "/YDLog.ini", std::ios::binary | std::ios::trunc);
        switches << "[LogTypes]\r\nGraphics=1\r\n";
        ASSERT_TRUE(static_cast<bool>(switches));
    }
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    // The hero's model finishes loading after it joined the party: the portrait is set up then.
    EXPECT_TRUE(run.WaitForLogLines("Portrait: \"portrait_"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> made = run.LogLinesWith("Portrait: \"portrait_");
    ASSERT_EQ(made.size(), 1u) << "one renderer for the hero, set up once";
    EXPECT_NE(made.front().find("\"portrait_player0\" of 146 x 146 made"), std::string::npos) << made.front();
    int textures = 0;
    for (const std::string& line : run.TraceLines())
        textures += line == "graphics render texture created: 146 x 146" ? 1 : 0;
    EXPECT_EQ(textures, 1);
    EXPECT_TRUE(run.LogLinesWith("no render texture").empty());
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : run.LogLines())
            std::printf("%s\n", line.c_str());
        for (const std::string& line : run.TraceLines())
            std::printf("trace %s\n", line.c_str());
    }
}
}
