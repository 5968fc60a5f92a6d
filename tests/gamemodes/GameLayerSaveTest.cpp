#include "../client/GameLayerFixture.h"
#include "tests/support/FrozenWorldClock.h"

#include "base/memory/Allocation.h"
#include "world/core/CGameObject.h"
#include "client/CCPlayer.h"
#include "script/ai/CServerAIMaster.h"
#include "script/ai/GameLayerAIWorld.h"
#include "script/data/CScriptEvent.h"
#include "client/GameModeData.h"
#include "client/IGameModeController.h"
#include "client/SaveLoadProxy.h"
#include "client/module/CCModule.h"
#include "client/saves/SaveParticipants.h"
#include "gamemodes/GameMode.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/GameModeLoading.h"
#include "messages/core/MessageManager.h"
#include "messages/game/GameFlowMessages.h"
#include "script/data/CScriptEvent.h"

#include <algorithm>

namespace GameLayerSaveTestLocal
{
using namespace GameLayerTest;

namespace
{
struct Creature final : CGameObject
{
    Creature() : CGameObject(GameObjectType::Creature, InvalidObjectId) {}
};

int g_saveSteps = 0;

class GameLayerWithModes : public GameLayer
{
protected:
    Client::GameLayerFactories Factories() override
    {
        Client::GameLayerFactories factories;
        factories.gameModeController = [] { return std::make_unique<GameModeController>(); };
        factories.aiMaster = [] {
            static AI::GameLayerAIWorld world;
            return std::make_unique<AI::CServerAIMaster>(world, &QmTest::FrozenBudgetClock, nullptr);
        };
        return factories;
    }

    void TearDown() override
    {
        GetSaveParticipants() = SaveParticipants{};
        GameModeLoading::RegisterSteps(GameModeLoadingData::Save, {});
        GameLayer::TearDown();
    }

    GameModeController& Controller() { return static_cast<GameModeController&>(*app->GetGameModeController()); }

    // A running game: a module and a player creature, in the explore mode.
    void StartGame()
    {
        // The game layer owns the module object once it holds its id, and deletes it on unloading.
        auto* module = new CCModule(YDBase::YDString(u"test"));
        moduleId = module->GetId();
        // The module's unloading deletes the objects of the world, the player's creature with them.
        auto* player = new Creature();
        playerId = CGameObjectArray::Instance()->RegisterObject(InvalidObjectId, player);
        player->SetId(playerId);
        app->SetModuleId(moduleId);
        app->GetPlayer()->SetPlayerObjectId(playerId);
        // A running game has its save storage, and the save/load model saves for the hero that
        // the player's owner names.
        app->NewSaveStorage();
        GetSaveParticipants().describePlayer = [](SaveMetadataFacts& facts) {
            facts.hasCreature = true;
            facts.creatureName = u"Alda";
            return true;
        };
        Frame(0.016f);
        ASSERT_EQ(app->GetGameMode(), GameModeNumber::Explore);
    }

    ObjectId moduleId = InvalidObjectId;
    ObjectId playerId = InvalidObjectId;
};
}

TEST_F(GameLayerWithModes, RequestSaveQueuesTheLoadingModeWithASavePayloadAndThePreSaveEvent)
{
    StartGame();
    ASSERT_TRUE(app->RequestSave(3, 0, YDBase::YDString(u"copy"), YDBase::YDString(u"My Save")));
    const auto& events = static_cast<AI::CServerAIMaster*>(app->GetAIMaster())->GetQueue().GetEvents();
    ASSERT_EQ(events.size(), 1u);
    const CAIEvent& queued = *events.front();
    const auto* event = static_cast<const CScriptEvent*>(queued.GetPayload());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetEventType(), 62);
    EXPECT_EQ(event->GetCreator(), playerId);
    EXPECT_EQ(queued.GetEventId(), 10);
    EXPECT_EQ(queued.GetCaller(), playerId);
    EXPECT_EQ(queued.GetTarget(), moduleId);
    EXPECT_EQ(Controller().GetQueuedCount(), 1u);

    GameModeLoading::RegisterSteps(GameModeLoadingData::Save, {[](GameModeLoading&, float) -> int32_t {
                                       return ++g_saveSteps < 3 ? GameModeLoading::Again : GameModeLoading::Done;
                                   }});
    g_saveSteps = 0;
    Frame(0.016f);
    ASSERT_EQ(app->GetGameMode(), GameModeNumber::Loading);
    GameModeLoadingData* data = app->GetLoadingModeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetKind(), GameModeLoadingData::Save);
    EXPECT_EQ(data->values[0], 3);
    EXPECT_EQ(data->values[1], 0);
    EXPECT_EQ(Narrow(data->names[0]), "copy");
    EXPECT_EQ(Narrow(data->names[1]), "My Save");
    EXPECT_FALSE(app->GetSaveLoadProxy()->IsSavingEnabled());

    // Steps run one per frame; when they end the mode before the save comes back.
    while (!Controller().IsLoadingFinished())
        Frame(0.016f);
    EXPECT_EQ(g_saveSteps, 3);
    Frame(0.016f);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::Explore);
    EXPECT_TRUE(app->GetSaveLoadProxy()->IsSavingEnabled());
}

