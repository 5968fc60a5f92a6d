// The area as the placed objects' area and, with the module, as owners of timed events, inside a
// game layer whose AI masters are the real ones and whose game machine runs assembled scripts.
#include "base/objects/CGameObjectArray.h"
#include "tests/support/FrozenWorldClock.h"
#include "base/time/WorldTimer.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/module/CCModule.h"
#include "script/ai/CPerFrameAIMaster.h"
#include "script/ai/CServerAIMaster.h"
#include "script/ai/GameLayerAIWorld.h"
#include "script/data/CScriptEvent.h"
#include "tests/support/FakeScriptImplementer.h"
#include "tests/support/ScriptAssembler.h"
#include "tests/support/ScriptFolder.h"
#include "world/areas/CCArea.h"
#include "world/objects/CCObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace CCAreaEventOwnersTestLocal
{
namespace
{
struct Placed final : CCObject
{
    Placed() : CCObject(GameObjectType::Placeable, InvalidObjectId) {}
    void UpdateHostility() override {}
    void AITick() override {}
};

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// What the area shows while its script runs: the calling object, the event it runs for and the
// forwarded event.
CCArea* g_watched = nullptr;

struct Recorder final : QmTest::FakeScriptImplementer
{
    explicit Recorder(CVirtualMachine* machine) : FakeScriptImplementer(machine) {}
    int32_t RunCommand(int32_t id, int32_t argumentCount) override
    {
        std::string line = "caller " + std::to_string(GetCallerId());
        if (g_watched)
        {
            const CScriptEvent* event = g_watched->GetCurrentEvent();
            line += " event " + (event ? std::to_string(event->GetEventType()) : std::string("-"));
            line += g_watched->GetForwardedEventData() ? " forwarded" : "";
        }
        Calls().push_back(line);
        return FakeScriptImplementer::RunCommand(id, argumentCount);
    }
};

class EventOwners : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Calls().clear();
        CGameObjectArray::Create();
        Client::GameLayerFactories factories;
        factories.aiMaster = [] { return std::make_unique<AI::CServerAIMaster>(World(), &QmTest::FrozenBudgetClock, nullptr); };
        factories.perFrameAI = [] { return std::make_unique<AI::CPerFrameAIMaster>(World()); };
        factories.engineCommands = [](CVirtualMachine& machine, IScriptGameLayer&) {
            return std::make_unique<Recorder>(&machine);
        };
        Client::RegisterGameLayerFactories(factories);
        CClientExoApp::CreateInstance();
        app = CClientExoApp::GetInstance();
        ASSERT_TRUE(app->Initialize());
        master = static_cast<AI::CServerAIMaster*>(app->GetAIMaster());
        perFrame = static_cast<AI::CPerFrameAIMaster*>(app->GetPerFrameAI());
        ASSERT_NE(master, nullptr);
        ASSERT_NE(perFrame, nullptr);
        QmTest::ScriptAssembler code;
        code.Int(1).Command(0, 1).Return();
        folder.Add("area_events.ncs", code.File());
    }
    void TearDown() override
    {
        g_watched = nullptr;
        master->ClearEvents();
        app->Shutdown();
        CClientExoApp::DestroyInstance();
        Client::RegisterGameLayerFactories(Client::GameLayerFactories{});
        CGameObjectArray::Destroy();
    }
    static AI::GameLayerAIWorld& World()
    {
        static AI::GameLayerAIWorld world([](CGameObject* object) -> AI::IAIObject* { return object->AsCCObject(); });
        return world;
    }
    static CScriptEvent* Event(int32_t type)
    {
        auto* event = new CScriptEvent();
        event->SetEventType(type);
        return event;
    }

    QmTest::ScriptFolder folder;
    CClientExoApp* app = nullptr;
    AI::CServerAIMaster* master = nullptr;
    AI::CPerFrameAIMaster* perFrame = nullptr;
};

