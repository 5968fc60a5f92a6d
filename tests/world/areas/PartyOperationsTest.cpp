// The party's approvals, its picker rows and their events, items arriving and leaving (new-item
// marks, the backpack-full event and report, abilities that items lend), stored inventories, the
// survival skill and the tracked creatures, over rules tables written for the test.
#include "PlayerWorldFixture.h"

#include "client/module/CCModule.h"
#include "messages/smartdata/MemberNames.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "script/data/CScriptEvent.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/AbilityTable.h"
#include "tests/support/ScriptFolder.h"
#include "world/areas/AreaDirectory.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCParty.h"
#include "world/areas/PartyNotifications.h"
#include "world/areas/PartyServices.h"
#include "world/items/CCItem.h"
#include "world/items/CCPlaceable.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/items/ItemTransferFlags.h"
#include "world/objects/AbilitySet.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace PartyOperationsTestLocal
{
using namespace GdaTest;

// Stands in for the table manager's sleep function. It returns at once, so a wait inside table
// loading costs the tests no time.
void NoPause(uint32_t)
{
}

constexpr int32_t ItemAbility = 500;
// The module finds the picker table by its worksheet name, so this id only has to differ from the
// other ids in the master table.
constexpr int32_t PickerTableId = 9000;

Table Abilities()
{
    // The survival test expects 100051 to 100054 to give ranks 1 to 4 and 4050 to give tracking
    // without a rank. Those ids have type 3, while the ability lent by items has type 4.
    Table table;
    table.columns = AbilityRulesTable::Columns();
    for (const auto& [id, type] : {std::pair{ItemAbility, 4}, {4050, 3}, {100051, 3}, {100052, 3}, {100053, 3},
                                   {100054, 3}})
        table.rows.push_back(AbilityRulesTable::Row(id, type));
    return table;
}

// Ranks 1 to 4: range 10 x rank, bonus 100 x rank; rank 2 shows the first detail and "level",
// rank 4 every detail.
Table Survival()
{
    Table table;
    table.columns = {{H(u"ID"), Kind::Int},       {H(u"range"), Kind::Int},   {0xAFE43727u, Kind::Int},
                     {0x0E855E11u, Kind::Int},    {H(u"race"), Kind::Int},    {H(u"subtype"), Kind::Int},
                     {H(u"level"), Kind::Int},    {H(u"stealth"), Kind::Int}};
    // Cells follow the column order above. Rank 2 has 3 under "level" and 2 under "stealth", and
    // the survival test expects the level flag (0x8) but not the stealth flag (0x10). A plain
    // nonzero check would set both, so keep these values: they pin down that the lowest bit
    // decides.
    table.rows = {{I(1), I(10), I(100), I(0), I(0), I(0), I(0), I(0)},
                  {I(2), I(20), I(200), I(1), I(0), I(0), I(3), I(2)},
                  {I(3), I(30), I(300), I(1), I(1), I(0), I(1), I(0)},
                  {I(4), I(40), I(400), I(1), I(1), I(1), I(1), I(1)}};
    return table;
}

Table RangePercent()
{
    Table table;
    table.columns = {{H(u"ID"), Kind::Int}, {0x45BD822Cu, Kind::Float}};
    // The expected tracking ranges rest on the 50 of row 16: rank 2 has range 20 in the survival
    // table and must come out as 10. Taking row 15 by mistake would give 2, so the two values have
    // to stay different.
    table.rows = {{I(15), F(10.0f)}, {I(16), F(50.0f)}};
    return table;
}

Table Picker()
{
    Table table;
    table.columns = {{H(u"ID"), Kind::Int}, {H(u"label"), Kind::String}, {H(u"tag"), Kind::String}};
    // The row order matters, because the picker test expects its entries in this order after the
    // hero. The tag is what ties a row to a creature.
    table.rows = {{I(0), S(u"a"), S(u"alistair")}, {I(1), S(u"b"), S(u"morrigan")}, {I(2), S(u"c"), S(u"sten")}};
    return table;
}

// A creature alive for the test.
struct Living final : CCCreature
{
    Living() : CCCreature(InvalidObjectId) {}
    bool IsDead() override { return !alive; }
    int32_t GetCurrentHealth() override { return alive ? 10 : 0; }
    // Dies or comes back the way the stats tell of a health change across zero.
    void SetAlive(bool value)
    {
        // Set the flag before the notification: whatever reacts to the health change asks IsDead
        // and GetCurrentHealth, and must already get the new answer. The first argument below is
        // the health before the change, so dying passes 10 and coming back passes 0.
        alive = value;
        OnHealthChanged(value ? 0.0f : 10.0f, false);
    }
    bool alive = true;
};

// The events the party queues, the telemetry it sends, the hostility the test decides.
struct Recorder final : CreatureServices, ItemInterfaceServices, PartyServices
{
    Recorder()
    {
        // Install hands back the services that were in place. They are kept so that the destructor
        // can put them back, otherwise the next test would call into a destroyed recorder.
        previousCreatures = CreatureServices::Install(this);
        previousItems = ItemInterfaceServices::Install(this);
        previousParty = PartyServices::Install(this);
    }
    ~Recorder() override
    {
        CreatureServices::Install(previousCreatures);
        ItemInterfaceServices::Install(previousItems);
        PartyServices::Install(previousParty);
    }
    int32_t AddEventDelayed(int32_t, int32_t, ObjectId, ObjectId, int32_t, void* payload) override
    {
        // The payload arrives as a bare pointer and this override takes ownership of it. The event
        // is deleted on return, so everything the log needs is read out here.
        std::unique_ptr<CScriptEvent> event(static_cast<CScriptEvent*>(payload));
        const ObjectId object = event->GetObjectId(0);
        // The object id is left out when it is invalid, which gives lines such as "event 71". With
        // an object numbered 12 the line would be "event 66 12".
        log.push_back("event " + std::to_string(event->GetEventType()) +
                      (object == InvalidObjectId ? std::string() : " " + std::to_string(object)));
        return 1;
    }
    bool AreHostile(ObjectId a, ObjectId b) override
    {
        // One listed id is enough, on either side, so the answer does not depend on the order in
        // which the party passes the two creatures.
        return hostile.count(a) != 0 || hostile.count(b) != 0;
    }
    void SendTelemetry(uint32_t group, uint32_t id, const YDBase::YDString& text) override
    {
        // The two codes are read as four raw characters each, in memory order. The length is given
        // explicitly because the integers have no terminating zero.
        std::string code(reinterpret_cast<const char*>(&group), 4);
        code += "/" + std::string(reinterpret_cast<const char*>(&id), 4);
        log.push_back("telemetry " + code + " " + std::string(text.ToNarrow().c_str()));
    }
    void ForceInventoryRefresh() override { log.push_back("inventory refresh"); }
    bool ShowTrackedCreatures(const std::vector<ObjectId>& creatures, int32_t kind, float) override
    {
        // Holds the list of the latest call. The list starts empty, so a test can check that
        // nothing was passed on to the interface.
        shown = creatures;
        shownKind = kind;
        return true;
    }
    std::vector<std::string> log;
    std::set<ObjectId> hostile;
    std::vector<ObjectId> shown;
    int32_t shownKind = 0;
    CreatureServices* previousCreatures = nullptr;
    ItemInterfaceServices* previousItems = nullptr;
    PartyServices* previousParty = nullptr;
};

class PartyOperations : public PlayerWorldTest::GameLayerWithPlayerWorld
{
protected:
    void SetUp() override
    {
        GameLayerWithPlayerWorld::SetUp();
        C2DAManager::SetSleepFunction(&NoPause);
        // The master table maps each table id to a worksheet name, and the files added below carry
        // that name plus ".gda". A name changed in one place must be changed in the other.
        Table master;
        master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
        master.rows = {{I(AbilitySet::AbilityTable), S(u"pt_abilities")},
                       {I(CCParty::SurvivalTable), S(u"pt_survival")},
                       {I(CCParty::RangePercentTable), S(u"pt_percent")},
                       {I(PickerTableId), S(u"partypicker")}};
        folder.Add("m2da_base.gda", AsString(Write(master)));
        folder.Add("pt_abilities.gda", AsString(Write(Abilities())));
        folder.Add("pt_survival.gda", AsString(Write(Survival())));
        folder.Add("pt_percent.gda", AsString(Write(RangePercent())));
        folder.Add("partypicker.gda", AsString(Write(Picker())));
        // Loading comes after the files are in the folder, and the rules become the global
        // instance only once their tables are loaded.
        rules.LoadTables();
        previousRules = CRules::GetInstance();
        CRules::SetInstance(&rules);
        // The ability caches outlive a single fixture. Without clearing them here and again in
        // TearDown, rows read from another test's tables could answer for this one.
        ClearAbilityCaches();
        module = std::make_unique<CCModule>(YDBase::YDString(u"party_module"));
        module->SetPartyPickerName(YDBase::YDString(u"partypicker"));
        // The application refers to the module by id, so the module must be registered before a
        // test builds the picker list, which needs the module's picker table name.
        app->SetModuleId(module->GetId());
        // The player owns the party and this is a plain pointer to it. It is valid until TearDown
        // calls DestroyParty.
        party = app->GetPlayer()->CreateParty(InvalidObjectId);
        Notifications::Get().Clear();
    }
    void TearDown() override
    {
        // The party is destroyed while its members still exist, and the creatures are deleted
        // afterwards.
        app->GetPlayer()->DestroyParty();
        // Creatures are looked up by id rather than kept as pointers. A test that deletes a
        // creature itself must take its id out of this list first.
        for (const ObjectId id : made)
            delete CCCreature::Find(id);
        // The id is withdrawn before the module is destroyed, so the application does not keep the
        // id of a module that is gone.
        app->SetModuleId(InvalidObjectId);
        module.reset();
        Notifications::Get().Clear();
        ClearAbilityCaches();
        // The rules object is a member of the fixture and dies with it, so the global pointer has
        // to go back to the previous instance before that.
        CRules::SetInstance(previousRules);
        C2DAManager::SetSleepFunction(nullptr);
        GameLayerWithPlayerWorld::TearDown();
    }
    CCCreature& Make(const char16_t* tag, uint8_t charType = 0)
    {
        // The creature belongs to the fixture through its id in the made list, so the returned
        // reference stays good until TearDown unless the test deletes the creature itself.
        auto* creature = new Living();
        creature->SetCharType(charType);
        creature->SetTag(YDBase::YDString(tag));
        made.push_back(creature->GetId());
        return *creature;
    }
    std::unique_ptr<CCItem> Item(const char16_t* tag, uint32_t ability = CCItem::NoAbility)
    {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetTag(YDBase::YDString(tag));
        item->SetAbilityId(ability);
        return item;
    }
    // The hero (the player's creature) and a follower, both in the active party.
    std::pair<CCCreature*, CCCreature*> HeroAndFollower()
    {
        // The hero is made with character type 1 and joins first. The tracking test relies on this
        // helper leaving the hero as the player's creature.
        CCCreature& hero = Make(u"hero", 1);
        CCCreature& follower = Make(u"follower");
        party->SetFollowerState(hero.GetId(), 1);
        party->SetFollowerState(follower.GetId(), 1);
        return {&hero, &follower};
    }
    CCItem& Add(const char16_t* tag, uint32_t ability = CCItem::NoAbility)
    {
        std::unique_ptr<CCItem> item = Item(tag, ability);
        // The reference is taken before the move, because the pointer is empty afterwards while
        // the item lives on in the inventory. The check below is an EXPECT since ASSERT can only
        // be used in functions that return void.
        CCItem& held = *item;
        EXPECT_TRUE(party->GetInventory().AddItem(std::move(item)).Succeeded());
        return held;
    }

    // As a fixture member the recorder is in place before SetUp runs and is removed after
    // TearDown, so events queued while the party is built up or destroyed also reach it.
    Recorder recorder;
    QmTest::ScriptFolder folder;
    CRules rules;
    CRules* previousRules = nullptr;
    std::unique_ptr<CCModule> module;
    CCParty* party = nullptr;
    std::vector<ObjectId> made;
};

// --- approvals and the picker ----------------------------------------------------------------------

TEST_F(PartyOperations, ApprovalsClampKeepOneEntryPerIdAndGoWhenDisabled)
{
    const ObjectId follower = Make(u"alistair").GetId();
    struct Case
    {
        int32_t start;
        // The delta is 64 bits wide and the cases go to the ends of the 32-bit range. 50 +
        // INT32_MAX and -50 + INT32_MIN do not fit in 32 bits, so a sum that wrapped before
        // clamping would end at the wrong limit.
        int64_t delta;
        int32_t expected;
    } cases[] = {{95, 10, 100}, {-95, -10, -100}, {-99, 0, -99}, {0, 150, 100}, {0, -150, -100},
                 {50, INT32_MAX, 100}, {-50, INT32_MIN, -100}, {100, INT32_MIN, -100}};
    for (const Case& c : cases)
    {
        // Disabling drops the entry and enabling makes a new one at 0, so the first adjustment
        // sets the start value and no case inherits the result of the one before.
        party->SetApprovalEnabled(follower, false);
        party->SetApprovalEnabled(follower, true);
        party->AdjustApproval(follower, c.start);
        party->AdjustApproval(follower, c.delta);
        EXPECT_EQ(party->GetApproval(follower), c.expected) << c.start << " + " << c.delta;
    }
    party->SetApprovalEnabled(follower, true);
    party->SetApprovalDescription(follower, TlkString(77u));
    EXPECT_EQ(party->GetFollowers().GetApprovals().size(), 1u) << "enabled twice, one entry";
    // The approvals are also published as a list attribute. The pointer is kept for the whole
    // test, and its contents are read again after the entry is removed to see that the list
    // follows.
    const auto* list = static_cast<const SmartData::SmartObjectArrayAttribute*>(
        static_cast<SmartData::IAttribute&>(*party).GetMember(SmartData::MemberIdOf(YDBase::YDString(u"Approval"))));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Value().Size(), 1);
    EXPECT_EQ(list->Value()[0], party->GetFollowers().FindApproval(follower));

    party->SetApprovalEnabled(follower, false);
    // Reading the approval of a creature without an entry gives 0, the same as a new entry. That
    // is why the checks further down look for the entry itself.
    EXPECT_EQ(party->GetApproval(follower), 0);
    EXPECT_EQ(list->Value().Size(), 0);
    // Without an entry nothing changes.
    party->AdjustApproval(follower, 5);
    party->SetApprovalDescription(follower, TlkString(1u));
    EXPECT_EQ(party->GetFollowers().FindApproval(follower), nullptr);
}

