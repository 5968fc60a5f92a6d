// Combat effects, effect queries and removal, item and money commands, run through assembled
// scripts on the game machine. Arguments are emitted last first, as compiled code pushes them.
#include "tests/script/commands/CombatItemCommandsSupport.h"
#include "tests/script/commands/CommandsTestSupport.h"
#include "tests/support/ScratchFolder.h"

#include "client/CClientOptions.h"
#include "world/areas/CCArea.h"
#include "world/items/CCItem.h"

#include "script/commands/EngineCommandTable.h"
#include "world/actions/EffectsManager.h"
#include "world/actions/SEffectsHolder.h"
#include "world/objects/CCCreature.h"

#include <cstdlib>
#include <fstream>
#include <limits>

namespace CommandsTest::CombatItemCommandsTestLocal
{
namespace
{
using CombatItemCommands = CommandsFixture;

// These ids belong to the game machine's table. The client machine numbers its commands
// separately: its 19 prints to the log, while 19 here makes an effect.
constexpr int16_t Effect = 19;
constexpr int16_t GetInt = 683;
constexpr int16_t GetFloat = 685;
constexpr int16_t GetString = 689;
constexpr int16_t GetCreator = 612;

// Builds an effect without a creator that no object holds yet. The caller passes it on to
// ApplyEffect, which takes over the ownership.
std::unique_ptr<CGameEffect> MakeEffect(int32_t type, int32_t durationType, int32_t ability = 0)
{
    auto effect = std::make_unique<CGameEffect>(type);
    effect->SetDurationType(durationType);
    effect->SetAbilityId(ability);
    return effect;
}

// The types of the effects in force: a removed effect stays, marked, until the holder's next
// update.
std::vector<int32_t> Types(CCObject& object)
{
    std::vector<int32_t> types;
    // An object may have no effect list, in which case the loop's first test ends it and the
    // result is empty.
    const EffectList* list = object.GetEffectList();
    for (int32_t i = 0; list && i < list->Count(); ++i)
    {
        if (!list->At(i)->IsMarkedInvalid())
            types.push_back(list->At(i)->GetType());
    }
    return types;
}
}

TEST_F(CombatItemCommands, EveryCommandOfTheFamiliesHasItsHandler)
{
    const int16_t ids[] = {635, 780, 525, 526, 691, 715, 695, 134, 672, 185, 827, 315, 681, 682, 655, 727, 761,
                           762, 193, 370, 371, 359, 634, 833, 834, 835, 847, 184, 763, 186, 702, 693, 699, 700,
                           701, 703, 854, 855, 171, 172, 340, 135, 191, 287, 151, 152, 153, 154, 155, 156, 157,
                           818, 817, 356, 286, 303, 304, 358, 375, 377, 784, 305, 812, 391, 349, 350, 379, 380,
                           386, 401, 136, 137, 369, 299, 300, 301, 408, 409, 406, 291, 376, 378, 404, 405, 403,
                           148, 177, 712, 713, 598, 593, 594, 139, 781, 782, 783, 316, 212, 647, 753, 836, 809,
                           383};
    // Guards the table itself, so that an id dropped by accident is noticed. The loop below
    // reports every missing handler in one run, since EXPECT does not stop it.
    ASSERT_EQ(std::size(ids), 103u);
    for (int16_t id : ids)
        EXPECT_NE(commands.GetHandler(id), nullptr) << id;
}

TEST_F(CombatItemCommands, UnresolvedObjectsPushTheirDefaultsAndLeaveTheStackBalanced)
{
    // Id -1 resolves to no object. Each of the thirteen commands must still pop its arguments and
    // push exactly one value; if one pushed none or two, the count below or the position of every
    // later value would be off.
    const auto values = Capture(ScriptAssembler()
                                    .Int(-1).Command(ObjectOf, 1).Command(526, 1)
                                    .Int(-1).Command(ObjectOf, 1).Command(134, 1)
                                    .Int(-1).Command(ObjectOf, 1).Command(827, 1)
                                    .Int(1).Int(-1).Command(ObjectOf, 1).Command(693, 2)
                                    .Int(1).Int(-1).Command(ObjectOf, 1).Command(699, 2)
                                    .Int(-1).Command(ObjectOf, 1).Command(700, 1)
                                    .Int(-1).Command(ObjectOf, 1).Command(358, 1)
                                    .Int(-1).Command(ObjectOf, 1).Int(0).Command(401, 2)
                                    .Int(-1).Command(ObjectOf, 1).Command(404, 1)
                                    .Int(-1).Command(ObjectOf, 1).Command(408, 1)
                                    .Int(0).Int(0).Int(-1).Command(ObjectOf, 1).Command(177, 3)
                                    .Int(0).Int(0).Int(-1).Command(ObjectOf, 1).Command(712, 3)
                                    .Int(0).Int(-1).Command(ObjectOf, 1).Command(316, 2));
    ASSERT_EQ(values.size(), 13u);
    EXPECT_EQ(values[0].i, 0);
    EXPECT_EQ(values[1].f, 0.0f);
    EXPECT_EQ(values[2].i, -1);
    // The defaults differ by command, so a script cannot test for one common failure value: 693
    // answers -0.1, 358 answers 255 and others 0 or -1.
    EXPECT_FLOAT_EQ(values[3].f, -0.1f);
    EXPECT_EQ(values[4].i, -1);
    EXPECT_EQ(values[5].i, -1);
    EXPECT_EQ(values[6].i, 255);
    EXPECT_EQ(values[7].i, -1);
    EXPECT_EQ(values[8].i, -1) << "no player creature either";
    EXPECT_EQ(values[9].i, 0);
    EXPECT_EQ(values[10].i, 0);
    // For an array result the captured i is the number of elements.
    EXPECT_EQ(values[11].i, 0) << "an empty effect array";
    EXPECT_EQ(values[12].i, 0) << "an empty int array";
}

TEST_F(CombatItemCommands, ModifyPropertyStoresPairsOnlyWhileTheyAreListed)
{
    const int32_t caller = TestWorld::Id(objects.Placed());
    ScriptAssembler code;
    // (property, value) pairs emitted last first: (0, 1.5), (0, 2), (5, 3).
    const auto modify = [](ScriptAssembler& a, int16_t id, int32_t p2, int32_t p3) -> ScriptAssembler& {
        // Six arguments in three pairs, with the first pair's property fixed at 0 and the other
        // two given by p2 and p3.
        return a.Float(3.0f).Int(p3).Float(2.0f).Int(p2).Float(1.5f).Int(0).Command(id, 6);
    };
    // The index is the getter's second argument, so it is pushed before the effect is built on top
    // of it. With p2 at 0 the list ends after the first pair, and int 2 stays 0 although p3 is 5.
    modify(code.Int(2), 835, 0, 5).Command(GetInt, 2);
    modify(code.Int(1), 835, 7, 5).Command(GetInt, 2);
    modify(code.Int(2), 847, 7, 5).Command(GetInt, 2);
    // The first pair is kept even though its property is 0; only from the second pair on does a 0
    // end the list.
    modify(code.Int(0), 847, 7, 5).Command(GetFloat, 2);
    modify(code, 847, 0, 0).Command(604, 1);
    // The effect's creator is the object the script runs on, which is why Capture is given caller.
    modify(code, 835, 0, 0).Command(GetCreator, 1);
    const auto values = Capture(code, caller);
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[0].i, 0) << "no third pair without a second";
    EXPECT_EQ(values[1].i, 7);
    EXPECT_EQ(values[2].i, 5);
    EXPECT_EQ(values[3].f, 1.5f);
    EXPECT_EQ(values[4].i, 1058);
    EXPECT_EQ(values[5].i, caller);
}

