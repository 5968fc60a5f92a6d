// Exterior chunk tiles streaming their two levels of detail against gated construction tasks: the
// switch distances with hysteresis both ways, fades and the process-wide fade count, one model
// named by both levels, a level that builds nothing, the level archive's states, and tiles
// deleted with their tasks running. Then the layout's frame step: the frame time, the focus jump
// that begins catch-up, the wait screen, the pause kept or undone, and the frame's streaming pause.

#include "base/app/YDWinApp.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/ISystems.h"
#include "base/objects/CGameObjectArray.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "resources/archives/ErfSource.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceManager.h"
#include "resources/manager/ResourceSource.h"
#include "tests/support/ErfWriter.h"
#include "tests/support/IdleGameModeController.h"
#include "tests/support/ScriptFolder.h"
#include "tests/world/areas/LayoutFixture.h"
#include "tests/world/areas/LayoutStreamingFixture.h"
#include "world/areas/layout/ChunkManager.h"
#include "world/areas/layout/ExteriorChunk.h"
#include "world/areas/layout/LayoutPolicy.h"
#include "world/areas/layout/Room.h"

#include <gtest/gtest.h>

#include <thread>

namespace ChunkStreamingTestLocal
{
using LayoutTest::GffNode;
using LayoutTest::Row;
using LayoutStreamingTest::GatedModels;
using LayoutStreamingTest::ModeController;
using V3 = Math::Vector3f;
using V4 = Math::Vector4f;
using Manager = YDResMan::ResourceManager;

constexpr int kWaitMs = 20000;

// A tile entry centred on the origin.
GffNode TileEntry(const char16_t* model, float radius)
{
    GffNode entry;
    entry.Add(3063, std::u16string(model)).Add(3321, V3(0, 0, 0)).Add(3322, radius);
    return entry;
}

GffNode ExteriorLayout(int32_t rows, int32_t columns, std::vector<GffNode> chunks)
{
    GffNode root;
    root.Add(3122, uint8_t(1)).Add(3123, rows).Add(3124, columns).Add(3125, 10.0f).Add(3126, 20.0f);
    root.Add(3016, std::move(chunks));
    return root;
}

class ChunkStreamingTest : public ::testing::Test
{
protected:
    ChunkStreamingTest() { Graphics::IGraphicsStructuresManager::Install(&models); }
    ~ChunkStreamingTest() override
    {
        models.OpenAll();
        Graphics::IGraphicsStructuresManager::Install(nullptr);
    }

    void Add(const std::string& name, GffNode root) { files.Add(name, LayoutTest::GffBytes(std::move(root))); }

    // One chunk "field" whose tiles take (level-0 model, level-1 model, radius).
    struct TileSpec
    {
        const char16_t* detailed;
        const char16_t* coarse;
        float radius;
    };
    std::unique_ptr<YD::ChunkManager> MakeField(const std::vector<TileSpec>& tiles)
    {
        Add("meadow.arl", ExteriorLayout(1, 1, {Row(3, u"field", V3(-5, -5, 0), V3(5, 5, 0))}));
        std::vector<GffNode> level0;
        std::vector<GffNode> level1;
        for (const TileSpec& tile : tiles)
        {
            level0.push_back(TileEntry(tile.detailed, tile.radius));
            level1.push_back(TileEntry(tile.coarse, tile.radius));
        }
        GffNode zero;
        zero.Add(3050, level0);
        Add("field_0.rml", zero);
        GffNode one;
        one.Add(3050, level1);
        Add("field_1.rml", one);
        auto layout = std::make_unique<YD::ChunkManager>();
        EXPECT_TRUE(layout->Load(u"meadow"));
        layout->Attach(&scene);
        return layout;
    }
    static YD::CExteriorChunk& ChunkOf(YD::ChunkManager& layout)
    {
        return dynamic_cast<YD::CExteriorChunk&>(*layout.GetRoom(0));
    }

    // One frame of the tile at distance d along x, and the end of any construction it started.
    void Step(YD::ChunkTile& tile, YD::ChunkManager& layout, float d, float dt = 0.0f)
    {
        tile.UpdateStreaming(dt, V4(d, 0, 0, 1), layout);
        if (tile.HasConstructionTask())
        {
            ASSERT_TRUE(tile.WaitForConstruction(kWaitMs));
            tile.UpdateStreaming(0.0f, V4(d, 0, 0, 1), layout);
        }
    }

