// The animation table's single-cell lookups, tables 102 and 103, offset placements and the row
// names, over rules tables built in code.
#include "tests/world/objects/ItemRulesFake.h"
#include "world/movement/RowNameTable.h"
#include "world/movement/RulesLookups.h"
#include "world/objects/IAnimatedModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace RulesLookupsTestLocal
{
using namespace RulesLookups;

// Column keys of the cells, used as the third part of the fake's {table, row, column} keys.
// Cell102 is read from table 103 as well as 102.
constexpr uint32_t Flags = 0x12A02374u, Byte = 0x07EF3CC0u, ValueA = 0xFFC372E7u, ValueC = 0xE991BD51u,
                   Name = 0x7A398AF9u, Cell102 = 0x2855ABECu, Alternate102 = 0xF95409F5u, Gate = 0x414A699Cu,
                   AngleB = 0x92321B14u, AngleC = 0x85FFD766u, Distance = 0x909085DAu;

// RowNameTable is one shared instance, so names cached by one test would answer lookups in the
// next; it is cleared on both sides of each test.
struct Lookups : testing::Test
{
    Lookups() { RowNameTable::Instance().Clear(); }
    ~Lookups() override { RowNameTable::Instance().Clear(); }
    ObjectFakes::TableRules rules;
};

// Turning a vector by 90 degrees in float leaves tiny residues where zero is expected, so a fixed
// tolerance is used instead of EXPECT_FLOAT_EQ.
void ExpectNear(const Math::Vector3f& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST_F(Lookups, Table0CellsAnswerTheirDefaultsForRowZeroAndMissingCells)
{
    rules.rows[0] = 8;
    // Row 0 is filled on purpose: its cells must be ignored, because row 0 counts as no row.
    rules.ints[{0, 0, Flags}] = 2;
    rules.ints[{0, 0, Byte}] = 7;
    rules.ints[{0, 5, Flags}] = 6;
    rules.ints[{0, 5, Byte}] = 0x1FF;
    rules.ints[{0, 5, ValueA}] = 12;
    rules.ints[{0, 5, ValueC}] = 1;
    EXPECT_FALSE(HasTable0Flags(0, 2));
    EXPECT_TRUE(HasTable0Flags(5, 2));
    EXPECT_FALSE(HasTable0Flags(5, 1));
    EXPECT_FALSE(HasTable0Flags(6, 2));
    EXPECT_EQ(GetTable0Byte(0), 0);
    // Only the low eight bits are kept: 0x1FF becomes 0xFF.
    EXPECT_EQ(GetTable0Byte(5), 0xFF);
    EXPECT_EQ(GetTable0ValueA(5), 12);
    EXPECT_EQ(GetTable0ValueA(6), 0);
    EXPECT_EQ(GetTable0ValueB(5), 0);
    EXPECT_EQ(GetTable0ValueC(5), 1);
    // A missing cell gives -1 here, where the lookups above give 0.
    EXPECT_EQ(GetTable0ValueC(6), -1);
}

TEST_F(Lookups, Table102AnswersTwoHundredFiftyForAZeroOrMissingCellAndZeroWithoutTheTable)
{
    // This has to run before the row counts are set, while table 102 does not exist yet.
    EXPECT_EQ(GetTable102Value(1, false, false), 0);
    rules.rows[102] = 4;
    rules.rows[103] = 4;
    rules.ints[{102, 1, Cell102}] = 0;
    rules.ints[{102, 2, Cell102}] = 40;
    rules.ints[{102, 2, Alternate102}] = 41;
    rules.ints[{103, 2, Cell102}] = 42;
    EXPECT_EQ(GetTable102Value(1, false, false), 250);
    EXPECT_EQ(GetTable102Value(3, false, false), 250);
    // For row 2 the third argument switches to the alternate column (41), and the second reads the
    // same column from table 103 (42).
    EXPECT_EQ(GetTable102Value(2, false, false), 40);
    EXPECT_EQ(GetTable102Value(2, false, true), 41);
    EXPECT_EQ(GetTable102Value(2, true, false), 42);
}

TEST_F(Lookups, OffsetPlacementNeedsAGateAboveZeroAndTurnsAboutTheVertical)
{
    rules.floats[{50, 1, Gate}] = 0.0f;
    rules.floats[{50, 2, Gate}] = 0.5f;
    rules.floats[{50, 2, AngleB}] = 0.0f;
    rules.floats[{50, 2, AngleC}] = 0.0f;
    rules.floats[{50, 2, Distance}] = 2.0f;
    rules.floats[{50, 3, Gate}] = 1.0f;
    rules.floats[{50, 3, AngleB}] = 90.0f;
    rules.floats[{50, 3, AngleC}] = 90.0f;
    rules.floats[{50, 3, Distance}] = 1.0f;
    OffsetPlacement placement;
    EXPECT_FALSE(ReadOffsetPlacement(50, 1, placement));
    EXPECT_FALSE(ReadOffsetPlacement(50, 9, placement));
    ASSERT_TRUE(ReadOffsetPlacement(50, 2, placement));
    EXPECT_FLOAT_EQ(placement.distance, 2.0f);

    // Recognisable start values show that a refused placement leaves both outputs untouched.
    Math::Vector3f position{5.0f, 5.0f, 5.0f};
    Math::Vector3f facing{9.0f, 9.0f, 9.0f};
    EXPECT_FALSE(ComputeOffsetPlacement(50, 1, {1.0f, 2.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, position, facing));
    ExpectNear(position, 5.0f, 5.0f, 5.0f);
    ASSERT_TRUE(ComputeOffsetPlacement(50, 2, {1.0f, 2.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, position, facing));
    // With both angles 0 the point lies 2 along the facing, 1 + 2 = 3 in x, and the result faces
    // back the opposite way.
    ExpectNear(position, 3.0f, 2.0f, 0.0f);
    ExpectNear(facing, -1.0f, 0.0f, 0.0f);
    // C turns the offset clockwise seen from above, 180 - B the facing counter-clockwise.
    ASSERT_TRUE(ComputeOffsetPlacement(50, 3, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, position, facing));
    // Both turns start from the facing passed in: (0, 1) turned 90 clockwise gives the offset (1,
    // 0), and 180 - 90 = 90 counter-clockwise gives the facing (-1, 0).
    ExpectNear(position, 1.0f, 0.0f, 0.0f);
    ExpectNear(facing, -1.0f, 0.0f, 0.0f);
}

TEST_F(Lookups, RowNamesGoBothWaysInAnyCaseAndWaitForTheTable)
{
    RowNameTable& names = RowNameTable::Instance();
    rules.rows.erase(0);
    // Without the table a search answers 0, the same as for an unknown name, and caches nothing,
    // so a later search tries again.
    EXPECT_EQ(names.FindRow(u"walk"), 0);
    EXPECT_FALSE(names.IsBuilt());

    rules.rows[0] = 4;
    rules.strings[{0, 1, Name}] = u" Walk\t";
    rules.strings[{0, 3, Name}] = u"RunStart";
    EXPECT_EQ(names.FindRow(u"WALK"), 1);
    EXPECT_EQ(names.FindRow(u"runstart"), 3);
    EXPECT_EQ(names.FindRow(u"jump"), 0);
    EXPECT_TRUE(names.IsBuilt());
    bool found = false;
    // Names are stored trimmed but keep their own case; only the search ignores case.
    EXPECT_EQ(names.GetName(1, &found), YDBase::YDString(u"Walk"));
    EXPECT_TRUE(found);
    EXPECT_TRUE(names.GetName(2, &found).IsEmpty());
    EXPECT_FALSE(found);
    EXPECT_TRUE(HasRowName(3));
    EXPECT_FALSE(HasRowName(2));

    AnimationEvent byName;
    byName.animationName = u"runSTART";
    EXPECT_EQ(GetEventAnimationId(byName), 3u);
    byName.animationName = u"jump";
    EXPECT_EQ(GetEventAnimationId(byName), 0u);
    AnimationEvent byId;
    byId.animation = 77;
    // Without a name the event's id is passed through, even though 77 lies beyond the table's four
    // rows.
    EXPECT_EQ(GetEventAnimationId(byId), 77u);

    // A new module's table is read again once the old names are gone.
    rules.strings[{0, 1, Name}] = u"stroll";
    // The changed cell is not seen yet, because the cached names still answer.
    EXPECT_EQ(names.FindRow(u"stroll"), 0);
    names.Clear();
    // HasRowName does not build the table itself, so it must be checked before FindRow rebuilds
    // it.
    EXPECT_FALSE(HasRowName(1));
    EXPECT_EQ(names.FindRow(u"stroll"), 1);
}
}
