#pragma once
// Inventory: a creature's or the party's carried items: its backpack (a list limited to rows x
// columns items), its plot items (a list of its own, without limit, that the backpack's count
// leaves out), its money and the recipes it knows. The inventory is the backpack: what a list
// location does to its own items (counting, finding by tag, merging, removing by tag, saving) it
// does to the backpack alone; only its walk (CreateIterator, GetItems) goes on into the plot items.
// The possessor whose callbacks hear of the lists' changes is the owner, found by id each time.
//
// Update thread only.

#include "base/objects/ObjectId.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"
#include "world/items/ItemLocation.h"
#include "world/items/Money.h"

#include <cstdint>
#include <vector>

class GFF4Document;
class GFF4Struct;
class GFF4StructDefinition;

class Backpack : public ListItemLocation, public DirtyFlaggable
{
public:
    Backpack(int32_t rows, int32_t columns, ObjectId ownerId = InvalidObjectId)
        : ListItemLocation(rows * columns, ownerId), m_rows(rows), m_columns(columns)
    {
    }
    int32_t GetBackpackRows() const { return m_rows; }
    int32_t GetBackpackColumns() const { return m_columns; }

protected:
    void OnAdded(const ItemTransferResult&) override { SetDirty(true); }
    void OnRemoved(const ItemTransferResult&) override { SetDirty(true); }

private:
    int32_t m_rows;
    int32_t m_columns;
};

// The storage of a container (a chest, a body bag): a list without limit, owned by the object of
// the id.
class ItemRepository final : public ListItemLocation, public DirtyFlaggable
{
public:
    explicit ItemRepository(ObjectId ownerId) : ListItemLocation(-1, ownerId) {}

protected:
    void OnAdded(const ItemTransferResult&) override { SetDirty(true); }
    void OnRemoved(const ItemTransferResult&) override { SetDirty(true); }
};

// The interface walks a repository (a placeable's or a store's "Inventory") by index through the
// attribute's indexed lookup, which finds these beside the type (defined in CCPlaceable.cpp).
int32_t SlotCount(ItemRepository* const& repository);
SmartData::SmartObject* SlotObject(ItemRepository* const& repository, int32_t slot);

class PlotItems final : public ListItemLocation, public DirtyFlaggable
{
public:
    explicit PlotItems(ObjectId ownerId) : ListItemLocation(-1, ownerId) {}
    // Plot items keep no capacity in a save.
    void SaveItems(GFF4Struct& data, uint32_t field) const override { ItemLocation::SaveItems(data, field); }
    void LoadItems(const GFF4Struct& data, uint32_t field) override { ItemLocation::LoadItems(data, field); }

protected:
    void OnAdded(const ItemTransferResult&) override { SetDirty(true); }
    void OnRemoved(const ItemTransferResult&) override { SetDirty(true); }
};

class Inventory final : public SmartData::SmartObject, public Backpack
{
public:
    Inventory(ObjectId ownerId, int32_t backpackRows, int32_t backpackColumns);
    Backpack& GetBackpack() { return *this; }
    PlotItems& GetPlotItems() { return m_plotItems; }
    Money& GetMoney() { return m_money; }

    // Published as "KnownRecipes" for the interface.
    const YDBase::YDDynArray<int32_t>& GetKnownRecipes() const { return m_knownRecipes.Value(); }
    SmartData::IntListValueAttribute& GetKnownRecipesAttribute() { return m_knownRecipes; }
    bool KnowsRecipe(int32_t id) const { return m_knownRecipes.Value().Contains(id); }
    // Whether the recipes table (rules table 144) has the id: only those can be learnt by name.
    static bool IsRecipe(int32_t id);
    // Adds the recipe unless it is known; the attribute's observers hear of an addition.
    void LearnRecipe(int32_t id);
    // A known recipe (rules table 144) made from the ingredients in the backpack: null, with
    // nothing used up, when the recipe is unknown, an ingredient is short or the result's template
    // does not load; else the new item, which the backpack takes.
    CCItem* CraftItem(int32_t recipeId);

    // --- routing: plot items go to the plot items; coins (base item 17) to the money when the
    // inventory is the player party's; recipe items (base item 108) become known recipes. Coins
    // and recipe items taken that way are destroyed (scheduled, as merged stacks are); the result
    // reports a merge without an item. Everything else is the backpack's.
    static constexpr uint16_t CoinBaseItem = 17;
    static constexpr uint16_t RecipeBaseItem = 108;
    ItemTransferResult AddItem(std::unique_ptr<CCItem> item) override;
    ItemTransferResult AddItemAt(std::unique_ptr<CCItem> item, const ItemLocationDescriptor& place) override;
    // A plot item leaves the plot items; coins that are not held here come off the money.
    ItemTransferResult RemoveItem(CCItem& item, int32_t count) override;
    // The backpack first; what it lacks (or everything, for -1) from the plot items.
    ItemTransferResult RemoveItemsByTag(const YDBase::YDString& tag, int32_t count) override;
    bool CanAddItem(const CCItem& item, const ItemLocationDescriptor& place) const override;
    ItemLocationDescriptor FindFreeDescriptor(const CCItem& item) const override;
    // Over a snapshot of the backpack's items, then the plot items.
    std::unique_ptr<ItemIteratorImpl> CreateIterator() const override;

    // --- save: backpack (16210, capacity 16226), plot items (16211), money (16212) and recipes
    // (16227) in the owner's struct ---
    static void DeclareFields(GFF4StructDefinition& definition, GFF4Document& document);
    void SaveToStruct(GFF4Struct& data) const;
    void ClearInStruct(GFF4Struct& data) const;
    // Each part the struct lacks is kept.
    void LoadFromStruct(const GFF4Struct& data);

private:
    // Where the item goes: 0 backpack, 1 plot items, 2 money, 3 known recipes.
    int32_t RouteOf(const CCItem& item) const;
    // Takes a coin or recipe item in; null when it is the backpack's.
    bool AbsorbItem(std::unique_ptr<CCItem>& item, ItemTransferResult& result);

    PlotItems m_plotItems;
    Money m_money;
    SmartData::IntListValueAttribute m_knownRecipes;
};
