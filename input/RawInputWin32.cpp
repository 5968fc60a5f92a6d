/*
 * Turns DirectInput's buffered keyboard and mouse data, and what the window procedure feeds in,
 * into per-frame events and answers to state queries. Update reads the keyboard before the mouse,
 * so that mouse events carry fresh modifiers, then polls the device states that GetInputValue
 * answers from until the next frame. Both paths share the held-key and held-button arrays, which
 * the readers change as they emit events; that is how lost input can be balanced by made-up
 * releases. The registry owns the device, and InputServices hands calls on to it, the context
 * manager, the action map and the key-binding functions.
 */
#include "input/RawInputWin32.h"

#include "base/app/IPlatform.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "input/ActionMap.h"
#include "input/ActionNames.h"
#include "input/GameBindings.h"
#include "input/GameInputContexts.h"
#include "input/GroupedInputMappings.h"
#include "input/InputContextManager.h"
#include "input/NameRegistry.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace YDInput
{
namespace RawInputWin32Local
{
using namespace DInput;

// These tags are OR-ed with the modifier bits and a key, button or axis number to form an event
// code: key 0x1E without modifiers becomes 0x1000001E.
constexpr uint32_t kKeyboardDevice = 0x10000000;
constexpr uint32_t kMouseDevice = 0x20000000;
constexpr uint32_t kCursorDevice = 0x30000000;
constexpr uint32_t kDoubleClickMs = 200;
// Must list the same keys that GetModifiers tests. ReadKeyboard emits no event for them; they only
// change the modifier bits in other codes.
constexpr uint8_t kModifierKeys[] = {0x1D, 0x2A, 0x36, 0x38, 0x9D, 0xB8};

bool IsModifierKey(uint32_t key)
{
    return std::find(std::begin(kModifierKeys), std::end(kModifierKeys), key) != std::end(kModifierKeys);
}

// After either result the device delivers nothing until it is acquired again.
bool LostOrNotAcquired(HRESULT result)
{
    return result == DIERR_NOTACQUIRED || result == DIERR_INPUTLOST;
}

// Only the button entries of DIMOUSESTATE2's layout are buttons; anything else is ignored.
bool IsButtonOffset(DWORD offset)
{
    // Three 4-byte axes come first in the layout, so offsets 12 to 19 pass. This bound also keeps
    // the indexes into rgbButtons and m_lastPressTimes in range.
    return offset >= DIMOFS_BUTTON0 && offset < DIMOFS_BUTTON0 + 8;
}

// Read from the options at each call, so a changed option counts from the next button event or
// query.
bool SwapMouseButtons()
{
    return Ydrin::GetOptions().GetBool(u"SwapMouseButtons");
}

// A DirectInput device starts with no buffer, and GetDeviceData needs one. The size has to be set
// before the device is acquired; dwObj stays 0 because DIPH_DEVICE addresses the whole device.
HRESULT SetBufferSize(IDirectInputDevice8W* device)
{
    DIPROPDWORD property{};
    property.diph.dwSize = sizeof(DIPROPDWORD);
    property.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    property.diph.dwObj = 0;
    property.diph.dwHow = DIPH_DEVICE;
    property.dwData = RawInputWin32::kBufferEntries;
    return device->SetProperty(DIPROP_BUFFERSIZE, &property.diph);
}

// Creates one buffered device; false at the first failing call (which is not reported).
bool CreateBufferedDevice(IDirectInput8W* directInput, const GUID& kind, const DIDATAFORMAT& format, HWND window,
                          IDirectInputDevice8W*& device)
{
    // The pointer goes straight into the caller's member, so a device whose later set-up fails is
    // still released by the destructor.
    if (!Succeeded(directInput->CreateDevice(kind, &device, nullptr)) || !device)
        return false;
    // Foreground access means the device is lost when the window is no longer in front, which is
    // why the readers and PollDeviceStates acquire it again.
    return Succeeded(device->SetDataFormat(&format)) &&
           Succeeded(device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)) &&
           Succeeded(SetBufferSize(device));
}
}

