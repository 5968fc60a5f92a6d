// The creature stats over rules tables built in code: class and race with their names, the
// race-and-class code, the regeneration clock, item bonuses, the interface views, and the "CRS1"
// save through real GFF V4.0 documents, the earlier form (the ability set alone) included.
#include "ItemRulesFake.h"
#include "ObjectTransformFakes.h"

#include "base/hash/Crc32.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/items/CCItem.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureComponents.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CreatureStatsTestLocal
{
namespace
{
// Writes one row of the property template table. The last two arguments are ids of other
// properties, whose totals a pool regenerates by outside and in combat. Row 9 is given a minimum
// of -100 and the others 0.
void PropertyRow(ObjectFakes::TableRules& rules, int32_t row, const char16_t* type, float max, int32_t nonCombat = 0,
                 int32_t combat = 0)
{
    constexpr int32_t Table = CreatureProperty::TemplateTable;
    rules.strings[{Table, row, Crc32Wide(u"type")}] = type;
    rules.strings[{Table, row, Crc32Wide(u"stat")}] = u"property";
    rules.floats[{Table, row, Crc32Wide(u"min")}] = row == 9 ? -100.0f : 0.0f;
    rules.floats[{Table, row, Crc32Wide(u"max")}] = max;
    rules.ints[{Table, row, Crc32Wide(u"noncombateffect")}] = nonCombat;
    rules.ints[{Table, row, Crc32Wide(u"combateffect")}] = combat;
}

// The creature is optional so that a test can finish the tables before Make builds it, and can
// destroy and rebuild it later. Get and Current dereference it without a check, so they must not
// be used before it exists.
struct Stats : testing::Test
{
    ObjectFakes::World world;
    ObjectFakes::TableRules rules;
    std::optional<CCCreature> creature;

    // Properties 0 to 38: attributes, with health (7) and mana (8) as pools regenerating by the
    // totals of 9 (in combat) and 10 (out of it); 27 is the class.
    Stats()
    {
        rules.rows[CreatureProperty::TemplateTable] = 39;
        for (int32_t row = 0; row < 39; ++row)
            PropertyRow(rules, row, row == 7 || row == 8 ? u"DEPLETABLE" : u"ATTRIBUTE", 1000.0f, 10, 9);
        rules.rows[CCCreatureStats::ClassTable] = 5;
        for (int32_t row = 0; row < 5; ++row)
        {
            rules.ints[{CCCreatureStats::ClassTable, row, Crc32Wide(u"namestrref")}] = 500 + row;
            // Odd classes have mana and even ones do not: a change from class 3 to 4 must switch
            // it off.
            rules.ints[{CCCreatureStats::ClassTable, row, CCCreatureStats::ClassHasManaColumn}] = row % 2;
        }
        rules.rows[CCCreatureStats::RaceTable] = 3;
        // Race 2 alone has a name; the table has three rows, so race 1 is a valid row whose name
        // lookup fails.
        rules.ints[{CCCreatureStats::RaceTable, 2, Crc32Wide(u"name")}] = 700;
    }
    void Make()
    {
        creature.emplace(InvalidObjectId);
        CCCreatureStats& stats = Get();
        // Health starts at half of its 100, leaving room for regeneration to show, while mana
        // starts full.
        stats.SetPropertyBase(7, 100.0f, false);
        stats.SetPropertyCurrent(7, 50.0f, false);
        stats.SetPropertyBase(8, 40.0f, false);
        stats.SetPropertyCurrent(8, 40.0f, false);
        stats.SetPropertyBase(9, 5.0f, false);
        stats.SetPropertyBase(10, 2.0f, false);
    }
    CCCreatureStats& Get() { return *creature->GetStats(); }
    float Current(int32_t id) { return Get().GetProperties().GetValue(id); }
};
}

// Checks that setting a class or race stores the number and refreshes what is looked up from it,
// and that a failed lookup does not undo the number.
TEST_F(Stats, ClassAndRaceNameThemselvesAndMakeTheCode)
{
    Make();
    CCCreatureStats& stats = Get();
    stats.SetClass(3);
    EXPECT_EQ(stats.GetProperty27Base(), 3);
    EXPECT_TRUE(stats.ClassHasMana());
    stats.SetClass(4);
    EXPECT_FALSE(stats.ClassHasMana());
    stats.SetClass(3);
    stats.SetRace(2);
    EXPECT_EQ(stats.GetRaceName().GetStringId(), 700u);
    stats.SetPropertyBase(CCCreatureStats::RaceClassCodeProperty, 1.0f, false);
    // Race 2, class 3 and the property's base of 1 combine as 2 * 1000 + 3 * 100 + 1.
    EXPECT_EQ(stats.GetRaceClassCode(), 2301);

    stats.SetRace(1);
    EXPECT_EQ(stats.GetRace(), 1);
    EXPECT_EQ(stats.GetRaceName().GetText(), YDBase::YDString(u"Failed race name lookup!"));
    // Without the table the race is still stored, but the name is not looked up again: the failure
    // text from race 1 remains, although race 2 gave 700 before.
    rules.rows.erase(CCCreatureStats::RaceTable);
    stats.SetRace(2);
    EXPECT_EQ(stats.GetRace(), 2);
    EXPECT_EQ(stats.GetRaceName().GetText(), YDBase::YDString(u"Failed race name lookup!")) << "no table: unchanged";
    // The creature's race is the stats' race.
    creature->SetRace(1);
    EXPECT_EQ(stats.GetRace(), 1);
}

// Traces the clock through ticks on either side of the interval, which is 2000 ms in combat and
// 3000 out of it. A step needs the clock to be past the interval, and what is left over is carried
// on.
TEST_F(Stats, RegenerationStepsOnlyOnceAFullIntervalIsPassed)
{
    Make();
    CCCreatureStats& stats = Get();
    stats.RegenerationTick(2000, true);
    EXPECT_EQ(Current(7), 50.0f) << "exactly 2000 ms is no step yet";
    EXPECT_EQ(stats.GetRegenerationClock(), 2000);
    stats.RegenerationTick(1, true);
    EXPECT_EQ(Current(7), 55.0f) << "in combat, by property 9";
    // The clock reached 2001 and one interval of 2000 was taken off. The next tick of 3000 brings
    // it to 3001, just past the longer interval, and leaves 1 again.
    EXPECT_EQ(stats.GetRegenerationClock(), 1);
    stats.RegenerationTick(3000, false);
    EXPECT_EQ(Current(7), 57.0f) << "out of combat every 3000 ms, by property 10";
    EXPECT_EQ(stats.GetRegenerationClock(), 1);
    stats.RegenerationTick(2999, false);
    EXPECT_EQ(stats.GetRegenerationClock(), 3000);

    // Dead: the time passes without healing.
    stats.SetPropertyCurrent(7, 0.0f, false);
    // Mana is put below its base of 40, so that an unchanged 10 shows that a creature with no
    // health regains no mana either.
    stats.SetPropertyCurrent(8, 10.0f, false);
    stats.RegenerationTick(10000, true);
    EXPECT_EQ(Current(7), 0.0f);
    EXPECT_EQ(Current(8), 10.0f);
    // The 3000 left over plus 10000 make 13000, and six intervals of 2000 are used up in one call.
    EXPECT_EQ(stats.GetRegenerationClock(), 1000);
}

// Material 6 leads to row 1 of table 159 for the multiplier; base item 12 is the row of table 110
// for the bonus itself. Row 1 of table 109 ties the two to property 3, and its label "Attack",
// hashed in lower case, names the column in both. So 4 * 3 gives 12, while multipliers of 0 and -2
// leave 4.
TEST_F(Stats, ItemBonusesScaleByMaterialAndAMultiplierOfZeroOrLessCountsAsOne)
{
    struct Case
    {
        float multiplier;
        float expected;
    };
    for (const int32_t table : {89, 109, 110, 159})
        rules.rows[table] = 2;
    rules.ints[{89, 6, Crc32Wide(u"material")}] = 1;
    rules.ints[{109, 0, Crc32Wide(u"creatureprop")}] = 0;
    rules.ints[{109, 1, Crc32Wide(u"creatureprop")}] = 3;
    rules.strings[{109, 1, Crc32Wide(u"label")}] = u"Attack";
    rules.floats[{110, 12, Crc32Wide(u"attack")}] = 4.0f;
    for (const Case c : {Case{3.0f, 12.0f}, Case{0.0f, 4.0f}, Case{-2.0f, 4.0f}})
    {
        rules.floats[{159, 1, Crc32Wide(u"attack")}] = c.multiplier;
        Make();
        CCItem item(InvalidObjectId);
        item.SetBaseItem(12);
        item.SetMaterial(6);
        Get().ApplyItemProperties(item, 1);
        EXPECT_EQ(Get().GetProperties().GetPropertyModifier(3), c.expected) << c.multiplier;
        // The sign says whether the item is put on or taken off; the same item must take away
        // exactly what it added.
        Get().ApplyItemProperties(item, -1);
        EXPECT_EQ(Get().GetProperties().GetPropertyModifier(3), 0.0f);
        creature.reset();
    }
}

TEST_F(Stats, ViewsFollowTheKindsAndAClassChangeRenamesTheClass)
{
    // The count is shared by all creatures and is used while one is being made, so it is set just
    // before Make and put back to 0 straight after to keep other tests unaffected. A count of 28
    // covers ids 0 to 27, the last being the class.
    CCCreature::SetPropertyViewCount(28);
    Make();
    CCCreature::SetPropertyViewCount(0);
    CCCreatureStats& stats = Get();
    stats.AddPropertyModifier(8, -10.0f, false);
    stats.SetPropertyBase(1, 14.0f, false);
    stats.AddPropertyModifier(1, 2.0f, false);
    stats.SetPropertyBase(CCCreatureStats::ClassProperty, 3.0f, false);
    stats.UpdateAttributeViews();
    const auto& views = creature->GetAttributeViews();
    // The modifier of -10 lowers the mana total from 40 to 30 and the current value is held down
    // to it. Property 1 shows the plain sum, 14 + 2 = 16.
    EXPECT_EQ(views[8]->Current().Value(), 30.0f);
    EXPECT_EQ(views[8]->Total().Value(), 30.0f);
    EXPECT_EQ(views[8]->Modifier().Value(), -10.0f);
    EXPECT_EQ(views[1]->Base().Value(), 14.0f);
    EXPECT_EQ(views[1]->Total().Value(), 16.0f);
    EXPECT_EQ(views[27]->Total().Value(), 3.0f);
    EXPECT_TRUE(stats.ClassHasMana()) << "class 3 came with the views";
    EXPECT_FALSE(stats.GetProperties().IsDirty());

    // Writing the base directly, unlike SetClass, leaves the class data as it was until
    // UpdateAttributeViews next runs.
    stats.SetPropertyBase(CCCreatureStats::ClassProperty, 4.0f, false);
    EXPECT_TRUE(stats.ClassHasMana()) << "the views follow only once a frame";
    stats.UpdateAttributeViews();
    EXPECT_FALSE(stats.ClassHasMana());
    EXPECT_EQ(views[27]->Total().Value(), 4.0f);
}

namespace
{
// An empty save document whose root has either the stats' fields or those of the ability set
// alone. The root definition must be in place and the schema applied before anything is saved into
// Root.
struct StatsDocument
{
    std::unique_ptr<GFF4Document> doc = std::make_unique<GFF4Document>();

    explicit StatsDocument(bool earlierForm)
    {
        doc->SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V1.0"));
        GFF4StructDefinition root(earlierForm ? AbilitySet::SaveStructType : CCCreatureStats::SaveStructType);
        if (earlierForm)
            AbilitySet::DeclareFields(root, *doc);
        else
            CCCreatureStats::DeclareGffFields(root, *doc);
        // EXPECT is used here because a constructor cannot contain gtest's fatal assertions, which
        // return from the function.
        EXPECT_GE(doc->SetRootStructDefinition(root), 0);
        EXPECT_TRUE(doc->ApplySchema());
    }
    GFF4Struct Root() const { return doc->GetRootStruct(); }
    // Replaces the document with one read back from its own bytes, so a load afterwards depends on
    // what was really written. The tests call Root again after it. A failed assertion leaves just
    // this function, not the test that called it.
    void Reload()
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(doc->Serialize(bytes));
        doc = std::make_unique<GFF4Document>();
        ASSERT_TRUE(doc->Load(bytes.data(), bytes.size()));
    }
};
}

