// The DirectInput stand-in: acquisition in and out of the foreground, peek, flush and read, the
// full buffer's overflow answer, one sequence counter for both devices, injected results and
// counted releases; the desktop's keyboard and mouse filling the buffers, and the focus lost
// letting every held key and button go.

#include "platform/dinput/DInput.h"
#include "platform/dinput/StandIn.h"
#include "platform/win32/DesktopEvents.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <vector>

namespace DirectInputTestLocal
{
using namespace DInput;
namespace Control = DInputStandIn::Control;
namespace Feed = DInputStandIn::Feed;
using DInputStandIn::Call;
using DInputStandIn::Device;

class DirectInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Control::ResetAll();
        Control::SetVirtualClock(true);
        liveBefore = Control::LiveObjects();
        void* created = nullptr;
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8W, &created, nullptr), DI_OK);
        input = static_cast<IDirectInput8W*>(created);
        keyboard = Make(GUID_SysKeyboard, c_dfDIKeyboard);
        mouse = Make(GUID_SysMouse, c_dfDIMouse2);
    }
    // Each device must reach a count of zero before the DirectInput object can, because the
    // devices hold references to it. A test that adds a reference has to give it back, or these
    // checks fail.
    void TearDown() override
    {
        if (keyboard)
        {
            EXPECT_EQ(keyboard->Release(), 0u);
        }
        if (mouse)
        {
            EXPECT_EQ(mouse->Release(), 0u);
        }
        EXPECT_EQ(input->Release(), 0u);
        EXPECT_EQ(Control::LiveObjects(), liveBefore);
        Control::SetVirtualClock(false);
    }

    // Makes a device ready for buffered reading but leaves it unacquired, so each test decides
    // when acquisition starts. The buffer size has to be set because DirectInput devices start
    // with no buffer; 1024 is the number of entries, not bytes.
    IDirectInputDevice8W* Make(const GUID& kind, const DIDATAFORMAT& format)
    {
        IDirectInputDevice8W* device = nullptr;
        EXPECT_EQ(input->CreateDevice(kind, &device, nullptr), DI_OK);
        EXPECT_EQ(device->SetDataFormat(&format), DI_OK);
        EXPECT_EQ(device->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        DIPROPDWORD size{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 1024};
        EXPECT_EQ(device->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);
        return device;
    }

    // A null buffer with the peek flag only counts the waiting entries. The count goes in as
    // INFINITE to ask about all of them and comes back as the number found.
    static HRESULT Peek(IDirectInputDevice8W* device, DWORD& count)
    {
        count = INFINITE;
        return device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &count, DIGDD_PEEK);
    }

    // The count goes in as the room available and comes back as the entries delivered, and the
    // vector is cut to that. An overflow is a success code, so its entries are kept; a failure
    // gives an empty vector.
    static std::vector<DIDEVICEOBJECTDATA> Read(IDirectInputDevice8W* device, DWORD count, HRESULT* result = nullptr)
    {
        std::vector<DIDEVICEOBJECTDATA> entries(count);
        const HRESULT answer = device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), entries.data(), &count, 0);
        entries.resize(Succeeded(answer) ? count : 0);
        if (result)
            *result = answer;
        return entries;
    }

    int32_t liveBefore = 0;
    IDirectInput8W* input = nullptr;
    IDirectInputDevice8W* keyboard = nullptr;
    IDirectInputDevice8W* mouse = nullptr;
};

TEST_F(DirectInput, AcquisitionFollowsTheForeground)
{
    uint8_t keys[256];
    DWORD count = 0;
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DIERR_NOTACQUIRED);
    EXPECT_EQ(Peek(keyboard, count), DIERR_NOTACQUIRED);
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    // A second Acquire is a success that changes nothing, not an error.
    EXPECT_EQ(keyboard->Acquire(), DI_NOEFFECT);
    Feed::Key(0x1E, true);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    // The high bit of a key's byte says it is down.
    EXPECT_EQ(keys[0x1E], 0x80);

    Feed::Foreground(false);
    // Losing the foreground is told apart from never having acquired: the data calls say the input
    // was lost, and Acquire is refused until the foreground returns.
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DIERR_INPUTLOST);
    EXPECT_EQ(Peek(keyboard, count), DIERR_INPUTLOST);
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    Feed::Key(0x30, true);
    Feed::Foreground(true);
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    // The press of 0x1E was buffered before the foreground went and never read, so a count of zero
    // shows that it is gone too.
    ASSERT_EQ(Peek(keyboard, count), DI_OK);
    EXPECT_EQ(count, 0u) << "keys fed in the background are never buffered";
    EXPECT_EQ(keyboard->Unacquire(), DI_OK);
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DIERR_NOTACQUIRED);
    // The device is unacquired here, so this answer shows that the size is checked before the
    // acquisition.
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys) - 1, keys), DIERR_INVALIDPARAM);
}

