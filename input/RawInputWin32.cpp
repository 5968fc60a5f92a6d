#include "input/RawInputWin32.h"

#include <algorithm>

namespace YDInput
{
void RawInputWin32::Step()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_keyEvents.clear();
    m_typed.clear();
    m_focusReturned = false;
}

void RawInputWin32::SetMousePosition(int32_t x, int32_t y)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_mouseX = x;
    m_mouseY = y;
}

void RawInputWin32::GetMousePosition(int32_t& x, int32_t& y) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    x = m_mouseX;
    y = m_mouseY;
}

void RawInputWin32::KeyEvent(uint32_t virtualKey, uint32_t flags, uint32_t modifiers, char16_t character)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_keyEvents.push_back(KeyEventRecord{virtualKey, flags, modifiers, character});
}

uint32_t RawInputWin32::GetModifierState() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_modifiers;
}

void RawInputWin32::TypedCharacter(char16_t character)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_typed += character;
}

void RawInputWin32::SetFocusReturned()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_focusReturned = true;
}

void RawInputWin32::SetMouseInside(bool inside)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_mouseInside = inside;
}

void RawInputWin32::InjectPrintScreen(bool press)
{
    KeyEvent(kPrintScreenKey, press ? kPress : kRelease, GetModifierState(), 0);
}

std::vector<KeyEventRecord> RawInputWin32::GetKeyEvents() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_keyEvents;
}

YDBase::YDString RawInputWin32::GetTypedText() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_typed;
}

bool RawInputWin32::IsMouseInside() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_mouseInside;
}

bool RawInputWin32::HasFocusReturned() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_focusReturned;
}

void InputContextManager::GetContextSlot(const YDBase::YDString& name)
{
    if (!IsActive(name))
        m_active.push_back(name);
}

void InputContextManager::RemovePendingContext(const YDBase::YDString& name)
{
    m_active.erase(std::remove(m_active.begin(), m_active.end(), name), m_active.end());
}

bool InputContextManager::IsActive(const YDBase::YDString& name) const
{
    return std::find(m_active.begin(), m_active.end(), name) != m_active.end();
}

InputManager& InputManager::Get()
{
    static InputManager manager;
    return manager;
}

bool InputServices::CreateDevices()
{
    m_devicesCreated = true;
    return true;
}

void InputServices::ActivateConsoleContext()
{
    m_contexts.GetContextSlot(YDBase::YDString(u"Console"));
}

void InputServices::RemoveConsoleContext()
{
    m_contexts.RemovePendingContext(YDBase::YDString(u"Console"));
}
}

void YDInput::InputServices::LoadKeyBindings(const YDBase::YDString& settingsFolder)
{
    ++m_bindingLoads;
    m_bindingsFolder = settingsFolder;
}

void YDInput::InputServices::SaveKeyBindings(const YDBase::YDString& settingsFolder)
{
    ++m_bindingSaves;
    m_bindingsFolder = settingsFolder;
}

void YDInput::InputServices::SetActiveContext(int32_t slot, const YDBase::YDString& name)
{
    m_slotContexts[slot] = name;
}

void YDInput::InputServices::ClearActiveContext(int32_t slot, const YDBase::YDString& name)
{
    const auto found = m_slotContexts.find(slot);
    if (found != m_slotContexts.end() && found->second == name)
        m_slotContexts.erase(found);
}

YDBase::YDString YDInput::InputServices::GetSlotContext(int32_t slot) const
{
    const auto found = m_slotContexts.find(slot);
    return found != m_slotContexts.end() ? found->second : YDBase::YDString();
}

void YDInput::InputServices::GetActionPoint(int32_t action, int32_t& x, int32_t& y)
{
    x = -1;
    y = -1;
    if (action == CursorPositionAction && m_devicesCreated)
        m_rawInput.GetMousePosition(x, y);
}