using namespace RawInputWin32Local;

RawInputWin32::RawInputWin32(DInput::HWND window)
{
    m_typedCharacters.reserve(20);
    m_windowKeyEvents.reserve(20);
    void* created = nullptr;
    m_devicesUsable = Succeeded(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8W, &created, nullptr)) &&
                      created != nullptr;
    m_directInput = static_cast<IDirectInput8W*>(created);
    // A failed step skips those after it, so m_mouse can be null while m_keyboard is not, and a
    // pointer can be set while m_devicesUsable is false.
    if (m_devicesUsable)
        m_devicesUsable = CreateBufferedDevice(m_directInput, GUID_SysKeyboard, c_dfDIKeyboard, window, m_keyboard);
    if (m_devicesUsable)
        m_devicesUsable = CreateBufferedDevice(m_directInput, GUID_SysMouse, c_dfDIMouse2, window, m_mouse);
    // A new device is not acquired yet, so this first poll normally fails with DIERR_NOTACQUIRED
    // and acquires it. If that fails too, the poll in each Update tries again.
    PollDeviceStates();
    std::fill(std::begin(m_lastPressTimes), std::end(m_lastPressTimes), 0u);
}

RawInputWin32::~RawInputWin32()
{
    // Devices go before the DirectInput object that made them. Either pointer may be null after a
    // partial set-up.
    for (IDirectInputDevice8W* device : {m_keyboard, m_mouse})
    {
        if (device)
        {
            device->Unacquire();
            device->Release();
        }
    }
    if (m_directInput)
        m_directInput->Release();
}

uint32_t RawInputWin32::ClassIndex()
{
    static const uint32_t index = [] {
        static std::atomic<uint32_t> next{0};
        return next++;
    }();
    return index;
}

void RawInputWin32::Update(std::vector<RawInputEvent>& events)
{
    // Movement is summed per update; without this reset GetInputValue would return a running
    // total.
    m_mouseDeltaX = 0;
    m_mouseDeltaY = 0;
    ReadKeyboard(events);
    ReadMouse(events);
    // Last, because the readers work from the held state they know so far: overwriting it first
    // would hide the differences ReleaseKeysUpInHardware and ReleaseButtonsUpInHardware look for.
    PollDeviceStates();
}

bool RawInputWin32::Acquire()
{
    // Both devices are tried even if the first fails; a missing device makes the answer false.
    const HRESULT keyboard = m_keyboard ? m_keyboard->Acquire() : DIERR_NOTINITIALIZED;
    const HRESULT mouse = m_mouse ? m_mouse->Acquire() : DIERR_NOTINITIALIZED;
    // "Already acquired" is not the success this asks for.
    return keyboard == DI_OK && mouse == DI_OK;
}

void RawInputWin32::PollDeviceStates()
{
    if (m_keyboard)
    {
        const HRESULT result = m_keyboard->GetDeviceState(sizeof(m_keyboardState), m_keyboardState);
        m_keyboardStateValid = Succeeded(result);
        if (LostOrNotAcquired(result))
            m_keyboard->Acquire();
    }
    if (m_mouse)
    {
        const HRESULT result = m_mouse->GetDeviceState(sizeof(m_mouseState), &m_mouseState);
        m_mouseStateValid = Succeeded(result);
        // Acquiring only helps the next poll: the state stays marked invalid for now, so mouse
        // queries go unanswered until a poll succeeds.
        if (LostOrNotAcquired(result))
            m_mouse->Acquire();
    }
}

