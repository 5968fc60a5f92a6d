// A creature's abilities over rules tables built in code: the lists by type, learning and
// forgetting with the animation sets they need, item abilities by tag and their event, passives by
// weapon style, the conditions and activation checks with their reasons, modal abilities, the
// cooldown clock and the quickbar's slot check; and that no instance is left publishing the
// attributes of a deleted cooldown entry, whichever way an ability goes.
#include "CreatureEventFixture.h"
#include "ItemRulesFake.h"

#include "base/hash/Crc32.h"
#include "messages/smartdata/MemberNames.h"
#include "script/data/CDataArrays.h"
#include "tests/support/CreaturePropertyFake.h"
#include "world/actions/CommandNode.h"
#include "world/areas/PartyServices.h"
#include "world/items/CCItem.h"
#include "world/objects/Ability.h"
#include "world/objects/AbilityCooldowns.h"
#include "world/objects/AbilityInstance.h"
#include "world/objects/AbilitySet.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace CreatureAbilitiesTestLocal
{
using namespace CreatureWorld;

constexpr int32_t Table = AbilitySet::AbilityTable;
constexpr int32_t GuiTable = AbilitySet::GuiTypeTable;
// The fake files the passive rows under this table number, so it has to be the number the passives
// are looked up by.
constexpr int32_t PassiveTable = 117;

// Cuts each character down to a char, so that logged names compare with plain string literals.
// This suits the ASCII names used here; wider characters would lose their upper bits.
std::string Narrow(const YDBase::YDString& text)
{
    std::string out;
    for (size_t i = 0; i < text.Length(); ++i)
        out.push_back(static_cast<char>(text[i]));
    return out;
}

// Records what is asked of the model's animation sets.
struct SetModel final : IAnimatedModel
{
    Math::Quaternion GetOrientation() const override { return {}; }
    uint32_t GetBaseAnimation() const override { return 0; }
    void SetBaseAnimation(uint32_t) override {}
    void StartAnimation(uint32_t, float, float, float, const YDBase::YDString&, const YDBase::YDString&, bool) override
    {
    }
    void* GetRenderObject() override { return this; }
    uint32_t GetModelValue() const override { return 0; }
    void SetHidden(bool) override {}
    int32_t GetStateIndex() const override { return 0; }
    bool CanPlay(uint32_t) const override { return true; }
    uint32_t GetCurrentAnimation() const override { return 0; }
    bool IsLoaded() const override { return true; }
    // Keeps the name and drops the other arguments. Since additions and removals share one log, a
    // test can compare their order as well as their number.
    void AddAnimationSet(const YDBase::YDString& name, uint32_t, bool) override { log.push_back("add " + Narrow(name)); }
    void RemoveAnimationSet(const YDBase::YDString& name, uint32_t) override { log.push_back("remove " + Narrow(name)); }
    std::vector<std::string> log;
};

// The player's creature is the one the quickbar is checked for.
struct Players final : PartyServices
{
    // The source installed before is kept and put back by the destructor, so nested instances have
    // to go in the reverse order of their making.
    Players() { previous = Install(this); }
    ~Players() override { Install(previous); }
    ObjectId GetPlayerCreature() override { return player; }
    PartyFollowers* GetPlayerParty() override { return nullptr; }
    ObjectId player = InvalidObjectId;
    PartyServices* previous = nullptr;
};

// Command nodes for the announcements of modal switches.
struct Nodes final : ICommandNodeSource
{
    Nodes() { previous = SetCommandNodeSource(this); }
    ~Nodes() override { SetCommandNodeSource(previous); }
    CommandNode* NewCommandNode() override
    {
        // The counter is raised before use, so the first node gets id 1. The node is a plain
        // allocation that the receiver holds until it comes back through ReleaseCommandNode.
        auto* node = new CommandNode();
        node->SetId(++nextId);
        return node;
    }
    CommandNode* AcquireCommandNode() override { return new CommandNode(); }
    void ReleaseCommandNode(CommandNode* node) override { delete node; }
    ICommandNodeSource* previous = nullptr;
    uint16_t nextId = 0;
};

// The order of the members matters. The node source and the tables come before the creature and
// are destroyed after it, so both are still there while the creature goes. The reference to its
// stats can only be bound once the creature exists.
struct Abilities : testing::Test, Fixture
{
    Nodes nodes;
    ObjectFakes::TableRules rules;
    CCCreature creature{InvalidObjectId};
    CCCreatureStats& stats = *creature.GetStats();
    std::vector<std::unique_ptr<CCItem>> items;

    // The caches are cleared on both sides of a test, because every test fills its own tables and
    // may use the same ability ids with different rows, such as 10 or 40.
    Abilities() { ClearAbilityCaches(); }
    ~Abilities() override { ClearAbilityCaches(); }

    void Row(int32_t id, int32_t type, int32_t guiType = 0, int32_t conditions = 0, float cost = 0.0f)
    {
        ObjectFakes::AddAbilityRow(rules, id, type, guiType, conditions, cost);
    }
    // An item of the base item's type in the hand; base item = 10 x type + slot mask.
    CCItem* Hold(int32_t type, uint32_t slots, int32_t slot)
    {
        const auto row = static_cast<uint16_t>(10 * type + static_cast<int32_t>(slots));
        rules.ints[{ItemRules::BaseItemTable, row, Crc32Wide(u"type")}] = type;
        rules.ints[{ItemRules::BaseItemTable, row, Crc32Wide(u"equippableslots")}] = static_cast<int32_t>(slots);
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetBaseItem(row);
        CCItem* placed = item.get();
        EXPECT_TRUE(creature.GetEquipment()->PutItem(std::move(item), slot, -1).Succeeded());
        return placed;
    }
    // The item is put in no equipment: the fixture owns it until the test ends, so the id given to
    // AddAbility keeps naming a living object.
    CCItem* MakeTaggedItem(const char16_t* tag)
    {
        items.push_back(std::make_unique<CCItem>(InvalidObjectId));
        items.back()->SetTag(YDBase::YDString(tag));
        return items.back().get();
    }
    // Counts over everything posted since the test began; nothing is reset between calls, so a
    // second check has to expect the sum.
    int32_t CountEvents(int32_t type) const
    {
        int32_t count = 0;
        for (const PostedEvent& event : creatures.posted)
            count += event.scriptEventType == type ? 1 : 0;
        return count;
    }
};

TEST_F(Abilities, ListsByTypeAndOneAnimationSetForAbilitiesSharingABlendTree)
{
    // Type 0, 5 and -1 name no list of their own and give the talents.
    for (const int32_t type : {0, 5, -1, 1})
        EXPECT_EQ(&stats.GetAbilityList(type), &stats.GetAbilityList(AbilitySet::Talent)) << type;
    EXPECT_NE(&stats.GetAbilityList(AbilitySet::Spell), &stats.GetAbilityList(AbilitySet::Talent));

    auto owned = std::make_unique<SetModel>();
    // The creature takes the model over, so the test keeps a reference to read the log through. It
    // holds for as long as the creature keeps this model.
    SetModel& model = *owned;
    creature.CreateAnimatedModel(std::move(owned));
    // The set's name comes from the GUI type row. Talents 10 and 11 both have GUI type 5 and so
    // need the same set, which is added once.
    rules.strings[{GuiTable, 5, Crc32Wide(u"blendtree")}] = u"stance";
    Row(10, AbilitySet::Talent, 5);
    Row(11, AbilitySet::Talent, 5);
    Row(20, AbilitySet::Spell);
    Row(30, AbilitySet::Skill);
    Row(40, AbilitySet::ItemAbility);
    for (const int32_t id : {10, 11, 20, 30})
        EXPECT_TRUE(stats.AddAbility(id, 0, InvalidObjectId)) << id;
    // The item ability is learned with the id of the item that grants it, unlike the four above,
    // which pass no item.
    EXPECT_TRUE(stats.AddAbility(40, 0, MakeTaggedItem(u"ring")->GetId()));
    EXPECT_FALSE(stats.AddAbility(10, 0, InvalidObjectId)) << "known already";
    EXPECT_EQ(stats.GetAbilityList(AbilitySet::Talent), (std::vector<int32_t>{10, 11}));
    EXPECT_EQ(model.log, (std::vector<std::string>{"add stance"}));

    stats.RemoveAbility(10, 0, YDBase::YDString(), CCCreatureStats::FullRemoval);
    EXPECT_EQ(model.log, (std::vector<std::string>{"add stance"})) << "the other talent still needs the set";

    // Removing by type leaves item abilities alone even when their own type is asked for.
    stats.RemoveAllAbilities(AbilitySet::ItemAbility);
    EXPECT_EQ(stats.GetAbilityList(AbilitySet::ItemAbility), (std::vector<int32_t>{40}));
    // Type 0 stands for the three lists a creature learns by itself. With talent 11 gone nobody
    // needs the stance set any more, so this is where it is removed.
    stats.RemoveAllAbilities(0);
    for (const int32_t type : {1, 2, 3})
        EXPECT_TRUE(stats.GetAbilityList(type).empty()) << type;
    EXPECT_EQ(stats.GetAbilityList(AbilitySet::ItemAbility), (std::vector<int32_t>{40}));
    EXPECT_EQ(model.log, (std::vector<std::string>{"add stance", "remove stance"}));

    // Nothing is collected here although ability 40 is still in its list, as the check above
    // shows.
    std::vector<int32_t> collected;
    EXPECT_FALSE(stats.CollectAbilities(collected, 4, false));
    EXPECT_TRUE(collected.empty());
}

TEST_F(Abilities, ItemAbilitiesByTagGiveOneEventAndAnInstancePerItem)
{
    Row(40, AbilitySet::ItemAbility);
    // The set is made before the abilities are learned, so that the instances per item can be
    // counted in it.
    stats.CreateAbilitySet();
    CCItem* ring = MakeTaggedItem(u"ring");
    CCItem* amulet = MakeTaggedItem(u"amulet");
    EXPECT_TRUE(stats.AddAbility(40, 0, ring->GetId()));
    EXPECT_TRUE(stats.AddAbility(40, 0, amulet->GetId()));
    EXPECT_FALSE(stats.AddAbility(40, 0, InvalidObjectId)) << "known, and no item grants it again";
    EXPECT_EQ(stats.GetAbilityList(AbilitySet::ItemAbility), (std::vector<int32_t>{40}));
    // The two counts differ on purpose: the list of known ids has 40 once, while the set has one
    // instance for the ring and one for the amulet.
    EXPECT_EQ(stats.GetAbilitySet().GetList(AbilitySet::ItemAbility).Value().Size(), 2);
    EXPECT_EQ(CountEvents(73), 1) << "only the new ability is announced";
    // Tags are compared without regard to case, here and for the cooldown below, which is started
    // as "ring" and read as "Ring".
    EXPECT_TRUE(stats.HasAbility(40, YDBase::YDString(u"AMULET"), InvalidObjectId));
    EXPECT_FALSE(stats.HasAbility(40, YDBase::YDString(u"belt"), InvalidObjectId));

    // Each item has its own cooldown entry.
    stats.StartCooldown(40, 3.0f, YDBase::YDString(u"ring"));
    EXPECT_EQ(stats.GetCooldownRemaining(40, YDBase::YDString(u"Ring")), 3.0f);
    EXPECT_EQ(stats.GetCooldownRemaining(40, YDBase::YDString(u"amulet")), 0.0f);

    // Taking the ring's grant away posts the event too, which makes two with the one from
    // learning. The amulet's instance does not hold it back.
    stats.RemoveAbility(40, 0, YDBase::YDString(u"ring"), CCCreatureStats::KeepQuickSlots);
    EXPECT_EQ(CountEvents(73), 2);
}

TEST_F(Abilities, PassivesCountOnlyForTheirWeaponStyles)
{
    // Ability 50: +10 health with any weapons; 51: +5 health with a weapon and shield (2) or a
    // launcher (16).
    Row(50, AbilitySet::Talent);
    Row(51, AbilitySet::Talent);
    // The row count is set by hand, as the entries below only fill single cells of the table.
    rules.rows[PassiveTable] = 2;
    rules.ints[{Table, 50, Crc32Wide(u"passive_id")}] = 1;
    rules.ints[{Table, 51, Crc32Wide(u"passive_id")}] = 2;
    rules.ints[{PassiveTable, 1, Crc32Wide(u"conditional")}] = 0;
    // The mask is 18. Style 1 shares no bit with it, so the passive does not count. The value 255
    // for no style does share bits with 18, so it has to be told apart before the mask is tested.
    // A mask of 0, as in row 1, sets no condition and lets even 255 through.
    rules.ints[{PassiveTable, 2, Crc32Wide(u"conditional")}] = 2 | 16;
    for (const int32_t row : {1, 2})
        rules.ints[{PassiveTable, row, Crc32Wide(u"prop1")}] = CCCreatureStats::HealthProperty;
    rules.floats[{PassiveTable, 1, Crc32Wide(u"modifier1")}] = 10.0f;
    rules.floats[{PassiveTable, 2, Crc32Wide(u"modifier1")}] = 5.0f;

    struct Case
    {
        int32_t ability;
        int32_t style;
        float current; // health before, of a maximum of 100
        float maximum;
        float after;
    };
    // Health at its maximum follows the maximum: 100 of 100 becomes 110 of 110. Health below it
    // stays where it is: 60 of 100 becomes 60 of 110.
    const Case cases[] = {
        {50, 255, 100.0f, 110.0f, 110.0f}, // full health stays full
        {50, 255, 60.0f, 110.0f, 60.0f},   // a wounded creature only gains the maximum
        {51, 2, 100.0f, 105.0f, 105.0f},
        {51, 16, 100.0f, 105.0f, 105.0f},
        {51, 1, 100.0f, 100.0f, 100.0f},   // a style the mask does not name
        {51, 255, 100.0f, 100.0f, 100.0f}, // no style
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.ability << " style " << c.style);
        CCCreature wearer(InvalidObjectId);
        CCCreatureStats& own = *wearer.GetStats();
        QmTest::PlaceProperty(own.GetProperties(), CCCreatureStats::HealthProperty, CreaturePropertyKind::Depletable,
                              100.0f, c.current);
        own.ApplyPassiveModifiers(c.ability, c.style, true);
        EXPECT_EQ(own.GetProperties().GetPropertyValue(CCCreatureStats::HealthProperty), c.maximum);
        EXPECT_EQ(own.GetProperties().GetPropertyCurrent(CCCreatureStats::HealthProperty), c.after);
        // A passive has to be taken back with the style it was applied with, since the same
        // condition decides whether there is anything to subtract.
        own.ApplyPassiveModifiers(c.ability, c.style, false);
        EXPECT_EQ(own.GetProperties().GetPropertyValue(CCCreatureStats::HealthProperty), 100.0f) << "taken back";
    }

    // Taking up a shield moves the conditional passive in.
    QmTest::PlaceProperty(stats.GetProperties(), CCCreatureStats::HealthProperty, CreaturePropertyKind::Depletable,
                          100.0f, 50.0f);
    // The hands are empty when the passive is learned, so its condition fails and the maximum
    // stays at 100 until the style is updated.
    ASSERT_TRUE(stats.AddAbility(51, 0, InvalidObjectId));
    EXPECT_EQ(stats.GetProperties().GetPropertyValue(CCCreatureStats::HealthProperty), 100.0f);
    Hold(2, 0x3, Equipment::MainHand);
    Hold(3, 0x2, Equipment::OffHand);
    // The style counted here is a bit of the passive mask: weapon and shield is 2, while
    // CombatState gives the same pair the style id 1. The update brings in the 5 health of the
    // passive that now applies.
    stats.UpdateWeaponStyle();
    EXPECT_EQ(stats.GetWeaponStyle(), 2);
    EXPECT_EQ(stats.GetProperties().GetPropertyValue(CCCreatureStats::HealthProperty), 105.0f);
}

