// Creature properties over rules tables built in code: the kinds by keyword, totals and their
// range, the depletable pool under a changing total, the derived functions with their re-entry
// guard, regeneration, the defaults, the second and shared arrays, the save lists of real
// GFF V4.0 documents, and reads by id staying equal to the totals whatever path wrote them.
#include "ItemRulesFake.h"
#include "tests/support/CreaturePropertyFake.h"

#include "base/hash/Crc32.h"
#include "base/text/YDString.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/objects/creature/CreaturePropertySet.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CreaturePropertiesTestLocal
{
namespace
{
// One row of a property table. An empty min or max leaves its cell unwritten, which means no
// bound, whereas 0 is a real bound. The last two fields are the ids of the properties that give
// the regeneration rate out of combat and in combat; 0 means none.
struct Row
{
    std::u16string type;
    std::u16string stat;
    int32_t link = 0;
    std::optional<float> min = 0.0f;
    std::optional<float> max = 100.0f;
    int32_t nonCombat = 0;
    int32_t combat = 0;
};

// Installs the rows as a rules table; the templates are read when the first set is made.
struct PropertyRules
{
    ObjectFakes::TableRules rules;

    // A row's position becomes the property's index in its array, so the order of the rows fixes
    // the ids the tests use. Call this before the first set is made, or the set will not see the
    // rows.
    void Table(int32_t table, const std::vector<Row>& rows)
    {
        rules.rows[table] = static_cast<int32_t>(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto r = static_cast<int32_t>(i);
            const Row& row = rows[i];
            rules.strings[{table, r, Crc32Wide(u"type")}] = row.type;
            rules.strings[{table, r, Crc32Wide(u"stat")}] = row.stat;
            rules.ints[{table, r, Crc32Wide(u"enginelink")}] = row.link;
            if (row.min)
                rules.floats[{table, r, Crc32Wide(u"min")}] = *row.min;
            if (row.max)
                rules.floats[{table, r, Crc32Wide(u"max")}] = *row.max;
            rules.ints[{table, r, Crc32Wide(u"noncombateffect")}] = row.nonCombat;
            rules.ints[{table, r, Crc32Wide(u"combateffect")}] = row.combat;
        }
    }
};

Row Attribute(float max = 100.0f)
{
    return {u"ATTRIBUTE", u"attribute", 0, 0.0f, max};
}

// Ids 0 to 6: a simple property and six attributes; 7 health, 8 mana, 9 a simple rate.
std::vector<Row> CreatureTable()
{
    // Health names property 9 as its rate both in and out of combat, while mana names none. The
    // rate may be negative, so it can drain as well as fill. The keywords vary in case, which
    // makes no difference to the kind.
    std::vector<Row> rows = {{u"SIMPLE", u"zero"}};
    for (int i = 1; i <= 6; ++i)
        rows.push_back(Attribute());
    rows.push_back({u"DEPLETABLE", u"health", 0, 0.0f, 500.0f, 9, 9});
    rows.push_back({u"Depletable", u"mana", 0, 0.0f, 500.0f});
    rows.push_back({u"simple", u"rate", 0, -100.0f, 100.0f});
    return rows;
}

void SetBases(CreaturePropertySet& set, const std::vector<std::pair<int32_t, float>>& bases)
{
    for (const auto& [id, base] : bases)
        set.SetBaseById(id, base);
}
}

TEST(CreatureProperties, KindsComeFromTheKeywordAndNamesStopAtTwentyCharacters)
{
    PropertyRules tables;
    tables.Table(CreatureProperty::TemplateTable, {{u"attribute", u"Strength"},
                                                   {u"Simple", u"Level"},
                                                   {u"DEPLETABLE", u"Health"},
                                                   {u"derived", u"Bonus"},
                                                   {u"percentage", u"A name of thirty-one characters"},
                                                   {u"", u""}});
    CreaturePropertySet set;
    // The kinds are 1 attribute, 2 simple, 3 depletable and 4 derived. An unknown keyword such as
    // "percentage" and an empty one both fall back to simple.
    const int32_t kinds[] = {1, 2, 3, 4, 2, 2};
    for (int32_t id = 0; id < 6; ++id)
        EXPECT_EQ(set.GetKindById(id), kinds[id]) << id;
    // An id without a property has kind 0: one below the range, one just past the six rows, the
    // last before the second array, and the starts of the second and shared arrays, which are not
    // loaded here.
    for (const int32_t absent : {-1, 6, 999, 1000, 2000})
        EXPECT_EQ(set.GetKindById(absent), 0) << absent;
    EXPECT_EQ(std::u16string(set.Find(0)->GetName()), u"Strength");
    EXPECT_EQ(std::u16string(set.Find(4)->GetName()), u"A name of thirty-one");
    EXPECT_EQ(set.Find(5)->GetName().size(), 0u);
    // Each set owns its own clones, bound to it.
    CreaturePropertySet other;
    EXPECT_NE(set.Find(0), other.Find(0));
    EXPECT_NE(set.Find(0), CreaturePropertySet::GetTemplates()[0]);
    // The templates exist apart from the sets and do not count as one.
    EXPECT_EQ(CreaturePropertySet::GetLiveSetCount(), 2);
}

TEST(CreatureProperties, TotalsStayInTheRangeAndALowerBoundAboveTheUpperGivesTheUpper)
{
    PropertyRules tables;
    tables.Table(CreatureProperty::TemplateTable,
                 {{u"ATTRIBUTE", u"crossed", 0, 30.0f, 10.0f}, {u"ATTRIBUTE", u"plain", 0, -5.0f, 20.0f},
                  {u"SIMPLE", u"no max", 0, 0.0f, std::nullopt}, {u"SIMPLE", u"no min", 0, std::nullopt, 0.0f}});
    CreaturePropertySet set;
    // The lower bound is applied first and the upper last. With 30 and 10 crossed, -50 is raised
    // to 30 and then cut to 10; the other order would give 30.
    set.SetBaseById(0, 50.0f);
    EXPECT_EQ(set.GetPropertyValue(0), 10.0f);
    set.SetBaseById(0, -50.0f);
    EXPECT_EQ(set.GetPropertyValue(0), 10.0f);
    set.SetBaseById(1, 12.0f);
    // 12 + 30 = 42 is held to 20. Adding -50 then makes the modifier -20 and the sum -8, held to
    // -5. The modifier itself is kept unclamped; if it were cut along with the total, later
    // additions would start from the wrong number.
    set.SetModifierById(1, 30.0f);
    EXPECT_EQ(set.GetPropertyValue(1), 20.0f);
    set.AddModifierById(1, -50.0f);
    EXPECT_EQ(set.GetPropertyValue(1), -5.0f);
    EXPECT_EQ(set.GetPropertyModifier(1), -20.0f);
    // A bound the table cannot give is no bound at all, not 0.
    set.SetBaseById(2, 1.0e6f);
    EXPECT_EQ(set.GetPropertyValue(2), 1.0e6f);
    set.SetBaseById(3, -1.0e6f);
    EXPECT_EQ(set.GetPropertyValue(3), -1.0e6f);
    // The open lower bound is lowest(), the most negative float; min() would be the smallest
    // positive one and would cut off everything below it.
    EXPECT_EQ(set.Find(3)->GetLower(), std::numeric_limits<float>::lowest());
}

TEST(CreatureProperties, AFullPoolFollowsALoweredTotalAndDoesNotRiseAgain)
{
    PropertyRules tables;
    tables.Table(CreatureProperty::TemplateTable, CreatureTable());
    CreaturePropertySet set;
    // The base is set before the current value, because the current value is held to the total and
    // would be cut to the old one.
    set.SetBaseById(7, 40.0f);
    set.SetCurrentById(7, 40.0f);
    // The total falls to 25 and takes the full pool down with it. Giving the 15 back restores the
    // total to 40 but leaves the pool at 25, so removing and restoring a modifier does not heal.
    set.AddModifierById(7, -15.0f);
    EXPECT_EQ(set.GetValue(7), 25.0f);
    set.AddModifierById(7, 15.0f);
    EXPECT_EQ(set.GetPropertyValue(7), 40.0f);
    EXPECT_EQ(set.GetValue(7), 25.0f);
    set.SetCurrentById(7, 1000.0f);
    EXPECT_EQ(set.GetValue(7), 40.0f);
    // 40 - 100 stops at the minimum of 0. With the minimum raised to 1, the next drain ends at 1,
    // so the minimum is a floor of the pool and not of the total.
    set.AddCurrentById(7, -100.0f);
    EXPECT_EQ(set.GetValue(7), 0.0f);
    set.Find(7)->SetMinimum(1.0f);
    set.AddCurrentById(7, -5.0f);
    EXPECT_EQ(set.GetValue(7), 1.0f);
    // Only pools have a current value.
    EXPECT_EQ(set.GetValue(1), -1.0f);
    EXPECT_EQ(set.GetValue(0), -1.0f);
    EXPECT_EQ(set.GetValue(77), 0.0f);
    EXPECT_EQ(set.GetPropertyValue(77), 0.0f);
}

TEST(CreatureProperties, EachDerivedFunctionReadsTheAttributesAndAFunctionReadingItselfGetsZero)
{
    struct Case
    {
        int32_t link;
        float expected;
    };
    // Attributes 1 to 6 total 20, 14, 16, 31, 24 and 8.
    const Case cases[] = {
        {0, 0.0f},
        {1, 5.0f + 2.0f},
        {2, 4.0f},
        {3, 0.0f},
        {4, 2.0f},
        {5, 21.0f},
        {6, 0.0f},
        {7, 30.0f},
        {8, (6.0f + 21.0f + 14.0f) * 0.5f},
        {9, (-2.0f + 10.0f + 4.0f) * 0.5f},
        {10, 0.0f},
        {11, 0.0f},
        {12, 0.0f},
        {-1, 0.0f},
        {-2147483647, 0.0f},
    };
    {
        // This block ends the first set before the second table is installed. The templates go
        // with the last set, so the set made further down reads the new rows and not these.
        PropertyRules tables;
        std::vector<Row> rows = {{u"SIMPLE", u"zero"}};
        for (int i = 1; i <= 6; ++i)
            rows.push_back(Attribute());
        // Each case gets a derived property of its own, in the order of the table, so case i has
        // id 7 + i; link 8, for example, is id 15. The range is wide enough that no expected value
        // is clamped.
        for (const Case& c : cases)
            rows.push_back({u"DERIVED", u"derived", c.link, -100.0f, 100.0f});
        tables.Table(CreatureProperty::TemplateTable, rows);
        CreaturePropertySet set;
        // Function 1 gives half of what attributes 1 and 2 have above 10: (20 - 10) / 2 + (14 -
        // 10) / 2 = 7. Function 8 halves the sum for attributes 3, 4 and 5: (6 + 21 + 14) / 2 =
        // 20.5. In function 9 attribute 6, at 8, counts as -2, so an attribute below 10 can lower
        // a result.
        SetBases(set, {{1, 20.0f}, {2, 14.0f}, {3, 16.0f}, {4, 31.0f}, {5, 24.0f}, {6, 8.0f}});
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_FLOAT_EQ(set.GetPropertyValue(static_cast<int32_t>(7 + i)), cases[i].expected) << cases[i].link;
    }

    // Property 2 is derived by function 1, which reads property 2's total inside it: that read is
    // 0, so only property 1's half counts.
    PropertyRules looped;
    std::vector<Row> selfRows = {{u"SIMPLE", u"zero"}, Attribute(), {u"DERIVED", u"self", 1, 0.0f, 100.0f}};
    looped.Table(CreatureProperty::TemplateTable, selfRows);
    CreaturePropertySet reading;
    SetBases(reading, {{1, 30.0f}});
    // (30 - 10) / 2 = 10. Without the guard the property would go on asking itself for its total
    // without end.
    EXPECT_FLOAT_EQ(reading.GetPropertyValue(2), 10.0f);
    // Templates belong to no set: no bonus.
    EXPECT_EQ(CreaturePropertySet::GetTemplates()[2]->GetTotal(), 0.0f);
}

// A read by id skips the property's call where its row derives nothing; it must give the call's
// result bit for bit, negative zero and NaN included, and keep the call where a function derives.
TEST(CreatureProperties, AReadByIdGivesTheKindsOwnTotalBitForBit)
{
    PropertyRules tables;
    std::vector<Row> rows = {{u"SIMPLE", u"zero"}};
    for (int i = 1; i <= 6; ++i)
        rows.push_back(Attribute());
    const int32_t firstTested = static_cast<int32_t>(rows.size());
    // Four kinds, seven links and three ranges make 84 properties, ids 7 to 90. Each link adds
    // three rows in a row: plain, crossed and open. The ids used at the end of the test count on
    // this order.
    for (const char16_t* kind : {u"SIMPLE", u"ATTRIBUTE", u"DEPLETABLE", u"DERIVED"})
    {
        for (const int32_t link : {0, 1, 3, 7, 10, 12, -1})
        {
            rows.push_back({kind, u"plain", link, -5.0f, 20.0f});
            rows.push_back({kind, u"crossed", link, 30.0f, 10.0f});
            rows.push_back({kind, u"open", link, std::nullopt, std::nullopt});
        }
    }
    tables.Table(CreatureProperty::TemplateTable, rows);
    CreaturePropertySet set;
    SetBases(set, {{1, 20.0f}, {2, 14.0f}, {3, 36.0f}});

    // Comparing as floats would not do: -0.0 equals 0.0, and a NaN does not even equal itself. The
    // bit patterns tell them apart.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    // Signed zeros come in different pairings because -0.0 + -0.0 stays negative while -0.0 + 0.0
    // does not. The largest float added to itself overflows to infinity, 50 - 60 falls below the
    // plain range, and 7.5 + 2.25 lies inside it.
    const std::pair<float, float> values[] = {{-0.0f, -0.0f}, {-0.0f, 0.0f}, {0.0f, -0.0f}, {nan, 1.0f},
                                              {1.0f, nan},    {50.0f, -60.0f}, {big, big},  {7.5f, 2.25f}};
    const auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
    for (const auto& [base, modifier] : values)
    {
        for (int32_t id = firstTested; id < static_cast<int32_t>(rows.size()); ++id)
        {
            set.SetBaseById(id, base);
            set.SetModifierById(id, modifier);
            // The property's own GetTotal is the reference. The read by id may take a shorter way
            // but has to arrive at the same bits.
            const CreatureProperty* property = set.Find(id);
            ASSERT_NE(property, nullptr);
            EXPECT_EQ(bits(set.GetPropertyValue(id)), bits(property->GetTotal()))
                << "id " << id << " base " << base << " modifier " << modifier;
            // Adding to a modifier is a separate way of writing, so the read is checked again
            // after it.
            set.AddModifierById(id, 0.5f);
            EXPECT_EQ(bits(set.GetPropertyValue(id)), bits(property->GetTotal())) << "after adding, id " << id;
        }
    }
    // A new range is followed too.
    for (int32_t id = firstTested; id < static_cast<int32_t>(rows.size()); ++id)
    {
        // The range is changed on the property itself, not through the set, and the next read by
        // id must still see it.
        set.Find(id)->SetRange(1.0f, 2.0f);
        EXPECT_EQ(bits(set.GetPropertyValue(id)), bits(set.Find(id)->GetTotal())) << "new range, id " << id;
    }
    // Link 1 derives from attributes 1 and 2 (5 + 2); link 3 derives nothing.
    set.Find(firstTested + 3)->SetRange(-5.0f, 20.0f);
    set.Find(firstTested + 6)->SetRange(-5.0f, 20.0f);
    set.SetBaseById(firstTested + 3, 1.0f);
    set.SetModifierById(firstTested + 3, 0.0f);
    // The base of 1 and the derived 7 add up to 8, so even a simple property with a link cannot be
    // read from its stored base alone.
    EXPECT_EQ(set.GetPropertyValue(firstTested + 3), 8.0f);
    set.SetBaseById(firstTested + 6, 1.0f);
    EXPECT_EQ(set.GetPropertyValue(firstTested + 6), 1.0f);
}

TEST(CreatureProperties, RegenerationAddsTheRateTotalDownToTheMinimumAndOnlyWhereItCan)
{
    PropertyRules tables;
    std::vector<Row> rows = CreatureTable();
    // Mana gets 0 out of combat and -3 in combat. Neither is a usable rate id, so its pool must
    // stay at 20 through both kinds of regeneration.
    rows[8].nonCombat = 0;
    rows[8].combat = -3;
    tables.Table(CreatureProperty::TemplateTable, rows);
    CreaturePropertySet set;
    // The totals of both pools are raised first; otherwise the current values set next would be
    // held to the old totals.
    SetBases(set, {{7, 100.0f}, {8, 50.0f}, {9, 6.0f}});
    set.SetCurrentById(7, 10.0f);
    set.SetCurrentById(8, 20.0f);
    // The argument chooses the link: 0 out of combat, 1 in combat. Both lead to property 9 with a
    // total of 6, so health goes from 10 to 16 and then to 22.
    set.RegenerateAll(0);
    EXPECT_EQ(set.GetValue(7), 16.0f);
    set.RegenerateAll(1);
    EXPECT_EQ(set.GetValue(7), 22.0f);
    EXPECT_EQ(set.GetValue(8), 20.0f) << "ids 0 and below are no rate";
    set.RegenerateAll(2);
    EXPECT_EQ(set.GetValue(7), 22.0f) << "no such kind";

    // A negative rate drains, never below the minimum.
    set.SetBaseById(9, -8.0f);
    set.Find(7)->SetMinimum(5.0f);
    set.RegenerateAll(0);
    set.RegenerateAll(0);
    EXPECT_EQ(set.GetValue(7), 6.0f);
    set.RegenerateAll(0);
    EXPECT_EQ(set.GetValue(7), 5.0f);

    // The rate is positive again and the pool far below its total of 100, so only the disabled
    // flag can keep it at 5.
    set.SetBaseById(9, 6.0f);
    set.Find(7)->SetRegenParameter(CreatureProperty::RegenerationDisabled, 1);
    set.RegenerateAll(0);
    EXPECT_EQ(set.GetValue(7), 5.0f) << "disabled";

    // Regenerate is called on the template directly, since RegenerateAll works on a set's own
    // properties. The value is read beforehand because only its staying the same matters.
    CreatureProperty& healthTemplate = *CreaturePropertySet::GetTemplates()[7];
    const float before = healthTemplate.GetCurrent();
    healthTemplate.Regenerate(0);
    EXPECT_EQ(healthTemplate.GetCurrent(), before) << "a template has no set to read the rate from";
}

TEST(CreatureProperties, DefaultsAreTheLowerBoundAtLeastZeroHeldToTheUpper)
{
    PropertyRules tables;
    tables.Table(CreatureProperty::TemplateTable,
                 {{u"DEPLETABLE", u"a", 0, 5.0f, 50.0f}, {u"ATTRIBUTE", u"b", 0, -5.0f, 50.0f},
                  {u"DEPLETABLE", u"c", 0, 5.0f, -2.0f}, {u"DERIVED", u"d", 0, 1.0f, 2.0f}});
    CreaturePropertySet set;
    SetBases(set, {{0, 30.0f}, {1, 30.0f}});
    set.SetCurrentById(0, 30.0f);
    // The default is the larger of the lower bound and 0, then held to the upper bound: 5 stays 5,
    // -5 becomes 0, and 5 with an upper bound of -2 becomes -2. A pool's current value is reset
    // along with its base.
    set.ResetToDefaults();
    EXPECT_EQ(set.GetPropertyBaseValue(0), 5.0f);
    EXPECT_EQ(set.GetValue(0), 5.0f);
    EXPECT_EQ(set.GetPropertyBaseValue(1), 0.0f);
    EXPECT_EQ(set.GetPropertyBaseValue(2), -2.0f);
    EXPECT_TRUE(set.IsDirty());
}

TEST(CreatureProperties, SecondAndSharedArraysComeFromTheirTablesAndTheSharedOneIsFilledOnce)
{
    PropertyRules tables;
    tables.Table(CreatureProperty::TemplateTable, CreatureTable());
    tables.Table(CreatureProperty::SecondTable, {Attribute(), Attribute()});
    tables.Table(CreatureProperty::SharedTable, {Attribute(), Attribute(), Attribute()});
    {
        CreaturePropertySet first;
        // With false only the set's own second array is loaded, and the shared one stays empty.
        first.LoadSecondSet(false);
        EXPECT_EQ(first.GetSecondProperties().size(), 2u);
        EXPECT_TRUE(CreaturePropertySet::GetSharedProperties().empty());
        std::vector<std::unique_ptr<CreaturePropertySet>> heroes;
        // Five sets ask for the shared array, yet it keeps its 3 properties instead of growing by
        // 3 each time.
        for (int i = 0; i < 5; ++i)
        {
            heroes.push_back(std::make_unique<CreaturePropertySet>());
            heroes.back()->LoadSecondSet(true);
            EXPECT_EQ(CreaturePropertySet::GetSharedProperties().size(), 3u);
        }
        // Ids from 2000 address the shared array, so a write through one set is read through
        // another. Ids from 1000 address the second array, of which each set has its own.
        heroes[0]->SetBaseById(2001, 7.0f);
        EXPECT_EQ(heroes[4]->GetPropertyValue(2001), 7.0f) << "one shared array";
        heroes[0]->SetBaseById(1001, 9.0f);
        EXPECT_EQ(heroes[0]->GetPropertyValue(1001), 9.0f);
        EXPECT_EQ(heroes[1]->GetPropertyValue(1001), 0.0f);
        heroes[0]->ClearSecondSet();
        EXPECT_EQ(heroes[0]->GetKindById(1001), 0);
        EXPECT_EQ(heroes[0]->GetKindById(2001), 1) << "the shared array stays";
    }
    // The shared array and the templates go with the last set. This is what lets the next test
    // install other tables and have them read afresh.
    EXPECT_EQ(CreaturePropertySet::GetLiveSetCount(), 0);
    EXPECT_TRUE(CreaturePropertySet::GetSharedProperties().empty());
    EXPECT_TRUE(CreaturePropertySet::GetTemplates().empty());
}

namespace
{
// A document in memory whose root struct has the property lists as fields, so that the tests save
// to and load from real GFF structs.
struct PropertyDocument
{
    std::unique_ptr<GFF4Document> doc = std::make_unique<GFF4Document>();

    explicit PropertyDocument(bool allLists)
    {
        doc->SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V1.0"));
        GFF4StructDefinition root(YDBase::FourCC("TEST"));
        CreaturePropertySet::DeclareGffFields(root, *doc);
        if (!allLists)
        {
            // Copies only the own list's field into a new definition, giving a root struct that
            // has no place for the second and shared lists.
            GFF4StructDefinition ownOnly(YDBase::FourCC("TEST"));
            for (const GFF4FieldEntry& field : root.GetFields())
            {
                if (field.label == CreaturePropertySet::OwnListField)
                    ownOnly.AddField(field.label, field.typeAndFlags);
            }
            root = ownOnly;
        }
        EXPECT_GE(doc->SetRootStructDefinition(root), 0);
        EXPECT_TRUE(doc->ApplySchema());
    }
    GFF4Struct Root() const { return doc->GetRootStruct(); }
    // Sends the document through its bytes, so that what is read next has survived serializing.
    // The old document is replaced: fetch the root, lists and elements anew afterwards, as handles
    // from before refer to the one destroyed.
    void Reload()
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(doc->Serialize(bytes));
        doc = std::make_unique<GFF4Document>();
        ASSERT_TRUE(doc->Load(bytes.data(), bytes.size()));
    }
    uint32_t Count(uint32_t list) const { return Root().GetGenericList(list).GetCount(); }
    GFF4Struct Element(uint32_t list, uint32_t i) const { return Root().GetGenericList(list).GetElement(i).GetStruct(); }
};

// The set is optional so that it can be built after the tables, and so that a test can drop it
// early and load into a fresh one.
struct SavedProperties : testing::Test
{
    PropertyRules tables;
    std::optional<CreaturePropertySet> set;

    void SetUp() override
    {
        // The tables must be in place before emplace, because making the first set reads the
        // templates.
        tables.Table(CreatureProperty::TemplateTable, CreatureTable());
        tables.Table(CreatureProperty::SecondTable, {Attribute()});
        tables.Table(CreatureProperty::SharedTable, {Attribute()});
        set.emplace();
        set->LoadSecondSet(true);
        set->ResetToDefaults();
        // Takes the defaults as the saved state. Later saves add only own properties that differ
        // from it, so without this step the first save in the test below would not come out empty.
        set->CommitAll();
    }
};
}

