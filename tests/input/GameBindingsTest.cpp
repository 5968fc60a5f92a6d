// The game's key-binding groups and fixed bindings over the process's input: the tables against
// the written lists, then keys, buttons and modifiers fed through the DirectInput stand-in with the
// game's contexts active and the frame's input update run, the messages heard by a receiver and the
// actions read from the action map; the built-in mappings and the keyboard layouts of rules table
// 292.

#include "input/ActionMap.h"
#include "input/ActionNames.h"
#include "input/GameBindingTables.h"
#include "input/GameBindings.h"
#include "input/GroupedInputMappings.h"
#include "input/InputContextManager.h"
#include "input/InputManager.h"
#include "input/NameRegistry.h"
#include "input/RawInputWin32.h"

#include "base/app/services/AppServices.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/GameFlowMessages.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/game/MovementMessages.h"
#include "platform/dinput/StandIn.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedAppService.h"
#include "tests/support/ScriptFolder.h"
#include "tests/support/TextOf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace GameBindingsTestLocal
{
using YDBase::YDString;
using YDInput::InputCode;
using Groups = Ydrin::GroupedInputMappings;
namespace Tables = QMInput::BindingTables;
namespace Feed = DInputStandIn::Feed;
using Texts = std::vector<std::string>;

// The keys are the DirectInput scan codes of the left Shift and left Control keys, and the buttons
// count from 0. The feed takes these raw numbers, while the tables and mappings name their inputs
// in text.
constexpr uint32_t kShiftKey = 0x2A;
constexpr uint32_t kControlKey = 0x1D;
constexpr uint32_t kLeftButton = 0;
constexpr uint32_t kRightButton = 1;

// The text may carry modifiers, as in "Shift + Mouse::RightClick". The table test reads a Value()
// of 0 as a name that did not resolve, so a misspelt name does not fail here by itself.
InputCode Named(const char16_t* text)
{
    return InputCode::FromText(YDString(text));
}

// IsActionActive takes the signed number this returns. Nothing here checks that the name is
// registered; the table test does that with Contains for the actions the bindings name.
int32_t Action(const char16_t* name)
{
    return static_cast<int32_t>(YDInput::GetActionNameRegistry().NumberOf(YDString(name)));
}

// Every message it hears, by class, with the argument where the bindings tell messages of one
// class apart.
class Heard : public Messages::MessageReceiver
{
    QM_DECLARE_RECEIVER_TYPE(Heard)

public:
    Heard() { InitClass(); }
    Heard* Clone() const override { return new Heard(*this); }
    // Turns each game message into one line of text and returns true in every case. Tests compare
    // these lines exactly and in order, so a change to the format here changes what nearly every
    // test below expects.
    bool HandleMessage(const Messages::Message& message)
    {
        // Anything that is not a game message is left out, so the exact comparisons see only what
        // the bindings could have sent.
        const auto* game = dynamic_cast<const Messages::GameMessage*>(&message);
        if (!game)
            return true;
        // The line starts with the class name and takes arguments after a space. A quick save with
        // slot -1 and save type 2 becomes "SaveGameMessage -1 2".
        std::string text = QmTest::Narrow(game->GetClassName());
        // A class without a branch here is recorded by its bare name, whatever its arguments. A
        // test that must tell two arguments of another class apart needs a new branch first.
        if (const auto* save = dynamic_cast<const SaveGameMessage*>(&message))
            text += " " + std::to_string(save->slot) + " " + std::to_string(save->saveType);
        else if (const auto* select = dynamic_cast<const SelectPartyMemberUnderCursorMessage*>(&message))
            text += select->addToSelection ? " 1" : " 0";
        else if (const auto* labels = dynamic_cast<const ShowAllGuiLabelsMessage*>(&message))
            text += " " + std::to_string(labels->show);
        lines.push_back(text);
        return true;
    }
    Texts lines;
};

QM_DEFINE_RECEIVER_TYPE(Heard, Messages::MessageReceiver)

void Heard::RegisterMessageHandlers()
{
    // One handler is registered for the base class, and HandleMessage sorts out the derived
    // classes by dynamic_cast, so a new message class needs no registration of its own here.
    Messages::RegisterMemberHandler<Heard, Messages::Message>(&Heard::HandleMessage);
}

// The process's input as the game-mode controller sets it up, with a fresh device on the stand-in
// and the explore mode's context in slot 0.
struct GameBindings : testing::Test
{
    // Declared before the installer below, which keeps its address: members are destroyed in
    // reverse order, so the installer goes while the services still exist.
    YDInput::InputServices services;
    QmTest::ScopedAppService<Ydrin::IInputSystem> installed{&Ydrin::AppServices::input, &services};
    // The manager belongs to the process, not to the fixture, so a context left active here would
    // still be active in the next test. TearDown therefore has to undo everything a test does to
    // it.
    YDInput::InputContextManager& contexts = YDInput::InputContextManager::Get();
    Heard heard;
    // The contexts switched on by name, kept so that TearDown can switch them off even when an
    // assertion ends a test early.
    std::vector<YDString> activated;

    // Runs once per suite, not per test. KeyboardLayouts inherits it as a suite of its own, so
    // registering the messages can happen twice in one process.
    static void SetUpTestSuite() { MessageCatalogue::RegisterGameMessages(); }
    void SetUp() override
    {
        DInputStandIn::Control::ResetAll();
        // With the virtual clock the gap between two fed presses does not depend on how fast the
        // machine runs, which the double-click test needs.
        DInputStandIn::Control::SetVirtualClock(true);
        // The new device has to be in the registry before CreateDevices below runs. The pointer is
        // handed to the registry and is not deleted by the fixture.
        YDInput::InputDeviceRegistry::Get().Register(YDInput::RawInputWin32::ClassIndex(),
                                                    new YDInput::RawInputWin32(nullptr));
        services.CreateDevices();
        services.RegisterGameInput();
        // From here on the messages the bindings send reach heard, which Frame empties and reads.
        services.SetMessageReceiver(&heard);
        // With no context active no message or action gets through, so a mode has to hold slot 0
        // before a test can hear anything.
        services.SetActiveContext(0, YDString(u"GameModeExplore"));
    }
    void TearDown() override
    {
        // The receiver is a member of the fixture and dies with it, so the services let go of it
        // before anything else is taken down.
        services.SetMessageReceiver(nullptr);
        for (int32_t slot = 0; slot < YDInput::InputContextManager::kSlotCount; ++slot)
        {
            // Clearing a slot takes the name of the context that holds it, so the name is read
            // first and kept as a copy. A slot with an empty name holds nothing and is skipped.
            const YDString held = contexts.GetSlotName(slot);
            if (!held.IsEmpty())
                contexts.ClearActiveContext(slot, held);
        }
        for (const YDString& name : activated)
            contexts.DeactivateContext(name);
        // Nothing stays held for the next test's device.
        YDInput::InputDeviceRegistry::Get().Register(YDInput::RawInputWin32::ClassIndex(),
                                                    new YDInput::RawInputWin32(nullptr));
        DInputStandIn::Control::SetVirtualClock(false);
        DInputStandIn::Control::ResetAll();
    }
    // Switches on a context that lives outside the numbered slots, next to whatever they hold. The
    // name is noted before the call, so TearDown will undo it.
    void Activate(const char16_t* name)
    {
        activated.emplace_back(name);
        contexts.ActivateContext(YDString(name));
    }
    // The frame tick's input update; what it sent.
    Texts Frame()
    {
        // Emptying the list first means that the result holds this update's messages alone. It is
        // returned as a copy, so a later Frame leaves an earlier result unchanged.
        heard.lines.clear();
        // Input fed since the last update is handled here together, so a press and its release can
        // fall in one frame.
        services.Update();
        return heard.lines;
    }
    // The reference is to the process's own group, not to a copy, so changes made through it or
    // through the mappings last beyond the test.
    Groups::GroupedInputs& Group(const char16_t* name) { return Groups::Get().GetGroup(YDString(name)); }
};

TEST_F(GameBindings, TheTablesHoldTheListedRowsAndEveryNameResolves)
{
    // The counts are asserted rather than expected because the checks below index the tables
    // directly, up to the last row: 52 of 53 groups, 59 of 60 messages, 65 of 66 actions and 55 of
    // 56 default keys.
    ASSERT_EQ(std::size(Tables::kBindingGroups), 53u);
    ASSERT_EQ(std::size(Tables::kFixedMessageBindings), 60u);
    ASSERT_EQ(std::size(Tables::kFixedActionBindings), 66u);
    ASSERT_EQ(std::size(Tables::kDefaultKeyMappings), 56u);

    struct GroupCase
    {
        // The index into kBindingGroups. It pins the order as well as the contents, since a row
        // moved by one place shows another name.
        size_t row;
        const char* name;
        uint32_t description;
        bool any;
        bool notStored;
    };
    // A sample from both ends and the middle of the table. ZoomIn is the one sampled with
    // anyBindingDecides set, and PerformPrimaryAction the one with notStored set.
    for (const GroupCase& c : {GroupCase{0, "SelectPartyMember1", 373290, false, false},
                               GroupCase{20, "QuickSave", 373307, false, false},
                               GroupCase{34, "OpenConsole", Tables::kNoDescription, false, false},
                               GroupCase{44, "ToggleRunWalk", 390806, false, false},
                               GroupCase{48, "ZoomIn", 376594, true, false},
                               GroupCase{50, "PerformPrimaryAction", Tables::kNoDescription, false, true},
                               GroupCase{52, "ToggleHoldParty", 383016, false, false}})
    {
        const Tables::BindingGroupRow& row = Tables::kBindingGroups[c.row];
        EXPECT_EQ(QmTest::Narrow(YDString(row.name)), c.name) << c.row;
        EXPECT_EQ(row.description, c.description) << c.name;
        EXPECT_EQ(row.anyBindingDecides, c.any) << c.name;
        EXPECT_EQ(row.notStored, c.notStored) << c.name;
    }
    // The trailing 1 in this row's text is the argument that sets addToSelection, which Heard
    // writes back as " 1" when the left button is released under Shift.
    const Tables::FixedMessageRow& shiftSelect = Tables::kFixedMessageBindings[28];
    EXPECT_EQ(QmTest::Narrow(YDString(shiftSelect.message)), "SelectPartyMemberUnderCursorMessage 1");
    EXPECT_EQ(shiftSelect.modifiers, InputCode::kShift);
    EXPECT_EQ(shiftSelect.kind, YDInput::InputEventKind::kReleased);
    const Tables::FixedMessageRow& lastMessage = Tables::kFixedMessageBindings[59];
    EXPECT_EQ(QmTest::Narrow(YDString(lastMessage.input)), "Gamepad::BottomAction");
    EXPECT_EQ(QmTest::Narrow(YDString(lastMessage.message)), "SkipMovieMessage");
    EXPECT_TRUE(Tables::kFixedMessageBindings[38].ignoresModifiers) << "the right button's pre-move";
    // The second input and anyModifiers are what the test of the two held buttons relies on: both
    // must be down, while Shift and Control make no difference.
    const Tables::FixedActionRow& look = Tables::kFixedActionBindings[13];
    EXPECT_EQ(QmTest::Narrow(YDString(look.action)), "LookAndRunForward");
    EXPECT_EQ(QmTest::Narrow(YDString(look.secondInput)), "Mouse::RightClick");
    EXPECT_TRUE(look.anyModifiers);
    EXPECT_EQ(QmTest::Narrow(YDString(Tables::kFixedActionBindings[65].action)), "SelectionFilterObjects");
    EXPECT_EQ(QmTest::Narrow(YDString(Tables::kDefaultKeyMappings[22].input)), "Keyboard::Button_F5");
    EXPECT_EQ(QmTest::Narrow(YDString(Tables::kDefaultKeyMappings[34].group)), "ActivateQuickslot10");
    // Slots count from 0, so this is a mapping for a group's second slot.
    EXPECT_EQ(Tables::kDefaultKeyMappings[55].slot, 1);

    // Every name is one the registries and the message catalogue know, but for the classes the
    // catalogue does not have: the interface's callback (which the GUI system enters), and three
    // that no part of the game defines, whose bindings send nothing.
    const auto known = [](const char16_t* input) { return Named(input).Value() != 0; };
    const auto action = [](const char16_t* name) { return YDInput::GetActionNameRegistry().Contains(YDString(name)); };
    // Checks a binding's text by building the message from it, arguments included, so a known
    // class with arguments the catalogue cannot read would fail too.
    const auto message = [](const char16_t* text) {
        const std::string narrow = QmTest::Narrow(YDString(text));
        // These are compared as prefixes: rfind with position 0 can match only at the start of the
        // text. The space after the first entry makes it match only where arguments follow.
        for (const char* absent : {"InvokeCallbackMessage ", "CursorScrollUpMessage", "CursorScrollDownMessage",
                                   "StopDragSelectMessage"})
            if (narrow.rfind(absent, 0) == 0)
                return true;
        // The catalogue hands back a new message or null. The unique_ptr frees it, since only its
        // existence matters here.
        std::unique_ptr<Messages::Message> made(MessageCatalogue::GetInputCatalogue().MessageFromText(YDString(text)));
        return made != nullptr;
    };
    for (const Tables::FixedMessageRow& row : Tables::kFixedMessageBindings)
    {
        EXPECT_TRUE(known(row.input)) << QmTest::Narrow(YDString(row.input));
        EXPECT_TRUE(message(row.message)) << QmTest::Narrow(YDString(row.message));
    }
    for (const Tables::FixedActionRow& row : Tables::kFixedActionBindings)
    {
        // The second input is optional and null when a row has none. The null test comes first, so
        // that no text is built from a null pointer.
        EXPECT_TRUE(known(row.input) && (!row.secondInput || known(row.secondInput))) << QmTest::Narrow(YDString(row.action));
        EXPECT_TRUE(action(row.action)) << QmTest::Narrow(YDString(row.action));
    }
    for (const Tables::GroupBindingRow& row : Tables::kGroupBindings)
    {
        EXPECT_NE(Groups::Get().FindGroup(YDString(row.group)), nullptr) << QmTest::Narrow(YDString(row.group));
        // A group's row carries either a message or an action. A null message means that the
        // action name is the one to check.
        if (row.message)
            EXPECT_TRUE(message(row.message)) << QmTest::Narrow(YDString(row.message));
        else
            EXPECT_TRUE(action(row.action)) << QmTest::Narrow(YDString(row.action));
    }
    // The modifier bits are joined to the input's number with a bitwise or, which is how a mapping
    // stores them. As an input can sit in one slot only, the check also shows that no default row
    // took its key from an earlier one.
    for (const Tables::DefaultMappingRow& row : Tables::kDefaultKeyMappings)
        EXPECT_EQ(Group(row.group).GetMappedKey(row.slot), InputCode(Named(row.input).Value() | row.modifiers))
            << QmTest::Narrow(YDString(row.group)) << " took its default";

    // The process's groups start with the 53, in their order.
    const auto& groups = Groups::Get().GetGroups();
    // More groups may follow the listed ones, so this asks for at least 53. It also keeps the
    // index in the loop below within range.
    ASSERT_GE(groups.size(), 53u);
    for (size_t i = 0; i < 53; ++i)
        EXPECT_EQ(groups[i]->GetName(), YDString(Tables::kBindingGroups[i].name)) << i;
}

TEST_F(GameBindings, ASecondRegistrationLeavesOneQuickSavePerPress)
{
    // SetUp has already registered the bindings, so both calls below are repeats. Without this
    // check the equal counts would prove nothing.
    ASSERT_TRUE(QMInput::BindingsRegistered());
    const size_t messages = YDInput::InputManager::Get().GetBindingCount();
    const size_t actions = YDInput::ActionMap::Get().GetBindingCount();
    // Registration is repeated by both ways in, directly and through the services, and neither may
    // add a binding to the input manager or to the action map.
    QMInput::RegisterInputBindings();
    services.RegisterGameInput();
    EXPECT_EQ(YDInput::InputManager::Get().GetBindingCount(), messages);
    EXPECT_EQ(YDInput::ActionMap::Get().GetBindingCount(), actions);
    // 0x3F is F5, the built-in quick save key. Bindings registered twice would send two identical
    // lines here, even if the counts above were somehow right.
    Feed::Key(0x3F, true);
    EXPECT_EQ(Frame(), (Texts{"SaveGameMessage -1 2"}));
    // The quick save is bound to the press, so letting go of the key sends nothing.
    Feed::Key(0x3F, false);
    EXPECT_EQ(Frame(), Texts{});
}

TEST_F(GameBindings, TheQuickSaveKeyWorksWhileExploringButNotDuringATrainingTutorial)
{
    // Both events fall in one frame. The press still counts although the key is already up again
    // when the update runs.
    Feed::Key(0x3F, true);
    Feed::Key(0x3F, false);
    EXPECT_EQ(Frame(), (Texts{"SaveGameMessage -1 2"}));
    // The mode in slot 0 still allows the quick save, but the tutorial context blocks its text,
    // and a block in one active context outweighs the permission of another.
    Activate(u"TrainingTutorialMode");
    Feed::Key(0x3F, true);
    Feed::Key(0x3F, false);
    EXPECT_EQ(Frame(), Texts{});
}

TEST_F(GameBindings, ReleasingTheLeftButtonSendsItsBindingsInOrderAndShiftPicksItsOwn)
{
    // The capture starts before any input is fed, so that the check at the end covers both clicks
    // with and without Shift.
    QmTest::LogCapture log;
    // A context that lets every message through: the order is the bindings' alone.
    Activate(u"MapInputs");
    Feed::Button(kLeftButton, true);
    EXPECT_EQ(Frame(), (Texts{"GUICursorLeftButtonDownMessage"}));
    Feed::Button(kLeftButton, false);
    // The whole list is compared, so both the messages and their order are fixed. Without Shift
    // the party member selection carries 0, which replaces the selection instead of adding to it.
    EXPECT_EQ(Frame(), (Texts{"SelectPartyMemberUnderCursorMessage 0", "SelectHostileUnderCursorMessage",
                              "StopDragSelectMessage", "PerformAbilityOnTargetUnderCursorMessage",
                              "GUICursorLeftButtonUpMessage"}));
    // The key stays held through both rounds below. Under Shift the selection carries 1, and the
    // hostile selection and the ability drop out, since they are bound without a modifier.
    Feed::Key(kShiftKey, true);
    // The second round shows that a quick repeated click, with Shift still down, gives the same
    // messages on release as the first.
    for (int32_t click = 0; click < 2; ++click)
    {
        Feed::Button(kLeftButton, true);
        Frame();
        Feed::Button(kLeftButton, false);
        EXPECT_EQ(Frame(), (Texts{"SelectPartyMemberUnderCursorMessage 1", "StopDragSelectMessage",
                                  "GUICursorLeftButtonUpMessage"}));
    }
    EXPECT_TRUE(log.Lines("Error").empty()) << "every binding names a message class";
}

TEST_F(GameBindings, ARightPressAndARightDoubleClickBothMoveTheCharacter)
{
    // The context for what lies under the cursor goes into slot 2 and works together with the mode
    // in slot 0.
    services.SetActiveContext(2, YDString(u"CursorOverStaticGeometry"));
    // Counts one message by its full name, because a press of the right button can send others in
    // the same frame that do not matter here.
    const auto moves = [](const Texts& lines) {
        size_t count = 0;
        for (const std::string& line : lines)
            count += line == "PreMoveCharacterToLocationMessage";
        return count;
    };
    Feed::Button(kRightButton, true);
    EXPECT_EQ(moves(Frame()), 1u);
    // The release gets a frame of its own, so the button is up again before the second press. What
    // that frame sends is not looked at.
    Feed::Button(kRightButton, false);
    Frame();
    // The second press within the double-click time arrives as a double click.
    Feed::Button(kRightButton, true);
    EXPECT_EQ(moves(Frame()), 1u);
    // The frame holds a single event, so the double click arrives instead of a press and not in
    // addition to one. The movement therefore needs a binding for each kind, and having both still
    // sends it once.
    const std::vector<YDInput::RawInputEvent>& events = YDInput::InputManager::Get().GetFrameEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, YDInput::InputEventKind::MouseDoubleClicked);
}

