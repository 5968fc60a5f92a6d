#pragma once
// Stands in for the part of the Win32 window manager that turns the keyboard and the mouse into
// window messages, and for the hardware that DirectInput reads beside it. One feeder of the
// hardware (the desktop of Desktop.h, or DirectInput's test feeder) calls the User* functions
// below; each reaches the input devices that registered (SetInputDevices: DirectInput) and posts
// the window messages of the same key, move, click or wheel step, so that the devices and the
// window procedure see one world.
//  - Keys are named by their scan code of set 1, an extended key (E0 prefix) with 0x80 added:
//    the numbering DirectInput's key codes use. The window message carries its virtual key (one
//    layout, VirtualKeyOfScanCode), the scan code in bits 16 to 23, the extended bit 24, the
//    context bit 29 (Alt held), the previous state bit 30 and the transition bit 31. A key pressed
//    while Alt is held without Control, Alt itself and F10 give the system key messages.
//  - Auto-repeat (a key held down) posts key-down messages with the previous-state bit; devices
//    see a key once, as DirectInput does.
//  - The window manager keeps the state of every key (IsKeyDown): a release of a key that is not
//    down posts nothing, and losing the foreground lets every key go without messages, since the
//    window that lost it receives none.
//  - Mouse messages carry the cursor's client position (Cursor.h) in their l-parameter; buttons
//    0 to 4 are left, right, middle and the two extra buttons; the wheel posts WM_MOUSEWHEEL with
//    its delta (120 a notch) in the high word and the cursor's screen position.
// Left out: dead keys and shift states of characters (TranslateMessage's layout has none), key
// messages of the numeric pad's second layer, double-click messages, WM_MOUSEHWHEEL.

#include "platform/win32/Window.h"

#include <cstdint>

namespace Win32
{
// The input devices that read the same hardware as the window manager. Each call is made before
// the matching window messages are posted, never under a lock of the window layer.
class InputDevices
{
public:
    virtual void Key(uint32_t scanCode, bool down) = 0;
    virtual void Motion(int32_t dx, int32_t dy) = 0;
    // 0 left, 1 right, 2 middle, 3 and 4 the extra buttons.
    virtual void Button(uint32_t button, bool down) = 0;
    // 120 a notch; above 0 away from the user.
    virtual void Wheel(int32_t delta) = 0;
    // The application lost or regained the foreground.
    virtual void Foreground(bool active) = 0;

protected:
    ~InputDevices() = default;
};

// Null removes them. The devices stay registered for as long as the process runs.
void SetInputDevices(InputDevices* devices);

// The virtual key of a scan code in the layout the window layer knows; 0 when it has none.
uint32_t VirtualKeyOfScanCode(uint32_t scanCode);
bool IsKeyDown(uint32_t scanCode);
// Lets every key go without messages (a fresh keyboard for the test feeder's reset).
void ReleaseAllKeys();

// What the user did, each reaching the devices and, when `window` is not null, the window's queue.
// `repeat` is auto-repeat of a key already down: messages only.
void UserKey(WindowHandle window, uint32_t scanCode, bool down, bool repeat = false);
// The mouse moved by (dx, dy) counts; the cursor moves with it (clipped), unless `to` names the
// screen position the desktop already knows it at.
void UserMouseMove(WindowHandle window, int32_t dx, int32_t dy, const Point* to = nullptr);
void UserButton(WindowHandle window, uint32_t button, bool down);
void UserWheel(WindowHandle window, int32_t delta);
// The devices lose or regain the hardware; losing it lets every key go. The window's activation
// messages are the caller's (the desktop activates its window, the test feeder posts them).
void UserForeground(bool active);
// PrintScreen as the system delivers it to an application holding its hot key: the hot-key
// message when it goes down, the key-up message when it comes up. Devices never see it.
void UserPrintScreen(WindowHandle window, bool down);
// A point as mouse and move messages carry it: x in the low word, y in the high word.
inline uint32_t PackMessagePoint(int32_t x, int32_t y)
{
    return (static_cast<uint32_t>(x) & 0xFFFF) | ((static_cast<uint32_t>(y) & 0xFFFF) << 16);
}
// The mouse-move message with the cursor's client position, as the system sends it when the
// cursor moves or enters the window.
void PostCursorPosition(WindowHandle window);
}
