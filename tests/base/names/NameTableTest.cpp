/*
 * Checks how text names become numeric ids, in the process-wide table and in tables a test owns.
 * The helper Resolve turns a text into a NameRef, and the tests compare its id and table with what
 * NameTable::GetEntry and GetCount report. A null table pointer selects the global table. That
 * table outlives a single test, so the tests compare counts before and after instead of expecting
 * fixed totals. NameEntryPool is tested on its own, by counting how its capacity grows as entries
 * are taken.
 */
#include "base/names/NameEntryPool.h"
#include "base/names/NameTable.h"
#include "base/hash/Crc32.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using YDBase::NameEntry;
using YDBase::NameEntryPool;
using YDBase::NameRef;
using YDBase::NameTable;
using YDBase::YDString;

namespace
{
NameRef Resolve(const char16_t* name, int32_t mode, NameTable* table = nullptr)
{
    // Neither start value is a result the tests expect, so a check for id 0 or a null table passes
    // only if Resolve wrote both fields.
    NameRef ref(reinterpret_cast<NameTable*>(0x1), -7); // filled by Resolve
    ref.Resolve(table, name, mode);
    return ref;
}
}

TEST(NameTableTest, PredefinedNamesHaveFixedIds)
{
    const char16_t* names[] = {u"AMBIENT_SYSTEM_STATE", u"AREA_ID", u"AMBIENT_ANIM_PATTERN",
                               u"CREATURE_SPAWN_DEAD", u"AREA_PARTY_CAMP", u"RUBBER_HOME_ENABLED",
                               u"RUBBER_HOME_LOCATION_X", u"RUBBER_HOME_LOCATION_Y",
                               u"RUBBER_HOME_LOCATION_Z", u"ITEM_CRUST", u"PHYSICS_DISABLED",
                               u"PLC_AT_DEST_AREA_TAG", u"ITEM_RUNE_ENABLED", u"PROJECTILE_OVERRIDE",
                               u"RUNSCRIPT_VAR"};
    // Ids start at 1 and the array at 0, hence names[id - 1]. The order of the array is part of
    // the check: moving a name changes the id expected for it.
    for (int32_t id = 1; id <= 15; ++id)
    {
        SCOPED_TRACE(id);
        const NameRef ref = Resolve(names[id - 1], NameRef::ModeFind);
        EXPECT_EQ(ref.id, id);
        EXPECT_EQ(ref.table, nullptr);
        EXPECT_TRUE(ref.EqualsText(YDString(names[id - 1])));
        const NameEntry* entry = NameTable::GetEntry(nullptr, id);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->id, id);
        EXPECT_TRUE(entry->EqualsName(names[id - 1]));
    }
    EXPECT_EQ(Resolve(u"AREA_ID", NameRef::ModeFind).id, YDBase::NAME_AREA_ID);
    // Id 0 has a real entry in the global table, holding the empty text, which is why the first
    // predefined name gets id 1.
    EXPECT_TRUE(NameTable::GetEntry(nullptr, 0)->EqualsName(u""));
}

// A spelling of a predefined name that differs from it in case only and is not in the global
// table yet; the table keeps what it learns for the whole process, so a run repeated in one process
// needs a new one each time.
std::u16string NewCaseVariant(const std::u16string& predefined)
{
    // Each bit of the pattern stands for one capital letter, the lowest bit for the first; a set
    // bit makes that letter small. Pattern 5 turns AREA_ID into aReA_ID. Starting at 1 skips the
    // unchanged spelling.
    for (uint32_t pattern = 1; pattern < (1u << 20); ++pattern)
    {
        std::u16string variant = predefined;
        uint32_t bits = pattern;
        for (char16_t& c : variant)
        {
            if (c >= u'A' && c <= u'Z')
            {
                if (bits & 1)
                    c = static_cast<char16_t>(c - u'A' + u'a');
                bits >>= 1;
            }
        }
        // Bits left over mean the pattern is longer than the name has letters, so it would repeat
        // an earlier spelling. AREA_ID has six letters: pattern 64 changes none of them and leaves
        // 1. The lookup uses ModeFind because adding the candidate would use it up.
        if (bits == 0 && Resolve(variant.c_str(), NameRef::ModeFind).id == 0)
            return variant;
    }
    // An empty result means that no unused spelling was found; the caller has to check for it.
    return {};
}

