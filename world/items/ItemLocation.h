#pragma once
// ItemLocation: the base of every place that holds items (a creature's inventory and backpack, its
// equipment, a placeable's or a store's contents). A location owns the items it holds: deleting it
// deletes them, and an item that is deleted leaves its location first.
//
// The concrete location decides where an item goes (AcceptItem) and lets it go (DetachItem); the
// queries and the moves between locations are built on those two here.
//
// Update thread only.

#include "base/binary/LittleEndian.h"
#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "messages/smartdata/AttributeTypes.h"
#include "world/items/ItemTransferResult.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCItem;
class CResGFF;
struct CResStruct;
class GFF4Document;
class GFF4Struct;
class GFF4StructDefinition;
class ItemIteratorImpl;
class ItemPossessor;

// The save struct of an item held by a location.
constexpr uint32_t ItemListStructType = YDBase::FourCC("ITL1");

// Declares "ITL1" in the document and adds to the definition a list of them under `field`.
void DeclareItemListField(GFF4StructDefinition& definition, GFF4Document& document, uint32_t field);

class ItemLocation
{
public:
    // `ownerId`: the game object the location belongs to, -1 for none.
    explicit ItemLocation(ObjectId ownerId = InvalidObjectId) : m_ownerId(ownerId) {}
    ItemLocation(const ItemLocation&) = delete;
    ItemLocation& operator=(const ItemLocation&) = delete;
    virtual ~ItemLocation() = default;

    // The number of items the location holds.
    virtual int32_t GetItemCount() const = 0;
    // The item at the index (0 to count - 1), or null.
    virtual CCItem* FindItemByIndex(int32_t index) const = 0;
    // Whether the item may be taken out.
    virtual bool CanRemoveItem(const CCItem& /*item*/) const { return true; }
    ObjectId GetOwnerId() const { return m_ownerId; }
    // The possessor whose item callbacks hear of the location's changes: by default the owner,
    // found by its id each time, when it is one; null for none.
    virtual ItemPossessor* GetPossessor() const;
    // The item a container keeps where its coins lie, or null; only a placeable's contents have
    // such a place.
    virtual CCItem* GetItemAtMoneyPosition() const { return nullptr; }

    // A new walk over the items (ItemIterator owns it): by default over a copy of the items in
    // index order, each place as GetItemDescriptor names it.
    virtual std::unique_ptr<ItemIteratorImpl> CreateIterator() const;
    // The item's id at the index, -1 when there is none.
    ObjectId GetItemIdAt(int32_t index) const;
    // The first of the own items with the tag (exact text), or null.
    CCItem* FindItemByTag(const YDBase::YDString& tag) const;
    // The summed stack sizes of the own items with the tag (a stackable item counts its stack,
    // any other item 1).
    int32_t CountItemsByTag(const YDBase::YDString& tag) const;
    // Every item the location's walk reaches, in its order.
    std::vector<CCItem*> GetItems() const;
    // Appends every item the location's walk reaches, in its order.
    void CollectItems(std::vector<CCItem*>& out) const;
    // The items the location keeps in its own storage, in its order. They are the walk's items
    // except for a location whose walk goes on into a part of its own (an inventory's plot items):
    // finding and counting by tag, merging, removal by tag, saving and emptying act on these.
    std::vector<CCItem*> GetOwnItems() const;
    virtual void CollectOwnItems(std::vector<CCItem*>& out) const { CollectItems(out); }
    // Every item held may be dropped from now on (a creature that dies leaves them to be looted).
    void MakeAllItemsDroppable();
    // Told when a held item's marks changed (ability, damage, removal marks); list kinds put it
    // where its new kind belongs.
    virtual void OnItemChanged(CCItem& /*item*/) {}
    // The order grouped views use: 0 by subgroup and cost, 1 by name. Only lists keep one.
    virtual int32_t GetSortMode() const { return 0; }

    // --- the kind's answers to the shared algorithms ---
    // Whether the item may go to the place; the forced-transfer flag answers yes for every kind.
    virtual bool CanAddItem(const CCItem& /*item*/, const ItemLocationDescriptor& /*place*/) const { return true; }
    // Whether an add at an occupied place puts the occupant out (slot kinds) or not (lists).
    virtual bool ReplacesOccupant() const { return false; }
    // The item at the place, or null.
    virtual CCItem* GetItemAt(const ItemLocationDescriptor& /*place*/) const { return nullptr; }
    // Whether the two descriptors name the same place here.
    virtual bool IsSameDescriptor(const ItemLocationDescriptor& a, const ItemLocationDescriptor& b) const;
    // Where the item goes when the caller names no place.
    virtual ItemLocationDescriptor FindFreeDescriptor(const CCItem& /*item*/) const { return {}; }
    // The kind's answer, or yes when the forced-transfer flag is raised; no for a null item.
    bool IsAddAllowed(const CCItem* item, const ItemLocationDescriptor& place) const;
    bool IsRemoveAllowed(const CCItem* item) const;

