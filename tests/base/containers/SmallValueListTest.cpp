#include "base/containers/SmallValueList.h"

#include <gtest/gtest.h>

#include <vector>

using YDBase::SmallValueList;

namespace
{
std::vector<int32_t> Values(const SmallValueList<int32_t>& list)
{
    return std::vector<int32_t>(list.begin(), list.end());
}

SmallValueList<int32_t> ListOf(int32_t count)
{
    SmallValueList<int32_t> list;
    for (int32_t i = 0; i < count; ++i)
        list.Add(10 + i);
    return list;
}
}

// Four values stay in place and the fifth moves them all to the heap; copies and moves keep the
// values from either side of that line, and a moved-from list is empty and usable.
TEST(SmallValueListTest, ValuesSurviveTheMoveToTheHeapAndEveryCopyAndMove)
{
    for (const int32_t count : {0, 1, 4, 5, 9})
    {
        SCOPED_TRACE(count);
        std::vector<int32_t> expected;
        for (int32_t i = 0; i < count; ++i)
            expected.push_back(10 + i);

        SmallValueList<int32_t> source = ListOf(count);
        EXPECT_EQ(Values(source), expected);
        EXPECT_GE(source.Capacity(), count);

        SmallValueList<int32_t> copy(source);
        source.Add(99);
        EXPECT_EQ(Values(copy), expected);

        SmallValueList<int32_t> assigned = ListOf(6);
        assigned = copy;
        EXPECT_EQ(Values(assigned), expected);

        SmallValueList<int32_t> moved(std::move(copy));
        EXPECT_EQ(Values(moved), expected);
        EXPECT_TRUE(copy.IsEmpty());
        copy.Add(7);
        EXPECT_EQ(Values(copy), std::vector<int32_t>{7});

        SmallValueList<int32_t> moveAssigned = ListOf(2);
        moveAssigned = std::move(moved);
        EXPECT_EQ(Values(moveAssigned), expected);
        EXPECT_TRUE(moved.IsEmpty());
    }
}

// Growth clears the new elements, also those a shrink left behind with old values in them; an
// index outside the list reads a cleared dummy and a write there changes nothing in the list.
TEST(SmallValueListTest, GrowthClearsAndOutOfRangeIndicesTouchNothing)
{
    for (const int32_t count : {3, 8})
    {
        SCOPED_TRACE(count);
        SmallValueList<int32_t> list = ListOf(count);
        list.Resize(1);
        list.Resize(count + 1);
        std::vector<int32_t> expected(static_cast<size_t>(count + 1), 0);
        expected[0] = 10;
        EXPECT_EQ(Values(list), expected);

        list[count + 1] = 5;
        EXPECT_EQ(list[count + 1], 0);
        EXPECT_EQ(list[-1], 0);
        EXPECT_EQ(Values(list), expected);
    }

    SmallValueList<int32_t> list = ListOf(4);
    list.Add(list[0]);
    EXPECT_EQ(Values(list), (std::vector<int32_t>{10, 11, 12, 13, 10}));
}

// A value put in front moves the others up, also when that takes the list out of its place; an
// erased one lets the later ones move down, and an index outside the list erases nothing.
TEST(SmallValueListTest, InsertingAtTheFrontAndErasingKeepTheOrder)
{
    SmallValueList<int32_t> erased = ListOf(6);
    erased.EraseAt(2);
    erased.EraseAt(4);
    erased.EraseAt(4);
    erased.EraseAt(-1);
    erased.EraseAt(0);
    EXPECT_EQ(Values(erased), (std::vector<int32_t>{11, 13, 14}));

    for (const int32_t count : {0, 3, 4, 6})
    {
        SCOPED_TRACE(count);
        SmallValueList<int32_t> list = ListOf(count);
        list.InsertFront(count == 0 ? 1 : list[count - 1]);
        std::vector<int32_t> expected{count == 0 ? 1 : 10 + count - 1};
        for (int32_t i = 0; i < count; ++i)
            expected.push_back(10 + i);
        EXPECT_EQ(Values(list), expected);
        list.PopBack();
        expected.pop_back();
        EXPECT_EQ(Values(list), expected);
    }
}