TEST(NameTableTest, NamesAreCaseSensitiveAndKeepTheirFirstId)
{
    // The predefined names must be in the table before the count is read, or their arrival could
    // be mistaken for an effect of the find or the add.
    YDBase::InitPredefinedNames();
    // Long enough to have a fresh spelling for every repetition anyone will ask for.
    const std::u16string name = NewCaseVariant(u"RUBBER_HOME_LOCATION_X");
    ASSERT_FALSE(name.empty());
    const int32_t before = NameTable::Global().GetCount();
    EXPECT_EQ(Resolve(name.c_str(), NameRef::ModeFind).id, 0);
    EXPECT_EQ(NameTable::Global().GetCount(), before); // a find adds nothing

    const NameRef added = Resolve(name.c_str(), NameRef::ModeAdd);
    // Ids 0 to 15 belong to the empty name and the fifteen predefined ones.
    EXPECT_GE(added.id, 16);
    // Ids are handed out without gaps, so the count before an add is the id the new name gets.
    EXPECT_EQ(added.id, before);
    EXPECT_EQ(Resolve(name.c_str(), NameRef::ModeAdd).id, added.id);
    EXPECT_EQ(Resolve(name.c_str(), NameRef::ModeAddAndRename).id, added.id);
    EXPECT_EQ(Resolve(name.c_str(), NameRef::ModeFind).id, added.id);
    EXPECT_EQ(Resolve(u"RUBBER_HOME_LOCATION_X", NameRef::ModeFind).id, YDBase::NAME_RUBBER_HOME_LOCATION_X);
    EXPECT_TRUE(added.EqualsText(YDString(name.c_str())));
    EXPECT_FALSE(added.EqualsText(YDString(u"RUBBER_HOME_LOCATION_X")));

    NameRef fromString;
    fromString.Resolve(nullptr, YDString(name.c_str()), NameRef::ModeFind);
    EXPECT_EQ(fromString.id, added.id);
    EXPECT_EQ(NameTable::GetEntry(nullptr, added.id)->hash, Crc32Wide(name.c_str()));
}

TEST(NameTableTest, EmptyNameIsIdZeroWithoutATableInEveryMode)
{
    NameTable own;
    YDBase::InitPredefinedNames();
    const int32_t before = NameTable::Global().GetCount();
    for (int32_t mode : {0, 1, 2})
    {
        // A table passed in makes no difference for the empty name: the reference still comes back
        // with a null table, and the table stays empty.
        for (NameTable* table : {static_cast<NameTable*>(nullptr), &own})
        {
            const NameRef ref = Resolve(u"", mode, table);
            EXPECT_EQ(ref.id, 0);
            EXPECT_EQ(ref.table, nullptr);
            EXPECT_TRUE(ref.EqualsText(YDString()));
            EXPECT_FALSE(ref.EqualsText(YDString(u"x")));
        }
        // A null text pointer is accepted and resolves like the empty name.
        EXPECT_EQ(Resolve(nullptr, mode).id, 0);
    }
    EXPECT_EQ(NameTable::Global().GetCount(), before);
    EXPECT_EQ(own.GetCount(), 0);
}

TEST(NameTableTest, IdsOutsideATableGiveNoEntry)
{
    Resolve(u"AREA_ID", NameRef::ModeFind); // sets up the predefined names
    // Valid ids end at the count minus one, so the count itself is the first id past the end.
    for (int32_t id : {-1, NameTable::Global().GetCount(), 1 << 30})
    {
        EXPECT_EQ(NameTable::GetEntry(nullptr, id), nullptr) << id;
        // A reference whose id has no entry can still be compared; it equals no such text instead
        // of failing.
        EXPECT_FALSE(NameRef(nullptr, id).EqualsText(YDString(u"AREA_ID")));
    }
}

