#pragma once
// The input layer as the window procedure and the frame feed it: the raw keyboard-and-mouse
// device (YDInput::RawInputWin32) over DirectInput's buffered keyboard and mouse, the input
// manager's frame (YDInput::InputManager) and the services the application frame and the game
// reach through Ydrin::IInputSystem (YDInput::InputServices). The contexts are
// YDInput::InputContextManager's (input/InputContextManager.h), the actions YDInput::ActionMap's.
//
// The device answers two faces: YDInput::IRawInput (input/IRawInput.h), read by the input manager
// once per frame, and Ydrin::IRawInput (base/app/services/ISystems.h), fed by the window
// procedure. The second face's operations are the device's own under their window-layer names:
//   SetMousePosition = SetCursorPosition        KeyEvent = AddWindowKeyEvent
//   TypedCharacter = AddTypedCharacter          Step = ClearWindowEvents
//   SetFocusReturned = SetSkipNextKeyboardRead  SetMouseInside = SetMouseInWindow
//   GetModifierState = GetModifiers             InjectPrintScreen = SetPendingEvent (key 0xB7)
// and GetWindowKeyEvents / GetTypedCharacters are what the interface reads once per frame.
// Everything runs on the thread that pumps the window messages and ticks the frame: no locks.

#include "base/app/services/ISystems.h"
#include "base/text/YDString.h"
#include "input/IRawInput.h"
#include "input/InputManager.h"
#include "platform/dinput/DInput.h"

#include <cstdint>
#include <vector>

namespace YDInput
{
class ActionMap;
class InputContextManager;

// A key as the interface movies see it: the Windows virtual key, 0x20000 down or 0x10000 up, the
// device's modifier bits at that moment and the character the keyboard layout gives (0: none).
struct WindowKeyEvent
{
    uint32_t virtualKey = 0;
    uint32_t flags = 0;
    uint32_t modifiers = 0;
    char16_t character = 0;
};

class RawInputWin32 final : public IRawInput, public Ydrin::IRawInput
{
public:
    static constexpr uint32_t kPrintScreenKey = 0xB7;
    static constexpr uint32_t kPress = 0x20000;
    static constexpr uint32_t kRelease = 0x10000;
    static constexpr uint32_t kBufferEntries = 1024;

    // Creates DirectInput's keyboard and mouse on the window; a failure leaves the device
    // unusable (only cursor and pending events), and is not reported.
    explicit RawInputWin32(DInput::HWND window);
    ~RawInputWin32() override;
    RawInputWin32(const RawInputWin32&) = delete;
    RawInputWin32& operator=(const RawInputWin32&) = delete;

    // ---- read by the input manager
    void Update(std::vector<RawInputEvent>& events) override;
    void GetInputValue(InputCode code, InputValue& value) override;
    bool Acquire() override;

    // ---- fed by the window procedure
    void SetCursorPosition(int32_t x, int32_t y);
    void SetPendingEvent(const RawInputEvent& event);
    void AddWindowKeyEvent(const WindowKeyEvent& event);
    void AddTypedCharacter(char16_t character);
    void ClearWindowEvents();
    void SetSkipNextKeyboardRead() { m_skipNextKeyboardRead = true; }
    void SetMouseInWindow(bool inside) { m_mouseInWindow = inside; }
    uint32_t GetModifiers() const;

    const std::vector<char16_t>& GetTypedCharacters() const { return m_typedCharacters; }
    const std::vector<WindowKeyEvent>& GetWindowKeyEvents() const { return m_windowKeyEvents; }
    bool AreDevicesUsable() const { return m_devicesUsable; }
    bool IsMouseInWindow() const { return m_mouseInWindow; }

    // ---- Ydrin::IRawInput
    void Step() override { ClearWindowEvents(); }
    void SetMousePosition(int32_t x, int32_t y) override { SetCursorPosition(x, y); }
    void GetMousePosition(int32_t& x, int32_t& y) const override;
    void KeyEvent(uint32_t virtualKey, uint32_t flags, uint32_t modifiers, char16_t character) override;
    uint32_t GetModifierState() const override { return GetModifiers(); }
    void TypedCharacter(char16_t character) override { AddTypedCharacter(character); }
    void SetFocusReturned() override { SetSkipNextKeyboardRead(); }
    void SetMouseInside(bool inside) override { SetMouseInWindow(inside); }
    void InjectPrintScreen(bool press) override;

    // The index of this device class in the registry, drawn on first use.
    static uint32_t ClassIndex();

private:
    void PollDeviceStates();
    void ReadKeyboard(std::vector<RawInputEvent>& events);
    void ReadMouse(std::vector<RawInputEvent>& events);
    // Reads `count` entries into m_entries; the read's result.
    DInput::HRESULT ReadEntries(DInput::IDirectInputDevice8W* device, DInput::DWORD count);
    void ReleaseAllKeys(std::vector<RawInputEvent>& events);
    void ReleaseAllButtons(std::vector<RawInputEvent>& events, uint32_t modifiers);
    void ReleaseKeysUpInHardware(std::vector<RawInputEvent>& events);
    void ReleaseButtonsUpInHardware(std::vector<RawInputEvent>& events, uint32_t modifiers);
    void RepressKeys(std::vector<RawInputEvent>& events, uint32_t oldModifiers, uint32_t newModifiers);
    void DiscardMouseEntries();
    uint32_t ButtonCode(uint32_t offset) const;

