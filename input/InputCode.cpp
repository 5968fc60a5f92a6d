/*
 * Gives each keyboard, mouse, cursor and gamepad input a stable name and a display text, converts
 * input codes to and from text, and decides which trigger a binding gets when it moves to another
 * input. RegisterInputNames fills the name registry that ToText and FromText look names up in, so
 * it has to run before either can resolve a name. Display texts take a separate path: rows of a
 * rules table are read into one shared set of maps, on registration or on the first GetDisplayText
 * call that finds the rules loaded. CombineBinding uses neither store and works on the bits of the
 * code and the trigger alone.
 */
#include "input/InputCode.h"

#include "base/hash/Crc32.h"
#include "base/text/YDString.h"
#include "input/NameRegistry.h"
#include "resources/rules/CRules.h"
#include "resources/tlk/TlkString.h"

#include <iterator>
#include <map>
#include <string_view>

namespace YDInput
{
namespace InputCodeLocal
{
// Pairs a key number with its registry name. The keyboard needs explicit numbers because its table
// is sorted by display row; the other devices derive the number from the array index.
struct NamedInput
{
    uint32_t number;
    const char16_t* name;
};

// In the order of their display rows: the n-th key uses row n of table 267.
constexpr NamedInput kKeyboardNames[] = {
    {0x0B, u"Keyboard::Button_0"},
    {0x02, u"Keyboard::Button_1"},
    {0x03, u"Keyboard::Button_2"},
    {0x04, u"Keyboard::Button_3"},
    {0x05, u"Keyboard::Button_4"},
    {0x06, u"Keyboard::Button_5"},
    {0x07, u"Keyboard::Button_6"},
    {0x08, u"Keyboard::Button_7"},
    {0x09, u"Keyboard::Button_8"},
    {0x0A, u"Keyboard::Button_9"},
    {0x1E, u"Keyboard::Button_A"},
    {0x73, u"Keyboard::Button_Abnt_C1"},
    {0x7E, u"Keyboard::Button_Abnt_C2"},
    {0x4E, u"Keyboard::Button_Add"},
    {0x28, u"Keyboard::Button_Apostrophe"},
    {0xDD, u"Keyboard::Button_Apps"},
    {0x91, u"Keyboard::Button_AT"},
    {0x96, u"Keyboard::Button_AX"},
    {0x30, u"Keyboard::Button_B"},
    {0x0E, u"Keyboard::Button_Back"},
    {0x2B, u"Keyboard::Button_Backslash"},
    {0x2E, u"Keyboard::Button_C"},
    {0xA1, u"Keyboard::Button_Calculator"},
    {0x3A, u"Keyboard::Button_Capital"},
    {0x92, u"Keyboard::Button_Colon"},
    {0x33, u"Keyboard::Button_Comma"},
    {0x79, u"Keyboard::Button_Convert"},
    {0x20, u"Keyboard::Button_D"},
    {0x53, u"Keyboard::Button_Decimal"},
    {0xD3, u"Keyboard::Button_Delete"},
    {0xB5, u"Keyboard::Button_Divide"},
    {0xD0, u"Keyboard::Button_Down"},
    {0x12, u"Keyboard::Button_E"},
    {0xCF, u"Keyboard::Button_End"},
    {0x0D, u"Keyboard::Button_Equals"},
    {0x01, u"Keyboard::Button_Escape"},
    {0x21, u"Keyboard::Button_F"},
    {0x3B, u"Keyboard::Button_F1"},
    {0x3C, u"Keyboard::Button_F2"},
    {0x3D, u"Keyboard::Button_F3"},
    {0x3E, u"Keyboard::Button_F4"},
    {0x3F, u"Keyboard::Button_F5"},
    {0x40, u"Keyboard::Button_F6"},
    {0x41, u"Keyboard::Button_F7"},
    {0x42, u"Keyboard::Button_F8"},
    {0x43, u"Keyboard::Button_F9"},
    {0x44, u"Keyboard::Button_F10"},
    {0x57, u"Keyboard::Button_F11"},
    {0x58, u"Keyboard::Button_F12"},
    {0x64, u"Keyboard::Button_F13"},
    {0x65, u"Keyboard::Button_F14"},
    {0x66, u"Keyboard::Button_F15"},
    {0x22, u"Keyboard::Button_G"},
    {0x29, u"Keyboard::Button_Grave"},
    {0x23, u"Keyboard::Button_H"},
    {0xC7, u"Keyboard::Button_Home"},
    {0x17, u"Keyboard::Button_I"},
    {0xD2, u"Keyboard::Button_Insert"},
    {0x24, u"Keyboard::Button_J"},
    {0x25, u"Keyboard::Button_K"},
    {0x70, u"Keyboard::Button_Kana"},
    {0x94, u"Keyboard::Button_Kanji"},
    {0x26, u"Keyboard::Button_L"},
    {0x1A, u"Keyboard::Button_LBracket"},
    {0xCB, u"Keyboard::Button_Left"},
    {0xDB, u"Keyboard::Button_LWin"},
    {0x32, u"Keyboard::Button_M"},
    {0xEC, u"Keyboard::Button_Mail"},
    {0xED, u"Keyboard::Button_Mediaselect"},
    {0xA4, u"Keyboard::Button_Mediastop"},
    {0x0C, u"Keyboard::Button_Minus"},
    {0x37, u"Keyboard::Button_Multiply"},
    {0xA0, u"Keyboard::Button_Mute"},
    {0xEB, u"Keyboard::Button_Mycomputer"},
    {0x31, u"Keyboard::Button_N"},
    {0xD1, u"Keyboard::Button_Next"},
    {0x99, u"Keyboard::Button_Nexttrack"},
    {0x7B, u"Keyboard::Button_Noconvert"},
    {0x45, u"Keyboard::Button_Numlock"},
    {0x52, u"Keyboard::Button_NUMPAD_0"},
    {0x4F, u"Keyboard::Button_NUMPAD_1"},
    {0x50, u"Keyboard::Button_NUMPAD_2"},
    {0x51, u"Keyboard::Button_NUMPAD_3"},
    {0x4B, u"Keyboard::Button_NUMPAD_4"},
    {0x4C, u"Keyboard::Button_NUMPAD_5"},
    {0x4D, u"Keyboard::Button_NUMPAD_6"},
    {0x47, u"Keyboard::Button_NUMPAD_7"},
    {0x48, u"Keyboard::Button_NUMPAD_8"},
    {0x49, u"Keyboard::Button_NUMPAD_9"},
    {0xB3, u"Keyboard::Button_NUMPAD_COMMA"},
    {0x9C, u"Keyboard::Button_NUMPAD_ENTER"},
    {0x8D, u"Keyboard::Button_NUMPAD_EQUALS"},
    {0x18, u"Keyboard::Button_O"},
    {0x56, u"Keyboard::Button_OEM_102"},
    {0x19, u"Keyboard::Button_P"},
    {0xC5, u"Keyboard::Button_Pause"},
    {0x34, u"Keyboard::Button_Period"},
    {0xA2, u"Keyboard::Button_Playpause"},
    {0xDE, u"Keyboard::Button_Power"},
    {0x90, u"Keyboard::Button_Prevtrack"},
    {0xC9, u"Keyboard::Button_Prior"},
    {0x10, u"Keyboard::Button_Q"},
    {0x13, u"Keyboard::Button_R"},
    {0x1B, u"Keyboard::Button_RBracket"},
    {0x1C, u"Keyboard::Button_Return"},
    {0xCD, u"Keyboard::Button_Right"},
    {0xDC, u"Keyboard::Button_RWin"},
    {0x1F, u"Keyboard::Button_S"},
    {0x46, u"Keyboard::Button_Scroll"},
    {0x27, u"Keyboard::Button_Semicolon"},
    {0x35, u"Keyboard::Button_Slash"},
    {0xDF, u"Keyboard::Button_Sleep"},
    {0x39, u"Keyboard::Button_Space"},
    {0x95, u"Keyboard::Button_Stop"},
    {0x4A, u"Keyboard::Button_Subtract"},
    {0xB7, u"Keyboard::Button_Sysrq"},
    {0x14, u"Keyboard::Button_T"},
    {0x0F, u"Keyboard::Button_Tab"},
    {0x16, u"Keyboard::Button_U"},
    {0x93, u"Keyboard::Button_Underline"},
    {0x97, u"Keyboard::Button_Unlabeled"},
    {0xC8, u"Keyboard::Button_Up"},
    {0x2F, u"Keyboard::Button_V"},
    {0xAE, u"Keyboard::Button_Volumedown"},
    {0xB0, u"Keyboard::Button_Volumeup"},
    {0x11, u"Keyboard::Button_W"},
    {0xE3, u"Keyboard::Button_Wake"},
    {0xEA, u"Keyboard::Button_Webback"},
    {0xE6, u"Keyboard::Button_Webfavorites"},
    {0xE9, u"Keyboard::Button_Webforward"},
    {0xB2, u"Keyboard::Button_Webhome"},
    {0xE7, u"Keyboard::Button_Webrefresh"},
    {0xE5, u"Keyboard::Button_Websearch"},
    {0xE8, u"Keyboard::Button_Webstop"},
    {0x2D, u"Keyboard::Button_X"},
    {0x15, u"Keyboard::Button_Y"},
    {0x7D, u"Keyboard::Button_Yen"},
    {0x2C, u"Keyboard::Button_Z"},
};

// The index carries meaning twice: entry i is input kMouseButton0 + i and display row 1000 + i.
// Mouse::WheelDown, at index 11, therefore reads row 1011. Reordering entries would change both
// the code a saved name resolves to and the text shown for it.
constexpr const char16_t* kMouseNames[] = {
    u"Mouse::LeftClick", u"Mouse::RightClick", u"Mouse::MiddleClick", u"Mouse::Button3",
    u"Mouse::Button4",   u"Mouse::Button5",    u"Mouse::Button6",     u"Mouse::Button7",
    u"Mouse::XAxisDelta", u"Mouse::YAxisDelta", u"Mouse::WheelUp",    u"Mouse::WheelDown",
};

// Entry i is cursor input i and display row 2000 + i.
constexpr const char16_t* kCursorNames[] = {u"Cursor::XAxis", u"Cursor::YAxis"};

// Entry i is gamepad input i and display row 3000 + i, so the order is fixed. Indices 0 to 31 run
// from DPadUp to RightTrigger; the four thumb axes follow as 32 to 35, and CombineBinding relies
// on that boundary.
constexpr const char16_t* kGamepadNames[] = {
    u"Gamepad::DPadUp",           u"Gamepad::DPadDown",          u"Gamepad::DPadLeft",
    u"Gamepad::DPadRight",        u"Gamepad::Start",             u"Gamepad::Back",
    u"Gamepad::LeftThumb",        u"Gamepad::RightThumb",        u"Gamepad::LeftShoulder",
    u"Gamepad::RightShoulder",    u"Gamepad::BottomAction",      u"Gamepad::RightAction",
    u"Gamepad::LeftAction",       u"Gamepad::TopAction",         u"Gamepad::LeftThumbUp",
    u"Gamepad::LeftThumbDown",    u"Gamepad::LeftThumbLeft",     u"Gamepad::LeftThumbRight",
    u"Gamepad::LeftThumbUpLeft",  u"Gamepad::LeftThumbUpRight",  u"Gamepad::LeftThumbDownLeft",
    u"Gamepad::LeftThumbDownRight", u"Gamepad::RightThumbUp",    u"Gamepad::RightThumbDown",
    u"Gamepad::RightThumbLeft",   u"Gamepad::RightThumbRight",   u"Gamepad::RightThumbUpLeft",
    u"Gamepad::RightThumbUpRight", u"Gamepad::RightThumbDownLeft", u"Gamepad::RightThumbDownRight",
    u"Gamepad::LeftTrigger",      u"Gamepad::RightTrigger",      u"Gamepad::ThumbLX",
    u"Gamepad::ThumbLY",          u"Gamepad::ThumbRX",           u"Gamepad::ThumbRY",
};

// Modifier-only codes (a binding of Shift alone) need a name too, or their text form would not read
// back; it has no display row.
constexpr const char16_t* kNoKeyName = u"Keyboard::BUTTON_NONE";

// Talk-table ids of the modifier prefixes and of the text shown for an input without a display
// text of its own.
constexpr uint32_t kShiftText = 369760;
constexpr uint32_t kControlText = 373286;
constexpr uint32_t kAltText = 373287;
constexpr uint32_t kNoDisplayText = 369761;

// The display state shared by ReadDisplayRows, GetDisplayText and the swap setting. Slot 0 of
// byDevice stays empty because device numbers start at 1.
struct DisplayTables
{
    // By device (1 keyboard .. 4 gamepad), input number to its talk-table text.
    std::map<uint32_t, TlkString> byDevice[5];
    TlkString shift{kShiftText};
    TlkString control{kControlText};
    TlkString alt{kAltText};
    TlkString fallback{kNoDisplayText};
    // Set once the rows have been read with the rules present; RegisterInputNames resets it to
    // force another read.
    bool rowsRead = false;
    bool mouseButtonsSwapped = false;
};

// Created on first use and never deleted, so the texts stay usable while other static objects are
// being destroyed.
DisplayTables& Tables()
{
    static DisplayTables* tables = new DisplayTables();
    return *tables;
}

// A row that table 267 lacks leaves the input without a display entry, so the fallback text shows
// rather than the previous input's.
void AddDisplayRow(const CRules& rules, uint32_t device, uint32_t number, int32_t row)
{
    int32_t stringId = 0;
    if (!rules.Get2DAInt(kInputDisplayNameTable, row, Crc32Wide(u"strref"), stringId))
        return;
    // try_emplace keeps an entry that already exists, which is why RegisterInputNames empties the
    // maps before it has the rows read again.
    Tables().byDevice[device].try_emplace(number, static_cast<uint32_t>(stringId));
}

// Reads the rows at most once per registration. While the rules are not loaded it returns without
// setting the flag, so a later call tries again; GetDisplayText calls it each time for that
// reason.
void ReadDisplayRows()
{
    DisplayTables& tables = Tables();
    const CRules* rules = CRules::GetInstance();
    if (tables.rowsRead || !rules)
        return;
    tables.rowsRead = true;
    // Keyboard rows count from 1: Button_0 takes row 1, Button_1 row 2. The row advances even when
    // the table lacks it, so one gap does not shift the keys after it, whereas a key inserted in
    // the middle of kKeyboardNames would move every later key to its neighbour's row.
    int32_t row = 1;
    for (const NamedInput& key : kKeyboardNames)
        AddDisplayRow(*rules, InputCode::kKeyboard, key.number, row++);
    for (uint32_t i = 0; i < std::size(kMouseNames); ++i)
        AddDisplayRow(*rules, InputCode::kMouse, InputCode::kMouseButton0 + i, static_cast<int32_t>(1000 + i));
    for (uint32_t i = 0; i < std::size(kCursorNames); ++i)
        AddDisplayRow(*rules, InputCode::kCursor, i, static_cast<int32_t>(2000 + i));
    for (uint32_t i = 0; i < std::size(kGamepadNames); ++i)
        AddDisplayRow(*rules, InputCode::kGamepad, i, static_cast<int32_t>(3000 + i));
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

std::u16string_view Trim(std::u16string_view part)
{
    while (!part.empty() && IsBlank(part.front()))
        part.remove_prefix(1);
    while (!part.empty() && IsBlank(part.back()))
        part.remove_suffix(1);
    return part;
}

// Only `text` is folded, so `lower` must already be in lower case. Characters outside A to Z are
// compared as they are.
bool EqualsAsciiNoCase(std::u16string_view text, std::u16string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

// Returns 0 for a word that is no modifier, which lets FromText OR the result in without a test.
uint32_t ModifierOf(std::u16string_view word)
{
    if (EqualsAsciiNoCase(word, u"shift"))
        return InputCode::kShift;
    if (EqualsAsciiNoCase(word, u"control"))
        return InputCode::kControl;
    if (EqualsAsciiNoCase(word, u"alt"))
        return InputCode::kAlt;
    return 0;
}

bool IsWheel(uint32_t number)
{
    return number == InputCode::kWheelUp || number == InputCode::kWheelDown;
}

bool IsMouseAxis(uint32_t number)
{
    return number == InputCode::kMouseMoveX || number == InputCode::kMouseMoveY;
}

// Fits a mouse trigger to a mouse input. Buttons and the wheel do not report the same kinds of
// event, so a binding that moves between them has its kind translated; an empty key means the
// input cannot carry the trigger.
BindingKey CombineOnMouse(InputCode input, uint32_t trigger)
{
    const uint32_t number = input.Number();
    // Bits 16 to 19 of a trigger hold the kind of event; the rest is ignored for the choice.
    const uint32_t kind = trigger & 0xF0000;
    const bool button = InputCode::IsMouseButton(number);
    if (button && (kind == InputEventKind::kReleased || kind == InputEventKind::kPressed || kind == InputEventKind::kDoubleClicked))
        return {input.Value(), trigger};
    // A wheel direction is never pressed, it steps, so a press binding moved to WheelUp has to
    // wait for the wheel step instead.
    if (IsWheel(number) && kind == InputEventKind::kPressed)
        return {input.Value(), InputCode::MouseTrigger(InputEventKind::kWheelStep)};
    if ((IsMouseAxis(number) && kind == InputEventKind::kAxisMoved) || (IsWheel(number) && kind == InputEventKind::kWheelStep))
        return {input.Value(), trigger};
    // The reverse of the wheel case: a wheel-step binding moved to a button fires on its press.
    if (button && kind == InputEventKind::kWheelStep)
        return {input.Value(), InputCode::MouseTrigger(InputEventKind::kPressed)};
    // Refused here are, for example, a release or double click on the wheel and a button event on
    // a mouse axis.
    return {};
}
}

using namespace InputCodeLocal;

// Keeps both directions in step. Registering the same pair again stores the same values, so
// RegisterInputNames can be repeated.
void NameRegistry::Register(uint32_t number, const YDBase::YDString& name)
{
    m_names[number] = name;
    m_numbers[name] = number;
}

YDBase::YDString NameRegistry::NameOf(uint32_t number) const
{
    const auto found = m_names.find(number);
    return found != m_names.end() ? found->second : YDBase::YDString(kUnregistered);
}

// An unknown name gives 0, the value of the empty input code; FromText asks Contains first to tell
// the cases apart.
uint32_t NameRegistry::NumberOf(const YDBase::YDString& name) const
{
    const auto found = m_numbers.find(name);
    return found != m_numbers.end() ? found->second : 0;
}

// Like the display tables, the registry is made on first use and never destroyed.
NameRegistry& GetInputNameRegistry()
{
    static NameRegistry* registry = new NameRegistry();
    return *registry;
}

// Can be called again, for instance after the rules have changed: names are overwritten and
// display texts rebuilt. If no rules are loaded at that point the maps stay empty and
// GetDisplayText shows the fallback until they are.
void RegisterInputNames()
{
    NameRegistry& names = GetInputNameRegistry();
    names.Register(InputCode::Keyboard(0).Value(), YDBase::YDString(kNoKeyName));
    for (const NamedInput& key : kKeyboardNames)
        names.Register(InputCode::Keyboard(key.number).Value(), YDBase::YDString(key.name));
    for (uint32_t i = 0; i < std::size(kMouseNames); ++i)
        names.Register(InputCode::Mouse(InputCode::kMouseButton0 + i).Value(), YDBase::YDString(kMouseNames[i]));
    for (uint32_t i = 0; i < std::size(kCursorNames); ++i)
        names.Register(InputCode::Cursor(i).Value(), YDBase::YDString(kCursorNames[i]));
    for (uint32_t i = 0; i < std::size(kGamepadNames); ++i)
        names.Register(InputCode::Gamepad(i).Value(), YDBase::YDString(kGamepadNames[i]));
    // The display rows are read again from the rules as they are now.
    DisplayTables& tables = Tables();
    for (auto& device : tables.byDevice)
        device.clear();
    tables.rowsRead = false;
    ReadDisplayRows();
}

// Affects display texts only, from the next GetDisplayText call on. Codes, names and bindings keep
// the unswapped button numbers.
void SetDisplayMouseButtonsSwapped(bool swapped)
{
    Tables().mouseButtonsSwapped = swapped;
}

// Each keyboard code counts as digital, even one holding only modifiers; on the mouse and the
// gamepad the number decides, and cursor inputs never qualify.
bool InputCode::IsDigitalCode(InputCode code)
{
    switch (code.Device())
    {
    case kKeyboard:
        return true;
    case kMouse:
        return IsMouseButton(code.Number());
    case kGamepad:
        return IsGamepadButton(code.Number());
    default:
        return false;
    }
}

// Returns the input and trigger a binding should use once it is moved to `input`. The trigger
// keeps its meaning as far as the new device allows, and an empty key says the move is impossible.
BindingKey InputCode::CombineBinding(InputCode input, uint32_t trigger)
{
    // An unbound binding keeps its trigger, so the kind of event it waits for is still known when
    // it is given a key later.
    if (input.Value() == 0)
        return {0, trigger};
    const uint32_t device = input.Device();
    // The top four bits of a trigger name its device and bits 16 to 19 its kind: 0x10020000 splits
    // into device 1, the keyboard, and kind 0x20000.
    const uint32_t triggerDevice = trigger >> 28;
    const uint32_t kind = trigger & 0xF0000;
    if (device == triggerDevice)
    {
        switch (device)
        {
        case kKeyboard:
        case kCursor:
            return {input.Value(), trigger};
        case kMouse:
            return CombineOnMouse(input, trigger);
        case kGamepad:
            // Numbers up to 31 are the buttons, thumb directions and triggers; the thumb axes from
            // 32 on are refused.
            return input.Number() <= 31 ? BindingKey{input.Value(), trigger} : BindingKey{};
        default:
            return {};
        }
    }
    // A mouse binding moved to a key. Keys have no wheel step, so that becomes a press; double
    // clicks and axis movement have no counterpart and are refused.
    if (device == kKeyboard && triggerDevice == kMouse)
    {
        if (kind == InputEventKind::kPressed || kind == InputEventKind::kWheelStep)
            return {input.Value(), KeyboardTrigger(InputEventKind::kPressed)};
        if (kind == InputEventKind::kReleased)
            return {input.Value(), KeyboardTrigger(InputEventKind::kReleased)};
        return {};
    }
    // A keyboard binding moved to the mouse. Buttons take presses and releases unchanged in kind,
    // while the wheel can stand in for a press only.
    if (device == kMouse && triggerDevice == kKeyboard)
    {
        const uint32_t number = input.Number();
        if (IsMouseButton(number) && (kind == InputEventKind::kPressed || kind == InputEventKind::kReleased))
            return {input.Value(), MouseTrigger(kind)};
        if (IsWheel(number) && kind == InputEventKind::kPressed)
            return {input.Value(), MouseTrigger(InputEventKind::kWheelStep)};
    }
    // Reached by the remaining pairs, such as a gamepad input with a keyboard trigger: cursor and
    // gamepad inputs accept triggers of their own device only.
    return {};
}

// Writes the modifiers in a fixed order before the registered name, for example "Shift + Control +
// Keyboard::Button_A". FromText reads this form back as long as the name is registered; the empty
// code gives an empty text.
YDBase::YDString InputCode::ToText() const
{
    YDBase::YDString text;
    if (m_value == 0)
        return text;
    if (m_value & kShift)
        text += u"Shift + ";
    if (m_value & kAlt)
        text += u"Alt + ";
    if (m_value & kControl)
        text += u"Control + ";
    text += GetInputNameRegistry().NameOf(WithoutModifiers().Value());
    return text;
}

// Splits the text at each plus sign and takes the last non-empty part as the input's name. For
// "Shift + Keyboard::Button_A" the parts are "Shift " and " Keyboard::Button_A": the first adds
// kShift, the second is trimmed and looked up. An empty text or an unknown name gives the empty
// code, with any modifiers dropped.
InputCode InputCode::FromText(const YDBase::YDString& text)
{
    const std::u16string_view whole(text.c_str(), text.Length());
    uint32_t modifiers = 0;
    std::u16string_view last;
    bool any = false;
    size_t start = 0;
    // The bound includes the size so that an empty text or a trailing plus yields one empty part,
    // which is skipped, and the loop then ends because start moves past the size.
    while (start <= whole.size())
    {
        size_t end = whole.find(u'+', start);
        if (end == std::u16string_view::npos)
            end = whole.size();
        const std::u16string_view part = whole.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        // Every part but the last may be a modifier word; the last one found is the name.
        if (any)
            modifiers |= ModifierOf(Trim(last));
        // A part is held back until another one follows, since only then is it known not to be the
        // name. Words before the name that are no modifiers contribute nothing.
        last = part;
        any = true;
    }
    if (!any)
        return InputCode();
    const std::u16string_view name = Trim(last);
    const NameRegistry& names = GetInputNameRegistry();
    const YDBase::YDString key(name.data(), static_cast<uint32_t>(name.size()));
    if (!names.Contains(key))
        return InputCode();
    return InputCode(names.NumberOf(key) | modifiers);
}

YDBase::YDString InputCode::GetDisplayText() const
{
    YDBase::YDString text;
    if (m_value == 0)
        return text;
    // Catches the case that the rules were not loaded when the names were registered; once the
    // rows are in, this returns at once.
    ReadDisplayRows();
    DisplayTables& tables = Tables();
    const uint32_t device = Device();
    // Keeps the device within the bounds of byDevice; a code of any other device gets the fallback
    // text.
    if (device >= kKeyboard && device <= kGamepad)
    {
        uint32_t number = Number();
        // With the buttons swapped, the first two exchange texts: the code of kMouseButton0 shows
        // the row of the next button and the other way round. Only the lookup number changes, not
        // the code.
        if (device == kMouse && tables.mouseButtonsSwapped && (number == kMouseButton0 || number == kMouseButton0 + 1))
            number = number == kMouseButton0 ? kMouseButton0 + 1 : kMouseButton0;
        const auto found = tables.byDevice[device].find(number);
        if (found != tables.byDevice[device].end())
            text = found->second.GetText();
    }
    // Covers both an input without a row and a row whose text is empty. A code of modifiers alone
    // also ends here, because number 0 has no row.
    if (text.IsEmpty())
        text = tables.fallback.GetText();
    // Each prefix goes in front of what is already there, so the result reads control, alt, shift,
    // key, the reverse of the order in which they are added and different from ToText.
    if (m_value & kShift)
        text = tables.shift.GetText() + text;
    if (m_value & kAlt)
        text = tables.alt.GetText() + text;
    if (m_value & kControl)
        text = tables.control.GetText() + text;
    return text;
}
}
