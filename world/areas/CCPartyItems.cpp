// What items arriving in and leaving the party's inventory mean (the backpack-full event and
// report, the acquisition notice and alert, new-item marks, abilities that items lend every
// member), and the stored inventories: the party's backpack or a follower's equipment put into a
// placeable and given back later, each item with a record of where it came from.
#include "world/areas/CCParty.h"

#include "base/binary/LittleEndian.h"
#include "client/CClientExoApp.h"
#include "client/IGameModeController.h"
#include "world/areas/AreaDirectory.h"
#include "world/areas/CCArea.h"
#include "world/areas/PartyNotifications.h"
#include "world/areas/PartyServices.h"
#include "world/items/CCItem.h"
#include "world/items/CCPlaceable.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/items/ItemTransferFlags.h"
#include "world/objects/CCCreature.h"

namespace
{
// Results of giving up an item ability: another item with the ability but another tag is still
// there (2), or none is (3).
constexpr int32_t AbilityCarriedElsewhere = 2;
constexpr int32_t AbilityGone = 3;

// A negative capacity means no limit, so such an inventory is never full. With a capacity of 96,
// 95 items are not full, while 96 or more are.
bool IsPartyBackpackFull(const Inventory* inventory)
{
    return inventory && inventory->GetCapacity() >= 0 && inventory->GetItemCount() >= inventory->GetCapacity();
}

// Returns a list of its own, so callers can go on iterating while moves change the location. Nulls
// are dropped because the callers dereference each entry without a check.
std::vector<CCItem*> PartyItemsOf(const ItemLocation& location)
{
    std::vector<CCItem*> items;
    location.CollectOwnItems(items);
    std::erase(items, nullptr);
    return items;
}
}

void CCParty::OnItemAdded(CCItem& item)
{
    ItemPossessor::OnItemAdded(item);
    const uint32_t flags = ItemTransferFlags::Get();
    // Set whatever the transfer flags say, so silent arrivals count as well; only the report at
    // the end of this method heeds the silent flag.
    if (IsPartyBackpackFull(m_inventory.get()))
        m_backpackFullPending = true;
    // Silent suppresses both the player's signal and the alert, whereas the no-alert bit
    // suppresses the alert alone.
    if (!(flags & ItemTransferFlags::Silent))
    {
        if (CCCreature* player = CCCreature::Find(GetPlayerCreature()))
            player->SignalItemAdded(item);
        if (!(flags & NoAcquireAlertFlag))
            Notifications::Get().AddNewItemAlert();
    }
    // An item that arrives while loading keeps whatever mark it already has.
    if (!(flags & ItemTransferFlags::Loading))
        item.SetNewlyAcquired(true);
    if (item.GetAbilityId() != CCItem::NoAbility)
        GrantItemAbility(item);
    // Items coming back with a save are no news to report.
    CheckBackpackFull((flags & ItemTransferFlags::Silent) != 0);
}

// Unlike arrivals, removals read no transfer flags here: the signal and the ability check happen
// for silent and bulk moves too.
void CCParty::OnItemRemoved(CCItem& item)
{
    ItemPossessor::OnItemRemoved(item);
    if (CCCreature* player = CCCreature::Find(GetPlayerCreature()))
        player->SignalItemRemoved(item);
    if (item.GetAbilityId() != CCItem::NoAbility)
        RevokeItemAbility(item);
}

void CCParty::GrantItemAbility(CCItem& item)
{
    const uint32_t ability = item.GetAbilityId();
    if (ability == CCItem::NoAbility)
        return;
    CCCreature* hero = CCCreature::Find(GetHeroId());
    CCCreatureStats* heroStats = hero ? hero->GetStats() : nullptr;
    // The hero answers for everyone: if its stats already report the ability for this item's tag,
    // no pool member is given it again. Without a hero, or without its stats, nothing is granted.
    if (!heroStats || heroStats->HasAbility(static_cast<int32_t>(ability), item.GetTag(), InvalidObjectId))
        return;
    for (const ObjectId id : m_followers.GetPoolMembers())
        if (CCCreature* member = CCCreature::Find(id); member && member->GetStats())
            member->GetStats()->AddAbility(static_cast<int32_t>(ability), AbilitySet::ItemAbility, item.GetId());
}

