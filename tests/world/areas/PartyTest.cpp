#include "PlayerWorldFixture.h"

#include "client/CCPlayer.h"
#include "client/GameLayerServices.h"
#include "client/module/CCModule.h"
#include "world/core/ObjectRegistry.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"
#include "messages/game/MovementMessages.h"
#include "messages/game/PartyMessages.h"
#include "messages/game/StoryMessages.h"
#include "messages/smartdata/MemberNames.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/rules/C2DASource.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/CSCommandHandler.h"
#include "world/actions/CSSubActionHandler.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/areas/CCParty.h"
#include "world/areas/PartyNotifications.h"
#include "world/items/Inventory.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureServices.h"

#include <map>
#include <memory>
#include <string>

namespace PartyTestLocal
{
using GameLayerTest::Calls;
using GameLayerTest::Narrow;

// A party creature whose life and place the test decides.
struct Fellow final : CCCreature
{
    // The invalid id passed to the base is not the one the creature ends up with: tests read
    // GetId() straight after construction and use it as the creature's key.
    explicit Fellow(uint8_t charType) : CCCreature(InvalidObjectId)
    {
        SetCharType(charType);
        SetControllable(true);
    }
    bool IsDead() override { return dead; }
    // Health follows the same flag as IsDead(), so code that asks either question gets the same
    // answer, 0 for a dead creature and 10 for a living one.
    int32_t GetCurrentHealth() override { return dead ? 0 : 10; }
    bool dead = false;
};

// The words form part of the strings that the membership test compares, so a changed word here
// must change there too. A value outside the enumeration gives "?".
std::string StepName(CreatureServices::PartyStep step)
{
    switch (step)
    {
    case CreatureServices::PartyStep::JoinedPool: return "joined pool";
    case CreatureServices::PartyStep::LeftPool: return "left pool";
    case CreatureServices::PartyStep::JoinedActive: return "joined party";
    case CreatureServices::PartyStep::LeftActive: return "left party";
    case CreatureServices::PartyStep::JoinedAsFollower: return "follows";
    case CreatureServices::PartyStep::LeftAsFollower: return "stops following";
    case CreatureServices::PartyStep::LostControl: return "lost control";
    case CreatureServices::PartyStep::GainedControl: return "gained control";
    }
    return "?";
}

// The creature hooks the party calls and the events it queues, in order.
struct RecordingCreatureServices final : CreatureServices
{
    // Install hands back the services that were in place, and the destructor reinstalls them, so
    // these recorders must go in the reverse order of their creation.
    RecordingCreatureServices() { previous = Install(this); }
    ~RecordingCreatureServices() override { Install(previous); }
    void OnPartyStep(ObjectId creature, PartyStep step) override
    {
        steps.push_back(StepName(step) + " " + std::to_string(creature));
    }
    // Takes ownership of the payload, which must be a heap-allocated CScriptEvent; the unique_ptr
    // frees it once its type and first integer are written down. The first two arguments are
    // dropped, so no test can see the delay asked for.
    int32_t AddEventDelayed(int32_t, int32_t, ObjectId caller, ObjectId target, int32_t kind, void* payload) override
    {
        std::unique_ptr<CScriptEvent> event(static_cast<CScriptEvent*>(payload));
        // Creature 7 sending itself event 89 with kind 10 and a first integer of 0 is logged as
        // "event 89 7>7 kind 10 value 0". Tests search for the "event 89 " style of prefix, so the
        // space after the number matters.
        events.push_back("event " + std::to_string(event->GetEventType()) + " " + std::to_string(caller) + ">" +
                         std::to_string(target) + " kind " + std::to_string(kind) + " value " +
                         std::to_string(event->GetInt(0)));
        return 1;
    }
    // One answer for every creature; the move delay test flips it between cases.
    bool IsStateRecordActive(ObjectId) override { return quick; }
    std::vector<std::string> steps;
    std::vector<std::string> events;
    bool quick = false;
    CreatureServices* previous = nullptr;
};

// The interface's sounds.
struct SoundGUI final : IGUISystem
{
    void PlaySound(int32_t row, const YDBase::YDString& column) override
    {
        // Row 43 with column Click becomes "sound 43 Click", the exact text that Clicks() counts.
        Calls().push_back("sound " + std::to_string(row) + " " + Narrow(column));
    }
};

// A game layer with the player's party made as the program makes it, and creatures to join it.
class Party : public PlayerWorldTest::GameLayerWithPlayerWorld
{
protected:
    // The base goes first because the application and its player must exist before the interface
    // is replaced and the party is made.
    void SetUp() override
    {
        GameLayerWithPlayerWorld::SetUp();
        // The application owns its interface: the recording one goes, this one stays.
        app->SetGUISystem(new SoundGUI());
        // The object behind this pointer went with the old interface, so it is cleared rather than
        // left dangling.
        gui = nullptr;
        party = app->GetPlayer()->CreateParty(InvalidObjectId);
        // The notifications are one shared object that outlives a test, so alerts left by an
        // earlier test would otherwise show up here.
        Notifications::Get().Clear();
    }
    void TearDown() override
    {
        // Safe to reach after a test that has already called DestroyParty itself: the party
        // pointer is then null and the list of creatures empty, so nothing is deleted twice.
        DestroyParty();
        // The module takes the player's party with it: it goes after the party.
        app->SetModuleId(InvalidObjectId);
        module.reset();
        Notifications::Get().Clear();
        GameLayerWithPlayerWorld::TearDown();
    }
    Fellow& Make(uint8_t charType = 0)
    {
        // The vector holds pointers, so a returned reference stays good while more creatures are
        // made. It ends with DestroyParty, which frees each creature either through the party or
        // directly.
        fellows.push_back(new Fellow(charType));
        return *fellows.back();
    }
    // The party's module events go to a module.
    void UseModule()
    {
        // Tests that expect events 85 or 99 call this first. The fixture keeps the module alive
        // until TearDown has taken its id from the application.
        module = std::make_unique<CCModule>(YDBase::YDString(u"party_module"));
        app->SetModuleId(module->GetId());
    }
    // The player's party goes with its active members; the test deletes the other creatures.
    void DestroyParty()
    {
        // The member ids are read while the party still exists, because they decide who deletes
        // which creature. With no party the list is empty and each remaining creature falls to the
        // test.
        const std::vector<ObjectId> active = party ? party->GetMemberIds() : std::vector<ObjectId>();
        std::vector<Fellow*> others;
        for (Fellow* fellow : fellows)
            if (std::find(active.begin(), active.end(), fellow->GetId()) == active.end())
                others.push_back(fellow);
        // The other creatures are deleted only after this call, so those in the pool or following
        // are still there while the party is taken down. Active ones were left out of that list,
        // since deleting them again would be a double delete.
        app->GetPlayer()->DestroyParty();
        party = nullptr;
        for (Fellow* fellow : others)
            delete fellow;
        fellows.clear();
    }
    // State 1 puts the creature in the pool and makes it an active member in one step, so the
    // order of Join calls is the order of joining.
    ObjectId Join(uint8_t charType = 0)
    {
        const ObjectId id = Make(charType).GetId();
        party->SetFollowerState(id, 1);
        return id;
    }
    // Copies the slots as the interface would read them, empty ones included, so the result has
    // the length of the attribute and not the number of members. The cast is unchecked and relies
    // on Members being an object id array.
    std::vector<ObjectId> Bar() const
    {
        std::vector<ObjectId> out;
        const auto& members = static_cast<const SmartData::ObjectIdArrayAttribute*>(Member(u"Members"))->Value();
        for (int32_t i = 0; i < members.Size(); ++i)
            out.push_back(static_cast<ObjectId>(members[i]));
        return out;
    }
    // Looks an attribute up by the id made from its name, and gives null for an unknown one. The
    // party is held by pointer, so even this const method can use its non-const interface.
    const SmartData::IAttribute* Member(const char16_t* name) const
    {
        SmartData::IAttribute& table = *party;
        return table.GetMember(SmartData::MemberIdOf(YDBase::YDString(name)));
    }
    // Counts since the last Calls().clear(). Tests clear the log just before the step they
    // measure, so that sounds from joining are not counted.
    int32_t Clicks() const { return static_cast<int32_t>(std::count(Calls().begin(), Calls().end(), "sound 43 Click")); }