TEST_F(GameLayerWithModes, SaveBeforeExitWaitsForTheSaveOrReturnsAtOnceWhenRefused)
{
    // No module: the save/load model refuses, and nothing is queued.
    Frame(0.016f);
    app->SaveBeforeExit();
    EXPECT_EQ(Controller().GetQueuedCount(), 0u);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::Explore);

    StartGame();
    g_saveSteps = 0;
    GameModeLoading::RegisterSteps(GameModeLoadingData::Save, {[](GameModeLoading& mode, float seconds) -> int32_t {
                                       EXPECT_EQ(seconds, 999.0f);
                                       EXPECT_EQ(mode.GetCurrentData()->values[1], 1); // automatic
                                       return ++g_saveSteps < 5 ? GameModeLoading::Again : GameModeLoading::Done;
                                   }});
    app->SaveBeforeExit();
    EXPECT_EQ(g_saveSteps, 5);
    EXPECT_TRUE(Controller().IsLoadingFinished());
}

TEST_F(GameLayerWithModes, SaveBeforeExitEndsWhenTheSaveNeverDoes)
{
    StartGame();
    g_saveSteps = 0;
    GameModeLoading::RegisterSteps(GameModeLoadingData::Save, {[](GameModeLoading&, float) -> int32_t {
                                       ++g_saveSteps;
                                       return GameModeLoading::Again;
                                   }});
    app->SaveBeforeExit();
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::Loading);
    EXPECT_FALSE(Controller().IsLoadingFinished());
    // It was the bound that ended the wait: ten thousand updates (the first may only switch modes),
    // each of which ran the save's step once.
    EXPECT_GE(g_saveSteps, 9999);
    EXPECT_LE(g_saveSteps, 10000);
}

// A conversation or cutscene that runs until something ends it (the player's reply); it counts
// its exits and can be told to end after a number of updates.
class HeldScene final : public GameMode
{
public:
    explicit HeldScene(int32_t number) : GameMode(number, nullptr, true, false) {}
    void OnExit(int32_t next) override
    {
        ++exits;
        GameMode::OnExit(next);
    }
    void Update(float) override { ++updates; }
    bool IsFinished() const override { return endsAfter >= 0 && updates >= endsAfter; }

    int exits = 0;
    int updates = 0;
    int endsAfter = -1;
};

std::vector<int32_t> g_savedTypes;

// A save that takes three steps and records its type when it is written.
void RegisterThreeStepSave()
{
    g_saveSteps = 0;
    g_savedTypes.clear();
    GameModeLoading::RegisterSteps(GameModeLoadingData::Save, {[](GameModeLoading& mode, float) -> int32_t {
                                       if (++g_saveSteps % 3 != 0)
                                           return GameModeLoading::Again;
                                       g_savedTypes.push_back(mode.GetCurrentData()->values[1]);
                                       return GameModeLoading::Done;
                                   }});
}

// A quit while a save is asked for or already running lets that save finish, then writes its own:
// the proxy, which takes no save while one runs, would otherwise refuse the exit save and the
// quit would leave no save at all.
TEST_F(GameLayerWithModes, SaveBeforeExitLetsASaveAskedForOrRunningFinishThenWritesItsOwn)
{
    StartGame();
    for (const bool running : {false, true})
    {
        RegisterThreeStepSave();
        ASSERT_TRUE(app->RequestSave(2, 0, YDBase::YDString(), YDBase::YDString()));
        if (running)
        {
            Frame(0.016f);
            ASSERT_EQ(app->GetGameMode(), GameModeNumber::Loading);
            ASSERT_EQ(g_saveSteps, 1);
        }
        app->SaveBeforeExit();
        EXPECT_EQ(g_savedTypes, (std::vector<int32_t>{0, 1})) << "the manual save, then the automatic exit save";
        EXPECT_TRUE(Controller().IsLoadingFinished());
        // Back to the game for the next round.
        while (app->GetGameMode() != GameModeNumber::Explore)
            Frame(0.016f);
    }
}

