#include "platform/dinput/StandIn.h"

#include "platform/dinput/DInputMachine.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Window.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace DInputStandInLocal
{
using namespace DInputLayer;

// The virtual key of a key code in the one layout the window layer knows; 0 when it has none.
uint32_t VirtualKeyOf(uint32_t code)
{
    static const char kTopRow[] = "QWERTYUIOP";
    static const char kHomeRow[] = "ASDFGHJKL";
    static const char kBottomRow[] = "ZXCVBNM";
    if (code >= 0x02 && code <= 0x0A)
        return '1' + (code - 0x02);
    if (code == 0x0B)
        return '0';
    if (code >= 0x10 && code <= 0x19)
        return static_cast<uint8_t>(kTopRow[code - 0x10]);
    if (code >= 0x1E && code <= 0x26)
        return static_cast<uint8_t>(kHomeRow[code - 0x1E]);
    if (code >= 0x2C && code <= 0x32)
        return static_cast<uint8_t>(kBottomRow[code - 0x2C]);
    if (code >= 0x3B && code <= 0x44)
        return 0x70 + (code - 0x3B);
    switch (code)
    {
    case 0x01: return 0x1B;
    case 0x0C: return 0xBD;
    case 0x0D: return 0xBB;
    case 0x0E: return 0x08;
    case 0x0F: return 0x09;
    case 0x1A: return 0xDB;
    case 0x1B: return 0xDD;
    case 0x1C: return 0x0D;
    case 0x1D: case 0x9D: return 0x11;
    case 0x27: return 0xBA;
    case 0x28: return 0xDE;
    case 0x29: return 0xC0;
    case 0x2A: case 0x36: return 0x10;
    case 0x2B: return 0xDC;
    case 0x33: return 0xBC;
    case 0x34: return 0xBE;
    case 0x35: return 0xBF;
    case 0x38: case 0xB8: return 0x12;
    case 0x39: return 0x20;
    case 0xC8: return 0x26;
    case 0xCB: return 0x25;
    case 0xCD: return 0x27;
    case 0xD0: return 0x28;
    default: return 0;
    }
}

void Post(HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (window)
        Win32::PostMessage(window, message, wParam, lParam);
}

// The mouse-move message with the cursor's client position, as the system sends it.
void PostCursorPosition(HWND window)
{
    Win32::Point point;
    if (!window || !Win32::GetCursorPos(point) || !Win32::ScreenToClient(window, point))
        return;
    const uint32_t packed = (static_cast<uint32_t>(point.x) & 0xFFFF) | ((static_cast<uint32_t>(point.y) & 0xFFFF) << 16);
    Post(window, Win32::kWmMouseMove, 0, static_cast<intptr_t>(packed));
}
}

namespace DInputStandIn
{
using namespace DInputLayer;
using namespace DInputStandInLocal;

namespace Control
{
void ResetAll()
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    m.foreground = true;
    std::memset(m.keys, 0, sizeof(m.keys));
    m.mouse = {};
    m.sequence = 0;
    m.virtualTime = 1000;
    m.injections.clear();
    m.calls.clear();
    m.recording = true;
}

void SetVirtualClock(bool on)
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    m.virtualClock = on;
}

void AdvanceClock(uint32_t milliseconds)
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    m.virtualTime += milliseconds;
}

uint32_t Clock()
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    return ClockNow(m);
}

void InjectResult(Call call, Device device, DInput::HRESULT result)
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    m.injections.push_back({call, device, result});
}

void PushRawEntry(Device device, uint32_t offset, uint32_t data)
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    PushToDevices(m, device, offset, data);
}

std::vector<CallRecord> CallLog()
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    return m.calls;
}

int32_t LiveObjects()
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    return m.liveObjects;
}

bool IsAcquired(Device device)
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    for (const DeviceObject* object : m.devices)
    {
        if (object->kind == device && object->acquired)
            return true;
    }
    return false;
}

size_t BufferedEntries(Device device)
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    size_t total = 0;
    for (const DeviceObject* object : m.devices)
    {
        if (object->kind == device)
            total += object->Buffered();
    }
    return total;
}
}

namespace Feed
{
void Key(uint32_t code, bool down)
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    if (code == 0 || code > 255)
        return;
    m.keys[code] = down ? 0x80 : 0;
    PushToDevices(m, Device::Keyboard, code, down ? 0x80 : 0);
    if (const uint32_t virtualKey = VirtualKeyOf(code))
    {
        const intptr_t lParam = static_cast<intptr_t>(1 | (code << 16) | (down ? 0u : 0xC0000000u));
        Post(FeedWindow(m), down ? Win32::kWmKeyDown : Win32::kWmKeyUp, virtualKey, lParam);
    }
}

void MouseMove(int32_t dx, int32_t dy)
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    m.mouse.lX += dx;
    m.mouse.lY += dy;
    if (dx != 0)
        PushToDevices(m, Device::Mouse, DInput::DIMOFS_X, static_cast<uint32_t>(dx));
    if (dy != 0)
        PushToDevices(m, Device::Mouse, DInput::DIMOFS_Y, static_cast<uint32_t>(dy));
    Win32::Point point;
    if (!Win32::GetCursorPos(point))
        return;
    Win32::SetCursorPos(point.x + dx, point.y + dy);
    PostCursorPosition(FeedWindow(m));
}

