// A creature's inventory as the place items go: plot items to the plot items (left out of the
// count), a member's coins stay items, recipe items become known recipes once, removal by tag
// reaches the plot items for what the backpack lacks; its walk goes on into the plot items while
// counting, merging and saving stay in the backpack; the known recipes are published and saved;
// crafting uses nothing when it cannot make the item, and uses up the ingredients when it can.
#include "CreatureEventFixture.h"
#include "ItemRulesFake.h"

#include "base/hash/Crc32.h"
#include "messages/core/Observer.h"
#include "messages/smartdata/MemberNames.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "world/items/CCItem.h"
#include "world/items/Inventory.h"
#include "world/items/ItemIterator.h"
#include "world/items/ItemRules.h"
#include "world/items/ItemSaveValues.h"
#include "world/items/ItemTransferFlags.h"
#include "world/objects/CCCreature.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace InventoryRoutingTestLocal
{
using namespace CreatureWorld;

constexpr int32_t RecipeTable = 144;
constexpr uint32_t BackpackField = 16210;
constexpr uint32_t CapacityField = 16226;
constexpr uint32_t PlotItemsField = 16211;
constexpr uint32_t RecipesField = 16227;

YDBase::YDString Tag(const char16_t* text)
{
    return YDBase::YDString(text);
}

// A save document whose root struct holds what the callback declares.
template <class Declare>
std::unique_ptr<GFF4Document> SaveDocument(Declare declare)
{
    auto document = std::make_unique<GFF4Document>();
    GFF4StructDefinition root(YDBase::FourCC("INVT"));
    declare(root, *document);
    EXPECT_GE(document->SetRootStructDefinition(root), 0);
    EXPECT_TRUE(document->ApplySchema());
    return document;
}

std::vector<uint8_t> Bytes(GFF4Document& document)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(document.Serialize(bytes));
    return bytes;
}

