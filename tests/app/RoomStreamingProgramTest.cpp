// Indoor rooms stream in the running program: the fixture's entry area gets a room table, the
// hero's room builds its models (".mmh" hierarchies with their meshes, one mesh and one hierarchy
// only in their XML forms, written with the fixture model sets) on the program's worker threads though its archive cannot be read (the mount reports
// it, the room builds from what is present), the far room stays out, and the game goes on to the
// module's start and quits cleanly. A damaged model is left out of its room.

#include "ProgramRun.h"
#include "tests/support/ErfWriter.h"
#include "tests/support/PathGridFixture.h"
#include "tests/world/areas/LayoutFixture.h"
#include "tools/fixtures/ModelFixtureSet.h"
#include "tools/fixtures/ModelXmlFixtureSet.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>

#include <string>
#include <vector>

namespace RoomStreamingProgramTestLocal
{
using V3 = Math::Vector3f;

std::string Bytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Writes the rooms of the fixture's entry area and the models they name; a damaged model is cut
// in half.
bool WriteRooms(const ProgramRun& run, const std::string& damaged)
{
    // The same grid as the fixture's, with the hero's room over the whole area and a far room.
    PathGridFixture::GridSpec grid = PathGridFixture::OpenGrid({-50.0f, -50.0f, 0.0f}, 1.0f, 100, 100);
    grid.areaBounds = std::pair{V3{-50.0f, -50.0f, 0.0f}, V3{50.0f, 50.0f, 0.0f}};
    grid.rooms = {{20, u"cellar", V3(-50, -50, -10), V3(50, 50, 10)}, {10, u"hall", V3(500, 500, 0), V3(510, 510, 5)}};
    bool written = run.WriteModuleFile("data/testarea_layout.arl", Bytes(PathGridFixture::WriteLayout(grid))) &&
                   run.WriteModuleFile("data/cellar.rml", LayoutTest::ModelEntriesFile({u"barrel", u"crate", u"lamp", u"lantern"}, V3(1, 2, 0))) &&
                   run.WriteModuleFile("data/hall.rml", LayoutTest::ModelEntriesFile({u"table"}, V3(1, 2, 0))) &&
                   run.WriteModuleFile("data/testarea_layout_10.rim", Bytes(QmTest::WriteErf({{"hall_note.txt", "hall"}}))) &&
                   // Not an archive at all.
                   run.WriteModuleFile("data/testarea_layout_20.rim", std::string(40, 'x'));
    // The lamp holds a flickering point light, which the object's animation drives every frame;
    // the barrel's mesh exists only in its XML form; the table holds a particle emitter.
    const auto filesOf = [](const std::string& model) {
        if (model == "lamp")
            return Fixtures::FixtureLightModelFiles(model, 0.25f);
        if (model == "barrel")
            return Fixtures::FixtureXmlMeshModelFiles(model);
        return model == "table" ? Fixtures::FixtureEmitterModelFiles(model) : Fixtures::FixtureMeshModelFiles(model);
    };
    for (const std::string model : {"barrel", "crate", "lamp", "table"})
        for (Fixtures::ModelSetFile& file : filesOf(model))
        {
            if (file.name == damaged)
                file.bytes.resize(file.bytes.size() / 2);
            written = run.WriteModuleFile("data/" + file.name, Bytes(file.bytes)) && written;
        }
    // The lantern, with its light and an emitter, exists only in its XML form: the program
    // compiles it.
    for (const Fixtures::ModelSetFile& file : Fixtures::FixtureXmlLightModelFiles("lantern", 0.25f))
        written = run.WriteModuleFile("data/" + file.name, Bytes(file.bytes)) && written;
    return written;
}

TEST(RoomStreamingProgram, TheHerosRoomBuildsOnTheWorkersAndAnUnreadableArchiveIsReportedNotFatal)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(WriteRooms(run, ""));

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const bool built = run.WaitForLogLines("Areas: room 20 of layout \"testarea_layout\" is in with 4 of 4 models");
    const bool started = run.WaitForLogLines("Loading: work of kind 8 finished");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0) << "built rooms end with the program";
    EXPECT_TRUE(built);
    EXPECT_TRUE(started) << "the game went on to the module's start";
    EXPECT_EQ(run.LogLinesWith("testarea_layout_20.rim is not read").size(), 1u);
    EXPECT_TRUE(run.LogLinesWith("Areas: room 10 ").empty()) << "the far room is not asked for";
    if (::testing::Test::HasFailure())
        for (const std::string& line : run.LogLines())
            std::printf("%s\n", line.c_str());
}

TEST(RoomStreamingProgram, ADamagedModelIsLeftOutOfItsRoom)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(WriteRooms(run, "crate.mmh"));

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const bool built = run.WaitForLogLines("Areas: room 20 of layout \"testarea_layout\" is in with 3 of 4 models");
    const bool started = run.WaitForLogLines("Loading: work of kind 8 finished");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(built);
    EXPECT_TRUE(started);
    if (::testing::Test::HasFailure())
        for (const std::string& line : run.LogLines())
            std::printf("%s\n", line.c_str());
}
}
