#include "base/containers/YDDynArray.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using YDBase::YDDynArray;

namespace
{
// Counts live instances so that tests see every construction matched by one destruction.
struct Tracked
{
    static inline int live = 0;
    int value = 0;

    Tracked() { ++live; }
    Tracked(int v) : value(v) { ++live; }
    Tracked(const Tracked& o) : value(o.value) { ++live; }
    Tracked(Tracked&& o) noexcept : value(o.value) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) noexcept = default;
    ~Tracked() { --live; }
    bool operator==(const Tracked& o) const { return value == o.value; }
};

std::vector<int> Values(const YDDynArray<int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}
}

TEST(DynArrayTest, OutOfRangeIndexYieldsAFreshDummyAndChangesNoArray)
{
    YDDynArray<int> a{10, 20, 30};
    YDDynArray<int> empty;

    for (int64_t index : {int64_t(3), int64_t(-1), int64_t(1000), int64_t(INT32_MIN), int64_t(1) << 40})
    {
        SCOPED_TRACE(index);
        int& dummy = a[index];
        EXPECT_EQ(dummy, 0);
        dummy = 99; // a write out of range lands in the dummy only
        EXPECT_EQ(Values(a), (std::vector<int>{10, 20, 30}));
        // The next stray read never sees what was written before.
        EXPECT_EQ(a[index], 0);
        EXPECT_EQ(empty[0], 0);
        const YDDynArray<int>& ca = a;
        EXPECT_EQ(ca[index], 0);
    }
    EXPECT_EQ(empty.Front(), 0);
    EXPECT_EQ(empty.Back(), 0);
    EXPECT_EQ(a.Back(), 30);
    EXPECT_TRUE(a.IsValidIndex(2));
    EXPECT_FALSE(a.IsValidIndex(3));
}

TEST(DynArrayTest, DummyOfAClassTypeIsValueInitialisedAndPerThread)
{
    YDDynArray<std::u16string> names{u"a"};
    names[5] = u"written by the main thread";
    EXPECT_EQ(names[5], u"");

    std::u16string& mine = names[7];
    mine = u"main";
    std::u16string seenByOther = u"unset";
    std::thread other([&] { seenByOther = names[9]; });
    other.join();
    EXPECT_EQ(seenByOther, u"");
    EXPECT_EQ(mine, u"main"); // another thread's stray read did not touch this thread's dummy
}

TEST(DynArrayTest, GrowsByHalfItsCapacityOrToTheNeededSize)
{
    YDDynArray<int> a;
    std::vector<int> capacities;
    for (int i = 0; i < 10; ++i)
    {
        a.Add(i);
        capacities.push_back(a.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{1, 2, 3, 4, 6, 6, 9, 9, 9, 13}));

    a.Resize(40);
    EXPECT_EQ(a.Capacity(), 40); // 1.5 x 13 is less than needed
    EXPECT_EQ(a[39], 0);
    EXPECT_EQ(a[9], 9);
    a.Resize(2);
    EXPECT_EQ(Values(a), (std::vector<int>{0, 1}));
    EXPECT_EQ(a.Capacity(), 40);
}

TEST(DynArrayTest, AddingOwnElementsSurvivesGrowth)
{
    YDDynArray<std::u16string> a;
    a.Add(u"first element, long enough to live on the heap");
    for (int i = 0; i < 20; ++i)
        a.Add(a[0]); // the argument lives in the storage that growth replaces
    for (const auto& s : a)
        EXPECT_EQ(s, a[0]);

    YDDynArray<std::u16string> b{u"x", u"y"};
    b.Resize(10, b[1]);
    EXPECT_EQ(b[9], u"y");
    ASSERT_TRUE(b.Insert(0, b[9]));
    EXPECT_EQ(b[0], u"y");
    EXPECT_EQ(b[1], u"x");
}

TEST(DynArrayTest, InsertAndRemoveKeepOrder)
{
    YDDynArray<int> a{1, 2, 3, 2, 4, 2};

    EXPECT_EQ(a.Remove(2), 3);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(a.Remove(7), 0);
    YDDynArray<int> aliased{5, 6, 5, 7};
    EXPECT_EQ(aliased.Remove(aliased[0]), 2); // the value lives in the array it is removed from
    EXPECT_EQ(Values(aliased), (std::vector<int>{6, 7}));

    EXPECT_TRUE(a.Insert(0, 0));
    EXPECT_TRUE(a.Insert(2, 2));
    EXPECT_TRUE(a.Insert(a.Size(), 5));
    EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(a.Insert(-1, 9));
    EXPECT_FALSE(a.Insert(a.Size() + 1, 9));

    EXPECT_TRUE(a.RemoveAt(1));
    EXPECT_TRUE(a.RemoveAtSwap(0));
    EXPECT_EQ(Values(a), (std::vector<int>{5, 2, 3, 4}));
    EXPECT_FALSE(a.RemoveAt(4));
    EXPECT_FALSE(a.RemoveAtSwap(-1));
    EXPECT_EQ(a.Find(3), 2);
    EXPECT_EQ(a.Find(9), -1);
    EXPECT_EQ(a.Size(), 4);
}

TEST(DynArrayTest, ElementsAreConstructedAndDestroyedExactlyOnce)
{
    Tracked::live = 0;
    {
        YDDynArray<Tracked> a;
        for (int i = 0; i < 50; ++i)
            a.Add(Tracked(i % 5));
        EXPECT_EQ(Tracked::live, 50);
        EXPECT_EQ(a.Remove(Tracked(3)), 10);
        EXPECT_EQ(Tracked::live, 40);

        YDDynArray<Tracked> copy(a);
        EXPECT_EQ(Tracked::live, 80);
        EXPECT_TRUE(copy == a);
        YDDynArray<Tracked> moved(std::move(copy));
        EXPECT_EQ(Tracked::live, 80);
        EXPECT_TRUE(copy.IsEmpty());
        moved = a;
        a = std::move(moved);
        EXPECT_EQ(Tracked::live, 40);
        a.Resize(3);
        EXPECT_EQ(Tracked::live, 3);
        a.ClearAndFree();
        EXPECT_EQ(a.Capacity(), 0);
    }
    EXPECT_EQ(Tracked::live, 0);
}
