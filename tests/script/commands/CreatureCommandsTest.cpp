// The engine commands on a creature's rules data, abilities, tactics and look, run from assembled
// scripts through the game machine against a real creature whose properties, stats services and
// party are doubles.
#include "CreatureCommandsSupport.h"
#include "world/items/CCAreaOfEffectObject.h"
#include "world/objects/creature/Appearance.h"
#include "base/hash/Crc32.h"
#include "tests/world/objects/ItemRulesFake.h"

#include "script/commands/EngineCommandTable.h"

#include <cmath>
#include <limits>

namespace CreatureCommandsTestLocal
{
using namespace CommandsTest;
using namespace CreatureCommandsTest;

namespace
{
// The numbers are slots in the engine's command table and decide what runs; the names are local to
// this test. All four groups together hold 49 ids, the number the first test expects to have
// covered, so an id added here needs a row there and a new count.
constexpr int16_t GetStamina = 238, SetStamina = 239, GetMaxStamina = 240, SetMaxStamina = 241, GetMana = 242,
                  SetMana = 243, GetMaxMana = 244, SetMaxMana = 245, GetAttribute = 248, GetProperty = 738,
                  GetPropertyType = 739, SetProperty = 740, UpdateProperty = 741;
constexpr int16_t SetClassRank = 325, GetClassRank = 623, SetCanLevelUp = 760, GetCanLevelUp = 633,
                  GetMaxLevel = 840, SetRank = 766, GetRank = 183, InitHeartbeat = 342, EndHeartbeat = 343,
                  GetIsHumanoid = 363, IsMoving = 388, SetSoundSet = 182, PlaySoundSet = 479, BackgroundIndex = 637;
constexpr int16_t GetHasAbility = 252, AddAbility = 253, RemoveAbility = 254, SetModal = 725, IsModalActive = 726,
                  ClearAbilityList = 320, SetCooldown = 194, GetCooldown = 195, SetQuickSlot = 748,
                  GetQuickSlot = 330, SetAutoLevelUp = 385, GetAutoLevelUp = 384, CanUseConditioned = 819,
                  GetAbilityList = 859, AbilitiesDueToAOEs = 389, ConditionedAbilities = 816;
constexpr int16_t GetNumTactics = 772, SetNumTactics = 773, GetAppearanceType = 150, SetAppearanceType = 178,
                  GetGore = 719, SetGore = 720;

// O() turns -1 into the object constant for none, while any other id is pushed as an int and
// converted by the ObjectOf command. A call with None therefore depends on no helper command.
constexpr int32_t None = -1;
}

// Every command of the family, called on an object that does not resolve: it takes its
// arguments, pushes its type and default or nothing, and the script runs on.
TEST_F(CreatureCommands, UnresolvedCreaturesGiveEveryCommandsDefault)
{
    enum Result
    {
        // The command leaves the stack empty, which is checked differently from a value of 0.
        Nothing,
        Integer,
        Real,
        IntArray
    };
    // One call and what it must leave. The value is a float for both number kinds and is cast back
    // for Integer, which is exact for the 0 and -1 used here. Rows of kind Nothing and IntArray
    // don't read it.
    struct Case
    {
        int16_t id;
        std::vector<Arg> args;
        Result result;
        float value;
    };
    // One pushing function serves all rows, since it holds just the id and each call appends to
    // the assembler it is given.
    const auto o = O(None);
    // A command with optional arguments has one row for each argument count, such as GetCooldown
    // with and without the item text. The defaults differ by command: property values give -1,
    // while GetPropertyType and most flags and counts give 0.
    const Case cases[] = {
        {GetStamina, {o}, Integer, -1}, {SetStamina, {o, I(5)}, Nothing, 0},
        {GetMaxStamina, {o}, Integer, -1}, {SetMaxStamina, {o, I(5)}, Nothing, 0},
        {GetMana, {o}, Integer, -1}, {SetMana, {o, I(5)}, Nothing, 0},
        {GetMaxMana, {o}, Integer, -1}, {SetMaxMana, {o, I(5)}, Nothing, 0},
        {GetAttribute, {o, I(1), I(1)}, Integer, -1}, {GetProperty, {o, I(1), I(1)}, Real, -1},
        {GetPropertyType, {o, I(1)}, Integer, 0}, {SetProperty, {o, I(1), F(2), I(1)}, Nothing, 0},
        {UpdateProperty, {o, I(1), F(2), I(3)}, Nothing, 0}, {SetClassRank, {o, I(1), I(2)}, Nothing, 0},
        {GetClassRank, {o, I(1)}, Integer, 0}, {SetCanLevelUp, {o}, Nothing, 0},
        {SetCanLevelUp, {o, I(1)}, Nothing, 0}, {GetCanLevelUp, {o}, Integer, 0},
        {GetMaxLevel, {}, Integer, 0}, {SetRank, {o, I(3)}, Nothing, 0}, {GetRank, {o}, Integer, 0},
        {InitHeartbeat, {o, F(2)}, Nothing, 0}, {EndHeartbeat, {o}, Nothing, 0},
        {GetIsHumanoid, {o}, Integer, 0}, {IsMoving, {o}, Integer, 0}, {SetSoundSet, {o, S("ss")}, Nothing, 0},
        {PlaySoundSet, {o, I(1)}, Nothing, 0}, {PlaySoundSet, {o, I(1), F(0.5f)}, Nothing, 0},
        {BackgroundIndex, {o}, Integer, -1}, {GetHasAbility, {o, I(5)}, Integer, 0},
        {GetHasAbility, {o, I(5), I(1)}, Integer, 0}, {AddAbility, {o, I(5), I(1)}, Nothing, 0},
        {RemoveAbility, {o, I(5)}, Nothing, 0}, {SetModal, {o, I(5), I(1)}, Nothing, 0},
        {IsModalActive, {o, I(5)}, Integer, 0}, {ClearAbilityList, {o}, Nothing, 0},
        {ClearAbilityList, {o, I(2)}, Nothing, 0}, {SetCooldown, {o, I(5), F(3)}, Nothing, 0},
        {SetCooldown, {o, I(5), F(3), S("it")}, Nothing, 0}, {GetCooldown, {o, I(5)}, Real, 0},
        {GetCooldown, {o, I(5), S("it")}, Real, 0}, {SetQuickSlot, {o, I(1), I(5)}, Nothing, 0},
        {SetQuickSlot, {o, I(1), I(5), S("it")}, Nothing, 0}, {GetQuickSlot, {o, I(1)}, Integer, 0},
        {SetAutoLevelUp, {o, I(1)}, Nothing, 0}, {GetAutoLevelUp, {o}, Integer, 0},
        {CanUseConditioned, {o, I(5), I(1)}, Integer, 0}, {GetAbilityList, {o, I(0), I(0)}, IntArray, 0},
        {AbilitiesDueToAOEs, {o}, IntArray, 0}, {ConditionedAbilities, {o, I(1)}, IntArray, 0},
        {GetNumTactics, {o}, Integer, 0}, {SetNumTactics, {o, I(4)}, Nothing, 0},
        {SetNumTactics, {o, I(4), I(1)}, Nothing, 0}, {GetAppearanceType, {o}, Integer, -1},
        {SetAppearanceType, {o, I(3)}, Nothing, 0}, {SetAppearanceType, {o, I(3), I(1)}, Nothing, 0},
        {GetGore, {o}, Real, 0}, {SetGore, {o, F(0.5f)}, Nothing, 0},
    };
    // A set, because ids with optional arguments occur in more than one row.
    std::set<int16_t> covered;
    for (const Case& c : cases)
    {
        covered.insert(c.id);
        const auto v = Do(c.id, c.args);
        if (c.result == Nothing)
        {
            EXPECT_TRUE(v.empty()) << c.id;
            // Do() returns an empty list both when nothing was left and when the script failed.
            // Set() runs the same call again and also demands that the script ran through, which
            // tells the two apart.
            EXPECT_TRUE(Set(c.id, c.args)) << c.id;
            continue;
        }
        // Must be fatal, because v[0] is read right after it.
        ASSERT_EQ(v.size(), 1u) << c.id;
        switch (c.result)
        {
        case Integer:
            EXPECT_EQ(v[0].type, TypeInt) << c.id;
            EXPECT_EQ(v[0].i, static_cast<int32_t>(c.value)) << c.id;
            break;
        case Real:
            EXPECT_EQ(v[0].type, TypeFloat) << c.id;
            EXPECT_EQ(v[0].f, c.value) << c.id;
            break;
        default:
            EXPECT_EQ(v[0].type, TypeArrayInt) << c.id;
            // For arrays the capture command stores the element count in i, so 0 means an empty
            // array and not a null element.
            EXPECT_EQ(v[0].i, 0) << c.id;
            break;
        }
    }
    // Fails when a command loses its last row, which the loop alone would not notice.
    EXPECT_EQ(covered.size(), 49u);

    // Each of them runs its own handler, which stops at the first argument that is not there.
    for (int16_t id : covered)
    {
        ASSERT_NE(commands.GetHandler(id), nullptr) << id;
        // GetMaxLevel takes no arguments, so an empty stack can't make it fail.
        if (id != GetMaxLevel)
        {
            // The count of 3 is a bare claim: nothing was pushed, so the first pop has to fail
            // whatever number of arguments the command really takes.
            EXPECT_EQ(commands.RunCommand(id, 3), CVirtualMachineCommands::ErrorPop) << id;
        }
        // Each id has to start from an empty stack, or a leftover value could satisfy the next
        // command's first pop.
        machine->GetStack().ClearStack();
    }
}

// Both pairs of commands work on property 8, so a value written through one name must be readable
// through the other.
TEST_F(CreatureCommands, StaminaAndManaAreOneTruncatedDepletableProperty)
{
    TestCreature hero;
    // Eight own properties: 0 to 7, so property 8 is missing.
    hero.Slots(8);
    const int32_t id = hero.Id();
    // A creature that resolves but lacks the property reads 0, unlike an unresolved one, which
    // reads -1.
    EXPECT_EQ(Int(GetStamina, {O(id)}), 0);
    EXPECT_EQ(Int(GetMaxStamina, {O(id)}), 0);
    // Cleared first, so that a dirty set afterwards can only come from the command.
    hero.Properties().SetDirty(false);
    EXPECT_TRUE(Set(SetStamina, {O(id), I(5)}));
    EXPECT_TRUE(hero.Properties().IsDirty()) << "a missing property still marks the set";

    // Base 20 and modifier 0.5 make a total of 20.5, which is also the ceiling for the current
    // value.
    Property& stamina = hero.Give(8, 3, 20.0f, 7.9f, 0.5f);
    struct Case
    {
        float current;
        int32_t reported;
    };
    // Conversion cuts toward zero: 7.9 gives 7 and -0.5 gives 0, where rounding down would give
    // -1. C++ defines no int for a NaN, so the INT32_MIN row pins the result the commands must
    // give.
    for (const Case c : {Case{7.9f, 7}, Case{-0.5f, 0}, Case{20.5f, 20}, Case{std::nanf(""), INT32_MIN}})
    {
        // Written straight to the field, since going through the command would clamp -0.5 to the
        // valid range before it could be read.
        stamina.current = c.current;
        EXPECT_EQ(Int(GetStamina, {O(id)}), c.reported) << c.current;
        EXPECT_EQ(Int(GetMana, {O(id)}), c.reported) << c.current;
    }
    EXPECT_EQ(Int(GetMaxMana, {O(id)}), 20) << "the total: base plus modifier, truncated";

    // Setting clamps through the property; the maximum is the base.
    EXPECT_TRUE(Set(SetMana, {O(id), I(50)}));
    // The limit is the total of 20.5 and not the base of 20, and the fraction stays in the stored
    // value although the readers report 20.
    EXPECT_EQ(stamina.current, 20.5f);
    EXPECT_TRUE(Set(SetStamina, {O(id), I(3)}));
    EXPECT_EQ(Int(GetMana, {O(id)}), 3);
    EXPECT_TRUE(Set(SetMaxStamina, {O(id), I(40)}));
    // The maximum setters write the base and don't subtract the modifier, so the total is now
    // 40.5.
    EXPECT_EQ(stamina.base, 40.0f);
    EXPECT_TRUE(Set(SetMaxMana, {O(id), I(30)}));
    // Base 30 plus modifier 0.5 is 30.5, reported as 30.
    EXPECT_EQ(Int(GetMaxStamina, {O(id)}), 30);
}

// The last argument of the readers selects the part: 1 total, 2 base, 3 current, 4 modifier.
// GetProperty returns it as a float and GetAttribute returns the same number truncated.
TEST_F(CreatureCommands, PropertyReadersByKindAndIdRange)
{
    TestCreature hero;
    const int32_t id = hero.Id();
    // Four different results, total 12.5, base 10, current 4 and modifier 2.5, so a reader that
    // picks the wrong part can't pass by chance.
    hero.Give(1, 1, 10.0f, 4.0f, 2.5f);
    hero.Give(1500, 2, 7.0f, 1.0f);
    hero.Give(2500, 4, 9.0f);
    struct Case
    {
        int32_t property;
        int32_t kind;
        float value;
    };
    // An unknown part (0 or 5) of an existing property gives -1, whereas a property that is not
    // there (3 or -4) gives 0. A caller can tell a bad selector from a missing property this way.
    const Case cases[] = {
        {1, 1, 12.5f}, {1, 2, 10.0f}, {1, 3, 4.0f}, {1, 4, 2.5f}, {1, 5, -1.0f}, {1, 0, -1.0f},
        {1500, 1, 7.0f}, {1500, 3, 1.0f}, {2500, 2, 9.0f}, {3, 1, 0.0f}, {-4, 2, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Float(GetProperty, {O(id), I(c.property), I(c.kind)}), c.value) << c.property << "/" << c.kind;
        // The cast repeats what the command has to do: 12.5 becomes 12 and 2.5 becomes 2.
        EXPECT_EQ(Int(GetAttribute, {O(id), I(c.property), I(c.kind)}), static_cast<int32_t>(c.value));
    }
    // The type is the kind the property was placed with. Ids 3 and 1999 have no property and give
    // 0, the same as an unresolved creature.
    for (const auto& [property, kind] : {std::pair{1, 1}, {1500, 2}, {2500, 4}, {3, 0}, {1999, 0}})
        EXPECT_EQ(Int(GetPropertyType, {O(id), I(property)}), kind) << property;
}

// The selector is the one the readers use, but writing differs: a total can't be stored, so 1
// means the base here just as 2 does.
TEST_F(CreatureCommands, PropertyWritesByKind)
{
    TestCreature hero;
    const int32_t id = hero.Id();
    Property& strength = hero.Give(2, 1, 10.0f, 5.0f);
    // The two rounds write 13 and 14, so the second can't pass on the value left by the first.
    for (int32_t kind : {1, 2})
    {
        EXPECT_TRUE(Set(SetProperty, {O(id), I(2), F(12.0f + static_cast<float>(kind)), I(kind)}));
        EXPECT_EQ(strength.base, 12.0f + static_cast<float>(kind));
    }
    EXPECT_TRUE(Set(SetProperty, {O(id), I(2), F(6.0f), I(3)}));
    EXPECT_EQ(strength.current, 6.0f);
    // Sets the modifier to 1.5. This is checked at the end of the test, where a delta of -1 must
    // leave 0.5.
    EXPECT_TRUE(Set(SetProperty, {O(id), I(2), F(1.5f), I(4)}));
    // An unknown part writes nothing, yet the script still runs through.
    EXPECT_TRUE(Set(SetProperty, {O(id), I(2), F(99.0f), I(7)}));
    EXPECT_EQ(strength.base, 14.0f);

    // A delta moves the current value or the modifier only.
    EXPECT_TRUE(Set(UpdateProperty, {O(id), I(2), F(2.0f), I(3)}));
    // 6 from the earlier write plus 2, well below the total, so no clamping is involved.
    EXPECT_EQ(strength.current, 8.0f);
    // Deltas on the total and the base are accepted and ignored, although SetProperty takes both
    // selectors. The base must still be 14 after the two calls.
    EXPECT_TRUE(Set(UpdateProperty, {O(id), I(2), F(3.0f), I(1)}));
    EXPECT_TRUE(Set(UpdateProperty, {O(id), I(2), F(3.0f), I(2)}));
    EXPECT_EQ(strength.base, 14.0f);
    EXPECT_TRUE(Set(UpdateProperty, {O(id), I(2), F(-1.0f), I(4)}));
    EXPECT_EQ(strength.modifier, 0.5f);
}

TEST_F(CreatureCommands, ClassRanksRankHeartbeatAndMovement)
{
    TestCreature hero;
    const int32_t id = hero.Id();
    EXPECT_TRUE(Set(SetClassRank, {O(id), I(4), I(2)}));
    EXPECT_EQ(Int(GetClassRank, {O(id), I(4)}), 2);
    EXPECT_TRUE(Set(SetClassRank, {O(id), I(4), I(3)}));
    // A second rank for the same class replaces the first instead of adding another entry.
    EXPECT_EQ(hero.creature->GetClassRanks().Size(), 1);
    EXPECT_EQ(Int(GetClassRank, {O(id), I(4)}), 3);
    EXPECT_TRUE(Set(SetClassRank, {O(id), I(9), I(0)}));
    EXPECT_EQ(hero.creature->GetClassRanks().Size(), 1) << "rank 0 of a missing class adds nothing";
    // Rank 0 removes the entry, so the list shrinks and the reader falls back to 0 for the class.
    EXPECT_TRUE(Set(SetClassRank, {O(id), I(4), I(0)}));
    EXPECT_EQ(hero.creature->GetClassRanks().Size(), 0);
    EXPECT_EQ(Int(GetClassRank, {O(id), I(4)}), 0);

    EXPECT_TRUE(Set(SetRank, {O(id), I(5)}));
    EXPECT_EQ(Int(GetRank, {O(id)}), 5);

    EXPECT_TRUE(Set(InitHeartbeat, {O(id), F(2.5f)}));
    EXPECT_EQ(hero.creature->GetHeartbeatInterval(), 2.5f);
    EXPECT_TRUE(Set(EndHeartbeat, {O(id)}));
    // Ending the heartbeat is stored as an interval of 0.
    EXPECT_EQ(hero.creature->GetHeartbeatInterval(), 0.0f);

    EXPECT_EQ(Int(IsMoving, {O(id)}), 0);
    // Set on the movement controller itself, because none of the commands tested here starts a
    // movement.
    hero.creature->GetMovementController().SetInMotion(true);
    EXPECT_EQ(Int(IsMoving, {O(id)}), 1);
}

TEST_F(CreatureCommands, LevelUpStateFollowsThePointsToSpend)
{
    TestCreature hero;
    const int32_t id = hero.Id();
    party.inParty.insert(hero.creature->GetId());
    // Properties 34, 35 and 36 hold the points still to be spent. All start at 0, so the creature
    // has nothing to level up with.
    hero.Give(34, 1, 0.0f);
    Property& talents = hero.Give(35, 1, 0.0f);
    hero.Give(36, 1, 0.0f);

    EXPECT_TRUE(Set(SetCanLevelUp, {O(id), I(0)}));
    EXPECT_EQ(Int(GetCanLevelUp, {O(id)}), 0);
    EXPECT_TRUE(party.told.empty()) << "no change, nothing told";

    talents.base = 2.0f;
    // No flag is passed: the state is worked out from the points, and the 2 in property 35 are
    // enough to turn it on.
    EXPECT_TRUE(Set(SetCanLevelUp, {O(id)}));
    EXPECT_EQ(Int(GetCanLevelUp, {O(id)}), 1);
    // The state is already on, so this call must not tell the party a second time.
    EXPECT_TRUE(Set(SetCanLevelUp, {O(id)}));
    talents.base = 0.0f;
    // The creature leaves the party before its state drops, and the change to false must be told
    // all the same.
    party.inParty.clear();
    EXPECT_TRUE(Set(SetCanLevelUp, {O(id)}));
    EXPECT_EQ(Int(GetCanLevelUp, {O(id)}), 0);
    // Four calls, but two changes of state, so two messages.
    const std::vector<std::pair<ObjectId, bool>> told{{hero.creature->GetId(), true}, {hero.creature->GetId(), false}};
    EXPECT_EQ(party.told, told);

    stats.maxLevel = 18;
    EXPECT_EQ(Int(GetMaxLevel, {}), 18);
}

TEST_F(CreatureCommands, SoundSetsPlayOnThePreviewCopyWhileItIsShown)
{
    TestCreature hero, copy;
    const int32_t id = hero.Id();
    EXPECT_TRUE(Set(SetSoundSet, {O(id), S("ss_brave")}));
    EXPECT_TRUE(Set(PlaySoundSet, {O(id), I(4)}));
    // The sound has to go to the copy from here on, although the script still names the hero.
    stats.preview = copy.creature.get();
    EXPECT_TRUE(Set(PlaySoundSet, {O(id), I(5), F(0.25f)}));
    // The log shows which creature was used and the probability passed on. A call without that
    // argument passes 0, written as 0.000000 by std::to_string.
    const std::vector<std::string> calls{"sound set " + std::to_string(id) + " ss_brave",
                                         "play " + std::to_string(id) + " 4 0.000000",
                                         "play " + std::to_string(copy.Id()) + " 5 0.250000"};
    EXPECT_EQ(stats.calls, calls);
}

TEST_F(CreatureCommands, BackgroundIndexFromRaceClassAndBackground)
{
    TestCreature hero;
    hero.creature->GetAppearance()->SetRace(2);
    hero.Give(27, 1, 3.0f);
    hero.Give(37, 1, 1.0f);
    // Race 2, property 27 at 3 and property 37 at 1 combine as 2 * 1000 + 3 * 100 + 1 = 2301. The
    // three inputs differ, so swapping two of them would show.
    EXPECT_EQ(Int(BackgroundIndex, {O(hero.Id())}), 2301);
}

namespace
{
// The abilities the stats know, as (type, id).
std::set<std::pair<int32_t, int32_t>> Known(const CCCreatureStats& stats)
{
    // A set, so the comparisons ignore the order in which abilities were learned and would not
    // reveal a double entry.
    std::set<std::pair<int32_t, int32_t>> known;
    // Lists 1 to 3 are those the commands learn into and clear; 4 holds the abilities that come
    // from items.
    for (int32_t type = 1; type <= 4; ++type)
        for (const int32_t id : stats.GetAbilityList(type))
            known.insert({type, id});
    return known;
}

// Writes the type column of the ability table. The pairs are (id, type), the reverse of the (type,
// id) pairs that Known returns. The key holds the hash of the column name, so the text must match
// the name the rules are asked for.
void Types(ObjectFakes::TableRules& rules, std::initializer_list<std::pair<int32_t, int32_t>> types)
{
    for (const auto& [id, type] : types)
        rules.ints[{AbilitySet::AbilityTable, id, Crc32Wide(u"abilitytype")}] = type;
}
}

TEST_F(CreatureCommands, AbilitiesAreKnownLearnedAndForgottenByType)
{
    ObjectFakes::TableRules rules;
    TestCreature hero;
    const int32_t id = hero.Id();
    Types(rules, {{10, 1}, {20, 2}, {30, 3}, {40, 4}});
    // Put into the list by hand, since AddAbility doesn't learn abilities of type 4.
    hero.Stats().GetAbilityList(AbilitySet::ItemAbility).push_back(40);

    struct Case
    {
        int32_t ability;
        bool learnable;
    };
    // 10, 20 and 30 have a learnable type, 40 is an item ability the creature already has, 50 has
    // no type in the rules and 0 is no ability. The first element names its type so that the rest
    // can be plain braces.
    for (const Case c : {Case{10, true}, {20, true}, {30, true}, {40, false}, {50, false}, {0, false}})
    {
        EXPECT_EQ(Int(GetHasAbility, {O(id), I(c.ability)}), c.ability == 40 ? 1 : 0) << c.ability;
        EXPECT_TRUE(Set(AddAbility, {O(id), I(c.ability)}));
        EXPECT_EQ(Int(GetHasAbility, {O(id), I(c.ability), I(0)}), c.learnable || c.ability == 40 ? 1 : 0) << c.ability;
        EXPECT_TRUE(Set(RemoveAbility, {O(id), I(c.ability)}));
        // Forgetting undoes the learning for types 1 to 3 but leaves the item ability in place.
        EXPECT_EQ(Int(GetHasAbility, {O(id), I(c.ability)}), c.ability == 40 ? 1 : 0) << c.ability;
    }
    // Ability 0 is never had, whatever the rules say of it.
    Types(rules, {{0, 1}});
    // The id now has a type and stands in a list, so the 0 below can only come from the command
    // refusing the id itself.
    hero.Stats().GetAbilityList(AbilitySet::Talent).push_back(0);
    EXPECT_EQ(Int(GetHasAbility, {O(id), I(0)}), 0);

    // Only a follower learning with notice posts to the party: the big alert of the ability.
    struct KnownAbilities final : Notifications::Environment
    {
        // Answers type 3 for whatever ability is asked, so the alert doesn't depend on the rules
        // table.
        bool GetAbility(uint32_t, AbilityFacts& out) override
        {
            out.abilityType = 3;
            return true;
        }
        YDBase::YDString GetPortrait(ObjectId) override { return YDBase::YDString(); }
        YDBase::YDString GetTalkText(int32_t) override { return YDBase::YDString(); }
    } abilities;
    // The environment is a local object, so it has to be taken out again before the test returns.
    // No fatal check may stand in between, which is why the stranger's alert count is kept and
    // compared later.
    Notifications::Get().SetEnvironment(&abilities);
    EXPECT_TRUE(Set(AddAbility, {O(id), I(10), I(1)}));
    const int32_t strangerAlerts = Notifications::Get().GetUberAlerts().Size();
    stats.followers.insert(hero.creature->GetId());
    // A follower, but without notice. Together with the stranger's call this leaves ability 30 as
    // the one case that posts.
    EXPECT_TRUE(Set(AddAbility, {O(id), I(20), I(0)}));
    EXPECT_TRUE(Set(AddAbility, {O(id), I(30), I(1)}));
    Notifications::Get().SetEnvironment(nullptr);
    EXPECT_EQ(strangerAlerts, 0);
    ASSERT_EQ(Notifications::Get().GetUberAlerts().Size(), 1);
    EXPECT_EQ(Notifications::Get().GetUberAlerts()[0]->integerArg.Value(), 30);
    EXPECT_EQ(Notifications::Get().GetUberAlerts()[0]->objectId.Value(), hero.creature->GetId());
}

TEST_F(CreatureCommands, ClearingAbilityListsAndReadingThem)
{
    ObjectFakes::TableRules rules;
    TestCreature hero;
    const int32_t id = hero.Id();
    CCCreatureStats& own = hero.Stats();
    Types(rules, {{10, 1}, {11, 1}, {20, 2}, {30, 3}, {40, 4}});
    // 10 needs a shield; 30 a shield or a launcher in hand.
    rules.ints[{AbilitySet::AbilityTable, 10, Crc32Wide(u"conditions")}] = 0x2;
    // 0x6 is 0x2 and 0x4 together, so this ability matches a mask with either bit.
    rules.ints[{AbilitySet::AbilityTable, 30, Crc32Wide(u"conditions")}] = 0x6;
    // Brings the creature back to the full set before each clearing. The item ability is added
    // only when its list is empty, as the clearing command leaves that list alone and 40 would
    // pile up.
    const auto learnAll = [&] {
        for (const int32_t ability : {10, 11, 20, 30})
            own.AddAbility(ability, 0, InvalidObjectId);
        if (own.GetAbilityList(AbilitySet::ItemAbility).empty())
            own.GetAbilityList(AbilitySet::ItemAbility).push_back(40);
    };
    learnAll();
    const std::set<std::pair<int32_t, int32_t>> all{{1, 10}, {1, 11}, {2, 20}, {3, 30}, {4, 40}};
    ASSERT_EQ(Known(own), all);
    // Ability 10 is the one with a running cooldown, which the second argument of GetAbilityList
    // filters by.
    own.StartCooldown(10, 5.0f, YDBase::YDString());
    // Type 0 joins lists 1 to 3 in that order and leaves out the item ability 40, which asking for
    // type 4 doesn't return either.
    EXPECT_EQ(Array(GetAbilityList, id, {0, 0}), (std::vector<int32_t>{10, 11, 20, 30}));
    EXPECT_EQ(Array(GetAbilityList, id, {1, 1}), (std::vector<int32_t>{10})) << "only what cools down";
    EXPECT_EQ(Array(GetAbilityList, id, {3, 0}), (std::vector<int32_t>{30}));
    EXPECT_EQ(Array(GetAbilityList, id, {4, 0}), (std::vector<int32_t>{}));
    // Lists the known abilities whose conditions share a bit with the mask. For 0x4 that is 30
    // (0x6) but not 10 (0x2), and abilities without conditions, such as 11 and 20, stay out.
    EXPECT_EQ(Array(ConditionedAbilities, id, {0x4}), (std::vector<int32_t>{30}));
    EXPECT_EQ(Array(ConditionedAbilities, id, {0x2}), (std::vector<int32_t>{10, 30}));
    // The mask names the conditions that rule an ability out. Ability 10 needs 0x2, so a mask of
    // 0x2 gives 0, while 0x4 doesn't touch it and gives 1.
    EXPECT_EQ(Int(CanUseConditioned, {O(id), I(10), I(0x2)}), 0);
    EXPECT_EQ(Int(CanUseConditioned, {O(id), I(10), I(0x4)}), 1);

    struct Case
    {
        int32_t list;
        std::set<std::pair<int32_t, int32_t>> left;
    };
    // The item type and a negative type clear nothing, 2 clears its own list, and 0 clears lists 1
    // to 3 but not the item abilities.
    const Case cases[] = {
        {4, all}, {-1, all}, {2, {{1, 10}, {1, 11}, {3, 30}, {4, 40}}}, {0, {{4, 40}}},
    };
    for (const Case& c : cases)
    {
        // Each row starts from the full set, so the rows don't depend on their order.
        learnAll();
        EXPECT_TRUE(Set(ClearAbilityList, {O(id), I(c.list)}));
        EXPECT_EQ(Known(own), c.left) << c.list;
    }
    learnAll();
    EXPECT_TRUE(Set(ClearAbilityList, {O(id)}));
    EXPECT_EQ(Known(own), (std::set<std::pair<int32_t, int32_t>>{{4, 40}})) << "the list defaults to all three";
}

TEST_F(CreatureCommands, AbilitiesOfTheAreasOfEffectAroundTheCreature)
{
    TestCreature hero;
    CCAreaOfEffectObject firstZone(InvalidObjectId);
    CCAreaOfEffectObject plainZone(InvalidObjectId);
    CCAreaOfEffectObject lastZone(InvalidObjectId);
    firstZone.SetAbility(7);
    lastZone.SetAbility(9);
    const ObjectId first = firstZone.GetId();
    const ObjectId plain = plainZone.GetId();
    const ObjectId last = lastZone.GetId();
    // Carried in the opposite order to their creation, so the expected {9, 7} shows that the
    // result follows the overlaps and isn't sorted by ability or by creation.
    for (ObjectId carried : {last, plain, first})
        hero.creature->AddCarriedEffectArea(carried);
    hero.creature->UpdateOverlapsInArea(Math::Vector3f(0, 0, 0), 1);
    // Fatal, because without all three overlaps the list below would say nothing about the zone
    // that has no ability.
    ASSERT_EQ(hero.creature->GetOverlaps().size(), 3u);
    EXPECT_EQ(Array(AbilitiesDueToAOEs, hero.Id(), {}), (std::vector<int32_t>{9, 7}));
}

TEST_F(CreatureCommands, ModalAbilitiesCooldownsQuickSlotsAndAutoLevelUp)
{
    TestCreature hero;
    const int32_t id = hero.Id();
    // Neither ability has been learned at this point: the modal state is kept without asking
    // whether the creature knows the ability.
    EXPECT_TRUE(Set(SetModal, {O(id), I(12), I(1)}));
    EXPECT_TRUE(Set(SetModal, {O(id), I(13), I(1)}));
    EXPECT_EQ(Int(IsModalActive, {O(id), I(12)}), 1);
    EXPECT_TRUE(Set(SetModal, {O(id), I(12), I(0)}));
    EXPECT_EQ(Int(IsModalActive, {O(id), I(12)}), 0);
    // Modal abilities are tracked one by one, so switching 12 off leaves 13 on.
    EXPECT_EQ(Int(IsModalActive, {O(id), I(13)}), 1);

    // A cooldown runs only for an ability the creature knows, item abilities by their item.
    ObjectFakes::TableRules rules;
    Types(rules, {{12, 1}, {14, 1}});
    ASSERT_TRUE(hero.Stats().AddAbility(12, 0, InvalidObjectId));
    EXPECT_TRUE(Set(SetCooldown, {O(id), I(12), F(4.5f)}));
    // The creature has no such item, so this must start nothing and must not overwrite the 4.5
    // running for the plain ability.
    EXPECT_TRUE(Set(SetCooldown, {O(id), I(12), F(2.0f), S("potion")}));
    EXPECT_TRUE(Set(SetCooldown, {O(id), I(13), F(2.0f)}));
    EXPECT_EQ(Float(GetCooldown, {O(id), I(12)}), 4.5f);
    EXPECT_EQ(Float(GetCooldown, {O(id), I(12), S("potion")}), 0.0f);
    EXPECT_EQ(Float(GetCooldown, {O(id), I(13)}), 0.0f);

    // The quickbar belongs to creatures with an ability set (party members).
    EXPECT_TRUE(Set(SetQuickSlot, {O(id), I(2), I(12)}));
    EXPECT_EQ(Int(GetQuickSlot, {O(id), I(2)}), 0);
    hero.Stats().CreateAbilitySet();
    EXPECT_TRUE(Set(SetQuickSlot, {O(id), I(2), I(12)}));
    EXPECT_TRUE(Set(SetQuickSlot, {O(id), I(3), I(14), S("potion")}));
    EXPECT_EQ(Int(GetQuickSlot, {O(id), I(2)}), 12);
    EXPECT_EQ(Int(GetQuickSlot, {O(id), I(3)}), 0) << "the creature holds no potion";
    AbilitySet& set = hero.Stats().GetAbilitySet();
    // Written to the set directly, with empty texts, to show that the reader takes its answer from
    // the bar that is current.
    set.SetEntry(4, 77, YDBase::YDString(), YDBase::YDString());
    EXPECT_EQ(Int(GetQuickSlot, {O(id), I(4)}), 77);
    EXPECT_EQ(Int(GetQuickSlot, {O(id), I(5)}), 0);
    set.SetCurrentSlotSet(1);
    EXPECT_EQ(Int(GetQuickSlot, {O(id), I(4)}), 0) << "another bar";

    EXPECT_TRUE(Set(SetAutoLevelUp, {O(id), I(2)}));
    // The value comes back as 2, so it is stored as a number and not reduced to a flag.
    EXPECT_EQ(Int(GetAutoLevelUp, {O(id)}), 2);
}

TEST_F(CreatureCommands, TacticSlotsResizeEveryListAndAlertOnGains)
{
    TestCreature hero, stranger;
    const int32_t id = hero.Id();
    EXPECT_TRUE(Set(SetNumTactics, {O(stranger.Id()), I(4), I(1)}));
    EXPECT_EQ(Int(GetNumTactics, {O(stranger.Id())}), 0) << "no tactics";

    ASSERT_TRUE(hero.creature->CreateTactics());
    PartyTactics& tactics = *hero.creature->GetTactics();
    tactics.AddPresetId(1);
    tactics.AddPresetId(2);
    // A repeated preset id is dropped, so three calls leave two ids.
    tactics.AddPresetId(1);
    ASSERT_EQ(tactics.GetPresetIds().size(), 2u);
    EXPECT_TRUE(Set(SetNumTactics, {O(id), I(3)}));
    tactics.SetEnabled(false);
    // Disabling hides the count but keeps the slots, as the 3 read after enabling again shows.
    EXPECT_EQ(Int(GetNumTactics, {O(id)}), 0) << "disabled tactics count none";
    tactics.SetEnabled(true);
    EXPECT_EQ(Int(GetNumTactics, {O(id)}), 3);
    EXPECT_EQ(Notifications::Get().GetAlerts().Size(), 0) << "no alert asked";

    struct Case
    {
        int32_t count;
        int32_t alert;
        int32_t expected;
        // Alerts pending in total after the row, not those the row added.
        size_t alerts;
    };
    // The rows run in order and each starts from the count the one before left, the first from 3.
    // The gain of 2 is therefore the step from 1 to 3.
    const Case cases[] = {
        {1, 1, 1, 0},  // lowering never alerts
        {3, 1, 3, 1},  // a gain of 2
        {6, 1, 6, 1},  // one kind-6 alert is still pending
        {-2, 1, 6, 1}, // a negative count changes nothing
        {0, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(Set(SetNumTactics, {O(id), I(c.count), I(c.alert)}));
        EXPECT_EQ(Int(GetNumTactics, {O(id)}), c.expected) << c.count;
        // The count is shared, so a resize has to reach each custom list and not just the one in
        // use.
        for (int32_t slot = 0; slot < tactics.GetNumCustomSlots(); ++slot)
            EXPECT_EQ(tactics.GetCustomPreset(slot).Size(), c.expected) << c.count;
        EXPECT_EQ(static_cast<size_t>(Notifications::Get().GetAlerts().Size()), c.alerts) << c.count;
    }
    const Alert& alert = *Notifications::Get().GetAlerts()[0];
    EXPECT_EQ(alert.GetType(), AlertType::Tactics);
    EXPECT_EQ(alert.objectId.Value(), hero.creature->GetId());
    // Still the first gain of 2. The later gain from 3 to 6 neither replaced the pending alert nor
    // added to it.
    EXPECT_EQ(alert.integerArg.Value(), 2);
}

TEST_F(CreatureCommands, AppearanceTypeChanges)
{
    TestCreature hero;
    const int32_t id = hero.Id();
    CAppearance& look = *hero.creature->GetAppearance();
    look.SetAppearanceType(5);
    look.SetBaseType(5);
    // A mark on one part: it survives calls that change nothing and is gone once the type really
    // changes.
    look.GetPart(2)->value = 9;
    EXPECT_EQ(Int(GetAppearanceType, {O(id)}), 5);

    // Nothing for 0 and types below -1, nor for the type it has (bar the base type).
    for (int32_t type : {0, -5})
        EXPECT_TRUE(Set(SetAppearanceType, {O(id), I(type), I(1)}));
    EXPECT_TRUE(Set(SetAppearanceType, {O(id), I(5)}));
    EXPECT_EQ(look.GetAppearanceType(), 5);
    EXPECT_EQ(look.GetPart(2)->value, 9);
    // The last argument also makes the type the base type. Here both are 5 already, and the base
    // must not have taken the refused 0 or -5 from the calls above.
    EXPECT_TRUE(Set(SetAppearanceType, {O(id), I(5), I(1)}));
    EXPECT_EQ(look.GetBaseType(), 5);

    // Without a model the type changes in place and the parts go.
    EXPECT_TRUE(Set(SetAppearanceType, {O(id), I(8)}));
    // The base type stays 5, as no flag was given, and the -1 further down relies on that.
    EXPECT_EQ(Int(GetAppearanceType, {O(id)}), 8);
    EXPECT_EQ(look.GetPart(2)->value, 0);
    EXPECT_TRUE(stats.applied.empty());

    // With a model the new look is applied; -1 goes back to the base type.
    stats.modelBuilt = true;
    // The look goes through the stats service now, and the double copies it into the creature as a
    // built model would.
    EXPECT_TRUE(Set(SetAppearanceType, {O(id), I(-1)}));
    EXPECT_EQ(look.GetAppearanceType(), 5);
    EXPECT_TRUE(Set(SetAppearanceType, {O(id), I(6), I(1)}));
    EXPECT_EQ(look.GetBaseType(), 6);
    // The types handed to the service, in order: 5 from the base type, then 6. The change to 8
    // isn't among them because no model was built then.
    EXPECT_EQ(stats.applied, (std::vector<int32_t>{5, 6}));

    // A restriction lets only types of its model kinds through.
    stats.restriction = 0x2;
    // Type 7 has model bits 0x1, which share nothing with the mask 0x2, so it is refused and 6
    // stays. Type 9 has 0x3, which shares 0x2, and passes.
    stats.modelCodes = {{7, 0x1}, {9, 0x3}};
    EXPECT_TRUE(Set(SetAppearanceType, {O(id), I(7)}));
    EXPECT_EQ(look.GetAppearanceType(), 6);
    EXPECT_TRUE(Set(SetAppearanceType, {O(id), I(9)}));
    EXPECT_EQ(look.GetAppearanceType(), 9);

    // Placeables answer with their own appearance; other objects with -1.
    TestPlacedObject& chest = objects.Placed(GameObjectType::Placeable);
    // Despite its variable name this is a waypoint. The service double answers 12 for placeables
    // and -1 for other types.
    TestPlacedObject& door = objects.Placed(GameObjectType::Waypoint);
    EXPECT_EQ(Int(GetAppearanceType, {O(TestWorld::Id(chest))}), 12);
    EXPECT_EQ(Int(GetAppearanceType, {O(TestWorld::Id(door))}), -1);
}

TEST_F(CreatureCommands, GoreLevelIsClampedAndShownOnlyWithTheOption)
{
    TestCreature hero;
    const int32_t id = hero.Id();
    struct Case
    {
        float level;
        float stored;
    };
    // Levels are held to 0 to 1, and a NaN is stored as 0, so a value that can't be compared never
    // reaches the appearance.
    for (const Case c : {Case{1.5f, 1.0f}, {0.25f, 0.25f}, {-3.0f, 0.0f}, {std::nanf(""), 0.0f}})
    {
        EXPECT_TRUE(Set(SetGore, {O(id), F(c.level)}));
        EXPECT_EQ(hero.creature->GetAppearance()->GetGoreLevel(), c.stored) << c.level;
    }
    // Set again because the last row above left 0, which would make the next two checks look the
    // same.
    EXPECT_TRUE(Set(SetGore, {O(id), F(1.5f)}));
    EXPECT_EQ(Float(GetGore, {O(id)}), 1.0f);
    gore.shown = false;
    // The option masks the reading: the level set just before was 1.0, yet the script sees 0.
    EXPECT_EQ(Float(GetGore, {O(id)}), 0.0f);
}
}