// Works from m_keyboardState, not the hardware, so while ReadKeyboard walks its entries the result
// is the state as of the current entry. The two keys of a pair share one bit: letting go of one
// Shift while the other is held changes nothing.
uint32_t RawInputWin32::GetModifiers() const
{
    const auto down = [this](uint32_t key) { return (m_keyboardState[key] & 0x80) != 0; };
    uint32_t modifiers = 0;
    if (down(0x2A) || down(0x36))
        modifiers |= InputCode::kShift;
    if (down(0x1D) || down(0x9D))
        modifiers |= InputCode::kControl;
    if (down(0x38) || down(0xB8))
        modifiers |= InputCode::kAlt;
    return modifiers;
}

HRESULT RawInputWin32::ReadEntries(IDirectInputDevice8W* device, DWORD count)
{
    m_entries.resize(count);
    HRESULT result = device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), m_entries.data(), &count, 0);
    // The call has put the number of entries really read into count. DI_BUFFEROVERFLOW is a
    // success code, so entries that survive an overflow are kept; a failure leaves the list empty.
    m_entries.resize(Succeeded(result) ? std::min<size_t>(count, m_entries.size()) : 0);
    return result;
}

// A code contains its modifiers, so a held key turns into another code when they change. With 0x1E
// held as Shift goes down, plain 0x1E is released and Shift with 0x1E is pressed. All releases
// come before the first press, and m_keyboardState is left alone.
void RawInputWin32::RepressKeys(std::vector<RawInputEvent>& events, uint32_t oldModifiers, uint32_t newModifiers)
{
    for (uint32_t key = 0; key < 256; ++key)
    {
        if (!IsModifierKey(key) && (m_keyboardState[key] & 0x80))
            events.push_back({kKeyboardDevice | oldModifiers | key, InputEventKind::KeyboardReleased, 0, 0});
    }
    for (uint32_t key = 0; key < 256; ++key)
    {
        if (!IsModifierKey(key) && (m_keyboardState[key] & 0x80))
            events.push_back({kKeyboardDevice | newModifiers | key, InputEventKind::KeyboardPressed, 0, 0});
    }
}

void RawInputWin32::ReleaseAllKeys(std::vector<RawInputEvent>& events)
{
    const uint32_t modifiers = GetModifiers();
    for (uint32_t key = 0; key < 256; ++key)
    {
        if (!IsModifierKey(key) && (m_keyboardState[key] & 0x80))
        {
            events.push_back({kKeyboardDevice | modifiers | key, InputEventKind::KeyboardReleased, 0, 0});
            // Cleared so that a second call does not release the key again. Modifier keys keep
            // their state here.
            m_keyboardState[key] = 0;
        }
    }
}

// After an overflow the buffer lost entries, key-ups among them: whatever the hardware shows up
// now is released, so that no key stays held until the focus changes.
void RawInputWin32::ReleaseKeysUpInHardware(std::vector<RawInputEvent>& events)
{
    uint8_t hardware[256];
    // Without a hardware state to compare with, letting go of everything is the only way to be
    // sure no key sticks.
    if (!Succeeded(m_keyboard->GetDeviceState(sizeof(hardware), hardware)))
    {
        ReleaseAllKeys(events);
        return;
    }
    const uint32_t modifiers = GetModifiers();
    for (uint32_t key = 0; key < 256; ++key)
    {
        // Corrects one direction only: a key that is down in hardware but not in m_keyboardState
        // gets no press here.
        if (!IsModifierKey(key) && (m_keyboardState[key] & 0x80) && !(hardware[key] & 0x80))
        {
            events.push_back({kKeyboardDevice | modifiers | key, InputEventKind::KeyboardReleased, 0, 0});
            m_keyboardState[key] = 0;
        }
    }
}