TEST_F(Abilities, ConditionsByFlagNameTheirReason)
{
    struct Hand
    {
        int32_t type; // 0: empty
        uint32_t slots;
    };
    // One condition mask against one pair of hands and one class. The error is listed apart from
    // the result because a check that passes can still leave an error behind.
    struct Case
    {
        int32_t conditions;
        Hand main;
        Hand off;
        int32_t classId;
        int32_t result;
        int32_t error; // -1: untouched
    };
    // Result and error are separate. With 0x01 | 0x02, type 5 in the main hand fails the melee
    // test and writes its error, but the shield then makes the result 1. With 0x04 | 0x02 the
    // shield does not help: the missing launcher keeps the result at 0. The hand tests use class
    // 0, so no class test mixes in, and the class tests leave both hands empty.
    const Case cases[] = {
        {0x04, {6, 0x1}, {0, 0}, 0, 1, -1},
        {0x04 | 0x02, {2, 0x3}, {3, 0x2}, 0, 0, CCCreatureStats::NeedsLauncherError},
        {0x01, {0, 0}, {0, 0}, 0, 1, -1},
        {0x01, {6, 0x1}, {0, 0}, 0, 0, CCCreatureStats::NeedsMeleeWeaponError},
        {0x02, {2, 0x3}, {0, 0}, 0, 0, CCCreatureStats::NeedsShieldError},
        // A later test decides: the shield is there, so the failed melee test does not count.
        {0x01 | 0x02, {5, 0x3}, {3, 0x2}, 0, 1, CCCreatureStats::NeedsMeleeWeaponError},
        {0x40, {2, 0x3}, {2, 0x3}, 0, 1, -1},
        {0x40, {2, 0x3}, {0, 0}, 0, 0, CCCreatureStats::NeedsTwoWeaponsError},
        {0x80, {2, 0x1}, {0, 0}, 0, 1, -1},
        {0x80, {2, 0x3}, {0, 0}, 0, 0, CCCreatureStats::NeedsMainHandWeaponError},
        {0x800 | 0x200, {0, 0}, {0, 0}, 1, 1, -1},
        {0x200, {0, 0}, {0, 0}, 1, 0, CCCreatureStats::ClassOneError},
        {0x800, {0, 0}, {0, 0}, 2, 0, CCCreatureStats::ClassTwoError},
        {0x800, {0, 0}, {0, 0}, 3, 0, CCCreatureStats::ClassThreeError},
        {0x800, {0, 0}, {0, 0}, 4, 1, -1},
        {0x10, {0, 0}, {0, 0}, 0, 0, CCCreatureStats::NeedsAbilityError},
    };
    Row(90, AbilitySet::Talent);
    // Ability 80 names 90 as the one it depends on. Only flag 0x10 looks at this, so the value can
    // stay in place for the whole table.
    rules.ints[{Table, 80, Crc32Wide(u"condition_mode")}] = 90;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.conditions << std::dec << " main " << c.main.type << " off "
                                        << c.off.type << " class " << c.classId);
        // The tables are shared by all the cases, so the conditions are overwritten in each round,
        // while the creature is made anew.
        rules.ints[{Table, 80, Crc32Wide(u"conditions")}] = c.conditions;
        CCCreature wearer(InvalidObjectId);
        CCCreatureStats& own = *wearer.GetStats();
        // The class is read as a property of the creature, stored as a float, and not set through
        // SetClass as in the activation test.
        QmTest::PlaceProperty(own.GetProperties(), CCCreatureStats::ClassProperty, CreaturePropertyKind::Attribute,
                              static_cast<float>(c.classId), 0.0f);
        const auto hold = [&](const Hand& hand, int32_t slot) {
            if (hand.type == 0)
                return;
            const auto row = static_cast<uint16_t>(10 * hand.type + static_cast<int32_t>(hand.slots));
            rules.ints[{ItemRules::BaseItemTable, row, Crc32Wide(u"type")}] = hand.type;
            rules.ints[{ItemRules::BaseItemTable, row, Crc32Wide(u"equippableslots")}] = static_cast<int32_t>(hand.slots);
            auto item = std::make_unique<CCItem>(InvalidObjectId);
            item->SetBaseItem(row);
            ASSERT_TRUE(wearer.GetEquipment()->PutItem(std::move(item), slot, -1).Succeeded());
        };
        hold(c.main, Equipment::MainHand);
        hold(c.off, Equipment::OffHand);
        // Starting at -1, which stands for no reason, makes it visible whether the check wrote
        // anything.
        int32_t error = -1;
        // The second argument is a mask over the ability's conditions: 0x7FFFFFFF keeps all the
        // flags used here, and 0 drops them, so the check passes with whatever is in the hands.
        EXPECT_EQ(own.CheckConditions(80, 0x7FFFFFFF, &error), c.result);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(own.CheckConditions(80, 0, &error), 1) << "the mask leaves no condition";
    }

    // Knowing the required ability passes the last test.
    ASSERT_TRUE(stats.AddAbility(90, 0, InvalidObjectId));
    rules.ints[{Table, 80, Crc32Wide(u"conditions")}] = 0x10;
    // The place for the reason may be null when the caller only wants the result.
    EXPECT_EQ(stats.CheckConditions(80, 0x7FFFFFFF, nullptr), 1);
}