TEST_F(SavedProperties, OnlyChangedPropertiesAreAddedAndASecondSaveUpdatesThem)
{
    PropertyDocument document(true);
    set->SaveToGff(document.Root(), false);
    EXPECT_EQ(document.Count(CreaturePropertySet::OwnListField), 0u);
    EXPECT_EQ(document.Count(CreaturePropertySet::SharedListField), 0u) << "shared only when asked";

    set->SetBaseById(7, 80.0f);
    set->SetCurrentById(7, 60.0f);
    set->SaveToGff(document.Root(), true);
    ASSERT_EQ(document.Count(CreaturePropertySet::OwnListField), 1u);
    GFF4Struct health = document.Element(CreaturePropertySet::OwnListField, 0);
    EXPECT_EQ(health.GetStructType(), CreatureProperty::DepletableStructType);
    EXPECT_EQ(health.GetUInt16Field(CreatureProperty::IndexField, 0), 7);
    EXPECT_EQ(health.GetInt32Field(CreatureProperty::NonCombatRegenerationField, 0), 9);

    // Property 7 is already in the list, so its element is updated in place and stays at index 0.
    // Property 2 is new and is appended at index 1, giving two elements and not three.
    set->SetCurrentById(7, 30.0f);
    set->SetBaseById(2, 12.0f);
    set->SaveToGff(document.Root(), true);
    ASSERT_EQ(document.Count(CreaturePropertySet::OwnListField), 2u);
    EXPECT_EQ(document.Element(CreaturePropertySet::OwnListField, 0).GetFloatField(CreatureProperty::CurrentField, 0.0f),
              30.0f);
    EXPECT_EQ(document.Element(CreaturePropertySet::OwnListField, 1).GetStructType(),
              CreatureProperty::AttributeStructType);

    // The second and shared arrays are never committed: their properties are always written.
    set->SetBaseById(1000, 4.0f);
    set->SetBaseById(2000, 5.0f);
    set->SaveToGff(document.Root(), true);
    EXPECT_EQ(document.Count(CreaturePropertySet::SecondListField), 1u);
    EXPECT_EQ(document.Count(CreaturePropertySet::SharedListField), 1u);

    // Back into a fresh set, as saved and without clamping to the totals of the moment.
    document.Reload();
    // The old set goes before the new one is made. It was the last, so the shared array goes too,
    // and what the new set reads has to come from the document.
    set.reset();
    CreaturePropertySet loaded;
    loaded.LoadSecondSet(true);
    // The flag is cleared just before the load, so the last check shows that loading does not mark
    // the set as changed.
    loaded.SetDirty(false);
    loaded.LoadFromGff(document.Root(), true);
    EXPECT_EQ(loaded.GetPropertyBaseValue(7), 80.0f);
    EXPECT_EQ(loaded.GetValue(7), 30.0f);
    EXPECT_EQ(loaded.GetPropertyBaseValue(2), 12.0f);
    EXPECT_EQ(loaded.GetPropertyValue(2), loaded.Find(2)->GetTotal()) << "the read by id follows a load";
    EXPECT_EQ(loaded.GetPropertyBaseValue(1000), 4.0f);
    EXPECT_FALSE(loaded.IsDirty());
}