    int32_t m_cursorX = -1;
    int32_t m_cursorY = -1;
    int32_t m_reportedCursorX = -1;
    int32_t m_reportedCursorY = -1;
    int32_t m_mouseDeltaX = 0;
    int32_t m_mouseDeltaY = 0;
    DInput::IDirectInput8W* m_directInput = nullptr;
    DInput::IDirectInputDevice8W* m_keyboard = nullptr;
    DInput::IDirectInputDevice8W* m_mouse = nullptr;
    bool m_devicesUsable = true;
    bool m_skipNextKeyboardRead = false;
    bool m_pendingEventPresent = false;
    RawInputEvent m_pendingEvent;
    bool m_keyboardStateValid = false;
    uint8_t m_keyboardState[256] = {};
    std::vector<char16_t> m_typedCharacters;
    std::vector<WindowKeyEvent> m_windowKeyEvents;
    // By mouse data-format offset (0-19); 0: no press to pair a double click with.
    uint32_t m_lastPressTimes[20] = {};
    uint32_t m_mouseModifiers = 0;
    bool m_mouseInWindow = true;
    bool m_mouseStateValid = false;
    DInput::DIMOUSESTATE2 m_mouseState = {};
    // The entries of one read, kept so that an update allocates only when a batch outgrows it.
    std::vector<DInput::DIDEVICEOBJECTDATA> m_entries;
};

// Owns the input devices, by device-class index; made on first use, its devices destroyed at exit.
class InputDeviceRegistry
{
public:
    static InputDeviceRegistry& Get();
    // Whether Get has made the registry.
    static bool Exists();
    void UpdateAll(std::vector<RawInputEvent>& events);
    void GetInputValue(InputCode code, InputValue& value);
    // Null when no such device is registered.
    RawInputWin32* GetRawInputWin32();

    // Stores the device at the index, growing the array with nulls; takes ownership.
    void Register(uint32_t index, IRawInput* device);
    ~InputDeviceRegistry();

private:
    InputDeviceRegistry();
    std::vector<IRawInput*> m_devices;
};

// The input layer as the application frame starts and ticks it and the game asks it. The seam's
// game-facing operations are the context manager's and the action map's:
//   SetActiveContext / ClearActiveContext     = InputContextManager's, slots 0-2
//   AddInputContext / ActivateConsoleContext  = InputContextManager::ActivateContext
//   RemovePendingInputContext / RemoveConsoleContext = InputContextManager::DeactivateContext
//   IsActionActive = ActionMap::IsActionActive    GetActionValue = ActionMap::GetActionValue
//   GetActionDelta = ActionMap::GetActionIntValue (a mouse axis's integer movement, as a float)
//   Update = InputManager::Update          SetMessageReceiver = InputManager::SetReceiver
//   GetActionPoint = the window's mouse position for the cursor action (43), whatever the contexts;
//                    ActionMap::GetActionPoint for another action whose first binding names two
//                    inputs; else (-1, -1)
class InputServices final : public Ydrin::IInputSystem
{
public:
    bool CreateDevices() override;
    void Update() override { InputManager::Get().Update(); }
    Ydrin::IRawInput* GetRawInput() override;
    void ActivateConsoleContext() override;
    void RemoveConsoleContext() override;
    void AddInputContext(const YDBase::YDString& name) override;
    void RemovePendingInputContext(const YDBase::YDString& name) override;

    // The keys of the remapping groups (Ydrin::GroupedInputMappings) in the folder's
    // "KeyBindings.ini" (QMInput::LoadKeyBindings, QMInput::SaveKeyBindings).
    void LoadKeyBindings(const YDBase::YDString& settingsFolder) override;
    void SaveKeyBindings(const YDBase::YDString& settingsFolder) override;
    // A raw input while a key is being captured goes to the remapping groups.
    void OnRawInput(uint32_t input) override;
    // QMInput::ApplyKeyboardLayout: the player's mappings give way to the layout's.
    void SetDefaultBindings(const YDBase::YDString& locale) override;
    // The player's "SwapMouseButtons" option: the display texts of the two buttons follow it; the
    // primary actions are mapped again (the device itself swaps the buttons).
    void SetPrimaryActionBindings(bool swapped) override;

    bool IsActionActive(int32_t action) override;
    float GetActionValue(int32_t action) override;
    float GetActionDelta(int32_t action) override;

    // The game modes' input, in this order: the action names, the game's input contexts, the
    // key-binding groups and fixed bindings (each made once), the keyboard layout of the options'
    // "Locale" and the player's "KeyBindings.ini" in the options' settings folder. The receiver is
    // the input manager's.
    void RegisterGameInput() override;
    void SetMessageReceiver(Messages::MessageReceiver* receiver) override { InputManager::Get().SetReceiver(receiver); }
    void SetActiveContext(int32_t slot, const YDBase::YDString& name) override;
    void ClearActiveContext(int32_t slot, const YDBase::YDString& name) override;
    void GetActionPoint(int32_t action, int32_t& x, int32_t& y) override;
    Messages::MessageReceiver* GetMessageReceiver() const { return InputManager::Get().GetReceiver(); }

    // Null until the devices are created.
    RawInputWin32* GetDevice();
    // The process's context manager and action map, which these services answer from.
    static InputContextManager& GetContexts();
    static ActionMap& GetActions();

private:
    bool m_devicesCreated = false;
};
}
