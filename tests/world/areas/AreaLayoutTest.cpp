// The area layout read from ".arl" and ".rml" files written with the GFF V4.0 document: its
// tables, defaults and refusals, the rooms and chunks it makes, the room under a point, the
// policies, and Attach, Start and Shutdown against a recording scene.

#include "base/hash/Crc32.h"
#include "base/math/CrtRandom.h"
#include "base/objects/CGameObjectArray.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "tests/support/IdleGameModeController.h"
#include "tests/support/ScriptFolder.h"
#include "tests/world/areas/LayoutFixture.h"
#include "tests/world/objects/CreatureEventFixture.h"
#include "world/areas/IAreaLayout.h"
#include "world/areas/layout/ChunkManager.h"
#include "world/areas/layout/ExteriorChunk.h"
#include "world/areas/layout/LayoutPolicy.h"
#include "world/areas/layout/Room.h"

#include <gtest/gtest.h>

#include <cmath>

using LayoutTest::GffNode;

namespace
{
using LayoutTest::Row;
using V3 = Math::Vector3f;
using V4 = Math::Vector4f;

// Makes one row for a 3050 model list. The fixed values come back in
// RoomsReadTheirDescriptionsAndSeeThroughTheirMasks as position (1, 2, 3), request value 9, second
// name "req" and scene flag 1, so a change here has to be matched there. Only the model name and
// the radius vary; a named model with radius 0 ends up with the tile default of 40.
GffNode ModelEntry(const char16_t* model, float radius)
{
    GffNode entry;
    entry.Add(4, V3(1, 2, 3))
        .Add(5, Math::Quaternion(0, 0, 1, 0))
        .Add(3063, std::u16string(model))
        .Add(3061, int32_t(9))
        .Add(3320, std::u16string(u"req"))
        .Add(3322, radius)
        .Add(3109, uint8_t(1));
    return entry;
}

// Makes one row for a 3365 prop list. It carries no request value and no radius, so a tile built
// from it shows the defaults: request value -1, second name "-1" and radius 40. The text under
// 3374 is not what the tile reports as its second name.
GffNode PropEntry(const char16_t* model)
{
    GffNode entry;
    entry.Add(3373, std::u16string(model)).Add(3374, std::u16string(u"propreq"));
    return entry;
}

// Gives each test a folder of layout files and recorders that stand in for the model, vegetation
// and scene services. The layouts are locals of the test bodies, so they are gone before these
// members are, and a layout's destructor can still reach the recorders it was using.
class AreaLayoutTest : public ::testing::Test
{
protected:
    AreaLayoutTest()
    {
        // The recorders are installed globally as plain pointers to members, which has to happen
        // before a test loads or attaches a layout.
        Graphics::IGraphicsStructuresManager::Install(&models);
        GraphicsStructures::VegetationServices::Install(&vegetation);
        // A constant clock gives the chunks' own generator the same seed in every run, so the
        // random values drawn for trees do not depend on the time.
        YD::CExteriorChunk::SetSeedClock([]() -> uint32_t { return 1234; });
    }
    ~AreaLayoutTest() override
    {
        // Undoes the constructor's three global settings while the members still exist. Left in
        // place, the pointers would refer to destroyed recorders as soon as the next fixture or an
        // unrelated test used the services.
        YD::CExteriorChunk::SetSeedClock(nullptr);
        Graphics::IGraphicsStructuresManager::Install(nullptr);
        GraphicsStructures::VegetationServices::Install(nullptr);
    }

    // The name includes its extension, while Load takes the bare name: "outside.arl" is loaded as
    // u"outside". The node is taken by value and moved, so a caller can pass a shared node such as
    // a tree or room and go on changing its own copy.
    void Add(const std::string& name, GffNode root) { files.Add(name, LayoutTest::GffBytes(std::move(root))); }

    // An exterior grid of rows x columns whose list names the given chunks.
    GffNode Exterior(int32_t rows, int32_t columns, std::vector<GffNode> chunks)
    {
        GffNode root;
        // 3122 makes the layout exterior; the files in these tests that leave it out load as
        // interior. The order of the fields matters as well, because the "flat" case in
        // BadLayoutFilesAreRefusedWithoutGrowingTheGrid reaches the first cell size, 3125, as
        // fields[3].
        root.Add(3122, uint8_t(1))
            .Add(3123, rows)
            .Add(3124, columns)
            .Add(3125, 10.0f)
            .Add(3126, 20.0f)
            .Add(3152, V4(0.05f, 0.05f, 0.05f, 1.0f))
            .Add(3150, V3(0, 0, -1))
            .Add(3025, std::u16string(u"sky_model"))
            .Add(3027, std::u16string(u"windy"));
        // An empty list leaves the field out altogether instead of writing a list of length zero,
        // so a grid without chunks also covers a layout that has no 3016 at all.
        if (!chunks.empty())
            root.Add(3016, std::move(chunks));
        return root;
    }

    QmTest::ScriptFolder files;
    LayoutTest::RecordingModels models;
    LayoutTest::RecordingVegetation vegetation;
    LayoutTest::RecordingScene scene;
};
}

