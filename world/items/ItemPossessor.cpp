#include "world/items/ItemPossessor.h"

#include "world/items/CCItem.h"

CCItem* ItemPossessor::FindItemByTag(const YDBase::YDString& tag)
{
    ItemLocation* location = GetDefaultItemLocation();
    return location ? location->FindItemByTag(tag) : nullptr;
}

void ItemPossessor::RequestItems(ItemTransferResult& result, int32_t /*request*/, int32_t /*count*/)
{
    // The request records come with the containers' own handling; until then nothing answers.
    result.Fail(ItemTransferResult::NoCause);
}

int32_t ItemPossessor::CountItemsByTag(const YDBase::YDString& tag)
{
    ItemLocation* location = GetDefaultItemLocation();
    return location ? location->CountItemsByTag(tag) : 0;
}

void ItemPossessor::OnItemAdded(CCItem& item)
{
    item.SetPossessorId(GetPossessorId());
    item.NotifyChanged();
}

void ItemPossessor::OnItemRemoved(CCItem& item)
{
    item.SetPossessorId(InvalidObjectId);
    item.NotifyChanged();
}

ItemTransferResult ItemPossessor::AcquireItem(CCItem& item, uint32_t /*flags*/)
{
    ItemLocation* target = GetDefaultItemLocation();
    if (!target)
        return ItemTransferResult::Failure(ItemTransferResult::NoLocation);
    if (item.GetLocation() == target)
        return ItemTransferResult();
    ItemTransferResult taken = ItemLocation::TakeOut(item);
    if (!taken.Succeeded())
        return taken;
    return target->AddItem(taken.TakeItem());
}

ItemTransferResult ItemPossessor::AcquireAllItems(ItemPossessor* source)
{
    ItemLocation* from = source ? source->GetDefaultItemLocation() : nullptr;
    ItemLocation* to = GetDefaultItemLocation();
    if (!from || !to)
        return ItemTransferResult::Failure(ItemTransferResult::NoLocation);
    return from->TransferAllItems(*to);
}
