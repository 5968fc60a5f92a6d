// Stores in a test world with the item tables built here: prices both ways and over a visit, the
// counts a trade moves, what a store buys and pays, trades through the messages (and those it
// refuses), the settlement when the screen closes, the template and the save struct "STO1".
#include "tests/support/Gff32TestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "tests/world/objects/ItemRulesFake.h"

#include "base/hash/Crc32.h"
#include "base/objects/CGameObjectArray.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/game/StoreMessages.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/gff32/GFF32Format.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/resref/ResRef.h"
#include "world/items/CCItem.h"
#include "world/items/Inventory.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/items/ItemRules.h"
#include "world/items/ItemTransferFlags.h"
#include "world/items/Store.h"
#include "world/objects/CCCreature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace StoreTestLocal
{
namespace
{
using ObjectFakes::TableRules;

// The interface, the telemetry and the party as the store reaches them.
struct StoreInterface final : ItemInterfaceServices
{
    // Installs itself for the length of a test and remembers what was there, so the destructor can
    // put it back.
    StoreInterface() { previous = Install(this); }
    ~StoreInterface() override { Install(previous); }
    bool SendToInterface(const Messages::Message& message) override
    {
        // Only full-screen panel messages are logged. Others are accepted without a trace, so a
        // test that compares `calls` does not see them.
        if (const auto* panel = dynamic_cast<const SetFullScreenGUIMessage*>(&message))
            calls.push_back(std::string("panel ") + panel->panel.ToNarrow().c_str());
        return true;
    }
    void InvokeCallback(const YDBase::YDString& movie, const YDBase::YDString& function,
                        const YDBase::YDString&) override
    {
        calls.push_back(std::string("callback ") + movie.ToNarrow().c_str() + " " + function.ToNarrow().c_str());
    }
    void SendTelemetry(uint32_t group, uint32_t id, const YDBase::YDString& text) override
    {
        EXPECT_EQ(group, 0x47414D45u);
        // The id carries four characters, highest byte first: 0x494D4348 becomes "IMCH". The
        // closing 0 ends the string.
        const char code[] = {static_cast<char>(id >> 24), static_cast<char>(id >> 16), static_cast<char>(id >> 8),
                             static_cast<char>(id), 0};
        telemetry.push_back(std::string(code) + " " + text.ToNarrow().c_str());
    }
    Inventory* GetPlayerPartyInventory() override { return party; }
    ItemInterfaceServices* previous = nullptr;
    std::vector<std::string> calls;
    std::vector<std::string> telemetry;
    Inventory* party = nullptr;
};

// Rows of the base item table. The tests use Potion for goods that stack and Sword for goods that
// do not.
constexpr uint16_t Potion = 2;
constexpr uint16_t Sword = 3;

// Shared ground of the store tests: a hero with 100000 in money and an empty store. The member
// order counts: registry, rules and interface are in place before the hero and the store are
// built, and go away after them.
struct Stores : testing::Test
{
    struct Registry
    {
        Registry() { CGameObjectArray::Create(); }
        ~Registry() { CGameObjectArray::Destroy(); }
    } registry;
    TableRules rules;
    StoreInterface gui;
    CCCreature hero{InvalidObjectId};
    Store store;

    Stores()
    {
        // The hero's inventory serves as the party's, so whatever the store asks of the party
        // inventory lands on the hero. This can be set only once the hero exists.
        gui.party = hero.GetInventory();
        hero.GetInventory()->GetMoney().Set(100000);
    }
    ~Stores() override
    {
        // Every trade puts the process-wide transfer word back as it found it.
        EXPECT_EQ(ItemTransferFlags::Get(), 0u);
    }

    static std::unique_ptr<CCItem> Make(const char16_t* tag, uint16_t baseItem, int32_t cost, int32_t stack = 1,
                                        int32_t maximum = 1)
    {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetTag(YDBase::YDString(tag));
        item->SetBaseItem(baseItem);
        // The maximum goes in before the count, so a stack of 5 out of 10 is at no moment larger
        // than its limit.
        item->SetMaxStackSize(maximum);
        item->SetStackSize(stack);
        item->SetCost(cost);
        return item;
    }
    CCItem& Shelve(std::unique_ptr<CCItem> item)
    {
        // The reference is taken before the pointer is moved away. It is good only while the
        // inventory keeps this very object, so do not rely on it after a step that may merge
        // stacks.
        CCItem& placed = *item;
        EXPECT_TRUE(store.GetInventory().AddItem(std::move(item)).Succeeded());
        return placed;
    }
    CCItem& Carry(std::unique_ptr<CCItem> item)
    {
        CCItem& placed = *item;
        EXPECT_TRUE(hero.GetInventory()->AddItem(std::move(item)).Succeeded());
        return placed;
    }
    int32_t Money() { return hero.GetInventory()->GetMoney().GetTotal(); }
};

TEST_F(Stores, PricesFollowThePercentagesAndTheVisit)
{
    struct Case
    {
        const char* what;
        int32_t markUp;
        int32_t markDown;
        int32_t cost;
        uint32_t flag;
        int32_t sell;
        int32_t buy;
    };
    // The sell price is what the store charges, the buy price what it pays. Fractions are dropped:
    // 101 at 150% is 151.5, so 151, and 101 at 50% is 50. Flag 1 makes the store pay the mark-up
    // price and flag 2 makes it charge the mark-down price, so undoing a trade within the visit
    // costs the hero nothing.
    const Case cases[] = {
        {"defaults", 100, 100, 250, 0, 250, 250},
        {"ordinary item", 150, 50, 101, 0, 151, 50},
        {"bought this visit: sold back at the mark-up", 150, 50, 101, 1, 151, 151},
        {"sold this visit: bought back at the mark-down", 150, 50, 101, 2, 50, 50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The store is shared by the cases, so both percentages are set anew for each.
        store.SetMarkUp(c.markUp);
        store.SetMarkDown(c.markDown);
        auto item = Make(u"gem", Sword, c.cost);
        item->SetStoreFlag(c.flag);
        EXPECT_EQ(store.GetSellPrice(*item, 1), c.sell);
        EXPECT_EQ(store.GetBuyPrice(*item, 1), c.buy);
    }
}

TEST_F(Stores, ATradeMovesAtLeastOneUnitAndNoMoreThanTheStackHolds)
{
    store.SetMarkUp(150);
    struct Case
    {
        int32_t stack;
        bool endless;
        int32_t count;
        int32_t cost;
        int32_t price;
    };
    const int32_t most = std::numeric_limits<int32_t>::max();
    // One unit costs 7 at 150%, or 10.5, cut to 10. The cut comes before multiplying: three units
    // cost 30, while 21 at 150% would give 31. Counts of 0 and -4 become 1, and 1000 from a stack
    // of 1 becomes 1. Endless stock has no upper limit, so 1000 units cost 10000. Prices past the
    // int32 range stop at its maximum.
    const Case cases[] = {
        {5, false, 0, 7, 10},         {5, false, -4, 7, 10},     {5, false, 3, 7, 30},
        {1, false, 1000, 7, 10},      {5, true, 1000, 7, 10000}, {5, true, 3, 2000000000, most},
        {5, false, 5, 2000000000, most},
    };
    for (const Case& c : cases)
    {
        auto item = Make(u"gem", Potion, c.cost, c.stack, 10);
        item->SetInfiniteStock(c.endless);
        EXPECT_EQ(store.GetSellPrice(*item, c.count), c.price) << c.stack << " " << c.count;
    }
}

TEST_F(Stores, WhatTheStoreBuysAndCanPay)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> willNot;
        std::vector<int32_t> willOnly;
        // In the gold and in the highest price -1 means that no limit applies.
        int32_t gold;
        int32_t maxPrice;
        uint16_t baseItem;
        int32_t cost;
        bool buys;
    };
    // With the default mark-down of 100 the price equals the cost. Gold of exactly 101 is enough
    // for a price of 101, while a highest price of 100 refuses it. Item 9 is bought when both
    // lists are filled, but refused when only the second one is.
    const Case cases[] = {
        {"only-list item", {5}, {7}, -1, -1, 7, 10, true},
        {"refused", {5}, {7}, -1, -1, 5, 10, false},
        {"the only-list is ignored beside a refusal list", {5}, {7}, -1, -1, 9, 10, true},
        {"only-list alone", {}, {7}, -1, -1, 9, 10, false},
        {"the store cannot pay", {}, {}, 100, -1, 9, 101, false},
        {"the store can pay", {}, {}, 101, -1, 9, 101, true},
        {"above the most it pays", {}, {}, -1, 100, 9, 101, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both getters hand out the list itself, so the assignment replaces whatever the case
        // before left in it.
        store.GetWillNotBuy() = c.willNot;
        store.GetWillOnlyBuy() = c.willOnly;
        store.SetStoreGold(c.gold);
        store.SetMaxBuyPrice(c.maxPrice);
        EXPECT_EQ(store.WillBuyItem(*Make(u"x", c.baseItem, c.cost), 1), c.buys);
    }
}

TEST_F(Stores, BuyingFromEndlessStockLeavesTheStockAndChargesTheHero)
{
    // The store gets a finite sum so that its income can be seen: 1000 plus 3 potions at 20 makes
    // 1060.
    store.SetStoreGold(1000);
    CCItem& stock = Shelve(Make(u"potion", Potion, 20, 1, 10));
    stock.SetInfiniteStock(true);
    // The shelf holds a single potion, yet three can be bought, because endless stock lifts the
    // limit of the stack.
    ASSERT_TRUE(store.HandleMessage(BuyItemMessage(hero.GetId(), stock.GetId(), 3)));
    EXPECT_EQ(stock.GetLocation(), &store.GetInventory()) << "the stock stays";
    EXPECT_EQ(store.GetInventory().GetItemCount(), 1);
    CCItem* bought = hero.GetInventory()->FindItemByTag(YDBase::YDString(u"potion"));
    ASSERT_NE(bought, nullptr);
    EXPECT_EQ(bought->GetStackSize(), 3);
    // The hero gets a copy that carries the visit's flag but not the endless mark; with that mark
    // the goods would be endless in the hero's hands too.
    EXPECT_EQ(bought->GetStoreFlag(), Store::BoughtFromStore);
    EXPECT_FALSE(bought->IsInfiniteStock());
    EXPECT_EQ(Money(), 100000 - 60);
    EXPECT_EQ(store.GetStoreGold(), 1060);

    // Three of a kind that does not stack: one purchase each, from the items of its group.
    CCItem& first = Shelve(Make(u"sword", Sword, 100));
    Shelve(Make(u"sword", Sword, 100));
    Shelve(Make(u"sword", Sword, 100));
    // The message names one sword and asks for two, so the second comes from another item of the
    // same kind. Each costs 100, and one of the three stays on the shelf.
    ASSERT_TRUE(store.HandleMessage(BuyItemMessage(hero.GetId(), first.GetId(), 2)));
    EXPECT_EQ(hero.GetInventory()->CountItemsByTag(YDBase::YDString(u"sword")), 2);
    EXPECT_EQ(store.GetInventory().CountItemsByTag(YDBase::YDString(u"sword")), 1);
    EXPECT_EQ(Money(), 100000 - 60 - 200);
}

TEST_F(Stores, TradesThatAreNotTheStoresOrTheSellersChangeNothing)
{
    CCCreature stranger(InvalidObjectId);
    // The item is read back from the result of AddItem, because the pointer that made it has been
    // moved away.
    CCItem& theirs = *stranger.GetInventory()->AddItem(Make(u"ring", Sword, 500)).GetItem();
    CCItem& mine = Carry(Make(u"cup", Sword, 40));
    CCItem& dear = Shelve(Make(u"crown", Sword, 200000));
    // Buying needs an item that lies in the store and a price the hero can pay; selling needs one
    // that the seller carries. Each case breaks one of these, and the crown at 200000 is twice the
    // hero's money.
    const struct
    {
        const char* what;
        bool buy;
        ObjectId item;
    } cases[] = {
        {"buying the hero's own cup", true, mine.GetId()},
        {"buying what another creature carries", true, theirs.GetId()},
        {"buying what the hero cannot afford", true, dear.GetId()},
        {"selling what another creature carries", false, theirs.GetId()},
        {"selling the store's own goods", false, dear.GetId()},
        {"an item that does not exist", false, 0x7FFFFF00u},
    };
    // The cases share one set of items. That works because a refused trade must leave everything
    // in place, so a case that moved something would upset those after it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const bool done = c.buy ? store.HandleMessage(BuyItemMessage(hero.GetId(), c.item, 1))
                                : store.HandleMessage(SellItemMessage(hero.GetId(), c.item, 1));
        EXPECT_FALSE(done);
        EXPECT_EQ(Money(), 100000);
        EXPECT_EQ(theirs.GetLocation(), stranger.GetInventory());
        EXPECT_EQ(mine.GetLocation(), hero.GetInventory());
        EXPECT_EQ(dear.GetLocation(), &store.GetInventory());
    }
}

TEST_F(Stores, SellingOneUnitAskedAsAThousandPaysOneUnit)
{
    store.SetMarkDown(50);
    CCItem& gem = Carry(Make(u"gem", Potion, 40, 1, 10));
    // The count is cut to the stack of 1 before the price is worked out: 40 at 50% pays 20, not
    // 20000.
    ASSERT_TRUE(store.HandleMessage(SellItemMessage(hero.GetId(), gem.GetId(), 1000)));
    EXPECT_EQ(Money(), 100000 + 20);
    EXPECT_EQ(gem.GetLocation(), &store.GetInventory());
    EXPECT_EQ(gem.GetStoreFlag(), Store::SoldToStore);
    // -1 is a marker, not a sum: subtracting the 20 from it would turn endless gold into a
    // meaningless -21.
    EXPECT_EQ(store.GetStoreGold(), -1) << "endless gold stays endless";
}

TEST_F(Stores, ClosingSettlesTheVisit)
{
    // At 200% a potion of cost 10 sells for 20, so two cost 40. The cup brings 40 at the default
    // mark-down, and the hero ends the visit with the money he came with.
    store.SetMarkUp(200);
    Carry(Make(u"potion", Potion, 10, 4, 10));
    CCItem& stock = Shelve(Make(u"potion", Potion, 10, 5, 10));
    CCItem& cup = Carry(Make(u"cup", Sword, 40));
    ASSERT_TRUE(store.HandleMessage(OpenStoreMessage()));
    // Opening makes the store the root object that the screen reads its data from; closing has to
    // take it away again, or the name would go on leading to this store.
    EXPECT_EQ(SmartData::TokenManager::GetInstance().GetRootObject(YDBase::YDString(u"Store")), &store);
    ASSERT_TRUE(store.HandleMessage(BuyItemMessage(hero.GetId(), stock.GetId(), 2)));
    ASSERT_TRUE(store.HandleMessage(SellItemMessage(hero.GetId(), cup.GetId(), 1)));
    // The hero holds a stack of 4 and a stack of 2, the cup being sold. Tag and base item are the
    // same, but the flag on the bought potions keeps the stacks from merging during the visit.
    EXPECT_EQ(hero.GetInventory()->GetItemCount(), 2) << "the bought potions stand apart";
    EXPECT_EQ(gui.calls, std::vector<std::string>{"panel Store"});

    ASSERT_TRUE(store.HandleMessage(CloseStoreMessage()));
    // The casts give both pointers one type, which the braced list needs. Flags must be gone on
    // both sides, since they decide prices and a leftover one would carry this visit's terms into
    // the next.
    for (ItemLocation* location : {static_cast<ItemLocation*>(hero.GetInventory()),
                                   static_cast<ItemLocation*>(&store.GetInventory())})
        for (const CCItem* item : location->GetItems())
            EXPECT_EQ(item->GetStoreFlag(), 0u) << item->GetTag().ToNarrow().c_str();
    ASSERT_EQ(hero.GetInventory()->GetItemCount(), 1) << "they merged with the potions carried";
    // 4 carried and 2 bought make 6, which fits the limit of 10. The merge depends on the flags
    // being cleared, as they were what held the stacks apart.
    EXPECT_EQ(hero.GetInventory()->FindItemByIndex(0)->GetStackSize(), 6);
    EXPECT_EQ(gui.telemetry, (std::vector<std::string>{"IMCH 2/2", "IMON 40"}));
    EXPECT_EQ(SmartData::TokenManager::GetInstance().GetRootObject(YDBase::YDString(u"Store")), nullptr);
}

TEST_F(Stores, AFullInventoryUndoesThePurchaseAndFlashesTheOverlay)
{
    Inventory& bag = *hero.GetInventory();
    // The capacity is set to the number of items already carried, so there is no room for even one
    // more.
    bag.SetCapacity(bag.GetItemCount());
    CCItem& sword = Shelve(Make(u"sword", Sword, 10));
    CCItem& endless = Shelve(Make(u"axe", Sword, 10));
    // The two purchases take different ways back: the sword itself has to return to the shelf,
    // while for the axe only the copy has to vanish.
    endless.SetInfiniteStock(true);
    EXPECT_FALSE(store.BuyItemFromStore(&hero, &sword, 1));
    EXPECT_FALSE(store.BuyItemFromStore(&hero, &endless, 1));
    EXPECT_EQ(sword.GetLocation(), &store.GetInventory());
    // The flag must go back to 0 too, or the sword would count as bought in this visit while still
    // lying in the store.
    EXPECT_EQ(sword.GetStoreFlag(), 0u);
    EXPECT_EQ(store.GetInventory().GetItemCount(), 2) << "the endless copy is gone, the stock stays";
    EXPECT_EQ(Money(), 100000);
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"callback Store Store.FlashFullOverlay",
                                                   "callback Store Store.FlashFullOverlay"}));
}

