// The shared property getter and setter as one table: every getter id reads, and every setter id
// writes, the value its row names on the kinds the row allows (a creature, an item, a placeable,
// an area of effect); on any other kind it leaves every value as it was and a getter reads 0.
#include "ObjectCommandsSupport.h"

#include "script/data/ScriptVarTable.h"
#include "tests/support/CreaturePropertyFake.h"
#include "world/actions/CGameEffect.h"
#include "world/items/CCAreaOfEffectObject.h"
#include "world/items/CCItem.h"
#include "world/items/CCPlaceable.h"
#include "world/objects/Ability.h"
#include "world/objects/AbilityInstance.h"
#include "world/objects/AbilitySet.h"
#include "world/objects/creature/CreatureComponents.h"

#include <array>
#include <functional>
#include <map>

namespace ObjectPropertyTableTestLocal
{
using namespace ObjectCommandsTest;

namespace
{
enum Kind : uint8_t
{
    Creature = 1,
    Item = 2,
    Placeable = 4,
    AreaOfEffect = 8,
    AnyKind = 15,
};

// Every value a setter of the table writes, read from the objects themselves.
enum Slot
{
    Stealth,
    Trackable,
    Statue,
    Ghost,
    LookAt,
    CanUseItem,
    PhysicsControlled,
    PhysicsVariable,
    CurrentBar,
    BarLocked,
    PropertyBase,
    PropertyCurrent,
    CorpseDeadTime,
    ItemDroppable,
    ItemDamaged,
    AoeFlags,
    CreatureInteractive,
    ItemInteractive,
    PlaceableInteractive,
    AoeInteractive,
    SlotCount,
};
using Snapshot = std::array<int32_t, SlotCount>;

struct TestAreaOfEffect final : CCAreaOfEffectObject
{
    TestAreaOfEffect() : CCAreaOfEffectObject(InvalidObjectId) {}
};

struct PropertyTable : ObjectCommands
{
    PropertyTable()
    {
        creatures.partyMembers = {creature.GetId()};
        creature.SetTrackable(9);
        creature.GetCombatState()->weaponsDrawn = true;
        creature.GetHandRecord(0)->kind = 1;
        // Perceiving a hostile creature, alone and as the party.
        creature.GetPerceivedCreatures().insert(foe.GetId());
        creatures.hostile.insert({creature.GetId(), foe.GetId()});
        // The effect it shows is a death effect whose check value is set, and its flags count.
        auto death = std::make_unique<CGameEffect>(7);
        death->SetDurationType(6);
        death->SetInt(3, 1);
        death->SetFlags(0x5);
        creature.SetShownEffectId(death->GetId());
        creature.GetEffectList()->Add(std::move(death));
        // Two talents and a skill.
        // The creature is a party member's, with a quickbar.
        creature.GetStats()->CreateAbilitySet();
        creature.GetStats()->GetAbilityList(AbilitySet::Talent) = {30, 31};
        creature.GetStats()->GetAbilityList(AbilitySet::Skill) = {32};
        // A reset gives the lower bound held to the upper one: 4.
        property = &QmTest::PlaceProperty(creature.GetStats()->GetProperties(), 0, 3, 5.0f, 5.0f);
        property->SetRange(7.0f, 4.0f);

        item.SetAbilityId(17);
        item.SetDroppable(true);
        item.SetUnique(1);
        item.SetStealable(true);
        item.SetDamaged(2);
        placeable.SetTrapDetection(11);
        placeable.SetTrapDisarm(12);
        placeable.SetLootableObjectId(creature.GetId());
        aoe.SetAreaEffectFlags(6);
    }

    Snapshot Read()
    {
        Snapshot v{};
        v[Stealth] = creature.GetStealthMode();
        v[Trackable] = creature.GetTrackable();
        v[Statue] = creature.IsStatue();
        v[Ghost] = creature.IsGhost();
        v[LookAt] = creature.IsHeadTrackingEnabled();
        v[CanUseItem] = creature.GetItemScriptAnswer();
        v[PhysicsControlled] = creature.IsPhysicsControlled();
        const ScriptVariable* physics =
            creature.GetVariables().Find(ScriptVarTable::Name(YDBase::YDString(u"PHYSICS_DISABLED")), SCRIPTVAR_INT);
        v[PhysicsVariable] = physics ? 10 + physics->value.i : 0;
        AbilitySet& bars = creature.GetStats()->GetAbilitySet();
        v[CurrentBar] = bars.GetCurrentSlotSet();
        v[BarLocked] = bars.Value();
        v[PropertyBase] = static_cast<int32_t>(property->base);
        v[PropertyCurrent] = static_cast<int32_t>(property->current);
        v[CorpseDeadTime] = creature.GetDeathTimer();
        v[ItemDroppable] = item.IsDroppable();
        v[ItemDamaged] = item.GetDamaged();
        v[AoeFlags] = aoe.GetAreaEffectFlags();
        v[CreatureInteractive] = creature.CCObject::IsInteractive();
        v[ItemInteractive] = item.IsInteractive();
        v[PlaceableInteractive] = placeable.IsInteractive();
        v[AoeInteractive] = aoe.IsInteractive();
        return v;
    }