TEST_F(Abilities, ActivationNamesCostEffectsItemsAndCooldown)
{
    Row(60, AbilitySet::Spell, 0, 0, 20.0f);
    Row(61, AbilitySet::ItemAbility);
    ASSERT_TRUE(stats.AddAbility(60, 0, InvalidObjectId));
    // The pool holds 10 of 50 while the spell costs 20. The reference is kept so that the steps
    // below can change the amount without going through the stats.
    QmTest::CreaturePropertyFake& pool = QmTest::PlaceProperty(
        stats.GetProperties(), CCCreatureStats::ManaOrStaminaProperty, CreaturePropertyKind::Depletable, 50.0f, 10.0f);
    struct Case
    {
        bool hasMana;
        int32_t error;
    };
    // The same shortage gets a different reason depending on the class, as the class table tells
    // whether the pool is mana or stamina.
    for (const Case c : {Case{true, CCCreatureStats::NoManaError}, Case{false, CCCreatureStats::NoStaminaError}})
    {
        // The column and the row count are written before SetClass, so that the class is set with
        // the new value already in place.
        rules.ints[{CCCreatureStats::ClassTable, 0, CCCreatureStats::ClassHasManaColumn}] = c.hasMana ? 1 : 0;
        rules.rows[CCCreatureStats::ClassTable] = 1;
        stats.SetClass(0);
        int32_t error = -1;
        EXPECT_EQ(stats.CanActivateAbility(60, &error, YDBase::YDString()), 0);
        EXPECT_EQ(error, c.error);
    }
    // 30 covers the cost of 20, and a check that passes leaves the error as it was.
    pool.current = 30.0f;
    int32_t error = -1;
    EXPECT_EQ(stats.CanActivateAbility(60, &error, YDBase::YDString()), 1);
    EXPECT_EQ(error, -1);

    stats.StartCooldown(60, 2.0f, YDBase::YDString());
    EXPECT_EQ(stats.CanActivateAbility(60, &error, YDBase::YDString()), 0) << "cooling down";
    // One tick of the full two seconds ends the cooldown; no further frame is needed before the
    // spell can be used again.
    stats.TickCooldowns(2.0f);
    EXPECT_EQ(stats.CanActivateAbility(60, &error, YDBase::YDString()), 1);

    // An active ability can always be switched off.
    stats.GetActiveAbilities() = {60};
    pool.current = 0.0f;
    EXPECT_EQ(stats.CanActivateAbility(60, &error, YDBase::YDString()), 1);

    stats.CreateAbilitySet();
    // Ability 61 has a row but was never learned from an item, so the check fails for the tag and
    // names the missing item as the reason.
    EXPECT_EQ(stats.CanActivateAbility(61, &error, YDBase::YDString(u"ring")), 0);
    EXPECT_EQ(error, CCCreatureStats::ItemAbilityNotHeldError);
    EXPECT_EQ(stats.CanActivateAbility(0, &error, YDBase::YDString()), 0);
}

