/*
 * Simulates the DirectInput 8 keyboard and mouse on top of one shared Machine. Hardware events
 * enter through MachineHardware, which updates the key and mouse state and calls PushToDevices,
 * and from there an acquired, buffered device of the same kind queues an entry. A client goes from
 * DirectInput8Create to CreateDevice, sets format, cooperation and buffer size, then acquires the
 * device and reads it. Apart from reference counting, the interface calls let TakeInjection answer
 * first and return through Record. The machine's lock is recursive because a feed frame applied
 * inside GetDeviceData comes back to functions that lock again.
 */
#include "platform/dinput/DInputMachine.h"

#include "platform/win32/FailureSwitch.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Desktop.h"
#include "platform/win32/Trace.h"
#include "platform/win32/UserInput.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>

namespace DInput
{
const GUID IID_IDirectInput8W = {0xBF798031, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// The fourth number is the data size GetDeviceState insists on, 256 bytes here and
// sizeof(DIMOUSESTATE2) for the mouse. The object table can stay null because SetDataFormat
// recognises a format by its address and reads no table.
const DIDATAFORMAT c_dfDIKeyboard = {24, 16, 0x2, 256, 256, nullptr};
const DIDATAFORMAT c_dfDIMouse2 = {24, 16, 0x2, sizeof(DIMOUSESTATE2), 11, nullptr};

bool operator==(const GUID& a, const GUID& b)
{
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof(a.data4)) == 0;
}
}