TEST(NameTableTest, OwnTablesCountFromZeroAndRecordThemselves)
{
    NameTable own;
    const NameRef first = Resolve(u"AREA_ID", NameRef::ModeAdd, &own);
    const NameRef second = Resolve(u"MY_VAR", NameRef::ModeAdd, &own);
    EXPECT_EQ(first.table, &own);
    EXPECT_EQ(first.id, 0); // a table of its own has no predefined names
    EXPECT_EQ(second.id, 1);
    EXPECT_EQ(NameTable::GetEntry(&own, 1)->table, &own);
    EXPECT_TRUE(second.EqualsText(YDString(u"MY_VAR")));
    EXPECT_EQ(Resolve(u"MY_VAR", NameRef::ModeFind).id, 0); // not in the global table
}

// Names sharing a bucket (hash & 0xFFF) must all stay reachable.
TEST(NameTableTest, ManyNamesInOneTableAreAllFound)
{
    NameTable own;
    std::vector<std::u16string> names;
    // The letter, the number of x characters and the last character together identify i, so all
    // 20000 names differ. For example, 27 and 1327 both give VAR_Bxx7 and differ only in the last
    // character, 0x100 against 0x101. With 4096 buckets that is almost five names per bucket on
    // average.
    for (int i = 0; i < 20000; ++i)
        names.push_back(u"VAR_" + std::u16string(1, char16_t(u'A' + i % 26)) + std::u16string(i / 26 % 50 + 1, u'x') +
                        std::u16string(1, char16_t(u'0' + i % 10)) + std::u16string(1, char16_t(0x100 + i / 1300)));
    std::vector<int32_t> ids;
    for (const auto& n : names)
        ids.push_back(Resolve(n.c_str(), NameRef::ModeAdd, &own).id);
    const NameEntry* firstEntry = NameTable::GetEntry(&own, ids[0]);
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(Resolve(names[i].c_str(), NameRef::ModeFind, &own).id, ids[i]) << i;
    EXPECT_EQ(NameTable::GetEntry(&own, ids[0]), firstEntry); // entries never move
}

TEST(NameTableTest, PoolGrowsByBlocksAsLargeAsItself)
{
    NameEntryPool pool;
    EXPECT_EQ(pool.GetEntryCount(), 1024u);
    std::vector<NameEntry*> taken;
    for (int i = 0; i < 1024; ++i)
        taken.push_back(pool.Take());
    EXPECT_EQ(pool.GetEntryCount(), 1024u);
    taken.push_back(pool.TakeEmpty());
    EXPECT_EQ(pool.GetEntryCount(), 2048u);
    EXPECT_EQ(pool.GetUsedCount(), 1025u);
    // These takes bring the total to 2049, one more than the 2048 entries present, so the pool
    // adds another 2048.
    for (int i = 0; i < 1024; ++i)
        taken.push_back(pool.Take());
    EXPECT_EQ(pool.GetEntryCount(), 4096u);
    for (size_t i = 1; i < taken.size(); ++i)
        ASSERT_NE(taken[i], taken[i - 1]);

    NameEntryPool tiny(0); // at least one entry per block
    tiny.Take();
    tiny.Take();
    EXPECT_EQ(tiny.GetEntryCount(), 2u);
}

// Loading templates and running scripts may resolve names on different threads.
TEST(NameTableTest, ResolvesFromSeveralThreads)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, so that the outer vector never reallocates while they run;
    // each thread appends only to its own inner vector.
    std::vector<std::vector<int32_t>> ids(4);
    for (int t = 0; t < 4; ++t)
    {
        // The thread number is captured by value because the loop goes on changing t while the
        // thread runs.
        threads.emplace_back([t, &ids] {
            for (int i = 0; i < 500; ++i)
            {
                const std::u16string name = u"THREADED_" + std::u16string(1, char16_t(u'a' + i % 26)) +
                                            std::u16string(i / 26 + 1, u'z');
                ids[t].push_back(Resolve(name.c_str(), NameRef::ModeAdd).id);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Whichever thread adds a name first, the others must receive the same id for it, so the four
    // lists have to match element by element.
    for (int t = 1; t < 4; ++t)
        EXPECT_EQ(ids[t], ids[0]);
}