    QmTest::ScriptFolder files;
    GatedModels models;
    LayoutTest::RecordingScene scene;
};

TEST_F(ChunkStreamingTest, TilesSwitchLevelsAtTheirDistancesWithHysteresisBothWays)
{
    LayoutStreamingTest::StreamingThreads threads;
    models.OpenAll();
    // Radius 10: D 80, H 1 (coarse beyond 81, detailed inside 79). Radius 100: D 128.7, H 10
    // (coarse beyond 138.7, detailed inside 118.7).
    struct Case
    {
        float radius;
        std::vector<std::pair<float, int32_t>> path;
    };
    const Case cases[] = {
        {10.0f, {{50.0f, 0}, {80.9f, 0}, {81.1f, 1}, {79.1f, 1}, {78.9f, 0}}},
        {100.0f, {{50.0f, 0}, {138.6f, 0}, {138.8f, 1}, {118.8f, 1}, {118.6f, 0}}},
        {10.0f, {{90.0f, 1}, {79.5f, 1}, {78.0f, 0}}},
    };
    for (const Case& c : cases)
    {
        auto layout = MakeField({{u"rock", u"rock_lo", c.radius}});
        YD::CExteriorChunk& chunk = ChunkOf(*layout);
        YD::ChunkTile& tile = chunk.GetTile(0);
        for (const auto& [distance, level] : c.path)
        {
            Step(tile, *layout, distance);
            SCOPED_TRACE(testing::Message() << "radius " << c.radius << " at " << distance);
            EXPECT_EQ(tile.GetCurrentLevel(), level);
            ASSERT_NE(tile.GetModel(level), nullptr);
            EXPECT_EQ(tile.GetModel(1 - level), nullptr);
            EXPECT_EQ(chunk.GetLevelUseCount(), level == 0 ? 1 : 0);
            EXPECT_EQ(scene.roomObjects[tile.GetModel(level)], &chunk);
        }
        // Near enough to be drawn: the chunk's model list has the tile's model.
        chunk.UpdateStreaming(0.0f, layout.get());
        EXPECT_EQ(chunk.GetModelCount(), 1);
        layout->Shutdown();
        EXPECT_EQ(models.live.load(), 0);
    }
}

TEST_F(ChunkStreamingTest, FadesCountProcessWideAndOneModelServesBothLevels)
{
    // Taking a slot twice counts once; the sixth running fade is almost instant.
    {
        YD::FadeSlot slots[6];
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(slots[i].Take(), 0.1f);
        EXPECT_FLOAT_EQ(slots[0].Take(), 0.1f);
        EXPECT_FLOAT_EQ(slots[5].Take(), 0.0001f);
        EXPECT_EQ(YD::FadeSlot::GetRunningCount(), 6);
    }
    EXPECT_EQ(YD::FadeSlot::GetRunningCount(), 0);

    LayoutStreamingTest::StreamingThreads threads;
    models.OpenAll();
    auto layout = MakeField({{u"shrub", u"", 10.0f}, {u"tree", u"tree", 10.0f}, {u"broken", u"broken_lo", 10.0f}});
    YD::CExteriorChunk& chunk = ChunkOf(*layout);

    // A coarse level without a model: the detailed model fades out over 0.1 s, then goes.
    YD::ChunkTile& shrub = chunk.GetTile(0);
    Step(shrub, *layout, 10.0f);
    Graphics::IBaseObject* detailed = shrub.GetModel(0);
    ASSERT_NE(detailed, nullptr);
    Step(shrub, *layout, 200.0f);
    EXPECT_TRUE(shrub.IsFading());
    EXPECT_EQ(YD::FadeSlot::GetRunningCount(), 1);
    shrub.UpdateStreaming(0.05f, V4(200, 0, 0, 1), *layout);
    EXPECT_FLOAT_EQ(detailed->GetOpacity(), 1.0f);
    shrub.UpdateStreaming(0.05f, V4(200, 0, 0, 1), *layout);
    EXPECT_FALSE(shrub.IsFading());
    EXPECT_EQ(shrub.GetModel(0), nullptr);
    EXPECT_EQ(YD::FadeSlot::GetRunningCount(), 0);

    // Both levels name "tree": the model stays and only its request is applied again.
    YD::ChunkTile& tree = chunk.GetTile(1);
    Step(tree, *layout, 10.0f);
    Graphics::IBaseObject* model = tree.GetModel(0);
    Step(tree, *layout, 200.0f);
    EXPECT_EQ(tree.GetCurrentLevel(), 1);
    EXPECT_EQ(tree.GetModel(1), model);
    EXPECT_EQ(models.lightmapTasks, 1);
    // Close again and inside its radius: re-applied at once.
    Step(tree, *layout, 5.0f);
    EXPECT_EQ(tree.GetModel(0), model);
    EXPECT_EQ(models.reapplied, 1);

    // A level that builds nothing gives its use back: only "tree" counts the detailed level.
    YD::ChunkTile& broken = chunk.GetTile(2);
    Step(broken, *layout, 10.0f);
    EXPECT_EQ(broken.GetCurrentLevel(), 0);
    EXPECT_EQ(broken.GetModel(0), nullptr);
    EXPECT_EQ(chunk.GetLevelUseCount(), 1);
    layout->Shutdown();
    EXPECT_EQ(models.live.load(), 0);
}

TEST_F(ChunkStreamingTest, TheDetailedLevelWaitsForItsArchiveWhateverItsState)
{
    auto layout = MakeField({{u"rock", u"rock_lo", 10.0f}});
    YD::CExteriorChunk& chunk = ChunkOf(*layout);
    Manager& resources = Manager::Instance();

    // Unknown, with no companion either: ready from the resources already present.
    EXPECT_TRUE(chunk.EnsureLevelArchive(0, false));
    EXPECT_TRUE(chunk.EnsureLevelArchive(1, false));

    // A real archive in the folder: a load now makes it ready.
    YDResMan::RegisterArchiveSourceFactories(resources);
    const std::vector<uint8_t> archive = QmTest::WriteErf({{"rock.txt", "rock"}});
    files.Add("field_0.rim", std::string(archive.begin(), archive.end()));
    // A folder registers the module archives it finds when it is listed; this one was listed before.
    for (YDResMan::ResourceSource* source : resources.GetSources())
    {
        if (dynamic_cast<YDResMan::DirectorySource*>(source))
            resources.RegisterRIM(source, u"field_0.rim", source->GetPriority(), archive.size());
    }
    ASSERT_TRUE(resources.IsRIMRegistered(u"field_0.rim"));
    EXPECT_TRUE(chunk.EnsureLevelArchive(0, true));
    EXPECT_EQ(resources.GetSourceState(u"field_0.rim"), Manager::RIMLoaded);
    EXPECT_TRUE(chunk.EnsureLevelArchive(0, false));
    resources.UnloadRIM(u"field_0.rim");

    // Still loading or failed: not ready, and a wait now gives up after its bound.
    YD::CExteriorChunk::SetLevelArchiveWait(0.01);
    for (const int32_t state : {int32_t(Manager::RIMLoading), int32_t(Manager::RIMFailed)})
    {
        resources.SetRIMState(u"field_0.rim", state);
        SCOPED_TRACE(state);
        EXPECT_FALSE(chunk.EnsureLevelArchive(0, false));
        EXPECT_FALSE(chunk.EnsureLevelArchive(0, true));
    }
    resources.SetRIMState(u"field_0.rim", Manager::RIMRegistered);

    // A tile whose archive is not in stays where it is and tries again.
    resources.SetRIMState(u"field_0.rim", Manager::RIMLoading);
    YD::ChunkTile& tile = chunk.GetTile(0);
    tile.UpdateStreaming(0.0f, V4(200, 0, 0, 1), *layout);
    ASSERT_EQ(tile.GetCurrentLevel(), 1);
    tile.UpdateStreaming(0.0f, V4(10, 0, 0, 1), *layout);
    EXPECT_EQ(tile.GetCurrentLevel(), 1);
    resources.SetRIMState(u"field_0.rim", Manager::RIMRegistered);
    YD::CExteriorChunk::SetLevelArchiveWait(YD::CExteriorChunk::DefaultLevelArchiveWaitSeconds);

    // Uses never go below 0.
    chunk.ReleaseLevelUse(0);
    EXPECT_EQ(chunk.GetLevelUseCount(), 0);
    layout->Shutdown();
}

TEST_F(ChunkStreamingTest, TilesGoWithTheirTasksRunningOrNeverQueued)
{
    {
        LayoutStreamingTest::StreamingThreads threads;
        auto layout = MakeField({{u"rock", u"rock_lo", 10.0f}});
        YD::ChunkTile& tile = ChunkOf(*layout).GetTile(0);
        tile.UpdateStreaming(0.0f, V4(200, 0, 0, 1), *layout);
        // Going detailed from outside its near distance builds on the worker.
        tile.UpdateStreaming(0.0f, V4(50, 0, 0, 1), *layout);
        ASSERT_TRUE(tile.HasConstructionTask());
        ASSERT_TRUE(models.GetGate(0).entered.Wait(kWaitMs));
        EXPECT_EQ(layout->CountLoadingRooms(), 1);
        std::thread opener([this] { models.GetGate(0).open.Set(); });
        layout.reset();
        opener.join();
        EXPECT_EQ(models.live.load(), 0);
    }
    {
        LayoutStreamingTest::StreamingThreads threads;
        threads.StopAll();
        auto layout = MakeField({{u"rock", u"rock_lo", 10.0f}});
        YD::ChunkTile& tile = ChunkOf(*layout).GetTile(0);
        tile.UpdateStreaming(0.0f, V4(200, 0, 0, 1), *layout);
        tile.UpdateStreaming(0.0f, V4(50, 0, 0, 1), *layout);
        layout.reset();
        EXPECT_EQ(models.live.load(), 0);
    }
}

// The game layer the frame step talks to: a mode the test sets, the pause and a GUI that records
// the screens shown and hidden.
struct ScreenLog final : IGUISystem
{
    void ShowScreen(int32_t id) override { calls.push_back("show " + std::to_string(id)); }
    void HideScreen(int32_t id) override { calls.push_back("hide " + std::to_string(id)); }
    std::vector<std::string> calls;
};

uint32_t g_tick = 0;

class CatchUpTest : public ChunkStreamingTest
{
protected:
    CatchUpTest()
    {
        YD::ChunkManager::SetTickClock([] { return g_tick; });
        CGameObjectArray::Create();
        Client::GameLayerFactories factories;
        factories.gameModeController = [] {
            auto made = std::make_unique<ModeController>();
            s_controller = made.get();
            return made;
        };
        Client::RegisterGameLayerFactories(factories);
        CClientExoApp::CreateInstance();
        app = CClientExoApp::GetInstance();
        app->Initialize();
        // The game layer owns its GUI system.
        gui = new ScreenLog;
        app->SetGUISystem(gui);
        controller = s_controller;
    }
    ~CatchUpTest() override
    {
        app->SetGUISystem(nullptr);
        app->Shutdown();
        CClientExoApp::DestroyInstance();
        Client::RegisterGameLayerFactories(Client::GameLayerFactories{});
        CGameObjectArray::Destroy();
        YD::ChunkManager::SetTickClock(nullptr);
        s_controller = nullptr;
    }

