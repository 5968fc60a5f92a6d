/*
 * Checks a table of unit directions made by subdividing an icosahedron, and the random picks from
 * it. Building fills the table, adding a point returns the index of an equal or new entry, and a
 * pick returns a pointer into the table. Picks use either a state held by the caller, which makes
 * them predictable, or a shared generator.
 */
#include "base/math/CrtRandom.h"
#include "base/math/SphereDirections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

TEST(SphereDirections, SubdivisionLevelsGiveTheIcosahedronVertexCounts)
{
    struct Case
    {
        int level;
        int count;
    };
    // Each level splits a triangle into four, which gives 10 * 4^level + 2 vertices: level 2 has
    // 10 * 16 + 2 = 162.
    for (const Case c : {Case{0, 12}, Case{1, 42}, Case{2, 162}, Case{3, 642}})
    {
        SCOPED_TRACE(c.level);
        YDBase::SphereDirections table;
        ASSERT_TRUE(table.Build(c.level));
        ASSERT_EQ(table.GetCount(), c.count);
        std::set<std::tuple<float, float, float>> distinct;
        for (int i = 0; i < table.GetCount(); ++i)
        {
            const Math::Vector4f& p = table.GetPoint(i);
            EXPECT_NEAR(p.XYZ().Length(), 1.0f, 1e-6f);
            distinct.insert({p.x, p.y, p.z});
        }
        // Neighbouring triangles share edge midpoints; a midpoint stored twice would make the
        // count wrong.
        EXPECT_EQ(static_cast<int>(distinct.size()), c.count);
    }

    // Level 0 is the icosahedron itself, first vertex (0, 1, phi) normalised.
    YDBase::SphereDirections table;
    ASSERT_TRUE(table.Build(0));
    const float phi = (1.0f + std::sqrt(5.0f)) / 2.0f;
    const float length = std::sqrt(1.0f + phi * phi);
    EXPECT_NEAR(table.GetPoint(0).y, 1.0f / length, 1e-6f);
    EXPECT_NEAR(table.GetPoint(0).z, phi / length, 1e-6f);
}

TEST(SphereDirections, AddUniqueMergesPointsWithinTheTolerance)
{
    YDBase::SphereDirections table;
    ASSERT_TRUE(table.Build(0));
    // Input is normalised before the search, so three times point 5 is found as point 5.
    EXPECT_EQ(table.AddUnique(table.GetPoint(5).XYZ() * 3.0f), 5);
    EXPECT_EQ(table.AddUnique({1.0f, 0.0f, 0.0f}), 12);
    EXPECT_EQ(table.AddUnique({0.0f, 0.0f, 0.0f}), 12);  // too short: stands for (1, 0, 0)
    // Just 2e-6 away from entry 12, yet outside the tolerance, so it becomes a new entry.
    EXPECT_EQ(table.AddUnique({1.0f, 0.0f, 2e-6f}), 13);
    EXPECT_EQ(table.GetCount(), 14);
}

TEST(SphereDirections, PicksFollowTheRuntimeStep)
{
    YDBase::SphereDirections table;
    ASSERT_TRUE(table.Build(2));
    // The first pick of a run draws (2531011 >> 16) & 0x7FFF = 38.
    uint32_t state = 0;
    EXPECT_EQ(table.PickRandom(state), &table.GetPoint(38 % 162));
    EXPECT_EQ(state, 2531011u);
    uint32_t expected = 2531011u;
    const int draw = YDBase::CrtRandom::Step(expected);
    EXPECT_EQ(table.PickRandom(state), &table.GetPoint(draw % 162));

    const Math::Vector4f* shared = table.PickRandom();
    ASSERT_NE(shared, nullptr);
    // The shared generator's state is unknown here, so only the bounds of the pointer can be
    // checked.
    EXPECT_GE(shared, &table.GetPoint(0));
    EXPECT_LE(shared, &table.GetPoint(161));
}

TEST(SphereDirections, ATableThatCannotBeBuiltIsEmptyAndPicksNothing)
{
    YDBase::SphereDirections table;
    EXPECT_EQ(table.PickRandom(), nullptr);
    // A filled table comes first, so the failing builds below must clear old points too.
    ASSERT_TRUE(table.Build(1));
    for (const int level : {-1, YDBase::SphereDirections::MaxSubdivisions + 1, 1000})
    {
        EXPECT_FALSE(table.Build(level)) << level;
        EXPECT_EQ(table.GetCount(), 0);
        uint32_t state = 5;
        EXPECT_EQ(table.PickRandom(state), nullptr);
        // An empty table takes no draw from the caller's state.
        EXPECT_EQ(state, 5u);
        EXPECT_EQ(table.PickRandom(), nullptr);
    }
}