void RawInputWin32::ReadKeyboard(std::vector<RawInputEvent>& events)
{
    // Comes before the device checks, so an injected event is delivered even when DirectInput is
    // unusable.
    if (m_pendingEventPresent)
    {
        events.push_back(m_pendingEvent);
        m_pendingEventPresent = false;
    }
    if (!m_keyboard || !m_devicesUsable)
        return;
    DWORD count = INFINITE;
    // A null buffer with DIGDD_PEEK only counts the waiting entries and removes none.
    HRESULT result = m_keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &count, DIGDD_PEEK);
    bool believe = false;
    if (Succeeded(result))
    {
        const bool skip = m_skipNextKeyboardRead;
        // Cleared only after a successful peek, so a failed one keeps the request for the next
        // update. If the buffer is empty there is nothing to distrust, and held keys stay held.
        m_skipNextKeyboardRead = false;
        if (count == 0)
            return;
        // Done even when skipping, because reading is what takes the stale entries out of the
        // buffer.
        result = ReadEntries(m_keyboard, count);
        believe = Succeeded(result) && !skip;
    }
    // A failed peek or read, or entries buffered while the window was inactive: nothing of the
    // buffer is believed and every held key is let go.
    if (!believe)
    {
        ReleaseAllKeys(events);
        if (LostOrNotAcquired(result))
            m_keyboard->Acquire();
        return;
    }
    uint32_t oldModifiers = GetModifiers();
    for (const DIDEVICEOBJECTDATA& entry : m_entries)
    {
        const uint32_t key = entry.dwOfs & 0xFF;
        const uint8_t state = (entry.dwData & 0x80) ? 0x80 : 0;
        // Stored before GetModifiers is called below, so a modifier's own press or release already
        // counts in newModifiers.
        m_keyboardState[key] = state;
        if (IsModifierKey(key))
        {
            const uint32_t newModifiers = GetModifiers();
            RepressKeys(events, oldModifiers, newModifiers);
            oldModifiers = newModifiers;
            continue;
        }
        events.push_back({kKeyboardDevice | GetModifiers() | key,
                          state ? InputEventKind::KeyboardPressed : InputEventKind::KeyboardReleased, entry.dwTimeStamp,
                          entry.dwSequence});
    }
    // The surviving entries have been applied by now, so the comparison with the hardware starts
    // from the newest known state.
    if (result == DI_BUFFEROVERFLOW)
        ReleaseKeysUpInHardware(events);
}

// The state arrays stay in physical button order and only codes are swapped. The exchange is its
// own inverse, so GetInputValue uses the same call to get from a code back to the physical button.
// DirectInput offsets and InputCode button numbers are treated as one scale.
uint32_t RawInputWin32::ButtonCode(uint32_t offset) const
{
    if (SwapMouseButtons())
    {
        if (offset == InputCode::kMouseButton0)
            return InputCode::kMouseButton0 + 1;
        if (offset == InputCode::kMouseButton0 + 1)
            return InputCode::kMouseButton0;
    }
    return offset;
}

// ReadMouse calls this after moving held buttons to the current modifiers, so each release matches
// the code last pressed.
void RawInputWin32::ReleaseAllButtons(std::vector<RawInputEvent>& events, uint32_t modifiers)
{
    for (uint32_t button = 0; button < 8; ++button)
    {
        if (m_mouseState.rgbButtons[button] & 0x80)
        {
            events.push_back({kMouseDevice | modifiers | ButtonCode(DIMOFS_BUTTON0 + button), InputEventKind::MouseReleased, 0, 0});
            m_mouseState.rgbButtons[button] = 0;
        }
    }
}

void RawInputWin32::ReleaseButtonsUpInHardware(std::vector<RawInputEvent>& events, uint32_t modifiers)
{
    DIMOUSESTATE2 hardware{};
    // As with the keyboard, an unreadable hardware state means that every held button is released.
    if (!Succeeded(m_mouse->GetDeviceState(sizeof(hardware), &hardware)))
    {
        ReleaseAllButtons(events, modifiers);
        return;
    }
    for (uint32_t button = 0; button < 8; ++button)
    {
        if ((m_mouseState.rgbButtons[button] & 0x80) && !(hardware.rgbButtons[button] & 0x80))
        {
            events.push_back({kMouseDevice | modifiers | ButtonCode(DIMOFS_BUTTON0 + button), InputEventKind::MouseReleased, 0, 0});
            m_mouseState.rgbButtons[button] = 0;
        }
    }
}

