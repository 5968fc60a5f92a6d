/*
 * Implements the stepping and place lookup of the item walks, over either a copied array or a live
 * slot map.
 */
#include "world/items/ItemIterator.h"

#include "world/items/CCItem.h"
#include "world/items/ItemLocation.h"

ObjectId ItemIteratorImpl::GetItemId() const
{
    const CCItem* item = GetItem();
    return item ? item->GetId() : InvalidObjectId;
}

ItemLocationDescriptor ListItemIteratorImpl::GetDescriptor() const
{
    ItemLocationDescriptor place;
    place.index = static_cast<int32_t>(GetIndex());
    return place;
}

namespace
{
// Indices without an item are skipped, so a position in this array can be lower than the item's
// index in the location.
std::vector<CCItem*> ItemsByIndex(const ItemLocation& location)
{
    std::vector<CCItem*> items;
    for (int32_t i = 0, n = location.GetItemCount(); i < n; ++i)
        if (CCItem* item = location.FindItemByIndex(i))
            items.push_back(item);
    return items;
}
}

LocationItemIteratorImpl::LocationItemIteratorImpl(const ItemLocation& location)
    : ArrayItemIteratorImpl(ItemsByIndex(location)), m_location(location)
{
}

ItemLocationDescriptor LocationItemIteratorImpl::GetDescriptor() const
{
    // The location is asked by item because the running index may not match its numbering.
    const CCItem* item = GetItem();
    return item ? m_location.GetItemDescriptor(*item) : ItemLocationDescriptor();
}

MapItemIteratorImpl::MapItemIteratorImpl(const SlotMap& slots)
    : m_slots(slots), m_position(slots.begin()), m_valid(!slots.empty())
{
}

void MapItemIteratorImpl::Next()
{
    // Once invalid, the walk stays so in both directions; this also keeps the position from being
    // stepped past end().
    if (!m_valid)
        return;
    ++m_position;
    m_valid = m_position != m_slots.end();
}

void MapItemIteratorImpl::Previous()
{
    if (!m_valid)
        return;
    // Stepping a map iterator back from begin() is undefined, so only the flag changes.
    if (m_position == m_slots.begin())
        m_valid = false;
    else
        --m_position;
}

ItemIterator::ItemIterator(const ItemLocation& location) : m_impl(location.CreateIterator()) {}

ItemIterator::~ItemIterator() = default;