TEST_F(PartyOperations, PickerRowsFollowTheTableAndTheirChangesRaiseEvents)
{
    CCCreature& hero = Make(u"hero", 1);
    party->SetFollowerState(hero.GetId(), 1);
    // Two recruited companions share the first row's tag; nobody answers the other two rows.
    CCCreature& first = Make(u"alistair");
    // The same tag on purpose: one table row has to yield an entry for each companion that carries
    // it.
    CCCreature& second = Make(u"alistair");
    party->SetFollowerState(first.GetId(), 2);
    party->SetFollowerState(second.GetId(), 1);

    party->BuildPartyPickerList();
    struct Row
    {
        ObjectId id;
        std::string tag;
        int32_t state;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows;
    for (const auto& entry : party->GetPartyPickerEntries())
        rows.push_back({entry->GetCreature(), entry->GetTag().ToNarrow().c_str(), entry->GetState()});
    // The hero comes first with state 7, although its follower state is 1. Companions show their
    // follower state, and a table row whose tag nobody carries gets an invalid id and state 0.
    EXPECT_EQ(rows, (std::vector<Row>{{hero.GetId(), "hero", 7},
                                      {first.GetId(), "alistair", 2},
                                      {second.GetId(), "alistair", 1},
                                      {InvalidObjectId, "morrigan", 0},
                                      {InvalidObjectId, "sten", 0}}));
    EXPECT_EQ(party->GetPartyPickerEntries()[1]->GetObject(), &first);

    // Into the party (66), out of it (67), a change to 3 and unrecruited rows say nothing; then 71.
    party->GetPartyPickerEntries()[1]->SetState(1);
    party->GetPartyPickerEntries()[2]->SetState(2);
    party->GetPartyPickerEntries()[3]->SetState(1);
    party->ApplyPartyPickerChanges();
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"event 66 " + std::to_string(first.GetId()),
                                                      "event 67 " + std::to_string(second.GetId()), "event 71"}));
    EXPECT_TRUE(party->GetPartyPickerEntries().empty());
    EXPECT_EQ(party->GetFollowerState(first.GetId()), 2) << "the scripts change the states, not the party";

    recorder.log.clear();
    party->BuildPartyPickerList();
    // The follower states were left alone, so the rebuilt entry 2 starts at 1 again. Going from 1
    // to 3 raises no 67, which leaves just the closing 71.
    party->GetPartyPickerEntries()[2]->SetState(3);
    party->ApplyPartyPickerChanges();
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"event 71"}));

    // Without a picker table only the hero's row is left.
    module->SetPartyPickerName(YDBase::YDString(u"no_such_table"));
    party->BuildPartyPickerList();
    ASSERT_EQ(party->GetPartyPickerEntries().size(), 1u);
    EXPECT_EQ(party->GetPartyPickerEntries()[0]->GetCreature(), hero.GetId());
}

