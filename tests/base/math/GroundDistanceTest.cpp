/*
 * Checks that horizontal distance and length use x and y alone, running a table of point pairs
 * through Distance2D in both argument orders.
 */
#include "base/math/GroundDistance.h"

#include <gtest/gtest.h>

#include <vector>

TEST(GroundDistance, HeightIsIgnored)
{
    struct Case
    {
        Math::Vector3f a;
        Math::Vector3f b;
        float expected;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, {0, 0, 0}, 0.0f},
        {{1, 2, 3}, {1, 2, -40}, 0.0f},  // only the height differs
        {{0, 0, 0}, {3, 4, 0}, 5.0f},
        {{0, 0, 100}, {3, 4, -100}, 5.0f},
        {{-3, -4, 7}, {0, 0, 0}, 5.0f},
        {{10, 0, 0}, {-50, 0, 9}, 60.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(Distance2D(c.a, c.b), c.expected) << c.a.x << " " << c.a.y << " " << c.a.z;
        EXPECT_FLOAT_EQ(Distance2D(c.b, c.a), c.expected) << "either way round";
    }
    // sqrt(36 + 64) = 10; a z of 1000 would swamp that if it were counted.
    EXPECT_FLOAT_EQ(Math::HorizontalLength(Math::Vector3f(6, -8, 1000)), 10.0f);
}
