// Indoor rooms streaming against gated construction tasks: stream requests and the pending-room
// set, the construction countdown whatever order the workers finish in, installation, the opacity
// fade, and rooms destroyed while their tasks wait, run or were never queued.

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
#include "world/areas/layout/LayoutPolicy.h"
#include "world/areas/layout/Room.h"

#include <gtest/gtest.h>

#include <thread>

namespace RoomStreamingTestLocal
{
using LayoutTest::GffNode;
using LayoutTest::Row;
using LayoutStreamingTest::GatedModels;
using LayoutStreamingTest::ModeController;
using V3 = Math::Vector3f;

constexpr int kWaitMs = 20000;

GffNode Model(const char16_t* name)
{
    GffNode entry;
    entry.Add(4, V3(1, 2, 3)).Add(3063, std::u16string(name));
    return entry;
}

class RoomStreamingTest : public ::testing::Test
{
protected:
    RoomStreamingTest()
    {
        Graphics::IGraphicsStructuresManager::Install(&models);
        // Far from the origin, so that no policy matters unless a test moves the focus.
        GffNode root;
        root.Add(3016, std::vector<GffNode>{Row(10, u"hall", V3(500, 500, 0), V3(510, 510, 5)),
                                            Row(20, u"bare", V3(600, 600, 0), V3(610, 610, 5))});
        Add("keep.arl", root);
        GffNode hall;
        hall.Add(3050, std::vector<GffNode>{Model(u"table"), Model(u"chair"), Model(u"lamp")});
        Add("hall.rml", hall);
    }
    ~RoomStreamingTest() override
    {
        models.OpenAll();
        Graphics::IGraphicsStructuresManager::Install(nullptr);
    }

    void Add(const std::string& name, GffNode root) { files.Add(name, LayoutTest::GffBytes(std::move(root))); }

    std::unique_ptr<YD::ChunkManager> MakeLayout()
    {
        auto layout = std::make_unique<YD::ChunkManager>();
        EXPECT_TRUE(layout->Load(u"keep"));
        layout->Attach(&scene);
        return layout;
    }
    static CRoom& RoomOf(YD::ChunkManager& layout, int32_t id) { return dynamic_cast<CRoom&>(*layout.FindRoomById(id)); }

    QmTest::ScriptFolder files;
    GatedModels models;
    LayoutTest::RecordingScene scene;
};

TEST_F(RoomStreamingTest, RequestsLoadInTheBackgroundKeepThePendingSetAndInstallOnce)
{
    LayoutStreamingTest::StreamingThreads threads;
    auto layout = MakeLayout();
    CRoom& hall = RoomOf(*layout, 10);
    EXPECT_EQ(hall.GetArchiveName(), YDBase::YDString(u"keep_10.rim"));
    EXPECT_EQ(hall.GetState(), IRoomLayout::StateUnloaded);

    // An archive nobody knows: the request is refused and construction starts at once.
    hall.ApplyStreamRequest(StreamRequest::LoadInBackground, layout.get());
    EXPECT_EQ(hall.GetState(), IRoomLayout::StateLoading);
    EXPECT_TRUE(hall.IsConstructionPending());
    EXPECT_EQ(models.TasksMade(), 3u);
    // The same request again is ignored; load-now while loading makes the room pending.
    hall.ApplyStreamRequest(StreamRequest::LoadInBackground, layout.get());
    EXPECT_EQ(models.TasksMade(), 3u);
    hall.ApplyStreamRequest(StreamRequest::LoadNow, layout.get());
    EXPECT_TRUE(layout->HasPendingRooms());
    EXPECT_EQ(layout->CountLoadingRooms(), 1);

    // Workers finish out of order: the last task queued finishing first does not end the batch.
    models.GetGate(2).open.Set();
    models.GetGate(0).open.Set();
    hall.UpdateStreaming(0.0f, layout.get());
    EXPECT_EQ(hall.GetState(), IRoomLayout::StateLoading);
    EXPECT_FALSE(hall.WaitForConstruction(0));
    models.GetGate(1).open.Set();
    ASSERT_TRUE(hall.WaitForConstruction(kWaitMs));
    hall.UpdateStreaming(0.0f, layout.get());

    EXPECT_EQ(hall.GetState(), IRoomLayout::StateLoaded);
    EXPECT_FALSE(layout->HasPendingRooms());
    EXPECT_EQ(models.live.load(), 3);
    ASSERT_EQ(hall.GetModelCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        Graphics::IBaseObject* model = hall.GetModel(i);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->GetOwner(), &hall);
        EXPECT_NE(model->GetObjectFlags() & Graphics::IBaseObject::FlagRoomModel, 0u);
        EXPECT_EQ(scene.roomObjects[model], &hall);
    }
    // Loaded: load-now leaves it alone; unload takes everything out.
    hall.ApplyStreamRequest(StreamRequest::LoadNow, layout.get());
    EXPECT_FALSE(layout->HasPendingRooms());
    hall.ApplyStreamRequest(StreamRequest::Unload, layout.get());
    EXPECT_EQ(hall.GetState(), IRoomLayout::StateUnloaded);
    EXPECT_EQ(models.live.load(), 0);
    EXPECT_TRUE(scene.roomObjects.empty());
    layout->Shutdown();
}