TEST_F(Abilities, ModalSwitchesAnnounceThemselvesAndMarkTheirStatus)
{
    Row(70, AbilitySet::Talent);
    // Here the blend tree is named in the ability's own row, not in the GUI type row as in the
    // list test. It is what makes the active talent count for HasActiveBlendTreeAbility.
    rules.strings[{Table, 70, Crc32Wide(u"blendtree")}] = u"berserk";
    stats.CreateAbilitySet();
    ASSERT_TRUE(stats.AddAbility(70, 0, InvalidObjectId));
    // Reads the first parameter of a queued node. A missing node and a node without parameters
    // both give -1, so -1 means that nothing was announced at that place.
    const auto queued = [&](uint16_t index) {
        const CommandNode* node = creature.GetQueuedCommand(index);
        return node && node->GetParameters() ? node->GetParameters()->GetInt(0) : -1;
    };

    stats.SetAbilityActive(70, true, false);
    EXPECT_TRUE(stats.IsAbilityActive(70));
    EXPECT_TRUE(stats.HasActiveBlendTreeAbility());
    EXPECT_EQ(stats.GetAbilityStatus(70), 1);
    EXPECT_EQ(queued(0), 136);
    // Switching on what is already on changes the status to unchanged, adds no second entry to the
    // active list and queues nothing.
    stats.SetAbilityActive(70, true, false);
    EXPECT_EQ(stats.GetAbilityStatus(70), CCCreatureStats::UnchangedStatus);
    EXPECT_EQ(stats.GetActiveAbilities(), (std::vector<int32_t>{70}));
    EXPECT_EQ(queued(1), -1) << "nothing to announce";
    // The announcement for switching off lands at index 1, right behind the first one, because the
    // repeated switch in between left no node.
    stats.SetAbilityActive(70, false, false);
    EXPECT_EQ(stats.GetAbilityStatus(70), 0);
    EXPECT_EQ(queued(1), 137);
    EXPECT_FALSE(stats.HasActiveBlendTreeAbility());
}