TEST_F(CombatItemCommands, AreaOfEffectDamageAndImpactEffects)
{
    const int32_t caller = TestWorld::Id(objects.Placed());
    // The leading Int of each group is the index for the getter at its end. The second group
    // leaves out the optional third argument. In the third the float comes first and the ints 10,
    // 20 and 30 follow, so index 1 reads 20.
    const auto values = Capture(ScriptAssembler()
                                    .Int(0).Int(9).String("Aoe_Fire.NCS.ncs", 96).Int(3).Command(634, 3).Command(GetString, 2)
                                    .Int(0).String("x", 96).Int(3).Command(634, 2).Command(GetInt, 2)
                                    .Int(1).Int(30).Int(20).Int(10).Float(4.5f).Command(833, 4).Command(GetInt, 2)
                                    .Int(0).Int(3).Int(2).Int(1).Int(12).Command(ObjectOf, 1).Float(0.5f).Command(834, 5)
                                    .Command(687, 2),
                                caller);
    ASSERT_EQ(values.size(), 4u);
    // The name is lower-cased and loses one ".ncs" only: "Aoe_Fire.NCS.ncs" becomes
    // "aoe_fire.ncs".
    EXPECT_EQ(values[0].s, u"aoe_fire.ncs");
    EXPECT_EQ(values[1].i, 3);
    EXPECT_EQ(values[2].i, 20);
    EXPECT_EQ(values[3].i, 12);
}

