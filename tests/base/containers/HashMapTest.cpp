#include "base/containers/YDHashMap.h"
#include "base/hash/Crc32.h"
#include "base/text/YDString.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

using YDBase::YDHashMap;
using YDBase::YDHashParams;

TEST(HashMapTest, InsertingAPresentKeyChangesNothing)
{
    YDHashMap<unsigned int, int> map;
    EXPECT_TRUE(map.Insert(7u, 1));
    EXPECT_FALSE(map.Insert(7u, 2));
    EXPECT_EQ(*map.Find(7u), 1);
    EXPECT_EQ(map.Size(), 1);

    auto [value, inserted] = map.Emplace(7u, 3);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(*value, 1);

    EXPECT_EQ(map.Find(8u), nullptr);
    map.FindOrAdd(8u) += 5;
    EXPECT_EQ(*map.Find(8u), 5);
    EXPECT_TRUE(map.Remove(8u));
    EXPECT_FALSE(map.Remove(8u));
    EXPECT_FALSE(map.Contains(8u));
}

TEST(HashMapTest, ParamsHashIdsToThemselvesAndStringsWithCrc32Wide)
{
    using IdParams = YDHashParams<unsigned int>;
    for (unsigned int id : {0u, 1u, 0x3FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
        EXPECT_EQ(IdParams::Hash(id), id);
    EXPECT_TRUE(IdParams::Less(1u, 0x80000000u));
    EXPECT_FALSE(IdParams::Less(0xFFFFFFFFu, 1u));
    EXPECT_TRUE(YDHashParams<int>::Less(1, -1)); // signed ids order as their unsigned bits

    using TextParams = YDHashParams<YDBase::YDString>;
    const YDBase::YDString name(u"AREA_ID");
    EXPECT_EQ(TextParams::Hash(name), Crc32Wide(u"AREA_ID"));
    EXPECT_TRUE(TextParams::Equal(name, YDBase::YDString(u"AREA_ID")));
    EXPECT_FALSE(TextParams::Equal(name, YDBase::YDString(u"area_id"))); // case matters

    YDHashMap<YDBase::YDString, int> byName;
    EXPECT_TRUE(byName.Insert(name, 1));
    EXPECT_TRUE(byName.Insert(YDBase::YDString(u"area_id"), 2));
    EXPECT_FALSE(byName.Insert(YDBase::YDString(u"AREA_ID"), 3));
    EXPECT_EQ(*byName.Find(YDBase::YDString(u"AREA_ID")), 1);
}

// Many inserts and removes against std::map, with keys chosen to collide in long probe runs that
// wrap around the end of the table: this is where removal without tombstones can lose entries.
TEST(HashMapTest, AgreesWithAReferenceMapUnderChurn)
{
    YDHashMap<unsigned int, unsigned int> map;
    std::map<unsigned int, unsigned int> reference;
    std::mt19937 rng(1234);

    for (int round = 0; round < 20000; ++round)
    {
        // Few distinct low bits: keys pile up in a handful of home slots whatever the table size.
        const unsigned int key = ((rng() % 64) << 16) | (rng() % 4) | 0xFFC0u;
        const unsigned int op = rng() % 3;
        if (op < 2)
        {
            const bool inserted = map.Insert(key, round);
            EXPECT_EQ(inserted, reference.emplace(key, round).second);
        }
        else
        {
            EXPECT_EQ(map.Remove(key), reference.erase(key) == 1);
        }
        if (round % 1000 == 0)
        {
            ASSERT_EQ(map.Size(), static_cast<int32_t>(reference.size()));
            for (const auto& [k, v] : reference)
            {
                const unsigned int* found = map.Find(k);
                ASSERT_NE(found, nullptr) << k;
                ASSERT_EQ(*found, v);
            }
        }
    }

    std::map<unsigned int, unsigned int> visited;
    for (const auto& entry : map)
        EXPECT_TRUE(visited.emplace(entry.key, entry.value).second);
    EXPECT_EQ(visited, reference);
}

TEST(HashMapTest, CopiesCompareByContentAndOwnTheirValues)
{
    YDHashMap<unsigned int, std::u16string> a;
    for (unsigned int i = 0; i < 100; ++i)
        a.Insert(i * 4096u, std::u16string(40, char16_t(u'a' + i % 26)));

    YDHashMap<unsigned int, std::u16string> b(a);
    EXPECT_TRUE(b == a);

    // Same content inserted in another order is equal, though the slots differ.
    YDHashMap<unsigned int, std::u16string> c;
    for (unsigned int i = 100; i-- > 0;)
        c.Insert(i * 4096u, std::u16string(40, char16_t(u'a' + i % 26)));
    EXPECT_TRUE(c == a);

    *b.Find(0u) = u"changed";
    EXPECT_FALSE(b == a);
    EXPECT_EQ(a.Find(0u)->size(), 40u);

    YDHashMap<unsigned int, std::u16string> moved(std::move(b));
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(*moved.Find(0u), u"changed");

    // A value copied from the map into it while the map grows.
    YDHashMap<unsigned int, std::u16string> growing;
    growing.Insert(0u, std::u16string(100, u'v'));
    for (unsigned int i = 1; i < 200; ++i)
        ASSERT_TRUE(growing.Insert(i, *growing.Find(i - 1)));
    EXPECT_EQ(*growing.Find(199u), std::u16string(100, u'v'));

    moved.Clear();
    EXPECT_TRUE(moved.IsEmpty());
    EXPECT_EQ(moved.begin(), moved.end());
    EXPECT_TRUE(moved.Insert(1u, u"again"));
}
