/*
 * Turns each key, move, click or wheel step into a call on the registered input devices and then
 * into a posted window message. The key table under g_keysLock is the shared state: UserKey
 * updates it and derives the Alt and previous-state bits from it, and losing the foreground clears
 * it. Mouse messages take their position from the cursor, so a move sets the cursor before it
 * posts. The devices are called, and the messages posted, with g_keysLock free.
 */
#include "platform/win32/UserInput.h"

#include "platform/win32/Cursor.h"
#include "platform/win32/MessageQueue.h"

#include <atomic>
#include <mutex>

namespace Win32
{
namespace UserInputLocal
{
// Atomic because the feeder may read it while another thread registers. The release store pairs
// with the acquire loads, so whoever sees the pointer also sees what was written to the object
// before.
std::atomic<InputDevices*> g_devices{nullptr};
std::mutex g_keysLock;
// Indexed by scan code with 0x80 added for extended keys, not by virtual key, so left and right
// Control have separate entries (0x1D and 0x9D).
bool g_keys[256] = {};

constexpr uint32_t kScanAlt = 0x38;
constexpr uint32_t kScanRightAlt = 0xB8;
constexpr uint32_t kScanControl = 0x1D;
constexpr uint32_t kScanRightControl = 0x9D;
constexpr uint32_t kScanF10 = 0x44;

void Post(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (window)
        PostMessage(window, message, wParam, lParam);
}

// The cursor's position in the window's client area, packed as mouse messages carry it.
bool ClientCursor(WindowHandle window, intptr_t& packed)
{
    // Fails for a null window, an unreadable cursor or a window that is gone. Coordinates left of
    // or above the client area are negative and keep their low 16 bits: (-5, 10) packs to
    // 0x000AFFFB.
    Point point;
    if (!window || !GetCursorPos(point) || !ScreenToClient(window, point))
        return false;
    packed = static_cast<intptr_t>(PackMessagePoint(point.x, point.y));
    return true;
}
}

using namespace UserInputLocal;

void SetInputDevices(InputDevices* devices)
{
    g_devices.store(devices, std::memory_order_release);
}

// The ranges cover the runs where codes follow the keyboard's rows, and the switch takes the rest.
// Left and right variants share one virtual key, so only the extended bit of the message tells
// them apart. Example: 0x12 is index 2 of the top row and gives 'E'.
uint32_t VirtualKeyOfScanCode(uint32_t code)
{
    static const char kTopRow[] = "QWERTYUIOP";
    static const char kHomeRow[] = "ASDFGHJKL";
    static const char kBottomRow[] = "ZXCVBNM";
    // The digit row starts at 1, so 0x02 gives '1' and 0x0A gives '9'. Zero comes after nine on
    // the keyboard and has its own case below.
    if (code >= 0x02 && code <= 0x0A)
        return '1' + (code - 0x02);
    if (code >= 0x10 && code <= 0x19)
        return static_cast<uint8_t>(kTopRow[code - 0x10]);
    if (code >= 0x1E && code <= 0x26)
        return static_cast<uint8_t>(kHomeRow[code - 0x1E]);
    if (code >= 0x2C && code <= 0x32)
        return static_cast<uint8_t>(kBottomRow[code - 0x2C]);
    if (code >= 0x3B && code <= 0x44)
        return 0x70 + (code - 0x3B); // F1 to F10
    switch (code)
    {
    case 0x01: return kVkEscape;
    case 0x0B: return '0';
    case 0x0C: return 0xBD;
    case 0x0D: return 0xBB;
    case 0x0E: return kVkBack;
    case 0x0F: return kVkTab;
    case 0x1A: return 0xDB;
    case 0x1B: return 0xDD;
    case 0x1C: case 0x9C: return kVkReturn;
    case 0x1D: case 0x9D: return kVkControl;
    case 0x27: return 0xBA;
    case 0x28: return 0xDE;
    case 0x29: return kVkOem3;
    case 0x2A: case 0x36: return kVkShift;
    case 0x2B: return 0xDC;
    case 0x33: return 0xBC;
    case 0x34: return 0xBE;
    case 0x35: return 0xBF;
    case 0x37: return 0x6A; // the pad's multiply
    case 0x38: case 0xB8: return kVkMenu;
    case 0x39: return kVkSpace;
    case 0x3A: return 0x14; // Caps Lock
    case 0x45: return 0x90; // Num Lock
    case 0x46: return 0x91; // Scroll Lock
    case 0x47: return 0x67;
    case 0x48: return 0x68;
    case 0x49: return 0x69;
    case 0x4A: return 0x6D;
    case 0x4B: return 0x64;
    case 0x4C: return 0x65;
    case 0x4D: return 0x66;
    case 0x4E: return 0x6B;
    case 0x4F: return 0x61;
    case 0x50: return 0x62;
    case 0x51: return 0x63;
    case 0x52: return 0x60;
    case 0x53: return 0x6E;
    case 0x56: return 0xE2; // the key beside left Shift on international keyboards
    case 0x57: return 0x7A; // F11
    case 0x58: return 0x7B; // F12
    case 0xB5: return 0x6F; // the pad's divide
    case 0xB7: return kVkSnapshot;
    case 0xC5: return 0x13; // Pause
    case 0xC7: return 0x24; // Home
    case 0xC8: return kVkUp;
    case 0xC9: return 0x21; // Page Up
    case 0xCB: return 0x25;
    case 0xCD: return 0x27;
    case 0xCF: return 0x23; // End
    case 0xD0: return kVkDown;
    case 0xD1: return 0x22; // Page Down
    case 0xD2: return 0x2D; // Insert
    case 0xD3: return 0x2E; // Delete
    case 0xDB: return 0x5B;
    case 0xDC: return 0x5C;
    case 0xDD: return 0x5D;
    default: return 0;
    }
}

bool IsKeyDown(uint32_t scanCode)
{
    if (scanCode > 255)
        return false;
    std::lock_guard<std::mutex> guard(g_keysLock);
    return g_keys[scanCode];
}

void UserKey(WindowHandle window, uint32_t scanCode, bool down, bool repeat)
{
    if (scanCode == 0 || scanCode > 255)
        return;
    // Devices hear of a release even when the table below says the key was not down. Only the
    // window message is held back in that case.
    if (!repeat)
    {
        if (InputDevices* devices = g_devices.load(std::memory_order_acquire))
            devices->Key(scanCode, down);
    }
    bool wasDown = false;
    bool alt = false;
    bool control = false;
    {
        std::lock_guard<std::mutex> guard(g_keysLock);
        wasDown = g_keys[scanCode];
        // After ReleaseAllKeys a key that is physically still held comes up here with no recorded
        // press, and the window gets no unmatched key-up.
        if (!down && !wasDown)
            return;
        g_keys[scanCode] = down;
        // The table already holds the new state, so a release of Alt would no longer count as Alt
        // held. Comparing the scan code as well keeps that release a system key message.
        alt = g_keys[kScanAlt] || g_keys[kScanRightAlt] || scanCode == kScanAlt || scanCode == kScanRightAlt;
        control = g_keys[kScanControl] || g_keys[kScanRightControl];
    }
    const uint32_t virtualKey = VirtualKeyOfScanCode(scanCode);
    if (virtualKey == 0)
        return;
    const bool system = (alt && !control) || scanCode == kScanF10;
    // Bit 0 is a repeat count of one. The Up key, 0xC8, becomes 0x48 plus the extended bit:
    // 0x01480001 when pressed and 0xC1480001 when released.
    uint32_t lParam = 1u | ((scanCode & 0x7F) << 16);
    if (scanCode & 0x80)
        lParam |= 1u << 24;
    if (alt)
        lParam |= 1u << 29;
    if (wasDown || !down)
        lParam |= 1u << 30;
    if (!down)
        lParam |= 1u << 31;
    const uint32_t message = down ? (system ? kWmSysKeyDown : kWmKeyDown) : (system ? kWmSysKeyUp : kWmKeyUp);
    Post(window, message, virtualKey, static_cast<intptr_t>(lParam));
}

void UserMouseMove(WindowHandle window, int32_t dx, int32_t dy, const Point* to)
{
    // A step without motion is not reported to the devices, but the cursor is still placed and the
    // move message still posted.
    if (InputDevices* devices = g_devices.load(std::memory_order_acquire); devices && (dx != 0 || dy != 0))
        devices->Motion(dx, dy);
    Point point;
    if (to)
        point = *to;
    else if (GetCursorPos(point))
        point = Point{point.x + dx, point.y + dy};
    else
        return;
    SetCursorPos(point.x, point.y);
    // The position is read back from the cursor instead of being taken from `point`, so the
    // message carries where the cursor really ended up.
    PostCursorPosition(window);
}

void UserButton(WindowHandle window, uint32_t button, bool down)
{
    // Buttons 5 to 7 reach the devices but have no window message.
    if (button > 7)
        return;
    if (InputDevices* devices = g_devices.load(std::memory_order_acquire))
        devices->Button(button, down);
    intptr_t position = 0;
    if (!ClientCursor(window, position))
        return;
    switch (button)
    {
    case 0: Post(window, down ? kWmLButtonDown : kWmLButtonUp, 0, position); break;
    case 1: Post(window, down ? kWmRButtonDown : kWmRButtonUp, 0, position); break;
    case 2: Post(window, down ? kWmMButtonDown : kWmMButtonUp, 0, position); break;
    case 3:
    case 4:
        // The high word names the extra button: button 3 gives 1 and button 4 gives 2.
        Post(window, down ? kWmXButtonDown : kWmXButtonUp, static_cast<uintptr_t>(button - 2) << 16, position);
        break;
    default: break;
    }
}

void UserWheel(WindowHandle window, int32_t delta)
{
    if (InputDevices* devices = g_devices.load(std::memory_order_acquire))
        devices->Wheel(delta);
    Point point;
    if (!window || !GetCursorPos(point))
        return;
    // The narrowing to 16 bits keeps a negative delta's sign bits inside the high word: -120
    // becomes 0xFF88 and the parameter 0xFF880000. Deltas outside the 16-bit range would wrap.
    const uintptr_t wParam = (static_cast<uintptr_t>(static_cast<uint16_t>(static_cast<int16_t>(delta)))) << 16;
    Post(window, kWmMouseWheel, wParam, static_cast<intptr_t>(PackMessagePoint(point.x, point.y)));
}

void ReleaseAllKeys()
{
    std::lock_guard<std::mutex> guard(g_keysLock);
    for (bool& key : g_keys)
        key = false;
}

void UserForeground(bool active)
{
    if (InputDevices* devices = g_devices.load(std::memory_order_acquire))
        devices->Foreground(active);
    // Regaining the foreground leaves the table alone. It was emptied at the loss, so keys count
    // as up until they are pressed again.
    if (!active)
        ReleaseAllKeys();
}

void UserPrintScreen(WindowHandle window, bool down)
{
    // The l-parameter has the layout PressHotKey uses, virtual key in the high word and no
    // modifiers in the low one. The key-up value is 0xC1370001, the bits UserKey would build for a
    // release of 0xB7. The key table is not touched.
    if (down)
        Post(window, kWmHotKey, 0, static_cast<intptr_t>(kVkSnapshot << 16));
    else
        Post(window, kWmKeyUp, kVkSnapshot, static_cast<intptr_t>(1u | (0x37u << 16) | (1u << 24) | 0xC0000000u));
}

void PostCursorPosition(WindowHandle window)
{
    intptr_t position = 0;
    if (ClientCursor(window, position))
        Post(window, kWmMouseMove, 0, position);
}
}
