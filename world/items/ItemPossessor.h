#pragma once
// ItemLocation and ItemPossessor: where items can be, and the part of an object that owns items
// (a creature, a placeable, a store, the party). This is their first form: a location that counts
// its items and a possessor that names its id and its default location. Moving items between
// locations, the transfer results and the item-by-tag queries fill them later; until then a
// possessor holds nothing, so every query answers "none".
//
// Update thread only.

#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>

class CCItem;

class ItemLocation
{
public:
    virtual ~ItemLocation() = default;
    // The number of items the location holds.
    virtual int32_t GetItemCount() const { return 0; }
    // The item at the index, or null.
    virtual CCItem* FindItemByIndex(int32_t /*index*/) const { return nullptr; }
};

class ItemPossessor
{
public:
    ItemPossessor() = default;
    ItemPossessor(const ItemPossessor&) = delete;
    ItemPossessor& operator=(const ItemPossessor&) = delete;
    virtual ~ItemPossessor() = default;

    // The first item with the tag that the possessor holds, or null.
    virtual CCItem* FindItemByTag(const YDBase::YDString& /*tag*/) { return nullptr; }
    // Answers a request for an item of the default location; false when nothing answers it.
    virtual bool RequestItem(int32_t /*request*/) { return false; }
    // The summed stack sizes of the items with the tag.
    virtual int32_t CountItemsByTag(const YDBase::YDString& /*tag*/) { return 0; }
    // Kept so that every possessor shares one table; no class gives it a body.
    virtual void OnUnusedPossessorHook() {}
    // The id of the object that owns the items.
    virtual ObjectId GetPossessorId() const = 0;
    // Where an acquired item goes; null when the possessor has no place for items.
    virtual ItemLocation* GetDefaultItemLocation() = 0;
    // Told after an item joined or left one of the possessor's locations.
    virtual void OnItemAdded(CCItem& /*item*/) {}
    virtual void OnItemRemoved(CCItem& /*item*/) {}
};