    // Takes the item at the place the location chooses, marked as such for the kind; a null item
    // gives an empty result.
    ItemTransferResult AddItemAnywhere(std::unique_ptr<CCItem> item);
    // Adds the items of a labelled template's "ItemList", each made from its entry, where the
    // location chooses; an entry whose item does not load is logged and left out.
    void LoadItemsFromTemplateList(const CResGFF& gff, CResStruct data);
    // Takes an item that lies in no location, at the place the location chooses. Unless merging is
    // switched off by the transfer flags, a stackable item first goes into an existing stack of its
    // kind; what does not fit there is placed on its own. On refusal the item comes back in the
    // result's list.
    virtual ItemTransferResult AddItem(std::unique_ptr<CCItem> item);
    // Takes `count` of the item's stack out of this location (-1, 0 or less, or the whole stack:
    // the item itself; an endless stack gives a copy of any positive count and stays); the result
    // holds what was taken out and the count. Fails when the item is not here or the location
    // refuses.
    virtual ItemTransferResult RemoveItem(CCItem& item, int32_t count);
    // Takes up to `count` units (-1: all) of the own items with the tag out, in order; the
    // result lists them and sums their count. Succeeds when the whole count was found, or for -1.
    virtual ItemTransferResult RemoveItemsByTag(const YDBase::YDString& tag, int32_t count);
    // Takes the whole item out of its location, the result holding it; an item that lies in no
    // location belongs to nobody, and the result takes it over.
    static ItemTransferResult TakeOut(CCItem& item);
    // Moves every item into the target, each to the place the target chooses; the items the target
    // refused stay here. Fails when any was refused.
    ItemTransferResult TransferAllItems(ItemLocation& target);
    // Takes every own item out, as RemoveItem does, and deletes it; an item the location keeps stays.
    void DestroyAllItems();
    // --- places, for the kinds that have them (ItemLocationSave.cpp) ---
    // Where the item lies here; the default descriptor for a kind without places.
    virtual ItemLocationDescriptor GetItemDescriptor(const CCItem& /*item*/) const { return {}; }
    // A save struct keeps an item's place in its position field.
    virtual Math::Vector3f PositionFromDescriptor(const ItemLocationDescriptor& /*place*/) const { return {}; }
    virtual ItemLocationDescriptor DescriptorFromPosition(const Math::Vector3f& /*position*/) const { return {}; }
    // Takes an item that lies in no location into the place, merging and displacing as AddItem
    // does.
    virtual ItemTransferResult AddItemAt(std::unique_ptr<CCItem> item, const ItemLocationDescriptor& place);

    // --- save (ItemLocationSave.cpp) ---
    // Writes every own item but default ammunition into the "ITL1" list `field`, each with its place
    // in its position. Nothing without that list field.
    virtual void SaveItems(GFF4Struct& data, uint32_t field) const;
    // Empties the list `field` when the struct has it.
    virtual void ClearSavedItems(GFF4Struct& data, uint32_t field) const;
    // Replaces what the location holds by the items of the list `field`. Nothing without that list
    // field; an element that is no item struct, an item whose template does not load and an item
    // the location refuses are logged and left out.
    virtual void LoadItems(const GFF4Struct& data, uint32_t field);

protected:
    // Places the item; false when there is no room. The item's location is set by the caller.
    virtual bool AcceptItem(CCItem& item) = 0;
    // Places the item at the place; kinds without places take it as AcceptItem does.
    virtual bool InsertItemAt(CCItem& item, const ItemLocationDescriptor& /*place*/) { return AcceptItem(item); }
    // The shared add: `place` null lets the location choose.
    ItemTransferResult PlaceItem(std::unique_ptr<CCItem> item, const ItemLocationDescriptor* place);
    // Forgets the item (it is held here).
    virtual void DetachItem(CCItem& item) = 0;
    // Told after an add or a removal succeeded, before the possessor hears of it.
    virtual void OnAdded(const ItemTransferResult& /*result*/) {}
    virtual void OnRemoved(const ItemTransferResult& /*result*/) {}
    // Deletes every item held; concrete locations call it from their destructors.
    void DeleteAllItems();
    // Records where the item lies; for kinds that hand an item on to a part of themselves.
    static void SetItemLocation(CCItem& item, ItemLocation* location);
    // A saved item that the location refused while loading: logged and deleted here; kinds with a
    // better place for it override.
    virtual void OnItemRefused(std::unique_ptr<CCItem> item, const ItemLocationDescriptor& place);

private:
    friend class CCItem;
    void OnItemDeleted(CCItem& item);
    ObjectId m_ownerId;
    // The stack that takes the item whole, else null (partial merges on the way stay).
    CCItem* MergeIntoStacks(CCItem& item);
    void FinishAdd(CCItem& item, ItemTransferResult& result);
};

