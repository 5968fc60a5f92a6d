// The running program starts the physics SDK once in its start-up step "Physics" and stops it
// once at shutdown, seen through the platform trace of a game run on the fixture campaign; the
// entry area's scene, current once the area is active, is stepped by the game's frames and
// released at the end with the count of its steps.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace PhysicsProgramTestLocal
{
TEST(PhysicsProgram, AGameRunStartsAndStopsThePhysicsSdkOnce)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> trace = run.TraceLines();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "physx: SDK started"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "physx: SDK stopped"), 1);
    const auto started = std::find(trace.begin(), trace.end(), "physx: SDK started");
    const auto stopped = std::find(trace.begin(), trace.end(), "physx: SDK stopped");
    EXPECT_LT(started, stopped);
    if (::testing::Test::HasFailure())
        for (const std::string& line : trace)
            std::printf("%s\n", line.c_str());
}

TEST(PhysicsProgram, TheEntryAreasSceneIsSteppedByTheFramesAndReleasedWithItsCount)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const bool stepped = run.WaitForTrace("physx: scene first simulated");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(stepped) << "no scene was ever stepped";

    // "physx: scene released after N simulate calls": the stepped scene went with the program.
    const std::vector<std::string> trace = run.TraceLines();
    const std::string released = "physx: scene released after ";
    long most = 0;
    for (const std::string& line : trace)
        if (line.rfind(released, 0) == 0)
            most = std::max(most, std::strtol(line.c_str() + released.size(), nullptr, 10));
    EXPECT_GT(most, 0) << "the stepped scene was not released, or its steps not counted";
    EXPECT_GE(std::count(trace.begin(), trace.end(), "physx: scene created"), 1);
    if (::testing::Test::HasFailure())
        for (const std::string& line : trace)
            std::printf("%s\n", line.c_str());
}

// The hero's picking capsule comes once its model has been built and shown: entering the world
// happens before, while the model has no scene to ask.
TEST(PhysicsProgram, TheHeroGetsItsPickingCapsuleOnceItsModelShows)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("physx: actor created: CoarseSelectionActor"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
}
}