// --- items -------------------------------------------------------------------------------------------

TEST_F(PartyOperations, NewItemMarksAlertsAndTheBackpackFullEventFollowTheTransferFlags)
{
    struct Case
    {
        // The cases show that mark and alert are decided separately: Silent keeps the mark and
        // drops the alert, Loading does the opposite.
        uint32_t flags;
        bool marked;
        bool alert;
    } cases[] = {{0, true, true}, {ItemTransferFlags::Silent, true, false}, {CCParty::NoAcquireAlertFlag, true, false},
                 {ItemTransferFlags::Loading, false, true}};
    for (const Case& c : cases)
    {
        // An alert from the case before would still be found and would hide a missing or an
        // unwanted one.
        Notifications::Get().Clear();
        // The flags hold until the end of the loop body and are then put back, which the check
        // after the loop confirms.
        const ScopedItemTransferFlags flags(c.flags);
        CCItem& item = Add(u"thing");
        EXPECT_EQ(item.IsNewlyAcquired(), c.marked) << c.flags;
        EXPECT_EQ(Notifications::Get().FindAlert(AlertType::NewItem) >= 0, c.alert) << c.flags;
    }
    EXPECT_EQ(ItemTransferFlags::Get(), 0u);

    // The 95th item of a new backpack leaves it with room, the 96th fills it, also while loading;
    // a 97th finds no room.
    ASSERT_EQ(party->GetInventory().GetCapacity(), 96);
    // The four cases above left four items behind, so this adds 90 to reach 94. The next filler is
    // the 95th and must not yet count as full.
    while (party->GetInventory().GetItemCount() < 94)
        Add(u"filler");
    Add(u"filler");
    EXPECT_FALSE(party->IsBackpackFullPending());
    {
        // Silent suppressed the alert in the cases above. It must not suppress the pending
        // backpack-full state when the 96th item arrives.
        const ScopedItemTransferFlags loading(ItemTransferFlags::Silent);
        Add(u"filler");
    }
    EXPECT_TRUE(party->IsBackpackFullPending());
    EXPECT_TRUE(recorder.log.empty()) << "no report without the player's creature in an area";
    EXPECT_FALSE(party->GetInventory().AddItem(Item(u"one too many", CCItem::NoAbility)).Succeeded());
    EXPECT_EQ(party->GetInventory().GetItemCount(), 96);
}

