#pragma once
// Stands in for DirectInput 8 with its system keyboard and mouse, deterministic: the calls the
// input device makes (DirectInput8Create, CreateDevice, SetDataFormat, SetCooperativeLevel,
// SetProperty with the buffer size, Acquire, Unacquire, GetDeviceState, GetDeviceData with peek,
// flush and read, counted AddRef and Release) under their published names and values. The
// "hardware" is the window layer's (platform/win32/UserInput.h): the real display's keyboard and
// mouse (platform/win32/Desktop.h, pumped at each look at the keyboard's buffer), the feeder of
// StandIn.h (tests) or the file QM_INPUT_FEED names (the running program); headless and without a
// feed, no key is ever pressed.
//  - Devices start unacquired; acquisition is refused while the window is in the background
//    (DIERR_OTHERAPPHASPRIO), and an acquired device answers DI_NOEFFECT. Losing the foreground
//    takes every device away: its reads answer DIERR_INPUTLOST until it is acquired again, and
//    every key and button is up when it comes back; a device never acquired, or released by
//    Unacquire, answers DIERR_NOTACQUIRED.
//  - Entries are buffered only while a device is acquired, at most as many as its buffer size
//    property (0: not buffered); once full, further entries are dropped and the next read answers
//    DI_BUFFEROVERFLOW. One sequence counter serves both devices; time stamps are milliseconds of
//    the layer's clock (the steady clock, or the tests' virtual clock; both start at 1000).
//  - The mouse reports relative axes: the state's x, y and wheel are the movement since the last
//    state read.
//  - The entry record keeps the 32-bit program's size of 20 bytes: its application word is 32 bits.
//  - With QM_PLATFORM_FAIL naming `input`, DirectInput8Create fails.
// Left out: device enumeration, joysticks and force feedback, absolute axes, action maps,
// events (SetEventNotification), the object tables of the data formats and every other property.

#include <cstdint>

namespace Win32
{
struct WindowObject;
}

namespace DInput
{
using HRESULT = int32_t;
using DWORD = uint32_t;
using HWND = Win32::WindowObject*;

struct GUID
{
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

bool operator==(const GUID& a, const GUID& b);

constexpr HRESULT DI_OK = 0;
constexpr HRESULT DI_NOEFFECT = 1;
constexpr HRESULT DI_BUFFEROVERFLOW = 1;
constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015u);
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
constexpr HRESULT DIERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DIERR_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT DIERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AAu);
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT DIERR_NOTBUFFERED = static_cast<HRESULT>(0x80040207u);

constexpr bool Succeeded(HRESULT result)
{
    return result >= 0;
}

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;
constexpr DWORD DISCL_EXCLUSIVE = 0x1;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x2;
constexpr DWORD DISCL_FOREGROUND = 0x4;
constexpr DWORD DISCL_BACKGROUND = 0x8;
constexpr DWORD DIPH_DEVICE = 0;
constexpr DWORD DIGDD_PEEK = 0x1;
constexpr DWORD INFINITE = 0xFFFFFFFFu;

extern const GUID IID_IDirectInput8W;
extern const GUID GUID_SysKeyboard;
extern const GUID GUID_SysMouse;

struct DIDATAFORMAT
{
    DWORD dwSize;
    DWORD dwObjSize;
    DWORD dwFlags;
    DWORD dwDataSize;
    DWORD dwNumObjs;
    const void* rgodf;
};

extern const DIDATAFORMAT c_dfDIKeyboard;
extern const DIDATAFORMAT c_dfDIMouse2;

struct DIPROPHEADER
{
    DWORD dwSize;
    DWORD dwHeaderSize;
    DWORD dwObj;
    DWORD dwHow;
};

struct DIPROPDWORD
{
    DIPROPHEADER diph;
    DWORD dwData;
};

// Properties are named by small numbers cast to a GUID pointer (MAKEDIPROP).
const GUID* const DIPROP_BUFFERSIZE = reinterpret_cast<const GUID*>(static_cast<uintptr_t>(1));

struct DIDEVICEOBJECTDATA
{
    DWORD dwOfs;
    DWORD dwData;
    DWORD dwTimeStamp;
    DWORD dwSequence;
    uint32_t uAppData;
};
static_assert(sizeof(DIDEVICEOBJECTDATA) == 20);

struct DIMOUSESTATE2
{
    int32_t lX;
    int32_t lY;
    int32_t lZ;
    uint8_t rgbButtons[8];
};
static_assert(sizeof(DIMOUSESTATE2) == 20);

// Mouse data-format offsets (DIMOFS_*).
constexpr DWORD DIMOFS_X = 0;
constexpr DWORD DIMOFS_Y = 4;
constexpr DWORD DIMOFS_Z = 8;
constexpr DWORD DIMOFS_BUTTON0 = 12;

// Key codes the engine names (DIK_*); a key's code is its scan code.
constexpr DWORD DIK_ESCAPE = 0x01;
constexpr DWORD DIK_A = 0x1E;
constexpr DWORD DIK_LCONTROL = 0x1D;
constexpr DWORD DIK_LSHIFT = 0x2A;
constexpr DWORD DIK_RSHIFT = 0x36;
constexpr DWORD DIK_LMENU = 0x38;
constexpr DWORD DIK_RCONTROL = 0x9D;
constexpr DWORD DIK_SYSRQ = 0xB7;
constexpr DWORD DIK_RMENU = 0xB8;

class IUnknownLike
{
public:
    virtual DWORD AddRef() = 0;
    // Answers the count left; the object is gone at 0.
    virtual DWORD Release() = 0;

protected:
    virtual ~IUnknownLike() = default;
};

class IDirectInputDevice8W : public IUnknownLike
{
public:
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetProperty(const GUID* property, const DIPROPHEADER* header) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;
    // With no buffer: DIGDD_PEEK counts the entries, flags 0 flushes up to *inOut of them.
    virtual HRESULT GetDeviceData(DWORD objectSize, DIDEVICEOBJECTDATA* data, DWORD* inOut, DWORD flags) = 0;
};

class IDirectInput8W : public IUnknownLike
{
public:
    virtual HRESULT CreateDevice(const GUID& device, IDirectInputDevice8W** out, void* outer) = 0;
};

HRESULT DirectInput8Create(void* instance, DWORD version, const GUID& interfaceId, void** out, void* outer);
}
