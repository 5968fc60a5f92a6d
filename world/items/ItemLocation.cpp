/*
 * Keeps items in locations and moves them between locations without leaving their ownership open.
 * An item inside a location is held by raw pointer and points back through m_location; outside one
 * it travels in a unique_ptr, usually inside an ItemTransferResult. Adding runs through
 * permission, merging, displacement and insertion before the location and its possessor are told;
 * removing detaches first and then tells them. MoveItem joins the two halves and puts the item
 * back if the second fails. The scoped transfer flags are shared state that changes these steps
 * for every call made while they are set.
 */
#include "world/items/ItemLocation.h"

#include "world/core/CGameObject.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCItem.h"
#include "world/items/ItemIterator.h"
#include "world/items/ItemPossessor.h"
#include "world/items/ItemTransferFlags.h"

#include <algorithm>
#include <cmath>
#include <limits>

int32_t SavedPlaceWord(float value, int32_t none)
{
    // Converting NaN, infinity or a value beyond the int64 range would be undefined; 9.2e18 lies
    // just below 2^63.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18f)
        return none;
    // Going through 64 bits keeps the low 32 bits of values too large for int32: 3000000000
    // becomes -1294967296, and -1 stays -1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value))));
}

// The owner is looked up by id on each call instead of being kept as a pointer, so an owner that
// is gone gives null. Lookup reports success as 0.
ItemPossessor* ItemLocation::GetPossessor() const
{
    CGameObject* owner = nullptr;
    if (m_ownerId == InvalidObjectId || !ObjectRegistry::IsAvailable() ||
        ObjectRegistry::Lookup(m_ownerId, owner) != 0 || !owner)
        return nullptr;
    return owner->AsItemPossessor();
}

std::unique_ptr<ItemIteratorImpl> ItemLocation::CreateIterator() const
{
    return std::make_unique<LocationItemIteratorImpl>(*this);
}

ObjectId ItemLocation::GetItemIdAt(int32_t index) const
{
    const CCItem* item = FindItemByIndex(index);
    return item ? item->GetId() : InvalidObjectId;
}

CCItem* ItemLocation::FindItemByTag(const YDBase::YDString& tag) const
{
    for (CCItem* item : GetOwnItems())
        if (item->GetTag() == tag)
            return item;
    return nullptr;
}

int32_t ItemLocation::CountItemsByTag(const YDBase::YDString& tag) const
{
    // The sum is kept in 64 bits and capped at the end: two stacks of 2000000000 report 2147483647
    // instead of overflowing. An item that cannot stack counts as 1.
    int64_t count = 0;
    for (const CCItem* item : GetOwnItems())
        if (item->GetTag() == tag)
            count += item->IsStackable() ? item->GetStackSize() : 1;
    return static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}

std::vector<CCItem*> ItemLocation::GetItems() const
{
    std::vector<CCItem*> items;
    CollectItems(items);
    return items;
}

void ItemLocation::CollectItems(std::vector<CCItem*>& out) const
{
    // Appends to what the caller already has. A negative count is raised to 0 first, since as a
    // size_t it would ask for a huge reserve.
    out.reserve(out.size() + static_cast<size_t>(std::max(GetItemCount(), 0)));
    for (ItemIterator it(*this); it.IsValid(); it.Next())
        if (CCItem* item = it.GetItem())
            out.push_back(item);
}

std::vector<CCItem*> ItemLocation::GetOwnItems() const
{
    std::vector<CCItem*> items;
    CollectOwnItems(items);
    return items;
}

void ItemLocation::MakeAllItemsDroppable()
{
    for (CCItem* item : GetItems())
        item->SetDroppable(true);
}

bool ItemLocation::IsSameDescriptor(const ItemLocationDescriptor& a, const ItemLocationDescriptor& b) const
{
    return a.index == b.index && a.group == b.group && a.slot == b.slot && a.weaponSet == b.weaponSet;
}

bool ItemLocation::IsAddAllowed(const CCItem* item, const ItemLocationDescriptor& place) const
{
    // Forced is tested first, so the location's own rule in CanAddItem is not even asked.
    if (ItemTransferFlags::Get() & ItemTransferFlags::Forced)
        return true;
    return item && CanAddItem(*item, place);
}

bool ItemLocation::IsRemoveAllowed(const CCItem* item) const
{
    if (ItemTransferFlags::Get() & ItemTransferFlags::Forced)
        return true;
    return item && CanRemoveItem(*item);
}