    static inline ModeController* s_controller = nullptr;
    CClientExoApp* app = nullptr;
    ModeController* controller = nullptr;
    ScreenLog* gui = nullptr;
};

TEST_F(CatchUpTest, AFocusJumpPausesBehindTheWaitScreenUntilNothingLoads)
{
    LayoutStreamingTest::StreamingThreads threads;
    auto layout = MakeField({{u"rock", u"rock_lo", 10.0f}});
    StreamFocusRecord record;
    record.active = 1;
    record.position = V4(200, 0, 0, 1);
    layout->SetStreamFocus(&record);
    layout->Start(V4(200, 0, 0, 1));
    YD::ChunkTile& tile = ChunkOf(*layout).GetTile(0);
    ASSERT_EQ(tile.GetCurrentLevel(), 1);

    // Exactly 30 units is no jump; 30.01 is.
    record.position = V4(170, 0, 0, 1);
    layout->Update();
    EXPECT_FALSE(layout->IsCatchingUp());
    record.position = V4(139.99f, 0, 0, 1);
    layout->Update();
    EXPECT_FALSE(layout->IsCatchingUp()) << "the tile is still coarse at 140";
    record.position = V4(50, 0, 0, 1);
    layout->Update();
    EXPECT_TRUE(layout->IsCatchingUp());
    EXPECT_TRUE(app->IsPaused());
    // Catch-up builds nothing at once: the tile's model goes to the worker, behind the wait screen.
    ASSERT_TRUE(tile.HasConstructionTask());
    EXPECT_EQ(gui->calls, std::vector<std::string>{"show 33"});
    models.OpenAll();
    ASSERT_TRUE(tile.WaitForConstruction(kWaitMs));
    layout->Update();
    layout->Update();
    EXPECT_FALSE(layout->IsCatchingUp());
    EXPECT_EQ(gui->calls, (std::vector<std::string>{"show 33", "hide 33"}));
    EXPECT_FALSE(app->IsPaused());

    // Paused by the player: catch-up ends without resuming.
    app->SetPaused(true, true);
    record.position = V4(500, 0, 0, 1);
    layout->Update();
    EXPECT_TRUE(layout->IsCatchingUp());
    ASSERT_TRUE(tile.WaitForConstruction(kWaitMs));
    layout->Update();
    EXPECT_FALSE(layout->IsCatchingUp());
    EXPECT_TRUE(app->IsPaused());
    app->SetPaused(false, true);

    // No jump in combat, nor through a new focus record there.
    controller->mode = 1;
    record.position = V4(0, 0, 0, 1);
    layout->Update();
    StreamFocusRecord far;
    far.active = 1;
    far.position = V4(900, 0, 0, 1);
    layout->SetStreamFocus(&far);
    EXPECT_FALSE(layout->IsCatchingUp());
    // In exploration a new record far from the old one begins it.
    controller->mode = 0;
    layout->SetStreamFocus(&record);
    EXPECT_TRUE(layout->IsCatchingUp());
    layout->Shutdown();
    EXPECT_FALSE(app->IsPaused());
}

TEST_F(CatchUpTest, TheFrameTimeSurvivesTheTickWrappingAndIsCapped)
{
    models.OpenAll();
    auto layout = MakeField({{u"shrub", u"", 10.0f}});
    StreamFocusRecord record;
    record.active = 1;
    record.position = V4(10, 0, 0, 1);
    layout->SetStreamFocus(&record);
    g_tick = 0xFFFFFFF0u;
    layout->Start(V4(10, 0, 0, 1));
    YD::ChunkTile& tile = ChunkOf(*layout).GetTile(0);
    ASSERT_EQ(tile.GetCurrentLevel(), 0);
    // Going coarse starts a 0.1 s fade; 0x20 - 0x10 = 32 ms after the wrap is a third of it.
    record.position = V4(100, 0, 0, 1);
    layout->Update();
    ASSERT_TRUE(tile.IsFading());
    g_tick = 0x10u;
    layout->Update();
    EXPECT_TRUE(tile.IsFading());
    // A long frame counts as 0.1 s at most, which ends the fade.
    g_tick += 5000;
    layout->Update();
    EXPECT_FALSE(tile.IsFading());
    layout->Shutdown();
}

TEST_F(CatchUpTest, TheFramePausesWhileThePlayerAreaHasRoomsPending)
{
    // The frame step asks the game layer; the game layer asks the player's area, which asks its
    // layout's pending-room set.
    GffNode root;
    root.Add(3016, std::vector<GffNode>{Row(10, u"hall", V3(500, 500, 0), V3(510, 510, 5))});
    Add("keep.arl", root);
    YD::ChunkManager layout;
    ASSERT_TRUE(layout.Load(u"keep"));
    layout.Attach(&scene);
    IRoomLayout& hall = *layout.FindRoomById(10);
    EXPECT_FALSE(layout.HasPendingRooms());
    layout.AddPendingRoom(hall);
    layout.AddPendingRoom(hall);
    EXPECT_TRUE(layout.HasPendingRooms());
    layout.RemovePendingRoom(hall);
    EXPECT_FALSE(layout.HasPendingRooms());
    layout.Shutdown();
}
}