void CCParty::RevokeItemAbility(CCItem& item)
{
    const uint32_t ability = item.GetAbilityId();
    const std::vector<ObjectId>& active = m_followers.GetActiveParty();
    if (ability == CCItem::NoAbility || active.empty())
        return;
    CCCreature* first = CCCreature::Find(active.front());
    CCCreatureStats* firstStats = first ? first->GetStats() : nullptr;
    // The first active member stands for the party here. It is asked with the item's own id as
    // well as its tag, so if the ability is not held through this item, nothing is taken away.
    if (!firstStats || !firstStats->HasAbility(static_cast<int32_t>(ability), item.GetTag(), item.GetId()))
        return;
    // Every pool member carries the party's inventory.
    const std::vector<CCItem*> carried = m_inventory ? PartyItemsOf(m_inventory->GetBackpack()) : std::vector<CCItem*>();
    CCItem* sameTag = nullptr;
    bool carriedElsewhere = false;
    // Looks for another carrier of the same ability. One with the same tag, compared without case,
    // ends the search and takes over; one with a different tag only sets carriedElsewhere. If the
    // leaving item has no tag, the first other carrier is accepted.
    for (CCItem* other : carried)
    {
        // The leaving item may still be in the backpack list, and it must not count as its own
        // replacement.
        if (other == &item || other->GetAbilityId() != ability)
            continue;
        carriedElsewhere = true;
        if (item.GetTag().empty() || other->GetTag().EqualsNoCase(item.GetTag()))
        {
            sameTag = other;
            break;
        }
    }
    // A copy: giving up an ability may change the party.
    const std::vector<ObjectId> members = active;
    for (const ObjectId id : members)
    {
        CCCreature* member = CCCreature::Find(id);
        CCCreatureStats* stats = member ? member->GetStats() : nullptr;
        if (!stats)
            continue;
        // With a same-tag carrier the ability is added again under that item's id instead of being
        // removed. Otherwise it is removed with result 2 if some other carrier was found, or 3 if
        // none was.
        if (sameTag)
            stats->AddAbility(static_cast<int32_t>(ability), AbilitySet::ItemAbility, sameTag->GetId());
        else
            stats->RemoveAbility(static_cast<int32_t>(ability), AbilitySet::ItemAbility, item.GetTag(),
                                 carriedElsewhere ? AbilityCarriedElsewhere : AbilityGone);
    }
    // Needed only when the ability was removed, not when another item took it over.
    if (!sameTag)
        PartyServices::Get().ForceInventoryRefresh();
}

// Reports at most once until backpackFullReported is reset. A missing player creature or area
// returns before the flag is set, so a later arrival can still make the report.
void CCParty::CheckBackpackFull(bool flag)
{
    if (backpackFullReported || flag || !CClientExoApp::GetInstance() || !IsPartyBackpackFull(m_inventory.get()))
        return;
    CCCreature* player = CCCreature::Find(GetPlayerCreature());
    const CCArea* area = player ? AreaDirectory::FindAreaObject(player->GetAreaId()) : nullptr;
    if (!area)
        return;
    const Math::Vector3f at = player->GetPositionValue();
    // The tag is an argument of the fixed text, never a format of its own.
    const YDBase::YDString text =
        YDBase::YDString::Formatted(BackpackFullTelemetryFormat, area->GetTag().c_str(), static_cast<double>(at.x),
                                    static_cast<double>(at.y));
    ItemInterfaceServices::Get().SendTelemetry(YDBase::FourCC("GAME"), YDBase::FourCC("IBTG"), text);
    backpackFullReported = true;
}

// --- stored inventories ----------------------------------------------------------------------------