    // As a fixture member it is installed before SetUp and removed after TearDown, so hooks called
    // while the party is created or destroyed land here too.
    RecordingCreatureServices creatures;
    std::unique_ptr<CCModule> module;
    // Commands need their handlers to be queued.
    CSCommandHandler commands;
    CSSubActionHandler subActions;
    CCParty* party = nullptr;
    std::vector<Fellow*> fellows;
};

// --- attributes and tokens ---------------------------------------------------------------------

TEST_F(Party, PublishesItsAttributesAndTokens)
{
    const char16_t* names[] = {u"Leader", u"Hero", u"Members", u"MemberSelected", u"Summons", u"SummonSelected",
                               u"PoolMembers", u"SelectableMemberCount", u"SelectedCount", u"InCamp", u"Backpack",
                               u"BackpackSize", u"BackpackMaxSize", u"BackpackSort", u"PlotItems", u"Money",
                               u"TrackedCreatures", u"Alerts", u"UberAlerts", u"CapturedOnDeath", u"AutoLevelDefault",
                               u"QuickbarLocked", u"HoldPositions", u"QuickbarExpandValue", u"PartyPickerList",
                               u"PartyPickerGUIStatus", u"MaxMembers", u"SurvivalSkill", u"Approval"};
    SmartData::IAttribute& table = *party;
    for (const char16_t* name : names)
    {
        // Each name is looked up twice, by its id and by its text, and both ways must agree on the
        // id.
        const uint32_t id = SmartData::MemberIdOf(YDBase::YDString(name));
        EXPECT_NE(table.GetMember(id), nullptr) << Narrow(YDBase::YDString(name));
        EXPECT_EQ(table.MemberIdFromName(YDBase::YDString(name)), id) << "by text";
    }
    // The four slots read 0 until the party bar is first drawn, -1 after.
    EXPECT_EQ(Bar(), (std::vector<ObjectId>{0, 0, 0, 0}));
    party->RefreshPartyBar();
    EXPECT_EQ(Bar(), (std::vector<ObjectId>(4, InvalidObjectId)));

    const ObjectId hero = Join(1);
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    SmartData::IAttribute* leader = tokens.Resolve(YDBase::YDString(u"Party.Leader"));
    ASSERT_NE(leader, nullptr);
    // The only member is both leader and selected, so both tokens must give the same id. The
    // expected id is converted to float as well, so any rounding of a large id is the same on both
    // sides.
    EXPECT_EQ(leader->AsFloat(), static_cast<float>(hero));
    SmartData::IAttribute* selected = tokens.Resolve(YDBase::YDString(u"SelectedChar"));
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->AsFloat(), static_cast<float>(hero));