struct CountingObserver final : Messages::Observer
{
    void OnNotify(const Messages::Message&) override { ++heard; }
    int32_t heard = 0;
};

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
    // A row of the recipe table: herbs and vials make the template's item.
    void Recipe(int32_t row, int32_t herbs, int32_t vials, const char16_t* made)
    {
        rules.rows[RecipeTable] = 1;
        rules.ints[{RecipeTable, row, Crc32Wide(u"count1")}] = herbs;
        rules.strings[{RecipeTable, row, Crc32Wide(u"ingredient1")}] = u"herb";
        rules.ints[{RecipeTable, row, Crc32Wide(u"count2")}] = vials;
        rules.strings[{RecipeTable, row, Crc32Wide(u"ingredient2")}] = u"vial";
        rules.strings[{RecipeTable, row, Crc32Wide(u"itemcreated")}] = made;
    }
    // Adds the item, which must not merge, and answers where it lies.
    CCItem* Put(std::unique_ptr<CCItem> item)
    {
        CCItem* placed = item.get();
        ScopedItemTransferFlags apart(ItemTransferFlags::NoMerge);
        EXPECT_TRUE(inventory.AddItem(std::move(item)).Succeeded());
        return placed;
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
    EXPECT_EQ(inventory.GetKnownRecipes(), YDBase::YDDynArray<int32_t>{14});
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
    Recipe(3, 2, 1, u"no_such_potion");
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

TEST_F(Inventories, TheWalkGoesOnIntoThePlotItemsWhileCountingAndMergingStayInTheBackpack)
{
    auto fullHerbs = Make(u"herb", 1, 3);
    fullHerbs->SetMaxStackSize(3);
    CCItem* herb = Put(std::move(fullHerbs));
    CCItem* sword = Put(Make(u"sword", 2));
    CCItem* plotHerb = Put(Make(u"herb", 1, 4, true));
    CCItem* letter = Put(Make(u"letter", 3, 1, true));

    std::vector<CCItem*> walked;
    std::vector<int32_t> places;
    for (ItemIterator it(inventory); it.IsValid(); it.Next())
    {
        walked.push_back(it.GetItem());
        places.push_back(it.GetDescriptor().index);
    }
    EXPECT_EQ(walked, (std::vector<CCItem*>{herb, sword, plotHerb, letter}));
    EXPECT_EQ(places, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(inventory.GetItems(), walked);
    EXPECT_EQ(inventory.GetOwnItems(), (std::vector<CCItem*>{herb, sword}));

    EXPECT_EQ(inventory.CountItemsByTag(Tag(u"herb")), 3);
    EXPECT_EQ(inventory.FindItemByTag(Tag(u"letter")), nullptr);
    // The backpack's herbs are a full stack: a new herb stands on its own in the backpack and
    // never joins the plot items' stack.
    ASSERT_TRUE(inventory.AddItem(Make(u"herb", 1, 2)).Succeeded());
    EXPECT_EQ(herb->GetStackSize(), 3);
    EXPECT_EQ(plotHerb->GetStackSize(), 4);
    EXPECT_EQ(inventory.CountItemsByTag(Tag(u"herb")), 5);

    // The walk is a snapshot: emptying the inventory on the way cuts it short nowhere.
    int32_t visited = 0;
    for (ItemIterator it(inventory); it.IsValid(); it.Next(), ++visited)
        ItemLocation::TakeOut(*it.GetItem());
    EXPECT_EQ(visited, 5);
    EXPECT_EQ(inventory.GetItemCount(), 0);
    EXPECT_EQ(inventory.GetPlotItems().GetItemCount(), 0);
}

TEST_F(Inventories, ANewInventoryTakesOverTheBackpackThePlotItemsAndTheMoney)
{
    CCItem* herb = Put(Make(u"herb", 1, 2));
    CCItem* letter = Put(Make(u"letter", 3, 1, true));
    inventory.GetMoney().Add(30);
    auto* next = new Inventory(creature.GetId(), 2, 2);
    creature.ReplaceInventory(next); // the old inventory is gone from here on
    ASSERT_EQ(creature.GetInventory(), next);
    EXPECT_EQ(herb->GetLocation(), static_cast<ItemLocation*>(next));
    EXPECT_EQ(letter->GetLocation(), &next->GetPlotItems());
    EXPECT_EQ(next->GetMoney().GetTotal(), 30);
}

TEST_F(Inventories, PlotItemsLeaveTheSavedBackpackAsItWas)
{
    Put(Make(u"herb", 1, 3));
    Put(Make(u"sword", 2));
    const auto backpackOnly = [this] {
        auto document = SaveDocument([](GFF4StructDefinition& root, GFF4Document& doc) {
            DeclareItemListField(root, doc, BackpackField);
            root.AddField(CapacityField, GFF4::Int32);
        });
        GFF4Struct data = document->GetRootStruct();
        inventory.SaveItems(data, BackpackField);
        return Bytes(*document);
    };
    const std::vector<uint8_t> before = backpackOnly();
    Put(Make(u"letter", 3, 1, true));
    EXPECT_EQ(backpackOnly(), before);

    auto document = SaveDocument(&Inventory::DeclareFields);
    GFF4Struct data = document->GetRootStruct();
    inventory.SaveToStruct(data);
    EXPECT_EQ(data.GetList(BackpackField).GetCount(), 2u);
    EXPECT_EQ(data.GetList(PlotItemsField).GetCount(), 1u);
}

TEST_F(Inventories, KnownRecipesArePublishedSavedAndLoadedWithoutRepeats)
{
    SmartData::IAttribute* published = inventory.GetMember(SmartData::MemberIdOf(u"KnownRecipes"));
    ASSERT_EQ(published, &inventory.GetKnownRecipesAttribute());
    CountingObserver observer;
    observer.Watch(published->GetObservable());
    inventory.LearnRecipe(4);
    inventory.LearnRecipe(9);
    inventory.LearnRecipe(4);
    EXPECT_EQ(observer.heard, 2) << "only a new recipe is news";

    auto document = SaveDocument(&Inventory::DeclareFields);
    GFF4Struct data = document->GetRootStruct();
    inventory.SaveToStruct(data);
    std::vector<int32_t> saved;
    ASSERT_TRUE(ItemSaveValues::ReadIntList(data, RecipesField, saved));
    EXPECT_EQ(saved, (std::vector<int32_t>{4, 9}));

    // A save that repeats a recipe loads it once, in one change.
    ASSERT_TRUE(ItemSaveValues::WriteIntList(data, RecipesField, {7, 7, 2}));
    inventory.LoadFromStruct(data);
    EXPECT_EQ(inventory.GetKnownRecipes(), (YDBase::YDDynArray<int32_t>{7, 2}));
    EXPECT_EQ(observer.heard, 3);
}

TEST_F(Inventories, CraftingUsesUpTheIngredientsAndPutsTheProductInTheBackpack)
{
    constexpr int32_t PotionBaseItem = 30;
    QmTest::ScriptFolder folder;
    Gff32Test::Builder gff;
    gff.Word(0, "BaseItem", GFF32::TypeINT, PotionBaseItem);
    gff.String(0, "Tag", "potion");
    const std::vector<uint8_t> bytes = gff.Write("UTI ");
    folder.Add("potion.uti", std::string(bytes.begin(), bytes.end()));
    rules.ints[{ItemRules::BaseItemTable, PotionBaseItem, BaseItemColumn::StackSize}] = 5;
    Recipe(6, 3, 1, u"potion");

    // Three herbs from two stacks, one of two vials (which do not stack); the plot items' herbs
    // are never used.
    CCItem* firstHerbs = Put(Make(u"herb", 1, 2));
    CCItem* secondHerbs = Put(Make(u"herb", 1, 2));
    for (int32_t i = 0; i < 2; ++i)
    {
        auto vial = Make(u"vial", 2);
        vial->SetMaxStackSize(1);
        Put(std::move(vial));
    }
    CCItem* plotHerbs = Put(Make(u"herb", 1, 5, true));
    inventory.LearnRecipe(6);

    CCItem* potion = inventory.CraftItem(6);
    ASSERT_NE(potion, nullptr);
    EXPECT_EQ(potion->GetLocation(), static_cast<ItemLocation*>(&inventory));
    EXPECT_EQ(potion->GetTag(), Tag(u"potion"));
    EXPECT_EQ(potion->GetTemplateName(), Tag(u"potion"));
    EXPECT_EQ(potion->GetBaseItem(), PotionBaseItem);
    // One stack is used up whole, one unit comes off the other.
    const CCItem* leftHerbs = inventory.FindItemByTag(Tag(u"herb"));
    ASSERT_TRUE(leftHerbs == firstHerbs || leftHerbs == secondHerbs);
    EXPECT_EQ(leftHerbs->GetStackSize(), 1);
    EXPECT_EQ(inventory.CountItemsByTag(Tag(u"herb")), 1);
    EXPECT_EQ(inventory.CountItemsByTag(Tag(u"vial")), 1);
    EXPECT_EQ(plotHerbs->GetStackSize(), 5);
    // Short of herbs now: a second craft uses nothing.
    EXPECT_EQ(inventory.CraftItem(6), nullptr);
    EXPECT_EQ(inventory.GetItemCount(), 3) << "a herb, a vial and the potion";
}
}
