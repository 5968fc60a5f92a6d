/*
 * Runs a GameModeController inside a whole game layer and checks which mode ends up current, in
 * what order modes are left and entered, and when request payloads are deleted. A test posts
 * requests through SetGameMode or a message, then calls Frame, which is when the controller takes
 * them. Recording modes and a recording AI master write to the shared Calls() log, and Switches()
 * reads back the mode-related lines and empties it. Modes swapped in with Record have to be in
 * place before the frame that should enter them. Fixtures derived from Controller add world areas
 * and a screenshot folder with a fixed clock.
 */
#include "../client/GameLayerFixture.h"

#include "base/app/IPlatform.h"
#include "base/files/PathCategories.h"
#include "client/CCPlayer.h"
#include "client/GameModeData.h"
#include "client/IGameModeController.h"
#include "client/SaveGameGff.h"
#include "client/SaveLoadProxy.h"
#include "gamemodes/GameMode.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/GameModeLoading.h"
#include "gamemodes/GameModes.h"
#include "gamemodes/GameModeMovie.h"
#include "gamemodes/PlayerInteractionCommands.h"
#include "gamemodes/camera/CameraControllerExplore.h"
#include "gamemodes/camera/GameCamera.h"
#include "messages/game/MovementMessages.h"
#include "messages/core/MessageManager.h"
#include "messages/game/GameFlowMessages.h"
#include "script/data/CScriptEvent.h"
#include "tests/support/CreaturePropertyFake.h"
#include "world/actions/VisualEffectManager.h"
#include "world/areas/AreaDirectory.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCParty.h"
#include "world/areas/PlayerWorld.h"
#include "world/items/CCPlaceable.h"
#include "world/objects/CCCreature.h"
#include "world/core/CGameObject.h"

#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

namespace GameModeControllerTestLocal
{
using namespace GameLayerTest;

namespace
{
// The module's script events as the AI master would queue them.
struct RecordingMaster final : Client::IAIMaster
{
    // Takes ownership of the payload and treats it as a CScriptEvent whatever the event id is, so
    // a caller must not pass another payload type. A switch from mode 0 to mode 3 is logged as
    // "event60 3 0": the new mode, then the one before it.
    int32_t AddEventDelayed(int32_t, int32_t, ObjectId caller, ObjectId target, int32_t eventId, void* payload) override
    {
        std::unique_ptr<CScriptEvent> event(static_cast<CScriptEvent*>(payload));
        // The id is compared before the event is read, so a payload is only dereferenced for
        // script events, where it must not be null. Events that do not match are dropped without a
        // log line and still freed by the unique_ptr.
        if (eventId == ScriptEventId && event->GetEventType() == 60 && caller == target)
            Calls().push_back("event60 " + std::to_string(event->GetInt(0)) + " " + std::to_string(event->GetInt(1)));
        return 1;
    }
    int32_t SendEventNow(ObjectId, ObjectId, int32_t, void*) override { return 0; }
    void ProcessDueEvents(bool) override {}
    void ClearEvents() override {}
    void Update() override {}
    void TraceScript(const YDBase::YDString&) override {}
    int32_t DeclareSaveStruct(GFF4Document&) override { return 0; }
    void SaveEvents(const GFF4Struct&) override {}
    int32_t LoadEvents(const GFF4Struct&) override { return 0; }
};

// A mode whose answers the test sets and whose entries and exits it reads.
class RecordingMode final : public GameMode
{
public:
    RecordingMode(int32_t number, bool base) : GameMode(number, nullptr, false, false), base(base) {}

    // The payload is released even when `accepts` is false, so the refused path goes through the
    // same release as the accepted one.
    bool SetData(GameModeData& data) override
    {
        Calls().push_back("data " + std::to_string(GetNumber()));
        data.Release();
        return accepts;
    }
    void OnEnter() override
    {
        GameMode::OnEnter();
        Calls().push_back("enter " + std::to_string(GetNumber()));
    }
    // The log line is written before the hook runs, so whatever the hook causes appears after this
    // exit. `next` is the mode aimed at when the exit began; a request made by the hook can still
    // change which mode is entered.
    void OnExit(int32_t next) override
    {
        Calls().push_back("exit " + std::to_string(GetNumber()) + " for " + std::to_string(next));
        if (onExit)
            onExit();
        GameMode::OnExit(next);
    }
    // Does nothing, so a recorded mode never ends by itself; it stays unfinished until the test
    // sets `finished`.
    void Update(float) override {}
    bool NeedsData() const override { return needsData; }
    bool IsBaseMode() const override { return base; }
    bool IsFinished() const override { return finished; }
    bool YieldsToQueuedMode() const override { return yields; }
    int16_t GetSubState() const override { return subState; }
    bool ChooseResponse(int32_t response) override
    {
        Calls().push_back("response " + std::to_string(response));
        return true;
    }

    bool base;
    bool needsData = false;
    bool accepts = true;
    bool finished = false;
    bool yields = false;
    int16_t subState = 0;
    // Runs in the middle of OnExit, which lets a test post a request while the controller is
    // switching. Empty by default, hence the check before the call.
    std::function<void()> onExit;
};

// A payload that counts its deletions and the releases of what it owns.
int g_payloadsDeleted = 0;
// Counted apart from the payload, because a payload could be deleted once while the conversation
// it owned leaks or is freed elsewhere.
int g_conversationsFreed = 0;

struct CountedConversation final : GameModeDialogData::Conversation
{
    ~CountedConversation() override { ++g_conversationsFreed; }
};

// Deleting one of these raises both counters by one if it still owns its conversation: this
// destructor counts first, then the base part lets the conversation go.
struct CountedPayload final : GameModeDialogData
{
    CountedPayload() : GameModeDialogData(0, std::make_unique<CountedConversation>()) {}
    ~CountedPayload() override { ++g_payloadsDeleted; }
};

struct ModuleObject final : CGameObject
{
    ModuleObject() : CGameObject(GameObjectType::Module, InvalidObjectId) {}
};

// Returns an owning raw pointer, since SetGameMode takes its payload that way; a result that is
// not handed on leaks.
GameModeLoadingData* LoadingOf(int16_t kind, const char16_t* name)
{
    auto* data = new GameModeLoadingData(kind);
    data->names.Add(YDBase::YDString(name));
    return data;
}

// The fixture pairs the real controller with the recording master, so switches are decided by
// production code and only their traces are faked.
class Controller : public GameLayer
{
protected:
    Client::GameLayerFactories Factories() override
    {
        Client::GameLayerFactories factories;
        factories.gameModeController = [] { return std::make_unique<GameModeController>(); };
        factories.aiMaster = [] { return std::make_unique<RecordingMaster>(); };
        return factories;
    }