namespace DInputLayer
{
namespace
{
// The hardware as the window layer's feeders report it (the desktop, the test feeder): the state
// that GetDeviceState answers and the entries of the acquired devices.
class MachineHardware final : public Win32::InputDevices
{
public:
    // Updates the state and queues an entry in one locked step, so both kinds of read agree. The
    // mask keeps the index inside the 256 keys: 0x11D would land on 0x1D. A pressed key reads as
    // 0x80, a released one as 0.
    void Key(uint32_t scanCode, bool down) override
    {
        Machine& m = TheMachine();
        std::lock_guard guard(m.lock);
        m.keys[scanCode & 0xFF] = down ? 0x80 : 0;
        PushToDevices(m, Device::Keyboard, scanCode & 0xFF, down ? 0x80 : 0);
    }
    // The state accumulates movement while the buffer gets one entry per axis that moved, each
    // with its own sequence number. A move of (3, -2) queues X = 3 and then Y = 0xFFFFFFFE, the
    // two's complement form a reader casts back to signed.
    void Motion(int32_t dx, int32_t dy) override
    {
        Machine& m = TheMachine();
        std::lock_guard guard(m.lock);
        m.mouse.lX += dx;
        m.mouse.lY += dy;
        if (dx != 0)
            PushToDevices(m, Device::Mouse, DIMOFS_X, static_cast<uint32_t>(dx));
        if (dy != 0)
            PushToDevices(m, Device::Mouse, DIMOFS_Y, static_cast<uint32_t>(dy));
    }
    // The mask keeps the button within the eight bytes of rgbButtons. Entry offsets match the
    // layout of DIMOUSESTATE2, so button 2 is reported at offset 14.
    void Button(uint32_t button, bool down) override
    {
        Machine& m = TheMachine();
        std::lock_guard guard(m.lock);
        m.mouse.rgbButtons[button & 7] = down ? 0x80 : 0;
        PushToDevices(m, Device::Mouse, DIMOFS_BUTTON0 + (button & 7), down ? 0x80 : 0);
    }
    void Wheel(int32_t delta) override
    {
        Machine& m = TheMachine();
        std::lock_guard guard(m.lock);
        m.mouse.lZ += delta;
        PushToDevices(m, Device::Mouse, DIMOFS_Z, static_cast<uint32_t>(delta));
    }
    // Regaining the foreground only sets the flag: a lost device stays lost until its owner calls
    // Acquire again.
    void Foreground(bool active) override
    {
        Machine& m = TheMachine();
        std::lock_guard guard(m.lock);
        m.foreground = active;
        if (active)
            return;
        for (DeviceObject* device : m.devices)
            device->Lose();
        // What is held when the window loses the foreground is let go: the releases go to the
        // application that has it now, so nothing held here may still read as down on return.
        std::memset(m.keys, 0, sizeof(m.keys));
        // Only the buttons are cleared; movement already summed in the axes stays for the next
        // state read. No release entries are queued for what is let go here.
        std::memset(m.mouse.rgbButtons, 0, sizeof(m.mouse.rgbButtons));
    }
};
}

// The first call builds the machine and registers the hardware with the window layer;
// initialisation of a function's static runs once, even with several threads.
Machine& TheMachine()
{
    // Never destroyed: devices released at process exit still find it.
    static Machine* machine = [] {
        static MachineHardware hardware;
        // This must not report input straight away: the methods of the hardware call TheMachine,
        // whose static is still being initialised at this point.
        Win32::SetInputDevices(&hardware);
        return new Machine;
    }();
    return *machine;
}

// Milliseconds from 1000 on, either the virtual time as last set or real time counted from the
// first call that needs it. The 32-bit result wraps after about 49 days.
uint32_t ClockNow(Machine& m)
{
    if (m.virtualClock)
        return m.virtualTime;
    static const auto start = std::chrono::steady_clock::now();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return static_cast<uint32_t>(1000 + elapsed);
}

// Takes an injected result for the call, if one waits; records the call's result either way.
bool TakeInjection(Machine& m, Call call, Device device, HRESULT& result)
{
    // Scans in the order of injection and erases the first match, so one injection answers one
    // call and later ones keep waiting. An injection for Device::Any fits whatever device calls.
    // Logging is left to the caller, which hands the result to Record.
    for (auto it = m.injections.begin(); it != m.injections.end(); ++it)
    {
        if (it->call == call && (it->device == Device::Any || it->device == device))
        {
            result = it->result;
            m.injections.erase(it);
            return true;
        }
    }
    return false;
}

// Returns the result it was given, so a call can log and return in one statement. Nothing is
// logged until recording is switched on.
HRESULT Record(Machine& m, Call call, Device device, HRESULT result)
{
    if (m.recording)
        m.calls.push_back({call, device, result});
    return result;
}

// Called with a device's own kind, which is the keyboard or the mouse, as CreateDevice makes no
// device of kind Any.
const char* DeviceName(Device device)
{
    return device == Device::Keyboard ? "keyboard" : "mouse";
}

// The root object, born with one reference that belongs to the caller. Each device adds another,
// so it can outlive the application's own Release.
class DirectInputObject final : public IDirectInput8W
{
public:
    // Counts without locking, because DirectInput8Create holds the machine's lock while
    // constructing.
    DirectInputObject() { ++TheMachine().liveObjects; }
    DWORD AddRef() override { return ++m_references; }
    DWORD Release() override
    {
        // The count is kept in a local because the member is gone once the object has deleted
        // itself.
        const DWORD left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    // Clears the output first, so every failure, and any injected result, leaves the caller with
    // null. A GUID that is neither keyboard nor mouse becomes kind Any, which an injection meant
    // for one specific device does not match.
    HRESULT CreateDevice(const GUID& device, IDirectInputDevice8W** out, void* outer) override
    {
        Machine& m = TheMachine();
        std::lock_guard guard(m.lock);
        const Device kind = device == GUID_SysKeyboard ? Device::Keyboard : device == GUID_SysMouse ? Device::Mouse : Device::Any;
        if (out)
            *out = nullptr;
        HRESULT result = DI_OK;
        if (TakeInjection(m, Call::CreateDevice, kind, result))
            return Record(m, Call::CreateDevice, kind, result);
        if (!out || outer)
            return Record(m, Call::CreateDevice, kind, DIERR_INVALIDPARAM);
        if (kind == Device::Any)
            return Record(m, Call::CreateDevice, kind, DIERR_DEVICENOTREG);
        *out = new DeviceObject(kind, this);
        return Record(m, Call::CreateDevice, kind, DI_OK);
    }

private:
    // Private, so that Release is the way to destroy the object. It takes the lock itself, since
    // Release does not.
    ~DirectInputObject() override
    {
        Machine& m = TheMachine();
        std::lock_guard guard(m.lock);
        --m.liveObjects;
    }
    std::atomic<DWORD> m_references{1};
};

// Runs under the lock held by CreateDevice. The machine's list does not own the device: the entry
// is a plain pointer that the destructor has to remove.
DeviceObject::DeviceObject(Device deviceKind, DirectInputObject* owner) : kind(deviceKind), m_owner(owner)
{
    // A device keeps its DirectInput object alive, as the real one does.
    m_owner->AddRef();
    Machine& m = TheMachine();
    ++m.liveObjects;
    m.devices.push_back(this);
}

// Leaves the list under the lock, so that PushToDevices cannot follow a pointer to a dead device.
// The owner is released last, after the locked block, and may be destroyed by that if the
// application has already let it go.
DeviceObject::~DeviceObject()
{
    Machine& m = TheMachine();
    {
        std::lock_guard guard(m.lock);
        m.devices.erase(std::remove(m.devices.begin(), m.devices.end(), this), m.devices.end());
        --m.liveObjects;
    }
    m_owner->Release();
}

DWORD DeviceObject::AddRef()
{
    return ++m_references;
}

DWORD DeviceObject::Release()
{
    const DWORD left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

// Accepts just the one predefined format for the device's kind, compared by address, so even an
// identical copy is refused. GetDeviceState relies on this when it copies a fixed-size state.
HRESULT DeviceObject::SetDataFormat(const DIDATAFORMAT* format)
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    HRESULT result = DI_OK;
    if (TakeInjection(m, Call::SetDataFormat, kind, result))
        return Record(m, Call::SetDataFormat, kind, result);
    if (acquired)
        return Record(m, Call::SetDataFormat, kind, DIERR_ACQUIRED);
    const DIDATAFORMAT* expected = kind == Device::Keyboard ? &c_dfDIKeyboard : &c_dfDIMouse2;
    if (format != expected)
        return Record(m, Call::SetDataFormat, kind, DIERR_INVALIDPARAM);
    m_format = format;
    return Record(m, Call::SetDataFormat, kind, DI_OK);
}

// Needs exactly one flag of each pair: 0x6 (non-exclusive, foreground) passes, while 0x4 and 0x7
// fail. Of the stored flags only the foreground one changes later behaviour, in Acquire and Lose.
// The window of a keyboard is where FeedWindow finds its target.
HRESULT DeviceObject::SetCooperativeLevel(HWND target, DWORD flags)
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    HRESULT result = DI_OK;
    if (TakeInjection(m, Call::SetCooperativeLevel, kind, result))
        return Record(m, Call::SetCooperativeLevel, kind, result);
    const bool oneShare = ((flags & DISCL_EXCLUSIVE) != 0) != ((flags & DISCL_NONEXCLUSIVE) != 0);
    const bool oneTime = ((flags & DISCL_FOREGROUND) != 0) != ((flags & DISCL_BACKGROUND) != 0);
    if (!oneShare || !oneTime)
        return Record(m, Call::SetCooperativeLevel, kind, DIERR_INVALIDPARAM);
    window = target;
    m_cooperation = flags;
    return Record(m, Call::SetCooperativeLevel, kind, DI_OK);
}

// The property is a small number dressed up as a pointer, so it may be compared but never
// dereferenced.
HRESULT DeviceObject::SetProperty(const GUID* property, const DIPROPHEADER* header)
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    HRESULT result = DI_OK;
    if (TakeInjection(m, Call::SetProperty, kind, result))
        return Record(m, Call::SetProperty, kind, result);
    if (property != DIPROP_BUFFERSIZE || !header || header->dwSize != sizeof(DIPROPDWORD) ||
        header->dwHeaderSize != sizeof(DIPROPHEADER) || header->dwObj != 0 || header->dwHow != DIPH_DEVICE)
        return Record(m, Call::SetProperty, kind, DIERR_INVALIDPARAM);
    if (acquired)
        return Record(m, Call::SetProperty, kind, DIERR_ACQUIRED);
    // The cast is valid because dwSize was checked above and the header is the first member of
    // DIPROPDWORD. A value of 0 leaves the device unbuffered.
    m_bufferSize = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
    return Record(m, Call::SetProperty, kind, DI_OK);
}

