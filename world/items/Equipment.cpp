/*
 * Routes each place, a slot and a weapon set, to the container that holds it. The active set's
 * index means the twenty worn slots; the other index means that set's own small container. The
 * overrides of ItemLocation check, store and detach items by this routing, and the added and
 * removed hooks then tell the creature, adjust default ammunition and set the dirty mark. A weapon
 * switch moves items between the containers before it changes the active index, while a load sets
 * the index before it restores the items.
 */
#include "world/items/Equipment.h"

#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/items/CCItem.h"
#include "world/items/Inventory.h"
#include "world/items/ItemTransferFlags.h"
#include "world/objects/CCCreature.h"

namespace
{
// These ids name the fields in saved data: with a changed number, Load would pass over the field
// in existing saves.
constexpr uint32_t ActiveWeaponSetField = 16218;
constexpr uint32_t ItemsField = 16219;

// Without a set the place carries -1, which ResolveWeaponSet reads as the active set.
ItemLocationDescriptor SlotPlace(int32_t slot, int32_t set = -1)
{
    ItemLocationDescriptor place;
    place.slot = slot;
    place.weaponSet = set;
    return place;
}
}

// --- SlotItemLocation ------------------------------------------------------------------------------

SlotItemLocation::~SlotItemLocation()
{
    // The slot is emptied before the item's location is cleared and the item deleted, so a lookup
    // made on the way finds no dying item.
    for (auto& [slot, item] : m_slots)
    {
        CCItem* held = item;
        item = nullptr;
        if (!held)
            continue;
        SetItemLocation(*held, nullptr);
        delete held;
    }
}

// Compares addresses, not contents: two items of the same kind are told apart.
int32_t SlotItemLocation::GetSlotOfItem(const CCItem& item) const
{
    for (const auto& [slot, held] : m_slots)
        if (held == &item)
            return slot;
    return m_noSlot;
}

CCItem* SlotItemLocation::FindItemByIndex(int32_t index) const
{
    const auto it = m_slots.find(index);
    return it != m_slots.end() ? it->second : nullptr;
}

bool SlotItemLocation::CanAddItem(const CCItem& /*item*/, const ItemLocationDescriptor& place) const
{
    // An add that names no existing slot would store nothing while reporting success.
    return HasSlot(place.slot);
}

ItemLocationDescriptor SlotItemLocation::GetItemDescriptor(const CCItem& item) const
{
    return SlotPlace(GetSlotOfItem(item));
}

ItemLocationDescriptor SlotItemLocation::FindFreeDescriptor(const CCItem& /*item*/) const
{
    return SlotPlace(ItemLocationDescriptor::NoSlot);
}

std::unique_ptr<ItemIteratorImpl> SlotItemLocation::CreateIterator() const
{
    return std::make_unique<SlotItemIteratorImpl>(m_slots);
}

Math::Vector3f SlotItemLocation::PositionFromDescriptor(const ItemLocationDescriptor& place) const
{
    // The cast through unsigned turns a set of -1 into 4294967295, which a float rounds to
    // 4294967296. Small numbers such as slot 4 stay exact.
    return Math::Vector3f(static_cast<float>(static_cast<uint32_t>(place.slot)),
                          static_cast<float>(static_cast<uint32_t>(place.weaponSet)), 0.0f);
}

ItemLocationDescriptor SlotItemLocation::DescriptorFromPosition(const Math::Vector3f& position) const
{
    // Reads back what PositionFromDescriptor wrote: x is the slot, y the weapon set, and z is
    // ignored.
    return SlotPlace(SavedPlaceWord(position.x, ItemLocationDescriptor::NoSlot), SavedPlaceWord(position.y, -1));
}

bool SlotItemLocation::InsertItemAt(CCItem& item, const ItemLocationDescriptor& place)
{
    const auto it = m_slots.find(place.slot);
    if (it == m_slots.end())
        return false;
    // Overwrites the pointer without freeing anything, so an occupant has to be out of the slot by
    // now.
    it->second = &item;
    return true;
}

void SlotItemLocation::DetachItem(CCItem& item)
{
    const int32_t slot = GetSlotOfItem(item);
    // Writes null and keeps the key, because HasSlot must go on finding the slot. An item that is
    // not here changes nothing, which Equipment::DetachItem relies on.
    if (slot != m_noSlot)
        m_slots[slot] = nullptr;
}