TEST_F(GameBindings, LookAndRunForwardNeedsBothButtonsWhateverTheModifiers)
{
    const int32_t look = Action(u"LookAndRunForward");
    // Actions are read from the inputs held after an update, not from messages, so each change
    // below is followed by a Frame whose result is dropped.
    Feed::Button(kLeftButton, true);
    Frame();
    EXPECT_FALSE(services.IsActionActive(look)) << "the left button alone";
    Feed::Button(kRightButton, true);
    Frame();
    EXPECT_TRUE(services.IsActionActive(look));
    // Both modifiers go down while the two buttons stay held. A binding that compared modifiers
    // exactly would switch off here.
    Feed::Key(kShiftKey, true);
    Feed::Key(kControlKey, true);
    Frame();
    EXPECT_TRUE(services.IsActionActive(look)) << "with Shift and Control";
    Feed::Button(kLeftButton, false);
    Frame();
    EXPECT_FALSE(services.IsActionActive(look)) << "the right button alone";
}

TEST_F(GameBindings, TheSecondaryInteractionShowsOnShiftAloneWhereAContextAllowsIt)
{
    const int32_t secondary = Action(u"ShowSecondaryInteraction");
    Feed::Key(kShiftKey, true);
    Frame();
    // Shift is already held, so the binding itself is met. The action is off because no active
    // context allows it.
    EXPECT_FALSE(services.IsActionActive(secondary)) << "exploring alone does not allow it";
    services.SetActiveContext(2, YDString(u"CursorOverPartyMember"));
    // No frame runs between the change of context and this check: permission is looked up when the
    // action is asked for, not stored by the update.
    EXPECT_TRUE(services.IsActionActive(secondary));
    Feed::Key(kControlKey, true);
    Frame();
    // This binding compares modifiers exactly, unlike that of LookAndRunForward, so adding Control
    // switches the action off although Shift is still down.
    EXPECT_FALSE(services.IsActionActive(secondary)) << "Shift with Control";
    Feed::Key(kShiftKey, false);
    Feed::Key(kControlKey, false);
    Frame();
    EXPECT_FALSE(services.IsActionActive(secondary));
}