// A format must be set first. Acquiring twice is harmless: DI_NOEFFECT counts as success and
// leaves the buffer alone.
HRESULT DeviceObject::Acquire()
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    HRESULT result = DI_OK;
    if (TakeInjection(m, Call::Acquire, kind, result))
        return Record(m, Call::Acquire, kind, result);
    if (!m_format)
        return Record(m, Call::Acquire, kind, DIERR_INVALIDPARAM);
    if (acquired)
        return Record(m, Call::Acquire, kind, DI_NOEFFECT);
    // A device without the foreground flag, including one whose cooperative level was never set,
    // can be acquired in the background.
    if ((m_cooperation & DISCL_FOREGROUND) && !m.foreground)
        return Record(m, Call::Acquire, kind, DIERR_OTHERAPPHASPRIO);
    acquired = true;
    // Entries and the overflow mark from an earlier acquisition are dropped, so the reader sees
    // only what happens from now on.
    m_lost = false;
    m_overflow = false;
    m_buffer.clear();
    Win32::TraceEvent("input device acquired", DeviceName(kind));
    return Record(m, Call::Acquire, kind, DI_OK);
}

// Clearing the lost mark makes later reads answer DIERR_NOTACQUIRED. Entries still queued stay
// until the next Acquire empties the buffer, but cannot be read before that.
HRESULT DeviceObject::Unacquire()
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    HRESULT result = DI_OK;
    if (TakeInjection(m, Call::Unacquire, kind, result))
        return Record(m, Call::Unacquire, kind, result);
    if (!acquired)
        return Record(m, Call::Unacquire, kind, DI_NOEFFECT);
    acquired = false;
    m_lost = false;
    return Record(m, Call::Unacquire, kind, DI_OK);
}

