// The sky and the drag rectangle in the running program on the fixture campaign: the entry area's
// layout carries scattering fields, which the area's scene works out into finite sky terms, and
// the GUI system's selection box makes its device resources once the device is open and then
// runs, hidden, in every frame until SIGTERM ends the program cleanly.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

TEST(SkyAndSelectionBoxProgram, TheAreasSkyIsWorkedOutFiniteAndTheSelectionBoxIsReadyOnce)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    // The area comes in after the start-up: more than the minute on a machine busy with other work.
    const bool sky = run.WaitForLogLines("The sky takes its area's scattering", 1, 240);
    const bool box = run.WaitForLogLines("The selection box can draw");
    // Frames go on after both: the GUI system's frame runs the box's operation among them.
    const bool framed = run.WaitForLogLines("Initialize - GUISounds");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    ASSERT_TRUE(sky);
    EXPECT_TRUE(box);
    EXPECT_TRUE(framed);
    EXPECT_EQ(run.LogLinesWith("The selection box can draw").size(), 1u);

    const std::vector<std::string> lines = run.LogLinesWith("The sky takes its area's scattering");
    ASSERT_FALSE(lines.empty());
    const std::string& line = lines.front();
    const size_t at = line.find("extinction ");
    ASSERT_NE(at, std::string::npos) << line;
    float red = 0.0f, green = 0.0f, blue = 0.0f, sun = 0.0f;
    ASSERT_EQ(std::sscanf(line.c_str() + at, "extinction %f %f %f, sun %f", &red, &green, &blue, &sun), 4) << line;
    for (float value : {red, green, blue})
    {
        EXPECT_TRUE(std::isfinite(value)) << line;
        EXPECT_GT(value, 0.0f) << line;
    }
    EXPECT_LT(red, blue) << "blue light scatters more";
    EXPECT_GT(sun, 0.0f);
}