    // The base SetUp comes first because `app` is used below. The counters are globals that
    // outlive a test, so they start again from zero here.
    void SetUp() override
    {
        GameLayer::SetUp();
        g_payloadsDeleted = 0;
        g_conversationsFreed = 0;
        // The module hears of every switch. The game layer owns the module object once it holds
        // its id.
        auto* module = new ModuleObject();
        moduleId = CGameObjectArray::Instance()->RegisterObject(InvalidObjectId, module);
        // The object was built with InvalidObjectId; the array hands out the real id, which has to
        // be written back so that object and array agree.
        module->SetId(moduleId);
        app->SetModuleId(moduleId);
    }

    // Tests pass graphics and input objects that are locals of the test body, and those are gone
    // by the time this runs. Putting the inherited `graphics` back, with no input, keeps the
    // shutdown from calling through dead pointers.
    void TearDown() override
    {
        // The game layer's shutdown still calls the services.
        Use(graphics, nullptr);
        GameLayer::TearDown();
    }

    // The cast is valid because Factories() creates exactly this controller type.
    GameModeController& Modes() { return static_cast<GameModeController&>(*app->GetGameModeController()); }

    // Replaces the mode for `number` and returns a reference to an object the controller now owns.
    // The reference is taken before the move, and it must not be used once the same number is
    // replaced again or the controller is gone.
    RecordingMode& Record(int32_t number, bool base)
    {
        auto mode = std::make_unique<RecordingMode>(number, base);
        RecordingMode& kept = *mode;
        EXPECT_TRUE(Modes().ReplaceMode(number, std::move(mode)));
        return kept;
    }

    // Returns the mode-related lines since the last call, but clears the whole log, other lines
    // included. Tests also call it and ignore the result, to drop the lines of their preparation.
    std::vector<std::string> Switches()
    {
        std::vector<std::string> out;
        for (const std::string& call : Calls())
        {
            // rfind with position 0 can only match at the start of the string, so this is a prefix
            // test; "response 2" is left out, for instance.
            if (call.rfind("enter", 0) == 0 || call.rfind("exit", 0) == 0 || call.rfind("event60", 0) == 0 ||
                call.rfind("data", 0) == 0)
                out.push_back(call);
        }
        Calls().clear();
        return out;
    }

    struct CursorInput final : Ydrin::IInputSystem
    {
        void GetActionPoint(int32_t action, int32_t& x, int32_t& y) override
        {
            // Only the cursor action yields a usable x; y stays fixed, so a test moves the cursor
            // by changing `cursorX` alone.
            x = action == CursorPositionAction ? cursorX : -1;
            y = 7;
        }
        int32_t cursorX = 5;
    } input;
    ObjectId moduleId = InvalidObjectId;
};
}

TEST_F(Controller, BaseModesReplaceThePendingRequestWhileAnOverlayRuns)
{
    Record(GameModeNumber::Explore, true);
    Record(GameModeNumber::FlyCam, true);
    RecordingMode& gui = Record(GameModeNumber::GUI, false);
    Frame(0.016f);
    // No mode ran before the first frame, so nothing exits and the event names -1 as the previous
    // mode.
    EXPECT_EQ(Switches(), (std::vector<std::string>{"enter 0", "event60 0 -1"}));

    Modes().SetGameMode(GameModeNumber::GUI, 0, nullptr);
    Frame(0.016f);
    EXPECT_EQ(Switches(), (std::vector<std::string>{"exit 0 for 3", "enter 3", "event60 3 0"}));

    // The unfinished overlay holds: the base modes only replace one another in `pending`.
    Modes().SetGameMode(GameModeNumber::Combat, 0, nullptr);
    // FlyCam overwrites Combat in the single pending slot. Combat is therefore never entered: once
    // the interface ends, the log goes straight from "exit 3" to "enter 6".
    Modes().SetGameMode(GameModeNumber::FlyCam, 0, nullptr);
    Frame(0.016f);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::GUI);
    EXPECT_EQ(Modes().GetPendingMode(), GameModeNumber::FlyCam);
    // A pending mode alone is not a pending switch. The answer turns true as soon as the overlay
    // reports that it is finished, without a frame in between.
    EXPECT_FALSE(Modes().HasPendingSwitch());

    gui.finished = true;
    EXPECT_TRUE(Modes().HasPendingSwitch());
    Frame(0.016f);
    EXPECT_EQ(Switches(), (std::vector<std::string>{"exit 3 for 6", "enter 6", "event60 6 3"}));
    EXPECT_EQ(Modes().GetPreviousGameMode(), GameModeNumber::GUI);
    // Asked for while the interface ran.
    EXPECT_EQ(Modes().GetCurrentRequestedFrom(), GameModeNumber::GUI);
    EXPECT_EQ(Modes().GetIntByName(YDBase::YDString(u"CurrentGameMode")), GameModeNumber::FlyCam);

    // The pending request was used up: nothing more happens.
    Frame(0.016f);
    EXPECT_TRUE(Switches().empty());
}

// Constructing a controller installs its own PlayerInteraction and destroying it puts the previous
// one back, so controllers that overlap have to be nested like scopes.
TEST_F(Controller, ThePlayersOrdersAreTheControllersForItsLifeAndRepliesGoToTheDialogMode)
{
    PlayerInteraction* installed = &PlayerInteraction::Get();
    EXPECT_NE(dynamic_cast<PlayerInteractionCommands*>(installed), nullptr);
    {
        GameModeController second;
        EXPECT_NE(&PlayerInteraction::Get(), installed);
    }
    EXPECT_EQ(&PlayerInteraction::Get(), installed) << "the one before comes back";

    Record(GameModeNumber::Dialog, false);
    Frame(0.016f);
    Calls().clear();
    EXPECT_FALSE(PlayerInteraction::Get().ChooseResponse(2)) << "no conversation runs";
    Modes().SetGameMode(GameModeNumber::Dialog, 0, nullptr);
    Frame(0.016f);
    ASSERT_EQ(app->GetGameMode(), GameModeNumber::Dialog);
    // Drops the lines written when the dialog mode was entered, since the comparison below is
    // against the complete log.
    Calls().clear();
    EXPECT_TRUE(PlayerInteraction::Get().ChooseResponse(2));
    EXPECT_EQ(Calls(), std::vector<std::string>{"response 2"});
}