TEST_F(GameBindings, HighlightingSendsOnPressAndOnReleaseAndDrivesTwoActions)
{
    const int32_t glow = Action(u"ObjectGlowEnabled");
    const int32_t floaties = Action(u"DisplayHealthBarFloaties");
    // Exploring allows the glow; the labels are the interface mode's.
    Feed::Key(0x0F, true);
    // One key feeds several bindings, and the active mode decides which of their messages get
    // through. The exact list shows that the labels message was held back here.
    EXPECT_EQ(Frame(), (Texts{"EnableObjectGlowMessage"}));
    EXPECT_TRUE(services.IsActionActive(glow));
    EXPECT_TRUE(services.IsActionActive(floaties));
    Feed::Key(0x0F, false);
    EXPECT_EQ(Frame(), (Texts{"DisableObjectGlowMessage"}));
    EXPECT_FALSE(services.IsActionActive(glow));
    EXPECT_FALSE(services.IsActionActive(floaties));
    // Setting slot 0 again replaces the explore mode, so the same key now sends the labels message
    // and no longer the glow.
    services.SetActiveContext(0, YDString(u"GameModeGUI"));
    Feed::Key(0x0F, true);
    EXPECT_EQ(Frame(), (Texts{"ShowAllGuiLabelsMessage 1"}));
    Feed::Key(0x0F, false);
    EXPECT_EQ(Frame(), (Texts{"ShowAllGuiLabelsMessage 0"}));
}