ItemTransferResult ItemLocation::AddItem(std::unique_ptr<CCItem> item)
{
    return PlaceItem(std::move(item), nullptr);
}

ItemTransferResult ItemLocation::AddItemAnywhere(std::unique_ptr<CCItem> item)
{
    if (!item)
        return ItemTransferResult();
    // The flag has to cover both the choice of place and the add, so it is set before
    // FindFreeDescriptor and lasts until the function returns.
    ScopedItemTransferFlags chosen(ItemTransferFlags::PlaceChosenByTarget);
    const ItemLocationDescriptor place = FindFreeDescriptor(*item);
    return AddItemAt(std::move(item), place);
}

// Returns the stack that took the whole item, which the caller must then destroy. Null does not
// mean the item is unchanged: stacks passed on the way may have taken part of it, and the search
// goes on with the rest.
CCItem* ItemLocation::MergeIntoStacks(CCItem& item)
{
    for (CCItem* stack : GetOwnItems())
    {
        if (stack == &item || stack->GetId() == item.GetId() || !item.CanStackWith(*stack))
            continue;
        if (stack->AbsorbStack(item))
            return stack;
    }
    return nullptr;
}

// Without a requested place the location picks one. A refused permission hands the item back
// inside the result. After a success the caller must go by the result's placed item, because the
// one passed in may have been merged away and destroyed.
ItemTransferResult ItemLocation::PlaceItem(std::unique_ptr<CCItem> item, const ItemLocationDescriptor* requested)
{
    ItemTransferResult result;
    if (!item || item->GetLocation())
    {
        result.Fail(ItemTransferResult::NoLocation);
        return result;
    }
    const ItemLocationDescriptor place = requested ? *requested : FindFreeDescriptor(*item);
    // Set before the permission check, so that a refusal also names the place that was tried.
    result.SetDescriptor(place);
    if (!IsAddAllowed(item.get(), place))
    {
        result.Fail(ItemTransferResult::LocationFull);
        result.AddItem(std::move(item));
        return result;
    }
    if (!(ItemTransferFlags::Get() & ItemTransferFlags::NoMerge) && item->IsStackable())
    {
        // The stack at the chosen place gets the first chance; other stacks are tried only if it
        // does not take everything.
        CCItem* occupant = GetItemAt(place);
        CCItem* merged = nullptr;
        if (occupant && item->CanStackWith(*occupant))
        {
            if (occupant->AbsorbStack(*item))
                merged = occupant;
            else if (ReplacesOccupant())
            {
                // A full slot keeps its stack; the rest is left to the caller.
                result.SetMerged(true);
                result.SetPlacedItem(occupant);
                result.AddItem(std::move(item));
                FinishAdd(*occupant, result);
                return result;
            }
        }
        // A slot kind stacks only onto the slot named: another slot's stack is no place for it.
        if (!merged && !ReplacesOccupant())
            merged = MergeIntoStacks(*item);
        if (merged)
        {
            // Nobody but this call knew the merged item: it goes at once.
            item.reset();
            result.SetMerged(true);
            result.SetPlacedItem(merged);
            // The stack that took the item may stand elsewhere than the place first chosen.
            result.SetDescriptor(GetItemDescriptor(*merged));
            FinishAdd(*merged, result);
            return result;
        }
    }
    if (ReplacesOccupant())
    {
        // A displaced occupant is returned in a result that can still succeed, so callers have to
        // collect the result's items after a success too.
        if (CCItem* occupant = GetItemAt(place))
        {
            if (!IsRemoveAllowed(occupant))
            {
                result.Fail(ItemTransferResult::RemovalRefused);
                result.AddItem(std::move(item));
                return result;
            }
            // The occupant leaves through its own location: a slot kind may keep parts of itself.
            ItemTransferResult displaced = TakeOut(*occupant);
            result.AddItem(displaced.TakeItem());
        }
    }
    // Stacks merged on the way may have left the rest without room.
    if (!IsAddAllowed(item.get(), place) || !InsertItemAt(*item, place))
    {
        result.Fail(ItemTransferResult::LocationFull);
        result.AddItem(std::move(item));
        return result;
    }
    // Ownership is released only after the insertion succeeded, so the failure path above still
    // has the item to return.
    CCItem& placed = *item.release();
    placed.m_location = this;
    result.SetPlacedItem(&placed);
    // Read again because the insertion may adjust the place: index 9 in a list of 3 items lands at
    // 3.
    result.SetDescriptor(GetItemDescriptor(placed));
    FinishAdd(placed, result);
    return result;
}