TEST_F(PartyOperations, FollowersCarryThePartyInventoryAndTheirCoinsBecomeItsMoney)
{
    // The party keeps its last member: the hero stays while the follower comes and goes.
    party->SetFollowerState(Make(u"hero", 1).GetId(), 1);
    CCCreature& follower = Make(u"follower");
    // This is the inventory the follower has before joining. After joining, GetInventory answers
    // with the party's, so the pointer is used only up to that point.
    Inventory* own = follower.GetInventory();
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(own->AddItem(Item(u"brought")).Succeeded());
    own->GetMoney().Add(250);
    party->SetFollowerState(follower.GetId(), 1);
    // The addresses are compared, not the contents: a member shares the party's inventory object
    // itself rather than holding a copy.
    ASSERT_EQ(follower.GetInventory(), &party->GetInventory());
    EXPECT_TRUE(follower.UsesSharedInventory());
    EXPECT_EQ(party->GetInventory().GetItemCount(), 1) << "what it brought is the party's";
    EXPECT_EQ(party->GetInventory().GetMoney().GetTotal(), 250);

    // An item the member picks up lands in the party's backpack; coins raise the party's money.
    ASSERT_TRUE(follower.GetInventory()->AddItem(Item(u"found")).Succeeded());
    std::unique_ptr<CCItem> coins = Item(u"coins");
    // The base item is what makes this a pile of coins, and the stack size is the amount. The
    // money goes from 250 to 290, while the item count rises only for the found item, from 1 to 2.
    coins->SetBaseItem(Inventory::CoinBaseItem);
    coins->SetStackSize(40);
    ASSERT_TRUE(follower.GetInventory()->AddItem(std::move(coins)).Succeeded());
    EXPECT_EQ(party->GetInventory().GetItemCount(), 2);
    EXPECT_EQ(party->GetInventory().GetMoney().GetTotal(), 290);

    // Leaving, it takes an empty inventory of its own and the party keeps its goods.
    party->SetFollowerState(follower.GetId(), 0);
    ASSERT_NE(follower.GetInventory(), nullptr);
    EXPECT_NE(follower.GetInventory(), &party->GetInventory());
    EXPECT_FALSE(follower.UsesSharedInventory());
    EXPECT_EQ(follower.GetInventory()->GetItemCount(), 0);
    EXPECT_EQ(party->GetInventory().GetItemCount(), 2);

    // A member destroyed while it shares leaves the party's inventory whole.
    CCCreature& other = Make(u"other");
    party->SetFollowerState(other.GetId(), 1);
    ASSERT_EQ(other.GetInventory(), &party->GetInventory());
    // The id has to leave the list before the creature is deleted, so that TearDown does not try
    // to delete it a second time.
    made.erase(std::find(made.begin(), made.end(), other.GetId()));
    delete &other;
    EXPECT_EQ(party->GetInventory().GetItemCount(), 2);
}

