/*
 * Builds small scripts that create, change, read and apply effects, then checks the values they
 * leave and the effect lists of the objects they touch. Effects exist first as script values:
 * setters take one and hand it back, so a setter and its getter can be chained. Applying stores
 * the effect in a target's list, and only then are its duration and final creator settled.
 * Locations reach a script through a variable on a module object, because the assembler pushes
 * only simple values here. The last test calls the matching predicates directly, without a script
 * or fixture.
 */
#include "tests/script/commands/CommandsTestSupport.h"

#include "world/actions/SEffectsHolder.h"

#include <limits>

namespace CommandsTest::EffectCommandsTestLocal
{
namespace
{
using EffectCommands = CommandsFixture;

constexpr int16_t Effect = 19;
// Takes duration type, effect, location, seconds and creator. The area that receives the effect is
// the one stored in the location.
constexpr int16_t ApplyAtLocation = 596;
// Takes duration type, effect, target, seconds and creator, with the ability as an optional sixth
// argument.
constexpr int16_t ApplyOnObject = 597;

// An area that keeps effects.
struct TestArea final : CGameObject, SEffectsHolder
{
    // Registering gives the area an id that scripts and locations can refer to. SetId() must store
    // that same id, since the destructor unregisters by it.
    TestArea() : CGameObject(GameObjectType::Area, InvalidObjectId) { SetId(ObjectRegistry::Register(InvalidObjectId, this)); }
    // Without this the registry would keep a pointer to an area that lived on a test's stack.
    ~TestArea() override { ObjectRegistry::UnregisterId(GetId()); }
    // The area acts as its own effects holder, so effects applied in it land in the list below,
    // where a test can count them.
    SEffectsHolder* AsEffectsHolder() override { return this; }
    EffectList* GetEffectList() override { return &effects; }
    ObjectId GetEffectsObjectId() override { return GetId(); }
    const void* GetEffectsTypeId() override { return this; }
    WorldTimeDelta* GetTimeDelta() override { return nullptr; }