TEST_F(CombatItemCommands, EngineSettersIgnoreIndicesAScriptArrayCannotHold)
{
    struct Case
    {
        int32_t index;
        bool stored;
    } cases[] = {{0, true}, {1024, true}, {1025, false}, {-1, false}};
    // The last index that is stored is 1024. The command pushes the effect back in each case, so
    // an ignored index loses the value but not the effect.
    for (const Case& c : cases)
    {
        const auto values = Capture(ScriptAssembler().Int(77).Int(c.index).Int(5).Command(Effect, 1).Command(655, 3));
        ASSERT_EQ(values.size(), 1u);
        ASSERT_TRUE(values[0].effect);
        const auto* list = values[0].effect->GetSecondaryParameters().GetIntList();
        // The list can be null when nothing was stored. The sign has to be tested first, because
        // any size is greater than -1 and the negative index would otherwise pass as stored.
        const bool stored = list && c.index >= 0 && static_cast<int32_t>(list->Size()) > c.index;
        EXPECT_EQ(stored, c.stored) << c.index;
        if (c.stored)
        {
            EXPECT_EQ(values[0].effect->GetSecondaryParameters().GetInt(static_cast<uint32_t>(c.index)), 77);
        }
    }
}

TEST_F(CombatItemCommands, VisualEffectDurationIsTruncatedTowardZero)
{
    struct Case
    {
        float seconds;
        int32_t ms;
    } cases[] = {{2.9999f, 2999}, {-0.0009f, 0}, {-0.5f, -500}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    // Seconds become milliseconds and lose their fraction: 2.9999 gives 2999.9 and then 2999, and
    // -0.0009 gives -0.9 and then 0. A NaN ends as 0 here, unlike the client's property commands,
    // which turn it into INT32_MIN.
    for (const Case& c : cases)
    {
        // A new target for each case, so that its list holds exactly the one effect just applied.
        TestPlacedObject& target = objects.Placed(GameObjectType::Creature);
        // creator, target, visual effect, duration type, seconds, ability: emitted last first.
        Run(ScriptAssembler()
                .Int(44).Float(c.seconds).Int(0x102).Int(31).Int(TestWorld::Id(target)).Command(ObjectOf, 1)
                .Int(-1).Command(ObjectOf, 1).Command(635, 6)
                .Return());
        const EffectList* list = target.GetEffectList();
        ASSERT_TRUE(list);
        ASSERT_EQ(list->Count(), 1);
        const CGameEffect& applied = *list->At(0);
        EXPECT_EQ(applied.GetType(), 4);
        EXPECT_EQ(applied.GetDurationType(), 2) << "the low byte of the duration type";
        EXPECT_EQ(applied.GetInt(0), 31);
        EXPECT_EQ(applied.GetAbilityId(), 44);
        EXPECT_EQ(applied.GetDuration(), c.ms) << c.seconds;
    }
}

TEST_F(CombatItemCommands, RemovingAllEffectsSparesItemInnateProtectedAndReservedEffects)
{
    TestPlacedObject& object = objects.Placed(GameObjectType::Creature);
    // Type 11 is an ordinary effect that removal takes. Types 12 to 14 are spared for their
    // duration types 4, 5 and 6. The last three have duration type 3 and differ in ability id, to
    // probe the edge of the reserved range.
    const auto fill = [&] {
        // Effects removed by the first run stay in the list, marked, so the second run needs a
        // cleared list to start from the same seven.
        object.GetEffectList()->Clear();
        object.ApplyEffect(MakeEffect(11, 2));
        object.ApplyEffect(MakeEffect(12, 4));
        object.ApplyEffect(MakeEffect(13, 5));
        object.ApplyEffect(MakeEffect(14, 6));
        object.ApplyEffect(MakeEffect(15, 3, 500001));
        object.ApplyEffect(MakeEffect(16, 3, 500099));
        object.ApplyEffect(MakeEffect(17, 3, 500100));
    };
    const int32_t id = TestWorld::Id(object);
    fill();
    // With the second argument at 0 the reserved ability ids give no protection, and types 15 to
    // 17 all go.
    Run(ScriptAssembler().Int(0).Int(0).Int(id).Command(ObjectOf, 1).Command(594, 3).Return());
    EXPECT_EQ(Types(object), (std::vector<int32_t>{12, 13, 14}));
    fill();
    // With the second argument at 1, abilities 500001 and 500099 are spared and 500100 is the
    // first id past the range, so type 17 still goes.
    Run(ScriptAssembler().Int(0).Int(1).Int(id).Command(ObjectOf, 1).Command(594, 3).Return());
    EXPECT_EQ(Types(object), (std::vector<int32_t>{12, 13, 14, 15, 16}));
}

TEST_F(CombatItemCommands, RemovingByParametersCombinesTheGivenFilters)
{
    TestPlacedObject& object = objects.Placed(GameObjectType::Creature);
    const int32_t id = TestWorld::Id(object);
    // Duration type 5 makes this one irremovable, so it must survive even the call without
    // filters. The other three cover both ways in which a filter can match only half: the right
    // type with the wrong ability, and the reverse.
    object.ApplyEffect(MakeEffect(21, 5));
    object.ApplyEffect(MakeEffect(22, 2, 7));
    object.ApplyEffect(MakeEffect(23, 2, 8));
    object.ApplyEffect(MakeEffect(22, 2, 8));

    // Type 22 and ability 8 together select only the last effect.
    Run(ScriptAssembler().Int(-1).Command(ObjectOf, 1).Int(8).Int(22).Int(id).Command(ObjectOf, 1).Command(593, 4).Return());
    // The 22 that is left is the one with ability 7. The unresolved creator in the call means any
    // creator.
    EXPECT_EQ(Types(object), (std::vector<int32_t>{21, 22, 23}));
    // Type 0 and ability 0 match any: every removable effect goes.
    Run(ScriptAssembler().Int(-1).Command(ObjectOf, 1).Int(0).Int(0).Int(id).Command(ObjectOf, 1).Command(593, 4).Return());
    EXPECT_EQ(Types(object), (std::vector<int32_t>{21}));
}

TEST_F(CombatItemCommands, QueriesFindValidEffectsAndPushCopies)
{
    TestPlacedObject& object = objects.Placed(GameObjectType::Creature);
    const int32_t id = TestWorld::Id(object);
    // Returns -1 when the command left nothing, so a missing result cannot pass for the answer 0.
    const auto has = [&](int32_t type, int32_t ability) {
        const auto v = Capture(ScriptAssembler().Int(ability).Int(type).Int(id).Command(ObjectOf, 1).Command(177, 3));
        return v.empty() ? -1 : v[0].i;
    };
    EXPECT_EQ(has(0, 0), 0);
    object.ApplyEffect(MakeEffect(31, 2, 4));
    // Marks the effect as a removal does: it remains in the list, but queries have to pass over
    // it.
    object.GetEffectList()->At(0)->SetMarkedInvalid(true);
    EXPECT_EQ(has(0, 0), 0) << "an invalid effect is not found";
    object.ApplyEffect(MakeEffect(32, 2, 4));
    EXPECT_EQ(has(0, -1), 1) << "ability -1 counts as any";
    EXPECT_EQ(has(32, 4), 1);
    // Type 31 is present only as the invalid effect, so even a query for any ability misses it.
    EXPECT_EQ(has(31, 0), 0);

    const auto values = Capture(ScriptAssembler().Int(0).Int(0).Int(id).Command(ObjectOf, 1).Command(712, 3));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].i, 1);
    // The array owned copies, and destroying it must not touch the object. Both effects are still
    // there, the invalid one included, since Count does not leave out marked entries.
    EXPECT_EQ(object.GetEffectList()->Count(), 2) << "releasing the copies left the holder's effects";
}

