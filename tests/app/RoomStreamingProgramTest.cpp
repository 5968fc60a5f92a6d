// Indoor rooms stream in the running program: the fixture's entry area gets a room table, the
// hero's room builds its models (".mmh" hierarchies with their meshes, one mesh and one hierarchy
// only in their XML forms, written with the fixture model sets) on the program's worker threads though its archive cannot be read (the mount reports
// it, the room builds from what is present), the far room stays out, and the game goes on to the
// module's start and quits cleanly. A damaged model is left out of its room. The lamp's model holds
// a cloth node, which is made though no physics cloth can be (no cooked mesh); the lantern's cloth,
// cooked by the program, simulates in the room's physics scene. The room's table
// carries sparks that draw through the shared particle pool while the render thread renders, and
// blots whose particles touch the table's solid box and leave splats that are drawn.

#include "ProgramRun.h"
#include "tests/support/ErfWriter.h"
#include "tests/support/PathGridFixture.h"
#include "tests/world/areas/LayoutFixture.h"
#include "tools/fixtures/ModelFixtureSet.h"
#include "tools/fixtures/ModelXmlFixtureSet.h"
#include "tools/fixtures/PhyFileWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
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
                   run.WriteModuleFile("data/cellar.rml", LayoutTest::ModelEntriesFile({u"barrel", u"crate", u"lamp", u"lantern", u"table"}, V3(1, 2, 0))) &&
                   run.WriteModuleFile("data/hall.rml", LayoutTest::ModelEntriesFile({u"crate"}, V3(1, 2, 0))) &&
                   run.WriteModuleFile("data/testarea_layout_10.rim", Bytes(QmTest::WriteErf({{"hall_note.txt", "hall"}}))) &&
                   // Not an archive at all.
                   run.WriteModuleFile("data/testarea_layout_20.rim", std::string(40, 'x'));
    // The lamp holds a flickering point light, which the object's animation drives every frame,
    // and a cloth banner the physics cannot simulate (its model carries no cooked mesh); the
    // barrel's mesh exists only in its XML form; the table holds a particle emitter, a ribbon,
    // an emitter of crate-model particles and one of physics particles.
    const auto filesOf = [](const std::string& model) {
        if (model == "lamp")
        {
            std::vector<Fixtures::ModelSetFile> files = Fixtures::FixtureLightModelFiles(model, 0.25f);
            Fixtures::ModelFile lamp = Fixtures::FixtureLightModel(model, 0.25f);
            lamp.nodes[0].children.push_back(Fixtures::FixtureClothModel(model).nodes[0].children.back());
            files[0].bytes = Fixtures::WriteModelFile(lamp);
            return files;
        }
        if (model == "barrel")
            return Fixtures::FixtureXmlMeshModelFiles(model);
        if (model != "table")
            return Fixtures::FixtureMeshModelFiles(model);
        // The table's sparks are warmed up as the table joins the scene, so that its first frame
        // already draws some.
        Fixtures::ModelFile table = Fixtures::FixtureEmitterModel(model);
        table.preSimulateTime = 1.0f;
        // Beside the sparks, a ribbon of the same emitter trails through the same pool.
        Fixtures::ModelFileNode trail = table.nodes[0].children.back();
        trail.name = model + "_trail";
        trail.emitter->linkParticles = 1;
        table.nodes[0].children.push_back(trail);
        // And pebbles that each draw the crate's model.
        Fixtures::ModelFileNode pebbles = table.nodes[0].children.back();
        pebbles.name = model + "_pebbles";
        pebbles.emitter->linkParticles = 0;
        pebbles.emitter->meshParticleModel = "crate";
        table.nodes[0].children.push_back(pebbles);
        // And drops whose particles each move as an actor of the room's physics scene.
        Fixtures::ModelFileNode drops = table.nodes[0].children.back();
        drops.name = model + "_drops";
        drops.emitter->meshParticleModel.clear();
        drops.emitter->physicsEmitter = 1;
        table.nodes[0].children.push_back(drops);
        // And blots: physics particles born at one point inside the table's solid box, where each
        // touches the box at once and leaves a splat.
        Fixtures::ModelFileNode blots = table.nodes[0].children.back();
        blots.name = model + "_blots";
        blots.emitter->volume.reset();
        blots.emitter->splatEmitter = 1;
        blots.emitter->splatWidth = 1.0f;
        blots.emitter->splatSamples = 3;
        blots.emitter->splatLifespan = 30.0f;
        blots.emitter->splatMaterialObject = Fixtures::FixtureModelMaterial;
        table.nodes[0].children.push_back(blots);
        std::vector<Fixtures::ModelSetFile> files = Fixtures::FixtureEmitterModelFiles(model);
        files[0].bytes = Fixtures::WriteModelFile(table);
        // The table's solid box, static ground as far as the physics goes.
        Fixtures::PhyFileStruct phy = Fixtures::MakeBoxBodyPhy(model, "root", 0.6f);
        Fixtures::PhyFileStruct& body = phy.children.front().children.front();
        body.ints.push_back({6245, 5});
        body.children.front().flags = {{6069, 1}};
        files.push_back({model + ".phy", Fixtures::WritePhyFile(phy)});
        return files;
    };
    for (const std::string model : {"barrel", "crate", "lamp", "table"})
        for (Fixtures::ModelSetFile& file : filesOf(model))
        {
            if (file.name == damaged)
                file.bytes.resize(file.bytes.size() / 2);
            written = run.WriteModuleFile("data/" + file.name, Bytes(file.bytes)) && written;
        }
    // The lantern, with its light, an emitter, collision shapes and a cloth, exists only in its
    // XML form: the program compiles it, its physics document and its cloth mesh.
    for (const Fixtures::ModelSetFile& file : Fixtures::FixtureXmlLightModelFiles("lantern", 0.25f, true))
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
    const bool built = run.WaitForLogLines("Areas: room 20 of layout \"testarea_layout\" is in with 5 of 5 models");
    const bool started = run.WaitForLogLines("Loading: work of kind 8 finished");
    const bool drops = run.WaitForTrace("physx: particle actor created: table_drops, group 1");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0) << "built rooms end with the program";
    EXPECT_TRUE(drops) << "the table's drops move as particle actors of the room's physics scene";
    EXPECT_TRUE(built);
    EXPECT_TRUE(started) << "the game went on to the module's start";
    EXPECT_EQ(run.LogLinesWith("testarea_layout_20.rim is not read").size(), 1u);
    EXPECT_TRUE(run.LogLinesWith("Areas: room 10 ").empty()) << "the far room is not asked for";
    EXPECT_TRUE(run.LogLinesWith("is cooked").empty() && run.LogLinesWith("not cooked").empty())
        << "the lantern's collision meshes and cloth are whole";
    const std::vector<std::string> trace = run.TraceLines();
    const auto traced = [&](const std::string& text)
    { return std::any_of(trace.begin(), trace.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }); };
    EXPECT_TRUE(traced("physx: cloth created: lantern_cloth"))
        << "the lantern's cooked cloth simulates in the room's physics scene";
    EXPECT_FALSE(traced("physx: cloth created: lamp_cape")) << "a cloth without a cooked mesh has no physics cloth";
    EXPECT_TRUE(traced("physx: scene first simulated"));
    if (::testing::Test::HasFailure())
        for (const std::string& line : run.LogLines())
            std::printf("%s\n", line.c_str());
}

