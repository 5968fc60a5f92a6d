/*
 * Answers by-tag queries, takes items in and tells the owner's scripts of gains and losses, for an
 * object that supplies an id and a default location. Queries and moves ask for that location on
 * each call and leave the work to ItemLocation. The callbacks run the other way: once a location
 * has changed, they update the item's possessor id, notify its observers and then raise the script
 * event, which the current transfer flags can silence or make immediate.
 */
#include "world/items/ItemPossessor.h"

#include "world/items/CCItem.h"

#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "script/ai/AIEventPayload.h"
#include "script/data/CScriptEvent.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/ItemTransferFlags.h"

namespace
{
constexpr int32_t ItemAcquiredEvent = 6;
constexpr int32_t ItemLostEvent = 7;
}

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

ItemTransferResult ItemPossessor::RemoveItemsByTag(const YDBase::YDString& tag, int32_t count)
{
    ItemLocation* location = GetDefaultItemLocation();
    return location ? location->RemoveItemsByTag(tag, count) : ItemTransferResult();
}

int32_t ItemPossessor::CountItemsByTag(const YDBase::YDString& tag)
{
    ItemLocation* location = GetDefaultItemLocation();
    return location ? location->CountItemsByTag(tag) : 0;
}

void ItemPossessor::OnItemAdded(CCItem& item)
{
    // Set before NotifyChanged, so that an observer reading the id already finds the new
    // possessor.
    item.SetPossessorId(GetPossessorId());
    item.NotifyChanged();
    SignalItemAdded(item);
}

void ItemPossessor::OnItemRemoved(CCItem& item)
{
    // Clearing the id does not cost the event its target: SignalItemEvent takes the owner from
    // GetPossessorId, not from the item.
    item.SetPossessorId(InvalidObjectId);
    item.NotifyChanged();
    SignalItemRemoved(item);
}

void ItemPossessor::SignalItemAdded(const CCItem& item) const
{
    SignalItemEvent(item, ItemAcquiredEvent);
}

void ItemPossessor::SignalItemRemoved(const CCItem& item) const
{
    SignalItemEvent(item, ItemLostEvent);
}

void ItemPossessor::SignalItemEvent(const CCItem& item, int32_t type) const
{
    const uint32_t flags = ItemTransferFlags::Get();
    if ((flags & ItemTransferFlags::Silent) || item.IsDefaultAmmo())
        return;
    const ObjectId owner = GetPossessorId();
    CGameObject* object = nullptr;
    // A Lookup result other than 0 counts as failure, so an owner that cannot be found gets no
    // event.
    if (owner == InvalidObjectId || !ObjectRegistry::IsAvailable() || ObjectRegistry::Lookup(owner, object) != 0 ||
        !object)
        return;
    const CCObject* placed = object->AsCCObject();
    if (!placed || !placed->IsEventEnabled(type))
        return;
    CClientExoApp* app = CClientExoApp::GetInstance();
    Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr;
    if (!master)
        return;
    auto* event = new CScriptEvent();
    event->SetEventType(type);
    event->SetCreator(owner);
    // The event carries the item's id rather than a pointer, as a queued event may run after the
    // item is deleted.
    event->SetObjectId(0, item.GetId());
    // Bool 0 is written for losses alone; an acquired event leaves it unset.
    if (type == ItemLostEvent)
        event->SetBool(0, (flags & ItemTransferFlags::LostByPlayer) ? 1 : 0);
    const bool now = (flags & ItemTransferFlags::Immediate) != 0;
    event->SetInt(0, now ? 1 : 0);
    const int32_t sent = now ? master->SendEventNow(owner, owner, AI::SignalledScriptEvent, event)
                             : master->AddEventDelayed(0, 0, owner, owner, AI::SignalledScriptEvent, event);
    // A result of 0 means the master did not take the event, so it is still owned here; otherwise
    // it must not be touched again.
    if (sent == 0)
        delete event;
}

ItemTransferResult ItemPossessor::AcquireItem(CCItem& item, uint32_t /*flags*/)
{
    ItemLocation* target = GetDefaultItemLocation();
    if (!target)
        return ItemTransferResult::Failure(ItemTransferResult::NoLocation);
    // An item already in the target stays where it is, with no removal, add or script event.
    if (item.GetLocation() == target)
        return ItemTransferResult();
    return MoveItemTo(item, *target);
}

ItemTransferResult ItemPossessor::AcquireItems(const std::vector<CCItem*>& items)
{
    ItemLocation* target = GetDefaultItemLocation();
    return target ? MoveItemsTo(items, *target) : ItemTransferResult::Failure(ItemTransferResult::NoLocation);
}

ItemTransferResult ItemPossessor::TakeAllItemsFrom(ItemPossessor* source)
{
    ItemLocation* from = source ? source->GetDefaultItemLocation() : nullptr;
    ItemLocation* to = GetDefaultItemLocation();
    // A null source ends here too, as NoLocation, before anything has moved.
    if (!from || !to)
        return ItemTransferResult::Failure(ItemTransferResult::NoLocation);
    return from->TransferAllItems(*to);
}