TEST_F(CombatItemCommands, SplitStringDropsEmptyPieces)
{
    // The commas at both ends and the doubled one would give empty pieces; only "a" and "b" count.
    // An empty text gives an empty array, not one empty piece.
    const auto values = Capture(ScriptAssembler().String(",a,,b,").Command(383, 1).String("").Command(383, 1));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].i, 2);
    EXPECT_EQ(values[1].i, 0);
}

TEST_F(CombatItemCommands, OnlyTheOnlineSectionIsReadableAndNeverTheToken)
{
    // The section is the first argument and the key the second. The section name must match in
    // case, so "onlineoptions" is refused, whereas the token's key is refused in lower case too. A
    // permitted key without a file behind it gives an empty text, which a script can tell from the
    // refusal.
    const auto values = Capture(ScriptAssembler()
                                    .String("Key").String("onlineoptions").Command(809, 2)
                                    .String("Key").String("Graphics").Command(809, 2)
                                    .String("carvelonlineloginauthenticationtoken").String("OnlineOptions").Command(809, 2)
                                    .String("Key").String("OnlineOptions").Command(809, 2));
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0].s, u"Access Denied");
    EXPECT_EQ(values[1].s, u"Access Denied");
    EXPECT_EQ(values[2].s, u"Access Denied");
    EXPECT_EQ(values[3].s, u"") << "no options file";
}