    EffectList effects;
};

TEST_F(EffectCommands, EffectsTakeConsecutiveIdsAndTheCallerAsCreator)
{
    const int32_t caller = TestWorld::Id(objects.Placed());
    // Each chain leaves one value. 614 reads the id, 595 tells whether the effect is valid and 612
    // reads the creator, which is the caller passed as the last argument.
    const auto values = Capture(ScriptAssembler()
                                    .Int(5).Command(Effect, 1).Command(614, 1)
                                    .Int(5).Command(Effect, 1).Command(614, 1)
                                    .Int(0).Command(Effect, 1).Command(614, 1)
                                    .Int(0).Command(Effect, 1).Command(595, 1)
                                    .Int(5).Command(Effect, 1).Command(595, 1)
                                    .Int(5).Command(Effect, 1).Command(612, 1),
                                caller);
    ASSERT_EQ(values.size(), 6u);
    EXPECT_NE(values[0].i, 0);
    // The ids must follow directly, so nothing else may create an effect between the first two.
    EXPECT_EQ(values[1].i, values[0].i + 1);
    EXPECT_EQ(values[2].i, 0) << "an effect of type 0 takes no id";
    EXPECT_EQ(values[3].i, 0);
    EXPECT_EQ(values[4].i, 1);
    EXPECT_EQ(values[5].i, caller);
}

TEST_F(EffectCommands, HeaderAndParametersAreSetAndRead)
{
    // Each setter on a new effect of type 5, read back by the matching getter; then an int past
    // the end of the list, the type, and the duration type (not set up before it is applied).
    ScriptAssembler code;
    // In the longer chains the first value pushed waits under the setter's arguments for the
    // getter. For 684 the stack holds 2, then value 7, index 2 and the effect; the setter returns
    // the effect, and 683 reads it with the waiting index 2, giving 7.
    code.Int(3).Int(5).Command(Effect, 1).Command(609, 2).Command(605, 1)
        .Int(4).Int(5).Command(Effect, 1).Command(611, 2).Command(607, 1)
        .Int(6).Int(5).Command(Effect, 1).Command(621, 2).Command(620, 1)
        .Int(12).Command(ObjectOf, 1).Int(5).Command(Effect, 1).Command(613, 2).Command(612, 1)
        .Int(2).Int(7).Int(2).Int(5).Command(Effect, 1).Command(684, 3).Command(683, 2)
        .Int(0).Float(1.5f).Int(0).Int(5).Command(Effect, 1).Command(686, 3).Command(685, 2)
        .Int(1).Int(13).Command(ObjectOf, 1).Int(1).Int(5).Command(Effect, 1).Command(688, 3).Command(687, 2)
        .Int(0).String("s").Int(0).Int(5).Command(Effect, 1).Command(690, 3).Command(689, 2)
        .Int(9).Int(5).Command(Effect, 1).Command(683, 2)
        .Int(5).Command(Effect, 1).Command(604, 1)
        .Int(5).Command(Effect, 1).Command(608, 1);
    const auto values = Capture(code);
    ASSERT_EQ(values.size(), 11u);
    EXPECT_EQ(values[0].i, 3);
    EXPECT_EQ(values[1].i, 4);
    EXPECT_EQ(values[2].i, 6);
    EXPECT_EQ(values[3].i, 12);
    EXPECT_EQ(values[4].i, 7);
    EXPECT_EQ(values[5].f, 1.5f);
    EXPECT_EQ(values[6].i, 13);
    EXPECT_EQ(values[7].s, u"s");
    EXPECT_EQ(values[8].i, 0) << "past the end of an effect's list";
    EXPECT_EQ(values[9].i, 5);
    EXPECT_EQ(values[10].i, 0);
}

TEST_F(EffectCommands, AnEmptyEffectGivesItsDefaultsAndComesBackFromSetters)
{
    ScriptAssembler code;
    // Reads an effect variable named none from object -1, which gives an empty effect.
    const auto empty = [](ScriptAssembler& a) -> ScriptAssembler& {
        return a.String("none").Int(-1).Command(ObjectOf, 1).Command(90, 2);
    };
    // 595 is last on purpose: the seven before it all answer -1 and can be checked in one loop,
    // while validity answers 0.
    for (int16_t header : {604, 605, 607, 608, 612, 614, 620, 595})
        empty(code).Command(header, 1);
    for (int16_t parameter : {683, 685, 687, 689})
        empty(code.Int(0)).Command(parameter, 2);
    // Setters given an empty effect must return it still empty instead of creating one.
    empty(code.Int(3)).Command(609, 2);
    empty(code.Int(3).Int(0)).Command(684, 3);
    const auto values = Capture(code);
    ASSERT_EQ(values.size(), 14u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(values[i].i, -1) << i;
    EXPECT_EQ(values[7].i, 0);
    EXPECT_EQ(values[8].i, -1);
    EXPECT_EQ(values[9].f, -1.0f);
    EXPECT_EQ(values[10].i, -1);
    EXPECT_EQ(values[11].s, u"");
    EXPECT_TRUE(values[12].empty);
    EXPECT_TRUE(values[13].empty);
}

TEST_F(EffectCommands, ApplyingOnAnObjectSetsUpTheDuration)
{
    // Only type 2 keeps a duration. It is seconds times 1000, cut off rather than rounded: 1.9999
    // gives 1999 and 0.0004 gives 0. Types 5 and 0 are both stored as 3. C++ does not define
    // converting a NaN to an integer, so the last case pins the result to INT32_MIN.
    struct Case
    {
        int32_t durationType;
        float seconds;
        int32_t storedType;
        int32_t duration;
    } cases[] = {{5, 2.0f, 3, 0},    {2, 1.5f, 2, 1500}, {2, 1.9999f, 2, 1999}, {2, 0.0004f, 2, 0},
                 {1, 2.0f, 1, 0},    {6, 2.0f, 6, 0},    {4, 2.0f, 4, 0},       {0, 2.0f, 3, 0},
                 {2, std::numeric_limits<float>::quiet_NaN(), 2, INT32_MIN}};
    TestPlacedObject& target = objects.Placed(GameObjectType::Creature);
    const int32_t creator = TestWorld::Id(objects.Placed());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.durationType);
        // The list is not cleared between cases, so the count before the run is also the index of
        // the effect that run adds.
        const int32_t before = target.GetEffectList()->Count();
        ASSERT_EQ(Run(ScriptAssembler()
                          .Int(77).Int(creator).Command(ObjectOf, 1).Float(c.seconds)
                          .Int(TestWorld::Id(target)).Command(ObjectOf, 1).Int(9).Command(Effect, 1)
                          .Int(c.durationType).Command(ApplyOnObject, 6).Return()),
                  1);
        ASSERT_EQ(target.GetEffectList()->Count(), before + 1);
        const CGameEffect& applied = *target.GetEffectList()->At(before);
        EXPECT_EQ(applied.GetDurationType(), c.storedType);
        EXPECT_EQ(applied.GetDuration(), c.duration);
        EXPECT_EQ(applied.GetCreatorId(), static_cast<uint32_t>(creator));
        EXPECT_EQ(applied.GetAbilityId(), 77);
    }