// Touches only acquired foreground devices; a background device keeps its acquisition and its
// entries. The lost mark is what makes NotReady answer DIERR_INPUTLOST.
void DeviceObject::Lose()
{
    if (!acquired || !(m_cooperation & DISCL_FOREGROUND))
        return;
    acquired = false;
    m_lost = true;
    m_buffer.clear();
    Win32::TraceEvent("input device lost", DeviceName(kind));
}

// Arguments are checked before acquisition, so a wrong size is reported even on a lost device.
// Reading the mouse uses up its movement: after moves of 3 and 4 the first read gives 7 and the
// next 0, while buttons keep their value.
HRESULT DeviceObject::GetDeviceState(DWORD size, void* data)
{
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    HRESULT result = DI_OK;
    if (TakeInjection(m, Call::GetDeviceState, kind, result))
        return Record(m, Call::GetDeviceState, kind, result);
    if (!data || !m_format || size != m_format->dwDataSize)
        return Record(m, Call::GetDeviceState, kind, DIERR_INVALIDPARAM);
    if (!acquired)
        return Record(m, Call::GetDeviceState, kind, NotReady());
    if (kind == Device::Keyboard)
    {
        std::memcpy(data, m.keys, sizeof(m.keys));
    }
    else
    {
        std::memcpy(data, &m.mouse, sizeof(m.mouse));
        // Relative axes: the movement since the last state read.
        m.mouse.lX = m.mouse.lY = m.mouse.lZ = 0;
    }
    return Record(m, Call::GetDeviceState, kind, DI_OK);
}