// The moves between locations. Each gives the item back where it was when the target refuses it:
// a move never leaves an item outside every location. An item that lay in no location belongs to
// the result when it is refused.
// Moves the item to the place in the target.
ItemTransferResult MoveItem(CCItem& item, ItemLocation& target, const ItemLocationDescriptor& place);
// Moves the item to the place the target chooses.
ItemTransferResult MoveItemTo(CCItem& item, ItemLocation& target);
// Moves every item, in order; fails when any move failed.
ItemTransferResult MoveItemsTo(const std::vector<CCItem*>& items, ItemLocation& target);

// A location that keeps its items in a list, with an optional limit on their number. Items of one
// kind stand together under one group number. Its size, limit and sort order are attributes that
// an owner may publish ("BackpackSize", "BackpackMaxSize", "BackpackSort").
class ListItemLocation : public ItemLocation
{
public:
    // A capacity of -1: no limit.
    explicit ListItemLocation(int32_t capacity = -1, ObjectId ownerId = InvalidObjectId)
        : ItemLocation(ownerId), m_capacity(capacity)
    {
    }
    ~ListItemLocation() override;

    int32_t GetItemCount() const override { return static_cast<int32_t>(m_items.size()); }
    CCItem* FindItemByIndex(int32_t index) const override;
    int32_t GetCapacity() const { return m_capacity.Value(); }
    void SetCapacity(int32_t capacity) { m_capacity.SetValue(capacity); }
    SmartData::IntAttribute& GetSizeAttribute() { return m_size; }
    SmartData::IntAttribute& GetMaxSizeAttribute() { return m_capacity; }
    SmartData::IntAttribute& GetSortModeAttribute() { return m_sortMode; }
    int32_t GetSortMode() const override { return m_sortMode.Value(); }
    void SetSortMode(int32_t mode) { m_sortMode.SetValue(mode); }
    // Takes the item out and puts it back where its kind now belongs, silently and without
    // merging it into another stack (the caller still holds it).
    void OnItemChanged(CCItem& item) override;

    // Full unless the item goes onto the stack at the place.
    bool CanAddItem(const CCItem& item, const ItemLocationDescriptor& place) const override;
    CCItem* GetItemAt(const ItemLocationDescriptor& place) const override { return FindItemByIndex(place.index); }
    bool IsSameDescriptor(const ItemLocationDescriptor& a, const ItemLocationDescriptor& b) const override
    {
        return a.index == b.index;
    }
    // The stack that can take the item, else in front of the first interchangeable item in its
    // group, else a new group at the end.
    ItemLocationDescriptor FindFreeDescriptor(const CCItem& item) const override;
    // Index and group; the default descriptor for an item not held here.
    ItemLocationDescriptor GetItemDescriptor(const CCItem& item) const override;
    // Over a copy of the list.
    std::unique_ptr<ItemIteratorImpl> CreateIterator() const override;
    void CollectOwnItems(std::vector<CCItem*>& out) const override;
    Math::Vector3f PositionFromDescriptor(const ItemLocationDescriptor& place) const override;
    // A saved place that names no index takes the place the location chooses.
    ItemLocationDescriptor DescriptorFromPosition(const Math::Vector3f& position) const override;

    // The items and, in field 16226, the capacity.
    void SaveItems(GFF4Struct& data, uint32_t field) const override;
    // The capacity (kept when the struct lacks it), then the items, every one of them even past a
    // smaller capacity.
    void LoadItems(const GFF4Struct& data, uint32_t field) override;

protected:
    bool AcceptItem(CCItem& item) override;
    // An index past the end places the item at the end.
    bool InsertItemAt(CCItem& item, const ItemLocationDescriptor& place) override;
    void DetachItem(CCItem& item) override;

private:
    bool IsFull() const;

    std::vector<CCItem*> m_items;
    SmartData::IntAttribute m_size{0};
    SmartData::IntAttribute m_capacity;
    SmartData::IntAttribute m_sortMode{0};
    bool m_ignoreCapacity = false;
};