    // Only creatures, placeables, areas of effect and areas take effects; the ability is optional.
    TestPlacedObject& item = objects.Placed(GameObjectType::Item);
    for (int32_t other : {TestWorld::Id(item), -1})
    {
        // The command must finish normally for an item and for no object at all. It is called with
        // five arguments, leaving the ability out.
        ASSERT_EQ(Run(ScriptAssembler()
                          .Int(-1).Command(ObjectOf, 1).Float(0.0f).Int(other).Command(ObjectOf, 1)
                          .Int(9).Command(Effect, 1).Int(3).Command(ApplyOnObject, 5).Return()),
                  1);
    }
    EXPECT_EQ(item.GetEffectList()->Count(), 0);

    // A killing effect reaches an immortal target: the target stops being immortal.
    target.SetImmortal(1);
    ASSERT_EQ(Run(ScriptAssembler()
                      .Int(-1).Command(ObjectOf, 1).Float(0.0f).Int(TestWorld::Id(target)).Command(ObjectOf, 1)
                      .Int(7).Command(Effect, 1).Int(1).Command(ApplyOnObject, 5).Return()),
              1);
    EXPECT_EQ(target.IsImmortal(), 0u);
}

TEST_F(EffectCommands, ApplyingAtALocationNeedsTheAreaAndACreatorInIt)
{
    TestArea area;
    TestArea elsewhere;
    TestOwner& module = objects.Owner(GameObjectType::Module);
    CScriptLocationValue place;
    place.position = {1.0f, 2.0f, 3.0f};
    place.orientation = {0.0f, 1.0f, 0.0f};
    place.area = area.GetId();
    // Command 75 reads this variable back inside the script, which is how the position,
    // orientation and area get there.
    module.variables.SetLocation(ScriptVarTable::Name(W("Location")), place, false, false);
    const int32_t inArea = TestWorld::Id(objects.Placed(GameObjectType::Creature, static_cast<int32_t>(area.GetId())));
    const int32_t inOther =
        TestWorld::Id(objects.Placed(GameObjectType::Creature, static_cast<int32_t>(elsewhere.GetId())));

    // The three runs differ only in the creator, and each returns 1 even when nothing is applied,
    // so the outcome has to be read from the areas' lists.
    const auto apply = [&](int32_t creator) {
        return Run(ScriptAssembler()
                       .Int(creator).Command(ObjectOf, 1).Float(1.0f)
                       .String("Location").Int(TestWorld::Id(module)).Command(ObjectOf, 1).Command(75, 2)
                       .Int(9).Command(Effect, 1).Int(2).Command(ApplyAtLocation, 5).Return());
    };
    ASSERT_EQ(apply(-1), 1);
    ASSERT_EQ(apply(inArea), 1);
    ASSERT_EQ(apply(inOther), 1);
    // Stops the test if the count is wrong, because the checks below index entries 0 and 1.
    ASSERT_EQ(area.effects.Count(), 2) << "a creator standing in another area applies nothing";
    EXPECT_EQ(area.effects.At(0)->GetCreatorId(), area.GetId()) << "no creator: the area itself";
    EXPECT_EQ(area.effects.At(1)->GetCreatorId(), static_cast<uint32_t>(inArea));
    EXPECT_EQ(area.effects.At(1)->GetDuration(), 1000);
    // The location is stored in the effect itself: vector 0 is the position and vector 1 the
    // orientation.
    EXPECT_EQ(area.effects.At(1)->GetVector(0), place.position);
    EXPECT_EQ(area.effects.At(1)->GetVector(1), place.orientation);
    EXPECT_EQ(elsewhere.effects.Count(), 0);
    // The placed creatures refer to the two local areas by id, so they are removed while those
    // areas still exist.
    objects.Clear();
}

TEST(EffectPredicates, MatchTheirFields)
{
    CGameEffect effect(9);
    effect.SetCreatorId(12);
    // Lies strictly between 500000 and 500100, so it counts as reserved. The loop at the end shows
    // that both bounds themselves are outside, as is the ordinary ability 12.
    effect.SetAbilityId(500050);
    EXPECT_TRUE(EffectHasId(effect, effect.GetId()));
    EXPECT_FALSE(EffectHasId(effect, effect.GetId() + 1));
    EXPECT_TRUE(EffectHasCreator(effect, 12));
    EXPECT_TRUE(EffectHasAbility(effect, 500050));
    EXPECT_TRUE(EffectHasType(effect, 9));
    EXPECT_FALSE(EffectHasType(effect, 8));
    EXPECT_TRUE(EffectHasReservedAbility(effect, 0));
    // Without rules every table cell reads 0.
    EXPECT_TRUE(EffectHasTableValue(effect, 0));
    EXPECT_FALSE(EffectHasTableValue(effect, 1));
    for (int32_t ability : {500000, 500100, 12})
    {
        effect.SetAbilityId(ability);
        EXPECT_FALSE(EffectHasReservedAbility(effect, 0)) << ability;
    }
}
}
}
