/*
 * Exercises two caches and a decoded table without game data. A counting subclass shows when the
 * row cache creates, reloads, recycles or detaches an entry. The state tables are built in memory,
 * written out as file bytes, loaded back through G2DA and then decoded, so the queries run against
 * the real parse path. The last test puts the same tables on disk and follows their reference
 * counts from load to purge.
 */
#include "GdaTestFiles.h"
#include "tests/resources/manager/ResourceTestSupport.h"

#include "resources/rules/G2DA.h"
#include "resources/rules/PlaceableStateTable.h"
#include "resources/rules/TwoDimArrayCache.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace GdaTest;
using YDBase::YDString;

namespace
{
class CountingCache : public TwoDimArrayCache
{
public:
    // Each loaded value is ten times the key, so a stale or wrongly recycled entry shows up as a
    // wrong number. The pointer leads to the counter in the owning cache, which therefore has to
    // outlive its entries.
    struct Row : Entry
    {
        explicit Row(int* loads) : loads(loads) {}
        void Load() override
        {
            ++*loads;
            value = GetKey() * 10;
        }
        int* loads;
        int32_t value = 0;
    };

    explicit CountingCache(uint32_t capacity) : TwoDimArrayCache(capacity) {}
    // The two counters differ on purpose: recycling an entry calls Load again without CreateEntry,
    // so loads rises while created stands still.
    int created = 0;
    int loads = 0;

protected:
    std::unique_ptr<Entry> CreateEntry() override
    {
        ++created;
        return std::make_unique<Row>(&loads);
    }
};

int32_t ValueOf(TwoDimArrayCache::Entry* entry)
{
    // The cast is unchecked: pass only a non-null entry that came from a CountingCache.
    return static_cast<CountingCache::Row*>(entry)->value;
}
}

TEST(TwoDimArrayCacheTest, RecyclesTheOldestUnreferencedEntryAndGrowsPastAReferencedOne)
{
    CountingCache cache(20);
    for (int32_t key = 1; key <= 20; ++key)
        cache.Get(key);
    EXPECT_EQ(ValueOf(cache.Get(5)), 50);
    EXPECT_EQ(cache.loads, 20) << "a hit decodes nothing";

    TwoDimArrayCache::Entry* recycled = cache.Find(1);
    EXPECT_EQ(cache.Get(21), recycled) << "the oldest entry is reused for the 21st key";
    EXPECT_EQ(cache.Find(1), nullptr);
    EXPECT_EQ(cache.created, 20);
    EXPECT_EQ(cache.GetEntryCount(), 20u);

    // Key 2 is now the oldest; referenced, it forces a new entry.
    ASSERT_NE(cache.Acquire(2), nullptr);
    // Key 3 is unreferenced, yet it is not taken instead: a referenced oldest entry makes the
    // cache grow to 21.
    cache.Get(22);
    EXPECT_EQ(cache.created, 21);
    EXPECT_EQ(cache.GetEntryCount(), 21u);
    EXPECT_NE(cache.Find(2), nullptr);

    // Releasing the last reference while over capacity destroys the entry; at capacity it stays.
    cache.Release(2);
    EXPECT_EQ(cache.Find(2), nullptr);
    EXPECT_EQ(cache.GetEntryCount(), 20u);
    cache.Acquire(3);
    cache.Release(3);
    EXPECT_NE(cache.Find(3), nullptr);
    // One release too many, and one for a key that was never loaded: both must leave the count at
    // 0 rather than wrap below it.
    cache.Release(3);
    cache.Release(999);
    EXPECT_EQ(cache.Find(3)->GetRefCount(), 0u);
}

