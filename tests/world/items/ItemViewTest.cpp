// The filtered, grouped view of an item list: folding of groups, the debug switch that stops it,
// the filters and the crafting tag, recipes the party knows, both sort orders, rows whose item is
// gone, and the rows by token path.
#include "tests/world/objects/ItemRulesFake.h"

#include "base/hash/Crc32.h"
#include "base/objects/CGameObjectArray.h"
#include "messages/smartdata/TokenManager.h"
#include "world/items/CCItem.h"
#include "world/items/FilteredGroupedItemView.h"
#include "world/items/Inventory.h"
#include "world/items/ItemFilter.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/items/ItemLocation.h"
#include "world/items/ItemRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ItemViewTestLocal
{
namespace
{
using ObjectFakes::TableRules;

// Stands in for the services as long as it lives and then puts the previous ones back. The default
// initializers run before the constructor body, so the stored pointer is not reset to null.
struct Options final : ItemInterfaceServices
{
    Options() { previous = Install(this); }
    ~Options() override { Install(previous); }
    // Only the grouping switch can be on, and a test turns it on through the member.
    bool IsOptionOn(const YDBase::YDString& name) override { return name == u"DisableItemGrouping" && ungrouped; }
    Inventory* GetPlayerPartyInventory() override { return party; }
    ItemInterfaceServices* previous = nullptr;
    bool ungrouped = false;
    Inventory* party = nullptr;
};

struct Bag final : ListItemLocation
{
};

struct ItemViews : testing::Test
{
    // Declared first so that it is built before the other members and destroyed after them: the
    // items in the bag are then released while the object array still exists.
    struct Registry
    {
        Registry() { CGameObjectArray::Create(); }
        ~Registry() { CGameObjectArray::Destroy(); }
    } registry;
    TableRules rules;
    Options options;
    Bag bag;

    // Base items 1 to 9 fit the slot masks given here.
    void Fits(uint16_t baseItem, uint32_t slots)
    {
        rules.ints[{ItemRules::BaseItemTable, baseItem, Crc32Wide(u"equippableslots")}] = static_cast<int32_t>(slots);
    }
    // The reference is taken before the move and stays good because the item gets an entry of its
    // own. With a maximum above 1, an add that merges would not leave this item in the bag.
    CCItem& Put(const char16_t* tag, uint16_t baseItem = 0, int32_t stack = 1, int32_t maximum = 1)
    {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetTag(YDBase::YDString(tag));
        item->SetBaseItem(baseItem);
        item->SetMaxStackSize(maximum);
        item->SetStackSize(stack);
        CCItem& placed = *item;
        EXPECT_TRUE(bag.AddItem(std::move(item)).Succeeded());
        return placed;
    }
    // Works with ids and not pointers, so rows can still be compared after their items have been
    // destroyed.
    static std::vector<ObjectId> Rows(const FilteredGroupedItemView& view)
    {
        std::vector<ObjectId> out;
        for (int32_t i = 0; i < view.GetEntryCount(); ++i)
            out.push_back(view.GetEntry(i).GetItemId());
        return out;
    }
    static std::vector<int32_t> Sizes(const FilteredGroupedItemView& view)
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < view.GetEntryCount(); ++i)
            out.push_back(view.GetEntry(i).GetGroupSize());
        return out;
    }
};

