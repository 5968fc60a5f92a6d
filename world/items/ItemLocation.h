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
#include "world/items/ItemTransferResult.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCItem;
class GFF4Document;
class GFF4Struct;
class GFF4StructDefinition;
class ItemPossessor;

// A place inside a location: list kinds read `index` and `group`, slot kinds `slot` and
// `weaponSet`. The default names no place.
struct ItemLocationDescriptor
{
    static constexpr int32_t NoSlot = 255;

    int32_t index = 0;
    int32_t group = 0;
    int32_t slot = NoSlot;
    int32_t weaponSet = -1;
    int32_t reserved1 = -1;
    int32_t reserved2 = -1;
};

// The save struct of an item held by a location.
constexpr uint32_t ItemListStructType = YDBase::FourCC("ITL1");

// Declares "ITL1" in the document and adds to the definition a list of them under `field`.
void DeclareItemListField(GFF4StructDefinition& definition, GFF4Document& document, uint32_t field);

class ItemLocation
{
public:
    ItemLocation() = default;
    ItemLocation(const ItemLocation&) = delete;
    ItemLocation& operator=(const ItemLocation&) = delete;
    virtual ~ItemLocation() = default;

    // The number of items the location holds.
    virtual int32_t GetItemCount() const = 0;
    // The item at the index (0 to count - 1), or null.
    virtual CCItem* FindItemByIndex(int32_t index) const = 0;
    // Whether the item may be taken out.
    virtual bool CanRemoveItem(const CCItem& /*item*/) const { return true; }
    // The possessor whose item callbacks hear of the location's changes; null for none.
    virtual ItemPossessor* GetPossessor() const { return nullptr; }
    // The item a container keeps where its coins lie, or null; only a placeable's contents have
    // such a place.
    virtual CCItem* GetItemAtMoneyPosition() const { return nullptr; }

    // The item's id at the index, -1 when there is none.
    ObjectId GetItemIdByIndex(int32_t index) const;
    // The first item with the tag (exact text), or null.
    CCItem* FindItemByTag(const YDBase::YDString& tag) const;
    // The summed stack sizes of the items with the tag.
    int32_t CountItemsByTag(const YDBase::YDString& tag) const;
    // Every item held, in index order.
    std::vector<CCItem*> GetItems() const;

    // Takes an item that lies in no location. On refusal the item comes back in the result's list.
    ItemTransferResult AddItem(std::unique_ptr<CCItem> item);
    // Takes `count` of the item's stack out of this location (-1 or the whole stack: the item
    // itself); the result holds what was taken out. Fails when the item is not here or the
    // location refuses.
    ItemTransferResult RemoveItem(CCItem& item, int32_t count);
    // Takes the whole item out of its location, the result holding it; an item that lies in no
    // location belongs to nobody, and the result takes it over.
    static ItemTransferResult TakeOut(CCItem& item);
    // Moves every item into the target; the items the target refused stay here. Fails when any was
    // refused.
    ItemTransferResult TransferAllItems(ItemLocation& target);
    // Takes every item out, as RemoveItem does, and deletes it; an item the location keeps stays.
    void DestroyAllItems();

    // --- places, for the kinds that have them (ItemLocationSave.cpp) ---
    // Where the item lies here; the default descriptor for a kind without places.
    virtual ItemLocationDescriptor GetItemDescriptor(const CCItem& /*item*/) const { return {}; }
    // A save struct keeps an item's place in its position field.
    virtual Math::Vector3f PositionFromDescriptor(const ItemLocationDescriptor& /*place*/) const { return {}; }
    virtual ItemLocationDescriptor DescriptorFromPosition(const Math::Vector3f& /*position*/) const { return {}; }
    // Takes an item that lies in no location into the place; a kind without places takes it as
    // AddItem does.
    virtual ItemTransferResult AddItemAt(std::unique_ptr<CCItem> item, const ItemLocationDescriptor& place);

    // --- save (ItemLocationSave.cpp) ---
    // Writes every item but default ammunition into the "ITL1" list `field`, each with its place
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
    // Forgets the item (it is held here).
    virtual void DetachItem(CCItem& item) = 0;
    // Deletes every item held; concrete locations call it from their destructors.
    void DeleteAllItems();

private:
    friend class CCItem;
    void OnItemDeleted(CCItem& item);
};

// A location that keeps its items in a list, with an optional limit on their number.
class ListItemLocation : public ItemLocation
{
public:
    // -1: no limit.
    explicit ListItemLocation(int32_t capacity = -1) : m_capacity(capacity) {}
    ~ListItemLocation() override;

    int32_t GetItemCount() const override { return static_cast<int32_t>(m_items.size()); }
    CCItem* FindItemByIndex(int32_t index) const override;
    int32_t GetCapacity() const { return m_capacity; }
    void SetCapacity(int32_t capacity) { m_capacity = capacity; }

    // The items and, in field 16226, the capacity.
    void SaveItems(GFF4Struct& data, uint32_t field) const override;
    // The capacity (kept when the struct lacks it), then the items, every one of them even past a
    // smaller capacity.
    void LoadItems(const GFF4Struct& data, uint32_t field) override;

protected:
    bool AcceptItem(CCItem& item) override;
    void DetachItem(CCItem& item) override;

private:
    std::vector<CCItem*> m_items;
    int32_t m_capacity;
    bool m_ignoreCapacity = false;
};