namespace
{
// Emits code that builds an object array on the script stack, starting from an empty one, so an
// empty ids list is valid and leaves just that.
ScriptAssembler& ObjectArray(ScriptAssembler& code, const std::vector<int32_t>& ids)
{
    code.Default(TypeArrayObject);
    // With object and index pushed, the array lies 12 bytes below the top, each cell taking 4. The
    // store uses up the index, and MoveStackTop drops the remaining object, so the array is on top
    // again and the same offset fits the next turn.
    for (size_t i = 0; i < ids.size(); ++i)
        code.Int(ids[i]).Command(ObjectOf, 1).Int(static_cast<int32_t>(i)).Element(STORE_ELEMENT_TOP, -12).MoveStackTop(-4);
    return code;
}

// LoadCutscene(cutscene, -, -, names, replacements, -) with the names split from one text.
ScriptAssembler LoadCutscene(const std::string& names, const std::vector<int32_t>& replacements)
{
    ScriptAssembler code;
    code.Int(0);
    ObjectArray(code, replacements);
    // The names array is made by running the split command in place, so its result already sits
    // where the fourth argument belongs. Cutscene "intro" is pushed last because it is the first
    // argument.
    code.String(names).Command(383, 1).Int(0).Int(-1).Command(ObjectOf, 1).String("intro", 96).Command(647, 6);
    return code;
}
}

TEST_F(CombatItemCommands, ACutsceneBindsOnlyTheActorsBothArraysName)
{
    CutscenesDouble cutscenes;
    // Names and objects are paired by position up to the shorter array, so 23 and 24 have no name
    // and are dropped. An unresolved object within that length is still bound, as -1.
    ASSERT_EQ(Run(LoadCutscene("guard,captain", {21, -1, 23, 24}).Return()), 1);
    EXPECT_EQ(cutscenes.modeRequests, 1);
    EXPECT_EQ(cutscenes.bindings,
              (std::vector<std::pair<std::string, int32_t>>{{"guard", 21}, {"captain", -1}}));

    cutscenes.bindings.clear();
    ASSERT_EQ(Run(LoadCutscene("guard,captain,priest", {21}).Return()), 1);
    EXPECT_EQ(cutscenes.bindings, (std::vector<std::pair<std::string, int32_t>>{{"guard", 21}}))
        << "names past the objects stay unbound";

    // modeRequests is not reset between the runs: the two cutscenes that loaded account for the 2
    // below, and this one must not add to it.
    cutscenes.loads = false;
    cutscenes.bindings.clear();
    ASSERT_EQ(Run(LoadCutscene("guard", {21}).Return()), 1);
    EXPECT_EQ(cutscenes.modeRequests, 2) << "a cutscene that does not load requests nothing";
    EXPECT_TRUE(cutscenes.bindings.empty());
}

TEST_F(CombatItemCommands, WithCutscenesDisabledTheSkipScriptRunsInstead)
{
    CutscenesDouble cutscenes;
    cutscenes.disabled = true;
    // The double hands this name out from Load, so the cutscene is loaded even when it will not be
    // played.
    cutscenes.skipScript = u"skip";
    ScriptAssembler skip;
    // Leaves a mark that only this script can make; the 42 in commands.captured proves that it
    // ran.
    skip.Int(42).Command(TestCommands::CaptureId, 0).Return();
    folder.Add("skip.ncs", skip.File());
    ASSERT_EQ(Run(LoadCutscene("guard", {21}).Return()), 1);
    EXPECT_EQ(cutscenes.modeRequests, 0);
    EXPECT_TRUE(cutscenes.bindings.empty());
    ASSERT_EQ(commands.captured.size(), 1u);
    EXPECT_EQ(commands.captured[0].i, 42);
}

