// The key remapping groups over an input manager and an action map of their own: groups and
// their entries, assignment with the report of whose key was taken, the capture of the next input
// driven by messages as the interface and the input manager send them, the default-binding
// helpers, and the "Key Bindings" section written to and read from a scratch folder.

#include "input/ActionMap.h"
#include "input/GameBindings.h"
#include "input/GroupedInputMappings.h"
#include "input/InputContextManager.h"
#include "input/InputManager.h"
#include "input/NameRegistry.h"
#include "input/RawInputWin32.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/smartdata/NullAttribute.h"
#include "messages/smartdata/TokenManager.h"
#include "platform/win32/FileFaults.h"
#include "platform/win32/WideText.h"
#include "tests/support/ConfigParserRead.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TextOf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace GroupedInputMappingsTestLocal
{
using YDBase::YDString;
using YDInput::InputCode;
using Groups = Ydrin::GroupedInputMappings;
namespace Kind = YDInput::InputEventKind;

InputCode Named(const char16_t* text)
{
    return InputCode::FromText(YDString(text));
}

const InputCode kF5 = InputCode::Keyboard(0x3F);
const InputCode kF6 = InputCode::Keyboard(0x40);
const YDString kQuickSave(u"QuickSave");
const YDString kQuickLoad(u"QuickLoad");
const YDString kZoom(u"ZoomIn");

class RecordingOnline : public Ydrin::IOnlineFeatures
{
public:
    void SendTelemetry(uint32_t group, uint32_t id, const YDString& text, int32_t count) override
    {
        char line[64];
        std::snprintf(line, sizeof(line), "%08x %08x %s %d", group, id, QmTest::Narrow(text).c_str(), count);
        sent.emplace_back(line);
    }
    std::vector<std::string> sent;
};

struct GroupedInputMappingsTest : testing::Test
{
    YDInput::InputContextManager& contexts = YDInput::InputContextManager::Get();
    YDInput::InputManager messages{contexts};
    YDInput::ActionMap actions{contexts};
    std::unique_ptr<Groups> groups;
    RecordingOnline online;
    Ydrin::AppServices saved;

    static void SetUpTestSuite()
    {
        YDInput::RegisterInputNames();
        MessageCatalogue::RegisterGameMessages();
    }
    void SetUp() override
    {
        saved = Ydrin::GetAppServices();
        Ydrin::AppServices services = saved;
        services.online = &online;
        Ydrin::RegisterAppServices(services);
        groups = std::make_unique<Groups>(messages, actions);
        // A message group, an action group, and one that takes a key if either of its two
        // entries can.
        groups->AddGroup(kQuickSave, TlkString(u"Quick save"), false, false);
        groups->AddMessageEntry(kQuickSave, Kind::KeyboardPressed, YDString(u"SaveGameMessage -1 2"), false);
        groups->AddGroup(kQuickLoad, TlkString(u"Quick load"), false, false);
        groups->AddActionEntry(kQuickLoad, 7);
        groups->AddGroup(kZoom, TlkString(u"Zoom in"), true, false);
        groups->AddActionEntry(kZoom, 8);
        groups->AddMessageEntry(kZoom, Kind::MouseWheelStep, YDString(u"ZoomInMessage"), true);
        groups->AddGroup(YDString(u"PerformPrimaryAction"), TlkString(u"Primary"), false, true);
        groups->AddActionEntry(YDString(u"PerformPrimaryAction"), 9);
        groups->AssignKey(kQuickSave, kF5, 0, false);
        groups->AssignKey(YDString(u"PerformPrimaryAction"), Named(u"Mouse::LeftClick"), 0, false);
    }
    void TearDown() override
    {
        groups.reset();
        Win32::SetWriteFault("");
        Ydrin::RegisterAppServices(saved);
    }
    Groups::GroupedInputs& Group(const YDString& name) { return groups->GetGroup(name); }
    // "<primary flag><secondary flag>" of the group, as the interface reads them.
    std::string Flags(const YDString& name)
    {
        std::string flags;
        for (const char16_t* attribute : {u".RemappingPrimary", u".RemappingSecondary"})
            flags += QmTest::Narrow(SmartData::TokenManager::GetInstance()
                                        .Resolve(YDString(u"InputMappings.Mappings.") + name + attribute)
                                        ->ToString());
        return flags;
    }
    void Raw(InputCode code) { groups->HandleMessage(RawInputMessage(code.Value())); }
};

TEST_F(GroupedInputMappingsTest, AGroupsKeyMovesEveryBindingOfItsSlotAndIsPublished)
{
    const Groups::GroupedInputs& save = Group(kQuickSave);
    const int32_t primary = save.GetEntries(0)[0].bindingIndex;
    const int32_t secondary = save.GetEntries(1)[0].bindingIndex;
    EXPECT_EQ(messages.GetBinding(primary)->code, kF5.Value());
    EXPECT_EQ(messages.GetBinding(secondary)->code, 0u);
    EXPECT_EQ(Group(kQuickSave).GetKeyText(0), kF5.GetDisplayText());
    EXPECT_EQ(SmartData::TokenManager::GetInstance()
                  .Resolve(YDString(u"InputMappings.Mappings.QuickSave.PrimaryMappedKey"))
                  ->ToString(),
              kF5.GetDisplayText());
    EXPECT_EQ(QmTest::Narrow(SmartData::TokenManager::GetInstance()
                                 .Resolve(YDString(u"InputMappings.Mappings.QuickLoad.Description"))
                                 ->ToString()),
              "Quick load");

    ASSERT_TRUE(groups->AssignKey(kQuickLoad, kF6, 1, false));
    EXPECT_EQ(actions.GetBinding(Group(kQuickLoad).GetEntries(1)[0].bindingIndex)->code, kF6);
    EXPECT_EQ(actions.GetBinding(Group(kQuickLoad).GetEntries(0)[0].bindingIndex)->code, InputCode());

    // A second AddGroup under a known name changes nothing; GetGroup makes a missing one.
    groups->AddGroup(kQuickSave, TlkString(u"Other"), true, true);
    EXPECT_EQ(QmTest::Narrow(Group(kQuickSave).GetDescription()), "Quick save");
    EXPECT_EQ(QmTest::Narrow(Group(YDString(u"Nowhere")).GetDescription()), "<<ERROR: Uninitialized Mapping Label>>");
    EXPECT_EQ(groups->GetGroups().size(), 5u);
}

TEST_F(GroupedInputMappingsTest, AssigningTakesTheKeyFromItsOwnerAndReportsIt)
{
    ASSERT_TRUE(groups->AssignKey(kQuickLoad, kF6, 1, false));
    ASSERT_TRUE(groups->AssignKey(kQuickSave, kF6, 1, true));
    EXPECT_EQ(Group(kQuickLoad).GetMappedKey(1), InputCode());
    EXPECT_EQ(actions.GetBinding(Group(kQuickLoad).GetEntries(1)[0].bindingIndex)->code, InputCode());
    EXPECT_EQ(groups->GetRemappingError(),
              YDString(u"Quick load ") + TlkString(Groups::kKeyTakenText).GetText());

    // The group's own key again, or a key nobody held, gives the plain report.
    ASSERT_TRUE(groups->AssignKey(kQuickSave, kF6, 1, true));
    EXPECT_EQ(groups->GetRemappingError(), TlkString(Groups::kKeyAssignedText).GetText());
    EXPECT_EQ(groups->GetBoundKeyText(kQuickLoad), TlkString(Groups::kNoKeyText).GetText());

    // Code 0 empties the slot and takes nothing from anyone.
    ASSERT_TRUE(groups->AssignKey(kQuickSave, InputCode(), 0, false));
    EXPECT_EQ(Group(kQuickSave).GetMappedKey(0), InputCode());
    EXPECT_EQ(Group(kQuickSave).GetMappedKey(1), kF6);
    EXPECT_EQ(groups->GetBoundKeyText(kQuickSave), kF6.GetDisplayText());
    EXPECT_TRUE(groups->ClearMappingsOf(InputCode()).IsEmpty());
}

TEST_F(GroupedInputMappingsTest, TheEntriesDecideWhichCodesAGroupTakes)
{
    struct Case
    {
        const YDString* group;
        const char16_t* code;
        bool taken;
    };
    const Case cases[] = {
        // All action entries, combined with AND: only buttons.
        {&kQuickLoad, u"Mouse::XAxisDelta", false},
        {&kQuickLoad, u"Cursor::XAxis", false},
        {&kQuickLoad, u"Mouse::MiddleClick", true},
        // A key press follows a key onto a mouse button but not onto a movement.
        {&kQuickSave, u"Mouse::XAxisDelta", false},
        {&kQuickSave, u"Shift + Keyboard::Button_F6", true},
        // Either entry: the action takes a key, the wheel message a wheel step.
        {&kZoom, u"Mouse::WheelUp", true},
        {&kZoom, u"Cursor::XAxis", false},
    };
    for (const Case& c : cases)
    {
        const InputCode before = Group(*c.group).GetMappedKey(0);
        EXPECT_EQ(groups->AssignKey(*c.group, Named(c.code), 0, false), c.taken) << QmTest::Narrow(YDString(c.code));
        if (!c.taken)
        {
            EXPECT_EQ(Group(*c.group).GetMappedKey(0), before);
        }
    }
}

TEST_F(GroupedInputMappingsTest, TheCaptureTakesTheNextSuitableInputIntoTheAskedSlot)
{
    ASSERT_TRUE(Messages::MessageManager::GetInstance().Dispatch(
        *groups, EnableKeyRemappingMessage(kQuickSave, 1)));
    EXPECT_TRUE(messages.IsRawMode());
    EXPECT_EQ(Flags(kQuickSave), "01");

    // The interface's own buttons and the system keys pass; a movement does not suit a key press.
    for (const char16_t* passed : {u"Mouse::LeftClick", u"Shift + Mouse::RightClick", u"Keyboard::Button_LWin",
                                   u"Keyboard::Button_RWin", u"Keyboard::Button_Apps", u"Mouse::XAxisDelta"})
    {
        Raw(Named(passed));
        EXPECT_EQ(Flags(kQuickSave), "01") << QmTest::Narrow(YDString(passed));
        EXPECT_EQ(Group(kQuickSave).GetMappedKey(1), InputCode());
    }
    Raw(Named(u"Shift + Keyboard::Button_F6"));
    EXPECT_EQ(Group(kQuickSave).GetMappedKey(1), Named(u"Shift + Keyboard::Button_F6"));
    EXPECT_EQ(Group(kQuickSave).GetMappedKey(0), kF5);
    EXPECT_EQ(Flags(kQuickSave), "00");
    EXPECT_FALSE(messages.IsRawMode());
    EXPECT_TRUE(groups->GetRemappingGroupName().IsEmpty());

    // Without a capture a raw input changes nothing.
    Raw(kF6);
    EXPECT_EQ(Group(kQuickSave).GetMappedKey(1), Named(u"Shift + Keyboard::Button_F6"));
}

TEST_F(GroupedInputMappingsTest, TheReleaseOfTheKeyThatOpenedTheCaptureBindsIt)
{
    // The raw message carries the input and not the event kind, so a release looks like a press.
    groups->HandleMessage(EnableKeyRemappingMessage(kQuickLoad, 0));
    Raw(InputCode::Keyboard(0x1C)); // the release of Enter, which pressed the interface's button
    EXPECT_EQ(Group(kQuickLoad).GetMappedKey(0), InputCode::Keyboard(0x1C));
}

TEST_F(GroupedInputMappingsTest, ASecondCaptureClearsTheFirstGroupsFlags)
{
    groups->HandleMessage(EnableKeyRemappingMessage(kQuickSave, 0));
    groups->HandleMessage(EnableKeyRemappingMessage(kQuickLoad, 1));
    EXPECT_EQ(Flags(kQuickSave), "00");
    EXPECT_EQ(Flags(kQuickLoad), "01");
    EXPECT_EQ(groups->GetRemappingGroupName(), kQuickLoad);
    groups->HandleMessage(DisableKeyRemappingMessage());
    EXPECT_EQ(Flags(kQuickLoad), "00");
    EXPECT_FALSE(messages.IsRawMode());
}

TEST_F(GroupedInputMappingsTest, GroupsThatGoTakeTheirRootWithThemButLeaveANewerOnesAlone)
{
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    const YDString path(u"InputMappings.Mappings.QuickSave.Description");
    ASSERT_EQ(QmTest::Narrow(tokens.Resolve(path)->ToString()), "Quick save");
    // A second set takes the root over; the first one going leaves it.
    auto newer = std::make_unique<Groups>(messages, actions);
    newer->AddGroup(kQuickSave, TlkString(u"Newer"), false, false);
    groups.reset();
    EXPECT_EQ(QmTest::Narrow(tokens.Resolve(path)->ToString()), "Newer");
    newer.reset();
    EXPECT_EQ(tokens.Resolve(path), &SmartData::NullAttribute::Get()) << "no root names a destroyed set";
}

TEST_F(GroupedInputMappingsTest, AStopWithoutACaptureMakesNoGroup)
{
    messages.SetRawMode(true);
    groups->HandleMessage(DisableKeyRemappingMessage());
    EXPECT_EQ(groups->FindGroup(YDString()), nullptr);
    EXPECT_EQ(groups->GetGroups().size(), 4u);
    // Not a capture of ours: the manager's raw mode is left to whoever set it.
    EXPECT_TRUE(messages.IsRawMode());
}

TEST_F(GroupedInputMappingsTest, ASlotBeyondTheTwoStartsNoCapture)
{
    groups->HandleMessage(EnableKeyRemappingMessage(kQuickLoad, 2));
    EXPECT_FALSE(messages.IsRawMode());
    EXPECT_TRUE(groups->GetRemappingGroupName().IsEmpty());
    Raw(kF6);
    EXPECT_EQ(Group(kQuickLoad).GetMappedKey(1), InputCode());
    EXPECT_EQ(Flags(kQuickLoad), "00");
}

TEST_F(GroupedInputMappingsTest, ExpandedActionBindingsCoverEveryModifierCombination)
{
    const size_t first = actions.GetBindingCount();
    groups->BindAction(InputCode::Keyboard(0x11, InputCode::kAlt), 20, true);
    ASSERT_EQ(actions.GetBindingCount(), first + 8);
    const uint32_t expected[] = {0,
                                 InputCode::kShift,
                                 InputCode::kAlt,
                                 InputCode::kControl,
                                 InputCode::kShift | InputCode::kAlt,
                                 InputCode::kControl | InputCode::kAlt,
                                 InputCode::kShift | InputCode::kControl,
                                 InputCode::kShift | InputCode::kControl | InputCode::kAlt};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(actions.GetBinding(static_cast<int32_t>(first + i))->code, InputCode::Keyboard(0x11, expected[i]));

    groups->BindActionTwoInputs(InputCode::Mouse(InputCode::kMouseButton0),
                                InputCode::Mouse(InputCode::kMouseButton0 + 1), 21, true);
    ASSERT_EQ(actions.GetBindingCount(), first + 16);
    const YDInput::ActionBinding* last = actions.GetBinding(static_cast<int32_t>(first + 15));
    EXPECT_TRUE(last->needsBoth);
    EXPECT_EQ(last->secondCode, InputCode::Mouse(InputCode::kMouseButton0 + 1, expected[7]));

    // A cursor or gamepad code is bound once as it is; no code makes nothing.
    groups->BindAction(InputCode::Cursor(0), 22, true);
    groups->BindAction(InputCode::Gamepad(3), 22, true);
    groups->BindAction(InputCode(), 22, true);
    groups->BindAction(InputCode::Keyboard(0x11, InputCode::kAlt), 22, false);
    ASSERT_EQ(actions.GetBindingCount(), first + 19);
    EXPECT_EQ(actions.GetBinding(static_cast<int32_t>(first + 18))->code, InputCode::Keyboard(0x11, InputCode::kAlt));
    EXPECT_EQ(groups->BindActionExact(kF6, 23), static_cast<int32_t>(first + 19));
    const int32_t message = groups->BindMessage(kF6, Kind::KeyboardPressed, YDString(u"PauseMessage"), false);
    EXPECT_EQ(message, static_cast<int32_t>(messages.GetBindingCount() - 1));
    EXPECT_EQ(messages.GetBinding(message)->code, kF6.Value());
}

// ---- the key-binding file

struct KeyBindingsFileTest : GroupedInputMappingsTest
{
    QmTest::ScratchFolder dir;
    YDString File() const { return YDString(Win32::FromUtf8(dir / "KeyBindings.ini").c_str()); }
    std::string ParsedByPython() const
    {
        return QmTest::ReadSectionByConfigParser(dir / "KeyBindings.ini", "Key Bindings");
    }
};

TEST_F(KeyBindingsFileTest, WithoutAFileTheDefaultsAreSavedOnceAndReadBack)
{
    groups->LoadBindings(File());
    EXPECT_EQ(Group(kQuickSave).GetMappedKey(0), kF5);
    ASSERT_TRUE(groups->SaveBindings(File()));
    EXPECT_EQ(ParsedByPython(), "QuickSave_0=Keyboard::Button_F5\nQuickSave_1=(UNASSIGNED)\n"
                                "QuickLoad_0=(UNASSIGNED)\nQuickLoad_1=(UNASSIGNED)\n"
                                "ZoomIn_0=(UNASSIGNED)\nZoomIn_1=(UNASSIGNED)\n");
    ASSERT_EQ(online.sent.size(), 1u);
    EXPECT_EQ(online.sent[0], "47414d45 474b4d43 1 0");

    // Nothing changed: nothing is written and nothing is reported.
    const std::string before = dir.ReadBytes("KeyBindings.ini");
    ASSERT_TRUE(groups->SaveBindings(File()));
    EXPECT_EQ(online.sent.size(), 1u);

    // Another run with other defaults reads the player's keys, "(UNASSIGNED)" as empty.
    groups = std::make_unique<Groups>(messages, actions);
    groups->AddGroup(kQuickSave, TlkString(u"Quick save"), false, false);
    groups->AddMessageEntry(kQuickSave, Kind::KeyboardPressed, YDString(u"SaveGameMessage -1 2"), false);
    groups->AssignKey(kQuickSave, kF6, 1, false);
    groups->LoadBindings(File());
    EXPECT_EQ(Group(kQuickSave).GetMappedKey(0), kF5);
    EXPECT_EQ(Group(kQuickSave).GetMappedKey(1), InputCode());
    EXPECT_EQ(Group(kQuickSave).GetChangedSlots(), 0u);
    EXPECT_EQ(dir.ReadBytes("KeyBindings.ini"), before);
}

TEST_F(KeyBindingsFileTest, ThePlayersFileWinsKeyByKey)
{
    dir.Write("KeyBindings.ini", "[Key Bindings]\n"
                                 "QuickLoad_0=Shift + Keyboard::Button_F5\n"
                                 "QuickSave_1=Keyboard::Button_Nonsense\n"
                                 "QuickLoad_1=Keyboard::Button_F6\n"
                                 "ZoomIn_1=Keyboard::Button_F6\n"
                                 "Unknown_0=Keyboard::Button_F6\n"
                                 "PerformPrimaryAction_0=(UNASSIGNED)\n");
    groups->LoadBindings(File());
    // Shift + F5 is another key than the default F5, which QuickSave keeps.
    EXPECT_EQ(Group(kQuickLoad).GetMappedKey(0), Named(u"Shift + Keyboard::Button_F5"));
    EXPECT_EQ(Group(kQuickSave).GetMappedKey(0), kF5);
    // F6 named twice ends on the later group; the earlier one's slot is emptied and written.
    EXPECT_EQ(Group(kZoom).GetMappedKey(1), kF6);
    EXPECT_EQ(Group(kQuickLoad).GetMappedKey(1), InputCode());
    // An unreadable value empties that slot only; a group kept out of the file keeps its key.
    EXPECT_EQ(Group(kQuickSave).GetMappedKey(1), InputCode());
    EXPECT_EQ(Group(YDString(u"PerformPrimaryAction")).GetMappedKey(0), Named(u"Mouse::LeftClick"));
    EXPECT_EQ(groups->FindGroup(YDString(u"Unknown")), nullptr);
    EXPECT_EQ(Group(kQuickSave).GetChangedSlots(), 1u);
    EXPECT_EQ(Group(kQuickLoad).GetChangedSlots(), 2u);
    EXPECT_EQ(Group(kZoom).GetChangedSlots(), 1u);

    ASSERT_TRUE(groups->SaveBindings(File()));
    EXPECT_EQ(ParsedByPython(), "QuickLoad_0=Shift + Keyboard::Button_F5\n"
                                "QuickSave_1=Keyboard::Button_Nonsense\n"
                                "QuickLoad_1=(UNASSIGNED)\n"
                                "ZoomIn_1=Keyboard::Button_F6\n"
                                "Unknown_0=Keyboard::Button_F6\n"
                                "PerformPrimaryAction_0=(UNASSIGNED)\n"
                                "QuickSave_0=Keyboard::Button_F5\n"
                                "ZoomIn_0=(UNASSIGNED)\n");
}

TEST_F(KeyBindingsFileTest, AFailedWriteLeavesTheFileAsItWas)
{
    const std::string old = "[Key Bindings]\r\nQuickSave_0=Keyboard::Button_F6\r\n";
    dir.Write("KeyBindings.ini", old);
    groups->LoadBindings(File());
    ASSERT_TRUE(groups->AssignKey(kQuickLoad, kF5, 0, false));
    Win32::SetWriteFault("keybindings.ini");
    EXPECT_FALSE(groups->SaveBindings(File()));
    EXPECT_EQ(dir.ReadBytes("KeyBindings.ini"), old);
    EXPECT_TRUE(online.sent.empty());
}

TEST_F(KeyBindingsFileTest, TheInputServicesLoadAndSaveTheProcesssGroups)
{
    // The process's groups are the game's, which the file's load and save wait for.
    YDInput::InputServices services;
    const YDString folder(Win32::FromUtf8(dir.Path() + "/").c_str());
    dir.Write("KeyBindings.ini", "[Key Bindings]\nQuickLoad_1=Keyboard::Button_F6\n");
    QMInput::RegisterInputBindings();
    services.SetDefaultBindings(YDString());
    Groups& process = Groups::Get();
    services.LoadKeyBindings(folder);
    EXPECT_EQ(process.GetGroup(kQuickLoad).GetMappedKey(1), kF6);
    services.SaveKeyBindings(folder);
    EXPECT_NE(dir.ReadBytes("KeyBindings.ini").find("QuickSave_0=Keyboard::Button_F5"), std::string::npos);

    // The raw inputs the game-mode controller passes on reach the capture.
    process.StartCapture(kQuickLoad, 0);
    services.OnRawInput(kF6.Value());
    EXPECT_EQ(process.GetGroup(kQuickLoad).GetMappedKey(0), kF6);
    EXPECT_EQ(process.GetGroup(kQuickLoad).GetMappedKey(1), InputCode()) << "taken from the other slot";
    EXPECT_TRUE(process.GetRemappingGroupName().IsEmpty());
    services.SetDefaultBindings(YDString());
}
}