ItemLocationDescriptor SlotItemIteratorImpl::GetDescriptor() const
{
    return SlotPlace(GetSlotKey());
}

EquipmentSet::EquipmentSet(ObjectId ownerId) : SlotItemLocation(ownerId, ItemLocationDescriptor::NoSlot)
{
    for (int32_t slot = 0; slot < Equipment::WeaponSlotCount; ++slot)
        AddSlot(slot);
}

// The link is null until the equipment sets it, and again while the equipment is being destroyed;
// the set reports nothing then.
void EquipmentSet::OnAdded(const ItemTransferResult& result)
{
    if (m_equipment)
        m_equipment->OnStoredWeaponChanged(result, *this, true);
}

void EquipmentSet::OnRemoved(const ItemTransferResult& result)
{
    if (m_equipment)
        m_equipment->OnStoredWeaponChanged(result, *this, false);
}

// --- the walk over the whole equipment -------------------------------------------------------------

namespace
{
// Joins three slot walks into one. The first part that is still valid is the current one, so when
// it runs out the next takes over without an extra step. With 20 worn slots and two sets of 3 the
// walk has 26 places. An empty slot is a place too, so a null item does not mean the end; IsValid
// does.
class EquipmentItemIteratorImpl final : public ItemIteratorImpl
{
public:
    // A missing set is walked as the shared empty map, which has no valid place and is passed
    // over.
    EquipmentItemIteratorImpl(const MapItemIteratorImpl::SlotMap& slots, const MapItemIteratorImpl::SlotMap* set0,
                              const MapItemIteratorImpl::SlotMap* set1)
        : m_slots(slots), m_set0(set0 ? *set0 : m_none), m_set1(set1 ? *set1 : m_none)
    {
    }
    bool IsValid() const override { return Current() != nullptr; }
    CCItem* GetItem() const override
    {
        const SlotItemIteratorImpl* current = Current();
        return current ? current->GetItem() : nullptr;
    }
    void Next() override
    {
        if (SlotItemIteratorImpl* current = Current())
            current->Next();
    }
    // The walk only goes forward.
    void Previous() override {}
    ItemLocationDescriptor GetDescriptor() const override
    {
        ItemLocationDescriptor place;
        const SlotItemIteratorImpl* current = Current();
        if (!current)
            return place;
        place.slot = current->GetSlotKey();
        // The address of the current part tells the set. Worn slots give -1, which stands for
        // whichever set is active.
        place.weaponSet = current == &m_slots ? -1 : current == &m_set0 ? 0 : 1;
        return place;
    }

private:
    SlotItemIteratorImpl* Current() const
    {
        for (SlotItemIteratorImpl* part : {&m_slots, &m_set0, &m_set1})
            if (part->IsValid())
                return part;
        return nullptr;
    }

    static inline const MapItemIteratorImpl::SlotMap m_none{};
    // The parts are mutable because Current is const, for the reading methods, yet must hand Next
    // a part it can advance.
    mutable SlotItemIteratorImpl m_slots;
    mutable SlotItemIteratorImpl m_set0;
    mutable SlotItemIteratorImpl m_set1;
};
}

// --- Equipment ---------------------------------------------------------------------------------------

Equipment::Equipment(CCCreature& creature)
    : ItemLocation(creature.GetId()), m_creature(creature), m_slots(creature.GetId(), NoSlot),
      m_placeholder(InvalidObjectId, NoSlot)
{
    DeclareAttribute(u"ActiveWeaponSet", m_activeWeaponSet);
    for (int32_t slot = 0; slot < SlotCount; ++slot)
        m_slots.AddSlot(slot);
    for (int32_t set = 0; set < WeaponSetCount; ++set)
    {
        auto weapons = std::make_unique<EquipmentSet>(creature.GetId());
        weapons->m_equipment = this;
        // Has to equal the set's position in m_weaponSets: FindWeaponSet looks up by position,
        // while the ammunition calls for stored weapons pass this number.
        weapons->m_index = set;
        weapons->SetPossessor(&creature);
        m_weaponSets.push_back(std::move(weapons));
    }
}