TEST_F(CombatItemCommands, ItemVisualEffectsArePendingUntilTheItemHasAPossessor)
{
    // The item is created with the invalid id and is given one of its own, which the script needs
    // to reach it; the test remains its owner.
    auto loose = std::make_unique<CCItem>(InvalidObjectId);
    const int32_t id = static_cast<int32_t>(loose->GetId());
    ScriptAssembler code;
    code.Int(7).Int(id).Command(ObjectOf, 1).Command(780, 2);
    // Command 781 lists the effects in force, and a pending one is not among them.
    code.Int(id).Command(ObjectOf, 1).Command(781, 1);
    const auto pending = Capture(code);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].i, 0) << "nothing applied yet";
    ASSERT_EQ(loose->GetPendingVisualEffects().size(), 1u);
    EXPECT_EQ(loose->GetPendingVisualEffects()[0]->GetInt(0), 7);

    // With a possessor set, new visual effects go straight into the effect list. The pending 7
    // does not follow by itself: the count below is 2, for 8 and 9 alone.
    loose->SetPossessorId(5);
    ScriptAssembler held;
    held.Int(8).Int(id).Command(ObjectOf, 1).Command(780, 2);
    held.Int(9).Int(id).Command(ObjectOf, 1).Command(780, 2);
    held.Int(id).Command(ObjectOf, 1).Command(781, 1);
    const auto applied = Capture(held);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].i, 2);
    // Effects are removed by their own id, not by the visual effect's number, so the id of the
    // first one has to be read from the list.
    const int32_t first = loose->GetEffectList()->At(0)->GetId();
    ASSERT_EQ(Run(ScriptAssembler().Int(first).Int(id).Command(ObjectOf, 1).Command(782, 2).Return()), 1);
    // The effect leaves the list at once here, and is not merely marked as on the creatures above.
    EXPECT_EQ(loose->GetEffectList()->Count(), 1);
    EXPECT_EQ(loose->GetEffectList()->At(0)->GetInt(0), 9);
    ASSERT_EQ(Run(ScriptAssembler().Int(id).Command(ObjectOf, 1).Command(783, 1).Return()), 1);
    EXPECT_EQ(loose->GetEffectList()->Count(), 0);
    // The removing state has to be over once the command returns.
    EXPECT_FALSE(loose->IsRemovingVisualEffects());
}

TEST_F(CombatItemCommands, EffectsByCreatorAreFoundAndRemovedOverTheCreatorsArea)
{
    CCArea area(YDBase::YDString(u"test_area"), InvalidObjectId);
    ASSERT_NE(area.GetId(), InvalidObjectId);
    const int32_t areaId = static_cast<int32_t>(area.GetId());
    TestPlacedObject& creator = objects.Placed(GameObjectType::Creature, areaId);
    TestPlacedObject& near = objects.Placed(GameObjectType::Creature, areaId);
    TestPlacedObject& elsewhere = objects.Placed(GameObjectType::Creature);
    // Being placed with the area's id is not enough; the commands search the objects registered
    // with the area. elsewhere is left out so that its matching effect can show the limit of the
    // search.
    area.AddObject(creator.GetId(), false);
    area.AddObject(near.GetId(), false);
    // The objects are the fixture's: they leave the area before it goes, as an area destroys
    // what still stands in it.
    struct Leave
    {
        // This guard is declared after area and so is destroyed before it, also when a failed
        // assertion returns early.
        CCArea& area;
        std::vector<ObjectId> ids;
        ~Leave()
        {
            for (const ObjectId id : ids)
                area.RemoveObject(id);
        }
    } leave{area, {creator.GetId(), near.GetId()}};
    const auto give = [&](TestPlacedObject& holder, int32_t type, int32_t ability, int32_t durationType) {
        auto effect = std::make_unique<CGameEffect>(type);
        effect->SetCreatorId(creator.GetId());
        effect->SetAbilityId(ability);
        effect->SetDurationType(durationType);
        holder.ApplyEffect(std::move(effect));
    };
    give(near, 9, 3, 2);
    give(near, 9, 4, 4);
    give(creator, 8, 3, 2);
    give(elsewhere, 9, 3, 2);
    // Has no creator set, so neither the queries nor the removal may count it as this creator's.
    near.ApplyEffect(std::make_unique<CGameEffect>(9));
    const int32_t c = TestWorld::Id(creator);
    // Command 713 takes the ability before the type, the opposite of command 177. The second query
    // asks for ability 3 and type 9, which fits one effect on near. The first, with both at 0,
    // finds two on near and one on the creator itself.
    const auto values = Capture(ScriptAssembler()
                                    .Int(0).Int(0).Int(c).Command(ObjectOf, 1).Command(713, 3)
                                    .Int(9).Int(3).Int(c).Command(ObjectOf, 1).Command(713, 3)
                                    .Int(3).Int(-1).Command(ObjectOf, 1).Command(713, 2));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].i, 3) << "the area's objects only";
    EXPECT_EQ(values[1].i, 1);
    EXPECT_EQ(values[2].i, 0) << "an unresolved creator";

    // Removal spares the equipped effect and the effects of other creators and areas.
    ASSERT_EQ(Run(ScriptAssembler().Int(0).Int(c).Command(ObjectOf, 1).Command(139, 2).Return()), 1);
    // What stays on near is the effect with duration type 4 and the one without a creator.
    EXPECT_EQ(Types(near).size(), 2u);
    EXPECT_EQ(Types(creator).size(), 0u);
    EXPECT_EQ(Types(elsewhere).size(), 1u);
}