    CCObject& Of(Kind kind)
    {
        switch (kind)
        {
        case Creature: return creature;
        case Item: return item;
        case Placeable: return placeable;
        default: return aoe;
        }
    }

    QmTest::CreaturePropertyFake* property = nullptr;
    TestCreature& creature = Make<TestCreature>({0, 0, 0});
    TestCreature& foe = Make<TestCreature>({3, 0, 0});
    CCItem& item = Make<CCItem>({1, 0, 0}, InvalidObjectId);
    CCPlaceable& placeable = Make<CCPlaceable>({2, 0, 0}, InvalidObjectId);
    TestAreaOfEffect& aoe = Make<TestAreaOfEffect>({4, 0, 0});
};

constexpr Kind Kinds[] = {Creature, Item, Placeable, AreaOfEffect};
}

TEST_F(PropertyTable, EveryGetterReadsItsRowOnItsKindsAndZeroElsewhere)
{
    struct Row
    {
        int16_t id;
        uint8_t kinds;
        // The value on an allowed kind; -1: the object's own interactive flag.
        int32_t expected;
        // The second and third arguments, when the call passes them.
        int32_t second = -2;
        int32_t third = -2;
    };
    // Only the creature has effects: the effect flags of the other kinds are 0.
    const Row rows[] = {
        {141, AnyKind, 1},     {192, Creature, 5},     {677, AnyKind, -1},      {160, Creature, 1},
        {164, Creature, 1},    {165, Creature, 1},     {326, Creature, 1},      {326, Creature, 1, 1},
        {354, Creature, 1},    {615, Creature, 0},     {615, Creature, 2, 1, 0}, {615, Creature, 3, 0, 0},     {759, Creature, 1},      {765, Creature, 9},
        {190, Item, 17},       {295, Item, 1},         {368, Item, 1},          {641, Item, 1},
        {646, Item, 2},        {411, Placeable, 11},   {413, Placeable, 12},    {334, AreaOfEffect, 6},
    };
    creature.SetStealthMode(1);
    const Snapshot before = Read();
    for (const Row& row : rows)
    {
        for (Kind kind : Kinds)
        {
            CCObject& object = Of(kind);
            ScriptAssembler code;
            if (row.third != -2)
                code.Int(row.third);
            if (row.second != -2)
                code.Int(row.second);
            PushObject(code, object).Command(row.id, static_cast<uint8_t>(1 + (row.second != -2) + (row.third != -2)));
            const int32_t expected = (row.kinds & kind) == 0 ? 0
                                     : row.expected == -1    ? static_cast<int32_t>(object.IsInteractive())
                                                             : row.expected;
            EXPECT_EQ(One(code).i, expected) << row.id << " on kind " << int(kind);
        }
    }
    EXPECT_EQ(Read(), before) << "a getter changes nothing";

    // The death effect's check value counts only when the second argument asks for it.
    creature.GetEffectList()->At(0)->SetInt(3, 0);
    ScriptAssembler unchecked;
    PushObject(unchecked, creature).Command(326, 1);
    PushObject(unchecked.Int(1), creature).Command(326, 2);
    const std::vector<Captured> v = Capture(unchecked);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].i, 1);
    EXPECT_EQ(v[1].i, 0);
}