// Cooldowns: a negative time runs for no time, and an entry leaves the clock once run out.
TEST(AbilityCooldownClock, NegativeTimesAndEntriesThatRunOut)
{
    AbilityCooldowns cooldowns;
    // The clock owns the entry, and a second call with the same id and tag gives the same one. The
    // pointer is used below to watch the entry after it has left the running list.
    AbilityCooldown* own = cooldowns.GetOrCreate(5, YDBase::YDString());
    EXPECT_EQ(cooldowns.GetOrCreate(5, YDBase::YDString()), own);
    cooldowns.Start(6, 4.0f, YDBase::YDString());
    EXPECT_EQ(cooldowns.GetRunningCount(), 0u) << "an entry that is not known does not run";

    // The time is raised to 0, yet the entry still goes on the clock until the next tick. In
    // between its fraction reads 1, although no time remains; the tick, however short, takes it
    // off and the fraction falls to 0.
    cooldowns.Start(5, -5.0f, YDBase::YDString());
    EXPECT_EQ(own->GetDuration(), 0.0f);
    EXPECT_EQ(own->RemainingTime().Value(), 0.0f);
    EXPECT_EQ(own->Fraction().Value(), 1.0f);
    EXPECT_EQ(cooldowns.GetRunningCount(), 1u);
    cooldowns.Tick(0.016f);
    EXPECT_EQ(cooldowns.GetRunningCount(), 0u);
    EXPECT_EQ(own->Fraction().Value(), 0.0f);
    EXPECT_EQ(cooldowns.Find(5, YDBase::YDString()), own) << "still known";

    // An entry going away unbinds the instances that still follow it: removed while idle, or run
    // out after it was no longer known.
    const uint32_t cooldownTime = SmartData::MemberIdOf(u"CooldownTime");
    // The instances are declared after the clock and so are destroyed before it, while the entries
    // they may be bound to still exist.
    AbilityInstance idle, running;
    idle.BindCooldown(cooldowns.GetOrCreate(7, YDBase::YDString()));
    running.BindCooldown(cooldowns.GetOrCreate(8, YDBase::YDString()));
    cooldowns.Start(8, 1.0f, YDBase::YDString());
    // Entry 7 is idle and goes at once, which unbinds its instance. Entry 8 is running: removing
    // it only makes it unknown, and it stays bound until the tick of 1.0 below uses up its time.
    cooldowns.Remove(7, YDBase::YDString());
    cooldowns.Remove(8, YDBase::YDString());
    EXPECT_EQ(idle.GetCooldown(), nullptr);
    EXPECT_FALSE(idle.HasMember(cooldownTime));
    ASSERT_NE(running.GetCooldown(), nullptr) << "still running";
    cooldowns.Tick(1.0f);
    EXPECT_EQ(running.GetCooldown(), nullptr);
    EXPECT_FALSE(running.HasMember(cooldownTime));

    // Several entries run out in the same tick, whatever their places; the others go on in order.
    std::vector<AbilityCooldown*> entries;
    // Of the ids 10 to 19, the multiples of three are 12, 15 and 18. They get one second and the
    // other seven get four. Creating with "x" and starting with "X" reaches the same entry, as the
    // case of the tag does not count.
    for (int32_t id = 10; id < 20; ++id)
    {
        entries.push_back(cooldowns.GetOrCreate(id, YDBase::YDString(u"x")));
        cooldowns.Start(id, (id % 3 == 0) ? 1.0f : 4.0f, YDBase::YDString(u"X"));
    }
    // Two seconds end the three short entries and leave 2 of 4 seconds on the others, a fraction
    // of 0.5. The pointers can still be read because an entry that runs out stays known.
    cooldowns.Tick(2.0f);
    EXPECT_EQ(cooldowns.GetRunningCount(), 7u);
    for (AbilityCooldown* entry : entries)
    {
        const bool shortOne = entry->GetAbilityId() % 3 == 0;
        EXPECT_EQ(entry->RemainingTime().Value(), shortOne ? 0.0f : 2.0f) << entry->GetAbilityId();
        EXPECT_EQ(entry->Fraction().Value(), shortOne ? 0.0f : 0.5f) << entry->GetAbilityId();
    }
}