// A 2 x 2 grid with a single chunk shows how listed chunks and empty cells are told apart, first
// in the index table after Load and then in the rooms after Attach.
TEST_F(AreaLayoutTest, ExteriorLayoutReadsItsGridLightsAndAtmosphere)
{
    Add("outside.arl", Exterior(2, 2, {Row(7, u"chunka", V3(0, 0, 0), V3(10, 20, 5))}));
    YD::ChunkManager layout;
    ASSERT_TRUE(layout.Load(u"outside"));

    EXPECT_EQ(layout.GetKind(), IAreaLayout::KindExterior);
    EXPECT_NEAR(layout.GetChunkRadius(), 45.12f, 1e-4f);
    // Grid indices past the list are empty cells.
    const std::map<int32_t, int32_t> cells = {{0, 7}, {1, -2}, {2, -2}, {3, -2}};
    // The table maps a grid index to a chunk id. The one listed chunk takes index 0 with its id 7,
    // and the three cells left over hold -2.
    EXPECT_EQ(layout.GetIndexTable(), cells);
    EXPECT_EQ(layout.GetRoomName(7), YDBase::YDString(u"chunka"));
    EXPECT_EQ(layout.GetRoomBoundsMax(7), V3(10, 20, 5));
    // An id that no row carries gives an empty name, not an error.
    EXPECT_EQ(layout.GetRoomName(12345), YDBase::YDString());
    // Without 3149 the second light is the main light; a dim main light gives a white sky colour.
    EXPECT_EQ(layout.GetSecondLightColour(), V4(0.05f, 0.05f, 0.05f, 1.0f));
    EXPECT_EQ(layout.GetLoadedAtmosphere().colour, V3(1, 1, 1));
    EXPECT_TRUE(layout.GetLoadedAtmosphere().valid);
    // An exterior layout hands the occlusion scene no detail-scale flag unless 3134 says so.
    EXPECT_FALSE(layout.GetDetailScaleFlag());
    EXPECT_EQ(layout.GetOrientation(), Math::Quaternion());

    layout.Attach(&scene);
    // The count covers every cell of the grid, 2 x 2 = 4, not just the chunk that was listed. Code
    // that walks the rooms by index therefore has to expect null: index 1 is an empty cell, and 4
    // and -1 lie outside the table on either side.
    ASSERT_EQ(layout.GetRoomCount(), 4);
    ASSERT_NE(layout.GetRoom(0), nullptr);
    EXPECT_EQ(layout.GetRoom(0)->GetId(), 7);
    EXPECT_EQ(layout.GetRoom(1), nullptr);
    EXPECT_EQ(layout.GetRoom(4), nullptr);
    EXPECT_EQ(layout.GetRoom(-1), nullptr);
    layout.Shutdown();
}

TEST_F(AreaLayoutTest, AtmosphereIsReadAsLoadedAndResetFromIt)
{
    GffNode atmosphere;
    atmosphere.Add(22519, V3(0.2f, 0.3f, 0.4f)).Add(22530, 3.0f).Add(22531, 4.0f).Add(22700, 9.0f);
    GffNode group;
    group.Add(22625, V3(1, 2, 3)).Add(22621, 6.0f);
    GffNode root;
    // With no 3122 the file is read as an interior layout, which also turns the detail-scale flag
    // on. 3149 is present this time, so the second light keeps its own colour instead of copying
    // the main light from 3152.
    root.Add(3152, V4(1, 1, 1, 1))
        .Add(3149, V4(0.5f, 0.5f, 0.5f, 1))
        .Add(22500, std::make_shared<GffNode>(atmosphere))
        .Add(22600, std::make_shared<GffNode>(group));
    Add("inside.arl", root);
    YD::ChunkManager layout;
    ASSERT_TRUE(layout.Load(u"inside"));
    EXPECT_EQ(layout.GetKind(), IAreaLayout::KindInterior);
    EXPECT_TRUE(layout.GetDetailScaleFlag());
    EXPECT_EQ(layout.GetSecondLightColour(), V4(0.5f, 0.5f, 0.5f, 1));

    const AtmosphereSettings& loaded = layout.GetLoadedAtmosphere();
    EXPECT_EQ(loaded.colour, V3(0.2f, 0.3f, 0.4f));
    // Values 4 and 5 default to values 1 and 2; value 8 to 1.
    EXPECT_EQ(loaded.values[3], 3.0f);
    // The note above counts from one and the array from zero. The file gives only 22530 = 3 and
    // 22531 = 4, and values[3] and values[4] repeat them.
    EXPECT_EQ(loaded.values[4], 4.0f);
    EXPECT_EQ(loaded.value8, 1.0f);
    EXPECT_EQ(loaded.lateValues[0], 9.0f);
    EXPECT_EQ(loaded.groupTwo[1], 6.0f);
    EXPECT_EQ(loaded.groupTwoVector, V3(1, 2, 3));

    // The current atmosphere is a working copy that callers change through the returned reference.
    // Spoiling two of its members and resetting shows that the loaded settings were not touched
    // and are copied back whole.
    layout.GetCurrentAtmosphere().values[0] = 77.0f;
    layout.GetCurrentAtmosphere().colour = V3(0, 0, 0);
    layout.ResetAtmosphere();
    AtmosphereSettings expected = loaded;
    // A reset counts as a change, so the scene picks the restored values up on its next request.
    // The expected settings are the loaded ones with this flag raised.
    expected.changed = true;
    EXPECT_EQ(layout.GetCurrentAtmosphere(), expected);

    // The scene's scattering inputs, by their labels; a change gives a new revision.
    uint32_t revision = 0;
    // The call translates the current atmosphere into the scene's inputs, writes the revision
    // through its argument and clears the changed flag. A caller can compare revisions to learn
    // whether it has to take the inputs again.
    const Graphics::ScatteringInputs* inputs = layout.GetScatteringInputs(revision);
    ASSERT_NE(inputs, nullptr);
    EXPECT_EQ(inputs->sunColour, V3(0.2f, 0.3f, 0.4f));
    EXPECT_EQ(inputs->blendValue, 3.0f);
    EXPECT_EQ(inputs->squaredValue, 3.0f);
    EXPECT_EQ(inputs->complementValueB, 4.0f);
    EXPECT_EQ(inputs->projectionScale, 9.0f);
    EXPECT_EQ(inputs->vectorA.y, 6.0f);
    EXPECT_EQ(inputs->vectorB, V3(1, 2, 3));
    EXPECT_EQ(inputs->plainValueB, 1.0f);
    EXPECT_EQ(inputs->phaseAsymmetry, -0.5f) << "what the layout does not carry keeps its value";
    EXPECT_FALSE(layout.GetCurrentAtmosphere().changed) << "the scene took the change";
    uint32_t again = 0;
    layout.GetScatteringInputs(again);
    EXPECT_EQ(again, revision);
    // The value is written directly, without raising the changed flag, and the next call must
    // still notice it and hand out a new revision.
    layout.GetCurrentAtmosphere().groupOne[1] = 2.5f;
    EXPECT_EQ(layout.GetScatteringInputs(again)->turbidity, 2.5f);
    EXPECT_NE(again, revision);
}