TEST_F(PartyOperations, ARemovedItemsAbilityIsTiedAgainOrGivenUp)
{
    auto [heroPtr, followerPtr] = HeroAndFollower();
    CCCreature& hero = *heroPtr;
    CCCreature& follower = *followerPtr;
    struct Case
    {
        const char* name;
        const char16_t* otherTag;
        // With no other item the ability goes from both members and the interface refreshes. With
        // "RING" it stays without a refresh, so tags are compared regardless of case. With
        // "amulet", which lends the same ability, it stays but the interface still refreshes.
        bool kept;
        bool refreshed;
    } cases[] = {
        {"the only item", nullptr, false, true},
        {"another item of the same tag, other case", u"RING", true, false},
        {"only items of other tags", u"amulet", true, true},
    };
    for (const Case& c : cases)
    {
        recorder.log.clear();
        CCItem& ring = Add(u"ring", ItemAbility);
        // Neither member holds the ring personally: an item in the shared backpack lends its
        // ability to both.
        ASSERT_TRUE(hero.GetStats()->KnowsAbility(ItemAbility, 0)) << c.name;
        ASSERT_TRUE(follower.GetStats()->KnowsAbility(ItemAbility, 0)) << c.name;
        CCItem* other = c.otherTag ? &Add(c.otherTag, ItemAbility) : nullptr;
        ItemTransferResult removed = party->GetInventory().RemoveItem(ring, -1);
        ASSERT_TRUE(removed.Succeeded()) << c.name;
        for (CCCreature* member : {&hero, &follower})
            EXPECT_EQ(member->GetStats()->KnowsAbility(ItemAbility, 0), c.kept) << c.name;
        EXPECT_EQ(std::count(recorder.log.begin(), recorder.log.end(), "inventory refresh"), c.refreshed ? 1 : 0)
            << c.name;
        // The second item is taken out so that the next case starts with nothing lending the
        // ability. The log line this may add is cleared at the top of the loop.
        if (other)
            party->GetInventory().RemoveItem(*other, -1);
    }
}

