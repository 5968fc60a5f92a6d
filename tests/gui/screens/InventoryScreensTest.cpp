// The store, the character record and the inventory as the game GUI system makes them, over a real
// party inventory, real stores and placeables and the real paperdoll core in a recording world.
// Store: each watch rebuilds only its own list, filters reach both lists, sorting re-sorts only
// the backpack, hiding closes the store once and removes it, each visit has fresh views. Record:
// the completion percentage's clamp, event 95 and the borrowed paperdoll. Inventory: what Show and
// Hide make and remove, container mode, the "new" marks cleared by group only in the party's own
// lists, and the weapon-slot repair at close.

#include "tests/support/ScreenHarness.h"

#include "base/hash/Crc32.h"
#include "base/objects/CGameObjectArray.h"
#include "gui/chargen/core/GUIPaperdoll.h"
#include "gui/screens/GUICharacterRecord.h"
#include "gui/screens/GUIGameScreens.h"
#include "gui/screens/GUIInventory.h"
#include "gui/screens/GUIStore.h"
#include "gui/screens/ItemListScreens.h"
#include "messages/core/MessageHandler.h"
#include "messages/core/Observer.h"
#include "messages/game/StoreMessages.h"
#include "messages/smartdata/TokenManager.h"
#include "messages/smartdata/TokenStringObserver.h"
#include "tests/support/LogCapture.h"
#include "tests/world/objects/ItemRulesFake.h"
#include "world/items/CCItem.h"
#include "world/items/CCPlaceable.h"
#include "world/items/Equipment.h"
#include "world/items/FilteredGroupedItemView.h"
#include "world/items/Inventory.h"
#include "world/items/ItemFilter.h"
#include "world/items/ItemTransferFlags.h"
#include "world/items/Store.h"
#include "world/objects/CCCreature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace InventoryScreensTestLocal
{
using YDBase::YDString;
namespace Screen = GUI::ScreenId;

// Stands in for the game's party for as long as it lives. A null inventory means "no party", which
// the tests switch on and off by assigning the field. There is one installed host at a time: the
// destructor installs null, whoever was installed before.
class PartyHost final : public GUI::GameScreenHost
{
public:
    PartyHost() { Install(this); }
    ~PartyHost() override { Install(nullptr); }

    Inventory* GetPartyInventory() const override { return inventory; }
    // The list replaces what the caller had, and it is filled even when the answer is false. The
    // return value depends on the inventory alone, so an empty member list with an inventory still
    // counts as a party.
    bool GetPartyMembers(std::vector<uint32_t>& out) const override
    {
        out = members;
        return inventory != nullptr;
    }
    CCCreature* FindCreature(uint32_t creature) const override
    {
        // Looked up with find, because operator[] would add a null entry for an unknown id, and
        // could not be used in a const method anyway.
        auto found = creatures.find(creature);
        return found == creatures.end() ? nullptr : found->second;
    }

    Inventory* inventory = nullptr;
    std::vector<uint32_t> members;
    // Raw pointers to creatures that live on a test's stack. An entry must not be looked up after
    // its creature has gone out of scope, so a test that makes creatures in a loop erases them
    // itself.
    std::map<uint32_t, CCCreature*> creatures;
};

// The paperdoll's world, recording what the screens ask of it.
class RecordingPaperdollWorld final : public GUI::IPaperdollWorld
{
public:
    // Installed by the constructor and taken out by the destructor, so as a fixture member it is
    // in place before a test body can show a screen.
    RecordingPaperdollWorld() { GUI::ScreenPaperdoll::InstallWorld(this); }
    ~RecordingPaperdollWorld() override { GUI::ScreenPaperdoll::InstallWorld(nullptr); }

    bool SetUpOwnScene() override
    {
        log.push_back("own scene");
        return true;
    }
    void TearDownStage(int32_t sceneMode) override { log.push_back("tear down " + std::to_string(sceneMode)); }
    // Width and height come in by reference and are left as they were, so the log line holds the
    // size the caller asked for, such as "bind inventory 270x459".
    bool BindRenderTexture(const YDString& movie, int32_t& width, int32_t& height) override
    {
        log.push_back("bind " + GUITest::Utf8(movie) + " " + std::to_string(width) + "x" + std::to_string(height));
        return true;
    }
    void ReleaseRenderTexture() override { log.push_back("release"); }

    // Calls in the order they arrived. Tests compare the whole list after opening, which fixes the
    // order as well as the calls, and just the last entry after hiding.
    std::vector<std::string> log;
};

// Counts notifications and ignores what they say. Comparing the count before and after a step
// shows whether a list was announced again, and whether that happened once or several times.
struct CountingObserver final : Messages::Observer
{
    void OnNotify(const Messages::Message&) override { ++heard; }
    int32_t heard = 0;
};

// What the party publishes of its inventory, as the party does: its backpack (the inventory's own
// attributes, told after a change) and its plot items.
class PartyRoot final : public SmartData::SmartObject
{
public:
    explicit PartyRoot(Inventory& inventory)
    {
        // Watches on the party's backpack hear the inventory's own attribute table, so a test
        // announces a backpack change with inventory.NotifyChanged() and needs no call on this
        // object.
        DeclareAttribute(u"Backpack", *inventory.GetAttributeTable());
        DeclareAttribute(u"PlotItems", inventory.GetPlotItems().GetSizeAttribute());
        SmartData::TokenManager::GetInstance().RegisterRoot(u"Party", this);
    }
    // Registration takes the name as text but removal takes its wide CRC32, so the two spellings
    // of "Party" must stay identical.
    ~PartyRoot() override { SmartData::TokenManager::GetInstance().RemoveRoot(Crc32Wide(u"Party")); }
};

// A store that only counts how often it is closed, and keeps its registration.
class ClosingStore final : public SmartData::SmartObject
{
    QM_DECLARE_RECEIVER_TYPE(ClosingStore)

public:
    ClosingStore() { InitClass(); }
    // Does nothing about the "Store" root. When that root is gone after a hide, the screen must
    // have removed it, which is what the test wants to see.
    bool HandleMessage(const CloseStoreMessage&)
    {
        ++closed;
        return true;
    }
    // A count and not a flag, so that a second close of the same visit would show.
    int32_t closed = 0;
};
}

