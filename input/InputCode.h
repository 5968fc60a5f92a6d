#pragma once
// The 32-bit name of one input with the modifier keys held with it: bits 28-31 the device,
// bits 20-27 the modifiers, bits 16-19 always 0, bits 0-15 the input's number on its device
// (keyboard: the DirectInput key code, 0 for modifiers alone; mouse: 12-19 buttons 0-7, 20 and 21
// movement, 22 and 23 wheel up and down; cursor: 0 and 1 the position). The kinds of raw event
// share the device nibble and put their own value in bits 16-19.

#include <cstdint>

namespace YDInput
{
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

    constexpr uint32_t Value() const { return m_value; }
    constexpr uint32_t Device() const { return m_value >> 28; }
    constexpr uint32_t Modifiers() const { return m_value & kModifierMask; }
    constexpr uint32_t Number() const { return m_value & 0xFFFF; }
    constexpr bool operator==(const InputCode&) const = default;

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