TEST_F(PartyOperations, StoredItemsComeBackToTheirOwnersAndPlaces)
{
    CCCreature& follower = *HeroAndFollower().second;
    auto chest = std::make_unique<CCPlaceable>(InvalidObjectId);
    CCItem& kept = Add(u"kept");
    CCItem& taken = Add(u"taken");

    party->StorePartyInventory(*chest);
    EXPECT_EQ(party->GetInventory().GetItemCount(), 0);
    EXPECT_EQ(chest->GetRepository().GetItemCount(), 2);
    // The record is keyed by the item's id and names the owner, then the slot and the weapon set.
    // Backpack items have no slot, so both are 0 and the owner is the party.
    EXPECT_EQ(party->GetStoredItems().at(kept.GetId()), (CCParty::StoredItemRecord{party->GetId(), 0, 0}));
    EXPECT_EQ(ItemTransferFlags::Get(), 0u);

    // The player takes one out: it is no longer the party's to restore.
    auto elsewhere = std::make_unique<CCPlaceable>(InvalidObjectId);
    // Moving the item out of the chest is enough to drop its record, before any restore is asked
    // for.
    ASSERT_TRUE(MoveItemTo(taken, elsewhere->GetRepository()).Succeeded());
    EXPECT_EQ(party->GetStoredItems().count(taken.GetId()), 0u);
    party->RestorePartyInventory(*chest);
    EXPECT_EQ(party->GetInventory().GetItems(), (std::vector<CCItem*>{&kept}));
    EXPECT_TRUE(party->GetStoredItems().empty());

    // A follower's equipment goes back to its slots and weapon sets.
    Equipment* equipment = follower.GetEquipment();
    ASSERT_NE(equipment, nullptr);
    std::unique_ptr<CCItem> armour = Item(u"armour");
    std::unique_ptr<CCItem> spare = Item(u"spare_blade");
    // Plain pointers are taken before ownership moves into the equipment. The checks at the end
    // compare them to see that the very same objects came back.
    CCItem* armourItem = armour.get();
    CCItem* spareItem = spare.get();
    ASSERT_TRUE(equipment->PutItem(std::move(armour), Equipment::BodyArmour, -1).Succeeded());
    // Weapon set 1 is used so that the set in the record differs from 0, and a restore that forgot
    // the set would put the blade in the wrong place.
    ASSERT_TRUE(equipment->PutItem(std::move(spare), Equipment::MainHand, 1).Succeeded());
    // The armour was put on with -1 for the weapon set, so the place it really got is read back
    // here instead of being assumed.
    const ItemLocationDescriptor armourPlace = equipment->GetItemDescriptor(*armourItem);
    party->StoreFollowerInventory(follower, *chest);
    const std::vector<CCItem*> worn = equipment->GetItems();
    // The list of worn items can contain null for empty slots, so the items are counted instead of
    // testing the list for emptiness.
    EXPECT_EQ(std::count_if(worn.begin(), worn.end(), [](const CCItem* item) { return item != nullptr; }), 0);
    EXPECT_EQ(party->GetStoredItems().at(spareItem->GetId()), (CCParty::StoredItemRecord{follower.GetId(), Equipment::MainHand, 1}));
    // The party restores first, on purpose. The chest now holds only items recorded for the
    // follower, and both must still be there afterwards.
    party->RestorePartyInventory(*chest);
    EXPECT_EQ(chest->GetRepository().GetItemCount(), 2) << "the party restores only its own";
    party->RestoreFollowerInventory(follower, *chest);
    EXPECT_EQ(equipment->GetItemInSlot(Equipment::BodyArmour, armourPlace.weaponSet), armourItem);
    EXPECT_EQ(equipment->GetItemInSlot(Equipment::MainHand, 1), spareItem);
    EXPECT_EQ(chest->GetRepository().GetItemCount(), 0);
}

