#include "world/items/CCItem.h"

#include "messages/game/StoreMessages.h"

namespace
{
// The largest index a script can name; a slot past it comes only from a damaged message and must
// not grow the list.
constexpr int32_t kLastRuneSlot = 1024;
}

bool CCItem::HandleMessage(const AttachRuneToItemMessage& message)
{
    if (message.slot < 0 || message.slot > kLastRuneSlot)
        return false;
    const auto slot = static_cast<size_t>(message.slot);
    if (slot >= m_runeSlots.size())
        m_runeSlots.resize(slot + 1, InvalidObjectId);
    // A filled slot keeps its rune: the new one must be detached into first.
    if (m_runeSlots[slot] != InvalidObjectId)
        return false;
    m_runeSlots[slot] = static_cast<ObjectId>(message.runeId);
    return true;
}

bool CCItem::HandleMessage(const DetachRuneFromItemMessage& message)
{
    if (message.slot < 0 || static_cast<size_t>(message.slot) >= m_runeSlots.size() ||
        m_runeSlots[static_cast<size_t>(message.slot)] == InvalidObjectId)
        return false;
    m_runeSlots[static_cast<size_t>(message.slot)] = InvalidObjectId;
    return true;
}

ObjectId CCItem::GetRune(int32_t slot) const
{
    return slot >= 0 && static_cast<size_t>(slot) < m_runeSlots.size() ? m_runeSlots[static_cast<size_t>(slot)]
                                                                         : InvalidObjectId;
}