// Runs after a merge as well, with the stack that remains, since the added item is gone or still
// with the caller by then. The location's own hook comes before the possessor's.
void ItemLocation::FinishAdd(CCItem& item, ItemTransferResult& result)
{
    OnAdded(result);
    if (ItemPossessor* possessor = GetPossessor())
        possessor->OnItemAdded(item);
}

// A count of -1 takes the whole stack. From a stack of 10, a count of 3 splits off a new item and
// leaves 7 in place; a count of 15 is cut to 10 and takes the item itself.
ItemTransferResult ItemLocation::RemoveItem(CCItem& item, int32_t count)
{
    ItemTransferResult result;
    if (item.GetLocation() != this)
    {
        result.Fail(ItemTransferResult::NoLocation);
        return result;
    }
    if (!IsRemoveAllowed(&item))
    {
        result.Fail(ItemTransferResult::RemovalRefused);
        return result;
    }
    // The place must be read before the item is detached, after which the location can no longer
    // find it.
    result.SetDescriptor(GetItemDescriptor(item));
    // Endless stock counts as the largest int, so any smaller positive count is split off and the
    // item stays.
    const int32_t stack = item.IsInfiniteStock() ? std::numeric_limits<int32_t>::max() : item.GetStackSize();
    if (count == -1 || count > stack)
        count = stack;
    if (count > 0 && count < stack)
    {
        result.SetItem(item.SplitStack(count));
        result.SetMerged(true);
    }
    else
    {
        // For endless stock the count may be the largest int here; the result should report the
        // real stack size.
        count = item.GetStackSize();
        DetachItem(item);
        // PlaceItem refuses an item that still has a location, so the link is cut before the item
        // is handed out.
        item.m_location = nullptr;
        result.SetItem(std::unique_ptr<CCItem>(&item));
    }
    // A split that yields no item ends as a refusal, and nobody is notified.
    if (CCItem* taken = result.GetItem())
    {
        result.SetCount(count);
        OnRemoved(result);
        if (ItemPossessor* possessor = GetPossessor())
            possessor->OnItemRemoved(*taken);
    }
    else
        result.Fail(ItemTransferResult::RemovalRefused);
    return result;
}

// Takes from matching stacks in turn: for a count of 6 and stacks of 4 and 10, the first goes
// whole and 2 are split from the second. If too few are found the result fails, yet it still holds
// what was removed; nothing is put back.
ItemTransferResult ItemLocation::RemoveItemsByTag(const YDBase::YDString& tag, int32_t count)
{
    ItemTransferResult result;
    const bool unlimited = count == -1;
    int32_t remaining = unlimited ? std::numeric_limits<int32_t>::max() : std::max(count, 0);
    int32_t removed = 0;
    // GetOwnItems returns a copy, so removing items does not disturb this loop.
    for (CCItem* item : GetOwnItems())
    {
        if (!unlimited && remaining <= 0)
            break;
        if (item->GetTag() != tag)
            continue;
        ItemTransferResult taken = RemoveItem(*item, remaining);
        if (!taken.Succeeded())
            continue;
        removed += taken.GetCount();
        if (!unlimited)
            remaining -= taken.GetCount();
        result.AddItem(taken.TakeItem());
    }
    result.SetCount(removed);
    if (!unlimited && remaining > 0)
        result.Fail(ItemTransferResult::NoCause);
    return result;
}

// An item in no location is wrapped in a new owner here, so no other unique_ptr may hold it at
// that time.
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
    if (&target == this)
        return ItemTransferResult();
    return MoveItemsTo(GetItems(), target);
}

// Each item dies with the discarded result of its removal. Because this goes through RemoveItem,
// refused items stay and the possessor hears of the others; DeleteAllItems does neither.
void ItemLocation::DestroyAllItems()
{
    for (CCItem* item : GetOwnItems())
        RemoveItem(*item, -1);
}

