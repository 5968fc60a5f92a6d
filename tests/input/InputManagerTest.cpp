// The input manager over the game's contexts and a recording receiver: the quick save of the
// explore mode, exact bindings before modifier-free ones, disallowed and broken texts passed over,
// raw mode, rebinding across devices, handlers that change things while the frame's messages go
// out, and a null receiver.

#include "input/GameInputContexts.h"
#include "input/InputContextManager.h"
#include "input/InputManager.h"
#include "input/RawInputWin32.h"

#include "messages/MessageCatalogue.h"
#include "messages/core/MessageHandler.h"
#include "messages/core/MessageManager.h"
#include "messages/game/GameFlowMessages.h"
#include "messages/game/InterfaceMessages.h"
#include "platform/dinput/StandIn.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TextOf.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace InputManagerTestLocal
{
using YDBase::YDString;
using YDInput::InputCode;
using YDInput::InputContextManager;
using YDInput::InputManager;
using YDInput::RawInputEvent;
namespace Kind = YDInput::InputEventKind;

// Every message it hears, as "<class>" or, for a raw input, "raw <code in hex>".
class Recorder : public Messages::MessageReceiver
{
    QM_DECLARE_RECEIVER_TYPE(Recorder)

public:
    Recorder() { InitClass(); }
    Recorder* Clone() const override { return new Recorder(*this); }
    // The first cast that fits decides the text. The special cases stand before the general
    // GameMessage branch, so a save message is noted with its slot and type and not by class name
    // alone. A message that fits no cast leaves no text but still reaches onMessage.
    bool HandleMessage(const Messages::Message& message)
    {
        if (const auto* raw = dynamic_cast<const RawInputMessage*>(&message))
        {
            char text[32];
            // The code is printed in lower-case hex without a prefix, so 0x2000000C becomes "raw
            // 2000000c"; expected texts must be written the same way.
            std::snprintf(text, sizeof(text), "raw %x", raw->input);
            heard.emplace_back(text);
        }
        else if (const auto* save = dynamic_cast<const SaveGameMessage*>(&message))
            heard.push_back("SaveGameMessage " + std::to_string(save->slot) + " " + std::to_string(save->saveType));
        else if (const auto* game = dynamic_cast<const Messages::GameMessage*>(&message))
            heard.push_back(QmTest::Narrow(game->GetClassName()));
        // The hook runs after the message is noted, so a handler that changes the manager can't
        // hide the message that set it off. The test for null is needed because calling an empty
        // std::function throws.
        if (onMessage)
            onMessage(message);
        return true;
    }
    std::vector<std::string> heard;
    std::function<void(const Messages::Message&)> onMessage;
};

QM_DEFINE_RECEIVER_TYPE(Recorder, Messages::MessageReceiver)

void Recorder::RegisterMessageHandlers()
{
    // Registered for the base class, so one handler takes messages of different classes and sorts
    // them itself by dynamic_cast.
    Messages::RegisterMemberHandler<Recorder, Messages::Message>(&Recorder::HandleMessage);
}

constexpr uint32_t kF5 = 0x1000003F;
constexpr uint32_t kShift = InputCode::kShift;
// A binding's text is a class name followed by its arguments. Here they are slot -1 and save type
// 2, which the recorder writes back in the same order, so the heard text equals the bound one.
const YDString kQuickSave(u"SaveGameMessage -1 2");

RawInputEvent Press(uint32_t code)
{
    // The top four bits of a code name its device: 0x2000000C >> 28 is 2 and gives a mouse press,
    // 0x1000003F >> 28 is 1 and gives a key press. Modifier bits lie lower and don't disturb this.
    // Other devices would also get the keyboard kind, so pass only keys and mouse buttons.
    return {code, code >> 28 == 2 ? Kind::MousePressed : Kind::KeyboardPressed, 0, 0};
}

struct InputManagerTest : testing::Test
{
    // The contexts are shared by all tests of the process, while the manager and its bindings are
    // new for each test. What a test does to the contexts must therefore be undone in TearDown.
    // The reference stands before the manager because the manager is constructed from it.
    InputContextManager& contexts = InputContextManager::Get();
    InputManager manager{contexts};
    Recorder recorder;
    std::vector<YDString> activated;

    static void SetUpTestSuite()
    {
        MessageCatalogue::RegisterGameMessages();
        QMInput::BuildInputContexts();
    }
    void SetUp() override
    {
        manager.SetReceiver(&recorder);
        // Tests start out exploring; those that expect the movie's skip to be refused rely on
        // this.
        Slot(0, u"GameModeExplore");
    }
    void TearDown() override
    {
        for (int32_t slot = 0; slot < InputContextManager::kSlotCount; ++slot)
        {
            // The name is read back from the slot because a test may have put another context
            // there since SetUp, as the quick save test does with GameModeCombat. Empty slots have
            // nothing to clear.
            const YDString held = contexts.GetSlotName(slot);
            if (!held.IsEmpty())
                contexts.ClearActiveContext(slot, held);
        }
        // A test may already have deactivated one of these itself, as some do with MapInputs; it
        // is then simply deactivated a second time here.
        for (const YDString& name : activated)
            contexts.DeactivateContext(name);
    }
    void Slot(int32_t slot, const char16_t* name) { contexts.SetActiveContext(slot, YDString(name)); }
    // Notes the name for TearDown. A context activated directly on the manager of contexts would
    // stay active for the tests that follow.
    void Activate(const char16_t* name)
    {
        activated.emplace_back(name);
        contexts.ActivateContext(YDString(name));
    }
    // Hands the events straight to Dispatch, with no device involved, and returns a copy of what
    // arrived during that call. Clearing first keeps the messages of earlier calls out of the
    // comparison.
    std::vector<std::string> Heard(const std::vector<RawInputEvent>& events)
    {
        recorder.heard.clear();
        manager.Dispatch(events);
        return recorder.heard;
    }
};

using Texts = std::vector<std::string>;

TEST_F(InputManagerTest, QuickSaveOnF5OnlyWhileExploringWithoutATrainingTutorial)
{
    // The last argument says whether modifiers are ignored. With false the codes must be equal, so
    // Shift with F5, 0x1010003F, doesn't fire a binding on 0x1000003F.
    manager.AddBinding(kF5, Kind::KeyboardPressed, kQuickSave, false);
    EXPECT_EQ(Heard({Press(kF5)}), (Texts{"SaveGameMessage -1 2"}));
    EXPECT_EQ(Heard({Press(kF5 | kShift)}), Texts{}) << "the binding respects modifiers";
    // The kind must match as well as the code: the release of the bound key does nothing.
    EXPECT_EQ(Heard({{kF5, Kind::KeyboardReleased, 0, 0}}), Texts{});
    Slot(0, u"GameModeCombat");
    EXPECT_EQ(Heard({Press(kF5)}), Texts{});
    // Exploring is restored first, so that the tutorial context alone can be what stops the save
    // below.
    Slot(0, u"GameModeExplore");
    Activate(u"TrainingTutorialMode");
    EXPECT_EQ(Heard({Press(kF5)}), Texts{});
}

TEST_F(InputManagerTest, TheFedKeyReachesTheReceiverThroughTheFrame)
{
    DInputStandIn::Control::ResetAll();
    YDInput::InputDeviceRegistry& registry = YDInput::InputDeviceRegistry::Get();
    const uint32_t index = YDInput::RawInputWin32::ClassIndex();
    registry.Register(index, new YDInput::RawInputWin32(nullptr));
    manager.AddBinding(kF5, Kind::KeyboardPressed, kQuickSave, false);
    DInputStandIn::Feed::Key(0x3F, true);
    DInputStandIn::Feed::Key(0x3F, false);
    recorder.heard.clear();
    manager.Update();
    // Press and release both count as frame events, but only the press is bound: two events, one
    // message.
    EXPECT_EQ(recorder.heard, (Texts{"SaveGameMessage -1 2"}));
    EXPECT_EQ(manager.GetFrameEvents().size(), 2u);
    // Leaves a fresh device at the index, so that later tests neither inherit this one's state nor
    // find the place empty.
    registry.Register(index, new YDInput::RawInputWin32(nullptr));
}

TEST_F(InputManagerTest, ExactBindingsComeFirstThenModifierFreeOnesEachInTheOrderAdded)
{
    Activate(u"MapInputs");
    const uint32_t space = 0x10000039;
    // Added in the order free, exact, exact, free. A plain Space gives the two exact ones first
    // and then the two free ones, each pair in the order added. This first binding names Shift yet
    // fires without it, because a modifier-free binding ignores the modifiers on both sides.
    manager.AddBinding(space | kShift, Kind::KeyboardPressed, YDString(u"UnpauseMessage"), true);
    manager.AddBinding(space, Kind::KeyboardPressed, YDString(u"ToggleRunWalkMessage"), false);
    manager.AddBinding(space, Kind::KeyboardPressed, YDString(u"UserTogglePauseMessage"), false);
    manager.AddBinding(space, Kind::KeyboardPressed, YDString(u"ToggleHoldPartyMessage"), true);
    EXPECT_EQ(Heard({Press(space)}),
              (Texts{"ToggleRunWalkMessage", "UserTogglePauseMessage", "UnpauseMessage", "ToggleHoldPartyMessage"}));
    // With Shift and Alt held no exact binding has the same code, so only the modifier-free pair
    // is left.
    EXPECT_EQ(Heard({Press(space | kShift | InputCode::kAlt)}), (Texts{"UnpauseMessage", "ToggleHoldPartyMessage"}));
    // An event no binding has makes nothing.
    EXPECT_EQ(Heard({Press(0x10000030), {0x20000014, Kind::MouseAxisMoved, 0, 0}}), Texts{});
}

TEST_F(InputManagerTest, ADisallowedOrBrokenTextIsPassedOverAndTheWalkGoesOn)
{
    QmTest::LogCapture log;
    const uint32_t key = 0x10000022;
    manager.AddBinding(key, Kind::KeyboardPressed, YDString(u"TeleportPlayerMessage"), false);
    manager.AddBinding(key, Kind::KeyboardPressed, YDString(u"SkipMovieMessage"), false);
    // A text that names no known class still takes a place in the table, so the indexes of the
    // bindings after it don't shift.
    const int32_t broken = manager.AddBinding(key, Kind::KeyboardPressed, YDString(u"NoSuchClassMessage 1"), false);
    manager.AddBinding(key, Kind::KeyboardPressed, YDString(u"CameraZoomInMessage"), false);
    Activate(u"MapInputs");
    EXPECT_EQ(Heard({Press(key)}), (Texts{"TeleportPlayerMessage", "SkipMovieMessage", "CameraZoomInMessage"}));
    contexts.DeactivateContext(YDString(u"MapInputs"));
    // Exploring allows neither the movie's skip nor the broken text.
    EXPECT_EQ(Heard({Press(key), Press(key)}),
              (Texts{"TeleportPlayerMessage", "CameraZoomInMessage", "TeleportPlayerMessage", "CameraZoomInMessage"}));
    // The key has been pressed three times by now, once with MapInputs and twice without, so an
    // error reported at each try would be counted three times.
    size_t reported = 0;
    for (const std::string& line : log.Lines("Error"))
        reported += line.find("NoSuchClassMessage 1") != std::string::npos;
    EXPECT_EQ(reported, 1u) << "logged once";
    EXPECT_EQ(manager.GetBinding(broken)->text, u"NoSuchClassMessage 1") << "it keeps its index";
}

TEST_F(InputManagerTest, RawModeForwardsEveryEventAndMappingResumesWhenItEnds)
{
    const uint32_t left = 0x2000000C;
    manager.AddBinding(left, Kind::MousePressed, YDString(u"PerformDefaultActionOnTargetMessage"), false);
    // Raw mode turns these five events into five messages whatever their kind, so the left button
    // shows up twice with one code. Mapped, only its press has a binding and one message is left.
    const std::vector<RawInputEvent> events = {
        Press(left), {left, Kind::MouseReleased, 0, 0}, {0x30000000, Kind::CursorMoved, 0, 0},
        {0x20000014, Kind::MouseAxisMoved, 0, 0}, {0x10000010, Kind::KeyboardReleased, 0, 0}};
    manager.SetRawMode(true);
    EXPECT_EQ(Heard(events), (Texts{"raw 2000000c", "raw 2000000c", "raw 30000000", "raw 20000014", "raw 10000010"}));
    manager.SetRawMode(false);
    EXPECT_EQ(Heard(events), (Texts{"PerformDefaultActionOnTargetMessage"}));
}

TEST_F(InputManagerTest, RebindingFollowsTheNewInputsDeviceAndCompatibilityAgrees)
{
    Activate(u"MapInputs");
    const uint32_t left = 0x2000000C;
    const int32_t index = manager.AddBinding(left, Kind::MouseReleased, YDString(u"ToggleRunWalkMessage"), false);
    struct Case
    {
        uint32_t code;
        bool compatible;
        // The event that must set the binding off once it is moved, or must stay without effect
        // where the move isn't compatible.
        RawInputEvent fires;
    };
    // The cases run in turn on one binding, each starting from where the last one left it, so
    // their order matters. The kind follows the device: a mouse release becomes a key release on
    // the keyboard, while the wheel has steps only and can't take a release.
    const Case cases[] = {
        {0x10000011, true, {0x10000011, Kind::KeyboardReleased, 0, 0}},
        {0x20000016, false, {0x20000016, Kind::MouseWheelStep, 0, 0}},
        // Unbound by the wheel, the binding keeps its kind for the next input it is given.
        {0x2000000D, true, {0x2000000D, Kind::MouseReleased, 0, 0}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(manager.IsBindingCompatible(index, c.code), c.compatible) << std::hex << c.code;
        manager.RebindBinding(index, c.code);
        const Texts expected = c.compatible ? Texts{"ToggleRunWalkMessage"} : Texts{};
        EXPECT_EQ(Heard({c.fires}), expected) << std::hex << c.code;
        EXPECT_EQ(Heard({{left, Kind::MouseReleased, 0, 0}}), Texts{}) << "it left the old input";
    }
    // A press binding moved to the wheel takes the wheel's step.
    const int32_t press = manager.AddBinding(0x10000011, Kind::KeyboardPressed, YDString(u"CameraZoomInMessage"), false);
    EXPECT_TRUE(manager.IsBindingCompatible(press, 0x20000016));
    manager.RebindBinding(press, 0x20000016);
    EXPECT_EQ(Heard({{0x20000016, Kind::MouseWheelStep, 0, 0}}), (Texts{"CameraZoomInMessage"}));
    // To 0: unbound; outside the table: nothing.
    EXPECT_TRUE(manager.IsBindingCompatible(press, 0));
    manager.RebindBinding(press, 0);
    EXPECT_EQ(Heard({{0x20000016, Kind::MouseWheelStep, 0, 0}}), Texts{});
    // The table holds two bindings here, so 99 and -1 both lie outside it; the count shows that
    // neither call added an entry.
    const size_t count = manager.GetBindingCount();
    manager.RebindBinding(99, 0x10000011);
    manager.RebindBinding(-1, 0x10000011);
    EXPECT_FALSE(manager.IsBindingCompatible(99, 0x10000011));
    EXPECT_EQ(manager.GetBindingCount(), count);
}

TEST_F(InputManagerTest, AHandlerThatRebindsAndSwitchesRawModeLeavesTheFramesMessagesAsBuilt)
{
    Activate(u"MapInputs");
    const uint32_t key = 0x10000020;
    const int32_t first = manager.AddBinding(key, Kind::KeyboardPressed, YDString(u"ToggleRunWalkMessage"), false);
    manager.AddBinding(key, Kind::KeyboardPressed, YDString(u"SkipMovieMessage"), false);
    bool acted = false;
    recorder.onMessage = [&](const Messages::Message&) {
        // exchange returns the old value, so the changes are made at the first message only and
        // the other three pass through untouched.
        if (std::exchange(acted, true))
            return;
        // Each change would show if messages were built one at a time: the rebinding would lose
        // the second ToggleRunWalkMessage, raw mode would give raw texts, the closed context would
        // stop SkipMovieMessage, and the new binding would add TeleportPlayerMessage.
        manager.RebindBinding(first, 0x10000021);
        manager.SetRawMode(true);
        contexts.DeactivateContext(YDString(u"MapInputs"));
        manager.AddBinding(key, Kind::KeyboardPressed, YDString(u"TeleportPlayerMessage"), false);
    };
    EXPECT_EQ(Heard({Press(key), Press(key)}),
              (Texts{"ToggleRunWalkMessage", "SkipMovieMessage", "ToggleRunWalkMessage", "SkipMovieMessage"}));
    // The hook refers to locals of this test, while the recorder outlives them, so it is taken off
    // before the end.
    recorder.onMessage = nullptr;
    EXPECT_TRUE(manager.IsRawMode());
    EXPECT_EQ(Heard({Press(key)}), (Texts{"raw 10000020"})) << "raw mode from the next update";
    // Mapping now shows the handler's changes: the first binding answers to 0x21, and the old key
    // has the movie's skip and the added teleport.
    manager.SetRawMode(false);
    // Exploring refuses the movie's skip.
    EXPECT_EQ(Heard({Press(0x10000021), Press(key)}), (Texts{"ToggleRunWalkMessage", "TeleportPlayerMessage"}));
}

TEST_F(InputManagerTest, ANullReceiverSwallowsTheMessages)
{
    manager.AddBinding(kF5, Kind::KeyboardPressed, kQuickSave, false);
    manager.SetReceiver(nullptr);
    EXPECT_EQ(Heard({Press(kF5), Press(kF5)}), Texts{});
    manager.SetRawMode(true);
    EXPECT_EQ(Heard({Press(kF5)}), Texts{});
    manager.SetRawMode(false);
    // The same binding works again at once, and the presses swallowed meanwhile aren't delivered
    // late: one message, not more.
    manager.SetReceiver(&recorder);
    EXPECT_EQ(Heard({Press(kF5)}), (Texts{"SaveGameMessage -1 2"}));
}
}