Equipment::~Equipment()
{
    // The items of the twenty slots name the equipment as their location: they leave it while it
    // is still whole.
    for (auto& [slot, item] : m_slots.m_slots)
    {
        CCItem* held = item;
        // With its entries null, the slot container's own destructor finds nothing to delete a
        // second time.
        item = nullptr;
        if (!held)
            continue;
        SetItemLocation(*held, nullptr);
        delete held;
    }
    // The sets delete their weapons after this body, when the members go. With the link cut, their
    // hooks cannot reach an equipment that is already half gone.
    for (auto& weapons : m_weaponSets)
        weapons->m_equipment = nullptr;
}

// With two sets and set 1 active, 0 gives 0, 1 gives 1, and both -1 and 7 give 1.
int32_t Equipment::ResolveWeaponSet(int32_t set) const
{
    if (set >= 0 && set < GetWeaponSetCount())
        return set;
    return GetActiveWeaponSet();
}

// Unlike ResolveWeaponSet this does not fall back to the active set: an index out of range gives
// null.
EquipmentSet* Equipment::FindWeaponSet(int32_t set)
{
    return set >= 0 && set < GetWeaponSetCount() ? m_weaponSets[static_cast<size_t>(set)].get() : nullptr;
}

const EquipmentSet* Equipment::FindWeaponSet(int32_t set) const
{
    return set >= 0 && set < GetWeaponSetCount() ? m_weaponSets[static_cast<size_t>(set)].get() : nullptr;
}

const ItemLocation* Equipment::GetInactiveWeaponSet() const
{
    if (GetWeaponSetCount() < 2)
        return nullptr;
    return FindWeaponSet(GetActiveWeaponSet() == 0 ? 1 : 0);
}

ItemLocation& Equipment::GetWeaponSet(int32_t index)
{
    SlotItemLocation* set = FindWeaponSet(index);
    return set ? *set : m_placeholder;
}

// The active set's own container is bypassed, since its weapons are worn. With set 0 active, slot
// 5 of set -1 is found in the twenty slots, slot 1 of set 1 in that set's container, and slot 5 of
// set 1 gives null because a stored set ends at slot 2.
const SlotItemLocation* Equipment::ContainerOf(const ItemLocationDescriptor& place) const
{
    const int32_t set = ResolveWeaponSet(place.weaponSet);
    const SlotItemLocation* container = set == GetActiveWeaponSet() ? &m_slots : FindWeaponSet(set);
    if (!container)
        container = &m_placeholder;
    return container->HasSlot(place.slot) ? container : nullptr;
}

CCItem* Equipment::GetItemInSlot(int32_t slot, int32_t set) const
{
    return GetItemAt(SlotPlace(slot, set));
}

ItemTransferResult Equipment::PutItem(std::unique_ptr<CCItem> item, int32_t slot, int32_t set)
{
    const ItemLocationDescriptor place = SlotPlace(slot, set);
    // CanAddItem looks for an occupant only during a load, so the test for an empty slot is made
    // here.
    if (!ContainerOf(place) || GetItemAt(place))
    {
        ItemTransferResult refused = ItemTransferResult::Failure(ItemTransferResult::LocationFull);
        refused.AddItem(std::move(item));
        return refused;
    }
    ScopedItemTransferFlags placing(ItemTransferFlags::Forced);
    return AddItemAt(std::move(item), place);
}

bool Equipment::ContainsItem(const CCItem& item) const
{
    if (m_slots.ContainsItem(item))
        return true;
    for (const auto& weapons : m_weaponSets)
        if (weapons->ContainsItem(item))
            return true;
    return false;
}

ItemPossessor* Equipment::GetPossessor() const
{
    return &m_creature;
}

// With set 1 active, slot 0 of set -1 equals slot 0 of set 1 but not slot 0 of set 0. Only -1 is
// translated; another number that names no set matches just itself.
bool Equipment::IsSameDescriptor(const ItemLocationDescriptor& a, const ItemLocationDescriptor& b) const
{
    if (a.slot != b.slot)
        return false;
    const int32_t active = GetActiveWeaponSet();
    return a.weaponSet == b.weaponSet || (a.weaponSet == -1 && b.weaponSet == active) ||
           (b.weaponSet == -1 && a.weaponSet == active);
}

