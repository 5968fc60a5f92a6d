/*
 * Sends each incoming item to the backpack, the plot items, the money or the known recipes, and
 * takes items and coins back out of the matching place. RouteOf makes the choice for both ways of
 * adding: plot items are passed on first, AbsorbItem then uses up coins and recipe items, and what
 * is left goes to the Backpack base. Calls qualified with Backpack:: reach the backpack alone and
 * skip this routing. Crafting builds its result before it removes a single ingredient, and saving
 * writes each of the four parts into the owner's struct.
 */
#include "world/items/Inventory.h"

#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "world/areas/CCParty.h"
#include "world/items/CCItem.h"
#include "world/items/ItemIterator.h"
#include "world/items/ItemRules.h"
#include "world/items/ItemSaveValues.h"
#include "world/items/ItemTransferFlags.h"

#include <algorithm>
#include <limits>

namespace
{
// Declaring, saving, clearing and loading must use the same ids, or a part written under one is
// not found under another.
constexpr uint32_t BackpackField = 16210;
constexpr uint32_t PlotItemsField = 16211;
constexpr uint32_t CapacityField = 16226;
constexpr uint32_t RecipesField = 16227;
// Recipes (rules table 144): up to four ingredients, each a tag and a count, and the template of
// what they make.
constexpr int32_t RecipeTable = 144;
// Ingredient columns are numbered from 1: count1 to count4 and ingredient1 to ingredient4.
constexpr int32_t IngredientCount = 4;

// RouteOf returns these as int32_t because the type is local to this file; the header lists the
// same numbers, so the order must match.
enum Route
{
    ToBackpack,
    ToPlotItems,
    ToMoney,
    ToRecipes,
};

// False while there is no client or no party, and coins then stay ordinary backpack items. The
// check for InvalidObjectId keeps an inventory without an owner from matching a party that has no
// id yet.
bool IsPlayerParty(ObjectId id)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    return party && id != InvalidObjectId && party->GetId() == id;
}

// An item that an inventory took in as money or a recipe, or that crafting used up: callers may
// still hold its pointer, so it goes with the next event round; without the event rounds nothing
// else runs that could hold it.
void DiscardTakenItem(std::unique_ptr<CCItem> item)
{
    if (!item)
        return;
    const CClientExoApp* app = CClientExoApp::GetInstance();
    // release() gives up ownership, so the item is not deleted on return, ahead of its scheduled
    // destruction. When this branch is not taken, the unique_ptr deletes it at the end of the
    // function.
    if (app && app->GetAIMaster())
        item.release()->ScheduleDestroy(0.0f);
}
}

Inventory::Inventory(ObjectId ownerId, int32_t backpackRows, int32_t backpackColumns)
    : Backpack(backpackRows, backpackColumns, ownerId), m_plotItems(ownerId)
{
    DeclareAttribute(u"KnownRecipes", m_knownRecipes);
}

bool Inventory::IsRecipe(int32_t id)
{
    return ItemRules::Get().HasRow(RecipeTable, id);
}

void Inventory::LearnRecipe(int32_t id)
{
    if (KnowsRecipe(id))
        return;
    // The list is changed in place, so the observers are told by a call of their own.
    m_knownRecipes.MutableValue().Add(id);
    m_knownRecipes.NotifyChanged();
}

std::unique_ptr<ItemIteratorImpl> Inventory::CreateIterator() const
{
    // The list holds plain pointers: taking an item out during a walk does not disturb the
    // iterator, but the item must stay alive until the walk has passed it.
    std::vector<CCItem*> items = GetOwnItems();
    m_plotItems.CollectOwnItems(items);
    return std::make_unique<ListItemIteratorImpl>(std::move(items));
}

void Inventory::DeclareFields(GFF4StructDefinition& definition, GFF4Document& document)
{
    DeclareItemListField(definition, document, BackpackField);
    definition.AddField(CapacityField, GFF4::Int32);
    DeclareItemListField(definition, document, PlotItemsField);
    Money::DeclareSaveFields(definition);
    definition.AddField(RecipesField, GFF4::ListFlag | GFF4::Int32);
}

void Inventory::SaveToStruct(GFF4Struct& data) const
{
    if (data.IsEmpty())
        return;
    SaveItems(data, BackpackField);
    m_plotItems.SaveItems(data, PlotItemsField);
    m_money.Save(data);
    const YDBase::YDDynArray<int32_t>& known = m_knownRecipes.Value();
    ItemSaveValues::WriteIntList(data, RecipesField, std::vector<int32_t>(known.begin(), known.end()));
}