QM_DEFINE_RECEIVER_TYPE(InventoryScreensTestLocal::ClosingStore, SmartData::SmartObject)
void InventoryScreensTestLocal::ClosingStore::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<ClosingStore, CloseStoreMessage>(&ClosingStore::HandleMessage);
}

namespace InventoryScreensTestLocal
{
// The fixture's members are built in the order they are declared, after the harness base, and
// destroyed in reverse. That order matters for the registry, the inventory and the party root
// below.
class InventoryScreens : public ScreenTest::ScreenHarness
{
protected:
    InventoryScreens() : ScreenHarness({"Store", "CharacterRecord", "inventory"})
    {
        // The key is table, base item row and column hash. Trinkets get no such entry. The
        // weapon-slot test overwrites this value with its own before it makes items.
        rules.ints[{ItemRules::BaseItemTable, WeaponBaseItem, Crc32Wide(u"equippableslots")}] = 1;
    }
    ~InventoryScreens() override
    {
        // Some tests end while the screen is still showing, so their root is still registered. The
        // token manager outlives the fixture, and the next test would find the leftover. Each root
        // is looked up first because a hide may already have removed it.
        SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
        for (const char16_t* root : {u"Store", u"Container"})
            if (tokens.GetRootObject(YDString(root)))
                tokens.RemoveRoot(Crc32Wide(root));
    }
    // Factories are registered once for the suite, not for each test, and the teardown puts null
    // in place of the same three so that later suites do not inherit them.
    static void SetUpTestSuite() { GUI::RegisterInventoryScreens(); }
    static void TearDownTestSuite()
    {
        for (const int32_t id : {Screen::Inventory, Screen::Store, Screen::CharacterRecord})
            GUI::RegisterScreenFactory(id, nullptr);
    }

    static constexpr uint16_t WeaponBaseItem = 1;
    static constexpr uint16_t TrinketBaseItem = 40;