TEST_F(AreaLayoutTest, BadLayoutFilesAreRefusedWithoutGrowingTheGrid)
{
    // Two files fail before any field is read as a layout: one is 20 bytes of filler, the other
    // opens with the GFF name but version V3.2 instead of V4.0.
    files.Add("short.arl", std::string(20, 'x'));
    files.Add("foreign.arl", "GFF V3.2" + std::string(40, '\0'));
    Add("zerorows.arl", Exterior(0, 4, {}));
    Add("negative.arl", Exterior(-1, 4, {}));
    // The product is 10,000,000,000, which does not fit in 32 bits and would wrap to
    // 1,410,065,408, still a positive number. A size check made after such a wrap would not see
    // the real size of the grid.
    Add("huge.arl", Exterior(100000, 100000, {}));
    // One row more than the largest grid accepted below: 257 x 256 = 65792 cells against 256 x 256
    // = 65536.
    Add("overcap.arl", Exterior(257, 256, {}));
    GffNode flat = Exterior(2, 2, {});
    // fields[3] is the 3125 entry that Exterior adds fourth, so this makes cells with no extent in
    // one direction while the row and column counts stay valid.
    flat.fields[3].value = 0.0f;
    Add("flat.arl", flat);
    for (const char16_t* name : {u"missing", u"short", u"foreign", u"zerorows", u"negative", u"huge", u"overcap", u"flat"})
    {
        SCOPED_TRACE(YDBase::YDString(name).ToNarrow().c_str());
        YD::ChunkManager layout;
        EXPECT_FALSE(layout.Load(name));
        EXPECT_TRUE(layout.GetIndexTable().empty());
        // A refused layout can still be attached and shut down. It simply has no rooms, so a
        // caller that ignores the result of Load does not meet a half-built grid.
        layout.Attach(&scene);
        EXPECT_EQ(layout.GetRoomCount(), 0);
        layout.Shutdown();
    }
    // The cap itself is a valid grid.
    Add("atcap.arl", Exterior(256, 256, {}));
    YD::ChunkManager layout;
    EXPECT_TRUE(layout.Load(u"atcap"));
    EXPECT_EQ(layout.GetIndexTable().size(), 65536u);
}