TEST_F(CombatItemCommands, OnlineOptionsAreReadFromTheOptionsFile)
{
    // The options file is located through the two variables set below, so both point into a
    // scratch folder and the user's own settings are neither read nor changed.
    QmTest::ScratchFolder scratch;
    ::setenv("XDG_DOCUMENTS_DIR", (scratch / "docs").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    const std::string settings = scratch / "docs/Kadrith/Quellmoor/Settings";
    ASSERT_EQ(std::system(("mkdir -p '" + settings + "'").c_str()), 0);
    const std::string ini = settings + "/Quellmoor.ini";
    // The file as another program's ini writer leaves it: "key = value" lines.
    const std::string writer = "import configparser, sys\n"
                               "c = configparser.ConfigParser()\n"
                               "c.optionxform = str\n"
                               "c['OnlineOptions'] = {'Short': 'value', 'Max': 'a' * 253, 'TooLong': 'b' * 254,\n"
                               "                      'Empty': '(UNASSIGNED)',\n"
                               "                      'CarvelOnlineLoginAuthenticationToken': 'secret'}\n"
                               "with open(sys.argv[1], 'w') as f:\n"
                               "    c.write(f)\n";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before python3 reads it. Inside it, optionxform = str keeps the capitals of the keys, which
    // configparser would otherwise turn to lower case.
    std::ofstream(scratch / "write.py") << writer;
    // A failure here skips the test, and since the skip returns at once, the variables have to be
    // unset on this path as well.
    if (std::system(("python3 '" + (scratch / "write.py") + "' '" + ini + "' 2>/dev/null").c_str()) != 0)
    {
        ::unsetenv("XDG_DOCUMENTS_DIR");
        ::unsetenv("XDG_CONFIG_HOME");
        GTEST_SKIP() << "python3 with configparser is not available";
    }
    // Has to come after the variables are set and the file is written, because the options are
    // read from there.
    CreateClientOptions();
    ScriptAssembler code;
    for (const char* key : {"Short", "Max", "TooLong", "Empty", "Missing", "CarvelOnlineLoginAuthenticationToken"})
        code.String(key).String("OnlineOptions").Command(809, 2);
    const auto values = Capture(code);
    // Options and variables are cleared before the assertions, so a failing one cannot leave them
    // to other tests, such as the one above that expects no options file.
    DeleteClientOptions();
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[0].s, u"value");
    // 253 characters is the longest value delivered. One more gives an empty text, not a shortened
    // one, and a script sees the same empty text for "(UNASSIGNED)" and for a missing key.
    EXPECT_EQ(values[1].s, std::u16string(253, u'a'));
    EXPECT_EQ(values[2].s, u"") << "254 characters are never delivered";
    EXPECT_EQ(values[3].s, u"");
    EXPECT_EQ(values[4].s, u"");
    // The file does hold a value for this key, so the refusal does not depend on the key being
    // absent.
    EXPECT_EQ(values[5].s, u"Access Denied");
}
}