    static std::unique_ptr<CCItem> Item(const char16_t* tag, uint16_t baseItem = TrinketBaseItem)
    {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetTag(YDString(tag));
        // Has to come before the attributes are published, since the columns are looked up by this
        // number. For the same reason a test must fill in its rules before it makes the items that
        // depend on them.
        item->SetBaseItem(baseItem);
        // As a loaded item does: its base item's columns ("type" among them) are read once.
        item->PublishBaseItemAttributes();
        return item;
    }
    static CCItem& Put(ItemLocation& location, std::unique_ptr<CCItem> item)
    {
        // The reference is taken before the move, because the pointer is null afterwards. It stays
        // good as long as the location keeps the item.
        CCItem& placed = *item;
        // Two items with the same tag and base item, such as the two arrows below, must stay
        // separate objects. A merge would spoil the entry counts and could leave the returned
        // reference without an item. The flag lasts until this function returns.
        ScopedItemTransferFlags apart(ItemTransferFlags::NoMerge);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
        // compile in a function that returns a reference.
        EXPECT_TRUE(location.AddItem(std::move(item)).Succeeded());
        return placed;
    }
    // Watches the screen's published attribute, as the movie's observers do.
    void Watch(CountingObserver& observer, const char16_t* path)
    {
        SmartData::IAttribute* attribute = SmartData::TokenManager::GetInstance().Resolve(YDString(path));
        // A fatal failure here leaves Watch but not the test that called it, so the test goes on
        // with an observer that hears nothing and its counts fail as well.
        ASSERT_NE(attribute, nullptr) << GUITest::Utf8(YDString(path));
        observer.Watch(attribute->GetObservable());
    }
    // The end of a frame: the watches send what they noticed.
    static void EndFrame() { SmartData::TokenStringObserver::TickAll(0.0f); }

    // The screens can be fetched before they are shown, and the container test does so. The same
    // reference is used across several shows and hides, while the views it hands out come and go.
    GUI::GUIInventory& InventoryScreen() { return ScreenOf<GUI::GUIInventory>(Screen::Inventory); }
    GUI::GUIStore& StoreScreen() { return ScreenOf<GUI::GUIStore>(Screen::Store); }
    GUI::GUICharacterRecord& Record() { return ScreenOf<GUI::GUICharacterRecord>(Screen::CharacterRecord); }