TEST_F(GameBindings, NoGroupSendsAnythingBeforeAnInputIsMappedToIt)
{
    // Bindings stay registered, but groups are now without inputs. This shows that the keys fed
    // next act only through the mappings and are not fixed to the messages.
    Groups::Get().ClearAllMappings();
    Feed::Key(0x3F, true);
    Feed::Key(0x0F, true);
    Feed::Key(0x11, true);
    EXPECT_EQ(Frame(), Texts{});
    EXPECT_FALSE(services.IsActionActive(Action(u"MoveCharacterForward")));
    // Only the mapping is added and nothing is registered again, so the group's existing binding
    // has to pick up the new key by itself.
    ASSERT_TRUE(Groups::Get().AssignKey(YDString(u"QuickSave"), InputCode::Keyboard(0x3F), 0, false));
    // The key is still held from before it was mapped. It has to go up first, so that the next
    // event is a new press that the binding can act on.
    Feed::Key(0x3F, false);
    Feed::Key(0x3F, true);
    EXPECT_EQ(Frame(), (Texts{"SaveGameMessage -1 2"}));
}

TEST_F(GameBindings, TheWheelZoomsAndFedKeysDriveTheirActions)
{
    // A wheel step is 120 units, so this is one step up and the -240 below is two steps down.
    Feed::Wheel(120);
    const Texts up = Frame();
    // Searched for and not compared as a whole, because a wheel step may send other messages as
    // well.
    EXPECT_NE(std::find(up.begin(), up.end(), "CameraZoomInMessage"), up.end());
    Feed::Wheel(-240);
    const Texts down = Frame();
    // Two steps in one update give two messages: the steps are neither merged into one nor limited
    // to one per frame.
    EXPECT_EQ(std::count(down.begin(), down.end(), "CameraZoomOutMessage"), 2);
    // The built-in keys with the action map's reading of the held inputs.
    Feed::Key(0x11, true);
    Feed::Key(0xC7, true);
    Frame();
    EXPECT_TRUE(services.IsActionActive(Action(u"MoveCharacterForward")));
    EXPECT_TRUE(services.IsActionActive(Action(u"ControlCameraIncreasePitch")));
    // The opposite movement stays off, so the held key reaches only its own group.
    EXPECT_FALSE(services.IsActionActive(Action(u"MoveCharacterBackward")));
}