bool Equipment::CanAddItem(const CCItem& item, const ItemLocationDescriptor& place) const
{
    // A slot past the twenty, or past the three of a stored set, holds nothing.
    if (!ContainerOf(place))
        return false;
    // A save gives back what the creature wore: the equip rules were asked when it was put on. A
    // place given twice keeps its first item.
    if (m_loading)
        return GetItemAt(place) == nullptr;
    return m_creature.CanEquipInSlot(item, place.slot, nullptr);
}

CCItem* Equipment::GetItemAt(const ItemLocationDescriptor& place) const
{
    const int32_t set = ResolveWeaponSet(place.weaponSet);
    // For the active index only the worn slots are read. A weapon lying in the active set's own
    // container, as happens during a switch, is not seen from here.
    if (set == GetActiveWeaponSet())
        return m_slots.FindItemByIndex(place.slot);
    const SlotItemLocation* weapons = FindWeaponSet(set);
    return weapons ? weapons->FindItemByIndex(place.slot) : nullptr;
}

// Worn slots are searched first, then both stored sets. An item found nowhere gives the no-slot
// value with set -1.
ItemLocationDescriptor Equipment::GetItemDescriptor(const CCItem& item) const
{
    const int32_t slot = m_slots.GetSlotOfItem(item);
    if (slot != NoSlot)
        return SlotPlace(slot, GetActiveWeaponSet());
    for (int32_t set = 0; set < GetWeaponSetCount(); ++set)
    {
        const int32_t stored = m_weaponSets[static_cast<size_t>(set)]->GetSlotOfItem(item);
        if (stored != NoSlot)
            return SlotPlace(stored, set);
    }
    return SlotPlace(NoSlot);
}

ItemLocationDescriptor Equipment::FindFreeDescriptor(const CCItem& item) const
{
    // The loop header has no step because the branches advance by different amounts: a locked
    // two-handed weapon in slot 0 moves the search straight to slot 2.
    for (int32_t slot = 0; slot < SlotCount;)
    {
        const CCItem* occupant = m_slots.FindItemByIndex(slot);
        if (occupant && occupant->IsIrremovable())
        {
            // A two-handed weapon that stays where it is keeps the off hand too.
            slot += slot == MainHand && occupant->IsSlotZeroOnly() ? 2 : 1;
            continue;
        }
        if (m_creature.CanEquipInSlot(item, slot, nullptr))
            return SlotPlace(slot, GetActiveWeaponSet());
        ++slot;
    }
    return SlotPlace(NoSlot);
}

std::unique_ptr<ItemIteratorImpl> Equipment::CreateIterator() const
{
    const SlotItemLocation* set0 = FindWeaponSet(0);
    const SlotItemLocation* set1 = FindWeaponSet(1);
    return std::make_unique<EquipmentItemIteratorImpl>(m_slots.m_slots, set0 ? &set0->m_slots : nullptr,
                                                       set1 ? &set1->m_slots : nullptr);
}

bool Equipment::InsertItemAt(CCItem& item, const ItemLocationDescriptor& place)
{
    // This routing must match GetItemAt and ContainerOf, or an item would be stored where they do
    // not look.
    const int32_t set = ResolveWeaponSet(place.weaponSet);
    SlotItemLocation* container = set == GetActiveWeaponSet() ? &m_slots : FindWeaponSet(set);
    return container && container->InsertItemAt(item, place);
}

// Asks each container in turn, so the caller need not know where the item lies; those without it
// do nothing.
void Equipment::DetachItem(CCItem& item)
{
    m_slots.DetachItem(item);
    for (auto& weapons : m_weaponSets)
        weapons->DetachItem(item);
}

int32_t Equipment::AmmunitionOf(const CCItem& item)
{
    // The column's hash is worked out on the first call and kept for later ones.
    static const uint32_t ammoColumn = Crc32Wide(u"ammo");
    return item.GetBaseItemColumn(ammoColumn, 0);
}

