// The creature as the owner of items: where its items are found, how they come and go, and the
// hand-overs between its inventory, backpack and equipment.

#include "world/objects/CCCreature.h"

#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "world/items/CCItem.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/items/ItemRules.h"
#include "world/items/Inventory.h"
#include "world/items/ItemTransferFlags.h"
#include "world/objects/AbilitySet.h"
#include "world/objects/creature/CreatureServices.h"

#include <cwctype>
#include <new>

// The inventory is searched before the equipment, so when both hold an item with the tag the
// inventory's one is returned. Null means neither has it.
CCItem* CCCreature::FindItemByTag(const YDBase::YDString& tag)
{
    if (Inventory* inventory = GetInventory())
        if (CCItem* item = inventory->FindItemByTag(tag))
            return item;
    Equipment* equipment = GetEquipment();
    return equipment ? equipment->FindItemByTag(tag) : nullptr;
}

// A missing container counts as zero: 2 matches in the inventory and 1 in the equipment give 3.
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

// The OutsideParty flag covers the base call unless the creature is in the player's party, so
// having no player party at all counts as outside here.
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

// Unlike in OnItemAdded, a removal with no player party runs without the OutsideParty flag: the
// party has to exist and not include this creature.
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

namespace
{
constexpr int32_t AmmunitionKind = 7;
// Game events the module's listener hears of a party member's equipment changes.
constexpr int32_t EquippedGameEvent = 1071;
constexpr int32_t ToBackpackGameEvent = 1070;

ItemLocationDescriptor EquipmentPlace(int32_t slot, int32_t weaponSet)
{
    ItemLocationDescriptor place;
    place.slot = slot;
    place.weaponSet = weaponSet;
    return place;
}

// Yields 0 when the launcher's base item gives no value in the ammo column. The column name is
// hashed once, on the first call.
int32_t AmmunitionBaseItemOf(const CCItem& launcher)
{
    static const uint32_t ammoColumn = Crc32Wide(u"ammo");
    return launcher.GetBaseItemColumn(ammoColumn, 0);
}
}

bool CCCreature::IsItemLockedInPlace(const CCItem& item)
{
    // Default ammunition belongs to its launcher's slot as much as a fixed item does.
    return item.IsFixed() || item.IsDefaultAmmo();
}

bool CCCreature::EquipItem(CCItem& item, int32_t slot, int32_t weaponSet)
{
    Equipment* equipment = GetEquipment();
    if (!equipment)
    {
        // An item that lies nowhere has no other owner to fall back on, so it is deleted here and
        // the caller must not touch it after this false return.
        if (!item.GetLocation())
            delete &item;
        return false;
    }
    ScopedItemTransferFlags flags(ItemTransferFlags::Equip);
    // The resolved set serves the slot lookups in this method, while the move itself gets
    // weaponSet as it was passed in.
    const int32_t set = equipment->ResolveWeaponSet(weaponSet);
    const int32_t kind = item.GetBaseItemColumn(BaseItemColumn::Type, 0);
    if (kind == AmmunitionKind && !IsItemLockedInPlace(item))
    {
        // A launcher that shoots something else cannot stay with this ammunition.
        CCItem* mainHand = equipment->GetItemInSlot(Equipment::MainHand, set);
        CCItem* offHand = equipment->GetItemInSlot(Equipment::OffHand, set);
        // With ammunition of base item 20, a main hand whose ammo column says 20 stays; one that
        // says 25, or 0 for none, goes to the backpack together with the off hand.
        if (mainHand && AmmunitionBaseItemOf(*mainHand) != static_cast<int32_t>(item.GetBaseItem()))
        {
            MoveItemToBackpack(*mainHand);
            if (offHand)
                MoveItemToBackpack(*offHand);
        }
    }
    // Default ammunition has to leave the slot before the move, since MoveItemToBackpack does not
    // shift it and the loop over displaced items skips it.
    if (slot == Equipment::Ammunition && !item.IsDefaultAmmo())
        DestroyDefaultAmmunition(set);
    ItemTransferResult result = slot == Equipment::NoSlot ? MoveItemTo(item, *equipment)
                                                          : MoveItem(item, *equipment, EquipmentPlace(slot, weaponSet));
    const bool equipped = result.Succeeded();
    Inventory* inventory = GetInventory();
    // Displaced items (and an item that lay nowhere and was refused) go to the backpack, whatever
    // room it has; default ammunition lives only in its slot.
    for (std::unique_ptr<CCItem>& left : result.TakeItems())
    {
        if (!left || left->IsDefaultAmmo() || !inventory)
            continue;
        ScopedItemTransferFlags anyRoom(ItemTransferFlags::IgnoreCapacity);
        inventory->AddItem(std::move(left));
    }
    // Kinds 2, 3 and 5 send the ammunition of the same weapon set to the backpack, unless it is
    // locked in place.
    if (equipped)
    {
        if (kind == 2 || kind == 3 || kind == 5)
            if (CCItem* ammunition = equipment->GetItemInSlot(Equipment::Ammunition, set);
                ammunition && !IsItemLockedInPlace(*ammunition))
                MoveItemToBackpack(*ammunition);
        if (IsInParty())
            ItemInterfaceServices::Get().ReportEquipmentChange(GetId(), EquippedGameEvent, result);
    }
    // The style is settled after displaced items and ammunition have moved, so it reflects the
    // final contents of the slots.
    if (!IsLoadingFromSave())
        RefreshWeaponStyle();
    return equipped;
}

