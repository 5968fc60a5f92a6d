// The creature as the owner of items: where its items are found, how they come and go, and the
// hand-overs between its inventory, backpack and equipment.

#include "world/objects/CCCreature.h"

#include "world/items/CCItem.h"
#include "world/items/Inventory.h"
#include "world/items/ItemTransferFlags.h"
#include "world/objects/AbilitySet.h"
#include "world/objects/creature/CreatureServices.h"

#include <cwctype>
#include <new>

CCItem* CCCreature::FindItemByTag(const YDBase::YDString& tag)
{
    if (Inventory* inventory = GetInventory())
        if (CCItem* item = inventory->FindItemByTag(tag))
            return item;
    Equipment* equipment = GetEquipment();
    return equipment ? equipment->FindItemByTag(tag) : nullptr;
}

int32_t CCCreature::CountItemsByTag(const YDBase::YDString& tag)
{
    const Inventory* inventory = GetInventory();
    const Equipment* equipment = GetEquipment();
    return (inventory ? inventory->CountItemsByTag(tag) : 0) + (equipment ? equipment->CountItemsByTag(tag) : 0);
}

void CCCreature::RequestItems(ItemTransferResult& result, int32_t request, int32_t count)
{
    // The locations answer requests with the containers' own handling; until then the base answer
    // stands for the inventory and for the equipment alike.
    ItemPossessor::RequestItems(result, request, count);
}

void CCCreature::OnItemAdded(CCItem& item)
{
    CreatureServices& party = CreatureServices::Get();
    if (party.HasPlayerParty() && party.IsInPlayerParty(GetId()))
    {
        ItemPossessor::OnItemAdded(item);
        return;
    }
    ScopedItemTransferFlags flags(ItemTransferFlags::OutsideParty);
    ItemPossessor::OnItemAdded(item);
}

void CCCreature::OnItemRemoved(CCItem& item)
{
    CreatureServices& party = CreatureServices::Get();
    if (party.HasPlayerParty() && !party.IsInPlayerParty(GetId()))
    {
        ScopedItemTransferFlags flags(ItemTransferFlags::OutsideParty);
        ItemPossessor::OnItemRemoved(item);
        return;
    }
    ItemPossessor::OnItemRemoved(item);
}

bool CCCreature::EquipItem(CCItem& item, int32_t slot, int32_t weaponSet)
{
    Equipment* equipment = GetEquipment();
    if (!equipment || slot < 0 || slot >= Equipment::SlotCount)
        return false;
    ScopedItemTransferFlags flags(ItemTransferFlags::Equip);
    if (slot == Equipment::Ammunition && !item.IsDefaultAmmo())
        DestroyDefaultAmmunition(weaponSet);
    if (CCItem* displaced = equipment->GetItemInSlot(slot, weaponSet); displaced && displaced != &item)
    {
        if (displaced->IsDefaultAmmo())
        {
            ItemTransferResult taken = equipment->RemoveItem(*displaced, -1);
            taken.TakeItem().reset();
        }
        else if (!MoveItemToBackpack(*displaced).Succeeded())
        {
            return false;
        }
    }
    ItemTransferResult taken = ItemLocation::TakeOut(item);
    if (!taken.Succeeded())
        return false;
    ItemTransferResult placed = equipment->PutItem(taken.TakeItem(), slot, weaponSet);
    if (placed.Succeeded())
        return true;
    // The item could not go in: it goes to the backpack rather than being lost.
    for (std::unique_ptr<CCItem>& back : placed.TakeItems())
        if (Inventory* inventory = GetInventory())
            inventory->AddItem(std::move(back));
    return false;
}

