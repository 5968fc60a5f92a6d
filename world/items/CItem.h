#pragma once
// CItem: the base-item half of an item object: the row of the base-item table (6) it is made from,
// its model variation, tint and heraldry, the model and icon names built from them, and what the
// base-item row says about slots, size and weight. The game-object half is CCItem.
//
// Update thread only.

#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "world/items/ItemLocationDescriptor.h"

#include <cstdint>

class CItem
{
public:
    // A slot mask's answer for a slot outside 0 to 19, and the slot of an empty mask.
    static constexpr int32_t NoSlot = ItemLocationDescriptor::NoSlot;
    static constexpr int32_t SlotCount = 20;

    CItem();
    CItem(const CItem&) = default;
    CItem& operator=(const CItem&) = default;
    virtual ~CItem() = default;

    uint16_t GetBaseItem() const { return m_baseItem; }
    // Rebuilds the model and icon names for the new base item and the current variation.
    virtual void SetBaseItem(uint16_t baseItem);
    uint8_t GetModelVariation() const { return m_variation; }
    // Rebuilds the model and icon names for the current base item and the new variation.
    void SetVariation(uint8_t variation);
    void SetModelVariation(uint8_t variation) { SetVariation(variation); }
    int32_t GetTint() const { return m_tintOverride; }
    void SetTint(int32_t tint) { m_tintOverride = tint; }
    uint8_t GetHeraldry() const { return m_heraldry; }
    void SetHeraldry(uint8_t heraldry) { m_heraldry = heraldry; }
    ObjectId GetPossessorId() const { return m_possessorId; }
    void SetPossessorId(ObjectId id) { m_possessorId = id; }

    const YDBase::YDString& GetModelName() const { return m_modelName; }
    // The icon from the variation table or the template, else the base item's default icon.
    const YDBase::YDString& GetIconName() const { return m_iconName; }
    void SetIconName(const YDBase::YDString& icon) { m_iconName = icon; }

    // The names of a base item's variation: the variation table's model type, "_" and its sub
    // type, and its variation; its icon, else the base item's default icon. Variation 0 and base
    // item 0 have only the default icon.
    static void BuildModelNames(uint16_t baseItem, uint8_t variation, YDBase::YDString& modelName,
                                YDBase::YDString& iconName);
    static YDBase::YDString GetModelName(uint16_t baseItem, uint8_t variation);

    // A base-item table cell of the item's row; the fallback when missing.
    int32_t GetBaseItemColumn(uint32_t column, int32_t fallback) const;
    // Whether the base-item table has the item's row.
    bool HasBaseItemRow() const;
    // The equipment slots (bits 0 to 19) the base item fits; 0 when the table does not say.
    uint32_t GetEquippableSlots() const;
    // 1 shifted by the slot for slots 0 to 19; NoSlot for any other.
    static uint32_t GetSlotMask(int32_t slot);
    // The lowest slot of the mask, NoSlot for none.
    static int32_t GetFirstSlot(uint32_t mask);
    bool IsSlotZeroOnly() const { return GetEquippableSlots() == GetSlotMask(0); }
    // Held in both hands and marked heavy in the base-item table.
    bool IsHeavy() const;
    // The size in the inventory grid; -1 for what the table does not say.
    void GetInventorySize(int32_t& width, int32_t& height) const;

private:
    uint8_t m_flag = 0;
    ObjectId m_possessorId = InvalidObjectId;
    ItemLocationDescriptor m_descriptor;
    uint16_t m_baseItem = 0;
    uint8_t m_variation = 0;
    int32_t m_tintOverride = 0;
    uint8_t m_heraldry = 0;
    YDBase::YDString m_modelName;
    YDBase::YDString m_iconName;
};