void Wheel(int32_t delta)
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    m.mouse.lZ += delta;
    PushToDevices(m, Device::Mouse, DInput::DIMOFS_Z, static_cast<uint32_t>(delta));
}

void Button(uint32_t button, bool down)
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    if (button > 7)
        return;
    m.mouse.rgbButtons[button] = down ? 0x80 : 0;
    PushToDevices(m, Device::Mouse, DInput::DIMOFS_BUTTON0 + button, down ? 0x80 : 0);
}

void Foreground(bool active)
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    m.foreground = active;
    if (!active)
    {
        for (DeviceObject* device : m.devices)
            device->Lose();
    }
    const HWND window = FeedWindow(m);
    Post(window, Win32::kWmActivateApp, active ? 1 : 0, 0);
    Post(window, Win32::kWmActivate, active ? Win32::kWaActive : Win32::kWaInactive, 0);
}

void CursorInside(bool inside)
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    const HWND window = FeedWindow(m);
    if (inside)
    {
        Post(window, Win32::kWmNcHitTest, 0, 0);
        PostCursorPosition(window);
    }
    else
    {
        Post(window, Win32::kWmMouseLeave, 0, 0);
    }
}

void PrintScreen(bool down)
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    const HWND window = FeedWindow(m);
    if (down)
        Post(window, Win32::kWmHotKey, 0, static_cast<intptr_t>(Win32::kVkSnapshot << 16));
    else
        Post(window, Win32::kWmKeyUp, Win32::kVkSnapshot, static_cast<intptr_t>(1u | (0x37u << 16) | 0xC0000000u));
}

bool ParseLine(const std::string& line, Event& event, std::string& error)
{
    std::istringstream in(line);
    event = Event{};
    long long frame = -1;
    if (!(in >> frame) || frame < 0 || frame > 0xFFFFFFFFll || !(in >> event.name))
    {
        error = "expected a frame number and an event";
        return false;
    }
    event.frame = static_cast<uint32_t>(frame);
    std::string word;
    auto readInt = [&in](int32_t& value) { return static_cast<bool>(in >> value); };
    auto readState = [&in, &word](int32_t& value, const char* on, const char* off) {
        if (!(in >> word) || (word != on && word != off))
            return false;
        value = word == on ? 1 : 0;
        return true;
    };
    bool ok = false;
    if (event.name == "key")
        ok = readInt(event.a) && event.a > 0 && event.a < 256 && readState(event.b, "down", "up");
    else if (event.name == "move")
        ok = readInt(event.a) && readInt(event.b);
    else if (event.name == "wheel")
        ok = readInt(event.a);
    else if (event.name == "button")
        ok = readInt(event.a) && event.a >= 0 && event.a < 8 && readState(event.b, "down", "up");
    else if (event.name == "foreground")
        ok = readState(event.a, "regained", "lost");
    else if (event.name == "cursor")
        ok = readState(event.a, "enter", "leave");
    else if (event.name == "printscreen")
        ok = readState(event.a, "down", "up");
    if (ok && (in >> word))
        ok = false;
    if (!ok)
        error = "unknown event or bad arguments";
    return ok;
}

void Apply(const Event& event)
{
    if (event.name == "key")
        Key(static_cast<uint32_t>(event.a), event.b != 0);
    else if (event.name == "move")
        MouseMove(event.a, event.b);
    else if (event.name == "wheel")
        Wheel(event.a);
    else if (event.name == "button")
        Button(static_cast<uint32_t>(event.a), event.b != 0);
    else if (event.name == "foreground")
        Foreground(event.a != 0);
    else if (event.name == "cursor")
        CursorInside(event.a != 0);
    else if (event.name == "printscreen")
        PrintScreen(event.a != 0);
}
}
}

namespace DInputLayer
{
bool LoadFeedFile(Machine& m)
{
    const char* path = std::getenv("QM_INPUT_FEED");
    if (!path || !*path)
        return true;
    std::ifstream in(path);
    std::string line;
    uint32_t number = 0;
    std::string problem;
    if (!in)
        problem = std::string("cannot open ") + path;
    while (problem.empty() && std::getline(in, line))
    {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#')
            continue;
        DInputStandIn::Feed::Event event;
        std::string error;
        if (!DInputStandIn::Feed::ParseLine(line, event, error))
            problem = "line " + std::to_string(number) + " is malformed (" + error + "): " + line;
        else
            m.feed.push_back(event);
    }
    if (problem.empty())
        return true;
    const std::string text = "Input feed: " + problem;
    const std::u16string wide(text.begin(), text.end());
    Win32::MessageBox(nullptr, wide.c_str(), u"Quellmoor", Win32::kMbOk | Win32::kMbIconExclamation);
    return false;
}

void ApplyFeedFrame(Machine& m)
{
    ++m.frame;
    while (m.feedNext < m.feed.size() && m.feed[m.feedNext].frame <= m.frame)
        DInputStandIn::Feed::Apply(m.feed[m.feedNext++]);
}
}