TEST_F(Controller, ValueZeroForTheRunningModeIsANoOpAndValueOneReentersIt)
{
    Frame(0.016f);
    // Combat is replaced while Explore is current, so the running mode is not swapped out from
    // under the controller.
    Record(GameModeNumber::Combat, true);
    Modes().SetGameMode(GameModeNumber::Combat, 0, nullptr);
    Frame(0.016f);
    Switches();

    Modes().SetGameMode(GameModeNumber::Combat, 0, nullptr);
    Frame(0.016f);
    EXPECT_TRUE(Switches().empty());

    // Value 1 forces a full exit and entry of the same mode, which is why both the exit target and
    // the event's two numbers are 1.
    Modes().SetGameMode(GameModeNumber::Combat, 1, nullptr);
    Frame(0.016f);
    EXPECT_EQ(Switches(), (std::vector<std::string>{"exit 1 for 1", "enter 1", "event60 1 1"}));
    EXPECT_EQ(Modes().GetCurrentValue(), 1);
    // The value must be used up by the switch it caused; if it still counted on the next frame,
    // the mode would be entered again each frame.
    Frame(0.016f);
    EXPECT_TRUE(Switches().empty());
}

TEST_F(Controller, OverlaysRunFirstInFirstOutAndANewerAreaMoveTakesTheOlderOnesPlace)
{
    Frame(0.016f);
    RecordingMode& dialog = Record(GameModeNumber::Dialog, false);
    RecordingMode& chargen = Record(GameModeNumber::CharGen, false);
    RecordingMode& loading = Record(GameModeNumber::Loading, false);
    loading.needsData = true;
    // A recording mode does not derive its sub-state from the payload, so it is set by hand. This
    // is the value that marks the load as something other than a save when the mode is entered.
    loading.subState = GameModeLoadingData::AreaTransition;
    Modes().SetGameMode(GameModeNumber::Dialog, 0, nullptr);
    Frame(0.016f);
    Switches();

    Modes().SetGameMode(GameModeNumber::Loading, 0, LoadingOf(GameModeLoadingData::AreaTransition, u"first"));
    Modes().SetGameMode(GameModeNumber::CharGen, 0, nullptr);
    // Both transition kinds count as area moves, so this request replaces the first one in its
    // slot instead of joining the end. The queue goes from Loading, CharGen to Loading, CharGen,
    // and the count stays at 2.
    Modes().SetGameMode(GameModeNumber::Loading, 0, LoadingOf(GameModeLoadingData::UndecidedTransition, u"second"));
    EXPECT_EQ(Modes().GetQueuedCount(), 2u);
    EXPECT_TRUE(Modes().IsLoadingQueued());

    dialog.finished = true;
    // The payload is offered before the old mode is left, so "data 9" precedes "exit 4". A mode
    // can thus refuse its data before anything has been torn down.
    Frame(0.016f);
    // The area move kept the first place.
    EXPECT_EQ(Switches(), (std::vector<std::string>{"data 9", "exit 4 for 9", "enter 9", "event60 9 4"}));
    // A load that is not a save empties the queue.
    EXPECT_EQ(Modes().GetQueuedCount(), 0u);
    loading.finished = true;
    chargen.finished = true;
    // With the load finished and the queue empty, the controller falls back to the base mode. A
    // CharGen request that had survived would be entered here instead of Explore.
    Frame(0.016f);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::Explore);
}

TEST_F(Controller, PregameAndLoadsEmptyTheQueueButASaveKeepsIt)
{
    struct Case
    {
        // Each row names the mode entered a second time, the sub-state it reports, and how many
        // requests remain queued after that entry.
        int32_t mode;
        int16_t subState;
        size_t queuedAfter;
    };
    const Case cases[] = {
        {GameModeNumber::Pregame, 0, 0},
        {GameModeNumber::Loading, GameModeLoadingData::LoadSave, 0},
        {GameModeNumber::Loading, GameModeLoadingData::Save, 1},
    };
    Frame(0.016f);
    for (const Case& c : cases)
    {
        // Recorded anew in each round, so that the flags of the round before do not carry over;
        // Loading is used by two of the rows.
        RecordingMode& mode = Record(c.mode, false);
        mode.subState = c.subState;
        // Lets the queued movie take over although this overlay never reports that it is finished;
        // otherwise the queue would be held.
        mode.yields = true;
        RecordingMode& movie = Record(GameModeNumber::Movie, false);
        Modes().SetGameMode(c.mode, 0, nullptr);
        Frame(0.016f);
        ASSERT_EQ(app->GetGameMode(), c.mode);
        // Queued behind the running overlay, which yields: the movie enters; the one queued after
        // it meets the next entry of `c.mode`.
        Modes().SetGameMode(GameModeNumber::Movie, 0, nullptr);
        Modes().SetGameMode(c.mode, 1, nullptr);
        Modes().SetGameMode(GameModeNumber::Movie, 0, nullptr);
        Frame(0.016f);
        ASSERT_EQ(app->GetGameMode(), GameModeNumber::Movie);
        movie.finished = true;
        // The movie ends and `c.mode` is entered with one more movie still queued. That last
        // request is what the count measures: 0 when the entry emptied the queue, 1 when a save
        // kept it.
        Frame(0.016f);
        ASSERT_EQ(app->GetGameMode(), c.mode);
        EXPECT_EQ(Modes().GetQueuedCount(), c.queuedAfter) << c.mode << "/" << c.subState;
        // The mode never finishes, and in the save row a movie is still queued, so the round is
        // cleared by force. With no mode left, Explore has to be asked for explicitly.
        Modes().ExitAllModes();
        Modes().SetGameMode(GameModeNumber::Explore, 0, nullptr);
        Frame(0.016f);
    }
}

TEST_F(Controller, AQueuedRequestWinsOverThePendingBaseModeAndExitHearsTheFirstTarget)
{
    RecordingMode& explore = Record(GameModeNumber::Explore, true);
    Record(GameModeNumber::Combat, true);
    Record(GameModeNumber::Movie, false);
    Frame(0.016f);
    // Leaving explore asks for a movie: it is taken in the same frame, in combat's place.
    explore.onExit = [this] { Modes().SetGameMode(GameModeNumber::Movie, 0, nullptr); };
    Switches();
    Modes().SetGameMode(GameModeNumber::Combat, 0, nullptr);
    Frame(0.016f);
    // Explore hears 1 because Combat was the target when its exit began. The hook then queues the
    // movie, which is entered directly, so neither "enter 1" nor an event for Combat appears.
    EXPECT_EQ(Switches(), (std::vector<std::string>{"exit 0 for 1", "enter 10", "event60 10 0"}));
    // Combat was passed over, not dropped: it stays pending behind the movie.
    EXPECT_EQ(Modes().GetPendingMode(), GameModeNumber::Combat);
}

