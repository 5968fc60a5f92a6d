/*
 * Tests an index that finds the rows of a condition table that fit a query. Its columns form three
 * groups with different rules: all bits of the row must be in the query, values must be equal, or
 * at least one bit must be shared, with special cases for zero. Build writes and indexes a table,
 * Query packs the query values into a key and looks it up, and Matches states the same rules as
 * plain code for comparison. Row 0 is never indexed, which frees 0 to mean that nothing was
 * picked.
 */
#include "GdaTestFiles.h"

#include "base/math/CrtRandom.h"
#include "resources/rules/G2DA.h"
#include "resources/rules/RowPatternIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using namespace GdaTest;

namespace
{
const uint32_t Bits = H(u"bits");
const uint32_t ExactA = H(u"exact_a");
const uint32_t ExactB = H(u"exact_b");
const uint32_t Any = H(u"any");

struct Conditions
{
    int32_t bits, exactA, exactB, any;
};

// Row i of the table has id i; row 0 is there but never indexed.
std::vector<uint8_t> ConditionTable(const std::vector<Conditions>& rows)
{
    Table t;
    t.columns = {{H(u"ID"), Kind::Int}, {Bits, Kind::Int}, {ExactA, Kind::Int}, {ExactB, Kind::Int}, {Any, Kind::Int}};
    for (size_t i = 0; i < rows.size(); ++i)
        t.rows.push_back({I(static_cast<int32_t>(i)), I(rows[i].bits), I(rows[i].exactA), I(rows[i].exactB), I(rows[i].any)});
    return Write(t);
}

// Row bits 3 fit query bits 7, since 3 & 7 is 3, but not query bits 1. In the last group a zero
// row accepts any query: a non-zero one by the third term and zero by equality. A non-zero row
// never fits a zero query.
bool Matches(const Conditions& row, const Conditions& query)
{
    const bool any = (row.any & query.any) != 0 || row.any == query.any || (query.any != 0 && row.any == 0);
    return (row.bits & query.bits) == row.bits && row.exactA == query.exactA && row.exactB == query.exactB && any;
}

// Members are destroyed in reverse order, so the index goes before the table and the table before
// its bytes. Keep this order.
struct Built
{
    std::vector<uint8_t> bytes;
    G2DA table{u"conditions.gda"};
    RowPatternIndex index;
};

std::unique_ptr<Built> Build(const std::vector<Conditions>& rows)
{
    auto built = std::make_unique<Built>();
    built->bytes = ConditionTable(rows);
    EXPECT_TRUE(built->table.LoadFromBuffer(built->bytes.data(), built->bytes.size()));
    const uint32_t g1[] = {Bits};
    const uint32_t g2[] = {ExactA, ExactB};
    const uint32_t g3[] = {Any};
    // The groups are passed as bits, exact, any; Query must pack its values in the same group and
    // column order.
    EXPECT_TRUE(built->index.Build(built->table, g1, g2, g3));
    return built;
}

std::vector<int32_t> Query(const RowPatternIndex& index, const Conditions& q)
{
    const int32_t g1[] = {q.bits};
    const int32_t g2[] = {q.exactA, q.exactB};
    const int32_t g3[] = {q.any};
    return index.GetMatches(index.PackKey(g1, g2, g3));
}
}