// Adds to the store fixture a folder with two template files: one potion, and a shop that refuses
// base item 12 and stocks that potion.
struct StoreFiles : Stores
{
    QmTest::ScriptFolder folder;

    StoreFiles()
    {
        // The table row lets potions stack up to 10, which the stack of 4 in the shop template
        // needs.
        rules.ints[{ItemRules::BaseItemTable, Potion, BaseItemColumn::StackSize}] = 10;
        Gff32Test::Builder potion;
        potion.Word(0, "BaseItem", GFF32::TypeINT, Potion);
        potion.Word(0, "Cost", GFF32::TypeINT, 30);
        const std::vector<uint8_t> bytes = potion.Write("UTI ");
        // Built from iterators, since the bytes contain zeros at which a string made from a plain
        // char pointer would end.
        folder.Add("potion.uti", std::string(bytes.begin(), bytes.end()));

        Gff32Test::Builder gff;
        gff.Word(0, "MarkUp", GFF32::TypeINT, 140);
        gff.Word(0, "MarkDown", GFF32::TypeINT, 60);
        gff.Word(0, "StoreGold", GFF32::TypeINT, 5000);
        gff.Word(0, "MaxBuyPrice", GFF32::TypeINT, 900);
        // Lists refer to structs by number, so a struct is added first and listed afterwards;
        // number 0 is the top-level struct.
        const uint32_t refused = gff.AddStruct(0);
        gff.Word(refused, "BaseItem", GFF32::TypeINT, 12);
        gff.List(0, "WillNotBuy", {refused});
        const uint32_t shelf = gff.AddStruct(0);
        const uint32_t entry = gff.AddStruct(0);
        // Names the file added above without its extension.
        gff.ResRef(entry, "InventoryRes", "potion");
        gff.Word(entry, "StackSize", GFF32::TypeINT, 4);
        gff.Word(entry, "Infinite", GFF32::TypeBYTE, 1);
        // The goods sit two lists deep: StoreList holds the shelf, and the shelf's ItemList holds
        // the entry with the potion.
        gff.List(shelf, "ItemList", {entry});
        gff.List(0, "StoreList", {shelf});
        templateBytes = gff.Write("UTM ");
        folder.Add("apothecary.utm", std::string(templateBytes.begin(), templateBytes.end()));
    }
    std::vector<uint8_t> templateBytes;
};