void RawInputWin32::DiscardMouseEntries()
{
    DWORD count = INFINITE;
    // A null buffer without the peek flag empties the queue instead of counting it.
    m_mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &count, 0);
}

void RawInputWin32::ReadMouse(std::vector<RawInputEvent>& events)
{
    // Compares positions once per update, so several window messages give at most one event per
    // axis, and a cursor that goes from 100 to 140 and back to 100 gives none. This also runs
    // without a usable mouse or with the pointer outside the window.
    if (m_cursorX != m_reportedCursorX)
        events.push_back({kCursorDevice | InputCode::kCursorX, InputEventKind::CursorMoved, 0, 0});
    if (m_cursorY != m_reportedCursorY)
        events.push_back({kCursorDevice | InputCode::kCursorY, InputEventKind::CursorMoved, 0, 0});
    m_reportedCursorX = m_cursorX;
    m_reportedCursorY = m_cursorY;

    if (!m_mouseInWindow)
    {
        // Drained so that clicks and movement made outside do not arrive in a burst when the
        // pointer returns.
        if (m_mouse)
            DiscardMouseEntries();
        return;
    }
    if (!m_mouse || !m_devicesUsable)
        return;

    // One set of modifiers serves the whole batch: the state after the keyboard entries of this
    // update.
    const uint32_t modifiers = GetModifiers();
    if (modifiers != m_mouseModifiers)
    {
        // The mouse counterpart of RepressKeys: held buttons are released under the old modifiers,
        // then pressed under the new ones. m_mouseModifiers remembers which codes are currently
        // down.
        for (uint32_t button = 0; button < 8; ++button)
        {
            if (m_mouseState.rgbButtons[button] & 0x80)
                events.push_back({kMouseDevice | m_mouseModifiers | ButtonCode(DIMOFS_BUTTON0 + button),
                                  InputEventKind::MouseReleased, 0, 0});
        }
        for (uint32_t button = 0; button < 8; ++button)
        {
            if (m_mouseState.rgbButtons[button] & 0x80)
                events.push_back({kMouseDevice | modifiers | ButtonCode(DIMOFS_BUTTON0 + button),
                                  InputEventKind::MousePressed, 0, 0});
        }
        m_mouseModifiers = modifiers;
    }

    DWORD count = INFINITE;
    const HRESULT peek = m_mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &count, DIGDD_PEEK);
    if (!Succeeded(peek))
    {
        ReleaseAllButtons(events, modifiers);
        // Discards what the queue holds only when the device was newly acquired; "already
        // acquired" is not DI_OK.
        if (LostOrNotAcquired(peek) && m_mouse->Acquire() == DI_OK)
            DiscardMouseEntries();
        return;
    }
    if (count == 0)
        return;
    const HRESULT result = ReadEntries(m_mouse, count);
    if (!Succeeded(result) || m_entries.empty())
        return;

    bool movedX = false;
    bool movedY = false;
    for (const DIDEVICEOBJECTDATA& entry : m_entries)
    {
        if (entry.dwOfs == DIMOFS_X)
        {
            // Relative movement, signed after the cast: entries of 3 and -1 leave 2. The sum is
            // fetched through GetInputValue, as the event itself carries no amount.
            m_mouseDeltaX += static_cast<int32_t>(entry.dwData);
            movedX = true;
        }
        else if (entry.dwOfs == DIMOFS_Y)
        {
            m_mouseDeltaY += static_cast<int32_t>(entry.dwData);
            movedY = true;
        }
        else if (entry.dwOfs == DIMOFS_Z)
        {
            // Steps are whole notches; the rest of a movement is not carried over.
            const int32_t steps = static_cast<int32_t>(entry.dwData) / 120;
            // 240 gives two up steps and -120 one down step. A value of 100 divides to 0: the down
            // code is chosen, but the loop does not run. Wheel codes carry no modifiers.
            const uint32_t number = steps > 0 ? InputCode::kWheelUp : InputCode::kWheelDown;
            for (int32_t i = 0; i < (steps > 0 ? steps : -steps); ++i)
                events.push_back({kMouseDevice | number, InputEventKind::MouseWheelStep, entry.dwTimeStamp, entry.dwSequence});
        }
        else if (IsButtonOffset(entry.dwOfs))
        {
            const bool down = (entry.dwData & 0x80) != 0;
            m_mouseState.rgbButtons[entry.dwOfs - DIMOFS_BUTTON0] = down ? 0x80 : 0;
            uint32_t kind = InputEventKind::MouseReleased;
            if (down)
            {
                uint32_t& last = m_lastPressTimes[entry.dwOfs];
                // Presses at 1000 and 1150 make a double click, sent instead of the second press.
                // Resetting the time to 0 makes a third press at 1250 a plain one, not another
                // double click. The unsigned subtraction still works when the clock wraps.
                if (last != 0 && entry.dwTimeStamp - last < kDoubleClickMs)
                {
                    last = 0;
                    kind = InputEventKind::MouseDoubleClicked;
                }
                else
                {
                    last = entry.dwTimeStamp;
                    kind = InputEventKind::MousePressed;
                }
            }
            events.push_back({kMouseDevice | modifiers | ButtonCode(entry.dwOfs), kind, entry.dwTimeStamp, entry.dwSequence});
        }
    }
    const DIDEVICEOBJECTDATA& lastEntry = m_entries.back();
    // One event per axis for the whole batch, stamped with its last entry and placed after the
    // button and wheel events.
    if (movedX)
        events.push_back({kMouseDevice | InputCode::kMouseMoveX, InputEventKind::MouseAxisMoved, lastEntry.dwTimeStamp,
                          lastEntry.dwSequence});
    if (movedY)
        events.push_back({kMouseDevice | InputCode::kMouseMoveY, InputEventKind::MouseAxisMoved, lastEntry.dwTimeStamp,
                          lastEntry.dwSequence});
    if (result == DI_BUFFEROVERFLOW)
        ReleaseButtonsUpInHardware(events, modifiers);
}

