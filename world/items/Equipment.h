#pragma once
// Equipment: a creature's equipped items. Twenty slots (SlotItemLocation); the first three (main
// hand, off hand, ammunition) hold the active weapon set, while the weapons of the other set wait
// in that set's own EquipmentSet. Switching weapon sets exchanges the two. The equipment tells its
// creature when an item enters or leaves an equipped slot, keeps default ammunition in step with
// the launcher that is wielded, and marks itself dirty on every change.
//
// Items in the twenty slots have the equipment as their location; a stored weapon has its
// EquipmentSet. The locations own their items: what is still equipped when the equipment is
// deleted goes with it.
//
// Update thread only.

#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"
#include "world/items/DirtyFlaggable.h"
#include "world/items/ItemIterator.h"
#include "world/items/ItemLocation.h"

#include <cstdint>
#include <map>
#include <vector>

class CCCreature;
class Equipment;
class GFF4Document;
class GFF4Struct;
class GFF4StructDefinition;

// An item location made of numbered slots. Slots exist once added and an empty slot holds null;
// the count is the number of slots, empty ones included.
class SlotItemLocation : public ItemLocation
{
public:
    SlotItemLocation(ObjectId ownerId, int32_t noSlot) : ItemLocation(ownerId), m_noSlot(noSlot) {}
    ~SlotItemLocation() override;

    // Adds an empty slot unless it exists.
    void AddSlot(int32_t slot) { m_slots.emplace(slot, nullptr); }
    bool HasSlot(int32_t slot) const { return m_slots.count(slot) != 0; }
    // The possessor that hears of the slots' changes; null for none.
    void SetPossessor(ItemPossessor* possessor) { m_possessor = possessor; }
    ItemPossessor* GetPossessor() const override { return m_possessor; }
    // The slot that holds the item, the no-slot value when none does.
    int32_t GetSlotOfItem(const CCItem& item) const;
    bool ContainsItem(const CCItem& item) const { return GetSlotOfItem(item) != m_noSlot; }

    int32_t GetItemCount() const override { return static_cast<int32_t>(m_slots.size()); }
    // The item in slot `index`.
    CCItem* FindItemByIndex(int32_t index) const override;
    bool ReplacesOccupant() const override { return true; }
    bool IsSameDescriptor(const ItemLocationDescriptor& a, const ItemLocationDescriptor& b) const override
    {
        return a.slot == b.slot;
    }
    // A place is a slot that exists.
    bool CanAddItem(const CCItem& item, const ItemLocationDescriptor& place) const override;
    CCItem* GetItemAt(const ItemLocationDescriptor& place) const override { return FindItemByIndex(place.slot); }
    ItemLocationDescriptor GetItemDescriptor(const CCItem& item) const override;
    // A slot location has no preferred place.
    ItemLocationDescriptor FindFreeDescriptor(const CCItem& item) const override;
    // Ascending slots, empty ones included.
    std::unique_ptr<ItemIteratorImpl> CreateIterator() const override;
    // A save keeps the place as (slot, weapon set, 0).
    Math::Vector3f PositionFromDescriptor(const ItemLocationDescriptor& place) const override;
    ItemLocationDescriptor DescriptorFromPosition(const Math::Vector3f& position) const override;

protected:
    // Without a named slot there is no place.
    bool AcceptItem(CCItem& /*item*/) override { return false; }
    // Stores the item in the slot when the slot exists (its occupant is gone by then).
    bool InsertItemAt(CCItem& item, const ItemLocationDescriptor& place) override;
    void DetachItem(CCItem& item) override;

private:
    friend class Equipment;

    int32_t m_noSlot;
    ItemPossessor* m_possessor = nullptr;
    MapItemIteratorImpl::SlotMap m_slots;
};

// A slot location's walk: the place is the current slot.
class SlotItemIteratorImpl final : public MapItemIteratorImpl
{
public:
    using MapItemIteratorImpl::MapItemIteratorImpl;
    ItemLocationDescriptor GetDescriptor() const override;
};

// One weapon set: main hand, off hand and ammunition (slots 0 to 2).
class EquipmentSet final : public SlotItemLocation
{
public:
    explicit EquipmentSet(ObjectId ownerId);

protected:
    // The equipment hears of its stored weapons' changes.
    void OnAdded(const ItemTransferResult& result) override;
    void OnRemoved(const ItemTransferResult& result) override;

private:
    friend class Equipment;

    Equipment* m_equipment = nullptr;
    int32_t m_index = -1;
};

class Equipment final : public SmartData::SmartObject, public ItemLocation, public DirtyFlaggable
{
public:
    static constexpr int32_t SlotCount = 20;
    static constexpr int32_t WeaponSetCount = 2;
    static constexpr int32_t WeaponSlotCount = 3;
    static constexpr int32_t MainHand = 0;
    static constexpr int32_t OffHand = 1;
    static constexpr int32_t Ammunition = 2;
    static constexpr int32_t BodyArmour = 4;
    static constexpr int32_t NoSlot = ItemLocationDescriptor::NoSlot;

    explicit Equipment(CCCreature& creature);
    ~Equipment() override;

