#pragma once
// The test control of the DirectInput layer (DInput.h) and its feeder, which drives the window
// layer's hardware (platform/win32/UserInput.h) as the desktop does: a key, a mouse move, a click
// or a change of foreground fed here reaches DirectInput's buffers and state and, as window
// messages posted to the window the keyboard cooperates with, the window procedure.
// Engine code never uses it. Process-wide and safe to call from any thread.

#include "platform/dinput/DInput.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DInputStandIn
{
enum class Device : uint8_t
{
    Any,
    Keyboard,
    Mouse,
};

enum class Call : uint8_t
{
    Create,
    CreateDevice,
    SetDataFormat,
    SetCooperativeLevel,
    SetProperty,
    Acquire,
    Unacquire,
    GetDeviceState,
    GetDeviceData,
};

struct CallRecord
{
    Call call = Call::Create;
    Device device = Device::Any;
    DInput::HRESULT result = 0;
};

namespace Control
{
// Back to a fresh machine: foreground, no key or button down, the virtual clock at 1000 ms, the
// sequence counter at 0, no injected result, an empty call record (kept from the first reset on).
// Objects still alive stay alive.
void ResetAll();

// ---- Clock: off, time stamps come from the steady clock.
void SetVirtualClock(bool on);
void AdvanceClock(uint32_t milliseconds);
uint32_t Clock();

// The next call of that kind (on that device) answers `result` and does nothing else.
void InjectResult(Call call, Device device, DInput::HRESULT result);

// An entry at any offset, as a device with more objects than the data format names would give.
void PushRawEntry(Device device, uint32_t offset, uint32_t data);

std::vector<CallRecord> CallLog();
// DirectInput objects and devices not yet released to 0.
int32_t LiveObjects();
bool IsAcquired(Device device);
size_t BufferedEntries(Device device);
}

namespace Feed
{
// A key by its DirectInput code; the window gets the key message with its virtual key.
void Key(uint32_t code, bool down);
// A relative mouse move; the client cursor moves with it (mouse-move message).
void MouseMove(int32_t dx, int32_t dy);
void Wheel(int32_t delta);
// Buttons 0 to 7.
void Button(uint32_t button, bool down);
// The window loses or regains the foreground (activation messages); losing it takes the devices.
void Foreground(bool active);
// The cursor leaves or re-enters the client area.
void CursorInside(bool inside);
// Print Screen as the system delivers it to an application holding the hot key: the hot key
// message when it goes down, the key-up message when it comes up.
void PrintScreen(bool down);

// One line of a feed file ("<frame> <event> <arguments>"); false with the reason when it is
// malformed. The events: key <code> down|up, move <dx> <dy>, wheel <delta>, button <n> down|up,
// foreground lost|regained, cursor leave|enter, printscreen down|up.
struct Event
{
    uint32_t frame = 0;
    std::string name;
    int32_t a = 0;
    int32_t b = 0;
};
bool ParseLine(const std::string& line, Event& event, std::string& error);
void Apply(const Event& event);
}
}