TEST(RowPatternIndexTest, AgreesWithABruteForceMatcherOnRandomQueries)
{
    // The fixed seed gives the same rows and queries on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::vector<Conditions> rows(1, Conditions{0, 0, 0, 0});
    for (int i = 0; i < 60; ++i)
        rows.push_back({static_cast<int32_t>(random() % 8), static_cast<int32_t>(random() % 3),
                        static_cast<int32_t>(random() % 2), static_cast<int32_t>(random() % 16)});
    auto built = Build(rows);
    // Each column is as wide as its largest value needs: 7 takes 3 bits, 2 takes 2, 1 takes 1 and
    // 15 takes 4.
    EXPECT_EQ(built->index.GetTotalWidth(), 3 + 2 + 1 + 4);

    for (int n = 0; n < 1000; ++n)
    {
        const Conditions q{static_cast<int32_t>(random() % 8), static_cast<int32_t>(random() % 3),
                           static_cast<int32_t>(random() % 2), static_cast<int32_t>(random() % 16)};
        std::vector<int32_t> expected;
        for (size_t id = 1; id < rows.size(); ++id)
            if (Matches(rows[id], q))
                expected.push_back(static_cast<int32_t>(id));
        std::vector<int32_t> found = Query(built->index, q);
        // The comparison must not depend on the order in which matches are returned; expected is
        // already ascending because it is filled by rising id.
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found, expected) << q.bits << " " << q.exactA << " " << q.exactB << " " << q.any;

        const int32_t g1[] = {q.bits};
        const int32_t g2[] = {q.exactA, q.exactB};
        const int32_t g3[] = {q.any};
        const int32_t pick = built->index.PickRandom(g1, g2, g3);
        if (expected.empty())
            EXPECT_EQ(pick, 0);
        else
            EXPECT_TRUE(std::binary_search(expected.begin(), expected.end(), pick));
    }
}

TEST(RowPatternIndexTest, MatchingRulesOfEachGroup)
{
    // Row 1: bits 3; row 2: bits 0; row 3: any 4; row 4: any 0 (with bits 8 to keep it apart).
    auto built = Build({{0, 0, 0, 0}, {3, 0, 0, 1}, {0, 0, 0, 2}, {8, 0, 0, 4}, {8, 1, 0, 0}});
    const auto has = [&](const Conditions& q, int32_t id) {
        const std::vector<int32_t> m = Query(built->index, q);
        return std::find(m.begin(), m.end(), id) != m.end();
    };
    // 3, 7 and 11 all contain the bits 1 and 2 of row 1, while 1 and 4 below each lack at least
    // one of them.
    for (const int32_t bits : {3, 7, 11})
        EXPECT_TRUE(has({bits, 0, 0, 1}, 1)) << bits;
    for (const int32_t bits : {1, 4})
        EXPECT_FALSE(has({bits, 0, 0, 1}, 1)) << bits;
    for (const int32_t bits : {0, 5, 15})
        EXPECT_TRUE(has({bits, 0, 0, 2}, 2)) << "bits 0 matches every query " << bits;
    // All of these contain bit 4. The largest value in this column is 4, so it is 3 bits wide and
    // the 8 in 12 is dropped.
    for (const int32_t any : {4, 5, 6, 7, 12})
        EXPECT_TRUE(has({8, 0, 0, any}, 3)) << any;
    for (const int32_t any : {0, 1})
        EXPECT_FALSE(has({8, 0, 0, any}, 3)) << any;
    for (const int32_t any : {1, 2, 7})
        EXPECT_TRUE(has({8, 1, 0, any}, 4)) << "any 0 matches every non-zero query " << any;
    EXPECT_TRUE(has({8, 1, 0, 0}, 4)) << "equal values match, zero included";
    // Row 3 fits this query in the first and last groups; only exact_b, 0 against 1, rules it out.
    EXPECT_TRUE(Query(built->index, {8, 0, 1, 4}).empty()) << "exact columns must be equal";

    // Values that do not fit: an exact value past its column matches nothing, extra bits of a
    // bit set change nothing.
    EXPECT_TRUE(Query(built->index, {0, 2, 0, 2}).empty());
    // The bits column is 4 bits wide because its largest value is 8, so 19 loses its 16 and is
    // looked up as 3.
    EXPECT_TRUE(has({16 + 3, 0, 0, 1}, 1));
    const int32_t negative[] = {-1};
    // A negative query value can never be matched and gives 0. The empty spans show that groups
    // may be left out of a pick.
    EXPECT_EQ(built->index.PickRandom(negative, {}, {}), 0);
}