    // Declared first, so the object array exists before the inventory and its items are made and
    // is destroyed after they are gone.
    struct Registry
    {
        Registry() { CGameObjectArray::Create(); }
        ~Registry() { CGameObjectArray::Destroy(); }
    } registry;
    ObjectFakes::TableRules rules;
    PartyHost party;
    RecordingPaperdollWorld world;
    Inventory inventory{InvalidObjectId, 4, 6};
    // Declared after the inventory because its constructor reads the inventory's attributes. It is
    // also destroyed before it, so the "Party" root goes while those attributes still exist.
    PartyRoot partyRoot{inventory};
};

// --- the store

TEST_F(InventoryScreens, EachWatchOfTheStoreRebuildsOnlyItsOwnList)
{
    party.inventory = &inventory;
    Put(inventory, Item(u"pack_ring"));
    Store store;
    Put(*store.GetDefaultItemLocation(), Item(u"goods_sword", WeaponBaseItem));
    Put(*store.GetDefaultItemLocation(), Item(u"goods_ring"));
    // Registered before the screen is shown, since the store list is made at show. With no usable
    // store under this name, GetStoreView stays null.
    SmartData::TokenManager::GetInstance().RegisterRoot(u"Store", &store);

    ASSERT_TRUE(game->ShowGameScreen(Screen::Store));
    GUI::GUIStore& screen = StoreScreen();
    ASSERT_NE(screen.GetBackpackView(), nullptr);
    ASSERT_NE(screen.GetStoreView(), nullptr);
    EXPECT_EQ(screen.GetBackpackView()->GetEntryCount(), 1);
    EXPECT_EQ(screen.GetStoreView()->GetEntryCount(), 2);
    // The observers start after the screen is shown, so building the first lists does not count
    // and both begin at zero.
    CountingObserver backpackHeard, storeHeard;
    Watch(backpackHeard, u"GUIStore.PartyBackpackView");
    Watch(storeHeard, u"GUIStore.StoreView");

    Put(inventory, Item(u"bought_ring"));
    // Two steps: this announces the change, and the end of the frame lets the watch act on it. The
    // view is compared after both.
    inventory.NotifyChanged();
    EndFrame();
    EXPECT_EQ(screen.GetBackpackView()->GetEntryCount(), 2);
    EXPECT_EQ(backpackHeard.heard, 1);
    EXPECT_EQ(storeHeard.heard, 0) << "a backpack change leaves the store's list alone";

    // The store tells its goods' attribute after every trade.
    Put(*store.GetDefaultItemLocation(), Item(u"sold_ring"));
    SmartData::TokenManager::GetInstance().Resolve(YDString(u"Store.Inventory"))->NotifyChanged();
    EndFrame();
    EXPECT_EQ(screen.GetStoreView()->GetEntryCount(), 3);
    EXPECT_EQ(storeHeard.heard, 1);
    EXPECT_EQ(backpackHeard.heard, 1);

    // The movie reads the rows by index.
    SmartData::IAttribute* rows = SmartData::TokenManager::GetInstance().Resolve(YDString(u"GUIStore.StoreView"));
    ASSERT_NE(rows, nullptr);
    // The two goods from the start and the ring added above, so the published rows agree with the
    // view's own count.
    EXPECT_EQ(rows->MemberCount(), 3);
}

TEST_F(InventoryScreens, TheStoresFilterReachesBothListsAndItsSortOnlyTheBackpack)
{
    // Created before the first message, so that warnings from the whole test are captured.
    QmTest::LogCapture log;
    party.inventory = &inventory;
    Put(inventory, Item(u"pack_sword", WeaponBaseItem));
    Put(inventory, Item(u"pack_ring"));
    Store store;
    Put(*store.GetDefaultItemLocation(), Item(u"goods_ring"));
    SmartData::TokenManager::GetInstance().RegisterRoot(u"Store", &store);
    ASSERT_TRUE(game->ShowGameScreen(Screen::Store));
    GUI::GUIStore& screen = StoreScreen();
    CountingObserver backpackHeard, storeHeard;
    Watch(backpackHeard, u"GUIStore.PartyBackpackView");
    Watch(storeHeard, u"GUIStore.StoreView");

    // Number 1 selects the weapons filter. The backpack goes from sword and ring to one entry, and
    // the store, which has just a ring, goes to none. Both lists are announced at once, without an
    // end of frame.
    EXPECT_TRUE(SendText(Screen::Store, YDString(u"SetItemListFilterMessage 1")));
    EXPECT_NE(dynamic_cast<const ItemFilterWeapons*>(screen.GetBackpackView()->GetFilter()), nullptr);
    EXPECT_NE(dynamic_cast<const ItemFilterWeapons*>(screen.GetStoreView()->GetFilter()), nullptr);
    EXPECT_EQ(screen.GetBackpackView()->GetEntryCount(), 1);
    EXPECT_EQ(screen.GetStoreView()->GetEntryCount(), 0);
    EXPECT_EQ(backpackHeard.heard, 1);
    EXPECT_EQ(storeHeard.heard, 1);

    EXPECT_TRUE(SendText(Screen::Store, YDString(u"SetBackpackSortMessage 1")));
    EXPECT_EQ(inventory.GetSortMode(), 1) << "the party keeps the order";
    EXPECT_EQ(backpackHeard.heard, 2);
    EXPECT_EQ(storeHeard.heard, 1) << "the store's list is not re-sorted";

    // Numbers outside the tables change nothing, and are reported once.
    for (int32_t i = 0; i < 2; ++i)
    {
        // Each bad number is sent twice to show that the repeat stays quiet. The send still
        // returns true: the message is handled even though its number is refused.
        EXPECT_TRUE(SendText(Screen::Store, YDString(u"SetItemListFilterMessage 8")));
        EXPECT_TRUE(SendText(Screen::Store, YDString(u"SetBackpackSortMessage 7")));
    }
    EXPECT_NE(dynamic_cast<const ItemFilterWeapons*>(screen.GetStoreView()->GetFilter()), nullptr);
    EXPECT_EQ(inventory.GetSortMode(), 1);
    EXPECT_EQ(backpackHeard.heard, 2);
    const std::vector<std::string> warnings = log.Lines("Warning");
    // Four bad messages give two lines, one for the filter and one for the sort. Counting just the
    // lines that contain "item list" keeps unrelated warnings out of the result.
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& line) { return line.find("item list") != std::string::npos; }),
              2);

    // Without a party the order has nowhere to go.
    party.inventory = nullptr;
    // Zero is meant as an order inside the table, unlike the 7 above, so the mode staying at 1
    // comes from the missing party inventory.
    EXPECT_TRUE(SendText(Screen::Store, YDString(u"SetBackpackSortMessage 0")));
    EXPECT_EQ(inventory.GetSortMode(), 1);
}