TEST_F(StoreFiles, ATemplateGivesSettingsAndGoods)
{
    Store made;
    // False asks for the goods along with the settings; the second load below passes true and gets
    // the settings only.
    ASSERT_TRUE(made.LoadTemplate(YDBase::YDString(u"apothecary"), false));
    EXPECT_EQ(made.GetMarkUp(), 140);
    EXPECT_EQ(made.GetMarkDown(), 60);
    EXPECT_EQ(made.GetStoreGold(), 5000);
    EXPECT_EQ(made.GetMaxBuyPrice(), 900);
    EXPECT_EQ(made.GetWillNotBuy(), std::vector<int32_t>{12});
    ASSERT_EQ(made.GetInventory().GetItemCount(), 1);
    const CCItem* potion = made.GetInventory().FindItemByIndex(0);
    EXPECT_EQ(potion->GetStackSize(), 4);
    EXPECT_TRUE(potion->IsInfiniteStock());
    EXPECT_EQ(made.GetInventory().GetCapacity(), -1);

    // Under a save the goods come from the save, not the template.
    Store restored;
    ASSERT_TRUE(restored.LoadTemplate(YDBase::YDString(u"apothecary"), true));
    EXPECT_EQ(restored.GetInventory().GetItemCount(), 0);
    Store missing;
    EXPECT_FALSE(missing.LoadTemplate(YDBase::YDString(u"nosuchstore"), false));
}