// ---- keyboard layouts

void NoLayoutPause(uint32_t)
{
}

// Rules table 292 with the columns label, EN-US and FR-FR; each row a label and its two cells.
struct KeyboardLayouts : GameBindings
{
    QmTest::ScriptFolder folder;
    // Load makes this object the process's rules, so the pointer has to be withdrawn before the
    // fixture is destroyed.
    CRules rules;

    // Writes the two files the rules need, loads them and installs the result. Each row must have
    // three cells, the label, EN-US and FR-FR; they are read by index without a check.
    void Load(const std::vector<std::vector<std::u16string>>& rows)
    {
        using namespace GdaTest;
        // The master table leads from the table's number to its worksheet. The worksheet name has
        // to match the name of the second file without its ending, or the layout rows are not
        // found.
        Table master;
        master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
        master.rows = {{I(QMInput::kKeyboardLayoutTable), S(u"keyboardlayouts")}};
        folder.Add("m2da_base.gda", AsString(Write(master)));
        Table table;
        table.columns = {{H(u"ID"), Kind::Int}, {H(u"label"), Kind::String}, {H(u"EN-US"), Kind::String},
                         {H(u"FR-FR"), Kind::String}};
        // The rows get the ids 0, 1, 2 and so on, in the order in which the test lists them.
        int32_t id = 0;
        for (const std::vector<std::u16string>& row : rows)
            table.rows.push_back({I(id++), S(row[0]), S(row[1]), S(row[2])});
        folder.Add("keyboardlayouts.gda", AsString(Write(table)));
        // Set before loading, so that any wait the table manager makes returns at once and the
        // tests do not slow down.
        C2DAManager::SetSleepFunction(&NoLayoutPause);
        // Both files have to be in the folder by now. The rules become the process's own only once
        // their tables are loaded.
        rules.LoadTables();
        CRules::SetInstance(&rules);
    }
    void TearDown() override
    {
        // The rules go first, so that applying a layout below finds no table and puts back the
        // built-in keys. In the opposite order this test's rows would be applied once more.
        CRules::SetInstance(nullptr);
        C2DAManager::SetSleepFunction(nullptr);
        QMInput::ApplyKeyboardLayout(YDString());
        YDInput::RegisterInputNames();
        // This override replaces the base fixture's, so it has to call it. It comes last because
        // it takes down the input that the steps above still work on.
        GameBindings::TearDown();
    }
    // An empty slot gives a code equal to InputCode(), which is how the tests below tell that a
    // key was taken away.
    InputCode Key(const char16_t* group, int32_t slot) { return Group(group).GetMappedKey(slot); }
};