TEST_F(RoomStreamingTest, RequestsWaitForTheArchiveAndARoomThatWentIsNeverTouched)
{
    LayoutStreamingTest::StreamingThreads threads;
    models.OpenAll();
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    YDResMan::RegisterArchiveSourceFactories(resources);
    const std::vector<uint8_t> archive = QmTest::WriteErf({{"table.txt", "table"}});
    files.Add("keep_10.rim", std::string(archive.begin(), archive.end()));
    const auto registerArchive = [&] {
        for (YDResMan::ResourceSource* source : resources.GetSources())
        {
            if (dynamic_cast<YDResMan::DirectorySource*>(source))
                resources.RegisterRIM(source, u"keep_10.rim", source->GetPriority(), archive.size());
        }
    };
    registerArchive();

    auto layout = MakeLayout();
    CRoom& hall = RoomOf(*layout, 10);
    hall.ApplyStreamRequest(StreamRequest::LoadInBackground, layout.get());
    ASSERT_TRUE(hall.IsArchiveLoadPending());
    EXPECT_EQ(hall.GetState(), IRoomLayout::StateLoading);
    // Nothing is decided while the archive loads: not an unload either.
    hall.ApplyStreamRequest(StreamRequest::Unload, layout.get());
    EXPECT_EQ(hall.GetState(), IRoomLayout::StateLoading);
    EXPECT_EQ(hall.GetLastRequest(), StreamRequest::LoadInBackground);
    // The archive's completion runs on the update thread and starts the construction.
    EXPECT_EQ(threads.RunUpdateTasks(), 1);
    EXPECT_FALSE(hall.IsArchiveLoadPending());
    ASSERT_TRUE(hall.WaitForConstruction(kWaitMs));
    hall.UpdateStreaming(0.0f, layout.get());
    EXPECT_EQ(hall.GetState(), IRoomLayout::StateLoaded);
    EXPECT_EQ(models.live.load(), 3);
    hall.ApplyStreamRequest(StreamRequest::Unload, layout.get());
    EXPECT_EQ(models.live.load(), 0);
    layout.reset();

    // A layout that goes while its room's completion waits: the completion is withdrawn, or finds
    // no room when it runs.
    registerArchive();
    layout = MakeLayout();
    RoomOf(*layout, 10).ApplyStreamRequest(StreamRequest::LoadInBackground, layout.get());
    layout.reset();
    threads.RunUpdateTasks();
    EXPECT_EQ(models.TasksMade(), 3u);
    EXPECT_EQ(models.live.load(), 0);
    resources.UnloadRIM(u"keep_10.rim");
}

TEST_F(RoomStreamingTest, LoadNowBuildsAtOnceAndRoomsWithoutModelsOrWithFailedOnesSettle)
{
    auto layout = MakeLayout();
    CRoom& hall = RoomOf(*layout, 10);
    hall.ApplyStreamRequest(StreamRequest::LoadNow, layout.get());
    EXPECT_EQ(hall.GetState(), IRoomLayout::StateLoaded);
    EXPECT_EQ(models.builtNow, 3);
    EXPECT_EQ(models.TasksMade(), 0u);

    // No descriptions: loaded without any task.
    CRoom& bare = RoomOf(*layout, 20);
    bare.ApplyStreamRequest(StreamRequest::LoadInBackground, layout.get());
    EXPECT_EQ(bare.GetState(), IRoomLayout::StateLoaded);
    EXPECT_EQ(models.TasksMade(), 0u);
    layout->Shutdown();

    // Every model of a room failing leaves it failed, and no longer pending.
    GffNode broken;
    broken.Add(3050, std::vector<GffNode>{Model(u"broken")});
    Add("hall.rml", broken);
    auto second = MakeLayout();
    CRoom& failing = RoomOf(*second, 10);
    failing.ApplyStreamRequest(StreamRequest::LoadNow, second.get());
    EXPECT_EQ(failing.GetState(), IRoomLayout::StateFailed);
    EXPECT_FALSE(second->HasPendingRooms());
    second->Shutdown();
}