// Counts, copies or removes entries from the front of the buffer, depending on data and the peek
// flag. The keyboard's counting peek also drives the simulated hardware, so a program that never
// makes that call gets no feed events.
HRESULT DeviceObject::GetDeviceData(DWORD objectSize, DIDEVICEOBJECTDATA* data, DWORD* inOut, DWORD flags)
{
    // The running program's hardware reports at each look at the keyboard's buffer: the desktop
    // first (outside the machine's lock, as the window layer calls the devices back), then the
    // feed advances one frame.
    const bool frameLook = kind == Device::Keyboard && (flags & DIGDD_PEEK) && !data;
    if (frameLook)
        Win32::PumpDesktop();
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    if (frameLook)
        ApplyFeedFrame(m);
    // The injection is looked up after the feed has advanced, so an injected failure does not hold
    // back a frame.
    HRESULT result = DI_OK;
    if (TakeInjection(m, Call::GetDeviceData, kind, result))
        return Record(m, Call::GetDeviceData, kind, result);
    if (!inOut || objectSize != sizeof(DIDEVICEOBJECTDATA))
        return Record(m, Call::GetDeviceData, kind, DIERR_INVALIDPARAM);
    if (!acquired)
        return Record(m, Call::GetDeviceData, kind, NotReady());
    if (m_bufferSize == 0)
        return Record(m, Call::GetDeviceData, kind, DIERR_NOTBUFFERED);
    // With 16 asked for and 5 queued this is 5; asking for INFINITE takes everything.
    const size_t count = std::min<size_t>(*inOut, m_buffer.size());
    if (data)
        std::copy_n(m_buffer.begin(), count, data);
    if (!(flags & DIGDD_PEEK))
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(count));
    *inOut = static_cast<DWORD>(count);
    // An overflow is a success code, and the entries returned with it are valid. A peek reports it
    // without clearing it, so the read that follows still learns of the loss.
    result = m_overflow ? DI_BUFFEROVERFLOW : DI_OK;
    if (!(flags & DIGDD_PEEK))
        m_overflow = false;
    return Record(m, Call::GetDeviceData, kind, result);
}

// A full buffer keeps its oldest entries and drops the new one. With a size of 2, the third event
// is lost and only marks the overflow.
void DeviceObject::Push(DWORD offset, DWORD value, uint32_t time, uint32_t sequence)
{
    if (!acquired || m_bufferSize == 0)
        return;
    if (m_buffer.size() >= m_bufferSize)
    {
        m_overflow = true;
        return;
    }
    m_buffer.push_back(DIDEVICEOBJECTDATA{offset, value, time, sequence, 0});
}

// Each event of the hardware takes the next sequence number, buffered or not.
void PushToDevices(Machine& m, Device kind, DWORD offset, DWORD value)
{
    // Time and number are taken once per event, so two devices of the same kind get identical
    // stamps. An entry that is dropped leaves a gap in the numbers its device sees.
    const uint32_t time = ClockNow(m);
    const uint32_t sequence = ++m.sequence;
    for (DeviceObject* device : m.devices)
    {
        if (device->kind == kind)
            device->Push(offset, value, time, sequence);
    }
}

// Takes the first keyboard, in order of creation, that was given a window; it need not be
// acquired. Answers null when there is none. The caller holds the lock.
HWND FeedWindow(Machine& m)
{
    for (DeviceObject* device : m.devices)
    {
        if (device->kind == Device::Keyboard && device->window)
            return device->window;
    }
    return nullptr;
}
}

namespace DInput
{
// Arguments and version are checked before the feed is read, so a refused call does not load it.
// The object returned carries one reference for the caller.
HRESULT DirectInput8Create(void* /*instance*/, DWORD version, const GUID& interfaceId, void** out, void* outer)
{
    using namespace DInputLayer;
    Machine& m = TheMachine();
    std::lock_guard guard(m.lock);
    if (out)
        *out = nullptr;
    HRESULT result = DI_OK;
    if (TakeInjection(m, Call::Create, Device::Any, result))
        return Record(m, Call::Create, Device::Any, result);
    if (!out || outer)
        return Record(m, Call::Create, Device::Any, DIERR_INVALIDPARAM);
    if (version != DIRECTINPUT_VERSION || !(interfaceId == IID_IDirectInput8W))
        return Record(m, Call::Create, Device::Any, DIERR_NOINTERFACE);
    // Set before loading, so the file is read at most once per process, however many objects are
    // created.
    if (!m.feedLoaded)
    {
        m.feedLoaded = true;
        // A feed that cannot be read describes a run that cannot happen: the program stops here,
        // after the message box has said which line is wrong.
        if (!LoadFeedFile(m))
            std::_Exit(1);
    }
    if (Win32::IsServiceFailing("input"))
        return Record(m, Call::Create, Device::Any, DIERR_GENERIC);
    *out = static_cast<IDirectInput8W*>(new DirectInputObject());
    return Record(m, Call::Create, Device::Any, DI_OK);
}
}
