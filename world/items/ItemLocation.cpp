#include "world/items/ItemLocation.h"

#include "world/items/CCItem.h"
#include "world/items/ItemPossessor.h"

#include <algorithm>

ObjectId ItemLocation::GetItemIdByIndex(int32_t index) const
{
    const CCItem* item = FindItemByIndex(index);
    return item ? item->GetId() : InvalidObjectId;
}

CCItem* ItemLocation::FindItemByTag(const YDBase::YDString& tag) const
{
    for (int32_t i = 0, n = GetItemCount(); i < n; ++i)
        if (CCItem* item = FindItemByIndex(i); item && item->GetTag() == tag)
            return item;
    return nullptr;
}

int32_t ItemLocation::CountItemsByTag(const YDBase::YDString& tag) const
{
    int32_t count = 0;
    for (int32_t i = 0, n = GetItemCount(); i < n; ++i)
        if (const CCItem* item = FindItemByIndex(i); item && item->GetTag() == tag)
            count += item->GetStackSize();
    return count;
}

std::vector<CCItem*> ItemLocation::GetItems() const
{
    std::vector<CCItem*> items;
    for (int32_t i = 0, n = GetItemCount(); i < n; ++i)
        if (CCItem* item = FindItemByIndex(i))
            items.push_back(item);
    return items;
}

ItemTransferResult ItemLocation::AddItem(std::unique_ptr<CCItem> item)
{
    ItemTransferResult result;
    if (!item || item->GetLocation())
    {
        result.Fail(ItemTransferResult::NoLocation);
        return result;
    }
    if (!AcceptItem(*item))
    {
        result.Fail(ItemTransferResult::LocationFull);
        result.AddItem(std::move(item));
        return result;
    }
    CCItem& placed = *item.release();
    placed.m_location = this;
    if (ItemPossessor* possessor = GetPossessor())
        possessor->OnItemAdded(placed);
    return result;
}

ItemTransferResult ItemLocation::RemoveItem(CCItem& item, int32_t count)
{
    ItemTransferResult result;
    if (item.GetLocation() != this)
    {
        result.Fail(ItemTransferResult::NoLocation);
        return result;
    }
    if (!CanRemoveItem(item))
    {
        result.Fail(ItemTransferResult::RemovalRefused);
        return result;
    }
    if (count > 0 && count < item.GetStackSize())
    {
        result.SetItem(item.SplitStack(count));
        return result;
    }
    DetachItem(item);
    item.m_location = nullptr;
    if (ItemPossessor* possessor = GetPossessor())
        possessor->OnItemRemoved(item);
    result.SetItem(std::unique_ptr<CCItem>(&item));
    return result;
}

ItemTransferResult ItemLocation::TakeOut(CCItem& item)
{
    if (ItemLocation* location = item.GetLocation())
        return location->RemoveItem(item, -1);
    ItemTransferResult result;
    result.SetItem(std::unique_ptr<CCItem>(&item));
    return result;
}

ItemTransferResult ItemLocation::TransferAllItems(ItemLocation& target)
{
    ItemTransferResult result;
    if (&target == this)
        return result;
    for (CCItem* item : GetItems())
    {
        ItemTransferResult taken = RemoveItem(*item, -1);
        if (!taken.Succeeded())
        {
            result.Fail(taken.GetCause(), taken.GetMessage());
            continue;
        }
        ItemTransferResult placed = target.AddItem(taken.TakeItem());
        if (placed.Succeeded())
            continue;
        result.Fail(placed.GetCause(), placed.GetMessage());
        // A refused item stays where it was.
        for (std::unique_ptr<CCItem>& back : placed.TakeItems())
            AddItem(std::move(back));
    }
    return result;
}

void ItemLocation::DestroyAllItems()
{
    for (CCItem* item : GetItems())
        RemoveItem(*item, -1);
}

void ItemLocation::DeleteAllItems()
{
    while (GetItemCount() > 0)
    {
        CCItem* item = FindItemByIndex(0);
        if (!item)
            break;
        DetachItem(*item);
        item->m_location = nullptr;
        delete item;
    }
}

void ItemLocation::OnItemDeleted(CCItem& item)
{
    DetachItem(item);
    item.m_location = nullptr;
}

ListItemLocation::~ListItemLocation()
{
    DeleteAllItems();
}

CCItem* ListItemLocation::FindItemByIndex(int32_t index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)] : nullptr;
}

bool ListItemLocation::AcceptItem(CCItem& item)
{
    if (!m_ignoreCapacity && m_capacity >= 0 && GetItemCount() >= m_capacity)
        return false;
    m_items.push_back(&item);
    return true;
}

void ListItemLocation::DetachItem(CCItem& item)
{
    m_items.erase(std::remove(m_items.begin(), m_items.end(), &item), m_items.end());
}
