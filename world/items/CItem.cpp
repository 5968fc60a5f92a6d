/*
 * Turns a base item number and a variation into model and icon names, and answers slot, size and
 * weight questions from the base-item table. The setters hand their new value to the static
 * BuildModelNames, which writes straight into the stored names, and then record it. Table facts
 * are not cached: each question reads the row of the current base item again through ItemRules.
 */
#include "world/items/CItem.h"

#include "world/items/ItemRules.h"

namespace
{
// Columns of a variation table.
constexpr uint32_t ModelTypeColumn = Crc32Wide(u"modeltype");
constexpr uint32_t ModelSubTypeColumn = Crc32Wide(u"modelsubtype");
constexpr uint32_t ModelVariationColumn = Crc32Wide(u"modelvariation");
constexpr uint32_t IconNameColumn = Crc32Wide(u"iconname");

// A cell as text, whether the table keeps it as text or as a number; false when missing.
bool VariationCellText(int32_t table, int32_t row, uint32_t column, YDBase::YDString& out)
{
    const ItemRules& rules = ItemRules::Get();
    if (rules.GetString(table, row, column, out))
        return true;
    int32_t number = 0;
    if (!rules.GetInt(table, row, column, number))
        return false;
    out.Format(u"%d", number);
    return true;
}
}

CItem::CItem() = default;

void CItem::SetBaseItem(uint16_t baseItem)
{
    BuildModelNames(baseItem, m_variation, m_modelName, m_iconName);
    m_baseItem = baseItem;
}

void CItem::SetVariation(uint8_t variation)
{
    BuildModelNames(m_baseItem, variation, m_modelName, m_iconName);
    m_variation = variation;
}

void CItem::BuildModelNames(uint16_t baseItem, uint8_t variation, YDBase::YDString& modelName,
                            YDBase::YDString& iconName)
{
    const ItemRules& rules = ItemRules::Get();
    int32_t table = 0;
    // Base item 0 and variation 0 skip the variation table, so the model name stays as the caller
    // passed it.
    if (variation != 0 && baseItem != 0 &&
        rules.GetInt(ItemRules::BaseItemTable, baseItem, BaseItemColumn::VariationTable, table))
    {
        YDBase::YDString text;
        // A model type "abc", a sub type 2 and a variation 1 give "abc_21"; no separator stands
        // between the last two.
        if (rules.GetString(table, variation, ModelTypeColumn, text))
            modelName = text;
        if (VariationCellText(table, variation, ModelSubTypeColumn, text))
            modelName += u"_" + text;
        if (VariationCellText(table, variation, ModelVariationColumn, text))
            modelName += text;
        if (rules.GetString(table, variation, IconNameColumn, text))
            iconName = text;
    }
    // An icon already in the output, such as one set through SetIconName, survives when the
    // variation names none.
    if (iconName.IsEmpty())
        iconName = rules.StringOr(ItemRules::BaseItemTable, baseItem, BaseItemColumn::DefaultIcon);
}

YDBase::YDString CItem::GetModelName(uint16_t baseItem, uint8_t variation)
{
    YDBase::YDString model;
    YDBase::YDString icon;
    BuildModelNames(baseItem, variation, model, icon);
    return model;
}

int32_t CItem::GetBaseItemColumn(uint32_t column, int32_t fallback) const
{
    return ItemRules::Get().IntOr(ItemRules::BaseItemTable, m_baseItem, column, fallback);
}

bool CItem::HasBaseItemRow() const
{
    return ItemRules::Get().HasRow(ItemRules::BaseItemTable, m_baseItem);
}

uint32_t CItem::GetEquippableSlots() const
{
    return static_cast<uint32_t>(GetBaseItemColumn(BaseItemColumn::EquippableSlots, 0));
}

uint32_t CItem::GetSlotMask(int32_t slot)
{
    return slot >= 0 && slot < SlotCount ? 1u << slot : static_cast<uint32_t>(NoSlot);
}

int32_t CItem::GetFirstSlot(uint32_t mask)
{
    // Bits from 20 up are not looked at, so a mask of only those counts as empty; 0b1100 gives
    // slot 2.
    for (int32_t slot = 0; slot < SlotCount; ++slot)
        if (mask & (1u << slot))
            return slot;
    return NoSlot;
}

bool CItem::IsHeavy() const
{
    // The mask must be exactly 3, slots 0 and 1: a base item that fits just one of them, or a
    // further slot too, is not heavy.
    return GetEquippableSlots() == (GetSlotMask(0) | GetSlotMask(1)) && GetBaseItemColumn(BaseItemColumn::IsHeavy, 0) != 0;
}

void CItem::GetInventorySize(int32_t& width, int32_t& height) const
{
    width = GetBaseItemColumn(BaseItemColumn::InvSlotWidth, -1);
    height = GetBaseItemColumn(BaseItemColumn::InvSlotHeight, -1);
}