// Whichever way an ability goes, and whether its cooldown still runs, no instance is left
// publishing the attributes of a deleted entry (run under the address sanitizer).
TEST_F(Abilities, RemovingAbilitiesInEachModeLeavesNoInstanceOnADeletedEntry)
{
    Row(10, AbilitySet::Talent);
    Row(40, AbilitySet::ItemAbility);
    const uint32_t cooldownTime = SmartData::MemberIdOf(u"CooldownTime");
    CCItem* ring = MakeTaggedItem(u"ring");
    // Four modes, each with the cooldowns idle and running, make eight rounds. The ring is shared
    // by them, the creature is not.
    for (const int32_t mode : {0, CCCreatureStats::FullRemoval, CCCreatureStats::RefreshOnly,
                               CCCreatureStats::KeepQuickSlots})
    {
        for (const bool running : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (running ? " running" : " idle"));
            CCCreature owner(InvalidObjectId);
            CCCreatureStats& own = *owner.GetStats();
            own.CreateAbilitySet();
            ASSERT_TRUE(own.AddAbility(10, 0, InvalidObjectId));
            ASSERT_TRUE(own.AddAbility(40, 0, ring->GetId()));
            // Both abilities are placed on the quickbar, as a quick slot can keep an instance in
            // the set after the ability is removed.
            own.SetQuickSlot(0, 40, YDBase::YDString(u"ring"), true, ring->GetId());
            own.SetQuickSlot(1, 10, YDBase::YDString(), false, InvalidObjectId);
            // Both instances have to exist before the removal; otherwise the loop below would skip
            // them and the test would pass without having read anything.
            ASSERT_TRUE(own.GetAbilityInstance(10, YDBase::YDString()) &&
                        own.GetAbilityInstance(40, YDBase::YDString(u"ring")));
            if (running)
            {
                own.StartCooldown(10, 1.0f, YDBase::YDString());
                own.StartCooldown(40, 1.0f, YDBase::YDString(u"ring"));
            }
            own.RemoveAbility(10, 0, YDBase::YDString(), mode);
            own.RemoveAbility(40, 0, YDBase::YDString(u"ring"), mode);
            // Without a frame to wait for, an instance the set lets go of is deleted at once: only
            // those still in the set are read (the item ability on its quick slot, and every
            // instance after a refresh).
            for (int32_t frame = 0; frame < 3; ++frame)
            {
                // Three ticks of 0.6 against one second: 0.4 is left after the first, the second
                // runs the entries out, and the third comes when they are already off the clock.
                own.TickCooldowns(0.6f);
                // The instances are looked up again in every frame, since a pointer kept from
                // before the removal could be to a deleted one.
                for (AbilityInstance* instance : {own.GetAbilityInstance(10, YDBase::YDString()),
                                                  own.GetAbilityInstance(40, YDBase::YDString(u"ring"))})
                {
                    if (!instance)
                        continue;
                    if (instance->HasMember(cooldownTime))
                    {
                        // The read itself is the point: an attribute still published from a
                        // deleted entry would be caught here by the address sanitizer. The
                        // comparison with 0 just makes use of the value.
                        EXPECT_GE(instance->GetMember(cooldownTime)->AsFloat(), 0.0f);
                    }
                    if (AbilityCooldown* bound = instance->GetCooldown())
                    {
                        EXPECT_GE(bound->RemainingTime().Value(), 0.0f);
                    }
                }
            }
            // A refresh does not make the creature forget the ability, so this mode is left out.
            if (mode != CCCreatureStats::RefreshOnly)
            {
                EXPECT_FALSE(own.KnowsAbility(10, 0));
            }
        }
    }
}

