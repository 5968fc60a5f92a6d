// The creature: its parts and attributes after construction, the creature made for the class
// descriptor, its message handlers, the order of its destruction and its own versions of the
// placed-object operations.
#include "ObjectTransformFakes.h"
#include "tests/support/FrozenWorldClock.h"

#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "messages/core/MessageManager.h"
#include "messages/smartdata/MemberNames.h"
#include "script/ai/CServerAIMaster.h"
#include "script/ai/GameLayerAIWorld.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/creature/CreatureServices.h"

#include "tests/support/CreaturePropertyFake.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace CreatureTestLocal
{
namespace
{
using ObjectFakes::Num;

// Party, AI levels, loot and factions, written into one log shared with the area and the update
// list, so that the order of the neighbours' calls shows.
struct RecordingCreatureServices final : CreatureServices
{
    // Install hands back the services that were active, and the destructor puts them back.
    // Instances must therefore end in the reverse order of their creation.
    explicit RecordingCreatureServices(std::vector<std::string>& log_) : log(log_) { previous = Install(this); }
    ~RecordingCreatureServices() override { Install(previous); }

    bool HasPlayerParty() override { return party; }
    bool IsInPlayerParty(ObjectId) override { return false; }
    void RemoveFromParty(ObjectId id) override { log.push_back("party " + std::to_string(id)); }
    void AnnounceToParty(ObjectId id, int32_t event) override
    {
        log.push_back("announce " + std::to_string(id) + " " + std::to_string(event));
    }
    // Asks the object for its id at the moment of the call, so while a creature is being destroyed
    // it must still be able to answer.
    void RemoveFromAILevels(AI::IAIObject& object) override
    {
        log.push_back("ai levels " + std::to_string(object.GetAIObjectId()));
    }
    // Ignores its argument, so every faction has the same relation to the party and a test sets
    // just one number.
    int32_t GetPartyRelation(int32_t) override { return relation; }
    void DestroyTemporaryContainer(ObjectId id) override { log.push_back("container " + std::to_string(id)); }

    std::vector<std::string>& log;
    CreatureServices* previous = nullptr;
    bool party = false;
    int32_t relation = 0;
};

// An area that does nothing except note which objects leave it. Its queries return fixed answers,
// such as no ground height and no room, so placing a creature here depends on no map data.
struct RecordingArea final : CGameObject, IPlacementArea
{
    explicit RecordingArea(std::vector<std::string>& log_) : CGameObject(GameObjectType::Area, InvalidObjectId), log(log_)
    {
        // The base is built with the invalid id; the id returned by the registry is stored here,
        // so the area can be found by id like other game objects.
        SetId(ObjectRegistry::Register(InvalidObjectId, this));
    }
    // Takes the area out of the registry before it is gone, since the registry was given a raw
    // pointer to it.
    ~RecordingArea() override { ObjectRegistry::UnregisterId(GetId()); }

    ObjectId GetAreaObjectId() const override { return GetId(); }
    void AddObject(ObjectId, bool) override {}
    void RemoveObject(ObjectId id) override { log.push_back("area " + std::to_string(id)); }
    void AddToTeam(ObjectId, int32_t) override {}
    void RemoveFromTeam(ObjectId, int32_t) override {}
    void OnObjectMoved(ObjectId, const Math::Vector3f&) override {}
    bool GetGroundHeight(const Math::Vector3f&, float&, Math::Vector4f&) override { return false; }
    IAreaRoom* FindRoomAt(const Math::Vector3f&) override { return nullptr; }
    void* GetScene() override { return nullptr; }
    void SetCurrentRoom(IAreaRoom*) override {}
    bool IsPositionSafe(const Math::Vector3f&, float) override { return true; }
    int32_t FindFreePosition(const Math::Vector3f&, float, const PathAgent*, bool, Math::Vector3f*, bool, bool,
                             float) override
    {
        return 0;
    }
    bool SweepTest(const Math::Vector3f&, const Math::Vector3f&, ObjectId, uint32_t) override { return true; }

    std::vector<std::string>& log;
};

struct RecordingObjectServices final : WorldObjectServices
{
    explicit RecordingObjectServices(std::vector<std::string>& log_) : log(log_) { previous = Install(this); }
    ~RecordingObjectServices() override { Install(previous); }

    void RemoveFromUpdateList(ObjectId id) override { log.push_back("update list " + std::to_string(id)); }
    // Not exploring: leaving the world takes effect at once.
    int32_t GetGameMode() override { return 5; }

    std::vector<std::string>& log;
    WorldObjectServices* previous = nullptr;
};

// The order of the members matters: both recorders keep a reference to the log, so it is declared
// before them and destroyed after them. The recorders also restore the earlier services while the
// world still exists.
struct Creature : testing::Test
{
    ObjectFakes::World world;
    std::vector<std::string> log;
    RecordingObjectServices objectServices{log};
    RecordingCreatureServices services{log};
};

// --- construction ---------------------------------------------------------------------------------

TEST_F(Creature, ConstructionMakesThePartsAndPublishesTheAttributes)
{
    // The count is static and read during construction. It goes back to 0 straight after, so that
    // creatures made by later tests are not affected; this creature still reports its 3 views
    // further down.
    CCCreature::SetPropertyViewCount(3);
    CCCreature creature(InvalidObjectId);
    CCCreature::SetPropertyViewCount(0);

    EXPECT_TRUE(creature.IsCreatureFlag());
    ASSERT_NE(creature.GetAppearance(), nullptr);
    EXPECT_EQ(creature.GetAppearance()->GetRadius(), 0.6f);
    EXPECT_EQ(creature.GetAppearance()->GetHeight(), 1.8f);
    ASSERT_NE(creature.GetStats(), nullptr);
    EXPECT_EQ(&creature.GetStats()->GetCreature(), &creature);
    ASSERT_NE(creature.GetEquipment(), nullptr);
    ASSERT_NE(creature.GetInventory(), nullptr);
    EXPECT_EQ(creature.GetInventory()->GetOwnerId(), creature.GetId());
    EXPECT_EQ(creature.GetInventory()->GetBackpackRows(), 9);
    EXPECT_EQ(creature.GetInventory()->GetBackpackColumns(), 12);
    ASSERT_NE(creature.GetCombatState(), nullptr);
    EXPECT_NE(creature.GetDirectMovementController(), nullptr);
    EXPECT_EQ(creature.GetTactics(), nullptr);
    // The tactics do not exist until asked for. The first call makes them and returns true; the
    // second finds them present and returns false.
    EXPECT_TRUE(creature.CreateTactics());
    EXPECT_FALSE(creature.CreateTactics());
    EXPECT_EQ(creature.GetStealthRadius(), 3.0f);
    EXPECT_EQ(creature.GetAttributeViews().Size(), 3);
    EXPECT_FALSE(creature.CanLevelUp());

    SmartData::IAttribute& table = *creature.GetAttributeTable();
    const std::vector<const char16_t*> names = CCCreature::GetAttributeNames();
    ASSERT_EQ(names.size(), 39u);
    EXPECT_EQ(YDBase::YDString(names.front()), YDBase::YDString(u"IsCreature"));
    EXPECT_EQ(YDBase::YDString(names.back()), YDBase::YDString(u"AbilityUpkeepCost"));
    for (const char16_t* name : names)
    {
        const YDBase::YDString text(name);
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        // The action progress is published with its record, on first use.
        EXPECT_EQ(table.HasMember(SmartData::MemberIdOf(name)), text != YDBase::YDString(u"ActionProgress"));
    }
    // Called for its side effect: asking for the record is what publishes the attribute, so the
    // result is not used.
    creature.GetActionProgressRecord();
    EXPECT_TRUE(table.HasMember(SmartData::MemberIdOf(u"ActionProgress")));
    // The attribute must refer to the very object that GetStats returns, so the addresses are
    // compared.
    EXPECT_EQ(table.GetMember(SmartData::MemberIdOf(u"Stats"))->AsSmartObject(), creature.GetStats());
}

TEST_F(Creature, CanLevelUpAndPortraitLevelUpAreOneAttribute)
{
    CCCreature creature(InvalidObjectId);
    SmartData::IAttribute& table = *creature.GetAttributeTable();
    // Writes through one name and reads through the other. The text "1" must arrive as true in the
    // accessor and as 1.0 in the second attribute, which two separate values would not give.
    table.GetMember(SmartData::MemberIdOf(u"PortraitLevelUp"))->FromString(YDBase::YDString(u"1"));
    EXPECT_TRUE(creature.CanLevelUp());
    EXPECT_EQ(table.GetMember(SmartData::MemberIdOf(u"CanLevelUp"))->AsFloat(), 1.0f);
}

TEST_F(Creature, TheDescriptorCreatureHasNoParts)
{
    // This creature is made without its parts, so every accessor that normally goes through a part
    // needs an answer for null. The checks below fix those answers: dead, radius 0, health 0 and
    // no attack target.
    std::unique_ptr<CCCreature> creature = CCCreature::CreateDescriptorInstance();
    ASSERT_NE(creature, nullptr);
    EXPECT_FALSE(creature->IsCreatureFlag());
    EXPECT_EQ(creature->GetAppearance(), nullptr);
    EXPECT_EQ(creature->GetStats(), nullptr);
    EXPECT_EQ(creature->GetEquipment(), nullptr);
    EXPECT_EQ(creature->GetInventory(), nullptr);
    EXPECT_EQ(creature->GetCombatState(), nullptr);
    EXPECT_EQ(creature->GetDefaultItemLocation(), nullptr);
    EXPECT_FALSE(creature->GetAttributeTable()->HasMember(SmartData::MemberIdOf(u"IsCreature")));
    // Without stats it counts as dead; without appearance it has no radius.
    EXPECT_TRUE(creature->IsDead());
    EXPECT_EQ(creature->GetRadius(), 0.0f);
    EXPECT_EQ(creature->GetCurrentHealth(), 0);
    EXPECT_EQ(creature->GetAttackTarget(), InvalidObjectId);
}

TEST_F(Creature, RegistersItsThirteenHandlersOnceInTheirOrder)
{
    CCCreature creature(InvalidObjectId);
    EXPECT_EQ(CCCreature::StaticTypeRecord().GetParent(), &CCObject::StaticTypeRecord());
    // The vectors are compared element by element, so a handler that is missing, doubled or
    // registered in another place fails the test.
    const std::vector<int32_t> expected = {
        AcquireItemMessage::StaticTypeRecord().GetId(),       AcquireAllItemsMessage::StaticTypeRecord().GetId(),
        DropItemMessage::StaticTypeRecord().GetId(),          EquipItemMessage::StaticTypeRecord().GetId(),
        UnequipItemMessage::StaticTypeRecord().GetId(),       SwitchWeaponSetMessage::StaticTypeRecord().GetId(),
        SwitchWeaponSetNowMessage::StaticTypeRecord().GetId(), DisplayFloatyMessage::StaticTypeRecord().GetId(),
        SetQuickslotMessage::StaticTypeRecord().GetId(),      SetSoundSetMessage::StaticTypeRecord().GetId(),
        PlaySoundSetEntryMessage::StaticTypeRecord().GetId(), HideAbilityHeaderMessage::StaticTypeRecord().GetId(),
        ShowAbilityHeaderMessage::StaticTypeRecord().GetId(),
    };
    Messages::MessageManager& manager = Messages::MessageManager::GetInstance();
    EXPECT_EQ(manager.GetRegisteredMessageTypes(CCCreature::StaticTypeRecord()), expected);
    // A second creature registers nothing more: the class's record keeps its id.
    const int32_t id = CCCreature::StaticTypeRecord().GetId();
    CCCreature second(InvalidObjectId);
    EXPECT_EQ(CCCreature::StaticTypeRecord().GetId(), id);
    EXPECT_EQ(manager.GetRegisteredMessageTypes(CCCreature::StaticTypeRecord()), expected);
}

// --- destruction ----------------------------------------------------------------------------------

TEST_F(Creature, DestructionLeavesPartyAreaAILevelsAndUpdateListInThatOrder)
{
    RecordingArea area(log);
    // In the expected lines "@" stands for the creature's id, which is not known until the
    // creature has been made.
    struct Case
    {
        bool party;
        bool inArea;
        ObjectId container;
        std::vector<std::string> expected;
    };
    // The first case passes through all five steps. The others leave out the party or the area,
    // and the container, and show that the remaining steps keep their relative order.
    const std::vector<Case> cases = {
        {true, true, 77, {"party @", "area @", "container 77", "ai levels @", "update list @"}},
        {false, true, InvalidObjectId, {"area @", "ai levels @", "update list @"}},
        {true, false, InvalidObjectId, {"party @", "ai levels @", "update list @"}},
    };
    for (const Case& c : cases)
    {
        services.party = c.party;
        // Held by a raw pointer because the moment of destruction is what is being tested: the
        // delete below has to come after the log is cleared.
        auto* creature = new CCCreature(InvalidObjectId);
        const std::string id = std::to_string(creature->GetId());
        if (c.inArea)
            creature->AddToArea(&area, Math::Vector3f(1.0f, 2.0f, 0.0f), false);
        creature->SetInWorld(true);
        creature->SetLootContainerId(c.container);
        // The list of decaying corpses is static and outlives the creature. The id is put in by
        // hand so that the final check can show that destruction takes it out again.
        CCCreature::GetDecayingCorpses().push_back(creature->GetId());
        // Discards whatever the set-up wrote, so that the log holds only what the destructor
        // causes.
        log.clear();
        delete creature;

        std::vector<std::string> expected;
        for (std::string line : c.expected)
        {
            // "container 77" has no "@", and replace would throw if given npos, hence the test. In
            // "party @" the sign is at index 6, so for a creature with id 12 the line becomes
            // "party 12".
            if (const size_t at = line.find('@'); at != std::string::npos)
                line.replace(at, 1, id);
            expected.push_back(line);
        }
        EXPECT_EQ(log, expected);
        EXPECT_TRUE(CCCreature::GetDecayingCorpses().empty());
    }
}

// Runs creatures inside a real application with a real AI master instead of the recording
// services, so that the lookups and the AI levels are the program's own.
struct CreatureInGameLayer : testing::Test
{
    void SetUp() override
    {
        Client::GameLayerFactories factories;
        // The AI world is static so that it outlives the master that is given it. The lambda
        // captures nothing and can be called after SetUp has returned.
        factories.aiMaster = [] {
            static AI::GameLayerAIWorld aiWorld;
            return std::make_unique<AI::CServerAIMaster>(aiWorld, &QmTest::FrozenBudgetClock, nullptr);
        };
        // The factories must be registered before the application is created and initialized,
        // since the AI master that is fetched below comes from them.
        Client::RegisterGameLayerFactories(factories);
        CClientExoApp::CreateInstance();
        // If this fails, googletest skips the test body but still runs TearDown, so the shutdown
        // there happens in either case.
        ASSERT_TRUE(CClientExoApp::GetInstance()->Initialize());
        // The static cast is valid because the factory above makes exactly this type.
        master = static_cast<AI::CServerAIMaster*>(CClientExoApp::GetInstance()->GetAIMaster());
    }
    void TearDown() override
    {
        CClientExoApp::GetInstance()->Shutdown();
        CClientExoApp::DestroyInstance();
        // Registers an empty set, so that an application created by a later test does not get this
        // fixture's AI master.
        Client::RegisterGameLayerFactories(Client::GameLayerFactories{});
    }

    ObjectFakes::World world;
    AI::CServerAIMaster* master = nullptr;
};

TEST_F(CreatureInGameLayer, CreaturesAreFoundByTheTypedLookupsAndLeaveTheAILevels)
{
    CClientExoApp& app = *CClientExoApp::GetInstance();
    auto* creature = new CCCreature(InvalidObjectId);
    ObjectFakes::Placed placeable;
    // The id is copied out now because it is needed for a lookup after the creature has been
    // deleted.
    const ObjectId id = creature->GetId();

    EXPECT_EQ(app.GetCreatureByObjectId(id), creature);
    EXPECT_EQ(app.GetCCObjectByObjectId(id), creature);
    // The placeable is a live object of another type: the typed lookup must answer null for it
    // instead of casting it.
    EXPECT_EQ(app.GetCreatureByObjectId(placeable.GetId()), nullptr);
    ItemPossessor* possessor = app.GetGameObject(id)->AsItemPossessor();
    ASSERT_NE(possessor, nullptr);
    EXPECT_EQ(possessor->GetPossessorId(), id);
    EXPECT_EQ(possessor->GetDefaultItemLocation(), creature->GetInventory());

    // Level 2 now holds the creature's id. Deleting the creature must remove it there too, or the
    // level would keep an id that leads to no object.
    ASSERT_EQ(master->AddObjectToLevel(creature, 2), 1);
    delete creature;
    EXPECT_TRUE(master->GetLevel(2).GetIds().empty());
    EXPECT_EQ(app.GetCreatureByObjectId(id), nullptr);
}

// --- the creature's own operations ----------------------------------------------------------------

TEST_F(Creature, HealthIsPropertySevenOfTheStats)
{
    CCCreature creature(InvalidObjectId);
    // With no property in place 7 the health reads as 0, and zero health counts as dead.
    EXPECT_EQ(creature.GetCurrentHealth(), 0);
    EXPECT_TRUE(creature.IsDead());

    // 40 is the maximum and 25 the current value, as the next two checks show.
    QmTest::CreaturePropertyFake& health =
        QmTest::PlaceProperty(creature.GetStats()->GetProperties(), 7, CreaturePropertyKind::Depletable, 40.0f, 25.0f);
    EXPECT_EQ(creature.GetCurrentHealth(), 25);
    EXPECT_EQ(creature.GetMaxHealth(), 40);
    EXPECT_FALSE(creature.IsDead());

    // Despite its name the call sets the value and does not add to it: health goes from 25 to 12,
    // not to 37.
    creature.ChangeHealth(12, 0);
    EXPECT_EQ(health.current, 12.0f);
    // Cleared first, so that the dirty flag seen below can come only from SetHealthDirect.
    creature.GetStats()->SetDirty(false);
    creature.SetHealthDirect(0);
    EXPECT_TRUE(creature.GetStats()->IsDirty());
    EXPECT_TRUE(creature.IsDead());
}

TEST_F(Creature, EnablingResetsTheThrottleOnlyWhenTheFlagChanges)
{
    CCCreature creature(InvalidObjectId);
    // Reads the base class's flag by its qualified name, because the creature's own IsEnabled also
    // takes stealth and the party into account.
    const bool enabled = creature.CCObject::IsEnabled();
    creature.SetThrottleAccumulator(5.0f);
    creature.SetEnabled(enabled);
    EXPECT_EQ(creature.GetThrottleAccumulator(), 5.0f);
    // At least one of these calls really changes the flag, and that is enough to put the
    // accumulator at -1. The earlier call with an unchanged value left it at 5.
    creature.SetEnabled(!enabled);
    creature.SetEnabled(enabled);
    creature.SetEnabled(true);
    EXPECT_EQ(creature.GetThrottleAccumulator(), -1.0f);
}

TEST_F(Creature, StealthHidesACreatureOutsideTheParty)
{
    CCCreature creature(InvalidObjectId);
    // The underlying flag is on for all cases, so the differences below come from stealth and
    // party membership alone.
    creature.SetEnabled(true);
    struct Case
    {
        int32_t stealth;
        bool inParty;
        bool enabledAndInteractive;
    };
    for (const Case& c : {Case{0, false, true}, Case{1, false, false}, Case{1, true, true}})
    {
        creature.SetStealthMode(c.stealth);
        creature.SetInParty(c.inParty);
        EXPECT_EQ(creature.IsEnabled(), c.enabledAndInteractive);
        EXPECT_EQ(creature.IsInteractive(), c.enabledAndInteractive);
    }
}

TEST_F(Creature, HostilityFollowsThePartysFactionRelation)
{
    CCCreature creature(InvalidObjectId);
    struct Case
    {
        bool party;
        int32_t relation;
        bool hostile;
    };
    // The first case has a hostile relation but no party, and the creature is not hostile: the
    // relation counts only while a party exists.
    for (const Case& c : {Case{false, 1, false}, Case{true, 0, false}, Case{true, 1, true}})
    {
        services.party = c.party;
        services.relation = c.relation;
        creature.UpdateHostility();
        EXPECT_EQ(creature.IsHostile(), c.hostile);
    }

    // A party creature joins group 0 and is announced to the party.
    creature.SetCharType(1);
    // Starts from a group other than 0 so that the move shows. The party flag is still set from
    // the last case of the loop.
    creature.SetGroupId(5);
    log.clear();
    creature.UpdateHostility();
    EXPECT_EQ(creature.GetGroupId(), 0);
    EXPECT_EQ(log, std::vector<std::string>{"announce " + std::to_string(creature.GetId()) + " 1"});
}

TEST_F(Creature, UpdatingHostilityRestartsTheCurrentAnimationWithALengthDerivedBlend)
{
    CCCreature creature(InvalidObjectId);
    ObjectFakes::Model& model = ObjectFakes::GiveModel(creature);
    model.animations[7] = {400, true};
    model.current = 7;
    model.log.clear();
    creature.UpdateHostility();
    // Fatal on purpose: calling back() on an empty vector is undefined.
    ASSERT_FALSE(model.log.empty());
    // With a start position of 0, rfind can match only at the beginning, so this tests for a
    // prefix. The whole entry is printed on failure.
    EXPECT_EQ(model.log.back().rfind("play 7", 0), 0u) << model.log.back();
}

TEST_F(Creature, CreatureOnlyAnswers)
{
    CCCreature creature(InvalidObjectId);
    creature.SetPosition(Math::Vector3f(3.0f, 4.0f, 0.0f), true);
    // The argument has no influence here: the creature answers with its own position whatever id
    // is passed.
    const Math::Vector3f own = creature.GetPosition(12345);
    EXPECT_EQ(own.x, 3.0f);
    EXPECT_EQ(own.y, 4.0f);

    creature.GetCombatState()->targetId = 42;
    EXPECT_EQ(creature.GetAttackTarget(), 42);

    creature.TurnToDirection(Math::Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(creature.GetMovementController().GetWantedDirection().x, 1.0f);

    EXPECT_EQ(creature.IsImmortal(), 0u);
    creature.SetImmortal(1);
    EXPECT_EQ(creature.IsImmortal(), 1u);

    // Near the camera only with a party and once shown; there is no camera here.
    EXPECT_FALSE(creature.IsNearCamera());

    ObjectFakes::Model& model = ObjectFakes::GiveModel(creature);
    model.animations[31] = {250, false};
    // Having the animation in the model is not enough. The length stays 0 until the animation is
    // set as a mark, and a number that was never set, such as 33, keeps giving 0.
    EXPECT_EQ(creature.GetMarkAnimationLength(31), 0);
    creature.SetMarkAnimation(31, 31);
    EXPECT_EQ(creature.GetMarkAnimationLength(31), 250);
    EXPECT_EQ(creature.GetMarkAnimationLength(33), 0);

    CCCreature target(InvalidObjectId);
    ObjectFakes::GiveLinkNodes(model, ObjectFakes::GiveModel(target));
    ASSERT_NE(ObjectFakes::StartLink(creature, target, 2.0f), nullptr);
    // Releasing must undo both ends: the creature's link loses its rate and its target, and the
    // target forgets the creature as its source.
    creature.ReleasePlacementLinks();
    EXPECT_EQ(creature.GetObjectLink().GetRate(), 0.0f);
    EXPECT_FALSE(creature.GetObjectLink().Targets(target.GetId()));
    EXPECT_EQ(target.GetObjectLink().sourceId, InvalidObjectId);
}

TEST_F(Creature, ActionProgressClampsAndClearsItsFlagBetweenTheEnds)
{
    CCCreature creature(InvalidObjectId);
    ActionProgress& progress = *static_cast<ActionProgress*>(creature.GetActionProgress());
    // Both accessors must lead to the same record, otherwise progress written through one would
    // not be seen through the other.
    EXPECT_EQ(&progress, &creature.GetActionProgressRecord());
    EXPECT_EQ(progress.GetValue(), 0.0f);
    EXPECT_FALSE(progress.GetFlag());
    struct Case
    {
        float value;
        float stored;
        bool flagKept;
    };
    for (const Case& c : {Case{0.5f, 0.5f, false}, Case{1.0f, 1.0f, true}, Case{0.0f, 0.0f, true},
                          Case{1.5f, 1.0f, true}, Case{-0.5f, 0.0f, true}})
    {
        // Raised again before each value, so that a lowered flag can only be the work of
        // SetProgress. 0.5 lowers it; 1.5 is clamped to 1.0 and, like the exact ends, leaves it
        // raised.
        progress.SetFlag(true);
        progress.SetProgress(c.value);
        EXPECT_EQ(progress.GetValue(), c.stored) << Num(c.value);
        EXPECT_EQ(progress.GetFlag(), c.flagKept) << Num(c.value);
    }
}

TEST(CreatureAppearance, GenderOutsideOneToThreeIsOne)
{
    CAppearance appearance;
    // Pairs of input and expected result. Values out of range are not clamped to the nearest end:
    // 4 gives 1, not 3. As one object is used throughout, the 0 that follows 3 also shows that a
    // bad value is stored as 1 and not ignored.
    const int32_t cases[][2] = {{1, 1}, {2, 2}, {3, 3}, {0, 1}, {4, 1}, {-1, 1}};
    for (const auto& c : cases)
    {
        appearance.SetGender(c[0]);
        EXPECT_EQ(appearance.GetGender(), c[1]) << c[0];
    }
}
}
}
