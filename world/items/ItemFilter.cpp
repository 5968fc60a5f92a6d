#include "world/items/ItemFilter.h"

#include "world/items/CCItem.h"

#include <string_view>

namespace
{
constexpr uint32_t WeaponSlotMask = 0x10005u;
constexpr uint32_t ArmourSlotMask = 0xC80F0u;
constexpr uint32_t OffHandOnlyMask = 0x2u;
constexpr uint32_t AccessorySlotMask = 0x1E00u;
// Every slot the weapon, armour and accessory tabs show, the off hand with them.
constexpr uint32_t ShownSlotMask = 0xD9EF7u;
constexpr size_t CraftingMarkPosition = 3;
}

bool ItemFilter::IsCraftingItem(const CCItem& item)
{
    // A copy of the mark beginning before character 3 would overlap this one where the two
    // disagree, so a mark at 3 is always the first: one comparison, not a search of the tag.
    static constexpr std::u16string_view Mark = u"_im_cft";
    const YDBase::YDString& tag = item.GetTag();
    return tag.Length() >= CraftingMarkPosition + Mark.size() &&
           std::u16string_view(tag.c_str() + CraftingMarkPosition, Mark.size()) == Mark;
}

bool ItemFilterWeapons::Accepts(const CCItem& item) const
{
    return (item.GetEquippableSlots() & WeaponSlotMask) != 0;
}

bool ItemFilterArmour::Accepts(const CCItem& item) const
{
    const uint32_t slots = item.GetEquippableSlots();
    return (slots & ArmourSlotMask) != 0 || slots == OffHandOnlyMask;
}

bool ItemFilterAccessories::Accepts(const CCItem& item) const
{
    return (item.GetEquippableSlots() & AccessorySlotMask) != 0;
}

bool ItemFilterOther::Accepts(const CCItem& item) const
{
    return (item.GetEquippableSlots() & ShownSlotMask) == 0 && !IsCraftingItem(item);
}

bool ItemFilterPlot::Accepts(const CCItem& item) const
{
    return item.IsPlot();
}

bool ItemFilterBuybackSellback::Accepts(const CCItem& item) const
{
    return item.GetStoreFlag() != 0;
}