TEST_F(AreaLayoutTest, RoomsReadTheirDescriptionsAndSeeThroughTheirMasks)
{
    GffNode root;
    // The hall's two corners are mixed on purpose: y runs from 5 down to 2 while x and z run
    // upwards, so the bounds come out right only if each component is ordered by itself. The attic
    // gets a row here but no .rml file.
    root.Add(3016, std::vector<GffNode>{Row(10, u"hall", V3(1, 5, 0), V3(3, 2, 4)), Row(20, u"cellar", V3(), V3(1, 1, 1)),
                                        Row(30, u"attic", V3(), V3(1, 1, 1))});
    Add("house.arl", root);

    GffNode withScale = ModelEntry(u"table", 0.0f);
    withScale.Add(3059, 2.5f);
    GffNode parameter;
    parameter.Add(3507, std::u16string(u"Tint")).Add(3508, V4(1, 2, 3, 4));
    GffNode requestEntry;
    requestEntry.Add(3323, std::u16string(u"lm")).Add(3324, V4(5, 6, 7, 8)).Add(3235, std::u16string(u"lm2"));
    withScale.Add(3506, std::vector<GffNode>{parameter}).Add(3326, std::vector<GffNode>{requestEntry});
    GffNode hall;
    hall.Add(4, V3(7, 8, 9))
        .Add(3107, V4(1, 2, 3, 1))
        .Add(3050, std::vector<GffNode>{withScale})
        .Add(3047, std::vector<int32_t>{20, 99})
        .Add(3164, std::vector<int32_t>{5, 6})
        .Add(3168, uint8_t(1))
        .Add(3166, 250.0f);
    Add("hall.rml", hall);
    GffNode cellar;
    cellar.Add(3054, V3(0, 1, 0)).Add(3055, uint8_t(0)).Add(3050, std::vector<GffNode>{ModelEntry(u"barrel", 0.0f)});
    Add("cellar.rml", cellar);

    YD::ChunkManager layout;
    ASSERT_TRUE(layout.Load(u"house"));
    ASSERT_EQ(layout.GetRoomCount(), 3);
    layout.Attach(&scene);
    auto* hallRoom = dynamic_cast<CRoom*>(layout.FindRoomById(10));
    auto* cellarRoom = dynamic_cast<CRoom*>(layout.FindRoomById(20));
    auto* atticRoom = dynamic_cast<CRoom*>(layout.FindRoomById(30));
    ASSERT_TRUE(hallRoom && cellarRoom && atticRoom);

    // Bounds from the layout's row, ordered per component.
    EXPECT_EQ(hallRoom->GetBoundsMin(), V3(1, 2, 0));
    EXPECT_EQ(hallRoom->GetBoundsMax(), V3(3, 5, 4));
    EXPECT_EQ(hallRoom->GetSphereCentre(), V3(2, 3.5f, 2));
    // The box measures 2 x 3 x 4, so its diagonal is the root of 4 + 9 + 16 = 29, and the sphere
    // around it has half of that as radius.
    EXPECT_FLOAT_EQ(hallRoom->GetSphereRadius(), std::sqrt(29.0f) / 2);
    EXPECT_EQ(hallRoom->GetPosition(), V4(7, 8, 9, 0));
    EXPECT_EQ(hallRoom->GetMainLight(), V4(1, 2, 3, 1));
    // The three rooms cover three cases: the hall's light comes from 3107, the cellar's direction
    // from 3054 with 3055 switching the light off, and the attic, with nothing read, has the
    // default (0, 0, -1, 0).
    EXPECT_EQ(cellarRoom->GetMainLight(), V4(0, 1, 0, 0));
    EXPECT_FALSE(cellarRoom->HasMainLight());
    EXPECT_EQ(atticRoom->GetMainLight(), V4(0, 0, -1, 0));
    EXPECT_FLOAT_EQ(hallRoom->GetEnvironmentValueA(), 250.0f);
    EXPECT_FLOAT_EQ(cellarRoom->GetEnvironmentValueA(), 500.0f);
    EXPECT_EQ(hallRoom->GetZoneList(), (std::vector<int32_t>{5, 6}));

    ASSERT_EQ(hallRoom->GetDescriptionCount(), 1);
    const ModelDescription& table = hallRoom->GetDescriptions()[0];
    EXPECT_FLOAT_EQ(table.scale, 2.5f);
    EXPECT_EQ(table.position, V4(1, 2, 3, 0));
    EXPECT_EQ(table.sceneFlag, 1);
    EXPECT_EQ(table.request.modelName, YDBase::YDString(u"table"));
    EXPECT_EQ(table.request.requestValue, 9);
    EXPECT_EQ(table.request.secondName, YDBase::YDString(u"req"));
    ASSERT_EQ(table.request.entries.size(), 1u);
    EXPECT_EQ(table.request.entries[0].value, V4(5, 6, 7, 8));
    EXPECT_EQ(table.request.entries[0].secondName, YDBase::YDString(u"lm2"));
    // Parameters are keyed by the wide CRC of their name, so a lookup has to hash the name exactly
    // as it is spelled in the file.
    EXPECT_EQ(table.parameters.at(Crc32Wide(u"Tint")), V4(1, 2, 3, 4));
    // An entry without 3059 is at scale 1.
    EXPECT_FLOAT_EQ(cellarRoom->GetDescriptions()[0].scale, 1.0f);
    // A room without its file stays in the table with nothing to build.
    EXPECT_EQ(atticRoom->GetDescriptionCount(), 0);
    EXPECT_FALSE(atticRoom->IsDescriptionRead());

    // The hall sees the cellar; the unknown id 99 adds nothing; nobody lists the attic.
    RoomMask hallMask;
    // Mask bits follow the table position, not the id: the hall (id 10) has bit 0 and the cellar
    // (id 20) bit 1. The hall's own bit is set although its list does not name it. Sight runs one
    // way, since the cellar lists nobody and so does not see the hall.
    hallMask.Set(0);
    hallMask.Set(1);
    EXPECT_EQ(hallRoom->GetVisibleMask(), hallMask);
    EXPECT_TRUE(hallRoom->CanSee(cellarRoom));
    EXPECT_FALSE(hallRoom->CanSee(atticRoom));
    EXPECT_FALSE(cellarRoom->CanSee(hallRoom));
    EXPECT_FALSE(hallRoom->CanSee(nullptr));
    EXPECT_TRUE(hallRoom->IsVisibleFrom(20));
    EXPECT_FALSE(hallRoom->IsVisibleFrom(30));

    // New rooms are unloaded, last request 3, fully faded in; interior layouts own the indoor policy.
    EXPECT_EQ(hallRoom->GetState(), IRoomLayout::StateUnloaded);
    EXPECT_EQ(hallRoom->GetLastRequest(), 3);
    EXPECT_EQ(hallRoom->GetFadeCurrent(), 1.0f);
    EXPECT_EQ(hallRoom->GetArchiveName(), YDBase::YDString(u"house_10.rim"));
    ASSERT_NE(layout.GetRoomPolicy(), nullptr);
    EXPECT_EQ(layout.GetRoomPolicy()->GetKind(), 4);

    ModelUseTable use;
    // Counting adds to the table it is given, so two passes over the same room make two uses of
    // "table". It works from the descriptions alone; no model is alive afterwards.
    hallRoom->CountModelUse(use);
    hallRoom->CountModelUse(use);
    const ModelUse& counted = use.at(Crc32Wide(u"table"));
    EXPECT_EQ(counted.uses, 2);
    EXPECT_EQ(counted.sizes[0], 100u);
    EXPECT_EQ(models.live, 0);
    layout.Shutdown();
}