void RawInputWin32::GetInputValue(InputCode code, InputValue& value)
{
    const uint32_t number = code.Number();
    switch (code.Device())
    {
    case InputCode::kKeyboard:
        // A larger number would index past the 256 key states.
        if (number > 255)
            return;
        // Number 0 asks for the modifiers alone. They must match exactly: a plain key answers
        // false while Shift is held. A key that is up leaves the value as the caller set it rather
        // than setting false.
        if (number == 0 || (m_keyboardState[number] & 0x80))
            value.SetBool(GetModifiers() == code.Modifiers());
        return;
    case InputCode::kMouse:
        if (!m_mouseStateValid)
            return;
        if (number == InputCode::kMouseMoveX)
            value.SetInt(m_mouseDeltaX);
        else if (number == InputCode::kMouseMoveY)
            value.SetInt(m_mouseDeltaY);
        else if (number >= InputCode::kMouseButton0 && number <= InputCode::kMouseButton7)
        {
            // With the buttons swapped, a query for the first button reads rgbButtons[1]. Unlike a
            // key, a button that is up does set false.
            const uint32_t button = ButtonCode(number) - InputCode::kMouseButton0;
            value.SetBool((m_mouseState.rgbButtons[button] & 0x80) && GetModifiers() == code.Modifiers());
        }
        return;
    case InputCode::kCursor:
        if (number == InputCode::kCursorX)
            value.SetInt(m_cursorX);
        else if (number == InputCode::kCursorY)
            value.SetInt(m_cursorY);
        return;
    default:
        return;
    }
}

void RawInputWin32::SetCursorPosition(int32_t x, int32_t y)
{
    m_cursorX = x;
    m_cursorY = y;
}