TEST_F(KeyboardLayouts, WithoutTheTableTheBuiltInKeysStand)
{
    // No rules are loaded, so even a locale that the table would have a column for leaves the
    // built-in mappings in place.
    QMInput::ApplyKeyboardLayout(YDString(u"fr-fr"));
    EXPECT_EQ(Key(u"QuickSave", 0), Named(u"Keyboard::Button_F5"));
    EXPECT_EQ(Key(u"ZoomIn", 0), Named(u"Mouse::WheelUp"));
    EXPECT_EQ(Key(u"PerformPrimaryAction", 0), Named(u"Mouse::RightClick"));
}

TEST_F(KeyboardLayouts, TheLocalesColumnOverridesTheBuiltInKeysRowByRow)
{
    // A label is the group's name, an underscore and the slot, so "ToggleJournal_1" is the second
    // slot of ToggleJournal. J and Q are keys that built-in mappings already hold, so these two
    // rows have to take them from elsewhere.
    Load({{u"QuickSave_0", u"Keyboard::Button_F6", u"Keyboard::Button_F7"},
          {u"ToggleJournal_1", u"Keyboard::Button_J", u"Keyboard::Button_J"},
          {u"MoveCameraLeft_0", u"Keyboard::Button_Q", u"Keyboard::Button_Q"}});
    struct Case
    {
        const char16_t* locale;
        const char16_t* quickSave;
    };
    // The locale is matched without regard to case. An unknown or empty one falls back to the
    // EN-US column, so "xx-yy" gives F6 where "fr-fr" gives F7.
    for (const Case& c : {Case{u"FR-FR", u"Keyboard::Button_F7"}, Case{u"fr-fr", u"Keyboard::Button_F7"},
                          Case{u"xx-yy", u"Keyboard::Button_F6"}, Case{u"", u"Keyboard::Button_F6"}})
    {
        QMInput::ApplyKeyboardLayout(YDString(c.locale));
        EXPECT_EQ(Key(u"QuickSave", 0), Named(c.quickSave)) << QmTest::Narrow(YDString(c.locale));
        EXPECT_EQ(Key(u"ToggleJournal", 1), Named(u"Keyboard::Button_J"));
        EXPECT_EQ(Key(u"ToggleJournal", 0), InputCode()) << "J can only be in one slot";
        // Q is taken from the built-in RunCharacterLeft.
        EXPECT_EQ(Key(u"MoveCameraLeft", 0), Named(u"Keyboard::Button_Q"));
        // The group that lost Q is left without a key in that slot. It gets no substitute.
        EXPECT_EQ(Key(u"RunCharacterLeft", 0), InputCode());
        EXPECT_EQ(Key(u"QuickLoad", 0), Named(u"Keyboard::Button_F9")) << "a row it does not name keeps its key";
    }
    // The player's mappings give way to the layout's.
    Groups::Get().AssignKey(YDString(u"QuickSave"), Named(u"Keyboard::Button_F8"), 1, false);
    // Applying a layout starts from the built-in keys again, so F8, which no row names, is gone
    // from the second slot.
    QMInput::ApplyKeyboardLayout(YDString(u"en-us"));
    EXPECT_EQ(Key(u"QuickSave", 1), InputCode());
    // The value is a set of bits, one for each slot: 3 is 1 for slot 0 plus 2 for slot 1.
    EXPECT_EQ(Group(u"QuickSave").GetChangedSlots(), 3u) << "the next save writes what the layout set";
}