    CCCreature& GetCreature() const { return m_creature; }
    int32_t GetActiveWeaponSet() const { return m_activeWeaponSet.Value(); }
    void SetActiveWeaponSet(int32_t set) { m_activeWeaponSet.SetValue(set); }
    int32_t GetWeaponSetCount() const { return static_cast<int32_t>(m_weaponSets.size()); }
    SmartData::IntAttribute& GetActiveWeaponSetAttribute() { return m_activeWeaponSet; }
    // The set, or an empty placeholder that holds and accepts nothing for an index out of range.
    ItemLocation& GetWeaponSet(int32_t index);
    // Any index that names no weapon set (-1 among them) means the active one.
    int32_t ResolveWeaponSet(int32_t set) const;
    // The stored weapon set that is not in the slots; null for equipment with a single set.
    const ItemLocation* GetInactiveWeaponSet() const;
    bool IsSwitching() const { return m_switching; }
    // True while Load restores the saved items.
    bool IsLoading() const { return m_loading; }

    // The item in the slot of the weapon set (any invalid set: the active one); null for an empty
    // or unknown slot.
    CCItem* GetItemInSlot(int32_t slot, int32_t set = -1) const;
    // Puts an item that lies in no location into an empty slot without asking the creature (a
    // creature's own template and test set-ups); refused, the item back in the result's list, for
    // an occupied or unknown slot.
    ItemTransferResult PutItem(std::unique_ptr<CCItem> item, int32_t slot, int32_t set);
    // Stores the active weapons in the active set and brings the target set's weapons into the
    // slots through the creature's equip; a weapon that cannot be equipped goes to the creature's
    // inventory. Nothing for the active set or an index out of range.
    void SwitchWeaponSet(int32_t target);
    // Appends the ids of the stored weapons of both sets, slot by slot, set 0 first; the items in
    // the twenty slots are not included.
    void CollectItemIds(std::vector<ObjectId>& out) const;
    bool ContainsItem(const CCItem& item) const;

    // --- ItemLocation ---
    int32_t GetItemCount() const override { return m_slots.GetItemCount(); }
    CCItem* FindItemByIndex(int32_t index) const override { return m_slots.FindItemByIndex(index); }
    ItemPossessor* GetPossessor() const override;
    bool ReplacesOccupant() const override { return true; }
    // Same slot, and the same weapon set once -1 is read as the active one.
    bool IsSameDescriptor(const ItemLocationDescriptor& a, const ItemLocationDescriptor& b) const override;
    // The creature decides, for a slot that exists in the weapon set named.
    bool CanAddItem(const CCItem& item, const ItemLocationDescriptor& place) const override;
    CCItem* GetItemAt(const ItemLocationDescriptor& place) const override;
    // The slot and the weapon set; an item of the twenty slots names the active set.
    ItemLocationDescriptor GetItemDescriptor(const CCItem& item) const override;
    // The first slot the creature lets the item into, over an occupant that may be replaced; an
    // irremovable two-handed weapon in the main hand keeps the off hand closed too.
    ItemLocationDescriptor FindFreeDescriptor(const CCItem& item) const override;
    // The twenty slots, then set 0's slots, then set 1's, empty slots included.
    std::unique_ptr<ItemIteratorImpl> CreateIterator() const override;
    Math::Vector3f PositionFromDescriptor(const ItemLocationDescriptor& place) const override
    {
        return m_slots.PositionFromDescriptor(place);
    }
    ItemLocationDescriptor DescriptorFromPosition(const Math::Vector3f& position) const override
    {
        return m_slots.DescriptorFromPosition(position);
    }
    // The stored weapons go too before the saved items come back.
    void LoadItems(const GFF4Struct& data, uint32_t field) override;

    // --- save: the active weapon set (16218) and the "ITL1" list of every item (16219) ---
    static void DeclareSaveFields(GFF4StructDefinition& definition, GFF4Document& document);
    void Save(GFF4Struct& data) const;
    // The weapon set first, so that each item goes back into the set it was saved in. An item
    // whose saved place does not exist goes to the creature's backpack.
    void Load(const GFF4Struct& data);

protected:
    bool AcceptItem(CCItem& /*item*/) override { return false; }
    // Into the twenty slots for the active set, else into the named set.
    bool InsertItemAt(CCItem& item, const ItemLocationDescriptor& place) override;
    void DetachItem(CCItem& item) override;
    // The creature hears of what entered or left the active slots; launchers keep their default
    // ammunition in step.
    void OnAdded(const ItemTransferResult& result) override;
    void OnRemoved(const ItemTransferResult& result) override;
    void OnItemRefused(std::unique_ptr<CCItem> item, const ItemLocationDescriptor& place) override;

private:
    friend class EquipmentSet;

    // A launcher asks the creature for default ammunition unless its own lies in the set's slot 2.
    void KeepDefaultAmmunition(const CCItem& item, int32_t set);
    void OnStoredWeaponChanged(const ItemTransferResult& result, const EquipmentSet& weapons, bool added);
    EquipmentSet* FindWeaponSet(int32_t set);
    const EquipmentSet* FindWeaponSet(int32_t set) const;
    // The location that holds the place's slot: the twenty slots or a stored set; null when the
    // slot does not exist there.
    const SlotItemLocation* ContainerOf(const ItemLocationDescriptor& place) const;
    // The "ammo" base item of the item's base item, 0 for none.
    static int32_t AmmunitionOf(const CCItem& item);

    CCCreature& m_creature;
    SmartData::IntAttribute m_activeWeaponSet{0};
    SlotItemLocation m_slots;
    std::vector<std::unique_ptr<EquipmentSet>> m_weaponSets;
    SlotItemLocation m_placeholder;
    bool m_switching = false;
    bool m_loading = false;
};