// An item already in the inventory, or locked in its equipment slot, gives a default-constructed
// result: nothing moves and no game event is reported.
ItemTransferResult CCCreature::MoveItemToBackpack(CCItem& item)
{
    Inventory* inventory = GetInventory();
    if (!inventory)
        return ItemTransferResult::Failure(ItemTransferResult::NoLocation);
    if (item.GetLocation() == inventory)
        return ItemTransferResult();
    ScopedItemTransferFlags flags(ItemTransferFlags::ToBackpack);
    Equipment* equipment = GetEquipment();
    const bool fromEquipment = equipment && equipment->ContainsItem(item);
    // Slot and weapon set are read before the move, because afterwards the equipment no longer
    // holds the item and could not tell them.
    const ItemLocationDescriptor from = fromEquipment ? equipment->GetItemDescriptor(item) : ItemLocationDescriptor();
    if (fromEquipment && IsItemLockedInPlace(item))
        return ItemTransferResult();
    const bool ammunition = fromEquipment && from.slot == Equipment::Ammunition;
    ItemTransferResult result;
    if (item.GetLocation())
    {
        // A backpack that refuses the item leaves it where it was.
        result = MoveItemTo(item, *inventory);
    }
    else
    {
        // It lay in no location: the backpack takes it over, or it stays out of every one.
        ItemTransferResult taken = ItemLocation::TakeOut(item);
        result = inventory->AddItem(taken.TakeItem());
        // Letting go of the pointers without deleting keeps the caller's reference to a refused
        // item valid. The item then belongs to no location.
        for (std::unique_ptr<CCItem>& refused : result.TakeItems())
            (void)refused.release();
    }
    // Once ordinary ammunition has left its slot, the launcher still in that set's main hand gets
    // default ammunition again, provided the slot is empty. The base item must fit 16 bits: 500 is
    // created, 0 and 70000 are not. The ammunition flag implies that equipment is not null.
    if (result.Succeeded() && ammunition)
        if (const CCItem* launcher = equipment->GetItemInSlot(Equipment::MainHand, from.weaponSet))
            if (const int32_t base = AmmunitionBaseItemOf(*launcher); base > 0 && base <= 0xFFFF &&
                                                                     !equipment->GetItemInSlot(Equipment::Ammunition, from.weaponSet))
                CreateDefaultAmmunition(static_cast<uint16_t>(base), launcher, from.weaponSet);
    // Refused moves are reported too, unlike in EquipItem, which reports only successes.
    if (IsInParty())
        ItemInterfaceServices::Get().ReportEquipmentChange(GetId(), ToBackpackGameEvent, result);
    return result;
}