TEST_F(ItemViews, RunsOfAGroupFoldIntoOneRowUnlessGroupingIsOff)
{
    // In this mode the rows come out in the reverse of the bag's order, so the expected lists
    // below read from the last item to the first.
    bag.SetSortMode(2);
    CCItem& full = Put(u"arrow", 0, 10, 10);
    CCItem& rest = Put(u"arrow", 0, 3, 10);
    ASSERT_NE(full.GetStackingGroup(), rest.GetStackingGroup()) << "a full stack keeps a group of its own";
    for (int32_t i = 0; i < 3; ++i)
        Put(u"sword").SetNewlyAcquired(false);
    // A sword joins its kind in front of it: the one that stands last came first.
    CCItem& lastSword = *bag.FindItemByIndex(4);
    // The front sword was added last and is not the one the row stands for. Its mark has to be
    // carried over to the last sword by the fold.
    bag.FindItemByIndex(2)->SetNewlyAcquired(true);

    FilteredGroupedItemView view(&bag);
    view.Rebuild();
    // Folded from the end: the swords' row stands for the last sword.
    EXPECT_EQ(Rows(view), (std::vector<ObjectId>{lastSword.GetId(), rest.GetId(), full.GetId()}));
    // Three swords in one row. The two arrow stacks stay apart because their groups differ,
    // although their tags are the same.
    EXPECT_EQ(Sizes(view), (std::vector<int32_t>{3, 1, 1}));
    EXPECT_TRUE(lastSword.IsNewlyAcquired()) << "a row is new when any item it folds is";

    // The switch takes effect with the Rebuild that follows: five items then give five rows of
    // size 1.
    options.ungrouped = true;
    view.Rebuild();
    EXPECT_EQ(Sizes(view), (std::vector<int32_t>{1, 1, 1, 1, 1}));
    EXPECT_EQ(view.GetEntry(9).GetItemId(), InvalidObjectId) << "past the end: the empty row";
    EXPECT_EQ(view.GetEntry(9).GetGroupSize(), 0);
}

TEST_F(ItemViews, EachFilterKeepsItsKindOfItem)
{
    Fits(1, 0x1);     // main hand
    Fits(2, 0x2);     // off hand only: a shield
    Fits(3, 0x200);   // ring
    Fits(4, 0x10);    // body armour
    Fits(5, 0x20000); // a slot none of the tabs show
    bag.SetSortMode(2);
    const ObjectId sword = Put(u"sword", 1).GetId();
    const ObjectId shield = Put(u"shield", 2).GetId();
    const ObjectId ring = Put(u"ring", 3).GetId();
    const ObjectId armour = Put(u"armour", 4).GetId();
    const ObjectId odd = Put(u"odd", 5).GetId();
    // The same base item as the odd one, so only the tag can put it under crafting and keep it out
    // of the other tab.
    const ObjectId ore = Put(u"abc_im_cft_ore", 5).GetId();
    CCItem& letter = Put(u"letter", 5);
    // A plot item appears under plot and under other as well. The cup with its store flag likewise
    // appears in two places.
    letter.SetPlot(true);
    CCItem& sold = Put(u"cup", 5);
    sold.SetStoreFlag(2);
    struct Case
    {
        int32_t key;
        std::vector<ObjectId> shown;
    };
    // Each list runs from the item added last to the first. The shield counts as armour although
    // it goes into a hand. Key 99 belongs to no filter, so it shows all eight items.
    const Case cases[] = {
        {ItemFilterKeyWeapons, {sword}},
        {ItemFilterKeyArmour, {armour, shield}},
        {ItemFilterKeyAccessories, {ring}},
        {ItemFilterKeyOther, {sold.GetId(), letter.GetId(), odd}},
        {ItemFilterKeyCrafting, {ore}},
        {ItemFilterKeyPlot, {letter.GetId()}},
        {ItemFilterKeyBuybackSellback, {sold.GetId()}},
        {99, {sold.GetId(), letter.GetId(), ore, odd, armour, ring, shield, sword}},
    };
    FilteredGroupedItemView view(&bag);
    for (const Case& c : cases)
    {
        // Changing the filter is enough to bring the rows up to date, and the one view serves all
        // the keys.
        view.SetFilterByKey(c.key);
        EXPECT_EQ(Rows(view), c.shown) << c.key;
    }
}