TEST_F(StoreFiles, TheSaveStructKeepsSettingsListsAndGoods)
{
    // Held by pointer so that the store can be destroyed before its save is read back.
    auto owned = std::make_unique<Store>();
    Store& made = *owned;
    ASSERT_TRUE(made.LoadTemplate(YDBase::YDString(u"apothecary"), false));
    // These values differ from the template's 5000 and its missing list, so a reader that took
    // them from the template would be found out.
    made.SetStoreGold(4321);
    made.GetWillOnlyBuy() = {3, 4};
    // Made from the potion template but tagged differently, so it can be told apart from the
    // potion that the store's own template put on the shelf.
    std::unique_ptr<CCItem> tonic = CCItem::CreateFromTemplate(ResRef(u"potion"), YDBase::YDString(u"tonic"));
    ASSERT_TRUE(tonic);
    tonic->SetTemplateName(YDBase::YDString(u"potion"));
    tonic->SetStackSize(2);
    made.GetInventory().AddItem(std::move(tonic));

    GFF4Document document;
    document.SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V1.0"));
    // The store's struct is declared first, because the root field needs its index: the field type
    // is that index combined with the struct flag.
    const int32_t index = Store::DeclareSaveStruct(document);
    ASSERT_GE(index, 0);
    GFF4StructDefinition root(YDBase::FourCC("ROOT"));
    root.AddField(1, GFF4::StructFlag | static_cast<uint32_t>(index));
    ASSERT_GE(document.SetRootStructDefinition(root), 0);
    ASSERT_TRUE(document.ApplySchema());
    GFF4Struct saved = document.GetRootStruct().GetStruct(1);
    // The struct gives access to the document's data, so the store must write into it before the
    // document is serialized.
    made.SaveToGff(saved);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(document.Serialize(bytes));

    // The goods come back from the save alone: the store that held them is gone.
    owned.reset();
    GFF4Document reread;
    ASSERT_TRUE(reread.Load(bytes.data(), bytes.size()));
    Store copy;
    const GFF4Struct data = reread.GetRootStruct().GetStruct(1);
    // Only the save is passed. The template name stored in it leads back to the shop template,
    // whose refusal list must not be added on top of the saved one.
    ASSERT_TRUE(copy.LoadInstance(nullptr, nullptr, &data));
    EXPECT_EQ(copy.GetTemplateName(), YDBase::YDString(u"apothecary"));
    EXPECT_EQ(copy.GetMarkUp(), 140);
    EXPECT_EQ(copy.GetStoreGold(), 4321);
    EXPECT_EQ(copy.GetWillNotBuy(), std::vector<int32_t>{12}) << "the template's entry is not doubled";
    EXPECT_EQ(copy.GetWillOnlyBuy(), (std::vector<int32_t>{3, 4}));
    // One potion item and one tonic item. If the template's goods were loaded as well, there would
    // be three.
    ASSERT_EQ(copy.GetInventory().GetItemCount(), 2);
    // Counts units, not items: the tonic is a single stack of 2.
    EXPECT_EQ(copy.GetInventory().CountItemsByTag(YDBase::YDString(u"tonic")), 2);
    EXPECT_EQ(copy.GetInventory().GetCapacity(), -1);
}

