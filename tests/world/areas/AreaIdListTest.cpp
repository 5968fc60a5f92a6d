#include "world/areas/AreaIdList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Ids = std::vector<ObjectId>;

AreaIdList Listed(const Ids& ids)
{
    AreaIdList list;
    for (const ObjectId id : ids)
        list.Add(id);
    return list;
}

// Removals wait for the next read; every read sees the list as if each had erased at once.
TEST(AreaIdList, ReadsSeeEveryRemovalAndEveryPlaceAmongTheIdsThatStay)
{
    AreaIdList list = Listed({1, 2, 3, 4, 5});
    EXPECT_FALSE(list.Add(3)) << "an id stands once";
    EXPECT_TRUE(list.Remove(2));
    EXPECT_FALSE(list.Remove(2)) << "gone already";
    EXPECT_TRUE(list.Remove(4));
    EXPECT_FALSE(list.Contains(2));
    EXPECT_TRUE(list.Contains(5));
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1], 3u);
    EXPECT_EQ(list.Ids(), (Ids{1, 3, 5}));

    // A place inside the list counts the ids that stay, also with removals not carried out yet.
    list.Remove(1);
    list.Insert(1, 9);
    EXPECT_EQ(list.Ids(), (Ids{3, 9, 5}));
    // At the end, a removed id coming back stands once, last.
    list.Remove(3);
    EXPECT_TRUE(list.Add(3));
    list.Remove(5);
    EXPECT_TRUE(list.Add(7));
    EXPECT_EQ(list.Ids(), (Ids{9, 3, 7}));
    list.Swap(0, 2);
    EXPECT_EQ(list.Ids(), (Ids{7, 3, 9}));
}

TEST(AreaIdList, EmptiedOneByOneItReadsEmptyAndFillsAgain)
{
    AreaIdList list = Listed({10, 11, 12});
    for (const ObjectId id : Ids{11, 10, 12})
        list.Remove(id);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.Ids().empty());
    list.Add(12);
    list.Add(10);
    EXPECT_EQ(list.Ids(), (Ids{12, 10}));
    list.clear();
    EXPECT_TRUE(list.Ids().empty());
    EXPECT_FALSE(list.Contains(12));
}
}