TEST(TwoDimArrayCacheTest, AClearedCacheDecodesEveryRowAfreshAndKeepsAReferencedEntryUntilItsRelease)
{
    CountingCache cache(20);
    cache.Get(1);
    TwoDimArrayCache::Entry* pinned = cache.Acquire(2);
    ASSERT_NE(pinned, nullptr);
    cache.Clear();
    EXPECT_EQ(cache.Find(1), nullptr);
    EXPECT_EQ(cache.Find(2), nullptr) << "a referenced entry is out of reach too";
    EXPECT_EQ(cache.GetDetachedCount(), 1u);
    EXPECT_EQ(ValueOf(pinned), 20) << "its holder still reads it";

    const int loads = cache.loads;
    TwoDimArrayCache::Entry* fresh = cache.Acquire(2);
    EXPECT_NE(fresh, pinned);
    EXPECT_EQ(cache.loads, loads + 1) << "the row is decoded again";
    // The references taken before the clear are given back first.
    cache.Release(2);
    // Release takes a key, not an entry, so with two entries for key 2 the detached one is served
    // first and the fresh one keeps its reference.
    EXPECT_EQ(cache.GetDetachedCount(), 0u);
    EXPECT_EQ(cache.Find(2)->GetRefCount(), 1u);
    cache.Release(2);
    EXPECT_EQ(cache.Find(2)->GetRefCount(), 0u);
}

namespace
{
// A state table of n states: transitions i * 10 + j, the flag column at flagColumn (or none),
// actions keyed 1 + k with targets k and alternate targets 0xFFFF.
Table StateTable(int32_t n, int32_t flagColumn)
{
    // Column 0 is the id, column 1 stays unset, transitions start at 2 and action triples at n +
    // 2. With n = 4 and the flag at 12 there are 13 columns: transitions 2 to 5, actions 6 to 8
    // and 9 to 11.
    const int32_t columns = std::max(flagColumn + 1, n + 2);
    Table t;
    for (int32_t c = 0; c < columns; ++c)
    {
        const uint32_t hash = c == 0 ? H(u"ID") : c == flagColumn ? PlaceableStateTable::FlagColumnHash : 0x1000u + c;
        t.columns.push_back({hash, Kind::Int});
    }
    for (int32_t i = 0; i < n; ++i)
    {
        std::vector<Cell> row(static_cast<size_t>(columns));
        row[0] = I(i);
        for (int32_t j = 0; j < n; ++j)
            row[static_cast<size_t>(2 + j)] = I(i * 10 + j);
        for (int32_t k = 0; k < 2; ++k)
        {
            const size_t at = static_cast<size_t>(n + 2 + 3 * k);
            // A triple is written only if all three cells fit. With n = 4 and the flag at 9 the
            // row has 10 cells, so the second triple, 9 to 11, is left out.
            if (at + 2 < row.size())
            {
                row[at] = I(0x10001 + k);  // stored as 16 bits: key 1 + k
                row[at + 1] = I(k);
                row[at + 2] = I(-1);
            }
        }
        // Written last, so a flag column lying among the transitions or actions replaces the cell
        // already there.
        if (flagColumn >= 0)
            row[static_cast<size_t>(flagColumn)] = I(i % 2);
        t.rows.push_back(row);
    }
    return t;
}

PlaceableStateTable Decode(const Table& table)
{
    const std::vector<uint8_t> bytes = Write(table);
    G2DA gda(u"state.gda");
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value;
    // after a failed load the decode still runs.
    EXPECT_TRUE(gda.LoadFromBuffer(bytes.data(), bytes.size()));
    PlaceableStateTable states(u"state");
    states.Decode(gda);
    // The callers query the result after the bytes and the G2DA are gone, so it must not depend on
    // either.
    return states;
}
}

TEST(PlaceableStateTableTest, TheFlagColumnDecidesHowManyActionsEachStateHas)
{
    // The room between the transitions, which end at column 5, and the flag sets the count: 12
    // leaves six columns for two actions, 9 leaves three for one, and 3 leaves none. Without a
    // flag column there are no actions either.
    const struct
    {
        int32_t flagColumn;
        int32_t actions;
    } cases[] = {{12, 2}, {9, 1}, {-1, 0}, {3, 0}, {30, 2}};
    for (const auto& c : cases)
    {
        const PlaceableStateTable states = Decode(StateTable(4, c.flagColumn));
        ASSERT_EQ(states.GetStateCount(), 4) << c.flagColumn;
        for (int32_t k = 0; k < 2; ++k)
            EXPECT_EQ(states.GetActionKey(1, k), k < c.actions ? 1 + k : 0) << c.flagColumn << " action " << k;
        EXPECT_EQ(states.GetFlag(1), c.flagColumn >= 0) << c.flagColumn;
        EXPECT_FALSE(states.GetFlag(2));
    }
}

