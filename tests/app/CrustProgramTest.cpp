// A room of the running program places a crust host (crust nodes under one hook and an emitter
// group beside its mesh) and a lamp with a point light beside a plain model: the model reader
// makes the crust nodes, which the host files in its crust map, and the group with its sparks; the
// room counts every model in, the frames run with the light in the scene and the group drawn, and
// the program ends cleanly.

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

namespace CrustProgramTestLocal
{
using V3 = Math::Vector3f;

std::string Bytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(CrustProgram, ACrustHostAndALampJoinTheHerosRoomAndTheFramesRun)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    PathGridFixture::GridSpec grid = PathGridFixture::OpenGrid({-50.0f, -50.0f, 0.0f}, 1.0f, 100, 100);
    grid.areaBounds = std::pair{V3{-50.0f, -50.0f, 0.0f}, V3{50.0f, 50.0f, 0.0f}};
    grid.rooms = {{20, u"cellar", V3(-50, -50, -10), V3(50, 50, 10)}};
    bool written = run.WriteModuleFile("data/testarea_layout.arl", Bytes(PathGridFixture::WriteLayout(grid))) &&
                   run.WriteModuleFile("data/cellar.rml",
                                       LayoutTest::ModelEntriesFile({u"crate", u"lamp", u"statue"}, V3(1, 2, 0))) &&
                   run.WriteModuleFile("data/testarea_layout_20.rim",
                                       Bytes(QmTest::WriteErf({{"cellar_note.txt", "cellar"}})));
    std::vector<Fixtures::ModelSetFile> files = Fixtures::FixtureMeshModelFiles("crate");
    for (const Fixtures::ModelSetFile& file : Fixtures::FixtureLightModelFiles("lamp", 0.25f))
        files.push_back(file);
    // The statue holds three crust hooks of one id, where crust models would sit, and an emitter
    // group drawing its sparks with the group's material.
    std::vector<Fixtures::ModelSetFile> statue = Fixtures::FixtureCrustHostModelFiles("statue", 3);
    Fixtures::ModelFile statueModel = Fixtures::FixtureCrustHostModel("statue", 3);
    Fixtures::ModelFileNode group;
    group.type = "nemg";
    group.name = "statue_flames";
    group.materialObject = Fixtures::FixtureModelMaterial;
    group.children.push_back(Fixtures::FixtureEmitterModel("statue").nodes[0].children.back());
    statueModel.nodes[0].children.push_back(group);
    statue[0].bytes = Fixtures::WriteModelFile(statueModel);
    for (const Fixtures::ModelSetFile& file : statue)
        files.push_back(file);
    for (const Fixtures::ModelSetFile& file : files)
        written = run.WriteModuleFile("data/" + file.name, Bytes(file.bytes)) && written;
    ASSERT_TRUE(written);

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const bool built = run.WaitForLogLines("Areas: room 20 of layout \"testarea_layout\" is in with 3 of 3 models");
    const bool started = run.WaitForLogLines("Loading: work of kind 8 finished");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(built) << "the crust host, its group and the lamp do not keep their models out of the room";
    EXPECT_TRUE(started);
    EXPECT_EQ(run.LogLinesWith("Graphics\tThe render thread rendered ").size(), 1u) << "the frames ran";
    if (::testing::Test::HasFailure())
        for (const std::string& line : run.LogLines())
            std::printf("%s\n", line.c_str());
}
}
