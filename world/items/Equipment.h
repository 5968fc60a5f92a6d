#pragma once
// Equipment: a creature's equipped items. 20 slots; the first three (main hand, off hand,
// ammunition) exist once per weapon set and address the active set. The equipment owns its items:
// items still equipped when it is deleted go with it.
//
// Items are enumerated as a location in slot order of the active set, then the weapon slots of the
// other sets.
//
// Update thread only.

#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"
#include "world/items/ItemLocation.h"

#include <array>
#include <cstdint>

class CCCreature;
class GFF4Document;
class GFF4Struct;
class GFF4StructDefinition;

class Equipment final : public SmartData::SmartObject, public ItemLocation
{
public:
    static constexpr int32_t SlotCount = 20;
    static constexpr int32_t WeaponSetCount = 2;
    static constexpr int32_t WeaponSlotCount = 3;
    static constexpr int32_t MainHand = 0;
    static constexpr int32_t OffHand = 1;
    static constexpr int32_t Ammunition = 2;
    static constexpr int32_t BodyArmour = 4;

    explicit Equipment(CCCreature& creature);
    ~Equipment() override;

    CCCreature& GetCreature() const { return m_creature; }
    int32_t GetActiveWeaponSet() const { return m_activeWeaponSet.Value(); }
    void SetActiveWeaponSet(int32_t set) { m_activeWeaponSet.SetValue(set); }
    int32_t GetWeaponSetCount() const { return WeaponSetCount; }
    SmartData::IntAttribute& GetActiveWeaponSetAttribute() { return m_activeWeaponSet; }

    // The item in the slot; `set` selects the weapon set of slots 0 to 2 (out of range: the active
    // set). Null for an empty or unknown slot.
    CCItem* GetItemInSlot(int32_t slot, int32_t set = -1) const;
    // The slot and weapon set of an equipped item; false when it is not here.
    bool FindItemSlot(const CCItem& item, int32_t& slot, int32_t& set) const;
    // Puts an item that lies in no location into an empty slot; refused (the item back in the
    // result's list) for an occupied or unknown slot.
    ItemTransferResult PutItem(std::unique_ptr<CCItem> item, int32_t slot, int32_t set);

    // A place is a slot and a weapon set; items outside the weapon slots, and those of the active
    // set, name the active set.
    ItemLocationDescriptor GetItemDescriptor(const CCItem& item) const override;
    // A save keeps the place as (slot, weapon set, 0).
    Math::Vector3f PositionFromDescriptor(const ItemLocationDescriptor& place) const override;
    ItemLocationDescriptor DescriptorFromPosition(const Math::Vector3f& position) const override;
    ItemTransferResult AddItemAt(std::unique_ptr<CCItem> item, const ItemLocationDescriptor& place) override;

    // --- save: the active weapon set (16218) and the "ITL1" list of every item (16219) ---
    static void DeclareSaveFields(GFF4StructDefinition& definition, GFF4Document& document);
    void Save(GFF4Struct& data) const;
    // The weapon set first, so that each item goes back into the set it was saved in.
    void Load(const GFF4Struct& data);

    int32_t GetItemCount() const override;
    CCItem* FindItemByIndex(int32_t index) const override;
    ItemPossessor* GetPossessor() const override;

protected:
    bool AcceptItem(CCItem& item) override;
    void DetachItem(CCItem& item) override;

private:
    CCItem** SlotEntry(int32_t slot, int32_t set);
    int32_t ResolveSet(int32_t set) const;

    CCCreature& m_creature;
    SmartData::IntAttribute m_activeWeaponSet{0};
    std::array<std::array<CCItem*, WeaponSlotCount>, WeaponSetCount> m_weaponSets{};
    std::array<CCItem*, SlotCount> m_slots{};
    // Where AcceptItem puts the item that PutItem passes on.
    int32_t m_pendingSlot = -1;
    int32_t m_pendingSet = -1;
};