    // A load makes the new party before the old one goes: both names stay with the new one.
    CCParty* older = world.CreateParty(0, InvalidObjectId);
    CCParty* newer = world.CreateParty(0, InvalidObjectId);
    // Deleting the older party second is the point: if its removal dropped the token names without
    // checking who holds them, the newer party would lose its root here.
    world.DeleteParty(older);
    const uint32_t partyRoot = SmartData::MemberIdOf(YDBase::YDString(u"Party"));
    EXPECT_EQ(tokens.GetRootObject(partyRoot), newer);
    SmartData::IAttribute* newerSelected = tokens.Resolve(YDBase::YDString(u"SelectedChar"));
    ASSERT_NE(newerSelected, nullptr);
    // The cast to unsigned matters: with nobody selected the token reads as the large unsigned
    // form of the invalid id, not as -1.
    EXPECT_EQ(newerSelected->AsFloat(), static_cast<float>(static_cast<uint32_t>(InvalidObjectId)));
    EXPECT_NE(tokens.Resolve(YDBase::YDString(u"Party.Members")), nullptr);
    world.DeleteParty(newer);
}

// The experience table ("xp" per level) against the maximum of the limits table.
struct Table final : C2DASource
{
    // Keyed by row and full column hash, while lookups by index compare only the low 16 bits of
    // that hash.
    std::map<std::pair<int32_t, uint32_t>, float> cells;
    int32_t rows = 0;
    bool IsLoaded() const override { return true; }
    bool Load() override { return true; }
    bool Unload() override { return true; }
    int32_t GetColumnCount() const override { return 2; }
    int32_t GetRowCount() const override { return rows; }
    int32_t GetColumnIndex(uint32_t hash) const override
    {
        // The low 16 bits of the hash serve as the column index, which keeps it from being
        // negative, as -1 means there is no such column.
        return hash == HashColumnName(u"xp") || hash == HashColumnName(u"max") ? static_cast<int32_t>(hash & 0xFFFF) : -1;
    }
    int32_t GetRowIndex(int32_t rowId) const override { return rowId < rows ? rowId : -1; }
    // A cell that was never set returns false and leaves the output untouched, which is how a
    // table without a maximum is made below.
    bool Find(int32_t row, int32_t column, float& out) const
    {
        for (const auto& [key, value] : cells)
            if (key.first == row && static_cast<int32_t>(key.second & 0xFFFF) == column)
                return out = value, true;
        return false;
    }
    bool GetStringByIndex(int32_t, int32_t, YDBase::YDString&) const override { return false; }
    bool GetFloatByIndex(int32_t row, int32_t column, float& out) const override { return Find(row, column, out); }
    bool GetIntByIndex(int32_t row, int32_t column, int32_t& out) const override
    {
        float value = 0.0f;
        // Drops the fraction, so 2500.9 reads as 2500. The comma expression stores the value and
        // then yields true, and a missing cell fails before anything is stored.
        return Find(row, column, value) && ((out = static_cast<int32_t>(value)), true);
    }
    bool GetBoolByIndex(int32_t, int32_t, bool&) const override { return false; }
    bool GetColumnTypeByIndex(int32_t, int32_t, int32_t&) const override { return false; }
};

// Row 19 holds 2500.9, read as 2500. Levels 0, 1000 and 2500 fit and 2501 does not, so the cap is
// row 2; rounding up to 2501 would have given 3. The result is 0 when even the first level is too
// high, when the experience table is null and when the maximum is missing.
TEST(PartyLevelCap, IsTheLastLevelWithinTheMaximumExperience)
{
    Table limits;
    limits.rows = 20;
    limits.cells[{19, C2DASource::HashColumnName(u"max")}] = 2500.9f;
    // The row number is the level, so the position of a value in the list is the cap it can
    // produce.
    auto experience = [](std::vector<int32_t> xp) {
        Table t;
        t.rows = static_cast<int32_t>(xp.size());
        for (int32_t i = 0; i < t.rows; ++i)
            t.cells[{i, C2DASource::HashColumnName(u"xp")}] = static_cast<float>(xp[static_cast<size_t>(i)]);
        return t;
    };
    const Table levels = experience({0, 1000, 2500, 2501, 4000});
    const Table tooHigh = experience({3000, 4000});
    Table noMax;
    noMax.rows = 20;
    EXPECT_EQ(CCParty::ComputeLevelCap(&limits, &levels), 2) << "2500 fits under 2500.9 truncated";
    EXPECT_EQ(CCParty::ComputeLevelCap(&limits, &tooHigh), 0);
    EXPECT_EQ(CCParty::ComputeLevelCap(&limits, nullptr), 0);
    EXPECT_EQ(CCParty::ComputeLevelCap(&noMax, &levels), 0);
}