void Inventory::ClearInStruct(GFF4Struct& data) const
{
    ClearSavedItems(data, BackpackField);
    m_plotItems.ClearSavedItems(data, PlotItemsField);
    m_money.SaveEmpty(data);
}

void Inventory::LoadFromStruct(const GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    LoadItems(data, BackpackField);
    m_plotItems.LoadItems(data, PlotItemsField);
    m_money.Load(data);
    std::vector<int32_t> recipes;
    // A struct without the list leaves the known recipes alone; a list that is present replaces
    // them whole.
    if (!ItemSaveValues::ReadIntList(data, RecipesField, recipes))
        return;
    // Built aside and set once, without duplicates: a saved 7, 3, 7 becomes 7, 3.
    YDBase::YDDynArray<int32_t> known;
    for (const int32_t id : recipes)
        if (!known.Contains(id))
            known.Add(id);
    m_knownRecipes.SetValue(known);
}

// The plot test comes first, so a coin or recipe item marked as plot is kept as an item and not
// used up. Coins of any owner but the player party go to the backpack.
int32_t Inventory::RouteOf(const CCItem& item) const
{
    if (item.IsPlot())
        return ToPlotItems;
    if (item.GetBaseItem() == CoinBaseItem && IsPlayerParty(GetOwnerId()))
        return ToMoney;
    if (item.GetBaseItem() == RecipeBaseItem)
        return ToRecipes;
    return ToBackpack;
}

// On false the item is untouched and still the caller's; on true the pointer has been emptied.
// Plot items would also give false, so both callers route them away beforehand.
bool Inventory::AbsorbItem(std::unique_ptr<CCItem>& item, ItemTransferResult& result)
{
    const int32_t route = RouteOf(*item);
    if (route != ToMoney && route != ToRecipes)
        return false;
    // The amount or recipe id is read before the item is discarded, since discarding may delete it
    // at once. A stack of 25 coins adds 25. A recipe item is used up even when its recipe is
    // already known.
    if (route == ToMoney)
        m_money.Add(item->GetStackSize());
    else
        LearnRecipe(item->GetRecipeId());
    result.SetMerged(true);
    DiscardTakenItem(std::move(item));
    return true;
}

ItemTransferResult Inventory::AddItem(std::unique_ptr<CCItem> item)
{
    ItemTransferResult result;
    if (!item)
        return ItemTransferResult::Failure(ItemTransferResult::NoLocation);
    // Must come before the move into the Backpack call, which would put a plot item under the
    // backpack's limit.
    if (RouteOf(*item) == ToPlotItems)
        return m_plotItems.AddItem(std::move(item));
    if (AbsorbItem(item, result))
        return result;
    return Backpack::AddItem(std::move(item));
}

ItemTransferResult Inventory::AddItemAt(std::unique_ptr<CCItem> item, const ItemLocationDescriptor& place)
{
    ItemTransferResult result;
    if (!item)
        return ItemTransferResult::Failure(ItemTransferResult::NoLocation);
    // A plot item's place here is no place in the plot items.
    if (RouteOf(*item) == ToPlotItems)
        return m_plotItems.AddItem(std::move(item));
    // Coins and recipe items that are absorbed take no slot, so the requested place is ignored for
    // them.
    if (AbsorbItem(item, result))
        return result;
    return Backpack::AddItemAt(std::move(item), place);
}

ItemTransferResult Inventory::RemoveItem(CCItem& item, int32_t count)
{
    // Decided by where the item lies now, not by its plot flag.
    if (item.GetLocation() == &m_plotItems)
        return m_plotItems.RemoveItem(item, count);
    // Coins lying in the backpack itself fail this test and are removed like other items.
    if (item.GetBaseItem() == CoinBaseItem && item.GetLocation() != this)
    {
        // Coins the money holds are taken off the amount; the coin item stays its caller's.
        m_money.Subtract(count);
        ItemTransferResult result;
        result.SetPlacedItem(&item);
        result.SetMerged(true);
        result.SetCount(count);
        return result;
    }
    return Backpack::RemoveItem(item, count);
}