TEST_F(AreaLayoutTest, RoomsFromIndex128OnHaveNoMaskBit)
{
    // Ids equal table positions here, 0 to 130, so the rooms on either side of the limit are easy
    // to name. Position 127 holds the last mask bit. Room 130 has an empty bit, and because sight
    // is tested through that bit it does not even see itself.
    std::vector<GffNode> rows;
    for (int32_t i = 0; i < 131; ++i)
        rows.push_back(Row(i, u"", V3(), V3()));
    GffNode root;
    root.Add(3016, std::move(rows));
    Add("maze.arl", root);
    YD::ChunkManager layout;
    ASSERT_TRUE(layout.Load(u"maze"));
    layout.Attach(&scene);
    IRoomLayout* last = layout.GetRoom(130);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->GetRoomBit().IsEmpty());
    EXPECT_FALSE(last->CanSee(last));
    EXPECT_TRUE(layout.GetRoom(127)->CanSee(layout.GetRoom(127)));
    layout.Shutdown();
}

TEST_F(AreaLayoutTest, ChunkTilesTakeTheirLevelsRadiiAndTrees)
{
    Add("field.arl", Exterior(1, 1, {Row(3, u"chunka", V3(0, 0, 0), V3(10, 20, 0))}));
    GffNode detailed = ModelEntry(u"rock", 0.0f);
    detailed.Add(3321, V3(4, 4, 4));
    GffNode tree;
    tree.Add(3357, int32_t(0)).Add(4, V3(1, 0, 0)).Add(5, Math::Quaternion()).Add(3356, 2.0f);
    GffNode level0;
    // The level files are matched by position: tile 0 pairs "rock" with "rock_lo". Props are
    // numbered after the models, so the two 3050 entries and the one prop make three tiles, and
    // "bush" shares tile 2 with level 1's "x".
    level0.Add(4, V3(100, 0, 0))
        .Add(3050, std::vector<GffNode>{detailed, ModelEntry(u"", 0.0f)})
        .Add(3365, std::vector<GffNode>{PropEntry(u"bush")})
        .Add(3354, std::vector<GffNode>{tree});
    Add("chunka_0.rml", level0);
    GffNode level1;
    level1.Add(3050, std::vector<GffNode>{ModelEntry(u"rock_lo", 100.0f), ModelEntry(u"", 0.0f), ModelEntry(u"x", 0.0f),
                                          ModelEntry(u"extra", 0.0f)});
    Add("chunka_1.rml", level1);

    YD::ChunkManager layout;
    ASSERT_TRUE(layout.Load(u"field"));
    layout.Attach(&scene);
    auto* chunk = dynamic_cast<YD::CExteriorChunk*>(layout.GetRoom(0));
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetState(), IRoomLayout::StateUnloaded);
    EXPECT_EQ(chunk->GetLastRequest(), 6);
    EXPECT_EQ(chunk->GetLevelName(1), YDBase::YDString(u"chunka_1"));
    EXPECT_EQ(chunk->GetZoneList(), std::vector<int32_t>{-1});
    ASSERT_EQ(chunk->GetTreeInstances().size(), 1u);
    // A grid chunk sees everything.
    EXPECT_EQ(chunk->GetVisibleMask(), RoomMask::All());

    // Three entries at level 0; the level-1 file's fourth entry has no tile.
    ASSERT_EQ(chunk->GetTileCount(), 3);
    EXPECT_EQ(chunk->GetTile(0).GetDescription(0).request.modelName, YDBase::YDString(u"rock"));
    EXPECT_EQ(chunk->GetTile(0).GetDescription(1).request.modelName, YDBase::YDString(u"rock_lo"));
    EXPECT_EQ(chunk->GetTile(2).GetDescription(0).request.modelName, YDBase::YDString(u"bush"));
    EXPECT_EQ(chunk->GetTile(2).GetDescription(0).request.requestValue, -1);
    EXPECT_EQ(chunk->GetTile(2).GetDescription(0).request.secondName, YDBase::YDString(u"-1"));
    // Level 1's values replace level 0's: radius 100 gives D = 100 / 0.777, H = 10, N2 = 15^2.
    EXPECT_FLOAT_EQ(chunk->GetTile(0).GetSwitchDistance(), 100.0f / 0.777f);
    EXPECT_FLOAT_EQ(chunk->GetTile(0).GetHysteresis(), 10.0f);
    EXPECT_FLOAT_EQ(chunk->GetTile(0).GetNearSquared(), 225.0f);
    // The centre is the middle of the chunk's bounds, (0, 0, 0) to (10, 20, 0). The position (100,
    // 0, 0) from the level 0 file is not added to it.
    EXPECT_EQ(chunk->GetTile(0).GetCentre(), V4(5, 10, 0, 0));
    // An entry without a model keeps radius 0; one naming a model gets 40.
    EXPECT_FLOAT_EQ(chunk->GetTile(1).GetRadius(), 0.0f);
    EXPECT_FLOAT_EQ(chunk->GetTile(2).GetRadius(), 40.0f);

    YD::ChunkTile tile(chunk);
    // A small radius does not follow the ratio seen above: 10 / 0.777 would be about 12.9, yet the
    // switch distance is 80. The hysteresis is a tenth of the radius in both cases, 10 for 100 and
    // 1 for 10.
    tile.SetRadius(V4(), 10.0f);
    EXPECT_FLOAT_EQ(tile.GetSwitchDistance(), 80.0f);
    EXPECT_FLOAT_EQ(tile.GetNearSquared(), 225.0f);
    EXPECT_FLOAT_EQ(tile.GetHysteresis(), 1.0f);
    layout.Shutdown();
}