TEST_F(Controller, EveryPathOfAPayloadDeletesItOnce)
{
    Frame(0.016f);
    RecordingMode& dialog = Record(GameModeNumber::Dialog, false);
    dialog.needsData = true;
    RecordingMode& gui = Record(GameModeNumber::GUI, false);

    // Expects exactly one more deletion than before the step: an unchanged count means a leak, and
    // two more would mean a double release.
    const auto expectOneMore = [](int before, const char* path) {
        EXPECT_EQ(g_payloadsDeleted, before + 1) << path;
        EXPECT_EQ(g_conversationsFreed, before + 1) << path;
    };

    int before = g_payloadsDeleted;
    // No frame is run for this path or the next: a request whose payload cannot be used frees it
    // inside SetGameMode.
    Modes().SetGameMode(GameModeNumber::Count, 0, new CountedPayload());
    expectOneMore(before, "out of range");

    before = g_payloadsDeleted;
    Modes().SetGameMode(GameModeNumber::Explore, 0, new CountedPayload());
    expectOneMore(before, "base mode");

    before = g_payloadsDeleted;
    // The recording mode releases the payload in SetData, so the count has already risen by the
    // time the mode is current.
    Modes().SetGameMode(GameModeNumber::Dialog, 0, new CountedPayload());
    Frame(0.016f);
    ASSERT_EQ(app->GetGameMode(), GameModeNumber::Dialog);
    expectOneMore(before, "applied");

    before = g_payloadsDeleted;
    dialog.finished = true;
    // Dialog is already running and the value is 0, so this request does nothing and its payload
    // has to be freed on the way. The GUI request behind it is taken in the same frame.
    Modes().SetGameMode(GameModeNumber::Dialog, 0, new CountedPayload());
    Modes().SetGameMode(GameModeNumber::GUI, 0, nullptr);
    Frame(0.016f);
    ASSERT_EQ(app->GetGameMode(), GameModeNumber::GUI);
    expectOneMore(before, "no-op");

    before = g_payloadsDeleted;
    dialog.accepts = false;
    // The interface must be finished for the queued conversation to be tried at all. The mode then
    // refuses its data, and the controller ends up in Explore instead of staying in the interface.
    gui.finished = true;
    Modes().SetGameMode(GameModeNumber::Dialog, 0, new CountedPayload());
    Frame(0.016f);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::Explore);
    expectOneMore(before, "refused");

    before = g_payloadsDeleted;
    // From here on `dialog` refers to the mode that was replaced and must not be touched.
    Modes().ReplaceMode(GameModeNumber::Dialog, std::make_unique<GameModeDialogPlaceholder>(nullptr));
    Modes().SetGameMode(GameModeNumber::Dialog, 0, new CountedPayload());
    Frame(0.016f);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::Explore);
    expectOneMore(before, "placeholder");

    before = g_payloadsDeleted;
    // An unfinished interface holds the conversation in the queue, so the shutdown meets a payload
    // that no mode has received.
    gui.finished = false;
    Modes().SetGameMode(GameModeNumber::GUI, 0, nullptr);
    Frame(0.016f);
    Modes().SetGameMode(GameModeNumber::Dialog, 0, new CountedPayload());
    Modes().Shutdown();
    expectOneMore(before, "shutdown");
    EXPECT_EQ(Modes().GetCurrentGameMode(), GameModeNumber::None);
}

TEST_F(Controller, ExitAllModesLeavesNoModeEvenAnUnfinishedOverlay)
{
    Frame(0.016f);
    Record(GameModeNumber::Movie, false);
    Modes().SetGameMode(GameModeNumber::Movie, 0, nullptr);
    Frame(0.016f);
    Switches();
    Modes().SetGameMode(GameModeNumber::CharGen, 0, nullptr);
    // Acts at once, without waiting for a frame or for the overlay to finish. The CharGen request
    // is discarded with the rest, so no entry follows the exit.
    Modes().ExitAllModes();
    EXPECT_EQ(Switches(), (std::vector<std::string>{"exit 10 for -1"}));
    EXPECT_EQ(Modes().GetCurrentMode(), nullptr);
    EXPECT_EQ(Modes().GetCurrentGameMode(), GameModeNumber::None);
    EXPECT_EQ(Modes().GetQueuedCount(), 0u);
    EXPECT_EQ(app->GetActiveCamera(), nullptr);
    // The controller does not return to a base mode on its own after this; it stays without a mode
    // until one is asked for.
    Frame(0.016f);
    EXPECT_EQ(Modes().GetCurrentGameMode(), GameModeNumber::None);
}