TEST_F(DirectInput, PeekFlushAndReadShareOneSequence)
{
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    // The four feeds take sequence numbers 1 to 4 across both devices: key down, button down, key
    // up, wheel. The keyboard therefore holds 1 and 3, and the mouse 2 and 4.
    Feed::Key(0x1E, true);
    Control::AdvanceClock(5);
    Feed::Button(0, true);
    Feed::Key(0x1E, false);
    Feed::Wheel(-120);

    DWORD count = 0;
    ASSERT_EQ(Peek(keyboard, count), DI_OK);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(Peek(keyboard, count), DI_OK);
    EXPECT_EQ(count, 2u) << "a peek removes nothing";
    const std::vector<DIDEVICEOBJECTDATA> keys = Read(keyboard, 2);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].dwOfs, 0x1Eu);
    EXPECT_EQ(keys[0].dwData, 0x80u);
    EXPECT_EQ(keys[0].dwTimeStamp, 1000u);
    EXPECT_EQ(keys[0].dwSequence, 1u);
    EXPECT_EQ(keys[1].dwData, 0u);
    // The clock moved by 5 after the key went down at 1000, so its release is stamped 1005.
    EXPECT_EQ(keys[1].dwTimeStamp, 1005u);
    EXPECT_EQ(keys[1].dwSequence, 3u);

    // Only one of the two mouse entries is taken, which leaves the wheel for the flush below.
    const std::vector<DIDEVICEOBJECTDATA> buttons = Read(mouse, 1);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].dwOfs, DIMOFS_BUTTON0);
    EXPECT_EQ(buttons[0].dwSequence, 2u);
    // A flush with no buffer takes what is left.
    DWORD flush = INFINITE;
    EXPECT_EQ(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &flush, 0), DI_OK);
    EXPECT_EQ(flush, 1u);
    EXPECT_EQ(Peek(mouse, count), DI_OK);
    EXPECT_EQ(count, 0u);
    // An entry size other than that of the structure is refused.
    EXPECT_EQ(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA) + 4, nullptr, &flush, 0), DIERR_INVALIDPARAM);
}

TEST_F(DirectInput, AFullBufferDropsEntriesAndSaysSoOnce)
{
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    // The buffer holds 1024 entries, so the last six of these moves find it full.
    for (int i = 0; i < 1030; ++i)
        Feed::MouseMove(1, 0);
    DWORD count = 0;
    // A peek reports the overflow without clearing it, so the read below still gets the same
    // answer. Once that read has emptied the buffer, the next peek is a plain success.
    EXPECT_EQ(Peek(mouse, count), DI_BUFFEROVERFLOW);
    EXPECT_EQ(count, 1024u);
    HRESULT result = DI_OK;
    EXPECT_EQ(Read(mouse, count, &result).size(), 1024u);
    EXPECT_EQ(result, DI_BUFFEROVERFLOW);
    EXPECT_EQ(Peek(mouse, count), DI_OK);
    DIMOUSESTATE2 state{};
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 1030) << "the state still saw every move";
    // Axes are relative: reading the state hands over the movement so far and starts again from
    // zero.
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 0);
}

TEST_F(DirectInput, InjectedResultsAnswerOnceForTheirDevice)
{
    struct Case
    {
        Call call;
        HRESULT injected;
    };
    for (const Case& c : {Case{Call::Acquire, DIERR_GENERIC}, Case{Call::GetDeviceState, DIERR_INPUTLOST},
                          Case{Call::GetDeviceData, DIERR_NOTACQUIRED}, Case{Call::Unacquire, DIERR_GENERIC}})
    {
        Control::InjectResult(c.call, Device::Mouse, c.injected);
        uint8_t keys[256];
        DIMOUSESTATE2 state{};
        DWORD count = INFINITE;
        const auto call = [&](IDirectInputDevice8W* device, bool isMouse) {
            switch (c.call)
            {
            case Call::Acquire: return device->Acquire();
            case Call::Unacquire: return device->Unacquire();
            case Call::GetDeviceState:
                return isMouse ? device->GetDeviceState(sizeof(state), &state) : device->GetDeviceState(sizeof(keys), keys);
            default: return device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &count, DIGDD_PEEK);
            }
        };
        // The keyboard makes the same call first. The result waits for the mouse, so this call
        // must not use it up.
        keyboard->Acquire();
        call(keyboard, false);
        EXPECT_EQ(call(mouse, true), c.injected) << static_cast<int>(c.call);
        // The second call gets its real answer, which shows that an injected result serves once.
        EXPECT_NE(call(mouse, true), c.injected) << static_cast<int>(c.call);
        // The mouse has to be acquired for the next case. In the GetDeviceData case an unacquired
        // mouse would answer DIERR_NOTACQUIRED by itself, the same code as the injected one, and
        // the second call could not be told from the first.
        mouse->Acquire();
    }
    const std::vector<DInputStandIn::CallRecord> log = Control::CallLog();
    ASSERT_FALSE(log.empty());
    // The log reaches back to the creation in SetUp.
    EXPECT_EQ(log.front().call, Call::Create);
}