TEST(RowPatternIndexTest, NoRepeatPicksNeverRepeatForOneContext)
{
    // Rows 1 and 2 match the query alone; rows 3 to 7 match the other one together.
    auto built = Build({{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}});
    const int32_t g1[] = {0};
    // The values are exact_a and exact_b, so pair selects rows 1 and 2, and five selects rows 3 to
    // 7.
    const int32_t pair[] = {1, 0};
    const int32_t five[] = {0, 1};
    const int32_t g3[] = {1};
    YDBase::CrtRandom::Seed(7);
    int32_t last = built->index.PickRandomNoRepeat(g1, pair, g3, 42);
    for (int i = 0; i < 20; ++i)
    {
        const int32_t next = built->index.PickRandomNoRepeat(g1, pair, g3, 42);
        // With two candidates, ruling out the previous one leaves a single choice, so the picks
        // must alternate strictly.
        EXPECT_EQ(next, last == 1 ? 2 : 1) << "two rows alternate";
        last = next;
    }
    std::set<int32_t> seen;
    // Another context number is used here, so the history of 42 plays no part in these picks.
    last = built->index.PickRandomNoRepeat(g1, five, g3, 43);
    for (int i = 0; i < 200; ++i)
    {
        const int32_t next = built->index.PickRandomNoRepeat(g1, five, g3, 43);
        EXPECT_NE(next, last);
        EXPECT_GE(next, 3);
        EXPECT_LE(next, 7);
        seen.insert(next);
        last = next;
    }
    // Switching between only two rows would satisfy the checks in the loop, so at least three
    // different rows are required here.
    EXPECT_GT(seen.size(), 2u);
    const int32_t none[] = {1, 1};
    // No row has both exact values 1, and the result is 0 even though context 42 already has a
    // last pick.
    EXPECT_EQ(built->index.PickRandomNoRepeat(g1, none, g3, 42), 0);
}

TEST(RowPatternIndexTest, RefusesNegativeConditionsWideKeysAndMissingTables)
{
    const uint32_t g1[] = {Bits};
    // A hash that none of the table's columns has.
    const uint32_t none[] = {0xDEADBEEFu};
    RowPatternIndex index;

    const std::vector<uint8_t> negative = ConditionTable({{0, 0, 0, 0}, {-2, 0, 0, 0}});
    G2DA table(u"t.gda");
    ASSERT_TRUE(table.LoadFromBuffer(negative.data(), negative.size()));
    EXPECT_FALSE(index.Build(table, g1, {}, {}));
    EXPECT_FALSE(index.IsBuilt());

    // 1 << 25 needs 26 bits: the expansion over every query would run for hours.
    const std::vector<uint8_t> wide = ConditionTable({{0, 0, 0, 0}, {1 << 25, 0, 0, 0}});
    ASSERT_TRUE(table.LoadFromBuffer(wide.data(), wide.size()));
    EXPECT_FALSE(index.Build(table, g1, {}, {}));
    const int32_t q[] = {1};
    // After a refused build the index can still be queried, and it picks nothing.
    EXPECT_EQ(index.PickRandom(q, {}, {}), 0);

    EXPECT_FALSE(index.Build(55, g1, {}, {})) << "no rules object";

    // A column that no row can read indexes no row; an all-zero column has width 0.
    const std::vector<uint8_t> zeros = ConditionTable({{0, 0, 0, 0}, {0, 0, 0, 0}});
    ASSERT_TRUE(table.LoadFromBuffer(zeros.data(), zeros.size()));
    // The same index object can be built again after being refused.
    EXPECT_TRUE(index.Build(table, g1, {}, {}));
    EXPECT_EQ(index.GetTotalWidth(), 0);
    // The column has no bits, so the 1 in the query is dropped and row 1, the only indexed row,
    // fits.
    EXPECT_EQ(index.PickRandom(q, {}, {}), 1) << "row 0 is never picked";
    // An absent column is no error: the build succeeds with nothing indexed, and the pick below
    // gives 0.
    EXPECT_TRUE(index.Build(table, none, {}, {}));
    EXPECT_EQ(index.PickRandom({}, {}, {}), 0);
}