TEST_F(Controller, AShakeTheWorldAsksForStartsOnTheRigOnlyWhileAModeRuns)
{
    // The world asks through its visual effect manager, in milliseconds.
    WorldVisualEffectManager visuals;
    // Asked for before any mode runs, this shake is dropped and not kept for later, which is why
    // the rig still reports a duration of 0.
    visuals.ShakeCamera(1500, 1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(Modes().GetCameraRig().GetShake().duration, 0.0f) << "no mode runs before the first frame";

    Frame(0.016f);
    visuals.ShakeCamera(1500, 1.0f, 2.0f, 3.0f, 4.0f);
    visuals.ShakeCamera(500, 0.5f, 0.0f, 0.0f, 0.0f);
    // A reference to the rig's own shake, read after both requests. 1500 milliseconds arrive as
    // 1.5 seconds; had the second request won, the duration would be 0.5.
    const CameraShake& shake = Modes().GetCameraRig().GetShake();
    EXPECT_FLOAT_EQ(shake.duration, 1.5f) << "the second shake is refused while the first runs";
    EXPECT_EQ((std::vector<float>{shake.xFrequency, shake.yFrequency, shake.xAmplitude, shake.yAmplitude}),
              (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));

    // The frame's pose carries the offset; the game layer tilts the scene camera by it.
    Frame(0.1f);
    // Together with the frame above, 0.2 seconds have passed, well within the 1.5 seconds of the
    // shake, so it is still running when the pose is read.
    Frame(0.1f);
    const CameraPose* pose = app->GetActiveCamera();
    ASSERT_NE(pose, nullptr);
    // Without this check the comparison below would also pass if both offsets were zero.
    EXPECT_NE(pose->offsets[0], 0.0f);
    EXPECT_EQ(pose->offsets[0], Modes().GetCameraRig().GetShakeOffset().x);
    EXPECT_EQ(pose->offsets[1], Modes().GetCameraRig().GetShakeOffset().y);
}

TEST_F(Controller, TheWalkingPlayerEasesTheCameraOutsideCombatAndARefusedStepEndsTheEase)
{
    Frame(0.016f);
    GameCamera& rig = Modes().GetCameraRig();
    Modes().RequestCameraFollowEase(0.5f);
    EXPECT_FLOAT_EQ(rig.yawFollowDelay, 0.5f);
    // Stands in for an ease that has partly run down; a restart would bring 0.5 back.
    rig.yawFollowDelay = 0.2f;
    Modes().RequestCameraFollowEase(0.5f);
    EXPECT_FLOAT_EQ(rig.yawFollowDelay, 0.2f) << "an ease that runs is not restarted";
    // A negative value is the exception to the rule that a running ease is left alone: it replaces
    // the 0.2 and ends the ease.
    Modes().RequestCameraFollowEase(-1.0f);
    EXPECT_FLOAT_EQ(rig.yawFollowDelay, -1.0f);

    Modes().SetGameMode(GameModeNumber::Combat, 0, nullptr);
    Frame(0.016f);
    ASSERT_EQ(Modes().GetCurrentGameMode(), GameModeNumber::Combat);
    Modes().RequestCameraFollowEase(0.5f);
    EXPECT_FALSE(rig.IsYawFollowDelayRunning()) << "the combat camera does not follow the walk";
}

TEST_F(Controller, OnlyTheCombatModeGivesPartyMembersOffTheScreenTheirIndicators)
{
    // Asked through the const interface, so the query has to work for callers that know nothing of
    // the concrete controller.
    const IGameModeController& asked = Modes();
    EXPECT_FALSE(asked.ShowsPartyOffscreenIndicators()) << "no mode runs yet";
    // Explore comes both before and after Combat, so the answer has to switch off again and not
    // merely switch on once.
    const struct
    {
        int32_t mode;
        bool shows;
    } cases[] = {{GameModeNumber::Explore, false}, {GameModeNumber::Combat, true}, {GameModeNumber::Explore, false}};
    Frame(0.016f);
    for (const auto& c : cases)
    {
        Modes().SetGameMode(c.mode, 0, nullptr);
        Frame(0.016f);
        ASSERT_EQ(Modes().GetCurrentGameMode(), c.mode);
        EXPECT_EQ(asked.ShowsPartyOffscreenIndicators(), c.shows) << c.mode;
    }
}

TEST_F(Controller, TheSceneCameraTakesTheRigsPoseAndItsZoomOnlyWhileAnOrbitRunsOutsideTheSceneModes)
{
    struct SceneCamera final : Ydrin::IGraphicsInternal
    {
        bool HasActiveCamera() const override { return true; }
        void SetActiveCameraView(const Math::Vector3f& at, const Math::Quaternion&, float fovRadians,
                                 const float (&)[4]) override
        {
            position = at;
            fieldOfView = fovRadians;
        }
        // Keeps each value instead of the last one, so the test can tell "nothing was sent" from
        // "the same value was sent again".
        void SetActiveCameraScalar(float value) override { scalars.push_back(value); }
        Math::Vector3f position;
        float fieldOfView = 0.0f;
        std::vector<float> scalars;
    } scene;
    Use(scene, nullptr);

    Frame(0.016f);
    // The fixed camera leaves the rig to the test; the explore camera would steer its orbit.
    Modes().SetGameMode(GameModeNumber::Fixed, 0, nullptr);
    Frame(0.016f);
    // Drops what the earlier frames sent, so the list starts with the orbit's first value.
    scene.scalars.clear();
    GameCamera& rig = Modes().GetCameraRig();
    const Math::Vector3f origin(0, 0, 0);
    rig.position = {5, 0, 0};
    rig.zoom = 0.25f;
    // Set in degrees; the scene camera receives radians, so 45 becomes about 0.785.
    rig.fov = 45.0f;
    rig.StartOrbit(InvalidObjectId, origin, 5.0f, 5.0f, 1.5707964f, &origin);
    Frame(0.016f);
    // The zoom is handed over inverted: 1 - 0.25 = 0.75.
    EXPECT_EQ(scene.scalars, (std::vector<float>{0.75f}));
    EXPECT_NEAR(scene.position.x, 5.0f, 1e-4f);
    EXPECT_FLOAT_EQ(scene.fieldOfView, 45.0f * 0.01745328f);

    rig.ClearBehaviours();
    Frame(0.016f);
    EXPECT_EQ(scene.scalars.size(), 1u) << "no orbit, no zoom value";

    Record(GameModeNumber::Dialog, false);
    Modes().SetGameMode(GameModeNumber::Dialog, 0, nullptr);
    // No orbit runs here, yet a value is sent: a conversation hands over 0 on its own account,
    // while the fixed camera without an orbit sent nothing.
    Frame(0.016f);
    EXPECT_EQ(scene.scalars, (std::vector<float>{0.75f, 0.0f})) << "conversations and cutscenes hand 0";
}

TEST_F(Controller, ModesOutsideTheTableAreRefusedWithOneLogLine)
{
    Frame(0.016f);
    // Send returns true even for a number outside the table: the message counts as handled. The
    // refusal shows only in that Explore keeps running and the queue stays empty.
    EXPECT_TRUE(Messages::Send(SetGameModeMessage(42), &Modes()));
    EXPECT_TRUE(Messages::Send(SetGameModeMessage(-2), &Modes()));
    Frame(0.016f);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::Explore);
    EXPECT_EQ(Modes().GetQueuedCount(), 0u);
}

