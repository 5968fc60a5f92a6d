/*
 * Drives the simulated input from outside: Control resets and inspects the shared Machine and
 * scripts its results, while Feed turns events into calls on the window layer. A feed file takes
 * the same path as direct calls: LoadFeedFile parses each line with ParseLine, and ApplyFeedFrame
 * later hands the events that are due to Apply. Functions that touch the machine take its
 * recursive lock themselves, except LoadFeedFile and ApplyFeedFrame, which run under their
 * caller's.
 */
#include "platform/dinput/StandIn.h"

#include "platform/dinput/DInputMachine.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/UserInput.h"
#include "platform/win32/Window.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace DInputStandInLocal
{
using namespace DInputLayer;

// Locks for the lookup only; the window is used after this function has let go of the lock.
HWND CurrentFeedWindow()
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    return FeedWindow(m);
}

// Does nothing without a window, which is the case until a keyboard has been given one.
void Post(HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (window)
        Win32::PostMessage(window, message, wParam, lParam);
}
}

namespace DInputStandIn
{
using namespace DInputLayer;
using namespace DInputStandInLocal;

namespace Control
{
// Puts the input state back to its start and turns call recording on. Live devices, their buffers
// and their acquisition are left alone, as are the choice of clock and the position in the feed.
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
    Win32::ReleaseAllKeys();
}

void SetVirtualClock(bool on)
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    m.virtualClock = on;
}

// Moves the virtual time only, which ClockNow ignores while the virtual clock is off; the advance
// is kept for when it is switched on.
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

// Results queue up: two injected for the same call answer its next two uses in that order.
void InjectResult(Call call, Device device, DInput::HRESULT result)
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    m.injections.push_back({call, device, result});
}

// Queues an entry without touching the key or mouse state, so GetDeviceState does not show it.
// Buffering rules still apply: an unacquired or full device drops it.
void PushRawEntry(Device device, uint32_t offset, uint32_t data)
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    PushToDevices(m, device, offset, data);
}

// Returns a copy, so the caller can walk it without the lock while further calls are logged.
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

// Sums over all devices of the kind, acquired or not.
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
    Win32::UserKey(CurrentFeedWindow(), code, down);
}

void MouseMove(int32_t dx, int32_t dy)
{
    Win32::UserMouseMove(CurrentFeedWindow(), dx, dy);
}

void Wheel(int32_t delta)
{
    Win32::UserWheel(CurrentFeedWindow(), delta);
}

void Button(uint32_t button, bool down)
{
    Win32::UserButton(CurrentFeedWindow(), button, down);
}

// Tells the window layer first and posts the messages afterwards, application activation before
// window activation.
void Foreground(bool active)
{
    Win32::UserForeground(active);
    const HWND window = CurrentFeedWindow();
    Post(window, Win32::kWmActivateApp, active ? 1 : 0, 0);
    Post(window, Win32::kWmActivate, active ? Win32::kWaActive : Win32::kWaInactive, 0);
}

void CursorInside(bool inside)
{
    const HWND window = CurrentFeedWindow();
    if (inside)
    {
        Post(window, Win32::kWmNcHitTest, 0, 0);
        Win32::PostCursorPosition(window);
    }
    else
    {
        Post(window, Win32::kWmMouseLeave, 0, 0);
    }
}

void PrintScreen(bool down)
{
    Win32::UserPrintScreen(CurrentFeedWindow(), down);
}

// Splits a line into frame, event name and arguments. "120 key 30 down" gives frame 120, a = 30
// and b = 1. On failure the event may be partly filled, so it is usable only when the answer is
// true.
bool ParseLine(const std::string& line, Event& event, std::string& error)
{
    std::istringstream in(line);
    event = Event{};
    long long frame = -1;
    // The frame is read into a wider signed type so that a negative or too large number is refused
    // instead of wrapping in the 32-bit field.
    if (!(in >> frame) || frame < 0 || frame > 0xFFFFFFFFll || !(in >> event.name))
    {
        error = "expected a frame number and an event";
        return false;
    }
    event.frame = static_cast<uint32_t>(frame);
    std::string word;
    auto readInt = [&in](int32_t& value) { return static_cast<bool>(in >> value); };
    // Maps one of exactly two words to 1 or 0; any other word fails the line.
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
    // Anything left over makes the line malformed, so "5 wheel 120 7" is refused rather than cut
    // short.
    if (ok && (in >> word))
        ok = false;
    if (!ok)
        error = "unknown event or bad arguments";
    return ok;
}

// Relies on ParseLine for valid names and ranges; an unknown name is silently ignored. A new event
// has to be added in both functions.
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
// An unset or empty variable is a success with no events. Reading stops at the first problem,
// which is shown to the user before false is returned.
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
        // Blank and comment lines are counted too, so the number in the message matches the file.
        ++number;
        // Drops the carriage return that a file with Windows line endings leaves after getline.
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

// Counts the frame first, so the first call is frame 1 and applies events marked 0 or 1.
void ApplyFeedFrame(Machine& m)
{
    ++m.frame;
    // Events go strictly in file order: with frames 10 and then 5, the second waits behind the
    // first and both are applied at frame 10.
    while (m.feedNext < m.feed.size() && m.feed[m.feedNext].frame <= m.frame)
        DInputStandIn::Feed::Apply(m.feed[m.feedNext++]);
}
}