TEST_F(AreaLayoutTest, TheRoomUnderAPointIsTheFirstRoomHitBelowIt)
{
    GffNode root;
    root.Add(3016, std::vector<GffNode>{Row(10, u"a", V3(), V3(1, 1, 1)), Row(20, u"b", V3(), V3(1, 1, 1))});
    Add("rooms.arl", root);
    YD::ChunkManager layout;
    ASSERT_TRUE(layout.Load(u"rooms"));
    layout.Attach(&scene);

    // No physics: the area-wide room, which an interior layout does not have.
    EXPECT_EQ(layout.FindRoomAt(&scene, V3(1, 2, 3)), nullptr);
    EXPECT_EQ(layout.FindRoomAt(nullptr, V3(1, 2, 3)), nullptr);

    CreatureWorld::PhysicsScene physics;
    scene.physics = &physics;
    // The hits are walked in order and the first usable one wins. -1 and 999 name no room, the
    // first 10 is passed over because of its 4, and so 20 is taken although a plain hit on room 10
    // follows.
    physics.rayHits = {{V3(), -1, 0}, {V3(), 10, 4}, {V3(), 999, 0}, {V3(), 20, 0}, {V3(), 10, 0}};
    EXPECT_EQ(layout.FindRoomAt(&scene, V3(1, 2, 3)), layout.FindRoomById(20));
    ASSERT_EQ(physics.rays.size(), 1u);
    // The ray starts 2 above the point, at z = 5 for z = 3, and goes straight down, so a floor
    // level with the point or slightly above it is still hit.
    EXPECT_EQ(physics.rays[0].start, V3(1, 2, 5));
    EXPECT_EQ(physics.rays[0].direction, V3(0, 0, -1));
    EXPECT_EQ(physics.rays[0].mask, 32u);
    physics.rayHits = {{V3(), 999, 0}, {V3(), 20, 4}};
    EXPECT_EQ(layout.FindRoomAt(&scene, V3(1, 2, 3)), nullptr);
    layout.Shutdown();

    // An exterior area falls back to its area-wide chunk.
    Add("plain.arl", Exterior(1, 1, {}));
    YD::ChunkManager exterior;
    ASSERT_TRUE(exterior.Load(u"plain"));
    exterior.Attach(&scene);
    // The area-wide chunk is asked for only after Start. The physics scene still holds the two
    // unusable hits from before, so the fallback is reached with physics present and not just
    // without it.
    exterior.Start(V4());
    ASSERT_NE(exterior.GetAreaRoom(), nullptr);
    EXPECT_EQ(exterior.GetAreaRoom()->GetId(), IAreaLayout::AreaRoomId);
    EXPECT_EQ(exterior.FindRoomAt(&scene, V3(1, 2, 3)), exterior.GetAreaRoom());
    exterior.Shutdown();
    // The physics scene is a local of this test while the recording scene is a member that
    // outlives it, so the pointer has to be cleared before the local goes.
    scene.physics = nullptr;
}

TEST(LayoutPolicyTest, CameraBandsIndoorBandsAndKinds)
{
    // The least a policy needs of a room: a box, an id and a fixed answer to who sees it. It has
    // no layout, so the decisions below rest on the box and the policy's own numbers.
    struct BoxRoom final : IRoomLayout
    {
        BoxRoom(int32_t id, V3 a, V3 b) : IRoomLayout(nullptr, id) { SetBounds(a, b); }
        bool IsLoaded() const override { return true; }
        bool LoadDescription(const YDBase::YDString&, IAreaLayout*) override { return true; }
        void StartLoad(int32_t, IAreaLayout*, bool) override {}
        void ApplyStreamRequest(int32_t, IAreaLayout*) override {}
        void Unload(IAreaLayout*, bool) override {}
        int32_t GetTableIndex() const override { return 0; }
        const ModelDescription* GetDescriptions() const override { return nullptr; }
        int32_t GetDescriptionCount() const override { return 0; }
        bool IsVisibleFrom(int32_t id) const override { return id == 5; }
    };
    const BoxRoom room(1, V3(0, 0, 0), V3(1, 1, 100));

    const std::vector<CCameraFixedPolicy::Band> bands = {{5, 10.0f}, {4, 50.0f}, {3, 100.0f}};
    std::unique_ptr<ILayoutPolicy> camera = CreateLayoutPolicy(2, {0, bands, 0, 0});
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetKind(), 2);
    // The viewer's height does not count.
    for (const auto& [distance, code] : std::vector<std::pair<float, int32_t>>{
             {5.0f, 5}, {10.0f, 5}, {30.0f, 5}, {50.0f, 5}, {70.0f, 4}, {200.0f, 3}})
    {
        // The viewer stands beside the box's x = 1 face with y inside the box, so the flat
        // distance is exactly the listed one. At height 500 it is 400 above the box, which would
        // push every case into the last band if height counted. A band applies past its distance:
        // 50 still gives 5, 70 is past 50 and gives 4, and 200 is past 100 and gives 3. Nearer
        // than the first band gives that band's code.
        const V3 viewer(1.0f + distance, 0.5f, 500.0f);
        EXPECT_EQ(camera->Decide(nullptr, &viewer, room), code) << distance;
    }

    for (int32_t kind : {1, 3, 6, -1})
        EXPECT_EQ(CreateLayoutPolicy(kind, {}), nullptr) << kind;
    // A camera policy without bands has no code to answer with, so none is made and the caller
    // gets null.
    EXPECT_EQ(CreateLayoutPolicy(2, {}), nullptr);
    // Kind 0 answers with the code it was given and kind 5 with 7. Neither looks at the layout or
    // the viewer, so both may be null.
    EXPECT_EQ(CreateLayoutPolicy(0, {3, {}, 0, 0})->Decide(nullptr, nullptr, room), 3);
    EXPECT_EQ(CreateLayoutPolicy(5, {})->Decide(nullptr, nullptr, room), 7);

    std::unique_ptr<ILayoutPolicy> indoor = CreateLayoutPolicy(4, {0, {}, 20.0, 120.0});
    auto* bandsOf = dynamic_cast<YD::IndoorStreamPolicy*>(indoor.get());
    ASSERT_NE(bandsOf, nullptr);
    EXPECT_FLOAT_EQ(bandsOf->GetNearSquared(), 400.0f);
    // The far limit of 120 is widened by 4 to each side, giving 116 and 124. The limits are kept
    // squared, so distances can be compared without taking a root.
    EXPECT_FLOAT_EQ(bandsOf->GetLowSquared(), 116.0f * 116.0f);
    EXPECT_FLOAT_EQ(bandsOf->GetHighSquared(), 124.0f * 124.0f);
    // Without a layout the focus is the origin, which lies in the room's box.
    EXPECT_EQ(indoor->Decide(nullptr, nullptr, room), 5);
    for (const auto& [x, code] : std::vector<std::pair<float, int32_t>>{{-19.0f, 5}, {-50.0f, 4}, {-118.0f, 1}, {-125.0f, 3}})
    {
        // Each box is a single point on the x axis, so its distance from the origin is just the
        // size of x: 19 lies within 20, 50 within 116, 118 between 116 and 124, and 125 beyond
        // both. The gap between the two far limits has a code of its own, 1.
        const BoxRoom away(2, V3(x, 0, 0), V3(x, 0, 0));
        EXPECT_EQ(indoor->Decide(nullptr, nullptr, away), code) << x;
    }
}