// Writes the seeds of the store fuzz target (fuzz/Store.cpp) into the folder the variable names.
TEST_F(StoreFiles, FuzzSeedsWhenAsked)
{
    const char* seeds = std::getenv("QM_STORE_SEEDS");
    if (!seeds)
        GTEST_SKIP() << "QM_STORE_SEEDS not set";
    // A seed is one byte that selects the reader, 1 for a template and 0 for a save, followed by
    // at most `keep` bytes of data.
    const auto write = [&](const char* name, uint8_t reader, const std::vector<uint8_t>& bytes, size_t keep) {
        std::ofstream out(std::string(seeds) + "/" + name, std::ios::binary);
        out.put(static_cast<char>(reader));
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(std::min(keep, bytes.size())));
    };
    write("apothecary.utm", 1, templateBytes, templateBytes.size());
    // Cut in half, so the template reader also starts from input that ends too early.
    write("truncated.utm", 1, templateBytes, templateBytes.size() / 2);

    Store made;
    ASSERT_TRUE(made.LoadTemplate(YDBase::YDString(u"apothecary"), false));
    GFF4Document document;
    // Here the store's struct is itself the root, unlike the save test above, where it hangs under
    // a field of the root.
    GFF4StructDefinition root(Store::SaveStructType);
    Store::DeclareSaveFields(root, document);
    ASSERT_GE(document.SetRootStructDefinition(root), 0);
    ASSERT_TRUE(document.ApplySchema());
    GFF4Struct data = document.GetRootStruct();
    made.SaveToGff(data);
    std::vector<uint8_t> save;
    ASSERT_TRUE(document.Serialize(save));
    write("apothecary-save.gff", 0, save, save.size());
    // The last 40 bytes are dropped. Sizes are unsigned, so this needs a save longer than 40
    // bytes; a shorter one would wrap round to a huge number and be written whole.
    write("truncated-save.gff", 0, save, save.size() - 40);
}
}
}