TEST_F(RoomStreamingTest, RoomsGoWithTheirTasksQueuedRunningOrNeverQueued)
{
    {
        // One worker: the first task runs (held at its gate), the other two wait in the queue.
        LayoutStreamingTest::StreamingThreads threads;
        auto layout = MakeLayout();
        RoomOf(*layout, 10).ApplyStreamRequest(StreamRequest::LoadInBackground, layout.get());
        ASSERT_TRUE(models.GetGate(0).entered.Wait(kWaitMs));
        EXPECT_EQ(threads.QueuedConstruction(), 2u);
        // The running task is let go only once the queued ones were withdrawn, so that the freed
        // worker cannot take one of them.
        std::thread opener([this, &threads] {
            while (threads.QueuedConstruction() != 0)
                std::this_thread::yield();
            models.GetGate(0).open.Set();
        });
        layout.reset();
        opener.join();
        // The queued ones were withdrawn, never built; what the running one built is gone too.
        EXPECT_EQ(models.built.load(), 1);
        EXPECT_EQ(models.live.load(), 0);
    }
    {
        // A manager that stops queues nothing: the room goes without waiting for anything.
        LayoutStreamingTest::StreamingThreads threads;
        threads.StopAll();
        auto layout = MakeLayout();
        CRoom& hall = RoomOf(*layout, 10);
        hall.ApplyStreamRequest(StreamRequest::LoadInBackground, layout.get());
        EXPECT_EQ(hall.GetState(), IRoomLayout::StateLoading);
        hall.ApplyStreamRequest(StreamRequest::Unload, layout.get());
        EXPECT_EQ(hall.GetState(), IRoomLayout::StateUnloaded);
        layout.reset();
        EXPECT_EQ(models.live.load(), 0);
    }
}

TEST_F(RoomStreamingTest, FadesEaseBetweenClassesAndAHiddenRoomIsClear)
{
    CGameObjectArray::Create();
    Client::GameLayerFactories factories;
    static ModeController* controller = nullptr;
    factories.gameModeController = [] {
        auto made = std::make_unique<ModeController>();
        controller = made.get();
        return made;
    };
    Client::RegisterGameLayerFactories(factories);
    CClientExoApp::CreateInstance();
    CClientExoApp::GetInstance()->Initialize();
    ASSERT_NE(controller, nullptr);

    auto layout = MakeLayout();
    CRoom& hall = RoomOf(*layout, 10);
    hall.ApplyStreamRequest(StreamRequest::LoadNow, layout.get());
    ASSERT_EQ(hall.GetState(), IRoomLayout::StateLoaded);
    hall.UpdateFade(0.0f);
    EXPECT_FLOAT_EQ(hall.GetOpacity(), 1.0f);

    // Class 2 in play: 1.0 to 0.7 over 0.7 s along the ease, 0.85 half way.
    hall.SetFadeTarget(2, false);
    EXPECT_FLOAT_EQ(hall.GetOpacity(), 1.0f);
    hall.UpdateFade(0.35f);
    EXPECT_NEAR(hall.GetOpacity(), 0.85f, 1e-5f);
    EXPECT_TRUE(hall.GetModel(0)->IsTranslucent());
    EXPECT_NEAR(hall.GetModel(0)->GetOpacity(), 0.85f, 1e-5f);
    hall.UpdateFade(0.35f);
    EXPECT_NEAR(hall.GetOpacity(), 0.7f, 1e-5f);

    // Hidden: 0 whatever the class; shown again, the fade value comes back on the next step.
    hall.SetShown(false);
    hall.UpdateFade(0.0f);
    EXPECT_FLOAT_EQ(hall.GetOpacity(), 0.0f);
    hall.SetShown(true);
    hall.UpdateFade(0.0f);
    EXPECT_NEAR(hall.GetOpacity(), 0.7f, 1e-5f);

    // The loading mode, or an instant change, takes the target at once.
    controller->mode = 9;
    hall.SetFadeTarget(1, false);
    EXPECT_FLOAT_EQ(hall.GetOpacity(), 0.0f);
    controller->mode = 0;
    hall.SetFadeTarget(0, true);
    EXPECT_FLOAT_EQ(hall.GetOpacity(), 1.0f);
    hall.UpdateFade(0.0f);
    EXPECT_FALSE(hall.GetModel(0)->IsTranslucent());
    layout->Shutdown();

    CClientExoApp::GetInstance()->Shutdown();
    CClientExoApp::DestroyInstance();
    Client::RegisterGameLayerFactories(Client::GameLayerFactories{});
    CGameObjectArray::Destroy();
    controller = nullptr;
}
}