TEST_F(DirectInput, CreationFailuresAndCountedReleases)
{
    void* created = nullptr;
    // Creation belongs to neither keyboard nor mouse, so the result is injected for any device.
    Control::InjectResult(Call::Create, Device::Any, DIERR_GENERIC);
    EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8W, &created, nullptr), DIERR_GENERIC);
    EXPECT_EQ(created, nullptr);
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8W, &created, nullptr), DIERR_NOINTERFACE);

    IDirectInputDevice8W* device = nullptr;
    const GUID unknown = {1, 2, 3, {4}};
    EXPECT_EQ(input->CreateDevice(unknown, &device, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIMouse2), DIERR_INVALIDPARAM);
    // A cooperative level must also say exclusive or nonexclusive; the foreground flag alone is
    // not enough.
    EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, DISCL_FOREGROUND), DIERR_INVALIDPARAM);

    // Devices hold their DirectInput object: it goes only with the last of them.
    EXPECT_EQ(keyboard->AddRef(), 2u);
    EXPECT_EQ(keyboard->Release(), 1u);
    // The test's own reference and one for each of the two devices make three, and this call makes
    // four. The refused CreateDevice above has left no reference behind.
    EXPECT_EQ(input->AddRef(), 4u);
    EXPECT_EQ(input->Release(), 3u);
}

TEST_F(DirectInput, TheDesktopsKeysAndMouseFillTheBuffersAndLosingTheFocusLetsGo)
{
    Win32::WindowClass windowClass;
    windowClass.procedure = &Win32::DefWindowProc;
    windowClass.name = u"DesktopDevicesWindow";
    ASSERT_TRUE(Win32::RegisterClass(windowClass));
    Win32::WindowHandle window =
        Win32::CreateWindow(0, u"DesktopDevicesWindow", u"Devices", Win32::kWsPopup, 0, 0, 200, 100, nullptr, nullptr);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    auto event = [](uint32_t type) {
        SDL_Event e{};
        e.type = type;
        return e;
    };
    SDL_Event key = event(SDL_KEYDOWN);
    key.key.keysym.scancode = SDL_SCANCODE_F5;
    Win32::DeliverDesktopEvent(key, window);
    // The same key-down event goes in again marked as a repeat, as a desktop sends while a key is
    // held.
    key.key.repeat = 1;
    Win32::DeliverDesktopEvent(key, window);
    SDL_Event move = event(SDL_MOUSEMOTION);
    // One motion event with both axes becomes two entries, X and then Y.
    move.motion.xrel = 4;
    move.motion.yrel = -3;
    Win32::DeliverDesktopEvent(move, window);
    SDL_Event button = event(SDL_MOUSEBUTTONDOWN);
    // SDL numbers the right button 3 and DirectInput counts it as button 1, hence the offset
    // DIMOFS_BUTTON0 + 1 expected below.
    button.button.button = SDL_BUTTON_RIGHT;
    Win32::DeliverDesktopEvent(button, window);
    SDL_Event wheel = event(SDL_MOUSEWHEEL);
    // One notch of the wheel arrives as 1 and is buffered as 120, the Windows unit for a notch.
    wheel.wheel.y = 1;
    Win32::DeliverDesktopEvent(wheel, window);

    auto offsetsAndData = [](const std::vector<DIDEVICEOBJECTDATA>& entries) {
        std::vector<std::pair<DWORD, DWORD>> pairs;
        for (const DIDEVICEOBJECTDATA& entry : entries)
            pairs.emplace_back(entry.dwOfs, entry.dwData);
        return pairs;
    };
    EXPECT_EQ(offsetsAndData(Read(keyboard, 8)), (std::vector<std::pair<DWORD, DWORD>>{{0x3F, 0x80}}))
        << "an auto-repeat is no new entry";
    EXPECT_EQ(offsetsAndData(Read(mouse, 8)),
              (std::vector<std::pair<DWORD, DWORD>>{
                  {DIMOFS_X, 4}, {DIMOFS_Y, static_cast<DWORD>(-3)}, {DIMOFS_BUTTON0 + 1, 0x80}, {DIMOFS_Z, 120}}));

    // The window loses the focus with F5 and the right button held: both are up when it returns.
    Win32::SetForegroundWindow(window);
    SDL_Event focus = event(SDL_WINDOWEVENT);
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Win32::DeliverDesktopEvent(focus, window);
    uint8_t keys[256];
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DIERR_INPUTLOST);
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    Win32::DeliverDesktopEvent(focus, window);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    // No key-up or button-up event was delivered in between, so the zeros below can only come from
    // the loss of focus.
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    EXPECT_EQ(keys[0x3F], 0);
    DIMOUSESTATE2 state{};
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.rgbButtons[1], 0);

    Win32::DestroyWindow(window);
    Win32::UnregisterClass(u"DesktopDevicesWindow");
    Win32::Message m;
    // Empties the message queue, so that nothing this window caused is left for a later test.
    while (Win32::PeekMessage(m, nullptr, true))
    {
    }
}
}
