// Rune slots: how many an item has, and runes going in and out of them. A rune is an item that the
// host holds in a slot; its properties count as the host's, and the host owns it until it is
// detached.

#include "world/items/CCItem.h"

#include "base/log/Log.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/StoreMessages.h"
#include "world/items/Inventory.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/items/ItemLocation.h"
#include "world/items/ItemRules.h"
#include "world/items/ItemTransferFlags.h"

#include <algorithm>

namespace
{
constexpr int32_t RuneMaterialTable = 159;
// The integer script variable (by place) that gives an item its rune slots at all.
constexpr uint32_t RuneSlotsVariable = 13;
}

QM_DEFINE_RECEIVER_TYPE(CCItem, CCObject)

void CCItem::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<CCItem, AttachRuneToItemMessage>(&CCItem::HandleMessage);
    Messages::RegisterMemberHandler<CCItem, DetachRuneFromItemMessage>(&CCItem::HandleMessage);
    Messages::RegisterMemberHandler<CCItem, RepairItemMessage>(&CCItem::HandleMessage);
}

int32_t CCItem::GetRuneSlotCount() const
{
    if (const_cast<CCItem*>(this)->GetVariables().GetIntAt(RuneSlotsVariable) == 0)
        return 0;
    const int64_t count = static_cast<int64_t>(GetBaseItemColumn(BaseItemColumn::RuneCount, 0)) +
                          ItemRules::Get().IntOr(RuneMaterialTable, GetMaterialRow(), BaseItemColumn::RuneCount, 0);
    return static_cast<int32_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(MaxRuneSlots)));
}

bool CCItem::HoldsAsRune(const CCItem& item) const
{
    if (&item == this)
        return true;
    for (ObjectId slot : m_runeSlots)
        if (const CCItem* rune = Find(slot); rune && rune->HoldsAsRune(item))
            return true;
    return false;
}

std::unique_ptr<CCItem> CCItem::ReleaseHeldRune(ObjectId id)
{
    const auto held = std::find_if(m_heldRunes.begin(), m_heldRunes.end(),
                                   [id](const std::unique_ptr<CCItem>& rune) { return rune->GetId() == id; });
    if (held == m_heldRunes.end())
        return nullptr;
    std::unique_ptr<CCItem> rune = std::move(*held);
    m_heldRunes.erase(held);
    return rune;
}

void CCItem::ResizeRuneSlots(size_t count)
{
    // Runes in slots the item no longer has go with them.
    for (size_t slot = count; slot < m_runeSlots.size(); ++slot)
        if (m_runeSlots[slot] != InvalidObjectId)
            (void)ReleaseHeldRune(m_runeSlots[slot]);
    m_runeSlots.resize(count, InvalidObjectId);
}

bool CCItem::AttachRune(ObjectId runeId, int32_t slot)
{
    bool attached = false;
    CCItem* rune = Find(runeId);
    if (slot >= 0 && slot < GetRuneSlotCount() && GetRune(slot) == InvalidObjectId && rune)
    {
        // An item inside itself would make every walk over the runes endless.
        if (rune->HoldsAsRune(*this))
        {
            QM_LOG(Warning, u"Items: item %u cannot take item %u as a rune: it is the item or holds it", GetId(),
                   runeId);
        }
        else if (ItemTransferResult taken = ItemLocation::TakeOut(*rune); taken.Succeeded())
        {
            std::unique_ptr<CCItem> owned = taken.TakeItem();
            CCObject* wielder = m_wielderId == InvalidObjectId ? nullptr : LookupObject(m_wielderId);
            if (wielder)
                RemoveAllPropertyEffects(*wielder, InvalidObjectId);
            if (m_runeSlots.size() <= static_cast<size_t>(slot))
                m_runeSlots.resize(static_cast<size_t>(slot) + 1, InvalidObjectId);
            m_runeSlots[static_cast<size_t>(slot)] = runeId;
            // TakeOut hands over an item that lay in no location too: either way the host holds it.
            if (owned)
                m_heldRunes.push_back(std::move(owned));
            if (wielder)
                ApplyAllProperties(*wielder, *this);
            ComputeCost();
            attached = true;
        }
    }
    NotifyChanged();
    return attached;
}

bool CCItem::DetachRune(int32_t slot)
{
    bool detached = false;
    const ObjectId runeId = GetRune(slot);
    CCItem* rune = Find(runeId);
    Inventory* party = ItemInterfaceServices::Get().GetPlayerPartyInventory();
    if (rune && party)
    {
        std::unique_ptr<CCItem> owned = ReleaseHeldRune(runeId);
        CCItem* placed = rune;
        ItemTransferResult result;
        {
            ScopedItemTransferFlags flags(ItemTransferFlags::IgnoreCapacity | 0x4u);
            // A rune the host does not own (made elsewhere and only named by the slot) moves as it is.
            result = owned ? party->AddItemAnywhere(std::move(owned)) : party->AddItemAnywhere(ItemLocation::TakeOut(*rune).TakeItem());
        }
        if (result.Succeeded())
        {
            CCObject* wielder = m_wielderId == InvalidObjectId ? nullptr : LookupObject(m_wielderId);
            if (wielder)
                RemoveAllPropertyEffects(*wielder, InvalidObjectId);
            m_runeSlots[static_cast<size_t>(slot)] = InvalidObjectId;
            if (wielder)
                ApplyAllProperties(*wielder, *this);
            ComputeCost();
            detached = true;
        }
        else
        {
            // Refused: the rune stays attached and the host keeps it.
            for (std::unique_ptr<CCItem>& back : result.TakeItems())
                if (back.get() == placed)
                    m_heldRunes.push_back(std::move(back));
        }
    }
    NotifyChanged();
    return detached;
}

bool CCItem::HandleMessage(const AttachRuneToItemMessage& message)
{
    return AttachRune(static_cast<ObjectId>(message.runeId), message.slot);
}

bool CCItem::HandleMessage(const DetachRuneFromItemMessage& message)
{
    return DetachRune(message.slot);
}

ObjectId CCItem::GetRune(int32_t slot) const
{
    return slot >= 0 && static_cast<size_t>(slot) < m_runeSlots.size() ? m_runeSlots[static_cast<size_t>(slot)]
                                                                         : InvalidObjectId;
}