TEST(PlaceableStateTableTest, QueriesAnswerNeutralValuesOutsideTheTable)
{
    const PlaceableStateTable states = Decode(StateTable(4, 12));
    EXPECT_EQ(states.GetTransition(1, 3), 13);
    EXPECT_EQ(states.GetTransition(2, 0xFFFF), 22) << "-1 means the same state";
    EXPECT_EQ(states.GetTransition(4, 0), 0);
    EXPECT_EQ(states.GetTransition(0, 4), 0);
    EXPECT_FALSE(states.GetFlag(-1));
    EXPECT_FALSE(states.GetFlag(4));
    EXPECT_EQ(states.GetActionKey(0, 2), 0);
    // The second argument is an action key, not an index: key 2 is the action at index 1, whose
    // target is 1.
    EXPECT_EQ(states.GetActionTarget(0, 2, false), 1);
    EXPECT_EQ(states.GetActionTarget(0, 2, true), 0xFFFF);
    EXPECT_EQ(states.GetActionTarget(0, 0, false), 0xFFFF) << "key 0 is no action";
    EXPECT_EQ(states.GetActionTarget(0, 7, false), 0xFFFF);
    EXPECT_EQ(states.GetActionTarget(9, 1, false), 0xFFFF);

    // Key 0 stays no action even when a stored action has it.
    Table zeroKey = StateTable(1, 6);
    // With one state the only action starts at column 3. Its stored target is 0, so a plain key
    // match would answer 0 instead of 0xFFFF.
    zeroKey.rows[0][3] = I(0);
    EXPECT_EQ(Decode(zeroKey).GetActionTarget(0, 0, false), 0xFFFF);
}

TEST(PlaceableStateTableTest, TooManyStatesAreRefused)
{
    Table huge;
    huge.columns = {{H(u"ID"), Kind::Int}};
    // 0xFFFF already stands for "same state" or "no target" in the queries, so a table with that
    // many rows is refused whole, while one row fewer is accepted. Every row has id 0, so rows are
    // counted, not distinct ids.
    huge.rows.assign(0xFFFF, {I(0)});
    EXPECT_EQ(Decode(huge).GetStateCount(), 0);
    huge.rows.resize(0xFFFE);
    EXPECT_EQ(Decode(huge).GetStateCount(), 0xFFFE);
}

class StateTableCacheTest : public ResManTest::ManagerTest
{
protected:
    ResManTest::ScratchFolder scratch;
};

TEST_F(StateTableCacheTest, TablesAreSharedByNameAndPurgedOnceReleased)
{
    const YDString data = ResManTest::MapCategory(scratch, "data", "data");
    scratch.Write("data/door.gda", AsString(Write(StateTable(2, 10))));
    scratch.Write("data/empty.gda", AsString(Write(Table{{{H(u"ID"), Kind::Int}}, {}})));
    ASSERT_TRUE(Add(data, YDResMan::SourceKindFolder, 1));

    PlaceableStateTableCache cache;
    PlaceableStateTable* door = cache.GetOrLoad(u"door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(cache.GetOrLoad(u"door"), door);
    EXPECT_EQ(door->GetRefCount(), 2);
    EXPECT_EQ(door->GetTransition(1, 0), 10);
    // A table without rows is treated like a missing one: the caller gets null and the cache keeps
    // no entry.
    EXPECT_EQ(cache.GetOrLoad(u"empty"), nullptr);
    EXPECT_EQ(cache.GetOrLoad(u"missing"), nullptr);
    EXPECT_EQ(cache.GetCount(), 1);

    // Two GetOrLoad calls took two references, so the first purge must spare the table. After the
    // second one door must not be used.
    cache.Release(door);
    cache.PurgeUnused();
    EXPECT_EQ(cache.GetCount(), 1);
    cache.Release(door);
    cache.PurgeUnused();
    EXPECT_EQ(cache.GetCount(), 0);
}
