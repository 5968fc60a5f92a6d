// A room of the running program places a model holding a weapon trail and a terrain tile beside
// its mesh: the model reader makes both nodes, the room counts the model in, neither draws (the
// trail is off, the tile has no geometry), and the program ends cleanly.

#include "ProgramRun.h"
#include "tests/support/ErfWriter.h"
#include "tests/support/PathGridFixture.h"
#include "tests/world/areas/LayoutFixture.h"
#include "tools/fixtures/ModelFixtureSet.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

namespace TrailAndTerrainProgramTestLocal
{
using V3 = Math::Vector3f;

std::string Bytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(TrailAndTerrainProgram, AModelWithATrailAndAnEmptyTileJoinsItsRoomAndDrawsNeither)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    PathGridFixture::GridSpec grid = PathGridFixture::OpenGrid({-50.0f, -50.0f, 0.0f}, 1.0f, 100, 100);
    grid.areaBounds = std::pair{V3{-50.0f, -50.0f, 0.0f}, V3{50.0f, 50.0f, 0.0f}};
    grid.rooms = {{20, u"cellar", V3(-50, -50, -10), V3(50, 50, 10)}};
    bool written = run.WriteModuleFile("data/testarea_layout.arl", Bytes(PathGridFixture::WriteLayout(grid))) &&
                   run.WriteModuleFile("data/cellar.rml",
                                       LayoutTest::ModelEntriesFile({u"crate", u"sword", u"barrel"}, V3(1, 2, 0))) &&
                   run.WriteModuleFile("data/testarea_layout_20.rim",
                                       Bytes(QmTest::WriteErf({{"cellar_note.txt", "cellar"}})));
    for (const std::string model : {"crate", "barrel"})
        for (const Fixtures::ModelSetFile& file : Fixtures::FixtureMeshModelFiles(model))
            written = run.WriteModuleFile("data/" + file.name, Bytes(file.bytes)) && written;
    for (const Fixtures::ModelSetFile& file : Fixtures::FixtureTrailAndTerrainModelFiles("sword"))
        written = run.WriteModuleFile("data/" + file.name, Bytes(file.bytes)) && written;
    ASSERT_TRUE(written);

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const bool built = run.WaitForLogLines("Areas: room 20 of layout \"testarea_layout\" is in with 3 of 3 models");
    const bool started = run.WaitForLogLines("Loading: work of kind 8 finished");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(built) << "the trail and the tile do not keep their model out of the room";
    EXPECT_TRUE(started);
    if (::testing::Test::HasFailure())
        for (const std::string& line : run.LogLines())
            std::printf("%s\n", line.c_str());
}
}
