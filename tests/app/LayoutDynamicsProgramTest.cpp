// The test campaign's entry area runs real dynamics in its physics scene: the layout drops a box
// that falls onto the ground and comes to rest there (the demo tells of it), hangs a lantern's
// lamp on a spherical joint below its anchor on the post, and hangs the banner's cloth from its
// crossbar, where the area's wind moves it; the chunk's signpost prop draws its one mesh node
// with the replacement mesh it names. What the physics does is read from the platform trace of
// the scene ("physx: ..."), the replacement from the scene graph's ("graphics: ...").

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace LayoutDynamicsProgramTestLocal
{
// Where the trace says the named body first came to rest; false when it never did.
bool RestOf(const std::vector<std::string>& trace, const std::string& actor, float& x, float& y, float& z)
{
    const std::string prefix = "physx: actor at rest: " + actor + " at (";
    for (const std::string& line : trace)
        if (line.rfind(prefix, 0) == 0)
            return std::sscanf(line.c_str() + prefix.size(), "%f, %f, %f", &x, &y, &z) == 3;
    return false;
}

void DumpOnFailure(ProgramRun& run)
{
    if (!::testing::Test::HasFailure())
        return;
    for (const std::string& line : run.TraceLines())
        std::printf("%s\n", line.c_str());
}

TEST(LayoutDynamicsProgram, TheDroppedBoxComesToRestOnTheGroundAndTheDemoTellsOfIt)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture(true));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const bool told = run.WaitForLogLines("Demo: the box that fell beside the lantern lies at rest on the ground", 1, 240);
    // The scene steps at most one fixed step a frame: on a busy machine the box may settle after
    // the demo's time for it.
    const std::string rest = "physx: actor at rest: qm_dropbox.qm_dropbox_box";
    EXPECT_TRUE(run.HasSeen(rest) || run.WaitForTrace(rest));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(told);
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(RestOf(run.TraceLines(), "qm_dropbox.qm_dropbox_box", x, y, z)) << "the box never came to rest";
    // Dropped from 3 above (-26, 30), it lies on the ground's top (0) at its half height.
    EXPECT_NEAR(x, -26.0f, 0.1f);
    EXPECT_NEAR(y, 30.0f, 0.1f);
    EXPECT_NEAR(z, 0.25f, 0.02f);
    DumpOnFailure(run);
}

TEST(LayoutDynamicsProgram, TheLanternHangsOnItsJointTheBannersClothMovesInTheWindAndThePropTakesItsMesh)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    // Either may come first: a line read while waiting for the other counts.
    const auto waitFor = [&](const std::string& text) { return run.HasSeen(text) || run.WaitForTrace(text); };
    const bool hung = waitFor("physx: actor at rest: qm_lantern.qm_lantern_lamp");
    const bool blown = waitFor("physx: cloth moves in the wind: qm_banner_cloth");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(hung) << "the lamp never came to rest";
    EXPECT_TRUE(blown) << "the wind never moved the banner's cloth";
    const std::vector<std::string> trace = run.TraceLines();
    const auto traced = [&](const std::string& text) { return std::find(trace.begin(), trace.end(), text) != trace.end(); };
    EXPECT_TRUE(traced("physx: joint created: spherical, qm_lantern.qm_lantern_lamp to qm_lantern.base"));
    // The lamp hangs 0.5 below its anchor, 2.5 up the post at (-34, 30.5): held there, not fallen.
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(RestOf(trace, "qm_lantern.qm_lantern_lamp", x, y, z));
    EXPECT_NEAR(x, -34.0f, 0.05f);
    EXPECT_NEAR(y, 30.5f, 0.05f);
    EXPECT_NEAR(z, 2.0f, 0.05f);
    EXPECT_TRUE(traced("physx: cloth created: qm_banner_cloth"));
    EXPECT_TRUE(traced("graphics: mesh replaced: qm_signpost shows qm_signpost_boards.msh"));
    DumpOnFailure(run);
}
}