TEST_F(SavedProperties, AStructWithoutTheOtherListsKeepsOnlyTheOwnOnesAndBadIndexesAreSkipped)
{
    PropertyDocument document(false);
    // This change has no list to go to, and the save leaves it out without disturbing the own
    // list.
    set->SetBaseById(1000, 4.0f);
    set->SetBaseById(1, 3.0f);
    set->SaveToGff(document.Root(), true);
    EXPECT_EQ(document.Count(CreaturePropertySet::OwnListField), 1u);
    EXPECT_FALSE(document.Root().HasField(CreaturePropertySet::SecondListField));

    // A saved index beyond the array, and an element without one, change nothing.
    GFF4List list = document.Root().GetGenericList(CreaturePropertySet::OwnListField);
    // Element 0 is the saved property 1. Element 1 gets index 500, far beyond the ten own
    // properties, and element 2 gets a base but no index.
    ASSERT_TRUE(list.Resize(3));
    const int32_t attributeIndex = document.doc->FindStructIndex(CreatureProperty::AttributeStructType);
    ASSERT_GE(attributeIndex, 0);
    GFF4Struct beyond = list.GetElement(1).CreateStruct(static_cast<uint32_t>(attributeIndex));
    beyond.SetUInt16Field(CreatureProperty::IndexField, 500);
    beyond.SetFloatField(CreatureProperty::BaseField, 99.0f);
    list.GetElement(2).CreateStruct(static_cast<uint32_t>(attributeIndex)).SetFloatField(CreatureProperty::BaseField, 98.0f);
    document.Reload();
    CreaturePropertySet loaded;
    loaded.LoadFromGff(document.Root(), true);
    EXPECT_EQ(loaded.GetPropertyBaseValue(1), 3.0f);
    for (int32_t id = 0; id < 10; ++id)
    {
        if (id != 1)
        {
            EXPECT_NE(loaded.GetPropertyBaseValue(id), 99.0f) << id;
        }
    }
}