// Takes ownership of the given inventory after moving the current one's items and money into it.
// Null or the inventory already in use changes nothing.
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
    // The flag still describes the old inventory at this point, so it may be cleared only after
    // this test. A shared inventory is let go without being deleted.
    if (!m_sharedInventory)
        delete current;
    m_sharedInventory = false;
}

// The creature borrows the shared inventory: the flag set at the end keeps later replacements from
// deleting it.
void CCCreature::UseSharedInventory(Inventory& shared)
{
    Inventory* current = GetInventory();
    if (current == &shared)
        return;
    if (current)
    {
        // Whatever the shared inventory cannot take stays on the creature's old inventory; an
        // inventory of the creature's own goes only once it is empty.
        ScopedItemTransferFlags flags(ItemTransferFlags::OutsideParty);
        current->TransferAllItems(shared);
        shared.GetMoney().Add(current->GetMoney().GetTotal());
        // Emptying the old purse keeps the money from existing twice if the old inventory stays in
        // use: with 300 in it, the shared one gains 300 and this one drops to 0.
        current->GetMoney().Subtract(current->GetMoney().GetTotal());
        if (!m_sharedInventory && current->GetItemCount() != 0)
        {
            QM_LOG(Warning, u"Creature %s: items that found no room stay behind as it shares an inventory",
                   GetTag().c_str());
            // Neither the inventory pointer nor the flag has changed yet, so a later call can try
            // again with the items that remained.
            return;
        }
    }
    m_inventory.SetValue(&shared);
    if (!m_sharedInventory)
        delete current;
    m_sharedInventory = true;
}

// Items and money are not carried over from the previous inventory. One the creature owned is
// deleted, a shared one is only let go.
void CCCreature::CreateOwnInventory()
{
    Inventory* previous = GetInventory();
    m_inventory.SetValue(new (std::nothrow) Inventory(GetId(), BackpackRows, BackpackColumns));
    if (!m_sharedInventory)
        delete previous;
    m_sharedInventory = false;
}

void CCCreature::OnQuickslotItemFound(uint32_t abilityId, const CCItem& item)
{
    if (CCCreatureStats* stats = GetStats())
        stats->AddAbility(static_cast<int32_t>(abilityId), AbilitySet::ItemAbility, item.GetId());
}

// The removal mode depends on whether another such item remains: RefreshOnly if so, KeepQuickSlots
// if this was the last.
void CCCreature::OnQuickslotItemGone(uint32_t abilityId, const YDBase::YDString& tag, bool anotherExists)
{
    if (CCCreatureStats* stats = GetStats())
        stats->RemoveAbility(static_cast<int32_t>(abilityId), AbilitySet::ItemAbility, tag,
                             anotherExists ? CCCreatureStats::RefreshOnly : CCCreatureStats::KeepQuickSlots);
}

namespace
{
// Lengths must agree first, then characters are compared in lower case by the current C locale:
// "Bow" equals "BOW" but not "Bows".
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

// The ability must match in every case; the tag then decides between candidates. For items tagged
// A and B with the same ability, searching "b" returns the second, while "C" returns the first as
// a fallback, or null with exactOnly. An empty tag accepts the first candidate.
CCItem* CCCreature::FindBackpackItemByAbility(uint32_t ability, const YDBase::YDString& tag, bool exactOnly) const
{
    const Inventory* inventory = GetInventory();
    if (!inventory)
        return nullptr;
    CCItem* first = nullptr;
    for (CCItem* item : inventory->GetOwnItems())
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

// Each item adds one or nothing, so the result is a number of item objects, not a sum of
// quantities.
int32_t CCCreature::CountItemsWith(const ItemLocation& location, const std::function<bool(const CCItem&)>& predicate)
{
    int32_t count = 0;
    for (const CCItem* item : location.GetOwnItems())
        count += predicate(*item) ? 1 : 0;
    return count;
}
