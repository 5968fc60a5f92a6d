#include "input/InputManager.h"

#include "base/log/Log.h"
#include "input/InputContextManager.h"
#include "input/NameRegistry.h"
#include "input/RawInputWin32.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"
#include "messages/game/InterfaceMessages.h"

#include <algorithm>
#include <memory>

namespace YDInput
{
namespace InputManagerLocal
{
void RemoveIndex(std::map<BindingKey, std::vector<int32_t>>& map, BindingKey key, int32_t index)
{
    const auto found = map.find(key);
    if (found == map.end())
        return;
    std::vector<int32_t>& list = found->second;
    list.erase(std::remove(list.begin(), list.end(), index), list.end());
}
}

using namespace InputManagerLocal;

InputManager::InputManager(InputContextManager& contexts) : m_contexts(contexts)
{
    RegisterInputNames();
}

InputManager& InputManager::Get()
{
    static InputManager* manager = new InputManager(InputContextManager::Get());
    return *manager;
}

int32_t InputManager::AddBinding(uint32_t code, uint32_t kind, const YDBase::YDString& text, bool ignoreModifiers)
{
    const BindingKey key{ignoreModifiers ? (code & InputCode::kStripModifiers) : code, kind};
    const int32_t index = static_cast<int32_t>(m_bindings.size());
    m_bindings.push_back({key.input, key.trigger, text, ignoreModifiers, key});
    (ignoreModifiers ? m_free : m_exact)[key].push_back(index);
    return index;
}

const MessageBinding* InputManager::GetBinding(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_bindings.size() ? &m_bindings[static_cast<size_t>(index)] : nullptr;
}

void InputManager::RebindBinding(int32_t index, uint32_t newCode)
{
    if (!GetBinding(index))
        return;
    MessageBinding& binding = m_bindings[static_cast<size_t>(index)];
    const uint32_t code = binding.ignoreModifiers ? (newCode & InputCode::kStripModifiers) : newCode;
    const BindingKey key = InputCode::CombineBinding(InputCode(code), binding.kind);
    if (key == binding.filed)
        return;
    BindingMap& map = binding.ignoreModifiers ? m_free : m_exact;
    RemoveIndex(map, binding.filed, index);
    binding.filed = key;
    // An input that cannot carry the kind unbinds the binding; the kind stays for the next input.
    binding.code = key.input;
    if (!(key == BindingKey{}))
        binding.kind = key.trigger;
    map[key].push_back(index);
}

bool InputManager::IsBindingCompatible(int32_t index, uint32_t code) const
{
    if (code == 0)
        return true;
    const MessageBinding* binding = GetBinding(index);
    return binding && !(InputCode::CombineBinding(InputCode(code), binding->kind) == BindingKey{});
}

void InputManager::Update()
{
    if (m_updating)
        return;
    m_events.clear();
    if (InputDeviceRegistry::Exists())
        InputDeviceRegistry::Get().UpdateAll(m_events);
    ++m_frames;
    // The handlers may add devices' events of their own; the frame's list is what was polled.
    const std::vector<RawInputEvent> events = m_events;
    Dispatch(events);
}

void InputManager::Dispatch(const std::vector<RawInputEvent>& events)
{
    struct Guard
    {
        bool& flag;
        bool before;
        explicit Guard(bool& f) : flag(f), before(f) { flag = true; }
        ~Guard() { flag = before; }
    } guard(m_updating);
    if (m_rawMode)
    {
        SendRaw(events);
        return;
    }
    std::vector<Messages::Message*> messages;
    for (const RawInputEvent& event : events)
    {
        MapFromTable(m_exact, {event.code, event.kind}, messages);
        MapFromTable(m_free, {event.code & InputCode::kStripModifiers, event.kind}, messages);
    }
    // Every message of the frame is built before the first is sent, so a handler that remaps or
    // switches contexts changes the next update, not this one.
    std::vector<std::unique_ptr<Messages::Message>> owned(messages.begin(), messages.end());
    for (const std::unique_ptr<Messages::Message>& message : owned)
        Messages::Send(*message, m_receiver);
}

void InputManager::SendRaw(const std::vector<RawInputEvent>& events)
{
    // One message for the process, refilled only once its previous send has returned.
    static RawInputMessage* message = new RawInputMessage();
    for (const RawInputEvent& event : events)
    {
        message->input = event.code;
        Messages::Send(*message, m_receiver);
    }
}

void InputManager::MapFromTable(const BindingMap& map, BindingKey key, std::vector<Messages::Message*>& messages)
{
    const auto found = map.find(key);
    if (found == map.end())
        return;
    MapRawInput(found->second, messages);
}

void InputManager::MapRawInput(const std::vector<int32_t>& indices, std::vector<Messages::Message*>& messages)
{
    // A copy: the list is the map's own, and nothing may move a binding under the walk.
    const std::vector<int32_t> walk = indices;
    for (const int32_t index : walk)
    {
        const MessageBinding* binding = GetBinding(index);
        if (!binding || !m_contexts.IsGameMessageAllowed(binding->text))
            continue;
        Messages::Message* message = MessageCatalogue::GetInputCatalogue().MessageFromText(binding->text);
        if (!message)
        {
            // One bad text must not hide the bindings after it.
            if (m_reportedTexts.insert(index).second)
                QM_LOG(Error, u"Input: the binding text \"%ls\" makes no message; it is passed over", binding->text.c_str());
            continue;
        }
        messages.push_back(message);
    }
}
}
