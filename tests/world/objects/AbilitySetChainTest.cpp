// Ability chains: the talent, spell and skill trees laid out as grid entries for one creature, with
// the branches that the creature's knowledge, the GUI-type rules and the asked flags hide.
#include "ObjectTransformFakes.h"

#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/AbilityTable.h"
#include "tests/support/ScriptFolder.h"
#include "world/objects/Ability.h"
#include "world/objects/AbilityGUIInfo.h"
#include "world/objects/AbilitySet.h"
#include "world/objects/CCCreature.h"
#include "messages/smartdata/MemberNames.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

namespace AbilitySetChainTestLocal
{
namespace
{
using namespace GdaTest;

void NoPause(uint32_t)
{
}

constexpr uint32_t KnownOnlyColumn = 0x6CCFCDDCu;

// Talents 100 > 101 > 102 and 100 > 103; a group 110 over 111; 120, 130 and 140 behind the GUI
// types 2 to 4 of table 111; 150 without a GUI type; one spell, 200.
Table Abilities()
{
    Table table;
    table.columns = AbilityRulesTable::Columns();
    struct Spec
    {
        int32_t id, type, prereq, guiType, flags;
    };
    const Spec specs[] = {
        {100, 1, -1, 1, 1}, {101, 1, 100, 1, 0}, {102, 1, 101, 1, 0}, {103, 1, 100, 1, 0},
        {110, 1, -1, 12, 0}, {111, 1, 110, 1, 0}, {120, 1, 0, 2, 0},  {130, 1, -1, 3, 0},
        {140, 1, -1, 4, 0},  {150, 1, -1, 0, 0}, {200, 2, -1, 1, 0},
    };
    for (const Spec& spec : specs)
        table.rows.push_back(AbilityRulesTable::Row(spec.id, spec.type, spec.prereq, spec.guiType, spec.flags));
    return table;
}

// GUI type 2 asks for the required state, 3 for knowing ability 100, 4 for knowing the ability
// itself.
Table GuiTypes()
{
    Table table;
    table.columns = {{H(u"ID"), Kind::Int}, {H(u"flags"), Kind::Int}, {H(u"ability"), Kind::Int},
                     {KnownOnlyColumn, Kind::Int}};
    table.rows = {
        {I(1), I(0), I(0), I(0)},
        {I(2), I(1), I(0), I(0)},
        {I(3), I(0), I(100), I(0)},
        {I(4), I(0), I(0), I(1)},
    };
    return table;
}

struct Creature final : AbilityChainSubject
{
    std::set<uint32_t> known;
    std::set<uint32_t> learnable;
    bool requiredState = false;

    bool KnowsAbility(uint32_t abilityId) const override { return known.count(abilityId) != 0; }
    bool CanLearnAbility(uint32_t abilityId) const override { return learnable.count(abilityId) != 0; }
    bool HasRequiredState() const override { return requiredState; }
};

// (ability, row, column, state) of one grid entry.
struct Cell4
{
    uint32_t ability;
    int32_t row, column, state;
    bool operator==(const Cell4&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Cell4& c)
{
    return out << "{" << c.ability << " r" << c.row << " c" << c.column << " s" << c.state << "}";
}

std::vector<Cell4> Grid(AbilitySet::ChainList& chains)
{
    std::vector<Cell4> grid;
    for (const AbilityGUIInfo* info : chains.Value())
    {
        const Ability* ability = info->abilityTemplate.Value();
        grid.push_back({ability ? ability->id.Value() : 0u, info->row.Value(), info->column.Value(),
                        info->displayState.Value()});
    }
    return grid;
}

struct AbilityChains : testing::Test
{
    ObjectFakes::World world;
    QmTest::ScriptFolder folder;
    CRules rules;
    CRules* previous = nullptr;

