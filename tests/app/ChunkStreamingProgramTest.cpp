// Exterior chunks stream in the running program: the fixture's entry area becomes an exterior
// layout of two chunks under the core package's sky dome; each chunk reads its two levels' tiles,
// every tile settles on a level near or far from the hero with its model (written with the fixture
// model set) built, and the game goes on to the module's start and quits cleanly.

#include "ProgramRun.h"
#include "tests/support/PathGridFixture.h"
#include "tests/world/areas/LayoutFixture.h"
#include "tools/fixtures/ModelFixtureSet.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

namespace ChunkStreamingProgramTestLocal
{
using V3 = Math::Vector3f;

std::string Bytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(ChunkStreamingProgram, EveryChunkSettlesWithItsTilesBuiltAndTheGameGoesOn)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    // The same walkable grid as the fixture's, laid out as one row of two chunks.
    PathGridFixture::GridSpec grid = PathGridFixture::OpenGrid({-50.0f, -50.0f, 0.0f}, 1.0f, 100, 100);
    grid.areaBounds = std::pair{V3{-50.0f, -50.0f, 0.0f}, V3{50.0f, 50.0f, 0.0f}};
    grid.exterior = PathGridFixture::GridSpec::Exterior{1, 2, 50.0f, 50.0f};
    grid.rooms = {{1, u"meadow", V3(-50, -50, -10), V3(0, 50, 10)}, {2, u"ridge", V3(0, -50, -10), V3(50, 50, 10)}};
    grid.skyDome = u"qm_sky";
    ASSERT_TRUE(run.WriteModuleFile("data/testarea_layout.arl", Bytes(PathGridFixture::WriteLayout(grid))));
    // The meadow's two tiles lie by the hero, the ridge's one far off.
    ASSERT_TRUE(run.WriteModuleFile("data/meadow_0.rml", LayoutTest::ModelEntriesFile({u"rock", u"stump"}, V3(2, 3, 0), 10.0f)));
    ASSERT_TRUE(run.WriteModuleFile("data/meadow_1.rml", LayoutTest::ModelEntriesFile({u"rock_lo", u"stump_lo"}, V3(2, 3, 0), 10.0f)));
    ASSERT_TRUE(run.WriteModuleFile("data/ridge_0.rml", LayoutTest::ModelEntriesFile({u"cliff"}, V3(900, 900, 0), 10.0f)));
    ASSERT_TRUE(run.WriteModuleFile("data/ridge_1.rml", LayoutTest::ModelEntriesFile({u"cliff_lo"}, V3(900, 900, 0), 10.0f)));
    for (const char* model : {"rock", "stump", "rock_lo", "stump_lo", "cliff", "cliff_lo"})
        for (const Fixtures::ModelSetFile& file : Fixtures::FixtureMeshModelFiles(model))
            ASSERT_TRUE(run.WriteModuleFile("data/" + file.name, Bytes(file.bytes)));

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const bool meadow = run.WaitForLogLines("Areas: chunk \"meadow\" of layout \"testarea_layout\" is in with 2 of 2 tiles built");
    const bool ridge = run.WaitForLogLines("Areas: chunk \"ridge\" of layout \"testarea_layout\" is in with 1 of 1 tiles built");
    const bool started = run.WaitForLogLines("Loading: work of kind 8 finished");
    const bool sky = run.WaitForLogLines("Areas: the sky dome \"qm_sky\" of layout \"testarea_layout\" is in");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0) << "built chunks end with the program";
    EXPECT_TRUE(meadow);
    EXPECT_TRUE(ridge);
    EXPECT_TRUE(started) << "the game went on to the module's start";
    EXPECT_TRUE(sky) << "the sky dome comes from the core package";
    if (::testing::Test::HasFailure())
        for (const std::string& line : run.LogLines())
            std::printf("%s\n", line.c_str());
}
}
