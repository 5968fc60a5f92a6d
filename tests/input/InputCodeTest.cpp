// Input codes: their text forms (the key-bindings file's) both ways, the names of the four
// devices, the binding pairs of CombineBinding, which codes are digital, and the display texts from
// rules table 267 and the talk table.

#include "input/InputCode.h"
#include "input/NameRegistry.h"
#include "input/RawInputWin32.h"

#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/tlk/CTlkTable.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/resources/tlk/TlkTestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "tests/support/TextOf.h"

#include <gtest/gtest.h>

#include <string>

namespace InputCodeTestLocal
{
using YDBase::YDString;
using YDInput::BindingKey;
using YDInput::InputCode;
namespace EventKind = YDInput::InputEventKind;
using QmTest::Narrow;

// Pins down a 32-bit input code and what is derived from it. The top hex digit is the device (1
// keyboard, 2 mouse, 3 cursor, 4 gamepad), modifiers are bits from 0x100000 up, the event kind
// starts at 0x10000 and the input number sits in the low bits. Text forms go through the shared
// name registry, which InputCodes fills once for its tests. DisplayTexts goes further: it builds a
// rules table and a talk table, makes them the current instances and registers the names again, so
// the order of its set-up matters.
constexpr uint32_t kShift = InputCode::kShift;
constexpr uint32_t kControl = InputCode::kControl;
constexpr uint32_t kAlt = InputCode::kAlt;

struct InputCodes : testing::Test
{
    // Once per suite is enough, since the tests here read the registry without changing it.
    static void SetUpTestSuite() { YDInput::RegisterInputNames(); }
};

std::string TextOf(uint32_t code)
{
    return Narrow(InputCode(code).ToText());
}

uint32_t Parse(const char16_t* text)
{
    return InputCode::FromText(YDString(text)).Value();
}

TEST_F(InputCodes, WorkedCodesAndTheirTextForms)
{
    EXPECT_EQ(InputCode::Keyboard(0x1E).Value(), 0x1000001Eu);
    // Device 1 gives 0x10000000, Shift adds 0x100000 and Control 0x200000, and the key number 0x1F
    // fills the low end: 0x1030001F.
    EXPECT_EQ(InputCode::Keyboard(0x1F, kShift | kControl).Value(), 0x1030001Fu);
    EXPECT_EQ(InputCode::Mouse(12).Value(), 0x2000000Cu);
    EXPECT_EQ(InputCode::Cursor(1).Value(), 0x30000001u);
    EXPECT_EQ(InputCode::Gamepad(31).Value(), 0x4000001Fu);
    // A trigger has a device and an event kind but no input number: 0x20000000 for the mouse plus
    // 0x50000 for a wheel step.
    EXPECT_EQ(InputCode::MouseTrigger(EventKind::kWheelStep), 0x20050000u);
    EXPECT_EQ(InputCode(0x1070001Eu).WithoutModifiers().Value(), 0x1000001Eu);
    EXPECT_EQ(InputCode(0x20050000u).Kind(), 0x50000u);

    EXPECT_EQ(TextOf(0), "");
    EXPECT_EQ(TextOf(0x1000001E), "Keyboard::Button_A");
    EXPECT_EQ(TextOf(0x1000000B), "Keyboard::Button_0");
    EXPECT_EQ(TextOf(0x10000001), "Keyboard::Button_Escape");
    EXPECT_EQ(TextOf(0x1030001F), "Shift + Control + Keyboard::Button_S");
    // The printed order is fixed as Shift, Alt, Control, which is not the order of the bits: Alt
    // is 0x400000 and Control 0x200000.
    EXPECT_EQ(TextOf(0x1070001F), "Shift + Alt + Control + Keyboard::Button_S");
    EXPECT_EQ(TextOf(0x2000000C), "Mouse::LeftClick");
    EXPECT_EQ(TextOf(0x30000000), "Cursor::XAxis");
    EXPECT_EQ(TextOf(0x40000023), "Gamepad::ThumbRY");
    // A modifier key itself has no name.
    EXPECT_EQ(TextOf(0x1010002A), "Shift + ---<ERROR - Unregistered value >---");
    // The error text is no registered name, so a code without a name does not survive the round
    // trip, and the Shift in front of it is lost too.
    EXPECT_EQ(Parse(u"Shift + ---<ERROR - Unregistered value >---"), 0u);
}

TEST_F(InputCodes, TextFormsParseWhateverTheBlanksCaseAndOrderOfTheModifiers)
{
    struct Case
    {
        const char16_t* text;
        uint32_t code;
    };
    // The text is split at each plus sign and the last part kept is the name. Alt given twice sets
    // the same bit once, so the code holds 0x400000 and not 0x800000. A bare plus at the end
    // leaves an empty part, which is dropped, while a plus and a blank leave a part that counts as
    // the name and fails, giving 0. BUTTON_NONE is a real name with number 0, so Shift with it
    // gives 0x10100000 and not the 0 of a failure.
    const Case cases[] = {
        {u"", 0},
        {u"+", 0},
        {u" + ", 0},
        {u"++", 0},
        {u"Keyboard::Button_A", 0x1000001E},
        {u" \tKeyboard::Button_A\t ", 0x1000001E},
        {u"Shift + Control + Keyboard::Button_A", 0x1030001E},
        {u"control+SHIFT+Keyboard::Button_A", 0x1030001E},
        {u" \tcOnTrOl \t+ shift+  Keyboard::Button_A", 0x1030001E},
        {u"Alt + Alt + Keyboard::Button_A", 0x1040001E},
        {u"Shift + Alt + Control + Mouse::WheelUp", 0x20700016},
        // Empty parts are dropped; unknown words before the name are ignored.
        {u"Shift ++ Keyboard::Button_A", 0x1010001E},
        {u"+Shift+Keyboard::Button_A+", 0x1010001E},
        {u"Meta + Keyboard::Button_A", 0x1000001E},
        // The name is case-sensitive, and an unknown last part gives 0 whatever came before.
        {u"Shift + keyboard::button_a", 0},
        {u"Shift + Keyboard::Button_Nope", 0},
        {u"Shift", 0},
        {u"Keyboard::Button_A + ", 0},
        {u"Shift + Keyboard::BUTTON_NONE", 0x10100000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.text), c.code) << Narrow(YDString(c.text));
}

TEST_F(InputCodes, EveryNamedInputWithEveryModifierSetReadsBackFromItsText)
{
    const uint32_t modifierSets[] = {0, kShift, kAlt, kControl, kShift | kAlt, kShift | kControl, kAlt | kControl,
                                     kShift | kAlt | kControl};
    const YDInput::NameRegistry& names = YDInput::GetInputNameRegistry();
    // The loops below skip codes without a name, so an empty registry would pass unnoticed; this
    // count of 189 rules that out.
    ASSERT_EQ(names.Size(), 139u + 12u + 2u + 36u);
    for (uint32_t device = 1; device <= 4; ++device)
    {
        for (uint32_t number = 0; number < 256; ++number)
        {
            const uint32_t code = InputCode::Make(device, 0, number).Value();
            if (names.NameOf(code) == YDInput::NameRegistry::kUnregistered)
                continue;
            for (uint32_t modifiers : modifierSets)
            {
                const InputCode withModifiers(code | modifiers);
                EXPECT_EQ(InputCode::FromText(withModifiers.ToText()), withModifiers) << Narrow(withModifiers.ToText());
            }
        }
    }
}

// The key names the key-bindings file uses, by DirectInput key code.
TEST_F(InputCodes, KeyboardNamesAreTheKeyBindingFilesNames)
{
    struct Key
    {
        uint32_t number;
        const char16_t* name;
    };
    // The gaps matter as much as the rows: 0x1D, 0x2A, 0x36, 0x38, 0x9D and 0xB8 are DirectInput's
    // Control, Shift and Alt keys, which act as modifiers and have no name of their own. Adding a
    // key here means raising both counts of 139 as well.
    const Key keys[] = {
    {0x00, u"BUTTON_NONE"}, {0x01, u"Button_Escape"}, {0x02, u"Button_1"}, {0x03, u"Button_2"},
    {0x04, u"Button_3"}, {0x05, u"Button_4"}, {0x06, u"Button_5"}, {0x07, u"Button_6"}, {0x08, u"Button_7"},
    {0x09, u"Button_8"}, {0x0A, u"Button_9"}, {0x0B, u"Button_0"}, {0x0C, u"Button_Minus"},
    {0x0D, u"Button_Equals"}, {0x0E, u"Button_Back"}, {0x0F, u"Button_Tab"}, {0x10, u"Button_Q"},
    {0x11, u"Button_W"}, {0x12, u"Button_E"}, {0x13, u"Button_R"}, {0x14, u"Button_T"}, {0x15, u"Button_Y"},
    {0x16, u"Button_U"}, {0x17, u"Button_I"}, {0x18, u"Button_O"}, {0x19, u"Button_P"},
    {0x1A, u"Button_LBracket"}, {0x1B, u"Button_RBracket"}, {0x1C, u"Button_Return"}, {0x1E, u"Button_A"},
    {0x1F, u"Button_S"}, {0x20, u"Button_D"}, {0x21, u"Button_F"}, {0x22, u"Button_G"}, {0x23, u"Button_H"},
    {0x24, u"Button_J"}, {0x25, u"Button_K"}, {0x26, u"Button_L"}, {0x27, u"Button_Semicolon"},
    {0x28, u"Button_Apostrophe"}, {0x29, u"Button_Grave"}, {0x2B, u"Button_Backslash"}, {0x2C, u"Button_Z"},
    {0x2D, u"Button_X"}, {0x2E, u"Button_C"}, {0x2F, u"Button_V"}, {0x30, u"Button_B"}, {0x31, u"Button_N"},
    {0x32, u"Button_M"}, {0x33, u"Button_Comma"}, {0x34, u"Button_Period"}, {0x35, u"Button_Slash"},
    {0x37, u"Button_Multiply"}, {0x39, u"Button_Space"}, {0x3A, u"Button_Capital"}, {0x3B, u"Button_F1"},
    {0x3C, u"Button_F2"}, {0x3D, u"Button_F3"}, {0x3E, u"Button_F4"}, {0x3F, u"Button_F5"},
    {0x40, u"Button_F6"}, {0x41, u"Button_F7"}, {0x42, u"Button_F8"}, {0x43, u"Button_F9"},
    {0x44, u"Button_F10"}, {0x45, u"Button_Numlock"}, {0x46, u"Button_Scroll"}, {0x47, u"Button_NUMPAD_7"},
    {0x48, u"Button_NUMPAD_8"}, {0x49, u"Button_NUMPAD_9"}, {0x4A, u"Button_Subtract"},
    {0x4B, u"Button_NUMPAD_4"}, {0x4C, u"Button_NUMPAD_5"}, {0x4D, u"Button_NUMPAD_6"}, {0x4E, u"Button_Add"},
    {0x4F, u"Button_NUMPAD_1"}, {0x50, u"Button_NUMPAD_2"}, {0x51, u"Button_NUMPAD_3"},
    {0x52, u"Button_NUMPAD_0"}, {0x53, u"Button_Decimal"}, {0x56, u"Button_OEM_102"}, {0x57, u"Button_F11"},
    {0x58, u"Button_F12"}, {0x64, u"Button_F13"}, {0x65, u"Button_F14"}, {0x66, u"Button_F15"},
    {0x70, u"Button_Kana"}, {0x73, u"Button_Abnt_C1"}, {0x79, u"Button_Convert"}, {0x7B, u"Button_Noconvert"},
    {0x7D, u"Button_Yen"}, {0x7E, u"Button_Abnt_C2"}, {0x8D, u"Button_NUMPAD_EQUALS"},
    {0x90, u"Button_Prevtrack"}, {0x91, u"Button_AT"}, {0x92, u"Button_Colon"}, {0x93, u"Button_Underline"},
    {0x94, u"Button_Kanji"}, {0x95, u"Button_Stop"}, {0x96, u"Button_AX"}, {0x97, u"Button_Unlabeled"},
    {0x99, u"Button_Nexttrack"}, {0x9C, u"Button_NUMPAD_ENTER"}, {0xA0, u"Button_Mute"},
    {0xA1, u"Button_Calculator"}, {0xA2, u"Button_Playpause"}, {0xA4, u"Button_Mediastop"},
    {0xAE, u"Button_Volumedown"}, {0xB0, u"Button_Volumeup"}, {0xB2, u"Button_Webhome"},
    {0xB3, u"Button_NUMPAD_COMMA"}, {0xB5, u"Button_Divide"}, {0xB7, u"Button_Sysrq"},
    {0xC5, u"Button_Pause"}, {0xC7, u"Button_Home"}, {0xC8, u"Button_Up"}, {0xC9, u"Button_Prior"},
    {0xCB, u"Button_Left"}, {0xCD, u"Button_Right"}, {0xCF, u"Button_End"}, {0xD0, u"Button_Down"},
    {0xD1, u"Button_Next"}, {0xD2, u"Button_Insert"}, {0xD3, u"Button_Delete"}, {0xDB, u"Button_LWin"},
    {0xDC, u"Button_RWin"}, {0xDD, u"Button_Apps"}, {0xDE, u"Button_Power"}, {0xDF, u"Button_Sleep"},
    {0xE3, u"Button_Wake"}, {0xE5, u"Button_Websearch"}, {0xE6, u"Button_Webfavorites"},
    {0xE7, u"Button_Webrefresh"}, {0xE8, u"Button_Webstop"}, {0xE9, u"Button_Webforward"},
    {0xEA, u"Button_Webback"}, {0xEB, u"Button_Mycomputer"}, {0xEC, u"Button_Mail"},
    {0xED, u"Button_Mediaselect"},
    };
    ASSERT_EQ(std::size(keys), 139u);
    const YDInput::NameRegistry& names = YDInput::GetInputNameRegistry();
    uint32_t keyboardNames = 0;
    // Sweeps the full 16 bits below the event kind, adding 1 for each named number. Since the
    // count has to equal the table's size and the loop after it looks up each row, no keyboard
    // number outside the table can have a name.
    for (uint32_t number = 0; number < 0x10000; ++number)
        keyboardNames += names.NameOf(InputCode::Keyboard(number).Value()) != YDInput::NameRegistry::kUnregistered;
    EXPECT_EQ(keyboardNames, std::size(keys));
    for (const Key& key : keys)
    {
        const YDString name = YDString(u"Keyboard::") + YDString(key.name);
        EXPECT_EQ(names.NameOf(InputCode::Keyboard(key.number).Value()), name) << Narrow(name);
        EXPECT_EQ(names.NumberOf(name), InputCode::Keyboard(key.number).Value()) << Narrow(name);
    }
}

// CombineBinding pairs an input with a trigger that may belong to another device. The cases show
// the trigger taking over the input's device where that input can raise a matching event, and an
// empty pair where it cannot.
TEST_F(InputCodes, CombineBindingMovesATriggerOntoTheInputsDevice)
{
    const uint32_t keyPress = InputCode::KeyboardTrigger(EventKind::kPressed);
    const uint32_t keyRelease = InputCode::KeyboardTrigger(EventKind::kReleased);
    const uint32_t mousePress = InputCode::MouseTrigger(EventKind::kPressed);
    const uint32_t mouseRelease = InputCode::MouseTrigger(EventKind::kReleased);
    const uint32_t mouseDouble = InputCode::MouseTrigger(EventKind::kDoubleClicked);
    const uint32_t mouseAxis = InputCode::MouseTrigger(EventKind::kAxisMoved);
    const uint32_t wheelStep = InputCode::MouseTrigger(EventKind::kWheelStep);
    const uint32_t space = InputCode::Keyboard(0x39, kShift).Value();
    const uint32_t left = InputCode::Mouse(12).Value();
    const uint32_t wheelUp = InputCode::Mouse(22).Value();
    const uint32_t moveX = InputCode::Mouse(20).Value();
    const uint32_t cursorX = InputCode::Cursor(0).Value();
    const uint32_t padTrigger = InputCode::Gamepad(31).Value();
    const uint32_t padAxis = InputCode::Gamepad(32).Value();
    const uint32_t padPress = 0x40020000;
    struct Case
    {
        uint32_t input;
        uint32_t trigger;
        BindingKey expected;
    };
    // Input 0 lets the trigger through unchanged. A key knows press and release, so a wheel step
    // becomes a press while a double click or axis move gives the empty pair. A mouse button also
    // keeps its double click. The wheel turns a press into a wheel step and has no release. An
    // axis accepts its own device's trigger but not a press. A gamepad button takes its own press
    // but not a keyboard's, and device 5 is refused even with a trigger of its own.
    const Case cases[] = {
        {0, wheelStep, {0, wheelStep}},
        {space, keyRelease, {space, keyRelease}},
        {space, wheelStep, {space, keyPress}},
        {space, mousePress, {space, keyPress}},
        {space, mouseRelease, {space, keyRelease}},
        {space, mouseDouble, {}},
        {space, mouseAxis, {}},
        {left, mousePress, {left, mousePress}},
        {left, mouseRelease, {left, mouseRelease}},
        {left, mouseDouble, {left, mouseDouble}},
        {left, wheelStep, {left, mousePress}},
        {left, mouseAxis, {}},
        {left, keyPress, {left, mousePress}},
        {left, keyRelease, {left, mouseRelease}},
        {wheelUp, mousePress, {wheelUp, wheelStep}},
        {wheelUp, wheelStep, {wheelUp, wheelStep}},
        {wheelUp, keyPress, {wheelUp, wheelStep}},
        {wheelUp, keyRelease, {}},
        {wheelUp, mouseRelease, {}},
        {moveX, mouseAxis, {moveX, mouseAxis}},
        {moveX, mousePress, {}},
        {moveX, keyPress, {}},
        {cursorX, 0x30010000, {cursorX, 0x30010000}},
        {cursorX, keyPress, {}},
        {padTrigger, padPress, {padTrigger, padPress}},
        {padAxis, padPress, {}},
        {padTrigger, keyPress, {}},
        {0x50000001, 0x50020000, {}},
    };
    for (const Case& c : cases)
    {
        const BindingKey got = InputCode::CombineBinding(InputCode(c.input), c.trigger);
        EXPECT_EQ(got, c.expected) << std::hex << c.input << " " << c.trigger << " gave " << got.input << " " << got.trigger;
    }
}

TEST_F(InputCodes, DigitalCodesAreKeysAndButtons)
{
    struct Case
    {
        uint32_t code;
        bool digital;
    };
    // A code needs a device to be digital: key number 0 with Shift counts, the plain 0 does not.
    // The mouse changes over between 19 and 20 and the gamepad between 31 and 32. The wheel,
    // number 22, is not digital even though it moves in steps.
    const Case cases[] = {
        {0, false},
        {InputCode::Keyboard(0x1E).Value(), true},
        {InputCode::Keyboard(0, kShift).Value(), true},
        {InputCode::Mouse(12).Value(), true},
        {InputCode::Mouse(19).Value(), true},
        {InputCode::Mouse(20).Value(), false},
        {InputCode::Mouse(22).Value(), false},
        {InputCode::Cursor(0).Value(), false},
        {InputCode::Gamepad(0).Value(), true},
        {InputCode::Gamepad(31).Value(), true},
        {InputCode::Gamepad(32).Value(), false},
        {0x50000001, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputCode::IsDigitalCode(InputCode(c.code)), c.digital) << std::hex << c.code;
}

// Given to the rules manager as its sleep function, so a wait during loading returns at once.
void NoPause(uint32_t)
{
}

// Table 267 has rows for "Keyboard::Button_A" (row 11), "Keyboard::Button_Abnt_C1" (12), the left
// and right mouse buttons (1000, 1001) and "Cursor::XAxis" (2000); row 13, "Button_Abnt_C2", is
// missing. The talk table has the texts of those rows and the four fixed strings.
struct DisplayTexts : testing::Test
{
    QmTest::ScriptFolder folder;
    CRules rules;
    CTlkTable talk;
    YDInput::InputServices services;

    void SetUp() override
    {
        using namespace GdaTest;
        Table master;
        master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
        // The master table ties the table number to the worksheet name, which is how the rules
        // find inputnames.gda; both files have to be in the folder before LoadTables runs.
        master.rows = {{I(YDInput::kInputDisplayNameTable), S(u"inputnames")}};
        folder.Add("m2da_base.gda", AsString(Write(master)));
        Table table;
        table.columns = {{H(u"ID"), Kind::Int}, {H(u"strref"), Kind::Int}};
        // Each row leads from an input to a talk text: row 11 holds 9011, which the talk table
        // below gives as A.
        table.rows = {{I(11), I(9011)}, {I(12), I(9012)}, {I(1000), I(9100)}, {I(1001), I(9101)}, {I(2000), I(9200)}};
        folder.Add("inputnames.gda", AsString(Write(table)));
        C2DAManager::SetSleepFunction(&NoPause);
        rules.LoadTables();
        // The instance points into this fixture, so TearDown has to clear it before the members
        // are destroyed; the talk table is handled the same way.
        CRules::SetInstance(&rules);
        folder.Add("core_en-us.tlk", TlkTest::AsString(TlkTest::Write({{9011, u"A"},
                                                                        {9012, u"C1"},
                                                                        {9100, u"Left"},
                                                                        {9101, u"Right"},
                                                                        {9200, u"Cursor"},
                                                                        {369760, u"Shift-"},
                                                                        {373286, u"Ctrl-"},
                                                                        {373287, u"Alt-"},
                                                                        {369761, u"(none)"}},
                                                                       32)));
        ASSERT_TRUE(talk.Load(u"core"));
        CTlkTable::SetInstance(&talk);
        // Comes last because registration takes account of the rules in place at that moment; run
        // before SetInstance it would leave the names as they are without rules.
        YDInput::RegisterInputNames();
    }
    void TearDown() override
    {
        // Display is static and does not touch services, yet its result follows this switch, so
        // the setting reaches beyond the fixture and has to be put back.
        services.SetPrimaryActionBindings(false);
        CRules::SetInstance(nullptr);
        CTlkTable::SetInstance(nullptr);
        C2DAManager::SetSleepFunction(nullptr);
        // Leave the names as a start without rules would have them.
        YDInput::RegisterInputNames();
    }

    static std::string Display(uint32_t code) { return Narrow(InputCode(code).GetDisplayText()); }
};

TEST_F(DisplayTexts, TextsComeFromTheRowsWithTheModifierPrefixesControlOutermost)
{
    EXPECT_EQ(Display(0), "");
    EXPECT_EQ(Display(0x1000001E), "A");
    EXPECT_EQ(Display(0x1000001E | kShift), "Shift-A");
    // Each prefix goes in front of the text so far: A, then Shift-A, Alt-Shift-A and
    // Ctrl-Alt-Shift-A. The text form of the same code lists Shift first.
    EXPECT_EQ(Display(0x1000001E | kShift | kAlt | kControl), "Ctrl-Alt-Shift-A");
    EXPECT_EQ(Display(0x10000073), "C1");
    EXPECT_EQ(Display(0x30000000), "Cursor");
    // No row, or a row table 267 lacks (it must not borrow the previous row's text), or a device
    // without names: the fallback string.
    EXPECT_EQ(Display(0x10000030), "(none)");
    // 0x7E belongs to the missing row 13; a lookup that settled for row 12 would show C1.
    EXPECT_EQ(Display(0x1000007E), "(none)");
    EXPECT_EQ(Display(0x10100000), "Shift-(none)");
    EXPECT_EQ(Display(0x50000001), "(none)");
}

TEST_F(DisplayTexts, SwappedMouseButtonsShowEachOthersText)
{
    EXPECT_EQ(Display(0x2000000C), "Left");
    EXPECT_EQ(Display(0x2000000D), "Right");
    services.SetPrimaryActionBindings(true);
    EXPECT_EQ(Display(0x2000000C), "Right");
    // Code 13 now shows the text of row 1000 instead of 1001, and still gets its Alt prefix.
    EXPECT_EQ(Display(0x2000000D | kAlt), "Alt-Left");
    services.SetPrimaryActionBindings(false);
    EXPECT_EQ(Display(0x2000000C), "Left");
}
}