TEST_F(InventoryScreens, HidingTheStoreClosesItOnceAndEachVisitStartsAfresh)
{
    party.inventory = &inventory;
    ClosingStore first;
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    tokens.RegisterRoot(u"Store", &first);
    ASSERT_TRUE(game->ShowGameScreen(Screen::Store));
    GUI::GUIStore& screen = StoreScreen();
    EXPECT_NE(screen.GetBackpackView(), nullptr);
    EXPECT_EQ(screen.GetStoreView(), nullptr) << "an object without goods gives no store list";
    // Sets a filter on the first visit so that the later check for a null filter proves something:
    // without it, the second visit would start empty in any case.
    EXPECT_TRUE(SendText(Screen::Store, YDString(u"SetItemListFilterMessage 2")));

    game->HideGameScreen(Screen::Store);
    EXPECT_EQ(first.closed, 1);
    EXPECT_EQ(tokens.GetRootObject(YDString(u"Store")), nullptr) << "the visit's registration goes";
    EXPECT_EQ(screen.GetBackpackView(), nullptr);
    // Hidden, the messages find no views.
    EXPECT_TRUE(SendText(Screen::Store, YDString(u"PartyBackpackChangedMessage")));
    // Accepted while hidden, yet not remembered: the next visit must not open with filter 3
    // either.
    EXPECT_TRUE(SendText(Screen::Store, YDString(u"SetItemListFilterMessage 3")));

    // The next visit: a real store, fresh views with the default filter.
    Store second;
    Put(*second.GetDefaultItemLocation(), Item(u"goods_ring"));
    // The hide took the earlier registration away, so every visit with a store has to register one
    // again before the show.
    tokens.RegisterRoot(u"Store", &second);
    ASSERT_TRUE(game->ShowGameScreen(Screen::Store));
    ASSERT_NE(screen.GetStoreView(), nullptr);
    EXPECT_EQ(screen.GetBackpackView()->GetFilter(), nullptr);
    EXPECT_EQ(screen.GetStoreView()->GetEntryCount(), 1);
    game->HideGameScreen(Screen::Store);
    // Still 1 after the second hide, so the screen closes the store of the current visit and does
    // not hold on to the first one.
    EXPECT_EQ(first.closed, 1);
    EXPECT_EQ(tokens.GetRootObject(YDString(u"Store")), nullptr);

    // Without a store at all: the backpack alone, and a hide that closes nothing.
    ASSERT_TRUE(game->ShowGameScreen(Screen::Store));
    EXPECT_NE(screen.GetBackpackView(), nullptr);
    EXPECT_EQ(screen.GetStoreView(), nullptr);
    game->HideGameScreen(Screen::Store);
}

// --- the character record

TEST_F(InventoryScreens, TheCompletionPercentageStaysWithinZeroAndAHundred)
{
    const float infinity = std::numeric_limits<float>::infinity();
    // Values that are not finite go to zero before the range applies: 150 is cut to 100, but
    // positive infinity gives 0 and not 100. NaN needs its own case because comparisons with it
    // are false, so a plain pair of range checks can let it through.
    const struct
    {
        float given;
        float shown;
    } cases[] = {{150.0f, 100.0f}, {100.0f, 100.0f}, {42.5f, 42.5f}, {-5.0f, 0.0f},
                 {std::nanf(""), 0.0f}, {infinity, 0.0f}, {-infinity, 0.0f}};
    GUI::GUICharacterRecord& record = Record();
    SmartData::IAttribute* shown =
        SmartData::TokenManager::GetInstance().Resolve(YDString(u"GUICharacterRecord.GameCompletionPercentage"));
    ASSERT_NE(shown, nullptr);
    for (const auto& c : cases)
    {
        record.SetCompletionPercentage(c.given);
        // Exact comparison works here because 0, 42.5 and 100 are all exact as floats. The getter
        // and the published attribute are both checked, since the movie sees the latter.
        EXPECT_EQ(record.GetCompletionPercentage(), c.shown) << c.given;
        EXPECT_EQ(shown->AsFloat(), c.shown) << c.given;
    }
}

TEST_F(InventoryScreens, OpeningTheRecordTellsTheModuleAndStagesTheSelectedCharacter)
{
    CCCreature hero{0x100u};
    party.creatures[0x100u] = &hero;
    // Selected before the show, because the paperdoll takes its source creature when the record
    // opens. The id must match the key in the party's map, or the lookup gives null.
    game->SetSelectedCharacter(0x100u);
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();

    ASSERT_TRUE(game->ShowGameScreen(Screen::CharacterRecord));
    GUI::GUICharacterRecord& record = Record();
    const std::vector<GUI::GameGUIHost::ModuleEvent> opened = host.EventsOf(GUI::GUICharacterRecord::RecordOpenedEvent);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].objects, std::vector<uint32_t>{0x100u});
    ASSERT_NE(record.GetPaperdoll(), nullptr);
    EXPECT_EQ(record.GetPaperdoll()->GetSourceCreature(), &hero);
    EXPECT_EQ(tokens.GetRootObject(YDString(u"Paperdoll")), record.GetPaperdoll());
    // The picture is bound before the scene is set up, and nothing else is asked of the world
    // during opening.
    EXPECT_EQ(world.log, (std::vector<std::string>{"bind CharacterRecord 270x459", "own scene"}));

    game->HideGameScreen(Screen::CharacterRecord);
    EXPECT_EQ(record.GetPaperdoll(), nullptr);
    EXPECT_EQ(tokens.GetRootObject(YDString(u"Paperdoll")), nullptr);
    EXPECT_EQ(world.log.back(), "release") << "the paperdoll's stage and picture go with it";

    // Without a module nothing is posted, but the character is still shown.
    host.moduleLoaded = false;
    // The first opening left its event in the list, so it is cleared to make "empty" speak for the
    // second opening alone.
    host.events.clear();
    ASSERT_TRUE(game->ShowGameScreen(Screen::CharacterRecord));
    EXPECT_TRUE(host.events.empty());
    ASSERT_NE(record.GetPaperdoll(), nullptr);
    EXPECT_EQ(record.GetPaperdoll()->GetSourceCreature(), &hero);
    game->HideGameScreen(Screen::CharacterRecord);
}