TEST_F(Controller, TheSceneFadeFollowsTheEasedCurveAndResetKeepsTheLevel)
{
    Frame(0.016f);
    // With true the level runs from 1 down to 0, with false from 0 up to 1.
    Modes().StartSceneFade(true, 1.0f, true);
    EXPECT_TRUE(Modes().HasSceneFadeChanged());
    Frame(0.25f);
    // The level follows a sine ease, not a straight line. A quarter of the way through, sin(-π/4)
    // is about -0.707, which gives 1 - 0.146 = 0.854 where a linear fade would give 0.75; at the
    // halfway point both give 0.5.
    const float quarter = 1.0f - (std::sin(0.25f * 3.1415927f - 3.1415927f / 2.0f) + 1.0f) / 2.0f;
    EXPECT_NEAR(Modes().GetSceneFadeLevel(), quarter, 1e-5f);
    Frame(0.25f);
    EXPECT_NEAR(Modes().GetSceneFadeLevel(), 0.5f, 1e-5f);
    // Far more time than the fade has left: the level has to stop at 0 and the fade has to end,
    // not run on along the sine.
    Frame(2.0f);
    EXPECT_FLOAT_EQ(Modes().GetSceneFadeLevel(), 0.0f);
    EXPECT_FALSE(Modes().GetSceneFade().active);

    // A length of zero or less jumps to the end level on the next frame, even when that frame
    // lasts no time at all. No division by the length may reach the result.
    for (const float seconds : {0.0f, -1.0f})
    {
        Modes().StartSceneFade(false, seconds, false);
        Frame(0.0f);
        EXPECT_FLOAT_EQ(Modes().GetSceneFadeLevel(), 1.0f);
        Modes().StartSceneFade(true, seconds, false);
        Frame(0.0f);
        EXPECT_FLOAT_EQ(Modes().GetSceneFadeLevel(), 0.0f);
    }

    // Half of this fade brings the level to 0.5. Resetting with false shows 1, and resetting with
    // true brings 0.5 back; the frames between do not move it on, so the reset has also stopped
    // the fade.
    Modes().StartSceneFade(false, 1.0f, false);
    Frame(0.5f);
    Modes().ResetSceneFade(false);
    Frame(0.016f);
    EXPECT_FLOAT_EQ(Modes().GetSceneFadeLevel(), 1.0f);
    Modes().ResetSceneFade(true);
    Frame(0.016f);
    EXPECT_NEAR(Modes().GetSceneFadeLevel(), 0.5f, 1e-5f);
}

namespace
{
// The controller with the world's areas, so that the player's area is found.
class SceneFadeDoors : public Controller
{
protected:
    Client::GameLayerFactories Factories() override
    {
        Client::GameLayerFactories factories = Controller::Factories();
        factories.areas = []() -> Client::IAreaDirectory* {
            // Static because the factory returns a plain pointer: the directory has to outlive the
            // layer that uses it, and it is shared by all layers built in this process.
            static AreaDirectory directory;
            return &directory;
        };
        return factories;
    }
};

// Links the door both ways: the door stores the area's id, and the area lists the door's id. The
// caller owns the door and has to remove it from the area before the door is destroyed.
std::unique_ptr<CCPlaceable> DoorIn(CCArea& area)
{
    auto door = std::make_unique<CCPlaceable>(InvalidObjectId);
    door->SetBaseType(CCPlaceable::DoorBaseType);
    door->SetAreaId(area.GetId());
    area.AddObject(door->GetId(), false);
    return door;
}
}

// Resetting the scene fade makes the doors of the player's area show whole while a conversation
// or cutscene runs, and gives them their faded look back when the scene is restored.
TEST_F(SceneFadeDoors, TheResetRefreshesTheDoorsOfThePlayersAreaForTheRunningMode)
{
    CCArea area(YDBase::YDString(u"doors"), InvalidObjectId);
    CCArea elsewhere(YDBase::YDString(u"elsewhere"), InvalidObjectId);
    CCCreature player(InvalidObjectId);
    // The player's own area id decides which area is refreshed, so it has to be set as well as the
    // entry in the area's object list.
    player.SetAreaId(area.GetId());
    area.AddObject(player.GetId(), false);
    app->GetPlayer()->SetPlayerObjectId(player.GetId());
    const std::unique_ptr<CCPlaceable> door = DoorIn(area);
    const std::unique_ptr<CCPlaceable> otherDoor = DoorIn(elsewhere);
    Record(GameModeNumber::Cutscene, false);
    Record(GameModeNumber::Dialog, false);

    const struct
    {
        int32_t mode;
        bool restore;
        float opacity;
    } cases[] = {
        {GameModeNumber::Explore, false, 0.6f},
        {GameModeNumber::Cutscene, false, 1.0f},
        {GameModeNumber::Cutscene, true, 0.6f},
        {GameModeNumber::Dialog, false, 1.0f},
        {GameModeNumber::Dialog, true, 0.6f},
    };
    for (const auto& c : cases)
    {
        // The recorded overlays never finish, so each round leaves them by force. Starting from no
        // mode also lets the same mode be entered in two rows running.
        Modes().ExitAllModes();
        Modes().SetGameMode(c.mode, 1, nullptr);
        Frame(0.016f);
        ASSERT_EQ(app->GetGameMode(), c.mode);
        // 0.25 is neither the faded 0.6 nor the whole 1.0, so a door that was not refreshed cannot
        // pass for one that was.
        door->SetOpacity(0.25f);
        otherDoor->SetOpacity(0.25f);
        Modes().ResetSceneFade(c.restore);
        EXPECT_FLOAT_EQ(door->GetOpacity(), c.opacity) << c.mode << " " << c.restore;
        EXPECT_FLOAT_EQ(otherDoor->GetOpacity(), 0.25f) << "another area's door is left alone";
    }
    Modes().ExitAllModes();
    // Locals are destroyed in reverse order, so the player and the doors go before the areas; the
    // areas have to let go of their ids first.
    area.RemoveObject(player.GetId());
    area.RemoveObject(door->GetId());
    elsewhere.RemoveObject(otherDoor->GetId());
}

TEST_F(Controller, ModeTimesCrossTheTickWrapAndAreReportedOnce)
{
    // The table is shared by all modes and is not tied to one controller, so times left by earlier
    // tests are wiped first.
    GameMode::GetTimeTable().milliseconds.fill(0);
    TickNow() = 0xFFFFFF00u;
    Frame(0.016f);
    Record(GameModeNumber::Combat, true);
    // The tick counter has passed its 32-bit end: 0x00000100 - 0xFFFFFF00 wraps to 0x200, so
    // Explore is credited with 512 milliseconds and not with a huge or negative time.
    TickNow() = 0x00000100u;
    Modes().SetGameMode(GameModeNumber::Combat, 0, nullptr);
    Frame(0.016f);
    EXPECT_EQ(GameMode::GetTimeTable().milliseconds[GameModeNumber::Explore], 0x200u);

    // Chosen to show that seconds are cut off, not rounded: 61999 milliseconds are reported as 61.
    GameMode::GetTimeTable().milliseconds[GameModeNumber::Explore] = 61999;
    GameMode::GetTimeTable().milliseconds[GameModeNumber::Dialog] = 3000;
    // This mode has no line in the report, but its time must be cleared along with the others, as
    // the loop at the end checks.
    GameMode::GetTimeTable().milliseconds[GameModeNumber::Dead] = 5000;
    Calls().clear();
    app->GetGameModeController()->SendPlayTimeTelemetry();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"telemetry GAME/TIDL Explore_61", "telemetry GAME/TIDL Combat_0",
                                                 "telemetry GAME/TIDL Dialog_3", "telemetry GAME/TIDL Cutscene_0",
                                                 "telemetry GAME/TIDL Chargen_0", "telemetry GAME/TIDL PartyPick_0"}));
    for (const uint32_t counted : GameMode::GetTimeTable().milliseconds)
        EXPECT_EQ(counted, 0u);
}