TEST_F(Stats, TheSaveKeepsThePoolsAndAnEarlierSaveStillGivesItsQuickbar)
{
    Make();
    CCCreatureStats& stats = Get();
    stats.GetProperties().CommitAll();
    stats.SetPropertyCurrent(7, 42.0f, false);
    stats.GetActiveAbilities() = {5, 6};
    StatsDocument document(false);
    GFF4Struct root = document.Root();
    stats.SaveToGff(root);
    // Saving must not disturb the live pools, so both are checked on the creature that was saved.
    EXPECT_EQ(Current(7), 42.0f);
    EXPECT_EQ(Current(8), 40.0f);
    EXPECT_EQ(root.GetGenericList(CreaturePropertySet::OwnListField).GetCount(), 1u);
    stats.SaveToGff(root);
    EXPECT_EQ(root.GetGenericList(CreaturePropertySet::OwnListField).GetCount(), 1u) << "updated, not added";
    document.Reload();

    creature.reset();
    // Built without Make, so the 42 and the two abilities can have come from the document alone.
    creature.emplace(InvalidObjectId);
    Get().LoadFromGff(document.Root());
    EXPECT_EQ(Current(7), 42.0f);
    EXPECT_EQ(Get().GetActiveAbilities(), (std::vector<int32_t>{5, 6}));

    // A save of the earlier form held the ability set alone under the stats' field.
    StatsDocument earlier(true);
    AbilitySet quickbar;
    quickbar.SetEntry(4, 77, YDBase::YDString(), YDBase::YDString());
    GFF4Struct earlierRoot = earlier.Root();
    quickbar.SaveToGff(earlierRoot);
    earlier.Reload();
    // A party member's set.
    Get().CreateAbilitySet();
    Get().LoadFromGff(earlier.Root());
    EXPECT_EQ(Get().GetAbilitySet().GetSlotSet(0).count(4), 1u);
    // The earlier form holds no pools, so loading it must leave the health from the previous load
    // in place.
    EXPECT_EQ(Current(7), 42.0f);
}
}
