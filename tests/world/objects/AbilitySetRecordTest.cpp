// Ability records read from the rules' ability table: a complete row gives a cached record, a row
// the table cannot fill gives nothing and leaves nothing cached; instances made from the records
// take pending activations unless they cool down or show an error or warning.
#include "ObjectTransformFakes.h"

#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "world/objects/Ability.h"
#include "world/objects/AbilityCooldown.h"
#include "world/objects/AbilitySet.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
using namespace GdaTest;

void NoPause(uint32_t)
{
}

// The hashed column names the ability table uses beside its named ones.
constexpr uint32_t PrereqValueColumn = 0x7CFE85D1u;
constexpr uint32_t UnstoredColumn = 0x0F642429u;

// Rows 10, 11 and 12: a talent, a spell and a skill, each with every column the record reads.
// `dropped` names a column the table leaves out.
Table AbilityTable(uint32_t dropped)
{
    Table table;
    const std::vector<Column> columns = {
        {H(u"ID"), Kind::Int},           {H(u"abilitytype"), Kind::Int},     {H(u"usetype"), Kind::Int},
        {H(u"showinchargen"), Kind::Int}, {H(u"label"), Kind::String},       {H(u"icon"), Kind::String},
        {H(u"prereqability"), Kind::Int}, {H(u"prereqlevel"), Kind::Int},     {H(u"prereqattribute"), Kind::Int},
        {PrereqValueColumn, Kind::Int},   {H(u"guitype"), Kind::Int},         {H(u"conditions"), Kind::Int},
        {H(u"condition_mode"), Kind::Int}, {H(u"cooldown"), Kind::Float},     {H(u"cost"), Kind::Float},
        {H(u"costupkeep"), Kind::Float},  {H(u"namestrref"), Kind::Int},      {H(u"descstrref"), Kind::Int},
        {H(u"tooltipstrref"), Kind::Int}, {UnstoredColumn, Kind::Int},
    };
    for (const Column& column : columns)
    {
        if (column.hash != dropped)
            table.columns.push_back(column);
    }
    for (int32_t id = 10; id <= 12; ++id)
    {
        const std::vector<Cell> cells = {
            I(id), I(id - 9), I(7), I(1), S(u"ability"), S(u"ico"), I(-1), I(2), I(-1), I(-1),
            I(3), I(0), I(0), F(4.0f), F(10.0f), F(0.5f), I(100 + id), I(200), I(300), I(0),
        };
        std::vector<Cell> row;
        for (size_t c = 0; c < columns.size(); ++c)
        {
            if (columns[c].hash != dropped)
                row.push_back(cells[c]);
        }
        table.rows.push_back(row);
    }
    return table;
}

struct AbilityRecords : testing::Test
{
    ObjectFakes::World world;
    // A folder of its own for every table set: the resource manager keeps what it once read.
    std::optional<QmTest::ScriptFolder> folder;
    std::optional<CRules> rules;
    CRules* previous = nullptr;

    void Load(uint32_t dropped)
    {
        C2DAManager::SetSleepFunction(&NoPause);
        Table master;
        master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
        master.rows = {{I(AbilitySet::AbilityTable), S(u"abilities")}};
        folder.emplace();
        folder->Add("m2da_base.gda", AsString(Write(master)));
        folder->Add("abilities.gda", AsString(Write(AbilityTable(dropped))));
        rules.emplace();
        rules->LoadTables();
        previous = CRules::GetInstance();
        CRules::SetInstance(&*rules);
        ClearAbilityCaches();
    }
    void TearDown() override
    {
        ClearAbilityCaches();
        if (rules)
            CRules::SetInstance(previous);
        rules.reset();
        folder.reset();
        C2DAManager::SetSleepFunction(nullptr);
    }
};
}

TEST_F(AbilityRecords, ACompleteRowGivesOneCachedRecord)
{
    Load(0);
    Ability* record = GetAbilityRecord(11);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->id.Value(), 11u);
    EXPECT_EQ(record->abilityType.Value(), 2u);
    // A use type outside 1 to 4 is taken as 1.
    EXPECT_EQ(record->useType.Value(), 1u);
    EXPECT_EQ(record->cooldown.Value(), 4.0f);
    EXPECT_EQ(record->costUpkeep.Value(), 0.5f);
    EXPECT_EQ(record->nameStrRef.Value(), 111);
    EXPECT_EQ(GetAbilityRecord(11), record);
    EXPECT_EQ(GetAbilityRecord(99), nullptr);
}

TEST_F(AbilityRecords, ARowThatLacksAColumnGivesNothing)
{
    for (const uint32_t dropped : {H(u"costupkeep"), H(u"icon"), UnstoredColumn})
    {
        SCOPED_TRACE(dropped);
        Load(dropped);
        ASSERT_GE(CRules::GetInstance()->Get2DARowIndex(AbilitySet::AbilityTable, 10), 0) << "the table was read";
        EXPECT_EQ(GetAbilityRecord(10), nullptr);
        AbilitySet set;
        EXPECT_EQ(set.AddAbility(10, AbilitySet::Talent, InvalidObjectId, nullptr), nullptr);
        EXPECT_EQ(set.GetList(AbilitySet::Talent).Value().Size(), 0);
        TearDown();
    }
}

TEST_F(AbilityRecords, PendingActivationsSkipCoolingAndFailingInstances)
{
    Load(0);
    AbilitySet set;
    AbilityInstance* talent = set.AddAbility(10, AbilitySet::Talent, InvalidObjectId, nullptr);
    AbilityInstance* spell = set.AddAbility(11, AbilitySet::Spell, InvalidObjectId, nullptr);
    AbilityInstance* skill = set.AddAbility(12, AbilitySet::Skill, InvalidObjectId, nullptr);
    ASSERT_TRUE(talent && spell && skill);

    AbilityCooldown cooling;
    cooling.RemainingTime().SetValue(2.0f);
    spell->BindCooldown(&cooling);
    skill->isWarning.SetValue(1);
    set.UpdatePendingActivations({{10, 1}, {11, 1}, {12, 1}});
    EXPECT_EQ(talent->pendingActivation.Value(), 1);
    EXPECT_EQ(spell->pendingActivation.Value(), 0);
    EXPECT_EQ(skill->pendingActivation.Value(), 0);

    // No longer listed: cleared; listed again once cooled down: set.
    cooling.RemainingTime().SetValue(0.0f);
    set.UpdatePendingActivations({{11, 1}});
    EXPECT_EQ(talent->pendingActivation.Value(), 0);
    EXPECT_EQ(spell->pendingActivation.Value(), 1);
    spell->BindCooldown(nullptr);
}