// --- membership --------------------------------------------------------------------------------

TEST_F(Party, FollowerStatesMoveCreaturesBetweenPoolAndParty)
{
    const ObjectId hero = Join(1);
    const ObjectId follower = Make(2).GetId();
    // The cases run in turn on one creature, so each starts from the state the one before left and
    // their order matters. States 4 and 6 read back as 1, while 7 is kept although the creature is
    // active. States 2, 3 and 5 leave it in the pool only, and 0 takes it out of both.
    struct Case
    {
        int32_t state;
        bool inPool;
        bool active;
        int32_t recordState;
    } cases[] = {
        {1, true, true, 1}, {4, true, true, 1},  {6, true, true, 1},  {2, true, false, 2},
        {7, true, true, 7}, {3, true, false, 3}, {5, true, false, 5}, {0, false, false, 0},
    };
    for (const Case& c : cases)
    {
        party->SetFollowerState(follower, c.state);
        EXPECT_EQ(party->IsInPool(follower), c.inPool) << "state " << c.state;
        EXPECT_EQ(party->IsActiveMember(follower), c.active) << "state " << c.state;
        EXPECT_EQ(party->GetFollowerState(follower), c.recordState) << "state " << c.state;
    }
    // Only real changes raise a hook. States 1, 4 and 6 give one joining between them, 2 a
    // leaving, 7 a joining, 3 a leaving, 5 nothing, and 0 just the leaving of the pool. The hero
    // alone gains control, since the follower never becomes the selected creature.
    EXPECT_EQ(creatures.steps,
              (std::vector<std::string>{"joined pool " + std::to_string(hero), "gained control " + std::to_string(hero),
                                        "joined party " + std::to_string(hero), "joined pool " + std::to_string(follower),
                                        "joined party " + std::to_string(follower), "left party " + std::to_string(follower),
                                        "joined party " + std::to_string(follower), "left party " + std::to_string(follower),
                                        "left pool " + std::to_string(follower)}));
    // The hero stays in the pool when it leaves the party; only forced does it go.
    party->SetFollowerState(Join(0), 1);
    // Another creature has just joined, so the hero is not the last active member, which an
    // unforced removal would leave in place.
    party->SetFollowerState(hero, 0);
    EXPECT_TRUE(party->IsInPool(hero));
    EXPECT_EQ(party->GetHeroId(), hero);
    EXPECT_TRUE(party->RemoveFromPool(hero, true));
    EXPECT_EQ(party->GetHeroId(), InvalidObjectId);
    EXPECT_EQ(party->GetFocusCreatureId(), InvalidObjectId);
}

TEST_F(Party, AMemberGetsItsOffscreenIndicatorOnJoiningAndLosesItOnLeaving)
{
    // Ids count up from 40, so the hero gets 40 and the follower 41. That lets the log show whose
    // indicator was destroyed.
    struct Indicators final : Client::IFloatyManager
    {
        void Flush() override {}
        int32_t CreateObjectFloaty(ObjectId object, int32_t kind) override
        {
            log.push_back("create " + std::to_string(kind) + " for " + std::to_string(object));
            return next++;
        }
        void DestroyFloaty(int32_t id) override { log.push_back("destroy " + std::to_string(id)); }
        int32_t next = 40;
        std::vector<std::string> log;
    } indicators;
    // The factories are global and the new one refers to a local variable, so the old set must be
    // back before the test returns. The checks in between use EXPECT, which does not leave the
    // function early.
    const Client::GameLayerFactories previous = Client::GetGameLayerFactories();
    Client::GameLayerFactories factories = previous;
    factories.floatyManager = [&]() -> Client::IFloatyManager* { return &indicators; };
    Client::RegisterGameLayerFactories(factories);

    const ObjectId hero = Join(1);
    const ObjectId follower = Join(2);
    // State 2 keeps the follower in the pool, so the indicator goes with active membership alone,
    // and coming back creates a fresh one instead of reusing 41.
    party->SetFollowerState(follower, 2);
    party->SetFollowerState(follower, 1);
    const std::string h = std::to_string(hero);
    const std::string f = std::to_string(follower);
    EXPECT_EQ(indicators.log, (std::vector<std::string>{"create 5 for " + h, "create 5 for " + f, "destroy 41",
                                                       "create 5 for " + f}));
    EXPECT_EQ(static_cast<CCCreature*>(&Make())->GetMarker(CCCreature::PartyMarker), -1) << "only members have one";
    Client::RegisterGameLayerFactories(previous);
}

