// Creature properties by id: which array an id selects, what missing ids read, and when the set
// is marked dirty.
#include "world/objects/creature/CreaturePropertySet.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// A property whose values are its number times 1, 10, 100, 1000 (total, base, modifier, current).
struct FakeProperty final : CreatureProperty
{
    FakeProperty(float number_, int32_t kindId) : number(number_) { kind.id = kindId; }
    const CreaturePropertyKind* GetKind() const override { return &kind; }
    float GetTotal() const override { return number; }
    void SetBase(float value) override
    {
        base = value;
        if (owner)
            owner->SetDirty(true);
    }
    float GetBase() const override { return base ? *base : number * 10.0f; }
    float GetModifier() const override { return number * 100.0f; }
    float GetCurrent() const override { return current ? *current : number * 1000.0f; }
    void SetCurrent(float value) override { current = value; }

    float number;
    CreaturePropertyKind kind;
    std::optional<float> base;
    std::optional<float> current;
    CreaturePropertySet* owner = nullptr;
};

struct PropertySet : testing::Test
{
    void SetUp() override
    {
        set.GetOwnProperties() = {&own0, nullptr, &own2};
        set.GetSecondProperties() = {&second0};
        CreaturePropertySet::GetSharedProperties() = {&shared0, nullptr};
    }
    void TearDown() override { CreaturePropertySet::GetSharedProperties().clear(); }

    FakeProperty own0{1.0f, 1};
    FakeProperty own2{2.0f, 2};
    FakeProperty second0{3.0f, 3};
    FakeProperty shared0{4.0f, 4};
    CreaturePropertySet set;
};

TEST_F(PropertySet, IdsSelectTheirRangeAndMissingIdsReadZero)
{
    struct Case
    {
        int32_t id;
        // The property's number, 0 for missing.
        float number;
    };
    const Case cases[] = {
        {0, 1.0f},    {1, 0.0f},    {2, 2.0f},       {3, 0.0f}, {999, 0.0f}, {1000, 3.0f}, {1001, 0.0f},
        {1999, 0.0f}, {2000, 4.0f}, {2001, 0.0f},    {2002, 0.0f}, {-1, 0.0f}, {-2000, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(set.GetPropertyValue(c.id), c.number);
        EXPECT_EQ(set.GetPropertyBaseValue(c.id), c.number * 10.0f);
        EXPECT_EQ(set.GetPropertyModifier(c.id), c.number * 100.0f);
        EXPECT_EQ(set.GetPropertyCurrent(c.id), c.number * 1000.0f);
        const CreaturePropertyKind* kind = set.GetPropertyKind(c.id);
        if (c.number == 0.0f)
            EXPECT_EQ(kind, nullptr);
        else
            ASSERT_NE(kind, nullptr);
    }
    EXPECT_EQ(set.GetPropertyKind(1000)->id, 3);
    EXPECT_FALSE(set.IsDirty());
}

TEST_F(PropertySet, SettingTheBaseLeavesMarkingToTheProperty)
{
    // A property that does not mark the set leaves it clean.
    set.SetPropertyBase(0, 5.0f);
    EXPECT_EQ(set.GetPropertyBaseValue(0), 5.0f);
    EXPECT_FALSE(set.IsDirty());

    own2.owner = &set;
    set.SetPropertyBase(2, 6.0f);
    EXPECT_TRUE(set.IsDirty());

    set.SetDirty(false);
    set.SetPropertyBase(1, 7.0f);
    EXPECT_TRUE(set.IsDirty());
}

TEST_F(PropertySet, SettingTheCurrentValueAlwaysMarksTheSet)
{
    set.SetPropertyCurrent(999, 8.0f);
    EXPECT_TRUE(set.IsDirty());
    EXPECT_FALSE(shared0.current);

    set.SetDirty(false);
    set.SetPropertyCurrent(2000, 9.0f);
    EXPECT_EQ(set.GetPropertyCurrent(2000), 9.0f);
    EXPECT_TRUE(set.IsDirty());
}
}