void RawInputWin32::GetMousePosition(int32_t& x, int32_t& y) const
{
    x = m_cursorX;
    y = m_cursorY;
}

// There is a single slot: an event set before the next Update has delivered the last one replaces
// it.
void RawInputWin32::SetPendingEvent(const RawInputEvent& event)
{
    m_pendingEvent = event;
    m_pendingEventPresent = true;
}

void RawInputWin32::AddWindowKeyEvent(const WindowKeyEvent& event)
{
    m_windowKeyEvents.push_back(event);
}

void RawInputWin32::KeyEvent(uint32_t virtualKey, uint32_t flags, uint32_t modifiers, char16_t character)
{
    AddWindowKeyEvent(WindowKeyEvent{virtualKey, flags, modifiers, character});
}

void RawInputWin32::AddTypedCharacter(char16_t character)
{
    m_typedCharacters.push_back(character);
}

// Swapping with temporaries frees the memory as well as emptying the lists, so readers must be
// done with the entries before Step runs.
void RawInputWin32::ClearWindowEvents()
{
    std::vector<char16_t>().swap(m_typedCharacters);
    std::vector<WindowKeyEvent>().swap(m_windowKeyEvents);
}

// Goes through the pending slot and carries no modifier bits, even when some are held.
void RawInputWin32::InjectPrintScreen(bool press)
{
    SetPendingEvent({kKeyboardDevice | kPrintScreenKey, press ? InputEventKind::KeyboardPressed : InputEventKind::KeyboardReleased, 0, 0});
}

namespace RawInputWin32Local
{
// Kept apart from the registry so that Exists can answer without creating it and its devices.
bool g_registryMade = false;
}

InputDeviceRegistry::InputDeviceRegistry()
{
    Ydrin::IPlatform* platform = Ydrin::IPlatform::Get();
    Register(RawInputWin32::ClassIndex(), new RawInputWin32(platform ? platform->GetWindowHandle() : nullptr));
}

InputDeviceRegistry::~InputDeviceRegistry()
{
    for (IRawInput*& device : m_devices)
    {
        delete device;
        device = nullptr;
    }
}

InputDeviceRegistry& InputDeviceRegistry::Get()
{
    static InputDeviceRegistry registry;
    g_registryMade = true;
    return registry;
}

bool InputDeviceRegistry::Exists()
{
    return g_registryMade;
}

// Index 2 in an empty registry grows it to three slots, 0 and 1 null. The slot's old device is
// deleted first, so the same pointer must not be registered there twice.
void InputDeviceRegistry::Register(uint32_t index, IRawInput* device)
{
    if (index >= m_devices.size())
        m_devices.resize(index + 1, nullptr);
    delete m_devices[index];
    m_devices[index] = device;
}

void InputDeviceRegistry::UpdateAll(std::vector<RawInputEvent>& events)
{
    for (IRawInput* device : m_devices)
    {
        if (device)
            device->Update(events);
    }
}

// All devices share one value: those not concerned leave it alone, and if two answer, the one with
// the higher index wins.
void InputDeviceRegistry::GetInputValue(InputCode code, InputValue& value)
{
    for (IRawInput* device : m_devices)
    {
        if (device)
            device->GetInputValue(code, value);
    }
}

RawInputWin32* InputDeviceRegistry::GetRawInputWin32()
{
    const uint32_t index = RawInputWin32::ClassIndex();
    // The unchecked cast relies on the slot at ClassIndex holding nothing but a RawInputWin32.
    return index < m_devices.size() ? static_cast<RawInputWin32*>(m_devices[index]) : nullptr;
}

// Unusable devices are no reason to stop: the game goes on with the cursor alone.
bool InputServices::CreateDevices()
{
    // The first Get creates the device on the platform's current window. Later calls do not create
    // it again, so the window should exist by now.
    InputDeviceRegistry::Get();
    m_devicesCreated = true;
    return true;
}

