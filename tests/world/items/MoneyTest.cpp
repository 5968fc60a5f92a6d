// The purse: its coins, its bounds, its dirty mark and its save field; the process-wide list of
// dirty-flaggable containers.
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/items/DirtyFlaggable.h"
#include "world/items/Money.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

TEST(MoneyTest, CoinsFollowTheTotalAndTheEndsOfTheRangeHold)
{
    struct Case
    {
        int32_t total;
        int32_t gold, silver, copper;
    };
    // A total splits into 10000 copper to the gold and 100 to the silver, truncated toward zero,
    // so a negative purse carries its sign into the parts: -10001 gives gold -1, silver 0, copper
    // -1.
    const Case cases[] = {{123456, 12, 34, 56}, {9999, 0, 99, 99}, {-10001, -1, 0, -1}, {0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.total);
        Money money;
        money.Set(c.total);
        EXPECT_FALSE(money.IsDirty());
        EXPECT_EQ(money.GetGold(), c.gold);
        EXPECT_EQ(money.GetSilver(), c.silver);
        EXPECT_EQ(money.GetCopper(), c.copper);
    }
    Money money;
    // One below the end of the range, adding 5 would overflow int32_t; the sum must stop at the
    // maximum instead. Set left the purses above unmarked, while Add marks this one dirty.
    money.Set(std::numeric_limits<int32_t>::max() - 1);
    money.Add(5);
    EXPECT_TRUE(money.IsDirty());
    EXPECT_EQ(money.GetTotal(), std::numeric_limits<int32_t>::max());
    money.Set(std::numeric_limits<int32_t>::min() + 1);
    money.Subtract(5);
    EXPECT_EQ(money.GetTotal(), std::numeric_limits<int32_t>::min());
}

TEST(MoneyTest, TheAmountRoundTripsThroughItsSaveField)
{
    GFF4Document doc;
    GFF4StructDefinition root;
    Money::DeclareSaveFields(root);
    ASSERT_GE(doc.SetRootStructDefinition(root), 0);
    ASSERT_TRUE(doc.ApplySchema());
    GFF4Struct data = doc.GetRootStruct();

    Money saved;
    saved.Add(4321);
    saved.Save(data);
    Money loaded;
    loaded.Load(data);
    EXPECT_EQ(loaded.GetTotal(), 4321);
    EXPECT_EQ(loaded.GetSilver(), 43);
    EXPECT_FALSE(loaded.IsDirty());
    saved.SaveEmpty(data);
    loaded.Load(data);
    EXPECT_EQ(loaded.GetTotal(), 0);
    // A struct without the field keeps the amount.
    GFF4Struct none;
    // The 7 differs from both amounts loaded before, 4321 and 0, so reading 7 back shows that Load
    // wrote nothing at all.
    loaded.Set(7);
    loaded.Load(none);
    EXPECT_EQ(loaded.GetTotal(), 7);
}

TEST(MoneyTest, EveryLivingContainerIsListedOnce)
{
    const auto listed = [](const DirtyFlaggable* object) {
        const auto& all = DirtyFlaggable::GetAll();
        return std::count(all.begin(), all.end(), object);
    };
    const DirtyFlaggable* gone = nullptr;
    {
        Money purse;
        Money other;
        EXPECT_EQ(listed(&purse), 1);
        EXPECT_EQ(listed(&other), 1);
        // Keeps the address past the closing brace, where the purse is destroyed. It serves just
        // as a value to look for: a count of 0 shows that the destructor took the entry off the
        // list.
        gone = &other;
    }
    EXPECT_EQ(listed(gone), 0);
}