TEST_F(ItemViews, TheCraftingMarkCountsOnlyAfterThreeCharacters)
{
    struct Case
    {
        const char16_t* tag;
        bool crafting;
    };
    // The first "_im_cft" must start at index 3. It starts at 4 in "gems_im_cft" and at 2 in
    // "ab_im_cft". In the last tag the text at 3 is only nearly the mark and the real one follows
    // at 10, which is too late.
    const Case cases[] = {
        {u"gem_im_cft_ruby", true},
        {u"gem_im_cft", true},
        {u"gems_im_cft", false},
        {u"_im_cft_gem", false},
        {u"ab_im_cft", false},
        {u"gem_im_cfx_im_cft", false},
    };
    for (const Case& c : cases)
    {
        CCItem item(InvalidObjectId);
        item.SetTag(YDBase::YDString(c.tag));
        EXPECT_EQ(ItemFilter::IsCraftingItem(item), c.crafting) << YDBase::YDString(c.tag).ToNarrow().c_str();
    }
    // Random tags made of the mark's own letters, against the first-occurrence rule itself.
    std::mt19937 random(132);
    // The mark's own letters and one stranger give many near misses, such as a mark that breaks
    // off halfway.
    const std::u16string letters = u"_imcftx";
    for (int i = 0; i < 3000; ++i)
    {
        std::u16string tag;
        // Lengths run from 0 to 13, so empty tags and tags shorter than the mark are tried too.
        for (size_t n = random() % 14; n > 0; --n)
            tag += letters[random() % letters.size()];
        // Seven random letters hardly ever spell the mark, so a third of the tags get it inserted
        // at index 0 to 4. The minimum keeps the position inside the tag, as insert throws beyond
        // its end.
        if (random() % 3 == 0)
            tag.insert(std::min<size_t>(tag.size(), random() % 5), u"_im_cft");
        CCItem item(InvalidObjectId);
        item.SetTag(YDBase::YDString(tag.c_str()));
        // A tag without the mark gives npos, which is not 3 either, so one comparison covers both
        // kinds of miss.
        EXPECT_EQ(ItemFilter::IsCraftingItem(item), tag.find(u"_im_cft") == 3) << YDBase::YDString(tag.c_str()).ToNarrow().c_str();
    }
}

TEST_F(ItemViews, ARecipeThePartyKnowsIsNotListed)
{
    Inventory party(InvalidObjectId, 4, 4);
    party.LearnRecipe(5);
    options.party = &party;
    CCItem& known = Put(u"recipe_a", 108);
    // Both recipes share a base item, so the recipe id alone decides: 5 has been learned by the
    // party and 6 has not.
    known.SetRecipeId(5);
    CCItem& unknown = Put(u"recipe_b", 108);
    unknown.SetRecipeId(6);
    FilteredGroupedItemView view(&bag);
    view.Rebuild();
    EXPECT_EQ(Rows(view), std::vector<ObjectId>{unknown.GetId()});
}

TEST_F(ItemViews, SubgroupAndNameOrders)
{
    CCItem& three = Put(u"a");
    CCItem& none = Put(u"b");
    CCItem& one = Put(u"c");
    CCItem& oneDear = Put(u"d");
    const struct
    {
        CCItem* item;
        int32_t subgroup;
        int32_t cost;
        const char16_t* name;
    } values[] = {{&three, 3, 1, u"Mace"}, {&none, 0, 1, u"axe"}, {&one, 1, 5, u"Bow"}, {&oneDear, 1, 50, u"Axe"}};
    for (const auto& v : values)
    {
        v.item->SetInventorySubgroup(v.subgroup);
        v.item->SetCost(v.cost);
        v.item->SetName(TlkString(v.name));
    }
    FilteredGroupedItemView view(&bag);
    view.Rebuild();
    // Subgroups rise from 1 to 3 and subgroup 0 comes last. Within subgroup 1 the higher cost goes
    // first, 50 before 5.
    EXPECT_EQ(Rows(view), (std::vector<ObjectId>{oneDear.GetId(), one.GetId(), three.GetId(), none.GetId()}));
    bag.SetSortMode(1);
    view.Rebuild();
    // By name the order is Axe, Bow, Mace, axe: the comparison goes by character code, where "a"
    // comes after all the capitals.
    EXPECT_EQ(Rows(view), (std::vector<ObjectId>{oneDear.GetId(), one.GetId(), three.GetId(), none.GetId()}))
        << "capitals before small letters";
}