TEST_F(PropertyTable, EverySetterWritesItsRowOnItsKindsAndNothingElsewhere)
{
    const int32_t lifetime = CCCreature::GetCorpseLifetime();
    struct Row
    {
        int16_t id;
        uint8_t kinds;
        int32_t value;
        // What the value does on an allowed kind: the slots it changes and their new values.
        std::map<Slot, int32_t> changes;
    };
    const Row rows[] = {
        {758, Creature, 1, {{Stealth, 1}}},
        {764, Creature, 4, {{Trackable, 4}}},
        {642, Creature, 1, {{Statue, 1}}},
        {643, Creature, 1, {{Ghost, 1}}},
        {805, Creature, 0, {{LookAt, 0}}},
        {813, Creature, 1, {{CanUseItem, 1}}},
        {839, Creature, 1, {{PhysicsControlled, 1}, {PhysicsVariable, 10}}},
        {839, Creature, 0, {{PhysicsControlled, 0}, {PhysicsVariable, 11}}},
        {328, Creature, 2, {{CurrentBar, 2}}},
        {329, Creature, 1, {{BarLocked, 1}}},
        // The default, held to the maximum.
        {333, Creature, 0, {{PropertyBase, 4}, {PropertyCurrent, 4}}},
        {296, Item, 0, {{ItemDroppable, 0}}},
        {645, Item, 3, {{ItemDamaged, 3}}},
        {335, AreaOfEffect, 9, {{AoeFlags, 9}}},
        // Fading begins value + 1 milliseconds later.
        {698, Placeable, 500, {{CorpseDeadTime, lifetime - CCCreature::CorpseFadeMs - 501}}},
    };
    for (const Row& row : rows)
    {
        for (Kind kind : Kinds)
        {
            const Snapshot before = Read();
            ScriptAssembler code;
            PushObject(code.Int(row.value), Of(kind)).Command(row.id, 2);
            Capture(code);
            Snapshot expected = before;
            if ((row.kinds & kind) != 0)
                for (const auto& [slot, value] : row.changes)
                    expected[slot] = value;
            EXPECT_EQ(Read(), expected) << row.id << " with " << row.value << " on kind " << int(kind);
        }
    }

    // The interactive setter takes every kind; called without a value it clears the flag.
    for (Kind kind : Kinds)
    {
        ScriptAssembler code;
        PushObject(code, Of(kind)).Command(676, 1);
        Capture(code);
        EXPECT_FALSE(Of(kind).CCObject::IsInteractive()) << int(kind);
    }
}

// Effects applied at a location of an area, or on the area itself, are the area's: found and
// removed like any object's.
TEST_F(ObjectCommands, TheAreaHoldsTheEffectsAppliedAtItsLocationsAndOnIt)
{
    constexpr int16_t Effect = 19, ApplyAtLocation = 596, ApplyOnObject = 597, GetHasEffect = 177,
                      GetLocation = 457, RemoveByParameters = 593;
    auto& stone = Make({1, 2, 0});
    const CGameObject& field = *area;
    ScriptAssembler code;
    PushObject(code.Int(-1).Command(ObjectOf, 1).Float(0.0f), stone)
        .Command(GetLocation, 1)
        .Int(9)
        .Command(Effect, 1)
        .Int(1)
        .Command(ApplyAtLocation, 5);
    PushObject(code.Int(-1).Command(ObjectOf, 1).Float(0.0f), field).Int(8).Command(Effect, 1).Int(1).Command(
        ApplyOnObject, 5);
    Capture(code);
    ASSERT_EQ(area->GetEffectList()->Count(), 2);
    const CGameEffect& placed = *area->GetEffectList()->At(0);
    EXPECT_EQ(placed.GetType(), 9);
    EXPECT_EQ(placed.GetCreatorId(), area->GetId()) << "no creator: the area itself";
    EXPECT_EQ(placed.GetVector(0), stone.GetPositionValue());

    ScriptAssembler find;
    PushObject(find.Int(0).Int(9), field).Command(GetHasEffect, 3);
    PushObject(find.Int(-1).Command(ObjectOf, 1).Int(0).Int(9), field).Command(RemoveByParameters, 4);
    PushObject(find.Int(0).Int(9), field).Command(GetHasEffect, 3);
    const std::vector<Captured> v = Capture(find);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].i, 1);
    EXPECT_EQ(v[1].i, 0);
    // The removed effect stays, marked, until the area's next update.
    ASSERT_EQ(area->GetEffectList()->Count(), 2);
    EXPECT_TRUE(area->GetEffectList()->At(0)->IsMarkedInvalid());
    EXPECT_EQ(area->GetEffectList()->At(1)->GetType(), 8);
    EXPECT_FALSE(area->GetEffectList()->At(1)->IsMarkedInvalid());
}
}
