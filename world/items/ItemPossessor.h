#pragma once
// ItemPossessor: the part of an object that owns items (a creature, a placeable, a store, the
// party). It names its id and its default location, takes items into that location and answers the
// by-tag queries; the item callbacks keep each item's possessor id in step.
//
// Update thread only.

#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "world/items/ItemLocation.h"
#include "world/items/ItemTransferResult.h"

#include <cstdint>
#include <vector>

class CCItem;

class ItemPossessor
{
public:
    ItemPossessor() = default;
    ItemPossessor(const ItemPossessor&) = delete;
    ItemPossessor& operator=(const ItemPossessor&) = delete;
    virtual ~ItemPossessor() = default;

    // The first item with the tag that the possessor holds, or null.
    virtual CCItem* FindItemByTag(const YDBase::YDString& tag);
    // Answers a request for up to `count` items; the answered items are in the result.
    virtual void RequestItems(ItemTransferResult& result, int32_t request, int32_t count);
    // The summed stack sizes of the items with the tag.
    virtual int32_t CountItemsByTag(const YDBase::YDString& tag);
    // Takes up to `count` units (-1: all) of the items with the tag out of the default location;
    // the result holds them. An empty result without a location.
    virtual ItemTransferResult RemoveItemsByTag(const YDBase::YDString& tag, int32_t count);
    // Told of every move into one of the possessor's locations that chose the place itself; the
    // party keeps its acquisition marks here.
    virtual void OnTransferResult(const ItemTransferResult& /*result*/) {}
    // The id of the object that owns the items.
    virtual ObjectId GetPossessorId() const = 0;
    // Where an acquired item goes; null when the possessor has no place for items.
    virtual ItemLocation* GetDefaultItemLocation() = 0;
    // Told after an item joined or left one of the possessor's locations: the item's possessor id
    // follows, its observers hear of it and the owner's scripts are signalled.
    virtual void OnItemAdded(CCItem& item);
    virtual void OnItemRemoved(CCItem& item);

    // The owner's script event 6 (acquired) or 7 (lost, with whether the player let it go),
    // queued for the next event round, or run at once under the Immediate transfer flag. Nothing
    // under the Silent flag, for default ammunition, or when the owner has the event switched off.
    void SignalItemAdded(const CCItem& item) const;
    void SignalItemRemoved(const CCItem& item) const;

    // Takes the item out of its location into the default location. An item that lies in no
    // location belongs to nobody, and the possessor takes it over. On failure the item is out of
    // every location and comes back in the result's list.
    ItemTransferResult AcquireItem(CCItem& item, uint32_t flags);
    // Moves each item into the default location; fails when any move failed.
    ItemTransferResult AcquireItems(const std::vector<CCItem*>& items);
    // Moves every item of the source's default location into this one's.
    ItemTransferResult TakeAllItemsFrom(ItemPossessor* source);

private:
    void SignalItemEvent(const CCItem& item, int32_t type) const;
};