namespace
{
// Reports the loading mode whatever happens, which is all the indoor policy needs to see in the
// test below.
struct LoadingModeController final : QmTest::IdleGameModeController
{
    int32_t GetCurrentGameMode() const override { return GameModeNumber::Loading; }
};
}

TEST_F(AreaLayoutTest, IndoorPolicyFollowsTheCurrentRoomAndTheLoadingMode)
{
    GffNode root;
    root.Add(3016, std::vector<GffNode>{Row(10, u"near", V3(), V3(1, 1, 1)), Row(20, u"far", V3(50, 0, 0), V3(51, 1, 1))});
    Add("wing.arl", root);
    GffNode nearRoom;
    nearRoom.Add(3047, std::vector<int32_t>{20});
    Add("near.rml", nearRoom);
    YD::ChunkManager layout;
    ASSERT_TRUE(layout.Load(u"wing"));
    layout.Attach(&scene);
    const ILayoutPolicy& policy = *layout.GetRoomPolicy();
    IRoomLayout& farRoom = *layout.FindRoomById(20);
    EXPECT_EQ(policy.Decide(&layout, nullptr, farRoom), StreamRequest::LoadInBackground);
    // Seen from the current room: in the background, whatever the distance.
    scene.currentRoom = layout.FindRoomById(10);
    EXPECT_EQ(policy.Decide(&layout, nullptr, farRoom), StreamRequest::LoadInBackground);
    // Cleared so that the last check depends on the game mode and not on what the current room
    // sees.
    scene.currentRoom = nullptr;

    CGameObjectArray::Create();
    Client::GameLayerFactories factories;
    factories.gameModeController = [] { return std::make_unique<LoadingModeController>(); };
    // The factories have to be registered before the client is created and initialized, or it
    // would start without the loading controller. Afterwards they are put back to empty ones, so
    // that later tests do not run in loading mode.
    Client::RegisterGameLayerFactories(factories);
    CClientExoApp::CreateInstance();
    CClientExoApp::GetInstance()->Initialize();
    EXPECT_EQ(policy.Decide(&layout, nullptr, farRoom), StreamRequest::LoadNow);
    CClientExoApp::GetInstance()->Shutdown();
    CClientExoApp::DestroyInstance();
    Client::RegisterGameLayerFactories(Client::GameLayerFactories{});
    CGameObjectArray::Destroy();
    layout.Shutdown();
}

