#include "input/ActionMap.h"

#include "input/ActionNames.h"
#include "input/InputContextManager.h"
#include "input/NameRegistry.h"
#include "input/RawInputWin32.h"

namespace YDInput
{
ActionMap& ActionMap::Get()
{
    static ActionMap* map = new ActionMap(InputContextManager::Get());
    return *map;
}

ActionMap::ActionMap(InputContextManager& contexts, IRawInput* values) : m_contexts(contexts), m_values(values) {}

int32_t ActionMap::AddBinding(InputCode code, int32_t actionId)
{
    const int32_t index = static_cast<int32_t>(m_bindings.size());
    m_bindings.push_back({code, InputCode(), false});
    m_actions[actionId].push_back(index);
    return index;
}

int32_t ActionMap::AddTwoInputBinding(InputCode code, InputCode secondCode, int32_t actionId)
{
    const int32_t index = static_cast<int32_t>(m_bindings.size());
    m_bindings.push_back({code, secondCode, true});
    m_actions[actionId].push_back(index);
    return index;
}

void ActionMap::SetBindingCode(int32_t index, InputCode code)
{
    if (index >= 0 && static_cast<size_t>(index) < m_bindings.size())
        m_bindings[static_cast<size_t>(index)] = {code, InputCode(), false};
}

bool ActionMap::IsValidBindingCode(int32_t /*index*/, InputCode code)
{
    return code.Value() == 0 || InputCode::IsDigitalCode(code);
}

const ActionBinding* ActionMap::GetBinding(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_bindings.size() ? &m_bindings[static_cast<size_t>(index)] : nullptr;
}

void ActionMap::ReadValue(InputCode code, InputValue& value)
{
    if (m_values)
        m_values->GetInputValue(code, value);
    else if (InputDeviceRegistry::Exists())
        InputDeviceRegistry::Get().GetInputValue(code, value);
}

bool ActionMap::IsActionActive(int32_t actionId)
{
    if (!m_contexts.IsGameStateAllowed(actionId))
        return false;
    const auto found = m_actions.find(actionId);
    if (found == m_actions.end())
        return false;
    bool active = false;
    for (const int32_t index : found->second)
    {
        const ActionBinding* binding = GetBinding(index);
        if (!binding)
            continue;
        if (binding->needsBoth)
        {
            InputValue first;
            InputValue second;
            ReadValue(binding->code, first);
            ReadValue(binding->secondCode, second);
            active = active || (first.AsBool() && second.AsBool());
        }
        else if (binding->code.Value() != 0)
        {
            InputValue value;
            ReadValue(binding->code, value);
            active = active || value.AsBool();
        }
    }
    return active;
}

const ActionBinding* ActionMap::FirstAllowedBinding(int32_t actionId) const
{
    if (!m_contexts.IsGameStateAllowed(actionId))
        return nullptr;
    const auto found = m_actions.find(actionId);
    if (found == m_actions.end() || found->second.empty())
        return nullptr;
    const ActionBinding* binding = GetBinding(found->second.front());
    return binding && binding->code.Value() != 0 ? binding : nullptr;
}

InputValue ActionMap::FirstValue(int32_t actionId)
{
    InputValue value;
    if (const ActionBinding* binding = FirstAllowedBinding(actionId))
        ReadValue(binding->code, value);
    return value;
}

int32_t ActionMap::GetActionIntValue(int32_t actionId)
{
    return FirstValue(actionId).AsInt();
}

float ActionMap::GetActionValue(int32_t actionId)
{
    return FirstValue(actionId).AsFloat();
}

std::pair<int32_t, int32_t> ActionMap::GetActionPoint(int32_t actionId)
{
    const ActionBinding* binding = FirstAllowedBinding(actionId);
    if (!binding || binding->secondCode.Value() == 0)
        return {0, 0};
    InputValue x;
    InputValue y;
    ReadValue(binding->code, x);
    ReadValue(binding->secondCode, y);
    return {x.AsInt(), y.AsInt()};
}

bool ActionMap::HasPointBinding(int32_t actionId) const
{
    const auto found = m_actions.find(actionId);
    if (found == m_actions.end() || found->second.empty())
        return false;
    const ActionBinding* binding = GetBinding(found->second.front());
    return binding && binding->code.Value() != 0 && binding->secondCode.Value() != 0;
}

NameRegistry& GetActionNameRegistry()
{
    static NameRegistry* registry = new NameRegistry();
    return *registry;
}
}

void QMInput::RegisterActionNames()
{
    YDInput::NameRegistry& names = YDInput::GetActionNameRegistry();
    for (const ActionName& action : kActionNames)
        names.Register(static_cast<uint32_t>(action.id), YDBase::YDString(action.name));
}