TEST_F(Abilities, TheQuickbarCheckGoesOverAWholePageAndHandsOnTheCodes)
{
    Players players;
    // The quickbar check goes by the player's creature, so without this line the calls to
    // UpdateQuickSlots would do nothing.
    players.player = creature.GetId();
    Row(10, AbilitySet::Talent);
    Row(11, AbilitySet::Talent);
    Row(12, AbilitySet::Talent);
    // An ability of use type 3 is kept off the quickbar, which is what the call for ability 12
    // below tries.
    rules.ints[{Table, 12, Crc32Wide(u"usetype")}] = 3;
    stats.SetQuickSlot(0, 10, YDBase::YDString(), false, InvalidObjectId);
    EXPECT_EQ(stats.GetQuickSlotRecord(0), nullptr) << "no quickbar without an ability set";

    stats.CreateAbilitySet();
    ASSERT_TRUE(stats.AddAbility(10, 0, InvalidObjectId));
    ASSERT_TRUE(stats.AddAbility(11, 0, InvalidObjectId));
    // Of these five calls two leave a record: 10 in slot 3 and 11 in slot 4. The others change
    // nothing, so the page ends with two records.
    stats.SetQuickSlot(3, 10, YDBase::YDString(), false, InvalidObjectId);
    stats.SetQuickSlot(-1, 10, YDBase::YDString(), false, InvalidObjectId);
    stats.SetQuickSlot(50, 11, YDBase::YDString(), false, InvalidObjectId);
    stats.SetQuickSlot(-1, 12, YDBase::YDString(), false, InvalidObjectId);
    stats.SetQuickSlot(4, 11, YDBase::YDString(), false, InvalidObjectId);
    ASSERT_NE(stats.GetQuickSlotRecord(3), nullptr);
    ASSERT_NE(stats.GetQuickSlotRecord(4), nullptr);
    EXPECT_EQ(stats.GetAbilitySet().GetSlotSet(0).size(), 2u) << "slot -1 for a placed ability, 50 and use type 3";

    stats.StartCooldown(11, 10.0f, YDBase::YDString());
    AbilityInstance* cooling = stats.GetAbilityInstance(11, YDBase::YDString());
    ASSERT_NE(cooling, nullptr);
    // Each call checks one slot and moves the cursor on. After one call less than there are slots,
    // slot 4 has been looked at, but the page is not finished.
    for (int32_t frame = 0; frame < AbilitySet::QuickSlotCount - 1; ++frame)
        stats.UpdateQuickSlots();
    // A running cooldown blocks the ability without a reason code of its own, so the record shows
    // NoReason. That the ability is blocked reaches the instance through isError.
    EXPECT_EQ(stats.GetQuickSlotRecord(4)->errorCode, CCCreatureStats::NoReason);
    EXPECT_EQ(cooling->isError.Value(), 0) << "handed on only at the end of the page";
    // The last slot completes the page: the cursor goes back to 0 and the results are handed to
    // the instances. Ability 11 is cooling down and gets 1, while ability 10 is ready and stays at
    // 0.
    stats.UpdateQuickSlots();
    EXPECT_EQ(stats.GetQuickSlotCursor(), 0);
    EXPECT_EQ(cooling->isError.Value(), 1);
    EXPECT_EQ(stats.GetAbilityInstance(10, YDBase::YDString())->isError.Value(), 0);

    // Another creature's quickbar is not the player's to check.
    players.player = 0x4242;
    // The cursor was at 0 and would be at 1 if the call had checked a slot.
    stats.UpdateQuickSlots();
    EXPECT_EQ(stats.GetQuickSlotCursor(), 0);
}