// --- survival and tracking -----------------------------------------------------------------------------

TEST_F(PartyOperations, SurvivalRanksSetTheRangeBonusAndDetails)
{
    auto [heroPtr, followerPtr] = HeroAndFollower();
    CCCreature& hero = *heroPtr;
    CCCreature& follower = *followerPtr;
    struct Case
    {
        const char* name;
        std::vector<int32_t> heroAbilities, followerAbilities;
        int32_t rank;
        // Expected ranges are half of the table's: 40 becomes 20 for rank 4 and 30 becomes 15 for
        // rank 3. The flags hold one bit per detail column, 0x1 to 0x10, so rank 4 gives 0x1F, and
        // 0x20 stands for ability 4050.
        float range;
        uint8_t flags;
    } cases[] = {
        {"rank 2 only", {100052}, {}, 2, 10.0f, 0x1 | 0x8},
        {"best and worst on one member", {100054, 100051}, {}, 4, 20.0f, 0x1F},
        {"the better member counts", {100051}, {100053}, 3, 15.0f, 0x1 | 0x2 | 0x8},
        {"tracking without survival", {4050}, {}, 0, 5.0f, 0x20},
        {"nothing", {}, {}, 0, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        // The same two creatures serve all the cases, so every skill a case may have given is
        // taken from both before the next one begins.
        for (CCCreature* member : {&hero, &follower})
            for (const int32_t id : {100051, 100052, 100053, 100054, 4050})
                member->GetStats()->RemoveAbility(id, AbilitySet::Skill, YDBase::YDString(), CCCreatureStats::FullRemoval);
        for (const int32_t id : c.heroAbilities)
            hero.GetStats()->AddAbility(id, AbilitySet::Skill, InvalidObjectId);
        for (const int32_t id : c.followerAbilities)
            follower.GetStats()->AddAbility(id, AbilitySet::Skill, InvalidObjectId);
        // A placeholder id shows what the update does to the set: it survives while there is a
        // survival rank and is cleared at rank 0, even when ability 4050 still gives a range.
        party->GetTrackedSet().insert(12345u);
        party->UpdateSurvival();
        EXPECT_EQ(party->GetSurvivalRank(), c.rank) << c.name;
        EXPECT_FLOAT_EQ(party->GetTrackingRange(), c.range) << c.name;
        EXPECT_EQ(party->GetTrackingFlags(), c.flags) << c.name;
        // The bonus adds the higher of the two levels to the table's 100 per rank, so rank 3
        // expects that level + 300. Without a rank it is -1, not 0.
        const int32_t level = std::max(hero.GetLevel(), follower.GetLevel());
        EXPECT_EQ(party->GetTrackingBonus(), c.rank > 0 ? level + 100 * c.rank : -1) << c.name;
        EXPECT_EQ(party->GetTrackedSet().empty(), c.rank == 0) << c.name;
        SmartData::IAttribute* skill =
            static_cast<SmartData::IAttribute&>(*party).GetMember(SmartData::MemberIdOf(YDBase::YDString(u"SurvivalSkill")));
        ASSERT_NE(skill, nullptr);
        EXPECT_EQ(skill->AsFloat(), static_cast<float>(c.rank)) << c.name;
    }
}

TEST_F(PartyOperations, SurvivalFollowsAMembersAbilitiesAndLifeAndALeaverLetsGoOfItsQuickbar)
{
    auto [heroPtr, followerPtr] = HeroAndFollower();
    // The cast holds because Make creates Living objects, and SetAlive is needed for the death
    // steps.
    auto& follower = static_cast<Living&>(*followerPtr);
    CCCreatureStats& stats = *follower.GetStats();
    const YDBase::YDString none;
    struct Step
    {
        const char* what;
        // The steps build on each other and must stay in this order. None calls UpdateSurvival, so
        // the rank has to follow by itself. Forgetting rank 3 falls back to 2 because 100052 is
        // still known, and death gives 0 since the hero has no survival skill.
        std::function<void()> act;
        int32_t rank;
    };
    const Step steps[] = {
        {"learns rank 2", [&] { stats.AddAbility(100052, AbilitySet::Skill, InvalidObjectId); }, 2},
        {"learns rank 3", [&] { stats.AddAbility(100053, AbilitySet::Skill, InvalidObjectId); }, 3},
        {"forgets rank 3", [&] { stats.RemoveAbility(100053, AbilitySet::Skill, none, CCCreatureStats::FullRemoval); }, 2},
        {"dies", [&] { follower.SetAlive(false); }, 0},
        {"comes back", [&] { follower.SetAlive(true); }, 2},
    };
    for (const Step& step : steps)
    {
        step.act();
        EXPECT_EQ(party->GetSurvivalRank(), step.rank) << step.what;
    }

    // Checked before the follower leaves, otherwise the later check that the set is gone could
    // pass without anything having been removed.
    ASSERT_TRUE(stats.HasAbilitySet());
    party->SetFollowerState(follower.GetId(), 0);
    ASSERT_FALSE(party->IsInPool(follower.GetId()));
    EXPECT_FALSE(stats.HasAbilitySet()) << "the quickbar goes with the member";
    EXPECT_EQ(party->GetSurvivalRank(), 0);
    EXPECT_TRUE(stats.KnowsAbility(100052, AbilitySet::Skill)) << "the creature keeps what it knows";
}

TEST_F(PartyOperations, TrackedCreaturesLeaveOutThePlayersCreatureAndRepeatNobody)
{
    auto [heroPtr, followerPtr] = HeroAndFollower();
    CCCreature& hero = *heroPtr;
    CCCreature& follower = *followerPtr;
    ASSERT_EQ(app->GetPlayerCreatureId(), hero.GetId());
    CCCreature& wolf = Make(u"wolf");
    CCCreature& ally = Make(u"ally");
    CCCreature& bystander = Make(u"bystander");
    CCCreature& flaggedWolf = Make(u"flagged_wolf");
    // The flagged wolf is both hostile and marked as an ally, so two reasons apply to it and it
    // must still be listed once.
    for (CCCreature* flagged : {&ally, &flaggedWolf})
        static_cast<SmartData::BoolAttribute*>(static_cast<SmartData::IAttribute&>(*flagged).GetMember(
                                                   SmartData::MemberIdOf(YDBase::YDString(u"ShowAsAllyOnMap"))))
            ->SetValue(true);
    recorder.hostile = {wolf.GetId(), flaggedWolf.GetId()};
    hero.GetPerceivedCreatures() = {wolf.GetId(), bystander.GetId(), flaggedWolf.GetId()};
    // The follower perceives the hero, who must be left out all the same, and the wolf, whom the
    // hero perceives too.
    follower.GetPerceivedCreatures() = {hero.GetId(), wolf.GetId(), ally.GetId()};
    // The wolf is here as well, which makes a third source for it. The bystander is neither
    // hostile nor flagged, so its place in the result comes from this set.
    party->GetTrackedSet() = {static_cast<uint32_t>(bystander.GetId()), static_cast<uint32_t>(wolf.GetId())};

    party->UpdateTrackedCreatures(0.1f);
    std::vector<ObjectId> tracked = party->GetTrackedCreatures();
    // The follower belongs in the result although nobody perceives it. Both lists are sorted
    // because their order is not under test, and a creature listed twice would still make them
    // differ.
    std::vector<ObjectId> expected = {follower.GetId(), ally.GetId(), wolf.GetId(), flaggedWolf.GetId(), bystander.GetId()};
    std::sort(tracked.begin(), tracked.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tracked, expected);
    EXPECT_TRUE(recorder.shown.empty()) << "the player's creature stands in no area: nothing for the interface";
}
}
