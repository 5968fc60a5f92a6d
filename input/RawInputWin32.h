#pragma once
// The input layer as the window procedure and the frame feed it: the raw keyboard-and-mouse
// device (YDInput::RawInputWin32), the input context registry (YDInput::InputContextManager) and
// the input manager's frame (YDInput::InputManager). The device keeps what it is told: the mouse
// position and whether it is inside the window, key events and typed characters waiting for the
// next frame, the focus-returned flag. Named inputs, actions and bindings come with the input
// system itself.

#include "base/app/services/ISystems.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace YDInput
{
struct KeyEventRecord
{
    uint32_t virtualKey;
    uint32_t flags;
    uint32_t modifiers;
    char16_t character;
};

class RawInputWin32 final : public Ydrin::IRawInput
{
public:
    static constexpr uint32_t kPrintScreenKey = 183;
    static constexpr uint32_t kPress = 0x20000;
    static constexpr uint32_t kRelease = 0x10000;

    // The frame step: the events of the last frame are handed on and forgotten.
    void Step() override;
    void SetMousePosition(int32_t x, int32_t y) override;
    void GetMousePosition(int32_t& x, int32_t& y) const override;
    void KeyEvent(uint32_t virtualKey, uint32_t flags, uint32_t modifiers, char16_t character) override;
    uint32_t GetModifierState() const override;
    void TypedCharacter(char16_t character) override;
    void SetFocusReturned() override;
    void SetMouseInside(bool inside) override;
    void InjectPrintScreen(bool press) override;

    std::vector<KeyEventRecord> GetKeyEvents() const;
    YDBase::YDString GetTypedText() const;
    bool IsMouseInside() const;
    bool HasFocusReturned() const;

private:
    mutable std::mutex m_lock;
    int32_t m_mouseX = -1;
    int32_t m_mouseY = -1;
    bool m_mouseInside = false;
    bool m_focusReturned = false;
    uint32_t m_modifiers = 0;
    std::vector<KeyEventRecord> m_keyEvents;
    YDBase::YDString m_typed;
};

class InputContextManager
{
public:
    // Makes the context active.
    void GetContextSlot(const YDBase::YDString& name);
    void RemovePendingContext(const YDBase::YDString& name);
    bool IsActive(const YDBase::YDString& name) const;

private:
    std::vector<YDBase::YDString> m_active;
};

class InputManager
{
public:
    // Made on first use.
    static InputManager& Get();
    void Update() { ++m_frames; }
    uint32_t GetFrameCount() const { return m_frames; }

private:
    uint32_t m_frames = 0;
};

// The input layer as the application frame starts and ticks it.
class InputServices final : public Ydrin::IInputSystem
{
public:
    bool CreateDevices() override;
    void Update() override { InputManager::Get().Update(); }
    Ydrin::IRawInput* GetRawInput() override { return m_devicesCreated ? &m_rawInput : nullptr; }
    void ActivateConsoleContext() override;
    void RemoveConsoleContext() override;
    void AddInputContext(const YDBase::YDString& name) override { m_contexts.GetContextSlot(name); }
    void RemovePendingInputContext(const YDBase::YDString& name) override { m_contexts.RemovePendingContext(name); }

    // The key bindings themselves come with the input system; until then what the options ask is
    // kept, so that it can be seen.
    void LoadKeyBindings(const YDBase::YDString& settingsFolder) override;
    void SaveKeyBindings(const YDBase::YDString& settingsFolder) override;
    void SetDefaultBindings(const YDBase::YDString& locale) override { m_layoutLocale = locale; }
    void SetPrimaryActionBindings(bool swapped) override { m_primarySwapped = swapped; }
    uint32_t GetBindingLoads() const { return m_bindingLoads; }
    uint32_t GetBindingSaves() const { return m_bindingSaves; }
    const YDBase::YDString& GetBindingsFolder() const { return m_bindingsFolder; }
    const YDBase::YDString& GetLayoutLocale() const { return m_layoutLocale; }
    bool ArePrimaryActionsSwapped() const { return m_primarySwapped; }

    // The game modes' input: the registrations are made once; the receiver and the slotted
    // contexts are kept for the bindings to use; the cursor point is the device's mouse position.
    void RegisterGameInput() override { m_gameInputRegistered = true; }
    void SetMessageReceiver(Messages::MessageReceiver* receiver) override { m_receiver = receiver; }
    void SetActiveContext(int32_t slot, const YDBase::YDString& name) override;
    void ClearActiveContext(int32_t slot, const YDBase::YDString& name) override;
    void GetActionPoint(int32_t action, int32_t& x, int32_t& y) override;
    bool IsGameInputRegistered() const { return m_gameInputRegistered; }
    Messages::MessageReceiver* GetMessageReceiver() const { return m_receiver; }
    // The context in the slot; empty when none.
    YDBase::YDString GetSlotContext(int32_t slot) const;

    RawInputWin32& GetDevice() { return m_rawInput; }
    InputContextManager& GetContexts() { return m_contexts; }

private:
    bool m_devicesCreated = false;
    uint32_t m_bindingLoads = 0;
    uint32_t m_bindingSaves = 0;
    YDBase::YDString m_bindingsFolder;
    YDBase::YDString m_layoutLocale;
    bool m_primarySwapped = false;
    RawInputWin32 m_rawInput;
    InputContextManager m_contexts;
    bool m_gameInputRegistered = false;
    Messages::MessageReceiver* m_receiver = nullptr;
    std::map<int32_t, YDBase::YDString> m_slotContexts;
};
}
