// The player's "KeyBindings.ini" over the game's registered key-binding groups, in a scratch
// settings folder: what a fresh install writes, what a file naming a few keys changes, the text
// forms of the file, entries the groups cannot use, a write that fails, and damaged files read as
// the profile functions read them.

#include "input/GameBindingTables.h"
#include "input/GameBindings.h"
#include "input/GroupedInputMappings.h"
#include "input/RawInputWin32.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "client/options/ClientOptionsService.h"
#include "messages/core/MessageManager.h"
#include "messages/game/GameFlowMessages.h"
#include "messages/MessageCatalogue.h"
#include "platform/win32/FileFaults.h"
#include "platform/win32/WideText.h"
#include "tests/support/ConfigParserRead.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedAppService.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TextOf.h"
#include "tests/client/OptionsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace GameKeyBindingsFileTestLocal
{
using YDBase::YDString;
using YDInput::InputCode;
using Groups = Ydrin::GroupedInputMappings;
namespace Tables = QMInput::BindingTables;

InputCode Named(const char16_t* text)
{
    return InputCode::FromText(YDString(text));
}

class Reports : public Ydrin::IOnlineFeatures
{
public:
    void SendTelemetry(uint32_t group, uint32_t id, const YDString& text, int32_t) override
    {
        char line[64];
        std::snprintf(line, sizeof(line), "%08x %08x %s", group, id, QmTest::Narrow(text).c_str());
        sent.emplace_back(line);
    }
    std::vector<std::string> sent;
};

std::string ProgramFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t LineCount(const std::string& text)
{
    size_t lines = 0;
    for (const char c : text)
        lines += c == '\n';
    return lines;
}

// The game's groups with their built-in keys, the settings folder a scratch folder.
struct GameKeyBindingsFile : testing::Test
{
    QmTest::ScratchFolder dir;
    Reports reports;
    QmTest::ScopedAppService<Ydrin::IOnlineFeatures> online{&Ydrin::AppServices::online, &reports};
    Groups& groups = Groups::Get();

    static void SetUpTestSuite()
    {
        MessageCatalogue::RegisterGameMessages();
        QMInput::RegisterInputBindings();
    }
    void SetUp() override { QMInput::ApplyKeyboardLayout(YDString()); }
    void TearDown() override
    {
        Win32::SetWriteFault("");
        QMInput::ApplyKeyboardLayout(YDString());
    }
    YDString Folder() const { return YDString(Win32::FromUtf8(dir.Path() + "/").c_str()); }
    void Load() { QMInput::LoadKeyBindings(Folder()); }
    void Save() { QMInput::SaveKeyBindings(Folder()); }
    std::string Pairs() const { return QmTest::ReadSectionByConfigParser(dir / "KeyBindings.ini", "Key Bindings"); }
    InputCode Key(const char16_t* group, int32_t slot) { return groups.GetGroup(YDString(group)).GetMappedKey(slot); }
    uint32_t Changed(const char16_t* group) { return groups.GetGroup(YDString(group)).GetChangedSlots(); }
    // The groups holding the code, as "<group>_<slot>".
    std::vector<std::string> Holders(InputCode code) const
    {
        std::vector<std::string> holders;
        for (const auto& group : groups.GetGroups())
            for (int32_t slot = 0; slot < 2; ++slot)
                if (group->GetMappedKey(slot) == code)
                    holders.push_back(QmTest::Narrow(group->GetName()) + "_" + std::to_string(slot));
        return holders;
    }
};

TEST_F(GameKeyBindingsFile, AFreshInstallWritesEverySlotOfEveryStoredGroupOnceAndThenNothing)
{
    Load();
    Save();
    std::string expected;
    for (const Tables::BindingGroupRow& row : Tables::kBindingGroups)
    {
        if (row.notStored)
            continue;
        for (int32_t slot = 0; slot < 2; ++slot)
            expected += QmTest::Narrow(YDString(row.name)) + "_" + std::to_string(slot) + "=" +
                        QmTest::Narrow(Key(row.name, slot).ToText().IsEmpty() ? YDString(u"(UNASSIGNED)")
                                                                              : Key(row.name, slot).ToText()) +
                        "\n";
    }
    EXPECT_EQ(Pairs(), expected);
    EXPECT_EQ(LineCount(expected), 102u);
    EXPECT_EQ(expected.find("Perform"), std::string::npos);
    EXPECT_NE(expected.find("QuickSave_0=Keyboard::Button_F5\nQuickSave_1=(UNASSIGNED)\n"), std::string::npos);
    ASSERT_EQ(reports.sent, (std::vector<std::string>{"47414d45 474b4d43 1"}));

    // Nothing changed since: nothing is written and nothing reported; a load of the written file
    // changes nothing either.
    const std::string bytes = dir.ReadBytes("KeyBindings.ini");
    Save();
    Load();
    Save();
    EXPECT_EQ(dir.ReadBytes("KeyBindings.ini"), bytes);
    EXPECT_EQ(reports.sent.size(), 1u);
}

TEST_F(GameKeyBindingsFile, AFileNamingOnlyThePrimaryQuickSaveSlotMovesQuickSaveThere)
{
    dir.Write("KeyBindings.ini", "[Key Bindings]\r\nQuickSave_0=Keyboard::Button_F6\r\n");
    Load();
    EXPECT_EQ(Key(u"QuickSave", 0), Named(u"Keyboard::Button_F6"));
    EXPECT_TRUE(Holders(Named(u"Keyboard::Button_F5")).empty()) << "F5 is unbound";
    EXPECT_EQ(Changed(u"QuickSave"), 2u) << "the secondary slot was not in the file";
    EXPECT_EQ(Changed(u"QuickLoad"), 3u);
    Save();
    // configparser refuses a key named twice: every other slot was written once.
    const std::string pairs = Pairs();
    EXPECT_EQ(pairs.rfind("QuickSave_0=Keyboard::Button_F6\nSelectPartyMember1_0=Keyboard::Button_F1\n", 0), 0u) << pairs;
    EXPECT_EQ(LineCount(pairs), 102u);
    EXPECT_NE(pairs.find("QuickSave_1=(UNASSIGNED)\n"), std::string::npos);
}

TEST_F(GameKeyBindingsFile, TheFilesTextFormsReadAsWritten)
{
    struct Case
    {
        const char* value;
        const char16_t* group;
        int32_t slot;
        InputCode code;
        // Whether the next save writes the slot: only when the file did not hold it.
        bool written;
    };
    const Case cases[] = {
        // The modifier words are matched whatever their case; the key is taken from its owner.
        {"shift + Keyboard::Button_A", u"MoveCameraRight", 1, Named(u"Shift + Keyboard::Button_A"), false},
        {"CONTROL+alt + Keyboard::Button_F1", u"ToggleMap", 0, Named(u"Alt + Control + Keyboard::Button_F1"), false},
        {"(UNASSIGNED)", u"ToggleInventory", 0, InputCode(), false},
        // An empty value is no value: the built-in key stays and is written.
        {"", u"ToggleSkills", 0, Named(u"Keyboard::Button_K"), true},
        // A name that is not an input's unbinds the slot, and the line stays as it is.
        {"Keyboard::Button_Nonsense", u"ToggleTactics", 0, InputCode(), false},
        {"Keyboard::button_f1", u"ToggleWorldMap", 0, InputCode(), false},
    };
    std::string file = "[Key Bindings]\r\n";
    for (const Case& c : cases)
        file += QmTest::Narrow(YDString(c.group)) + "_" + std::to_string(c.slot) + "=" + c.value + "\r\n";
    dir.Write("KeyBindings.ini", file);
    Load();
    for (const Case& c : cases)
    {
        EXPECT_EQ(Key(c.group, c.slot), c.code) << c.value;
        EXPECT_EQ((Changed(c.group) >> c.slot) & 1u, c.written ? 1u : 0u) << c.value;
    }
    EXPECT_EQ(Key(u"MoveCameraLeft", 1), InputCode()) << "Shift + A was taken from its built-in slot";
    Save();
    const std::string pairs = Pairs();
    EXPECT_NE(pairs.find("ToggleSkills_0=Keyboard::Button_K\n"), std::string::npos);
    EXPECT_NE(pairs.find("ToggleTactics_0=Keyboard::Button_Nonsense\n"), std::string::npos);
    EXPECT_NE(pairs.find("MoveCameraLeft_1=(UNASSIGNED)\n"), std::string::npos);
}

TEST_F(GameKeyBindingsFile, AnEntryAGroupCannotUseKeepsTheSlotsKeyAndTheNextSaveRepairsIt)
{
    QmTest::LogCapture log;
    dir.Write("KeyBindings.ini", "[Key Bindings]\r\n"
                                 "QuickSave_0=Mouse::XAxisDelta\r\n"
                                 "ZoomIn_1=Cursor::XAxis\r\n"
                                 "QuickLoad_0=Mouse::RightClick\r\n"
                                 "ToggleJournal_0=Shift + Mouse::RightClick\r\n"
                                 "PerformPrimaryAction_0=Keyboard::Button_F2\r\n"
                                 "PerformSecondaryAction_1=Keyboard::Button_F3\r\n");
    Load();
    // The movement cannot press a key, and the wheel group's bindings take neither an axis nor the
    // cursor: the keys stay, the slots are marked.
    EXPECT_EQ(Key(u"QuickSave", 0), Named(u"Keyboard::Button_F5"));
    EXPECT_EQ(Key(u"ZoomIn", 1), Named(u"Keyboard::Button_Next"));
    // The fixed primary actions keep their buttons, and nothing in the file reaches them.
    EXPECT_EQ(Key(u"QuickLoad", 0), Named(u"Keyboard::Button_F9"));
    EXPECT_EQ(Key(u"ToggleJournal", 0), Named(u"Keyboard::Button_J"));
    EXPECT_EQ(Key(u"PerformPrimaryAction", 0), Named(u"Mouse::RightClick"));
    EXPECT_EQ(Key(u"PerformSecondaryAction", 0), Named(u"Shift + Mouse::RightClick"));
    EXPECT_EQ(Key(u"PerformSecondaryAction", 1), InputCode());
    EXPECT_EQ(Key(u"SelectPartyMember2", 0), Named(u"Keyboard::Button_F2"));
    for (const char16_t* group : {u"QuickSave", u"ZoomIn", u"QuickLoad", u"ToggleJournal"})
        EXPECT_EQ(Changed(group), 3u) << QmTest::Narrow(YDString(group));
    size_t refused = 0;
    for (const std::string& line : log.Lines("Warning"))
        refused += line.find("cannot be used for it") != std::string::npos;
    EXPECT_EQ(refused, 4u);

    Save();
    const std::string pairs = Pairs();
    for (const char* line : {"QuickSave_0=Keyboard::Button_F5\n", "ZoomIn_1=Keyboard::Button_Next\n",
                             "QuickLoad_0=Keyboard::Button_F9\n", "ToggleJournal_0=Keyboard::Button_J\n",
                             "PerformPrimaryAction_0=Keyboard::Button_F2\n"})
        EXPECT_NE(pairs.find(line), std::string::npos) << line;
}

TEST_F(GameKeyBindingsFile, AFailedWriteLeavesTheFileByteForByteAndTheNextSaveWritesTheSameKeys)
{
    const std::string old = "[Key Bindings]\r\nQuickSave_0=Keyboard::Button_F6\r\n";
    dir.Write("KeyBindings.ini", old);
    Load();
    Win32::SetWriteFault("keybindings.ini");
    Save();
    EXPECT_EQ(dir.ReadBytes("KeyBindings.ini"), old);
    EXPECT_TRUE(reports.sent.empty());
    EXPECT_EQ(Changed(u"QuickLoad"), 3u) << "the marks stay for the next save";
    Win32::SetWriteFault("");
    Save();
    EXPECT_EQ(LineCount(Pairs()), 102u);
    EXPECT_EQ(reports.sent.size(), 1u);
    EXPECT_EQ(Changed(u"QuickLoad"), 0u);
}

TEST_F(GameKeyBindingsFile, DamagedFilesAreReadAsTheProfileFunctionsReadThem)
{
    const std::string longValue(254, 'x');
    std::string file = "[Other]\r\nQuickSave_1=Keyboard::Button_F7\r\n"
                       "[key bindings]\r\n"
                       "quicksave_0=Keyboard::Button_F8\r\n"
                       "ToggleMap_0=Keyboard::Button_F6\r\n"
                       "ToggleMap_0=Keyboard::Button_F7\r\n"
                       "ToggleInventory_0=" + longValue + "\r\n"
                       "NoSuchGroup_0=Keyboard::Button_F10\r\n"
                       "Gibberish without a separator\r\n";
    file += std::string("ToggleSkills_1=Keyboard::Button_F11") + '\0' + "tail\r\n";
    file += "[Key Bindings]\r\nQuickLoad_1=Keyboard::Button_F12\r\n";
    dir.Write("KeyBindings.ini", file);
    Load();
    // Section and key names match whatever their case; the first of a name wins.
    EXPECT_EQ(Key(u"QuickSave", 0), Named(u"Keyboard::Button_F8"));
    EXPECT_EQ(Key(u"QuickSave", 1), InputCode()) << "another section's key";
    EXPECT_EQ(Key(u"ToggleMap", 0), Named(u"Keyboard::Button_F6"));
    EXPECT_EQ(Key(u"QuickLoad", 1), InputCode()) << "a second section of the name is not read";
    // 254 characters count as no value: the built-in key stays and is written back.
    EXPECT_EQ(Key(u"ToggleInventory", 0), Named(u"Keyboard::Button_I"));
    EXPECT_EQ(Changed(u"ToggleInventory") & 1u, 1u);
    EXPECT_EQ(groups.FindGroup(YDString(u"NoSuchGroup")), nullptr);
    EXPECT_TRUE(Holders(Named(u"Keyboard::Button_F10")).empty());
    EXPECT_EQ(Key(u"ToggleSkills", 1), Named(u"Keyboard::Button_F11")) << "the value ends at the NUL";
    Save();
    const std::string saved = dir.ReadBytes("KeyBindings.ini");
    EXPECT_EQ(saved.rfind(file.substr(0, file.find("ToggleInventory_0=")), 0), 0u) << "the lines before stay";
    EXPECT_NE(saved.find("NoSuchGroup_0=Keyboard::Button_F10\r\n"), std::string::npos) << "no key is removed";
}

// The options with the real input services: the control section's read loads the player's file,
// a save writes it, and restoring the control defaults reads it and then applies the layout, whose
// keys stand.
TEST(OptionsKeyBindings, TheOptionsReadAndWriteTheFileAndRestoringTheDefaultsLetsTheLayoutStand)
{
    MessageCatalogue::RegisterGameMessages();
    QMInput::RegisterInputBindings();
    QMInput::ApplyKeyboardLayout(YDString());
    OptionsTest::World world;
    YDInput::InputServices input;
    ClientOptionsService options;
    Ydrin::AppServices services = Ydrin::GetAppServices();
    services.input = &input;
    services.options = &options;
    Ydrin::RegisterAppServices(services);
    const std::string settings = world.scratch / "docs/Kadrith/Quellmoor/Settings";
    world.WriteIni("[ControlOptions]\r\n");
    std::ofstream(settings + "/KeyBindings.ini", std::ios::binary) << "[Key Bindings]\r\nQuickSave_0=Keyboard::Button_F6\r\n";

    CreateClientOptions();
    CClientOptions& live = *GetLiveClientOptions();
    const std::string folder = QmTest::Narrow(options.GetSettingsFolder());
    EXPECT_EQ(folder.substr(folder.size() - 9), "Settings\\") << folder;
    Groups& groups = Groups::Get();
    EXPECT_EQ(groups.GetGroup(YDString(u"QuickSave")).GetMappedKey(0), Named(u"Keyboard::Button_F6"));
    live.Save();
    EXPECT_NE(ProgramFileText(settings + "/KeyBindings.ini").find("QuickLoad_0=Keyboard::Button_F9\r\n"), std::string::npos);

    Messages::Send(RestoreDefaultsMessage(CClientOptions::ControlOptions), &live);
    EXPECT_EQ(groups.GetGroup(YDString(u"QuickSave")).GetMappedKey(0), Named(u"Keyboard::Button_F5"));
    live.Save();
    EXPECT_NE(ProgramFileText(settings + "/KeyBindings.ini").find("QuickSave_0=Keyboard::Button_F5\r\n"), std::string::npos);
    DeleteClientOptions();
    QMInput::ApplyKeyboardLayout(YDString());
}
}