TEST_F(Controller, TheIdleCursorHidesAtOnceAndComesBackWhenMoved)
{
    // Writes cursor changes to the shared log, so that their order can be compared.
    struct Platform final : Ydrin::IPlatform
    {
        void GetClientArea(int32_t&, int32_t&, int32_t&, int32_t&) override {}
        bool InitializePhysics() override { return true; }
        void SetCursorByName(const YDBase::YDString& name) override { Calls().push_back("cursor " + Narrow(name)); }
        void UnlockCursor() override { Calls().push_back("cursor released"); }
    } platform;
    // A movie that plays until the test ends it.
    struct MovieGraphics final : Ydrin::IGraphicsInternal
    {
        bool HasMoviePlayer() const override { return true; }
        bool IsMoviePlaying() const override { return playing; }
        bool playing = true;
    } player;
    Use(player, &input);

    Frame(0.016f);
    // The cast relies on the table still holding the controller's own movie mode, so this number
    // must not be recorded in this test.
    auto* movie = static_cast<GameModeMovie*>(Modes().GetMode(GameModeNumber::Movie));
    movie->PlayMovie(YDBase::YDString());
    Calls().clear();
    Frame(0.016f);
    Frame(0.016f);
    // A change of one from the 5 of the frames before is enough to count as movement and bring the
    // standard cursor back.
    input.cursorX = 6;
    Frame(0.016f);
    std::vector<std::string> cursor;
    for (const std::string& call : Calls())
    {
        if (call.rfind("cursor", 0) == 0)
            cursor.push_back(call);
    }
    EXPECT_EQ(cursor, (std::vector<std::string>{"cursor released", "cursor hidden_cursor", "cursor hidden_cursor",
                                                 "cursor standard"}));
    // A recording explore mode keeps the request where the test sees it: the real one's camera
    // step takes it in the same frame.
    Record(GameModeNumber::Explore, true);
    // The movie mode ends once its player stops, and the return to Explore asks the explore camera
    // to snap into place.
    player.playing = false;
    Frame(0.016f);
    Frame(0.016f);
    EXPECT_TRUE(Modes().GetExploreCameraController().IsSnapPending());
}