// --- the inventory

TEST_F(InventoryScreens, TheInventoryMakesItsListsAndPaperdollAtShowAndRemovesThemAtHide)
{
    party.inventory = &inventory;
    CCCreature hero{0x100u};
    party.creatures[0x100u] = &hero;
    game->SetSelectedCharacter(0x100u);
    Put(inventory, Item(u"pack_ring"));
    auto plot = Item(u"letter");
    // Marked before it goes into the inventory, so that it is counted among the plot items, where
    // the screen's second list finds it.
    plot->SetPlot(true);
    Put(inventory, std::move(plot));
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();

    ASSERT_TRUE(game->ShowGameScreen(Screen::Inventory));
    GUI::GUIInventory& screen = InventoryScreen();
    ASSERT_NE(screen.GetBackpackView(), nullptr);
    ASSERT_NE(screen.GetPlotItemsView(), nullptr);
    EXPECT_EQ(screen.GetPlotItemsView()->GetEntryCount(), 1);
    EXPECT_EQ(screen.GetContainerView(), nullptr);
    ASSERT_NE(screen.GetPaperdoll(), nullptr);
    EXPECT_EQ(screen.GetPaperdoll()->GetSourceCreature(), &hero);
    EXPECT_EQ(tokens.GetRootObject(YDString(u"Paperdoll")), screen.GetPaperdoll());
    // The name and size differ from screen to screen only in the name: the inventory asks for the
    // same 270x459 as the character record.
    EXPECT_EQ(world.log, (std::vector<std::string>{"bind inventory 270x459", "own scene"}));

    // The backpack's list rates its items for whoever is selected, and takes the movie's filter.
    CCCreature companion{0x101u};
    party.creatures[0x101u] = &companion;
    game->SetSelectedCharacter(0x101u);
    EndFrame();
    EXPECT_TRUE(SendText(Screen::Inventory, YDString(u"SetItemListFilterMessage 3")));
    EXPECT_EQ(screen.GetCurrentFilter(), 3);
    EXPECT_NE(dynamic_cast<const ItemFilterAccessories*>(screen.GetBackpackView()->GetFilter()), nullptr);
    EXPECT_TRUE(SendText(Screen::Inventory, YDString(u"SetItemListFilterMessage 12")));
    EXPECT_EQ(screen.GetCurrentFilter(), 3) << "a filter outside the table leaves the current one";

    // Shown again while shown, the lists stay the ones the movie reads.
    FilteredGroupedItemView* backpack = screen.GetBackpackView();
    // The comparison is of addresses. Rebuilding the view on a repeated show would leave the movie
    // with rows of an object that no longer exists.
    ASSERT_TRUE(game->ShowGameScreen(Screen::Inventory));
    EXPECT_EQ(screen.GetBackpackView(), backpack);

    // Any registered object will do here, so the hero serves. It is registered after the show and
    // never listed as a container; the point is that hiding removes the "Container" root.
    tokens.RegisterRoot(u"Container", &hero);
    game->HideGameScreen(Screen::Inventory);
    EXPECT_EQ(screen.GetPaperdoll(), nullptr);
    EXPECT_EQ(tokens.GetRootObject(YDString(u"Paperdoll")), nullptr);
    EXPECT_EQ(screen.GetBackpackView(), nullptr);
    EXPECT_EQ(screen.GetPlotItemsView(), nullptr);
    // The index goes back from 3 to 0, so the next visit does not inherit the last filter.
    EXPECT_EQ(screen.GetCurrentFilter(), 0);
    EXPECT_EQ(tokens.GetRootObject(YDString(u"Container")), nullptr);
    EXPECT_EQ(world.log.back(), "release");

    // Hidden, the watches are gone: a change reaches no list.
    Put(inventory, Item(u"later_ring"));
    inventory.NotifyChanged();
    EndFrame();
    EXPECT_EQ(screen.GetBackpackView(), nullptr);
}