ItemTransferResult Inventory::RemoveItemsByTag(const YDBase::YDString& tag, int32_t count)
{
    // A full success here ends the call before the plot items are touched. With -1 the plot items
    // are asked in any case.
    ItemTransferResult result = Backpack::RemoveItemsByTag(tag, count);
    if (result.Succeeded() && count != -1)
        return result;
    // If the backpack yields 3 of 5 wanted, the plot items are asked for the other 2.
    ItemTransferResult plot = m_plotItems.RemoveItemsByTag(tag, count == -1 ? -1 : count - result.GetCount());
    // Ownership of the plot items taken out passes to the one result the caller gets.
    for (std::unique_ptr<CCItem>& item : plot.TakeItems())
        result.AddItem(std::move(item));
    // The backpack's result still says it fell short, although the plot items made up the rest. A
    // new result without that failure takes over the items.
    if (plot.Succeeded() && !result.Succeeded())
    {
        // The whole count was found between the two lists.
        ItemTransferResult found;
        found.SetCount(result.GetCount());
        for (std::unique_ptr<CCItem>& item : result.TakeItems())
            found.AddItem(std::move(item));
        return found;
    }
    return result;
}

bool Inventory::CanAddItem(const CCItem& item, const ItemLocationDescriptor& place) const
{
    // The plot items have no limit, so the backpack's capacity has no say for them.
    if (item.IsPlot() || item.GetBaseItem() == CoinBaseItem)
        return true;
    return Backpack::CanAddItem(item, place);
}

ItemLocationDescriptor Inventory::FindFreeDescriptor(const CCItem& item) const
{
    if (item.IsPlot())
        return m_plotItems.FindFreeDescriptor(item);
    if (item.GetBaseItem() == CoinBaseItem)
        return {};
    return Backpack::FindFreeDescriptor(item);
}

CCItem* Inventory::CraftItem(int32_t recipeId)
{
    const ItemRules& rules = ItemRules::Get();
    // The checks, from here to the loading of the template, all come before the first removal, so
    // a return among them costs the player nothing.
    if (!KnowsRecipe(recipeId) || !rules.HasTable(RecipeTable))
        return nullptr;
    struct Ingredient
    {
        YDBase::YDString tag;
        int32_t count = 0;
    };
    std::vector<Ingredient> ingredients;
    for (int32_t i = 1; i <= IngredientCount; ++i)
    {
        YDBase::YDString countName;
        YDBase::YDString tagName;
        countName.Format(u"count%d", i);
        tagName.Format(u"ingredient%d", i);
        Ingredient ingredient;
        // Columns are found by the hash of their name. A missing count reads as 0, and the test
        // below then skips that slot, so recipes may use fewer than four.
        ingredient.count = rules.IntOr(RecipeTable, recipeId, Crc32Wide(countName.c_str()), 0);
        ingredient.tag = rules.StringOr(RecipeTable, recipeId, Crc32Wide(tagName.c_str()));
        if (ingredient.count > 0)
            ingredients.push_back(ingredient);
    }
    // Counting and finding by tag see the backpack alone: plot items are never used up.
    for (const Ingredient& ingredient : ingredients)
        if (CountItemsByTag(ingredient.tag) < ingredient.count)
            return nullptr;
    const YDBase::YDString created = rules.StringOr(RecipeTable, recipeId, Crc32Wide(u"itemcreated"));
    auto item = std::make_unique<CCItem>(InvalidObjectId);
    // On failure the unique_ptr deletes the half-made item.
    if (created.IsEmpty() || !item->Load(ResRef(created), false, YDBase::YDString()))
    {
        QM_LOG(Error, u"Recipe %d: the item template \"%ls\" does not load; nothing crafted", recipeId, created.c_str());
        return nullptr;
    }
    item->SetTemplateName(created);
    for (const Ingredient& ingredient : ingredients)
    {
        // For 5 wanted from stacks of 3 and 4, the first pass takes 3 and the second takes 2,
        // leaving 2 in the second stack.
        int32_t wanted = ingredient.count;
        while (wanted > 0)
        {
            CCItem* source = FindItemByTag(ingredient.tag);
            // Without this exit the loop would never end once no item of the tag is left.
            if (!source)
                break;
            // Worked out before the removal, which may change the stack size. An item that does
            // not stack counts as one unit, and -1 takes it whole.
            const int32_t units = source->IsStackable() ? std::min(source->GetStackSize(), wanted) : 1;
            // The base version is called because the item was found in the backpack, so the
            // handling of plot items and money is not wanted here.
            ItemTransferResult taken = Backpack::RemoveItem(*source, source->IsStackable() ? units : -1);
            if (!taken.Succeeded())
                break;
            wanted -= units;
            DiscardTakenItem(taken.TakeItem());
        }
    }
    // Taken now because the move below empties the unique_ptr.
    CCItem* made = item.get();
    // The ingredients are gone by now: the result must not be lost to a full backpack.
    ScopedItemTransferFlags anyRoom(ItemTransferFlags::IgnoreCapacity);
    ItemTransferResult placed = AddItemAnywhere(std::move(item));
    return placed.Succeeded() ? made : nullptr;
}
