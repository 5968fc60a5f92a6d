#include "world/items/CCItem.h"

#include "messages/game/StoreMessages.h"

bool CCItem::HandleMessage(const AttachRuneToItemMessage& message)
{
    // A filled slot keeps its rune: the new one must be detached into first.
    return m_runes.emplace(message.slot, static_cast<ObjectId>(message.runeId)).second;
}

bool CCItem::HandleMessage(const DetachRuneFromItemMessage& message)
{
    return m_runes.erase(message.slot) != 0;
}

ObjectId CCItem::GetRune(int32_t slot) const
{
    const auto found = m_runes.find(slot);
    return found == m_runes.end() ? InvalidObjectId : found->second;
}