void ItemLocation::DeleteAllItems()
{
    // Index 0 is fetched afresh each round because DetachItem shortens the location; the loop
    // relies on that to end.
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

// Only unlinks: the item is already being deleted by someone else, so it must not be deleted or
// handed out here.
void ItemLocation::OnItemDeleted(CCItem& item)
{
    DetachItem(item);
    item.m_location = nullptr;
}

// Both sides are asked before anything is touched, so a refusal at this stage leaves the item
// where it is.
ItemTransferResult MoveItem(CCItem& item, ItemLocation& target, const ItemLocationDescriptor& place)
{
    ItemLocation* origin = item.GetLocation();
    // An item already at the requested place counts as moved, with no removal, add or
    // notification.
    if (origin == &target && target.IsSameDescriptor(target.GetItemDescriptor(item), place))
    {
        ItemTransferResult result;
        result.SetPlacedItem(&item);
        result.SetDescriptor(place);
        return result;
    }
    if ((origin && !origin->IsRemoveAllowed(&item)) || !target.IsAddAllowed(&item, place))
        return ItemTransferResult::Failure(origin && !origin->IsRemoveAllowed(&item) ? ItemTransferResult::RemovalRefused
                                                                                     : ItemTransferResult::LocationFull);
    // Must be read before TakeOut; the way back below depends on it.
    const ItemLocationDescriptor from = origin ? origin->GetItemDescriptor(item) : ItemLocationDescriptor();
    ItemTransferResult taken = ItemLocation::TakeOut(item);
    if (!taken.Succeeded())
        return taken;
    ItemTransferResult moved = target.AddItemAt(taken.TakeItem(), place);
    if (moved.Succeeded() || !origin)
        return moved;
    // The item goes back where it was, so that no caller can lose it. What the add put out of its
    // place (a displaced occupant) went back with it only if the location takes it.
    ItemTransferResult failed = ItemTransferResult::Failure(moved.GetCause(), moved.GetMessage());
    // Forced overrides the origin's own refusal, and NoMerge brings the item back as itself
    // instead of letting another stack absorb it.
    ScopedItemTransferFlags back(ItemTransferFlags::NoMerge | ItemTransferFlags::Forced);
    for (std::unique_ptr<CCItem>& refused : moved.TakeItems())
    {
        ItemTransferResult returned = origin->AddItemAt(std::move(refused), from);
        for (std::unique_ptr<CCItem>& lost : returned.TakeItems())
            failed.AddItem(std::move(lost));
    }
    return failed;
}

ItemTransferResult MoveItemTo(CCItem& item, ItemLocation& target)
{
    ItemTransferResult result;
    {
        ScopedItemTransferFlags chosen(ItemTransferFlags::PlaceChosenByTarget);
        result = MoveItem(item, target, target.FindFreeDescriptor(item));
    }
    if (ItemPossessor* possessor = target.GetPossessor())
        possessor->OnTransferResult(result);
    return result;
}

// One failure does not stop the rest. The result keeps the cause of the first failure and gathers
// the items left over from every move, which then belong to the caller.
ItemTransferResult MoveItemsTo(const std::vector<CCItem*>& items, ItemLocation& target)
{
    ItemTransferResult result;
    for (CCItem* item : items)
    {
        if (!item)
            continue;
        ItemTransferResult moved = MoveItemTo(*item, target);
        if (!moved.Succeeded() && result.Succeeded())
            result.Fail(moved.GetCause(), moved.GetMessage());
        for (std::unique_ptr<CCItem>& left : moved.TakeItems())
            result.AddItem(std::move(left));
    }
    return result;
}

ListItemLocation::~ListItemLocation()
{
    // This has to happen here: by the time the base destructor runs, m_items is already gone.
    DeleteAllItems();
}

CCItem* ListItemLocation::FindItemByIndex(int32_t index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)] : nullptr;
}

bool ListItemLocation::IsFull() const
{
    // A negative capacity means no limit. The comparison is >= because adds that ignore capacity
    // can push the count above it.
    return !m_ignoreCapacity && GetCapacity() >= 0 && GetItemCount() >= GetCapacity();
}

// Takes the item out and adds it again, so its place and stacking group are chosen anew among the
// remaining items. It stays the same object, and the caller's reference remains good.
void ListItemLocation::OnItemChanged(CCItem& item)
{
    if (item.GetLocation() != this)
        return;
    // The re-placing is no transfer: nobody hears of it, the item does not merge away while its
    // caller holds it, and it always finds room where it just was. 0x4 is the slot kinds' bit that
    // lists pass on.
    ScopedItemTransferFlags replacing(ItemTransferFlags::Loading | ItemTransferFlags::Silent | 0x4u |
                                      ItemTransferFlags::NoMerge | ItemTransferFlags::IgnoreCapacity |
                                      ItemTransferFlags::Forced);
    ItemTransferResult taken = RemoveItem(item, -1);
    if (std::unique_ptr<CCItem> self = taken.TakeItem())
        AddItemAnywhere(std::move(self));
}

