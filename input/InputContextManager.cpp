/*
 * Keeps named filters for player input and decides whether a numbered action or a bound message
 * text gets through the ones now active. Changes to the active set look the name up in the context
 * map and store a pointer to that map entry, either in a slot or in the activated set, and write a
 * trace line only when something really changed. The two queries run one shared rule over the
 * slots and the activated set, and differ only in the pair of context tests they hand it. A
 * context must exist before it can be made active, since activation by an unknown name is ignored.
 */
#include "input/InputContextManager.h"

#include "platform/win32/Trace.h"

#include <string>

namespace YDInput
{
namespace InputContextManagerLocal
{
// Program tests follow the game's input contexts through the platform trace: one line per change
// of a slot or of the activated set.
void TraceSlot(int32_t slot, const InputContext* context, const YDBase::YDString& name)
{
    // The slot becomes a single character, so it must be one digit; callers check it with IsSlot
    // first. With a null context the name is left out: clearing slot 1 gives "slot 1 empty".
    const std::u16string details = u"slot " + std::u16string(1, static_cast<char16_t>(u'0' + slot)) + u" " +
                                   (context ? std::u16string(name.c_str(), name.Length()) : std::u16string(u"empty"));
    Win32::TraceEvent("input context", std::u16string_view(details));
}

void TraceActivation(bool activated, const YDBase::YDString& name)
{
    const std::u16string details = (activated ? u"activated " : u"deactivated ") + std::u16string(name.c_str(), name.Length());
    Win32::TraceEvent("input context", std::u16string_view(details));
}

bool IsSlot(int32_t slot)
{
    return slot >= 0 && slot < InputContextManager::kSlotCount;
}

// The allow rule: slots in order, then the activated contexts in name order; the first context
// that enables x makes it allowed, and any context that blocks x refuses it at once.
template <typename Slots, typename Activated, typename Has, typename Blocks>
bool Accepts(const Slots& slots, const Activated& activated, Has has, Blocks blocks)
{
    bool allowed = false;
    const auto judge = [&](const InputContext& context) {
        // Only the enabling test is skipped once something has allowed x; the blocking test still
        // runs for each context reached. If slot 0 enables action 7 and an activated context
        // blocks it, allowed is already true when that block returns false for the whole query.
        if (!allowed)
            allowed = has(context);
        return !blocks(context);
    };
    for (const InputContext* context : slots)
    {
        if (context && !judge(*context))
            return false;
    }
    for (const auto& entry : activated)
    {
        if (!judge(*entry.second))
            return false;
    }
    return allowed;
}
}

using namespace InputContextManagerLocal;

bool InputContext::BlocksGameState(int32_t actionId) const
{
    // An explicit block wins even when the same context also enables the action.
    return (blockGameStatesByDefault && !HasGameState(actionId)) || blockedGameStates.count(actionId) != 0;
}

bool InputContext::HasGameMessage(const YDBase::YDString& text) const
{
    return allGameMessagesEnabled || enabledGameMessages.count(text) != 0;
}

bool InputContext::BlocksGameMessage(const YDBase::YDString& text) const
{
    // With allGameMessagesEnabled set, HasGameMessage is true for every text, so the default block
    // has no effect and only blockedGameMessages can refuse.
    return (blockGameMessagesByDefault && !HasGameMessage(text)) || blockedGameMessages.count(text) != 0;
}

InputContextManager& InputContextManager::Get()
{
    // Never destroyed: callers may reach it from other static objects' destructors.
    static InputContextManager* manager = new InputContextManager();
    return *manager;
}

void InputContextManager::CreateContext(const YDBase::YDString& name)
{
    m_contexts.try_emplace(name);
}

InputContext& InputContextManager::GetContext(const YDBase::YDString& name)
{
    return m_contexts.try_emplace(name).first->second;
}

const InputContext* InputContextManager::FindContext(const YDBase::YDString& name) const
{
    const auto found = m_contexts.find(name);
    return found != m_contexts.end() ? &found->second : nullptr;
}

bool InputContextManager::IsInASlot(const InputContext* context) const
{
    for (const InputContext* held : m_slots)
    {
        // A null argument would match an empty slot, so pass the address of a real context.
        if (held == context)
            return true;
    }
    return false;
}

void InputContextManager::SetActiveContext(int32_t slot, const YDBase::YDString& name)
{
    if (!IsSlot(slot))
        return;
    const auto found = FindEntry(name);
    if (found == m_contexts.end() || IsActivated(name))
        return;
    if (m_slots[slot] == &found->second)
        return;
    // Replaces whatever the slot held; no clear is needed first.
    m_slots[slot] = &found->second;
    TraceSlot(slot, m_slots[slot], name);
}

void InputContextManager::ClearActiveContext(int32_t slot, const YDBase::YDString& name)
{
    if (!IsSlot(slot))
        return;
    const auto found = FindEntry(name);
    if (found == m_contexts.end() || m_slots[slot] != &found->second)
        return;
    m_slots[slot] = nullptr;
    TraceSlot(slot, nullptr, name);
}

void InputContextManager::ActivateContext(const YDBase::YDString& name)
{
    const auto found = FindEntry(name);
    if (found == m_contexts.end() || IsInASlot(&found->second))
        return;
    // Activating a name twice inserts nothing the second time and traces nothing.
    if (m_activated.try_emplace(name, &found->second).second)
        TraceActivation(true, name);
}

void InputContextManager::DeactivateContext(const YDBase::YDString& name)
{
    if (m_activated.erase(name) != 0)
        TraceActivation(false, name);
}

bool InputContextManager::IsGameStateAllowed(int32_t actionId) const
{
    return Accepts(m_slots, m_activated, [actionId](const InputContext& c) { return c.HasGameState(actionId); },
                   [actionId](const InputContext& c) { return c.BlocksGameState(actionId); });
}

bool InputContextManager::IsGameMessageAllowed(const YDBase::YDString& text) const
{
    return Accepts(m_slots, m_activated, [&text](const InputContext& c) { return c.HasGameMessage(text); },
                   [&text](const InputContext& c) { return c.BlocksGameMessage(text); });
}

YDBase::YDString InputContextManager::GetSlotName(int32_t slot) const
{
    if (!IsSlot(slot) || !m_slots[slot])
        return {};
    // Slots hold only pointers, so the name is found by comparing addresses across the map.
    for (const auto& [name, context] : m_contexts)
    {
        if (&context == m_slots[slot])
            return name;
    }
    return {};
}
}