TEST_F(Party, MembersTakeTheirPlacesByCharType)
{
    const ObjectId first = Join(0);
    const ObjectId three = Join(3);
    const ObjectId two = Join(2);
    const ObjectId twoAgain = Join(2);
    const ObjectId hero = Join(1);
    const ObjectId zero = Join(0);
    // The creature of type 1 goes ahead of one that joined long before it, types 2 and 3 are
    // sorted, and equal types keep their joining order. Type 0 is not sorted as the lowest: the
    // last one to join stays at the end. The front place is not leadership, which still belongs to
    // the first to join.
    EXPECT_EQ(party->GetMemberIds(), (std::vector<ObjectId>{hero, first, two, twoAgain, three, zero}));
    EXPECT_EQ(party->GetLeaderId(), first) << "the first to join leads";
    EXPECT_EQ(party->GetHeroId(), hero);
    EXPECT_EQ(party->GetFollowers().GetSelected(), std::vector<ObjectId>{first}) << "and is selected";

    // The leader goes to the front, and the one that leads takes the front when it joins again.
    party->SetLeader(three);
    EXPECT_EQ(party->GetMemberIds().front(), three);
    EXPECT_EQ(party->GetLeaderId(), three);
    party->SetFollowerState(three, 2);
    party->SetFollowerState(three, 1);
    EXPECT_EQ(party->GetMemberIds().front(), three);

    // A non-party follower is no pool member and does not join the party.
    const ObjectId walker = Make(0).GetId();
    EXPECT_TRUE(party->AddNonPartyFollower(walker));
    EXPECT_FALSE(party->AddNonPartyFollower(hero)) << "a pool member";
    EXPECT_FALSE(party->AddActiveMember(walker));
    EXPECT_FALSE(party->AddNonPartyFollower(InvalidObjectId));
    EXPECT_FALSE(party->AddActiveMember(987654)) << "no such creature";
}

TEST_F(Party, RemovingThePlayersCreatureSelectsTheNextMemberQuietly)
{
    const ObjectId hero = Join(1);
    const ObjectId second = Join(2);
    ASSERT_EQ(app->GetPlayerCreatureId(), hero);
    Calls().clear();
    // The second argument forces the removal. Without it a member can leave only while another
    // remains, as the checks below show with the second creature.
    EXPECT_TRUE(party->RemoveActiveMember(hero, false));
    EXPECT_EQ(party->GetFollowers().GetSelected(), std::vector<ObjectId>{second});
    EXPECT_EQ(app->GetPlayerCreatureId(), second);
    // The selection moved because of a removal and not by choice, so it must not sound like a
    // click.
    EXPECT_EQ(Clicks(), 0);
    EXPECT_FALSE(party->RemoveActiveMember(second, false)) << "the last member stays";
    EXPECT_TRUE(party->RemoveActiveMember(second, true));
    EXPECT_TRUE(party->GetFollowers().GetSelected().empty());
    EXPECT_FALSE(party->CycleSelection(1)) << "nobody to cycle from";
}

// --- selection ---------------------------------------------------------------------------------

TEST_F(Party, SelectionRules)
{
    const ObjectId hero = Join(1);
    party->RefreshPartyBar();
    Calls().clear();
    // Alone on the bar: cycling keeps the hero, without a click, and succeeds.
    EXPECT_TRUE(party->CycleSelection(1));
    EXPECT_EQ(party->GetFollowers().GetSelected(), std::vector<ObjectId>{hero});
    EXPECT_EQ(Clicks(), 0);
    // Adding the only selected member keeps the selection.
    EXPECT_FALSE(party->SelectCreature(hero, true));
    EXPECT_EQ(party->GetFollowers().GetSelected(), std::vector<ObjectId>{hero});

    const ObjectId second = Join(2);
    Fellow& thirdFellow = Make(3);
    const ObjectId third = thirdFellow.GetId();
    party->SetFollowerState(third, 1);
    training.on = true;
    // Cleared again so that the one click and the signal checked below can come only from the next
    // selection.
    Calls().clear();
    EXPECT_TRUE(party->SelectCreature(second, false));
    EXPECT_EQ(party->GetFollowers().GetSelected(), std::vector<ObjectId>{second});
    EXPECT_EQ(Clicks(), 1);
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "signal 1060"), Calls().end()) << "not the leader";
    // The selected creature is both sender and target, and the event must be the last one queued.
    EXPECT_EQ(creatures.events.back(), "event 89 " + std::to_string(second) + ">" + std::to_string(second) +
                                           " kind 10 value 0");

    // Deselecting the only selected member moves on to the next controllable one.
    EXPECT_TRUE(party->Deselect(second));
    // The members stand as hero, second, third, so the search goes on from the deselected one and
    // does not restart at the front.
    EXPECT_EQ(party->GetFollowers().GetSelected(), std::vector<ObjectId>{third});

    // Three living members, one selected: the toggle selects the rest, then only the first.
    party->ToggleFullPartySelect();
    // The creature selected before keeps the first place, and the others follow in party order.
    EXPECT_EQ(party->GetFollowers().GetSelected(), (std::vector<ObjectId>{third, hero, second}));
    party->ToggleFullPartySelect();
    // With everyone selected the toggle falls back to the first of the selection, which is the
    // third creature and not the party's leader.
    EXPECT_EQ(party->GetFollowers().GetSelected(), std::vector<ObjectId>{third});

    // A list with an unknown id changes nothing; a good one is appended or replaces.
    EXPECT_FALSE(party->SetSelection({hero, 987654}, true));
    // The hero's id was good, yet it was not selected either: the list is taken whole or not at
    // all.
    EXPECT_EQ(party->GetFollowers().GetSelected(), std::vector<ObjectId>{third});
    EXPECT_TRUE(party->SetSelection({hero, third}, false));
    // The third creature was selected already, so it keeps its place and is not added twice; only
    // the hero is appended.
    EXPECT_EQ(party->GetFollowers().GetSelected(), (std::vector<ObjectId>{third, hero}));
    EXPECT_TRUE(party->SetSelection({second}, true));
    EXPECT_EQ(party->GetFollowers().GetSelected(), std::vector<ObjectId>{second});

    // A dead member is passed over by the cycle and cannot be selected.
    thirdFellow.dead = true;
    EXPECT_FALSE(party->SelectCreature(third, false));
    EXPECT_TRUE(party->CycleSelection(1));
    // From the second creature the next in line is the dead third, so the cycle passes it and
    // wraps round to the hero.
    EXPECT_EQ(party->GetFollowers().GetSelected(), std::vector<ObjectId>{hero});

    // Restored after a load.
    party->SetPendingSelectedId(second);
    party->RestoreSelectionAfterLoad();
    EXPECT_EQ(app->GetPlayerCreatureId(), second);
}