bool ListItemLocation::CanAddItem(const CCItem& item, const ItemLocationDescriptor& place) const
{
    if (ItemTransferFlags::Get() & ItemTransferFlags::IgnoreCapacity)
        return true;
    // Joining a stack needs no new entry, so a full list still allows it.
    if (const CCItem* stack = GetItemAt(place); stack && stack != &item && item.CanStackWith(*stack))
        return true;
    return !IsFull();
}

// Picks the place of the first item this one stacks or merges with, sharing its group; PlaceItem
// then finds that item as the occupant. Without a match it is the end with a new group: after
// groups 1, 1, 2 the place is index 3, group 3.
ItemLocationDescriptor ListItemLocation::FindFreeDescriptor(const CCItem& item) const
{
    ItemLocationDescriptor place;
    if (m_items.empty())
    {
        place.group = 1;
        return place;
    }
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        const CCItem* other = m_items[i];
        if (!other || other == &item)
            continue;
        if (item.IsStackable() ? item.CanStackWith(*other) : item.CanMergeWith(*other))
        {
            place.index = static_cast<int32_t>(i);
            place.group = other->GetStackingGroup();
            return place;
        }
    }
    place.index = GetItemCount();
    place.group = m_items.back() ? m_items.back()->GetStackingGroup() + 1 : 1;
    return place;
}

std::unique_ptr<ItemIteratorImpl> ListItemLocation::CreateIterator() const
{
    // The iterator gets its own copy of the pointers. The list may change during the walk, but the
    // copy does not keep items alive.
    return std::make_unique<ListItemIteratorImpl>(m_items);
}

void ListItemLocation::CollectOwnItems(std::vector<CCItem*>& out) const
{
    out.insert(out.end(), m_items.begin(), m_items.end());
}

ItemLocationDescriptor ListItemLocation::GetItemDescriptor(const CCItem& item) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), &item);
    if (it == m_items.end())
        return {};
    ItemLocationDescriptor place;
    place.index = static_cast<int32_t>(it - m_items.begin());
    place.group = item.GetStackingGroup();
    return place;
}

// Stores the index in x and the group in y, the layout DescriptorFromPosition reads, so the two
// must change together. A float holds whole numbers exactly up to 16777216.
Math::Vector3f ListItemLocation::PositionFromDescriptor(const ItemLocationDescriptor& place) const
{
    return Math::Vector3f(static_cast<float>(static_cast<uint32_t>(place.index)),
                          static_cast<float>(static_cast<uint32_t>(place.group)), 0.0f);
}

ItemLocationDescriptor ListItemLocation::DescriptorFromPosition(const Math::Vector3f& position) const
{
    // A damaged place falls past the end, where the item is appended.
    ItemLocationDescriptor place;
    place.index = SavedPlaceWord(position.x, -1);
    place.group = SavedPlaceWord(position.y, 0);
    return place;
}

// Skips the transfer flags, merging and notifications that PlaceItem applies. On false the list
// has not taken the item.
bool ListItemLocation::AcceptItem(CCItem& item)
{
    return !IsFull() && InsertItemAt(item, FindFreeDescriptor(item));
}

bool ListItemLocation::InsertItemAt(CCItem& item, const ItemLocationDescriptor& place)
{
    // A place past the end (a damaged save, a stale index) is the end.
    const size_t index = place.index >= 0 && static_cast<size_t>(place.index) <= m_items.size()
                             ? static_cast<size_t>(place.index)
                             : m_items.size();
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), &item);
    // m_size mirrors the number of entries and has to be set after every change to m_items, as
    // DetachItem does too.
    m_size.SetValue(GetItemCount());
    item.SetStackingGroup(place.group);
    return true;
}

// Keeps the order of the other items and does nothing if the item is not listed. The item's
// m_location is left to the caller to clear.
void ListItemLocation::DetachItem(CCItem& item)
{
    m_items.erase(std::remove(m_items.begin(), m_items.end(), &item), m_items.end());
    m_size.SetValue(GetItemCount());
}