namespace
{
// Stores the requests and reports success without writing an image, so a test can inspect path,
// format and metadata. The aspect of 1.5 comes back in the metadata as "Aspect=1.5".
struct ScreenshotGraphics final : Ydrin::IGraphicsInternal
{
    bool RequestScreenshot(const Ydrin::ScreenshotRequest& request) override
    {
        requests.push_back(request);
        return true;
    }
    float GetMainSceneAspect() const override { return 1.5f; }
    std::vector<Ydrin::ScreenshotRequest> requests;
};

// A fixed time makes the generated file names predictable. The last field, 6 milliseconds, is
// padded to three digits and ends the name as "006".
Client::LocalTime FixedLocalTime()
{
    return Client::LocalTime{2026, 1, 2, 3, 4, 5, 6};
}

class Screenshots : public Controller
{
protected:
    void SetUp() override
    {
        Controller::SetUp();
        // The process id keeps test processes that run side by side out of each other's folders;
        // the removal below clears what an earlier process with the same id may have left.
        folder = std::filesystem::temp_directory_path() / ("qm_shots_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        // The root and both category paths end in a slash, since the expected paths are built by
        // plain joining of strings.
        const std::string root = folder.string() + "/";
        YDBase::GetPathCategories()->Add(YDBase::YDString(u"SCREENSHOTS_USER"), YDBase::YDString((root + "User/").c_str()));
        YDBase::GetPathCategories()->Add(YDBase::YDString(u"SCREENSHOTS_ACHIEVEMENT"),
                                         YDBase::YDString((root + "Achievements/").c_str()));
        // The clock is a global hook, so TearDown has to reset it or later tests would see the
        // fixed time.
        Client::SetLocalTimeClock(&FixedLocalTime);
    }
    void TearDown() override
    {
        Client::SetLocalTimeClock(nullptr);
        Controller::TearDown();
        // Comes last, after the layer has shut down, so that nothing in the shutdown finds its
        // folder missing.
        std::filesystem::remove_all(folder);
    }
    ScreenshotGraphics shots;
    std::filesystem::path folder;
};
}

TEST_F(Screenshots, NamesFoldersAndMetadataOrderFollowTheMessage)
{
    Use(shots, nullptr);
    Frame(0.016f);
    struct Case
    {
        const char16_t* number;
        bool flag;
        const char* file;
    };
    // An empty number and one with trailing letters both fall back to the time stamp: "12x" is not
    // read as 12. The third row lies above 2147483647, so a signed conversion would show a
    // different name.
    const Case cases[] = {
        {u"", false, "User/Screenshot20260102030405006.jpg"},
        {u"12x", true, "User/Screenshot20260102030405006.jpg"},
        // Above the signed range: printed as the unsigned number it is.
        {u"4000000000", false, "User/Screenshot_4000000000.jpg"},
    };
    for (const Case& c : cases)
    {
        shots.requests.clear();
        // The texts are passed as title, description and type, while the metadata lists type,
        // description and title; distinct words make a mix-up visible.
        const TakeScreenshotMessage message(c.flag, YDBase::YDString(u"A title"), YDBase::YDString(u"Words"),
                                            YDBase::YDString(u"Holiday"), YDBase::YDString(c.number));
        EXPECT_TRUE(Messages::Send(message, &Modes()));
        // Has to stop the test on failure, because the next line takes the first element.
        ASSERT_EQ(shots.requests.size(), 1u);
        const Ydrin::ScreenshotRequest& request = shots.requests[0];
        EXPECT_EQ(Narrow(request.path), folder.string() + "/" + c.file);
        EXPECT_EQ(request.format, 4);
        EXPECT_TRUE(request.typed);
        EXPECT_EQ(request.deferFirst, c.flag);
        EXPECT_EQ(request.deferSecond, c.flag);
        std::vector<std::string> pairs;
        for (const auto& [name, value] : request.metadata)
            pairs.push_back(Narrow(name) + "=" + Narrow(value));
        // Compared as a list, because the order of the pairs matters too. No party exists here, so
        // the hero is given as "---" and the class is left blank.
        EXPECT_EQ(pairs, (std::vector<std::string>{"Hero=---", "Date=2026-01-02 03:04:05", "Type=Holiday", "Status=",
                                                   "Description=Words", "Title=A title", "HeroClassID=", "Aspect=1.5"}));
    }
    // SetUp removed the folder and the fake graphics write nothing, so the directory can only have
    // been made while the message was handled.
    EXPECT_TRUE(std::filesystem::is_directory(folder / "User"));
}

// With a party and a running game's saves, the metadata names the party's focus creature and its
// class, and an achievement's file takes the hero's folder name.
TEST_F(Screenshots, TheHeroAndItsClassComeFromThePartysFocusCreature)
{
    Use(shots, nullptr);
    PlayerWorld world;
    // Registers a pointer to a local, so it has to be taken back at the end of the test before
    // `world` goes out of scope.
    Client::RegisterPlayerWorld(&world);
    CCParty* party = app->GetPlayer()->CreateParty(InvalidObjectId);
    ASSERT_NE(party, nullptr);
    auto hero = std::make_unique<CCCreature>(InvalidObjectId);
    hero->SetName(TlkString(u"Alda"));
    // The class is stored as the float 3 and has to appear in the metadata as "3", without
    // decimals.
    QmTest::PlaceProperty(hero->GetStats()->GetProperties(), CCCreature::ClassProperty, 0, 3.0f);
    // Another member controlled: the focus is the hero, not the player's creature.
    auto other = std::make_unique<CCCreature>(InvalidObjectId);
    other->SetName(TlkString(u"Bren"));
    party->AddActiveMember(hero->GetId());
    party->AddActiveMember(other->GetId());
    party->SetHero(hero.get());
    // Makes the controlled creature differ from the hero. If the metadata followed the player's
    // creature, it would name Bren.
    app->GetPlayer()->SetPlayerObjectId(other->GetId());
    app->NewSaveStorage();
    ASSERT_TRUE(app->GetSaveGameGff()->SetHeroFolderName(YDBase::YDString(u"Alda_1")));
    Frame(0.016f);

    const TakeScreenshotMessage message(false, YDBase::YDString(u"A title"), YDBase::YDString(u"Words"),
                                        YDBase::YDString(u"Holiday"), YDBase::YDString(u"7"));
    EXPECT_TRUE(Messages::Send(message, &Modes()));
    ASSERT_EQ(shots.requests.size(), 1u);
    // The hero's folder name takes the place of "Screenshot" as the prefix of the file name; it
    // does not become a directory of its own.
    EXPECT_EQ(Narrow(shots.requests[0].path), folder.string() + "/User/Alda_1_7.jpg");
    std::vector<std::string> pairs;
    for (const auto& [name, value] : shots.requests[0].metadata)
        pairs.push_back(Narrow(name) + "=" + Narrow(value));
    EXPECT_EQ(pairs, (std::vector<std::string>{"Hero=Alda", "Date=2026-01-02 03:04:05", "Type=Holiday", "Status=",
                                               "Description=Words", "Title=A title", "HeroClassID=3", "Aspect=1.5"}));

    hero.reset();
    other.reset();
    app->GetPlayer()->DestroyParty();
    Client::RegisterPlayerWorld(nullptr);
}

// Zoom steps reach the explore camera through the explore mode's handlers and gather until the
// camera's next update; a step is ignored while its own zoom action is held.
TEST_F(Controller, ZoomStepsGatherBetweenCameraUpdates)
{
    struct ZoomInput final : Ydrin::IInputSystem
    {
        // Reports an action as held when its number is in `held`, so each case below is set up by
        // assigning that set.
        bool IsActionActive(int32_t action) override { return held.count(action) != 0; }
        std::set<int32_t> held;
    } zoomInput;
    Use(graphics, &zoomInput);
    GameMode* explore = Modes().GetMode(GameModeNumber::Explore);
    ASSERT_NE(explore, nullptr);
    // This test runs no frame, so the explore mode's class set-up is called by hand before the
    // first zoom message is sent.
    explore->InitClass();
    CameraControllerBase& camera = Modes().GetExploreCameraController();
    const auto zoom = [&](bool in) {
        if (in)
            return Messages::Send(CameraZoomInMessage(), explore);
        return Messages::Send(CameraZoomOutMessage(), explore);
    };

    // Steps in opposite directions cancel out: +1 +1 -1 +1 leaves 2.
    for (bool in : {true, true, false, true})
        EXPECT_TRUE(zoom(in));
    EXPECT_EQ(camera.GetPendingZoomSteps(), 2);
    // An update moves the gathered steps into the frame's count and empties the gathering one. The
    // second update below finds nothing new, so steps last for a single frame.
    camera.UpdateZoomSteps();
    EXPECT_EQ(camera.GetFrameZoomSteps(), 2);
    EXPECT_EQ(camera.GetPendingZoomSteps(), 0);
    camera.UpdateZoomSteps();
    EXPECT_EQ(camera.GetFrameZoomSteps(), 0);

    zoomInput.held = {CameraControllerBase::ZoomInAction};
    // The message still counts as handled while the zoom-in action is held; only its step is
    // dropped.
    EXPECT_TRUE(zoom(true));
    EXPECT_EQ(camera.GetPendingZoomSteps(), 0) << "zooming in continuously already";
    EXPECT_TRUE(zoom(false));
    EXPECT_EQ(camera.GetPendingZoomSteps(), -1) << "the other direction still counts";
    // The step of -1 gathered above is discarded: with a zoom action held, the update empties the
    // gathered steps without passing them to the frame.
    camera.UpdateZoomSteps();
    EXPECT_EQ(camera.GetFrameZoomSteps(), 0) << "a held zoom ignores the steps";
    EXPECT_EQ(camera.GetPendingZoomSteps(), 0);
    // The same rule the other way round: with zooming out held, a step out is ignored and the
    // count stays at 0.
    zoomInput.held = {CameraControllerBase::ZoomOutAction};
    EXPECT_TRUE(zoom(false));
    EXPECT_EQ(camera.GetPendingZoomSteps(), 0);
}
}
