#pragma once
// The machine behind the headless DirectInput layer: the keys and buttons, the foreground, the
// clock and the live devices, shared by the layer's calls and its feeder. Private to the layer.

#include "platform/dinput/DInput.h"
#include "platform/dinput/StandIn.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace DInputLayer
{
using namespace DInput;
using DInputStandIn::Call;
using DInputStandIn::Device;

class DeviceObject;

// The machine: what the keys and buttons are, who has the foreground, the clock, the devices.
struct Machine
{
    std::recursive_mutex lock;
    bool foreground = true;
    uint8_t keys[256] = {};
    DIMOUSESTATE2 mouse = {};
    uint32_t sequence = 0;
    bool virtualClock = false;
    uint32_t virtualTime = 1000;
    std::vector<DeviceObject*> devices;
    int32_t liveObjects = 0;
    bool recording = false;
    bool feedLoaded = false;
    std::vector<DInputStandIn::CallRecord> calls;
    struct Injection
    {
        Call call;
        Device device;
        HRESULT result;
    };
    std::vector<Injection> injections;
    // The running program's feed file, applied one frame at a time.
    std::vector<DInputStandIn::Feed::Event> feed;
    size_t feedNext = 0;
    uint32_t frame = 0;
};


Machine& TheMachine();
uint32_t ClockNow(Machine& m);
void PushToDevices(Machine& m, Device kind, DWORD offset, DWORD value);
// The window the keyboard cooperates with: where the feeder posts the window messages.
HWND FeedWindow(Machine& m);
// Reads QM_INPUT_FEED once; false (after a message box naming the line) when it is malformed.
bool LoadFeedFile(Machine& m);
void ApplyFeedFrame(Machine& m);

class DirectInputObject;

class DeviceObject final : public IDirectInputDevice8W
{
public:
    DeviceObject(Device kind, DirectInputObject* owner);
    DWORD AddRef() override;
    DWORD Release() override;
    HRESULT SetDataFormat(const DIDATAFORMAT* format) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT SetProperty(const GUID* property, const DIPROPHEADER* header) override;
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT GetDeviceState(DWORD size, void* data) override;
    HRESULT GetDeviceData(DWORD objectSize, DIDEVICEOBJECTDATA* data, DWORD* inOut, DWORD flags) override;

    // Under the machine's lock.
    void Push(DWORD offset, DWORD data, uint32_t time, uint32_t sequence);
    void Lose();
    size_t Buffered() const { return m_buffer.size(); }
    HRESULT NotReady() const { return m_lost ? DIERR_INPUTLOST : DIERR_NOTACQUIRED; }

    Device kind;
    HWND window = nullptr;
    bool acquired = false;

private:
    ~DeviceObject() override;

    DirectInputObject* m_owner;
    std::atomic<DWORD> m_references{1};
    const DIDATAFORMAT* m_format = nullptr;
    DWORD m_cooperation = 0;
    DWORD m_bufferSize = 0;
    bool m_lost = false;
    bool m_overflow = false;
    std::deque<DIDEVICEOBJECTDATA> m_buffer;
};

}