TEST_F(Abilities, TheAbilitySetComesAndGoesWithItsAttributes)
{
    Row(10, AbilitySet::Talent);
    const uint32_t quickSlots = SmartData::MemberIdOf(u"QuickSlots");
    // The ability is learned before there is a set, so it is known to the stats but has no
    // instance yet.
    ASSERT_TRUE(stats.AddAbility(10, 0, InvalidObjectId));
    EXPECT_FALSE(stats.HasMember(quickSlots));
    // Without a set the lists can still be asked for and are simply empty; a reader does not have
    // to check HasAbilitySet first.
    EXPECT_EQ(stats.GetAbilitySet().GetList(AbilitySet::Talent).Value().Size(), 0);

    // Making the set publishes its attributes on the stats and builds instances for what is
    // already known, each bound to its cooldown entry.
    stats.CreateAbilitySet();
    EXPECT_TRUE(stats.HasAbilitySet());
    EXPECT_TRUE(stats.HasMember(quickSlots));
    AbilityInstance* instance = stats.GetAbilityInstance(10, YDBase::YDString());
    ASSERT_NE(instance, nullptr) << "the known abilities fill the new set";
    EXPECT_NE(instance->GetCooldown(), nullptr);
    stats.SetAutoLevelUp(2);
    EXPECT_EQ(stats.GetAutoLevelUp(), 2);

    // Everything kept in the set goes with it: its attributes, the instances and the auto level-up
    // value, which reads 0 again after having been 2. The list of known abilities belongs to the
    // stats and stays, so a later set could be filled from it.
    stats.ReleaseAbilitySet();
    EXPECT_FALSE(stats.HasMember(quickSlots));
    EXPECT_EQ(stats.GetAutoLevelUp(), 0);
    EXPECT_EQ(stats.GetAbilityInstance(10, YDBase::YDString()), nullptr);
    EXPECT_TRUE(stats.KnowsAbility(10, 0)) << "the creature still knows what it knew";
}
}