void Equipment::OnAdded(const ItemTransferResult& result)
{
    CCItem* item = result.GetItem();
    const int32_t set = ResolveWeaponSet(result.GetDescriptor().weaponSet);
    if (item && set == GetActiveWeaponSet())
    {
        if (!result.IsMerged())
            m_creature.OnItemEquipped(item, result.GetDescriptor().slot);
    }
    else if (SlotItemLocation* weapons = FindWeaponSet(set); item && weapons)
    {
        // The add came in through the equipment, but the item now lies in a stored set. This makes
        // its location agree with the container that holds it.
        SetItemLocation(*item, weapons);
    }
    // Done for worn and stored items alike, and after a merge as well, with the resolved set
    // rather than a possible -1.
    if (item)
        KeepDefaultAmmunition(*item, set);
    SetDirty(true);
}

void Equipment::OnRemoved(const ItemTransferResult& result)
{
    CCItem* item = result.GetItem();
    const int32_t set = ResolveWeaponSet(result.GetDescriptor().weaponSet);
    if (item && set == GetActiveWeaponSet() && !result.IsMerged())
        m_creature.OnItemUnequipped(item, result.GetDescriptor().slot);
    // A launcher takes its set's default ammunition with it, whether it was worn or stored.
    if (item && AmmunitionOf(*item) != 0)
        m_creature.DestroyDefaultAmmunition(set);
    SetDirty(true);
}

void Equipment::KeepDefaultAmmunition(const CCItem& item, int32_t set)
{
    const int32_t ammunition = AmmunitionOf(item);
    // The creature takes a 16-bit base item: 65535 still fits, while 65536 would be cut to 0 by
    // the cast below.
    if (ammunition <= 0 || ammunition > 0xFFFF)
        return;
    // If the launcher names base item 30 and slot 2 of the set holds an item of base item 30,
    // nothing happens. An empty slot, or one with base item 31, makes the creature create the
    // default.
    const CCItem* loaded = GetItemAt(SlotPlace(Ammunition, set));
    if (!loaded || loaded->GetBaseItem() != ammunition)
        m_creature.CreateDefaultAmmunition(static_cast<uint16_t>(ammunition), &item, set);
}

// A stored weapon is not worn, so the creature's equipped and unequipped calls are left out; just
// the ammunition and the dirty mark follow the change.
void Equipment::OnStoredWeaponChanged(const ItemTransferResult& result, const EquipmentSet& weapons, bool added)
{
    CCItem* item = result.GetItem();
    if (item)
    {
        if (added)
            KeepDefaultAmmunition(*item, weapons.m_index);
        else if (AmmunitionOf(*item) != 0)
            m_creature.DestroyDefaultAmmunition(weapons.m_index);
    }
    SetDirty(true);
}

// The order matters: worn weapons go into the old set's container, the target's weapons come into
// the slots, and only then does the active index change. With set 0 active and 1 wanted, a sword
// in slot 0 moves to set 0's container, a bow from set 1 takes slot 0, and the index becomes 1.
// Changing the index first would make the lookup of the old set's container find the target's.
void Equipment::SwitchWeaponSet(int32_t target)
{
    // Past this test the target names an existing set, which the dereference below needs. If it
    // were the active set, stored and wanted would be one container.
    if (target < 0 || target >= GetWeaponSetCount() || target == GetActiveWeaponSet())
        return;
    m_switching = true;
    {
        // The weapons only change places: no scripts hear of it and no default ammunition comes
        // or goes.
        ScopedItemTransferFlags switching(ItemTransferFlags::Silent | ItemTransferFlags::KeepDefaultAmmunition);
        SlotItemLocation& stored = *FindWeaponSet(GetActiveWeaponSet());
        SlotItemLocation& wanted = *FindWeaponSet(target);
        // Only the keys of the wanted set are used here: they are the weapon slots to clear.
        for (const auto& [slot, unused] : wanted.m_slots)
        {
            CCItem* active = m_slots.FindItemByIndex(slot);
            if (!active)
                continue;
            ItemTransferResult taken = TakeOut(*active);
            if (std::unique_ptr<CCItem> weapon = taken.TakeItem())
            {
                // Added to the container itself, not through the equipment, where the still active
                // index would lead back to the worn slots.
                ItemTransferResult kept = stored.AddItemAt(std::move(weapon), SlotPlace(slot));
                // A slot of the stored set that cannot take it is no place to lose it.
                for (std::unique_ptr<CCItem>& left : kept.TakeItems())
                    if (Inventory* inventory = m_creature.GetInventory())
                        inventory->AddItem(std::move(left));
            }
        }
        // Detaching a weapon nulls its entry and keeps the key, so the map can be walked while it
        // is being emptied.
        for (const auto& [slot, unused] : wanted.m_slots)
        {
            CCItem* weapon = wanted.FindItemByIndex(slot);
            if (!weapon || m_creature.EquipItem(*weapon, slot, -1))
                continue;
            if (Inventory* inventory = m_creature.GetInventory())
            {
                // A weapon left in this container would be out of reach of GetItemAt once the
                // target set is active, so it goes to the inventory even when that is full.
                ScopedItemTransferFlags anyRoom(ItemTransferFlags::IgnoreCapacity);
                MoveItemTo(*weapon, *inventory);
            }
        }
    }
    // Cleared before the index changes, so whoever reacts to the new index finds the weapons moved
    // and IsSwitching false.
    m_switching = false;
    SetActiveWeaponSet(target);
}