TEST_F(Party, PartyBarShowsMembersSummonsAndTheirSelection)
{
    const ObjectId hero = Join(1);
    Fellow& summoned = Make(0);
    summoned.SetSummoned(true);
    party->SetFollowerState(summoned.GetId(), 1);
    const ObjectId second = Join(2);
    // The hero's own attribute names its summon, and this link ties the summoned creature to the
    // hero's slot. It is set before the selection so that the bar can show it.
    SmartData::IAttribute& heroTable = *CCCreature::Find(hero);
    static_cast<SmartData::UIntAttribute*>(heroTable.GetMember(SmartData::MemberIdOf(YDBase::YDString(u"SummonedCreatureID"))))
        ->SetValue(static_cast<uint32_t>(summoned.GetId()));
    party->SetSelection({second, summoned.GetId()}, true);

    // The summoned creature is an active member but takes no slot among the members. The test
    // never calls RefreshPartyBar, so the steps above must have brought the bar up to date
    // themselves.
    EXPECT_EQ(Bar(), (std::vector<ObjectId>{hero, second, InvalidObjectId, InvalidObjectId}));
    // The cast is unchecked, so only names of boolean array attributes may be passed.
    auto flags = [&](const char16_t* name) {
        std::vector<bool> out;
        const auto& values = static_cast<const SmartData::BoolArrayAttribute*>(Member(name))->Value();
        for (int32_t i = 0; i < values.Size(); ++i)
            out.push_back(values[i].Value());
        return out;
    };
    EXPECT_EQ(flags(u"MemberSelected"), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(flags(u"SummonSelected"), (std::vector<bool>{true, false, false, false}));
    const auto* summons = static_cast<const SmartData::ObjectIdArrayAttribute*>(Member(u"Summons"));
    EXPECT_EQ(static_cast<ObjectId>(summons->Value()[0]), summoned.GetId());
    EXPECT_EQ(static_cast<ObjectId>(summons->Value()[1]), InvalidObjectId);
    // Both counts include the summon: second and summon are selected, and hero, second and summon
    // can be.
    EXPECT_EQ(static_cast<const SmartData::IntAttribute*>(Member(u"SelectedCount"))->Value(), 2);
    EXPECT_EQ(static_cast<const SmartData::IntAttribute*>(Member(u"SelectableMemberCount"))->Value(), 3);
}

// --- group moves and formation ------------------------------------------------------------------

TEST_F(Party, FormationIndexes)
{
    const ObjectId a = Join(2), b = Join(3), c = Join(4);
    const ObjectId walker = Make(0).GetId();
    party->AddNonPartyFollower(walker);
    struct Case
    {
        ObjectId creature;
        ObjectId leader;
        // Slots count from 0 and leave the leader out. Behind a, b has 0, c has 1 and the follower
        // 2; behind c, b has 0 and a takes 1. The negative values differ: -2 for the first member
        // when the leader is unknown, -1 for a creature that is not there.
        int32_t index;
    } cases[] = {
        {a, c, 1},          // the first member takes the place the leader left
        {b, c, 0},          {c, a, 1},
        {walker, a, 2},     // after the three active members
        {a, 987654, -2},    // the leader is no member: the first member has no slot
        {987654, a, -1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(party->GetFormationIndex(k.creature, k.leader), k.index) << k.creature << " behind " << k.leader;
}

TEST_F(Party, GroupMoveDelays)
{
    const ObjectId leader = Join(1), first = Join(2), second = Join(3);
    // Reads the first integer of the newest command, since each case adds to the queue. An empty
    // queue gives -1, so a leader's delay of 0 cannot be confused with no command at all.
    auto delayOf = [](ObjectId id) {
        CommandQueue& queue = CCCreature::Find(id)->GetCommandQueue();
        return queue.Count() > 0 ? queue.At(queue.Count() - 1)->GetParameters()->GetInt(0) : -1;
    };
    struct Case
    {
        // Each place waits 300 longer, so the plain case gives 300 and 600, and quick cuts these
        // to a fifth, 60 and 120. For the target at 10 the leader is 10 away and the others 9, so
        // 300 is added to each: 600 / 5 = 120 and 900 / 5 = 180.
        bool quick;
        Math::Vector3f target;
        int32_t firstDelay;
        int32_t secondDelay;
    } cases[] = {
        // Where the leader stands farther from the target than the last member, 300 more each.
        {true, {10.0f, 0.0f, 0.0f}, 120, 180},
        {true, {-10.0f, 0.0f, 0.0f}, 60, 120},
        {false, {-10.0f, 0.0f, 0.0f}, 300, 600},
    };
    // The test never updates the world, so these positions hold for all the cases. For the target
    // at -10 the leader is the nearer one, 10 against 11.
    CCCreature::Find(leader)->SetPosition({0.0f, 0.0f, 0.0f}, true);
    CCCreature::Find(first)->SetPosition({1.0f, 0.0f, 0.0f}, true);
    CCCreature::Find(second)->SetPosition({1.0f, 0.0f, 0.0f}, true);
    for (const Case& c : cases)
    {
        creatures.quick = c.quick;
        party->SetSelection({leader, first, second}, true);
        party->MoveSelectionTo(c.target, true);
        EXPECT_EQ(delayOf(leader), 0);
        EXPECT_EQ(delayOf(first), c.firstDelay) << c.target.x;
        EXPECT_EQ(delayOf(second), c.secondDelay) << c.target.x;
    }
    // The leader alone moves alone.
    const int32_t before = CCCreature::Find(first)->GetCommandQueue().Count();
    party->SelectOnly(leader, false);
    party->MoveSelectionTo({5.0f, 5.0f, 0.0f}, false);
    EXPECT_EQ(CCCreature::Find(first)->GetCommandQueue().Count(), before);
}

TEST_F(Party, AMemberWithoutASlotSetsOutAtOnce)
{
    const ObjectId a = Join(2), b = Join(3);
    party->SetSelection({b, a}, true);
    // The player's creature leads the move though it is not the leader of the party's slots.
    party->RemoveActiveMember(b, false);
    // The creature removed from the active members is selected again and put first, so it leads
    // the move without having a place in the formation.
    party->SetSelection({b, a}, true);
    // An ASSERT, because the rest means nothing unless the member really lacks a slot. Slot 0
    // waits 300 and slot 1 600, so the same sum on -2 would give a negative delay.
    ASSERT_EQ(party->GetFormationIndex(a, b), -2);
    party->MoveSelectionTo({3.0f, 3.0f, 0.0f}, true);
    CommandQueue& queue = CCCreature::Find(a)->GetCommandQueue();
    // Stops here on an empty queue, where the next line would ask for index -1.
    ASSERT_GT(queue.Count(), 0);
    EXPECT_EQ(queue.At(queue.Count() - 1)->GetParameters()->GetInt(0), 0);
}

// --- updates -------------------------------------------------------------------------------------

TEST_F(Party, TimedUpdateWaitsASecondAfterAFormationTurn)
{
    UseModule();
    auto backpackEvents = [&] {
        // The search is held to position 0, which makes it a test for how the text starts, and the
        // space after 85 keeps longer numbers out.
        return std::count_if(creatures.events.begin(), creatures.events.end(),
                             [](const std::string& e) { return e.rfind("event 85 ", 0) == 0; });
    };
    // The refresh only raises its event while this flag is pending, so it is set again before the
    // second round.
    party->SetBackpackFullPending();
    party->UpdateTimers(0.6f);
    EXPECT_EQ(backpackEvents(), 1) << "0.6 s passes the half second";

    party->UpdateTimers(0.3f);
    party->TurnFormation();
    EXPECT_TRUE(party->GetFormationMirror()) << "the sides swap";
    party->TurnFormation();
    EXPECT_TRUE(party->GetFormationMirror()) << "too soon after the last turn";
    party->SetBackpackFullPending();
    // Without the turn, the 0.3 s already run plus 0.6 s would pass the half second. The turn
    // restarts the wait at one second, so 0.6 s is too little.
    party->UpdateTimers(0.6f);
    EXPECT_EQ(backpackEvents(), 1) << "the turn put the refresh a second away";
    // Together 1.1 s since the turn, so the pending refresh now comes through.
    party->UpdateTimers(0.5f);
    EXPECT_EQ(backpackEvents(), 2);
}

TEST_F(Party, MoneyChangesRaiseOneEventPerUpdate)
{
    UseModule();
    const ObjectId a = Join(1), b = Join(2);
    for (const ObjectId id : {a, b})
        CCCreature::Find(id)->GetInventory()->GetMoney().SetDirty(true);
    // Both purses are marked as changed before this single update, so two events would mean one
    // was raised per creature.
    party->Update();
    EXPECT_EQ(std::count_if(creatures.events.begin(), creatures.events.end(),
                            [](const std::string& e) { return e.rfind("event 99 ", 0) == 0; }),
              1);
    // The second creature is checked because a loop that stopped at the first changed purse would
    // also raise one event but leave this flag set.
    EXPECT_FALSE(CCCreature::Find(b)->GetInventory()->GetMoney().IsDirty()) << "both notified";
}

// --- messages ------------------------------------------------------------------------------------

TEST_F(Party, MessagesCreatedByNameReachTheirHandlers)
{
    const ObjectId hero = Join(1);
    const ObjectId second = Join(2);
    party->RefreshPartyBar();
    // Messages are created from text by name, so the types have to be registered before the first
    // text is read.
    MessageCatalogue& catalogue = MessageCatalogue::GetInterfaceCatalogue();
    catalogue.Register<SelectCharacterMessage>();
    catalogue.Register<SelectNextCharacterMessage>();
    catalogue.Register<SelectPreviousCharacterMessage>();
    catalogue.Register<SelectPartyMemberIndexMessage>();
    catalogue.Register<ToggleFullPartySelectMessage>();
    catalogue.Register<ToggleHoldPartyMessage>();
    catalogue.Register<ApplyPartyPickerChangesMessage>();
    catalogue.Register<ToggleRunWalkMessage>();
    // Both alerts are placed before the cases run, so that the two hide messages have something to
    // act on.
    Notifications::Get().AddTacticsAlert(hero, 1);
    Notifications::Get().AddAreaUberAlert(u"Found", u"icon");
    // The cases share one party and run in order, each check made after its message. The player's
    // creature goes to second, on to hero by wrapping round, back to second, then to hero by index
    // 0. Hiding an alert without a value must leave the tactics alert in place, and the picker
    // case checks only that the message is accepted.
    struct Case
    {
        std::u16string text;
        std::function<bool()> happened;
    } cases[] = {
        {u"SelectCharacterMessage " + std::u16string(YDBase::YDString::Formatted(u"%u", second).c_str()),
         [&] { return app->GetPlayerCreatureId() == second; }},
        {u"SelectNextCharacterMessage", [&] { return app->GetPlayerCreatureId() == hero; }},
        {u"SelectPreviousCharacterMessage", [&] { return app->GetPlayerCreatureId() == second; }},
        {u"SelectPartyMemberIndexMessage 0 0", [&] { return app->GetPlayerCreatureId() == hero; }},
        {u"ToggleFullPartySelectMessage", [&] { return party->GetFollowers().GetSelected().size() == 2; }},
        {u"ToggleHoldPartyMessage", [&] { return party->IsHoldingPosition(); }},
        {u"HideAlertMessage", [&] { return Notifications::Get().FindAlert(AlertType::Tactics) >= 0; }},
        {u"HideUberAlertMessage", [&] { return Notifications::Get().GetUberAlerts().Size() == 0; }},
        {u"ApplyPartyPickerChangesMessage", [] { return true; }},
        {u"ToggleRunWalkMessage", [&] { return !party->IsRunning(); }},
    };
    for (const Case& c : cases)
    {
        // The text is the message name followed by its values, separated by spaces. The test owns
        // the message made from it and frees it after each case.
        std::unique_ptr<Messages::Message> message(catalogue.MessageFromText(YDBase::YDString(c.text.c_str())));
        ASSERT_NE(message, nullptr) << Narrow(YDBase::YDString(c.text.c_str()));
        EXPECT_TRUE(Messages::Send(*message, party)) << Narrow(YDBase::YDString(c.text.c_str()));
        EXPECT_TRUE(c.happened()) << Narrow(YDBase::YDString(c.text.c_str()));
    }
    // By value: the alert of that kind goes.
    EXPECT_TRUE(Messages::Send(HideAlertMessage(static_cast<uint32_t>(AlertType::Tactics)), party));
    EXPECT_EQ(Notifications::Get().FindAlert(AlertType::Tactics), -1);
}

// --- destruction ---------------------------------------------------------------------------------

TEST_F(Party, ADestroyedPartyLeavesEveryCreatureAndItsId)
{
    Join(1);
    Join(2);
    Join(3);
    const ObjectId walker = Make(0).GetId();
    party->AddNonPartyFollower(walker);
    // Copied now, because DestroyParty clears the party pointer.
    const ObjectId id = party->GetId();
    // The three active members are deleted with the party and the walker by the fixture, so a
    // party that also deleted its follower would free it twice.
    DestroyParty();
    CGameObject* object = nullptr;
    // A non-zero result means the lookup failed, so the party's id no longer leads to an object.
    EXPECT_NE(ObjectRegistry::Lookup(id, object), 0);
}
}