    void SetUp() override
    {
        C2DAManager::SetSleepFunction(&NoPause);
        Table master;
        master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
        master.rows = {{I(AbilitySet::AbilityTable), S(u"chain_abilities")},
                       {I(AbilitySet::GuiTypeTable), S(u"chain_guitypes")}};
        folder.Add("m2da_base.gda", AsString(Write(master)));
        folder.Add("chain_abilities.gda", AsString(Write(Abilities())));
        folder.Add("chain_guitypes.gda", AsString(Write(GuiTypes())));
        rules.LoadTables();
        previous = CRules::GetInstance();
        CRules::SetInstance(&rules);
        ClearAbilityCaches();
    }
    void TearDown() override
    {
        ClearAbilityCaches();
        CRules::SetInstance(previous);
        C2DAManager::SetSleepFunction(nullptr);
    }
};
}

TEST_F(AbilityChains, TalentTreeLaysOutTheBranchesTheCreatureMaySee)
{
    struct Case
    {
        const char* name;
        std::set<uint32_t> known, learnable;
        bool requiredState;
        uint32_t flags;
        std::vector<Cell4> grid;
    };
    const Case cases[] = {
        // A second branch below a node opens the next row; a known group is not drawn and keeps
        // its children in its own column; GUI type 3 shows because 100 is known.
        {"knows the first chain and the group",
         {100, 101, 110},
         {102},
         false,
         0,
         {{100, 0, 0, 1}, {101, 0, 1, 1}, {102, 0, 2, 2}, {103, 1, 1, 3}, {111, 2, 0, 3}, {130, 3, 0, 3}}},
        // An unknown group hides its subtree; the required state opens GUI type 2; GUI type 4
        // shows only its known abilities.
        {"knows 140, with the required state",
         {140},
         {},
         true,
         0,
         {{100, 0, 0, 3}, {101, 0, 1, 3}, {102, 0, 2, 3}, {103, 1, 1, 3}, {120, 2, 0, 3}, {140, 3, 0, 1}}},
        // Only abilities holding every asked flag are drawn, and a hidden one hides its children.
        {"flag 1 asked", {100, 101, 110}, {}, false, 1, {{100, 0, 0, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Creature creature;
        creature.known = c.known;
        creature.learnable = c.learnable;
        creature.requiredState = c.requiredState;
        AbilitySet set;
        set.RebuildChains(AbilitySet::Talent, c.flags, creature);
        // A rebuild replaces the entries, it does not add to them.
        set.RebuildChains(AbilitySet::Talent, c.flags, creature);
        EXPECT_EQ(Grid(set.GetTalentChains()), c.grid);
        EXPECT_TRUE(Grid(set.GetSkillChains()).empty());
    }
}

TEST_F(AbilityChains, EachTypeFillsItsOwnChainList)
{
    Creature creature;
    creature.learnable = {200};
    AbilitySet set;
    set.RebuildChains(AbilitySet::Spell, 0, creature);
    set.RebuildChains(AbilitySet::Skill, 0, creature);
    set.RebuildChains(AbilitySet::ItemAbility, 0, creature);
    EXPECT_EQ(Grid(set.GetSpellChains()), (std::vector<Cell4>{{200, 0, 0, 2}}));
    EXPECT_TRUE(Grid(set.GetSkillChains()).empty());
    EXPECT_TRUE(Grid(set.GetTalentChains()).empty());
}

TEST_F(AbilityChains, WithoutAnAbilityTableTheChainsStayEmpty)
{
    CRules empty;
    CRules::SetInstance(&empty);
    ClearAbilityCaches();
    Creature creature;
    AbilitySet set;
    set.RebuildChains(AbilitySet::Talent, 0, creature);
    EXPECT_TRUE(Grid(set.GetTalentChains()).empty());
    CRules::SetInstance(&rules);
}

TEST_F(AbilityChains, PrerequisiteWalkStopsAtTheFirstAbilityOfTheChain)
{
    struct Case
    {
        uint32_t ability;
        int32_t steps;
        uint32_t expected;
    };
    const Case cases[] = {
        {102, 0, 102}, {102, 1, 101}, {102, 2, 100}, {102, 20, 100},
        {120, 5, 120},  // prerequisite 0: none
        {999, 3, 999},  // no record
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrereqAncestor(c.ability, c.steps), c.expected) << c.ability << " " << c.steps;
}

TEST_F(AbilityChains, CreatureStatsDrawWhatTheCreatureKnowsAndMayLearn)
{
    CCCreature creature(InvalidObjectId);
    CCCreatureStats& stats = *creature.GetStats();
    stats.CreateAbilitySet();
    ASSERT_TRUE(stats.AddAbility(100, 0, InvalidObjectId));
    stats.RebuildAbilityChains(AbilitySet::Talent, 0);
    // 101 and 103 follow the known 100; 102 waits for 101; 120 and 130 need nothing known; the
    // unknown group 110 and the known-only 140 stay hidden.
    EXPECT_EQ(Grid(stats.GetAbilitySet().GetTalentChains()),
              (std::vector<Cell4>{{100, 0, 0, 1}, {101, 0, 1, 2}, {102, 0, 2, 3}, {103, 1, 1, 2}, {120, 2, 0, 2},
                                  {130, 3, 0, 2}}));
    EXPECT_TRUE(stats.HasMember(SmartData::MemberIdOf(u"TalentChains")));
}
}
