#pragma once
// The 32-bit name of one input with the modifier keys held with it: bits 28-31 the device,
// bits 20-27 the modifiers, bits 16-19 always 0, bits 0-15 the input's number on its device
// (keyboard: the DirectInput key code, 0 for modifiers alone; mouse: 12-19 buttons 0-7, 20 and 21
// movement, 22 and 23 wheel up and down; cursor: 0 and 1 the position; gamepad: 0-31 buttons and
// directions, 32-35 the stick axes). The kinds of raw event (trigger codes) share the device
// nibble and put their own value in bits 16-19. 0 is no input.
//
// Text forms (the key-bindings file): "Shift + ", "Alt + ", "Control + " for the modifiers, in
// that order, then the input's registered name (input/NameRegistry.h). Display texts: the
// talk-table texts of rules table 267 with the same prefixes, control outermost.

#include <cstdint>

namespace YDBase
{
class YDString;
}

namespace YDInput
{
// The pair under which a message binding is filed: input code, then trigger code, both unsigned.
struct BindingKey
{
    uint32_t input = 0;
    uint32_t trigger = 0;

    constexpr bool operator==(const BindingKey&) const = default;
    constexpr bool operator<(const BindingKey& other) const
    {
        return input != other.input ? input < other.input : trigger < other.trigger;
    }
};

class InputCode
{
public:
    static constexpr uint32_t kKeyboard = 1;
    static constexpr uint32_t kMouse = 2;
    static constexpr uint32_t kCursor = 3;
    static constexpr uint32_t kGamepad = 4;

    static constexpr uint32_t kShift = 0x100000;
    static constexpr uint32_t kControl = 0x200000;
    static constexpr uint32_t kAlt = 0x400000;
    static constexpr uint32_t kModifierMask = 0x0FF00000;
    static constexpr uint32_t kStripModifiers = 0xF00FFFFF;

    // Mouse input numbers.
    static constexpr uint32_t kMouseButton0 = 12;
    static constexpr uint32_t kMouseButton7 = 19;
    static constexpr uint32_t kMouseMoveX = 20;
    static constexpr uint32_t kMouseMoveY = 21;
    static constexpr uint32_t kWheelUp = 22;
    static constexpr uint32_t kWheelDown = 23;
    // Cursor input numbers.
    static constexpr uint32_t kCursorX = 0;
    static constexpr uint32_t kCursorY = 1;

    constexpr InputCode() = default;
    constexpr explicit InputCode(uint32_t value) : m_value(value) {}
    static constexpr InputCode Make(uint32_t device, uint32_t modifiers, uint32_t number)
    {
        return InputCode((device << 28) | (modifiers & kModifierMask) | (number & 0xFFFF));
    }

    static constexpr InputCode Keyboard(uint32_t number, uint32_t modifiers = 0) { return Make(kKeyboard, modifiers, number); }
    static constexpr InputCode Mouse(uint32_t number, uint32_t modifiers = 0) { return Make(kMouse, modifiers, number); }
    static constexpr InputCode Cursor(uint32_t number) { return Make(kCursor, 0, number); }
    static constexpr InputCode Gamepad(uint32_t number) { return Make(kGamepad, 0, number); }
    // Trigger codes: the device with an event kind of InputEventKind (0x10000..0x50000).
    static constexpr uint32_t KeyboardTrigger(uint32_t kind) { return (kKeyboard << 28) | (kind & 0xF0000); }
    static constexpr uint32_t MouseTrigger(uint32_t kind) { return (kMouse << 28) | (kind & 0xF0000); }

    constexpr uint32_t Value() const { return m_value; }
    constexpr uint32_t Device() const { return m_value >> 28; }
    constexpr uint32_t Modifiers() const { return m_value & kModifierMask; }
    constexpr uint32_t Number() const { return m_value & 0xFFFF; }
    constexpr uint32_t Kind() const { return m_value & 0xF0000; }
    constexpr InputCode WithoutModifiers() const { return InputCode(m_value & kStripModifiers); }
    constexpr bool operator==(const InputCode&) const = default;

    static constexpr bool IsMouseButton(uint32_t number) { return number >= kMouseButton0 && number <= kMouseButton7; }
    static constexpr bool IsGamepadButton(uint32_t number) { return number <= 31; }
    // Keys, mouse buttons and gamepad buttons: the inputs that can drive a button-like action.
    static bool IsDigitalCode(InputCode code);
    // The pair a message binding of `trigger` takes on `input`; (0, 0) when that trigger cannot
    // happen on that input. A key-press binding moved to a mouse button or the wheel follows it.
    static BindingKey CombineBinding(InputCode input, uint32_t trigger);

    // The stored text form; empty for 0. An unnamed input ends in the registry's error text.
    YDBase::YDString ToText() const;
    // Code 0 (no binding) for anything that does not end in a registered name.
    static InputCode FromText(const YDBase::YDString& text);
    // The text the player sees; empty for 0.
    YDBase::YDString GetDisplayText() const;

private:
    uint32_t m_value = 0;
};

// Event kinds: the device nibble plus the kind in bits 16-19. A cursor event uses the released
// value for "moved".
namespace InputEventKind
{
constexpr uint32_t kReleased = 0x10000;
constexpr uint32_t kPressed = 0x20000;
constexpr uint32_t kDoubleClicked = 0x30000;
constexpr uint32_t kAxisMoved = 0x40000;
constexpr uint32_t kWheelStep = 0x50000;

constexpr uint32_t KeyboardReleased = 0x10000000 | kReleased;
constexpr uint32_t KeyboardPressed = 0x10000000 | kPressed;
constexpr uint32_t MouseReleased = 0x20000000 | kReleased;
constexpr uint32_t MousePressed = 0x20000000 | kPressed;
constexpr uint32_t MouseDoubleClicked = 0x20000000 | kDoubleClicked;
constexpr uint32_t MouseAxisMoved = 0x20000000 | kAxisMoved;
constexpr uint32_t MouseWheelStep = 0x20000000 | kWheelStep;
constexpr uint32_t CursorMoved = 0x30000000 | kReleased;
}
}
