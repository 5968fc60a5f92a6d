#pragma once
// ItemFilter: which items an inventory or store screen lists under one of its tabs. Filters keep no
// state; a view keeps one of each kind under its key (ItemFilterKey).
//
// Slot masks are those of the base item's equippable slots: weapons 0, 2 and 16; armour 4 to 7, 15,
// 18 and 19 or the off hand alone; accessories 9 to 12. A crafting item is known by its tag, which
// carries "_im_cft" right after a three-character prefix.

#include <cstdint>

class CCItem;

enum ItemFilterKey : int32_t
{
    ItemFilterKeyAll = 0,
    ItemFilterKeyWeapons = 1,
    ItemFilterKeyArmour = 2,
    ItemFilterKeyAccessories = 3,
    ItemFilterKeyOther = 4,
    ItemFilterKeyCrafting = 5,
    ItemFilterKeyPlot = 6,
    ItemFilterKeyBuybackSellback = 7,
    ItemFilterKeyCount = 8,
};

class ItemFilter
{
public:
    virtual ~ItemFilter() = default;
    virtual bool Accepts(const CCItem& item) const = 0;

    // Whether the tag marks a crafting material: "_im_cft" first found at character 3.
    static bool IsCraftingItem(const CCItem& item);
};

class ItemFilterAll final : public ItemFilter
{
public:
    bool Accepts(const CCItem&) const override { return true; }
};

class ItemFilterWeapons final : public ItemFilter
{
public:
    bool Accepts(const CCItem& item) const override;
};

class ItemFilterArmour final : public ItemFilter
{
public:
    bool Accepts(const CCItem& item) const override;
};

class ItemFilterAccessories final : public ItemFilter
{
public:
    bool Accepts(const CCItem& item) const override;
};

// Nothing that can be worn in a slot the other tabs show, and no crafting material.
class ItemFilterOther final : public ItemFilter
{
public:
    bool Accepts(const CCItem& item) const override;
};

class ItemFilterCrafting final : public ItemFilter
{
public:
    bool Accepts(const CCItem& item) const override { return IsCraftingItem(item); }
};

class ItemFilterPlot final : public ItemFilter
{
public:
    bool Accepts(const CCItem& item) const override;
};

// The items of the current store visit: bought or sold, which can be traded back.
class ItemFilterBuybackSellback final : public ItemFilter
{
public:
    bool Accepts(const CCItem& item) const override;
};