TEST(RoomStreamingProgram, TheTablesBlotsLaySplatsThatAreDrawn)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(WriteRooms(run, ""));

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const bool splatting = run.WaitForTrace("physx: particle actor created: table_blots, group 6");
    // Three by three samples in each of the five blocks; the batch draws the live ones.
    const bool drawn = run.WaitForTrace("graphics: splats drawn: table_blots, ");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(splatting) << "the blots' particles are splat particles of the room's physics scene";
    EXPECT_TRUE(drawn) << "a blot touched the table's box, left a splat and the splat was drawn";
    if (::testing::Test::HasFailure())
        for (const std::string& line : run.TraceLines())
            std::printf("%s\n", line.c_str());
}

TEST(RoomStreamingProgram, ADamagedModelIsLeftOutOfItsRoom)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(WriteRooms(run, "crate.mmh"));

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const bool built = run.WaitForLogLines("Areas: room 20 of layout \"testarea_layout\" is in with 4 of 5 models");
    const bool started = run.WaitForLogLines("Loading: work of kind 8 finished");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(built);
    EXPECT_TRUE(started);
    if (::testing::Test::HasFailure())
        for (const std::string& line : run.LogLines())
            std::printf("%s\n", line.c_str());
}

TEST(RoomStreamingProgram, TheRoomsEmitterDrawsItsSparksThroughThePoolEachFrameOnTheRenderThread)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(WriteRooms(run, ""));

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const bool built = run.WaitForLogLines("Areas: room 20 of layout \"testarea_layout\" is in with 5 of 5 models");
    const bool started = run.WaitForLogLines("Loading: work of kind 8 finished");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(built);
    EXPECT_TRUE(started);
    EXPECT_EQ(run.LogLinesWith("Graphics\tThe render thread rendered ").size(), 1u);
    // The warmed-up sparks went into the compact pool, within what one frame may hold.
    const std::vector<std::string> pool = run.LogLinesWith("Particle vertex pool of 32-byte vertices held ");
    ASSERT_EQ(pool.size(), 1u);
    unsigned long long quads = 0;
    unsigned frames = 0;
    unsigned most = 0;
    unsigned capacity = 0;
    ASSERT_EQ(std::sscanf(pool[0].c_str(),
                          "Graphics\tParticle vertex pool of 32-byte vertices held %llu quads in %u frames, at most %u "
                          "asked for in one frame of %u",
                          &quads, &frames, &most, &capacity),
              4)
        << pool[0];
    EXPECT_GT(quads, 0u);
    EXPECT_GE(frames, 1u);
    EXPECT_LE(most, capacity) << "no frame asked for more than the pool holds";
    EXPECT_TRUE(run.LogLinesWith("Particle vertex pool of 68-byte vertices held ").empty())
        << "the fixture's material reads no tangent frame";
    if (::testing::Test::HasFailure())
        for (const std::string& line : run.LogLines())
            std::printf("%s\n", line.c_str());
}
}