TEST_F(InventoryScreens, AContainerShowsWithoutAPaperdollAndCountsAsPlotOnlyWhenItHoldsNothingElse)
{
    party.inventory = &inventory;
    GUI::GUIInventory& screen = InventoryScreen();
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    // Opens a chest in the order the screen needs: the root first, then the flag, then the show,
    // which reads both. All three are repeated on each visit because hiding removes the root and
    // clears the flag.
    const auto open = [&](CCPlaceable& chest) {
        tokens.RegisterRoot(u"Container", &chest);
        SmartData::IAttribute* flag = tokens.Resolve(YDString(u"GUIInventory.ShowContainer"));
        EXPECT_NE(flag, nullptr);
        // The cast is not checked at run time, so ShowContainer must stay a BoolAttribute.
        static_cast<SmartData::BoolAttribute*>(flag)->SetValue(true);
        EXPECT_TRUE(game->ShowGameScreen(Screen::Inventory));
    };

    CCPlaceable empty{0x300u};
    open(empty);
    ASSERT_NE(screen.GetContainerView(), nullptr);
    // The answer is really "nothing here is not a plot item", which holds for no items at all. The
    // letter alone keeps it true, and the purse added later makes it false.
    EXPECT_TRUE(screen.ContainerHasPlotItems()) << "an empty container has only plot items";
    EXPECT_EQ(screen.GetPaperdoll(), nullptr);
    EXPECT_TRUE(screen.IsShowingContainer());
    game->HideGameScreen(Screen::Inventory);
    EXPECT_FALSE(screen.IsShowingContainer());
    EXPECT_EQ(screen.GetContainerView(), nullptr);

    CCPlaceable chest{0x301u};
    auto letter = Item(u"letter");
    letter->SetPlot(true);
    Put(*chest.GetDefaultItemLocation(), std::move(letter));
    open(chest);
    EXPECT_TRUE(screen.ContainerHasPlotItems());
    EXPECT_NE(dynamic_cast<const ItemFilterAll*>(screen.GetContainerView()->GetFilter()), nullptr)
        << "the list shows everything";
    EXPECT_EQ(screen.GetContainerView()->GetEntryCount(), 1);
    game->HideGameScreen(Screen::Inventory);

    Put(*chest.GetDefaultItemLocation(), Item(u"coin_purse"));
    open(chest);
    EXPECT_FALSE(screen.ContainerHasPlotItems());
    // The container's own watch follows its contents.
    Put(*chest.GetDefaultItemLocation(), Item(u"dagger", WeaponBaseItem));
    EndFrame();
    // Letter, purse and dagger. The dagger went in while the screen was open, and here the
    // transfer and one frame are enough, without a separate NotifyChanged.
    EXPECT_EQ(screen.GetContainerView()->GetEntryCount(), 3);
    game->HideGameScreen(Screen::Inventory);
}