// A conversation on screen holds a queued save back until it ends: one that ends within a few
// steps ends by itself, one that waits for the player is left, and the exit save is written.
TEST_F(GameLayerWithModes, SaveBeforeExitNeverWaitsOnAConversationThatDoesNotEnd)
{
    StartGame();
    for (const int endsAfter : {2, -1})
    {
        auto held = std::make_unique<HeldScene>(GameModeNumber::Dialog);
        HeldScene& scene = *held;
        scene.endsAfter = endsAfter;
        ASSERT_TRUE(Controller().ReplaceMode(GameModeNumber::Dialog, std::move(held)));
        Controller().SetGameMode(GameModeNumber::Dialog, 0, nullptr);
        Frame(0.016f);
        ASSERT_EQ(app->GetGameMode(), GameModeNumber::Dialog);
        EXPECT_TRUE(Controller().HoldsQueuedModes());
        RegisterThreeStepSave();
        app->SaveBeforeExit();
        EXPECT_EQ(g_savedTypes, (std::vector<int32_t>{1})) << endsAfter;
        EXPECT_EQ(scene.exits, 1) << endsAfter;
        if (endsAfter >= 0)
            EXPECT_EQ(scene.updates, endsAfter) << "it ended by itself";
        while (app->GetGameMode() != GameModeNumber::Explore)
        {
            Controller().SetGameMode(GameModeNumber::Explore, 0, nullptr);
            Frame(0.016f);
        }
    }
}

TEST_F(GameLayerWithModes, ControllerMessagesSwitchModesAndPause)
{
    Frame(0.016f);
    EXPECT_TRUE(Messages::Send(SetGameModeMessage(GameModeNumber::GUI), &Controller()));
    Frame(0.016f);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::GUI);
    // The panel pauses the game while it is up.
    EXPECT_TRUE(app->IsPaused());
    Messages::Send(UnpauseMessage(), &Controller());

    Calls().clear();
    Messages::Send(UserTogglePauseMessage(), &Controller());
    EXPECT_TRUE(app->IsPaused());
    EXPECT_TRUE(app->IsUserPaused());
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "pause VOambient"), Calls().end());
    Messages::Send(UserTogglePauseMessage(), &Controller());
    EXPECT_FALSE(app->IsPaused());
    Messages::Send(PauseMessage(), &Controller());
    EXPECT_TRUE(app->IsPaused());
    EXPECT_FALSE(app->IsUserPaused());
    Messages::Send(UnpauseMessage(), &Controller());
    EXPECT_FALSE(app->IsPaused());

    // The pre-game mode resets the save/load model.
    app->StartFirstGameMode();
    Frame(0.016f);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::Pregame);
    EXPECT_FALSE(app->GetSaveLoadProxy()->IsSavingAllowedByMode());
}

TEST_F(GameLayerWithModes, TheFrameAllocatesNothing)
{
    StartGame();
    for (int i = 0; i < 5; ++i)
        Frame(0.016f);
    uint32_t usedBefore = 0;
    uint32_t size = 0;
    if (!YDPrivate::GetPoolStatistics(&usedBefore, &size, nullptr, -1))
        GTEST_SKIP() << "the engine pools are not in use (system heap build)";
    for (int i = 0; i < 100; ++i)
        Frame(0.016f);
    uint32_t usedAfter = 0;
    ASSERT_TRUE(YDPrivate::GetPoolStatistics(&usedAfter, &size, nullptr, -1));
    EXPECT_EQ(usedAfter, usedBefore);
}

TEST_F(GameLayerWithModes, ASaveAskedForAsALoadEndsRunsInTheLoadingModeThatIsStillCurrent)
{
    StartGame();
    g_saveSteps = 0;
    GameModeLoading::RegisterSteps(GameModeLoadingData::Save, {[](GameModeLoading&, float) -> int32_t {
                                       ++g_saveSteps;
                                       return GameModeLoading::Done;
                                   }});
    ASSERT_TRUE(app->RequestSave(1, 0, YDBase::YDString(), YDBase::YDString(u"first")));
    Frame(0.016f);
    ASSERT_EQ(app->GetGameMode(), GameModeNumber::Loading);
    ASSERT_TRUE(Controller().IsLoadingFinished());

    // The loading mode hands its payload over before it leaves itself: the new work survives.
    ASSERT_TRUE(app->RequestSave(2, 0, YDBase::YDString(), YDBase::YDString(u"second")));
    Frame(0.016f);
    ASSERT_EQ(app->GetGameMode(), GameModeNumber::Loading);
    GameModeLoadingData* data = app->GetLoadingModeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->values[0], 2);
    EXPECT_EQ(g_saveSteps, 2);
}
}