TEST_F(EventOwners, APlacedObjectJoinsAndLeavesAnOpenFlatArea)
{
    CCArea area(u"field", InvalidObjectId);
    EXPECT_EQ(FindPlacementArea(area.GetId()), static_cast<IPlacementArea*>(&area));
    auto object = std::make_unique<Placed>();
    Placed other;
    const ObjectId id = object->GetId();
    object->SetTeamId(3);
    object->AddToArea(&area, Math::Vector3f(4.0f, 5.0f, 9.0f), false);
    other.AddToArea(&area, Math::Vector3f(0.0f, 0.0f, 0.0f), false);
    EXPECT_EQ(object->GetArea(), static_cast<IPlacementArea*>(&area));
    EXPECT_EQ(area.GetObjectIds(), (std::vector<ObjectId>{id, other.GetId()}));
    EXPECT_EQ(area.GetTeam(3), std::vector<ObjectId>{id});

    // The ground is flat at 0; every spot is safe, and nothing blocks.
    object->UpdateGroundCache();
    EXPECT_TRUE(object->IsGroundCacheValid());
    EXPECT_EQ(object->GetGroundHeight(), 0.0f);
    const Math::Vector3f spot(1.0f, 2.0f, 0.0f);
    EXPECT_TRUE(area.IsPositionSafe(spot, 0.5f));
    EXPECT_TRUE(area.SweepTest(spot, Math::Vector3f(), InvalidObjectId, ~0u));
    EXPECT_EQ(area.FindRoomAt(spot), nullptr);

    // Entering the world puts it on the per-frame master's update list; destruction takes it off.
    object->SetInWorld(true);
    EXPECT_EQ(perFrame->GetUpdateList(), std::vector<ObjectId>{id});
    // Rejoining keeps one entry.
    object->AddToArea(&area, Math::Vector3f(), true);
    EXPECT_EQ(area.GetObjectIds(), (std::vector<ObjectId>{other.GetId(), id}));
    object->RemoveFromArea();
    EXPECT_EQ(area.GetObjectIds(), std::vector<ObjectId>{other.GetId()});
    EXPECT_TRUE(area.GetTeam(3).empty());
    EXPECT_EQ(object->GetArea(), nullptr);
    object.reset();
    EXPECT_TRUE(perFrame->GetUpdateList().empty());
}

TEST_F(EventOwners, TheAreaRunsScriptEventsAndForwardsAndReleasesWhatIsNoScriptEvent)
{
    CCArea area(u"field", InvalidObjectId);
    area.SetEventScript(YDBase::YDString(u"area_events"));
    g_watched = &area;
    const std::string self = "caller " + std::to_string(static_cast<int32_t>(area.GetId()));

    // Through the main master's queue: the area is found by its id.
    ASSERT_EQ(master->AddEventDelayed(0, 0, 7, area.GetId(), 10, Event(4)), 1);
    master->ProcessDueEvents(true);
    // The forwarded event is only lent to the area while the forward runs.
    const std::unique_ptr<CScriptEvent> signalled(Event(5));
    area.HandleForwardedEvent(Event(21), signalled.get());
    // Typed value lists of events 8 and 19 are no script events: released, nothing runs.
    area.HandleAIEvent(8, 7, new CDataArrays(), 0, 0);
    area.HandleAIEvent(24, 7, Event(6), 0, 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{self + " event 4", self + " event 21 forwarded", self + " event 6"}));
    EXPECT_EQ(area.GetCurrentEvent(), nullptr);
    EXPECT_EQ(area.GetForwardedEventData(), nullptr);
}

TEST_F(EventOwners, ThePlacedObjectsEventListenersReachTheArea)
{
    CCArea area(u"field", InvalidObjectId);
    area.SetEventScript(YDBase::YDString(u"area_events"));
    g_watched = &area;
    Placed speaker;
    speaker.SetEventScript(YDBase::YDString(u"no_such_script"));
    speaker.AddEventListener(area.GetId(), 12);
    speaker.SignalEvent(Event(12));
    EXPECT_EQ(Calls(), std::vector<std::string>{"caller " + std::to_string(static_cast<int32_t>(area.GetId())) +
                                                " event 21 forwarded"});
}

TEST_F(EventOwners, TheMainMastersFrameStepsTheModulesAreasOncePerFrame)
{
    auto module = std::make_unique<CCModule>(YDBase::YDString(u"Single Player"));
    module->CreateAreaList(YDBase::YDString(u"no_areas"));
    app->SetModuleId(module->GetId());
    YD::WorldTimer* clock = app->GetWorldTimer();
    ASSERT_NE(clock, nullptr);

    // An empty list finishes its cycle in every step, so each step renews the module's stamp: a
    // second step in the same frame would measure 0 ms.
    clock->SetDate(3, 1000, false);
    master->Update();
    EXPECT_TRUE(module->GetWorldTimeDelta().HasTime());
    clock->SetDate(3, 1250, false);
    master->Update();
    EXPECT_EQ(module->GetWorldTimeDelta().elapsed, 250u);

    // Events addressed to the module run its event scripts; anything else it is sent is released.
    module->HandleAIEvent(19, module->GetId(), new CDataArrays(), 0, 0);
    app->SetModuleId(InvalidObjectId);
    module.reset();
}
}
}