TEST_F(InventoryScreens, ClearingANewMarkClearsItsGroupOnlyInsideTheBackpackOrThePlotItems)
{
    party.inventory = &inventory;
    CCItem& first = Put(inventory, Item(u"arrow"));
    CCItem& second = Put(inventory, Item(u"arrow"));
    CCItem& other = Put(inventory, Item(u"bolt"));
    auto letter = Item(u"letter");
    letter->SetPlot(true);
    CCItem& plot = Put(inventory, std::move(letter));
    CCPlaceable chest{0x302u};
    CCItem& chestArrow = Put(*chest.GetDefaultItemLocation(), Item(u"arrow"));
    CCItem& chestOther = Put(*chest.GetDefaultItemLocation(), Item(u"arrow"));
    // The same group number is given to items in the backpack, the plot items and a chest. The
    // number alone therefore cannot decide what is cleared; the list that holds the item has to
    // count too.
    for (CCItem* item : {&first, &second, &plot, &chestArrow, &chestOther})
        item->SetStackingGroup(7);
    other.SetStackingGroup(8);
    for (CCItem* item : {&first, &second, &other, &plot, &chestArrow, &chestOther})
        item->SetNewlyAcquired(true);
    ASSERT_TRUE(game->ShowGameScreen(Screen::Inventory));
    const auto send = [&](const CCItem& item) {
        // The id travels as decimal text inside the message, as the other messages carry their
        // numbers.
        EXPECT_TRUE(SendText(Screen::Inventory, YDString(u"ClearNewlyAcquiredFlagMessage ") +
                                                    YDString(static_cast<int32_t>(item.GetId()), u"%d")));
    };

    // From the first arrow, group 7 in the backpack covers both arrows. The bolt is spared by its
    // group 8, and the letter and the chest's arrows by where they are.
    send(first);
    EXPECT_FALSE(first.IsNewlyAcquired());
    EXPECT_FALSE(second.IsNewlyAcquired()) << "the row's group in the backpack";
    EXPECT_TRUE(other.IsNewlyAcquired());
    EXPECT_TRUE(plot.IsNewlyAcquired()) << "the plot items are another list";
    EXPECT_TRUE(chestArrow.IsNewlyAcquired());

    // This chest was never registered as the container, so the item is found by its id alone and
    // its neighbour in the same group keeps its mark.
    send(chestArrow);
    EXPECT_FALSE(chestArrow.IsNewlyAcquired());
    EXPECT_TRUE(chestOther.IsNewlyAcquired()) << "elsewhere only the item itself";

    send(plot);
    EXPECT_FALSE(plot.IsNewlyAcquired());
    EXPECT_TRUE(other.IsNewlyAcquired());
    // An id without an item changes nothing.
    EXPECT_TRUE(SendText(Screen::Inventory, YDString(u"ClearNewlyAcquiredFlagMessage 123456")));
    game->HideGameScreen(Screen::Inventory);
}

TEST_F(InventoryScreens, ClosingTheInventoryMovesALoneOffHandWeaponToTheMainHand)
{
    constexpr uint16_t ShieldBaseItem = 3;
    rules.ints[{ItemRules::BaseItemTable, ShieldBaseItem, BaseItemColumn::Type}] = GUI::GUIInventory::OffHandOnlyItemType;
    rules.ints[{ItemRules::BaseItemTable, WeaponBaseItem, BaseItemColumn::Type}] = 1;
    // Both base items get the same slots value, which replaces the fixture's 1 for the weapon. The
    // two then differ in the Type column, and that is what must decide whether an item moves.
    rules.ints[{ItemRules::BaseItemTable, ShieldBaseItem, Crc32Wide(u"equippableslots")}] = 3;
    rules.ints[{ItemRules::BaseItemTable, WeaponBaseItem, Crc32Wide(u"equippableslots")}] = 3;
    party.inventory = &inventory;
    const struct
    {
        uint16_t offHand;
        bool mainHandTaken;
        bool moves;
    } cases[] = {{WeaponBaseItem, false, true}, {ShieldBaseItem, false, false}, {WeaponBaseItem, true, false}};
    // A new id for each case, 0x110 to 0x112, so that no two members share one in the object array
    // or the party's map.
    uint32_t id = 0x110u;
    for (const auto& c : cases)
    {
        CCCreature member{id++};
        Equipment& equipment = *member.GetEquipment();
        auto item = Item(u"held", c.offHand);
        // Kept so the checks below can compare addresses: the very same item must turn up in the
        // other slot, not one like it.
        CCItem& held = *item;
        ASSERT_TRUE(equipment.PutItem(std::move(item), Equipment::OffHand, 0).Succeeded());
        if (c.mainHandTaken)
            ASSERT_TRUE(equipment.PutItem(Item(u"sword", WeaponBaseItem), Equipment::MainHand, 0).Succeeded());
        // Both entries are needed: the member list gives the ids, and the map turns an id into the
        // creature whose equipment is looked at.
        party.members = {member.GetId()};
        party.creatures[member.GetId()] = &member;

        ASSERT_TRUE(game->ShowGameScreen(Screen::Inventory));
        // Nothing is sent between show and hide, so a change in the equipment comes from opening
        // and closing alone.
        game->HideGameScreen(Screen::Inventory);
        // Both slots are checked against the same expectation. In the third case the main hand
        // holds the sword, so the comparison is false, as expected, and the held weapon must still
        // be in the off hand.
        EXPECT_EQ(equipment.FindItemByIndex(Equipment::MainHand) == &held, c.moves) << c.offHand;
        EXPECT_EQ(equipment.FindItemByIndex(Equipment::OffHand) == &held, !c.moves) << c.offHand;
        // The creature dies at the end of this pass, so its pointer leaves the map first. An id
        // left in the member list then finds null until the next case replaces it.
        party.creatures.erase(member.GetId());
    }
}
}