TEST_F(AreaLayoutTest, StartAndShutdownPutTheAreaContentInTheSceneAndTakeItAllOut)
{
    GffNode tree0;
    tree0.Add(3357, int32_t(0)).Add(4, V3(1, 0, 0)).Add(5, Math::Quaternion()).Add(3356, 2.0f);
    GffNode tree1 = tree0;
    // fields[0] is 3357, the tree's index into the area's library. The library below holds two
    // models, so 0 and 1 can be planted and 9 cannot.
    tree1.fields[0].value = int32_t(1);
    GffNode tree9 = tree0;
    tree9.fields[0].value = int32_t(9);
    GffNode chunk0;
    chunk0.Add(4, V3(100, 0, 0))
        .Add(3050, std::vector<GffNode>{ModelEntry(u"rock", 0.0f)})
        .Add(3354, std::vector<GffNode>{tree0, tree1, tree9});
    Add("chunka_0.rml", chunk0);
    Add("chunka_1.rml", GffNode().Add(3050, std::vector<GffNode>{ModelEntry(u"rock_lo", 0.0f)}));
    GffNode areaWide;
    areaWide.Add(3050, std::vector<GffNode>{ModelEntry(u"castle", 0.0f), ModelEntry(u"", 0.0f)})
        .Add(3365, std::vector<GffNode>{PropEntry(u"banner")})
        .Add(3354, std::vector<GffNode>{tree1});
    // The area-wide chunk takes its description from the .rml file that shares the layout's name.
    // Its second model entry has no name and builds nothing, which leaves "castle" and the prop
    // "banner".
    Add("valley.rml", areaWide);
    GffNode arl = Exterior(1, 2, {Row(3, u"chunka", V3(), V3(10, 10, 10))});
    arl.Add(3355, std::vector<GffNode>{GffNode().Add(3353, std::u16string(u"oak")),
                                       GffNode().Add(3353, std::u16string(u"fern"))});
    Add("valley.arl", arl);

    YDBase::CrtRandom::Seed(77);
    // Notes the first number the shared generator gives for this seed, then seeds it again. If
    // loading or starting the layout drew even one number from it, the comparison later in the
    // round would get a different one.
    const int firstShared = YDBase::CrtRandom::Next();
    YDBase::CrtRandom::Seed(77);

    // Both rounds use the same scene and recorders, so the second also shows that the first left
    // nothing behind.
    for (int round = 0; round < 2; ++round)
    {
        YD::ChunkManager layout;
        ASSERT_TRUE(layout.Load(u"valley"));
        layout.Attach(&scene);
        EXPECT_EQ(scene.layout, &layout);
        EXPECT_FALSE(scene.detailFlag);
        layout.Start(V4(1, 2, 3, 0));
        EXPECT_EQ(layout.GetStreamFocus(), V4(1, 2, 3, 0));

        // The sky dome, named "Skydome" and flagged 4096.
        ASSERT_NE(layout.GetSkyDome(), nullptr);
        EXPECT_TRUE(scene.objects.count(layout.GetSkyDome()));
        EXPECT_EQ(layout.GetSkyDome()->GetObjectFlags() & 4096u, 4096u);
        EXPECT_EQ(models.objectNames.front(), YDBase::YDString(u"Skydome"));
        // The wind blows in the scene's wind world.
        EXPECT_TRUE(scene.windWorld);
        EXPECT_EQ(scene.wind, layout.GetWind());
        EXPECT_EQ(vegetation.windKinds.back(), 5);
        // The tree library holds the area's tree models.
        ASSERT_NE(vegetation.library, nullptr);
        EXPECT_EQ(vegetation.library->added, (std::vector<YDBase::YDString>{u"oak", u"fern"}));
        EXPECT_TRUE(vegetation.library->finished);
        EXPECT_EQ(vegetation.library->lightWeight, 0.0f);
        // The area-wide chunk built its two named models at once and put them in the scene.
        IRoomLayout* area = layout.GetAreaRoom();
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->GetModelCount(), 2);
        EXPECT_EQ(std::count_if(scene.roomObjects.begin(), scene.roomObjects.end(),
                                [area](const auto& entry) { return entry.second == area; }),
                  2);
        EXPECT_EQ(area->GetVisibleMask(), RoomMask::All());
        // Trees: the area chunk plants one, the grid chunk two (index 9 is beyond the library),
        // placed by the chunk.
        ASSERT_EQ(vegetation.planted.size(), 3u);
        EXPECT_EQ(vegetation.planted[0].position, V3(1, 0, 0));
        // The chunk's position is added to the tree's own: (100, 0, 0) + (1, 0, 0). The area-wide
        // chunk has no position in its file, so its tree stays at (1, 0, 0).
        EXPECT_EQ(vegetation.planted[1].position, V3(101, 0, 0));
        for (const GraphicsStructures::TreePlacement& planted : vegetation.planted)
        {
            EXPECT_GE(planted.randomValue, 0);
            EXPECT_LT(planted.randomValue, 100);
        }
        // Two chunks, the area-wide one and the one on the grid, bring two forests each, one with
        // collision and one without.
        EXPECT_EQ(scene.forests.size(), 4u);
        EXPECT_TRUE(layout.GetRoom(0)->AreTreesPlanted());
        layout.RefreshForestBounds();
        EXPECT_EQ(static_cast<LayoutTest::RecordingForest*>(layout.GetRoom(0)->GetForestWithCollision())->boundsRecomputed,
                  1);
        // A new detail scale has the forest with collision choose its trees' levels again, once
        // per change; the other forest is left alone.
        {
            IRoomLayout* chunk = layout.GetRoom(0);
            auto* withCollision = static_cast<LayoutTest::RecordingForest*>(chunk->GetForestWithCollision());
            auto* without = static_cast<LayoutTest::RecordingForest*>(chunk->GetForestWithoutCollision());
            // The first scale equals the one already in use, so nothing is refreshed. 1.5
            // refreshes once, its repeat does not, and going back to 1.0 counts as another change,
            // which makes two.
            const float scales[] = {1.0f, 1.5f, 1.5f, 1.0f};
            const int32_t expected[] = {0, 1, 1, 2};
            for (size_t i = 0; i < 4; ++i)
            {
                scene.detailScale = scales[i];
                chunk->UpdateStreaming(0.0f, &layout);
                EXPECT_EQ(withCollision->refreshes, expected[i]) << i;
            }
            EXPECT_EQ(without->refreshes, 0);
            scene.detailScale = 1.0f;
        }
        // The chunk's own generator leaves the shared one where it was.
        EXPECT_EQ(YDBase::CrtRandom::Next(), firstShared);
        // The check above used up a number, so the generator is seeded again for the next round.
        YDBase::CrtRandom::Seed(77);

        if (round == 0)
        {
            layout.Shutdown();
            // A second Shutdown must do nothing; the destructor then runs on a layout that is
            // already shut down.
            layout.Shutdown();
            EXPECT_TRUE(scene.IsEmpty());
            EXPECT_EQ(layout.GetRoomCount(), 0);
        }
        // The second round leaves it to the destructor.
        vegetation.planted.clear();
    }
    // By now the second layout has been destroyed without a call to Shutdown, so these checks show
    // that the destructor alone empties the scene and releases every model and forest.
    EXPECT_TRUE(scene.IsEmpty());
    EXPECT_EQ(models.live, 0);
    EXPECT_EQ(vegetation.liveForests, 0);
}