RawInputWin32* InputServices::GetDevice()
{
    return m_devicesCreated ? InputDeviceRegistry::Get().GetRawInputWin32() : nullptr;
}

// Converts to the device's second base class; null stays null, so callers must expect it before
// CreateDevices.
Ydrin::IRawInput* InputServices::GetRawInput()
{
    return GetDevice();
}

namespace RawInputWin32Local
{
const YDBase::YDString& ConsoleContext()
{
    static const YDBase::YDString name(u"Console");
    return name;
}
}

void InputServices::ActivateConsoleContext()
{
    GetContexts().ActivateContext(ConsoleContext());
}

void InputServices::RemoveConsoleContext()
{
    GetContexts().DeactivateContext(ConsoleContext());
}

void InputServices::AddInputContext(const YDBase::YDString& name)
{
    GetContexts().ActivateContext(name);
}

void InputServices::RemovePendingInputContext(const YDBase::YDString& name)
{
    GetContexts().DeactivateContext(name);
}

InputContextManager& InputServices::GetContexts()
{
    return InputContextManager::Get();
}

ActionMap& InputServices::GetActions()
{
    return ActionMap::Get();
}

void InputServices::LoadKeyBindings(const YDBase::YDString& settingsFolder)
{
    QMInput::LoadKeyBindings(settingsFolder);
}

void InputServices::SaveKeyBindings(const YDBase::YDString& settingsFolder)
{
    QMInput::SaveKeyBindings(settingsFolder);
}

void InputServices::OnRawInput(uint32_t input)
{
    Ydrin::GroupedInputMappings::Get().OnRawInput(InputCode(input));
}

void InputServices::SetDefaultBindings(const YDBase::YDString& locale)
{
    QMInput::ApplyKeyboardLayout(locale);
}

void InputServices::SetPrimaryActionBindings(bool swapped)
{
    // Sets only the display texts. The device takes no notice of this argument, since ButtonCode
    // reads the option itself.
    SetDisplayMouseButtonsSwapped(swapped);
    QMInput::SetPrimaryActionBindings();
}

bool InputServices::IsActionActive(int32_t action)
{
    return GetActions().IsActionActive(action);
}

float InputServices::GetActionValue(int32_t action)
{
    return GetActions().GetActionValue(action);
}

float InputServices::GetActionDelta(int32_t action)
{
    // Converts the number by value, so -3 becomes -3.0f; its bits are not reinterpreted.
    return static_cast<float>(GetActions().GetActionIntValue(action));
}

void InputServices::RegisterGameInput()
{
    QMInput::RegisterActionNames();
    QMInput::BuildInputContexts();
    QMInput::RegisterInputBindings();
    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    QMInput::ApplyKeyboardLayout(options.GetString(u"Locale"));
    // Must follow ApplyKeyboardLayout, which replaces the player's mappings with the layout's.
    QMInput::LoadKeyBindings(options.GetSettingsFolder());
}

void InputServices::SetActiveContext(int32_t slot, const YDBase::YDString& name)
{
    GetContexts().SetActiveContext(slot, name);
}

void InputServices::ClearActiveContext(int32_t slot, const YDBase::YDString& name)
{
    GetContexts().ClearActiveContext(slot, name);
}

void InputServices::GetActionPoint(int32_t action, int32_t& x, int32_t& y)
{
    // Stays (-1, -1) when there is no device yet or the action has no point binding.
    x = -1;
    y = -1;
    // The cursor is where the mouse is, whichever contexts are active: the interface and the modes
    // that switch contexts ask for it too.
    if (action == CursorPositionAction)
    {
        if (RawInputWin32* device = GetDevice())
            device->GetMousePosition(x, y);
        return;
    }
    ActionMap& actions = GetActions();
    if (actions.HasPointBinding(action))
    {
        const auto [px, py] = actions.GetActionPoint(action);
        x = px;
        y = py;
    }
}
}