namespace
{
// Every id of the three ranges (and a few around them) reads bit for bit what its property's
// GetTotal gives, 0 where there is none.
void ExpectReadsFollowTotals(const CreaturePropertySet& set, const char* after)
{
    const auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
    for (const int32_t first : {0, CreaturePropertySet::SecondRangeStart, CreaturePropertySet::SharedRangeStart})
    {
        // The range begins one id before each array and runs past its end. For the own array that
        // is -1 to 11, so the ten properties are read along with ids that have none.
        for (int32_t id = first - 1; id < first + 12; ++id)
        {
            const CreatureProperty* property = set.Find(id);
            EXPECT_EQ(bits(set.GetPropertyValue(id)), bits(property ? property->GetTotal() : 0.0f))
                << "id " << id << " after " << after;
        }
    }
}
}

TEST_F(SavedProperties, ReadsByIdFollowEveryWritePath)
{
    // Ids 1 to 6 are attributes, 7 and 8 depletable; 9 becomes one whose total derives from
    // attributes 1 and 2, so that its read has to ask it every time.
    CreaturePropertySet& s = *set;
    ExpectReadsFollowTotals(s, "the defaults");
    // The property table gives id 9 as a simple rate; the replacement has link 1, so its total
    // changes when attributes 1 or 2 are written although nothing is written to id 9 itself.
    QmTest::PlaceProperty<CreaturePropertyAttribute>(s, 9, 1, &s).SetRange(-100.0f, 100.0f);
    PropertyDocument document(true);
    // The writes run in this order on the same set and build on one another: the load needs the
    // save before it, and the second array is cleared before it is loaded again. Keep the order
    // when adding one.
    const std::pair<const char*, std::function<void()>> writes[] = {
        {"a base", [&] { s.SetBaseById(1, 14.0f); }},
        {"a base above the range", [&] { s.SetBaseById(2, 400.0f); }},
        {"a modifier", [&] { s.SetModifierById(3, 2.5f); }},
        {"an added modifier", [&] { s.AddModifierById(3, -7.0f); }},
        {"a depletable's base", [&] { s.SetBaseById(7, 80.0f); }},
        {"a depletable's current", [&] { s.SetCurrentById(7, 20.0f); }},
        {"an added current", [&] { s.AddCurrentById(8, 5.0f); }},
        {"a range", [&] { s.Find(4)->SetRange(30.0f, 40.0f); }},
        {"a crossed range", [&] { s.Find(1)->SetRange(50.0f, 10.0f); }},
        {"a second base", [&] { s.SetBaseById(1000, 6.0f); }},
        {"a shared base", [&] { s.SetBaseById(2000, 9.0f); }},
        {"a shared range", [&] { CreaturePropertySet::GetSharedProperties()[0]->SetRange(0.0f, 3.0f); }},
        {"the defaults again", [&] { s.ResetToDefaults(); }},
        {"regeneration", [&] { s.RegenerateAll(0); }},
        {"a save", [&] {
             // The values are saved and then changed, so that the load that follows has something
             // to bring back. Without the last two lines, a load that did nothing would pass.
             s.SetBaseById(5, 33.0f);
             s.SetModifierById(6, 4.0f);
             s.SaveToGff(document.Root(), true);
             s.SetBaseById(5, 1.0f);
             s.SetModifierById(6, 0.0f);
         }},
        {"a load", [&] { s.LoadFromGff(document.Root(), true); }},
        {"a property put in a slot", [&] { QmTest::PlaceProperty(s, 2, 1, 11.0f, 0.0f, 0.5f); }},
        {"a property put in a second slot past the end", [&] { QmTest::PlaceProperty(s, 1004, 1, 3.0f); }},
        {"an emptied slot", [&] {
             // The array holds owning raw pointers, so the property is deleted by hand and its
             // slot set to null. The null keeps the set from touching or deleting it again; the
             // read must then give 0.
             auto& own = s.GetOwnProperties();
             delete own[3];
             own[3] = nullptr;
         }},
        {"the second array cleared", [&] { s.ClearSecondSet(); }},
        {"the second array loaded again", [&] { s.LoadSecondSet(true); }},
    };
    // The reads are compared after each write and not only at the end, since a later write could
    // hide a stale value. The name tells which one failed.
    for (const auto& [what, write] : writes)
    {
        write();
        ExpectReadsFollowTotals(s, what);
    }
    // 33 was saved and then overwritten with 1, so reading 33 shows that the loaded base took
    // effect.
    EXPECT_EQ(s.GetPropertyValue(5), 33.0f) << "the loaded base is read";
    EXPECT_EQ(s.GetPropertyValue(3), 0.0f) << "the emptied slot";
    EXPECT_EQ(s.GetPropertyValue(1004), 0.0f) << "the cleared second array's fake is gone";

    // A clone in a new set reads what its own set writes and leaves the first set's reads alone;
    // the shared array is the same for both.
    {
        CreaturePropertySet other;
        // The shared array is already filled by the first set, so this call joins it, while the
        // second array is made anew for this set.
        other.LoadSecondSet(true);
        const float before = s.GetPropertyValue(7);
        other.SetBaseById(7, 123.0f);
        other.SetBaseById(1000, 2.0f);
        other.SetBaseById(2000, 1.0f);
        ExpectReadsFollowTotals(other, "writes to a second set");
        // The first set is checked too: its own and second arrays must be untouched, and the
        // shared property must show the value just written through the other set.
        ExpectReadsFollowTotals(s, "writes to a second set");
        EXPECT_EQ(other.GetPropertyValue(7), 123.0f);
        EXPECT_EQ(s.GetPropertyValue(7), before);
        EXPECT_EQ(s.GetPropertyValue(2000), 1.0f);
    }
}
}