void Equipment::CollectItemIds(std::vector<ObjectId>& out) const
{
    for (const auto& weapons : m_weaponSets)
        for (const auto& [slot, item] : weapons->m_slots)
            if (item)
                out.push_back(item->GetId());
}

void Equipment::LoadItems(const GFF4Struct& data, uint32_t field)
{
    // Returns before anything is destroyed: data without the item list leaves the stored weapons
    // as they are.
    if (data.IsEmpty() || !data.HasField(field))
        return;
    for (auto& weapons : m_weaponSets)
        weapons->DestroyAllItems();
    ItemLocation::LoadItems(data, field);
}

void Equipment::OnItemRefused(std::unique_ptr<CCItem> item, const ItemLocationDescriptor& place)
{
    if (!item)
        return;
    Inventory* inventory = m_creature.GetInventory();
    if (inventory)
    {
        // A full backpack is no reason to lose a saved item, so capacity is ignored for this add.
        ScopedItemTransferFlags anyRoom(ItemTransferFlags::IgnoreCapacity);
        ItemTransferResult kept = inventory->AddItem(std::move(item));
        if (kept.Succeeded())
        {
            QM_LOG(Warning, u"Equipment of %u: saved place (slot %d, set %d) does not exist; the item went to the backpack",
                   m_creature.GetId(), place.slot, place.weaponSet);
            return;
        }
    }
    QM_LOG(Error, u"Equipment of %u: saved place (slot %d, set %d) does not exist and no backpack takes the item; "
                  u"destroyed",
           m_creature.GetId(), place.slot, place.weaponSet);
}

// Ids and types here have to agree with what Save writes and Load reads.
void Equipment::DeclareSaveFields(GFF4StructDefinition& definition, GFF4Document& document)
{
    definition.AddField(ActiveWeaponSetField, GFF4::UInt32);
    DeclareItemListField(definition, document, ItemsField);
}

void Equipment::Save(GFF4Struct& data) const
{
    if (data.IsEmpty())
        return;
    data.SetUInt32Field(ActiveWeaponSetField, static_cast<uint32_t>(GetActiveWeaponSet()));
    SaveItems(data, ItemsField);
}

void Equipment::Load(const GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    if (data.HasField(ActiveWeaponSetField))
    {
        const uint32_t set = data.GetUInt32Field(ActiveWeaponSetField, static_cast<uint32_t>(GetActiveWeaponSet()));
        // Compared as unsigned, so one test covers both ends: with two sets 0 and 1 pass, while 2
        // and 4294967295, the unsigned form of -1, are refused.
        if (set < static_cast<uint32_t>(GetWeaponSetCount()))
            SetActiveWeaponSet(static_cast<int32_t>(set));
        else
            QM_LOG(Error, u"Equipment of %u: weapon set %u does not exist; set %d kept", m_creature.GetId(), set,
                   GetActiveWeaponSet());
    }
    // Must surround the item load: while it is set, CanAddItem skips the creature's equip rules
    // and takes an item for any existing empty place. Once it is cleared, the rules apply again.
    m_loading = true;
    LoadItems(data, ItemsField);
    m_loading = false;
}