ItemTransferResult CCCreature::MoveItemToBackpack(CCItem& item)
{
    Inventory* inventory = GetInventory();
    if (!inventory)
        return ItemTransferResult::Failure(ItemTransferResult::NoLocation);
    if (item.GetLocation() == inventory)
        return ItemTransferResult();
    ScopedItemTransferFlags flags(ItemTransferFlags::ToBackpack);
    // Where the item was, so that a backpack that refuses it does not lose it.
    ItemLocation* previous = item.GetLocation();
    Equipment* equipment = GetEquipment();
    int32_t slot = -1;
    int32_t set = -1;
    const bool worn = equipment && previous == equipment && equipment->FindItemSlot(item, slot, set);
    ItemTransferResult taken = ItemLocation::TakeOut(item);
    if (!taken.Succeeded())
        return taken;
    ItemTransferResult placed = inventory->AddItem(taken.TakeItem());
    if (placed.Succeeded())
        return placed;
    for (std::unique_ptr<CCItem>& back : placed.TakeItems())
    {
        if (!previous)
        {
            // It lay in no location before: it stays out of every one, as it was.
            back.release();
            continue;
        }
        ItemTransferResult restored =
            worn ? equipment->PutItem(std::move(back), slot, set) : previous->AddItem(std::move(back));
        // What cannot go back either is the caller's to claim.
        for (std::unique_ptr<CCItem>& stray : restored.TakeItems())
            placed.AddItem(std::move(stray));
    }
    return placed;
}

void CCCreature::ReplaceInventory(Inventory* inventory)
{
    Inventory* current = GetInventory();
    if (!inventory || inventory == current)
        return;
    ScopedItemTransferFlags flags(ItemTransferFlags::OutsideParty);
    if (current)
    {
        current->TransferAllItems(*inventory);
        inventory->GetMoney().Add(current->GetMoney().GetTotal());
    }
    m_inventory.SetValue(inventory);
    delete current;
}

void CCCreature::CreateOwnInventory()
{
    Inventory* previous = GetInventory();
    m_inventory.SetValue(new (std::nothrow) Inventory(GetId(), BackpackRows, BackpackColumns));
    delete previous;
}

void CCCreature::OnQuickslotItemFound(uint32_t abilityId, const CCItem& item)
{
    if (CCCreatureStats* stats = GetStats())
        stats->AddAbility(static_cast<int32_t>(abilityId), AbilitySet::ItemAbility, item.GetId());
}

void CCCreature::OnQuickslotItemGone(uint32_t abilityId, const YDBase::YDString& tag, bool anotherExists)
{
    if (CCCreatureStats* stats = GetStats())
        stats->RemoveAbility(static_cast<int32_t>(abilityId), AbilitySet::ItemAbility, tag,
                             anotherExists ? CCCreatureStats::RefreshOnly : CCCreatureStats::KeepQuickSlots);
}

namespace
{
bool SameTextIgnoringCase(const YDBase::YDString& a, const YDBase::YDString& b)
{
    if (a.Length() != b.Length())
        return false;
    for (size_t i = 0; i < a.Length(); ++i)
        if (std::towlower(static_cast<wint_t>(a.c_str()[i])) != std::towlower(static_cast<wint_t>(b.c_str()[i])))
            return false;
    return true;
}
}

CCItem* CCCreature::FindBackpackItemByAbility(uint32_t ability, const YDBase::YDString& tag, bool exactOnly) const
{
    const Inventory* inventory = GetInventory();
    if (!inventory)
        return nullptr;
    CCItem* first = nullptr;
    for (CCItem* item : inventory->GetItems())
    {
        if (item->GetAbilityId() != ability)
            continue;
        if (tag.empty() || SameTextIgnoringCase(item->GetTag(), tag))
            return item;
        if (!first)
            first = item;
    }
    return exactOnly ? nullptr : first;
}

int32_t CCCreature::CountItemsWith(const ItemLocation& location, const std::function<bool(const CCItem&)>& predicate)
{
    int32_t count = 0;
    for (const CCItem* item : location.GetItems())
        count += predicate(*item) ? 1 : 0;
    return count;
}