void CCParty::StorePartyInventory(CCPlaceable& placeable)
{
    if (!m_inventory)
        return;
    const std::vector<CCItem*> items = PartyItemsOf(m_inventory->GetBackpack());
    // Recorded under the item's id, replacing any earlier record. The party's own id marks the
    // owner, and slot and weapon set stay 0 because a backpack item has no equipped place to
    // return to.
    for (const CCItem* item : items)
        m_storedItems[item->GetId()] = StoredItemRecord{GetId(), 0, 0};
    {
        // The inner block limits the bulk flag to the move, so it has ended before the change
        // notices go out.
        const ScopedItemTransferFlags bulk(BulkTransferFlag);
        MoveItemsTo(items, placeable.GetRepository());
    }
    m_inventory->NotifyChanged();
    placeable.NotifyChanged();
    placeable.SetInteractive(true);
}

void CCParty::StoreFollowerInventory(CCCreature& follower, CCPlaceable& placeable)
{
    Equipment* equipment = follower.GetEquipment();
    if (!equipment)
        return;
    const std::vector<CCItem*> items = PartyItemsOf(*equipment);
    for (const CCItem* item : items)
    {
        // The slot and weapon set must be read before the move, while the item is still in the
        // equipment.
        const ItemLocationDescriptor place = equipment->GetItemDescriptor(*item);
        m_storedItems[item->GetId()] = StoredItemRecord{follower.GetId(), place.slot, place.weaponSet};
    }
    {
        const ScopedItemTransferFlags bulk(BulkTransferFlag);
        MoveItemsTo(items, placeable.GetRepository());
    }
    equipment->NotifyChanged();
    placeable.NotifyChanged();
    placeable.SetInteractive(true);
}

void CCParty::RestorePartyInventory(CCPlaceable& placeable)
{
    if (!m_inventory)
        return;
    std::vector<CCItem*> items = PartyItemsOf(placeable.GetRepository());
    // Only items recorded as the party's go back. If the placeable holds one item stored by the
    // party, one stored from a follower and one without a record, only the first moves and the
    // other two stay.
    std::erase_if(items, [&](const CCItem* item) {
        const auto found = m_storedItems.find(item->GetId());
        return found == m_storedItems.end() || found->second.ownerId != GetId();
    });
    {
        const ScopedItemTransferFlags bulk(BulkTransferFlag);
        for (CCItem* item : items)
            MoveItemTo(*item, *m_inventory);
    }
    placeable.NotifyChanged();
    m_inventory->NotifyChanged();
}

void CCParty::RestoreFollowerInventory(CCCreature& follower, CCPlaceable& placeable)
{
    Equipment* equipment = follower.GetEquipment();
    if (!equipment)
        return;
    std::vector<CCItem*> items = PartyItemsOf(placeable.GetRepository());
    // The owner must be this very follower, so several followers can share one placeable and each
    // takes back only its own equipment.
    std::erase_if(items, [&](const CCItem* item) {
        const auto found = m_storedItems.find(item->GetId());
        return found == m_storedItems.end() || found->second.ownerId != follower.GetId();
    });
    {
        const ScopedItemTransferFlags bulk(BulkTransferFlag);
        for (CCItem* item : items)
        {
            // Read just before the move: leaving the placeable forgets the record.
            const auto found = m_storedItems.find(item->GetId());
            // The record passed the filter above, but an earlier move in this loop may have had it
            // erased; the item then stays in the placeable.
            if (found == m_storedItems.end())
                continue;
            // Slot and weapon set are copied out first, since the move can erase the record that
            // the iterator points to.
            ItemLocationDescriptor place;
            place.slot = found->second.slot;
            place.weaponSet = found->second.weaponSet;
            MoveItem(*item, *equipment, place);
        }
    }
    placeable.NotifyChanged();
    equipment->NotifyChanged();
}

// Only active members count; pool members outside the active party do not make a placeable near.
bool CCParty::IsPlaceableNearParty(CCPlaceable& placeable)
{
    return PartyServices::IsPlaceableNearMembers(m_followers.GetActiveParty(), placeable);
}