TEST_F(ItemViews, RowsWhoseItemIsGoneSortLastByIdInBothOrders)
{
    // Enough rows for the sort to work in partitions, a third of them gone.
    options.ungrouped = true;
    std::vector<ObjectId> kept;
    std::vector<ObjectId> gone;
    for (int32_t i = 0; i < 60; ++i)
    {
        CCItem& item = Put(u"item");
        // Four subgroups, and names that start again after 26 rows, so both orders have equal keys
        // to deal with.
        item.SetInventorySubgroup(i % 4);
        item.SetCost(i);
        item.SetName(TlkString(std::u16string(1, static_cast<char16_t>(u'A' + i % 26)).c_str()));
        (i % 3 == 0 ? gone : kept).push_back(item.GetId());
    }
    FilteredGroupedItemView view(&bag);
    // All 60 items are alive at this point. They are deleted only afterwards, so the view keeps 20
    // rows whose ids lead nowhere.
    view.Rebuild();
    for (const ObjectId id : gone)
        delete CCItem::Find(id);
    for (const int32_t mode : {0, 1})
    {
        // Orders the existing rows without a rebuild, which would collect them afresh from the
        // bag.
        view.Sort(mode);
        ASSERT_EQ(view.GetEntryCount(), 60);
        const std::vector<ObjectId> rows = Rows(view);
        // The ids were collected as the items were made, and the last 20 rows must repeat exactly
        // that order in both modes.
        EXPECT_EQ(std::vector<ObjectId>(rows.end() - static_cast<long>(gone.size()), rows.end()), gone) << mode;
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_NE(CCItem::Find(rows[i]), nullptr) << mode;
    }
}

TEST_F(ItemViews, TheRowsAreReachedByIndexThroughATokenPath)
{
    Put(u"sword");
    Put(u"sword");
    CCItem& shield = Put(u"shield");
    bag.SetSortMode(2);
    FilteredGroupedItemView view(&bag);
    view.Rebuild();

    struct Screen final : SmartData::SmartObject
    {
        // The attribute is built in the initializer list, so it exists when the body declares it
        // under the name used in the path.
        explicit Screen(FilteredGroupedItemView& view) : rows(&view) { DeclareAttribute(u"Rows", rows); }
        SmartData::Attribute<FilteredGroupedItemView*, SmartData::IndexedPointerMemberLookup,
                             SmartData::InternalStorage, SmartData::ObserverNotification>
            rows;
    } screen(view);
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    tokens.RegisterRoot(u"TestItemView", &screen);
    // Counts rows and not items: the two swords fold into one and the shield is the other.
    EXPECT_EQ(tokens.Resolve(YDBase::YDString(u"TestItemView.Rows"))->MemberCount(), 2);
    // The shield was added last, so it comes first and the swords' row has index 1 in the paths
    // below.
    ASSERT_EQ(view.GetEntry(0).GetItemId(), shield.GetId());
    // Compares addresses: the path must lead to the entry's own member and not to a copy. The cast
    // is there because GetEntry hands out a const entry.
    EXPECT_EQ(tokens.Resolve(YDBase::YDString(u"TestItemView.Rows.0.Item")),
              const_cast<FilteredGroupedItemView::Entry&>(view.GetEntry(0)).GetMember(SmartData::MemberIdOf(YDBase::YDString(u"Item"))));
    EXPECT_EQ(tokens.Resolve(YDBase::YDString(u"TestItemView.Rows.1.GroupSize"))->AsFloat(), 2.0f);
    // The token manager was given the address of a local object, so the root has to be removed
    // before the screen goes out of scope.
    tokens.RemoveRoot(SmartData::MemberIdOf(YDBase::YDString(u"TestItemView")));
}
}
}
