// A creature's inventory as the place items go: plot items to the plot items (left out of the
// count), a member's coins stay items, recipe items become known recipes once, removal by tag
// reaches the plot items for what the backpack lacks, and crafting uses nothing when it cannot
// make the item.
#include "CreatureEventFixture.h"
#include "ItemRulesFake.h"

#include "base/hash/Crc32.h"
#include "world/items/CCItem.h"
#include "world/items/Inventory.h"
#include "world/items/ItemRules.h"
#include "world/objects/CCCreature.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace InventoryRoutingTestLocal
{
using namespace CreatureWorld;

constexpr int32_t RecipeTable = 144;

struct Inventories : testing::Test, Fixture
{
    ObjectFakes::TableRules rules;
    CCCreature creature{InvalidObjectId};
    Inventory& inventory = *creature.GetInventory();

    static std::unique_ptr<CCItem> Make(const char16_t* tag, uint16_t baseItem = 1, int32_t stack = 1, bool plot = false)
    {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetTag(YDBase::YDString(tag));
        item->SetBaseItem(baseItem);
        item->SetMaxStackSize(99);
        item->SetStackSize(stack);
        item->SetPlot(plot);
        return item;
    }
};

TEST_F(Inventories, PlotItemsCoinsAndRecipesGoWhereTheyBelong)
{
    ASSERT_TRUE(inventory.AddItem(Make(u"letter", 1, 1, true)).Succeeded());
    EXPECT_EQ(inventory.GetItemCount(), 0) << "plot items are not counted";
    ASSERT_EQ(inventory.GetPlotItems().GetItemCount(), 1);

    // A member's inventory is not the party's: coins stay an item in the backpack.
    ASSERT_TRUE(inventory.AddItem(Make(u"gold", Inventory::CoinBaseItem, 40)).Succeeded());
    EXPECT_EQ(inventory.GetItemCount(), 1);
    EXPECT_EQ(inventory.GetMoney().GetTotal(), 0);

    // A recipe is learnt once; each recipe item is taken in and gone.
    for (int32_t i = 0; i < 2; ++i)
    {
        auto recipe = Make(u"recipe", Inventory::RecipeBaseItem);
        recipe->SetRecipeId(14);
        const ItemTransferResult result = inventory.AddItem(std::move(recipe));
        EXPECT_TRUE(result.Succeeded());
        EXPECT_TRUE(result.IsMerged());
        EXPECT_EQ(result.GetItem(), nullptr);
    }
    EXPECT_EQ(inventory.GetKnownRecipes(), std::vector<int32_t>{14});
    EXPECT_EQ(inventory.GetItemCount(), 1);
}

TEST_F(Inventories, RemovingByTagTakesFromThePlotItemsWhatTheBackpackLacks)
{
    ASSERT_TRUE(inventory.AddItem(Make(u"herb", 1, 3)).Succeeded());
    ASSERT_TRUE(inventory.AddItem(Make(u"herb", 1, 4, true)).Succeeded());
    ItemTransferResult taken = inventory.RemoveItemsByTag(YDBase::YDString(u"herb"), 5);
    EXPECT_TRUE(taken.Succeeded());
    ASSERT_EQ(taken.GetItems().size(), 2u);
    EXPECT_EQ(taken.GetItems()[0]->GetStackSize(), 3);
    EXPECT_EQ(taken.GetItems()[1]->GetStackSize(), 2);
    EXPECT_EQ(inventory.GetItemCount(), 0);
    ASSERT_EQ(inventory.GetPlotItems().GetItemCount(), 1);
    EXPECT_EQ(inventory.GetPlotItems().FindItemByIndex(0)->GetStackSize(), 2);
    // More than both hold: what there is, and a failure.
    EXPECT_FALSE(inventory.RemoveItemsByTag(YDBase::YDString(u"herb"), 9).Succeeded());
}

TEST_F(Inventories, CraftingUsesNothingWhenItCannotMakeTheItem)
{
    rules.rows[RecipeTable] = 1;
    rules.ints[{RecipeTable, 3, Crc32Wide(u"count1")}] = 2;
    rules.strings[{RecipeTable, 3, Crc32Wide(u"ingredient1")}] = u"herb";
    rules.ints[{RecipeTable, 3, Crc32Wide(u"count2")}] = 1;
    rules.strings[{RecipeTable, 3, Crc32Wide(u"ingredient2")}] = u"vial";
    rules.strings[{RecipeTable, 3, Crc32Wide(u"itemcreated")}] = u"no_such_potion";
    ASSERT_TRUE(inventory.AddItem(Make(u"herb", 1, 5)).Succeeded());
    // The vial lies among the plot items, which crafting never uses.
    ASSERT_TRUE(inventory.AddItem(Make(u"vial", 2, 1, true)).Succeeded());

    EXPECT_EQ(inventory.CraftItem(3), nullptr) << "an unknown recipe";
    inventory.LearnRecipe(3);
    EXPECT_EQ(inventory.CraftItem(3), nullptr) << "short of a vial";
    ASSERT_TRUE(inventory.AddItem(Make(u"vial", 2)).Succeeded());
    EXPECT_EQ(inventory.CraftItem(3), nullptr) << "the result's template does not load";
    EXPECT_EQ(inventory.CountItemsByTag(YDBase::YDString(u"herb")), 5);
    EXPECT_EQ(inventory.CountItemsByTag(YDBase::YDString(u"vial")), 1);
}
}