TEST_F(KeyboardLayouts, RowsThatNameNoUsableGroupOrSlotArePassedOverAndAnUnknownInputUnbinds)
{
    QmTest::LogCapture log;
    // Each row is unusable in a different way. F5, F1 and F2 belong to built-in mappings, so a row
    // applied by mistake would take the key from its owner and show up below. The FR-FR cells are
    // empty because only EN-US is applied.
    Load({{u"TeleportPlayer--DEBUG_0", u"Keyboard::Button_F5", u""},
          {u"Q", u"Keyboard::Button_F5", u""},
          {u"NoSuchGroup_0", u"Keyboard::Button_F1", u""},
          {u"QuickLoad_0", u"Keyboard::Button_Nonsense", u""},
          {u"PerformPrimaryAction_0", u"Keyboard::Button_F2", u""},
          {u"QuickSave_1", u"Mouse::XAxisDelta", u""}});
    QMInput::ApplyKeyboardLayout(YDString(u"en-us"));
    EXPECT_EQ(Key(u"QuickSave", 0), Named(u"Keyboard::Button_F5")) << "neither the debug row nor the short label took it";
    EXPECT_EQ(Key(u"SelectPartyMember1", 0), Named(u"Keyboard::Button_F1"));
    // The lookup must not create the group, and neither must the row that named it.
    EXPECT_EQ(Groups::Get().FindGroup(YDString(u"NoSuchGroup")), nullptr);
    // Here the row's group and slot are good and only the input is unknown. Such a row still takes
    // effect and clears the built-in F9, unlike the rows that are passed over.
    EXPECT_EQ(Key(u"QuickLoad", 0), InputCode());
    EXPECT_EQ(Key(u"PerformPrimaryAction", 0), Named(u"Mouse::RightClick"));
    EXPECT_EQ(Key(u"SelectPartyMember2", 0), Named(u"Keyboard::Button_F2"));
    EXPECT_EQ(Key(u"QuickSave", 1), InputCode()) << "a movement cannot drive a key press";
    const std::vector<std::string> warnings = log.Lines("Warning");
    // Counts the warnings that contain both the layout's own wording and the given part, so the
    // same name in some other warning does not count.
    const auto logged = [&](const std::string& part) {
        size_t count = 0;
        // Lines logged before the capture began may show up in it too: only the layout's count.
        for (const std::string& line : warnings)
            count += line.find("keyboard layout") != std::string::npos && line.find(part) != std::string::npos;
        return count;
    };
    // The debug row is skipped without a warning. Each of the other five rows has to be reported
    // exactly once.
    EXPECT_EQ(logged("TeleportPlayer"), 0u);
    EXPECT_EQ(logged("the label \"Q\""), 1u);
    EXPECT_EQ(logged("NoSuchGroup"), 1u);
    EXPECT_EQ(logged("Keyboard::Button_Nonsense"), 1u);
    EXPECT_EQ(logged("PerformPrimaryAction, whose keys are fixed"), 1u);
    EXPECT_EQ(logged("Mouse::XAxisDelta"), 1u);
}

TEST_F(KeyboardLayouts, SwappingTheMouseButtonsLeavesThePrimaryActionOnTheRightButton)
{
    // The right button can serve one slot only, so giving it to QuickSave empties the primary
    // action. That leaves something for the calls below to restore.
    Groups::Get().AssignKey(YDString(u"QuickSave"), Named(u"Mouse::RightClick"), 0, false);
    EXPECT_EQ(Key(u"PerformPrimaryAction", 0), InputCode()) << "taken by the remapping";
    // The first pass has to restore the lost mapping, and the second shows that switching back
    // leaves it where it was.
    for (const bool swapped : {true, false})
    {
        services.SetPrimaryActionBindings(swapped);
        EXPECT_EQ(Key(u"PerformPrimaryAction", 0), Named(u"Mouse::RightClick")) << swapped;
        // With Shift the right button is a different code, so both actions can use the same button
        // without taking it from each other.
        EXPECT_EQ(Key(u"PerformSecondaryAction", 0), Named(u"Shift + Mouse::RightClick")) << swapped;
    }
}
}
