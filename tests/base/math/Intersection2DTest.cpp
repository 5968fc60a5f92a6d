/*
 * Compares the 2D tests for segments, circles, triangles, polygons and sectors with fixed expected
 * answers. Points are Vector3f, and several cases carry a nonzero z that must not change the
 * result. Several sit on or just past a boundary, because whether the boundary counts differs
 * between the functions.
 */
#include "base/math/Intersection2D.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using Math::Vector3f;

TEST(Intersection2D, DistanceToSegmentReportsWhetherTheFootLiesBetween)
{
    struct Case
    {
        Vector3f p, a, b;
        float distanceSquared;
        bool between;
    };
    const Case cases[] = {
        {{1, 2, 7}, {0, 0, 0}, {4, 0, 0}, 4.0f, true},
        {{-3, 2, 0}, {0, 0, 0}, {4, 0, 0}, 4.0f, false},  // the line's distance, not the end point's
        {{4, 0, 0}, {0, 0, 0}, {4, 0, 0}, 0.0f, true},
        {{3, 4, 0}, {0, 0, 5}, {0, 0, -5}, 25.0f, true},  // a segment along z has no length in 2D
    };
    for (const Case& c : cases)
    {
        // Starts at a value no squared distance can take, so a call that leaves it unwritten
        // fails, also in the row where false is expected.
        float out = -1.0f;
        EXPECT_EQ(Math::DistanceSquaredToSegment2D(c.p, c.a, c.b, out), c.between) << c.p.x << " " << c.p.y;
        EXPECT_FLOAT_EQ(out, c.distanceSquared);
    }
}

TEST(Intersection2D, CirclesIncludeTheirBoundary)
{
    EXPECT_TRUE(Math::PointInCircle2D({3, 4, 100}, {0, 0, 0}, 5.0f));
    EXPECT_FALSE(Math::PointInCircle2D({3, 4.01f, 0}, {0, 0, 0}, 5.0f));
    EXPECT_TRUE(Math::CirclesOverlap({0, 0, 0}, 1.0f, {3, 0, -9}, 2.0f));
    EXPECT_FALSE(Math::CirclesOverlap({0, 0, 0}, 1.0f, {3.01f, 0, 0}, 2.0f));
}

TEST(Intersection2D, PointInTriangleNeedsClockwiseWinding)
{
    const Vector3f a(0, 0, 0), b(0, 4, 0), c(4, 0, 0);  // clockwise with y up
    struct Case
    {
        Vector3f p;
        bool inside;
    };
    // The corner (0, 0) and the edge points (2, 2) and (0, 2) count as inside; (3, 3) lies past
    // the slanted edge x + y = 4.
    const Case cases[] = {{{1, 1, 0}, true}, {{0, 0, 0}, true}, {{2, 2, 0}, true},
                          {{0, 2, 0}, true}, {{3, 3, 0}, false}, {{-1, 1, 0}, false}};
    for (const Case& k : cases)
    {
        EXPECT_EQ(Math::PointInTriangle2D(k.p, a, b, c), k.inside) << k.p.x << " " << k.p.y;
        // Counter-clockwise, nothing is inside (a point on every edge would need all three zero).
        if (k.p != a)
        {
            EXPECT_FALSE(Math::PointInTriangle2D(k.p, a, c, b)) << k.p.x << " " << k.p.y;
        }
    }
}

TEST(Intersection2D, PointInPolygonByWinding)
{
    const std::array<Vector3f, 4> square = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(4, 4, 0),
                                            Vector3f(0, 4, 0)};
    const std::array<Vector3f, 4> reversed = {square[3], square[2], square[1], square[0]};
    struct Case
    {
        Vector3f p;
        bool inside;
    };
    // From (2, -0.5) the near edge spans about 152 degrees and the other three together span 152
    // the other way, so signed angles cancel while their magnitudes add up to 304.
    const Case cases[] = {
        {{2, 2, 9}, true},
        {{0.1f, 3.9f, 0}, true},
        {{2, -0.5f, 0}, false},  // just outside an edge, where the angles' magnitudes alone pass pi
        {{-0.3f, 2, 0}, false},
        {{10, 10, 0}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Math::PointInPolygon2D(c.p, square), c.inside) << c.p.x << " " << c.p.y;
        EXPECT_EQ(Math::PointInPolygon2D(c.p, reversed), c.inside) << c.p.x << " " << c.p.y;
    }
    // Two vertices enclose no area, so nothing can be inside.
    EXPECT_FALSE(Math::PointInPolygon2D({2, 2, 0}, std::span(square).first(2)));
}

TEST(Intersection2D, CircleTouchesSegment)
{
    const Vector3f a(0, 0, 0), b(10, 0, 0);
    EXPECT_TRUE(Math::CircleTouchesSegment2D(a, b, {5, 1, 0}, 1.0f));    // tangent in the middle
    EXPECT_FALSE(Math::CircleTouchesSegment2D(a, b, {5, 1.01f, 0}, 1.0f));
    EXPECT_TRUE(Math::CircleTouchesSegment2D(a, b, {-0.5f, 0, 0}, 1.0f)); // holds an end point
    // The centre is 1 from the end and the radius is 1, yet this is a miss; the same equality in
    // the middle of the segment counts as a touch.
    EXPECT_FALSE(Math::CircleTouchesSegment2D(a, b, {-1, 0, 0}, 1.0f));   // the end only on its rim
    EXPECT_FALSE(Math::CircleTouchesSegment2D(a, b, {12, 0.5f, 0}, 1.0f));
}

TEST(Intersection2D, CircleInSector)
{
    // A 90 degree cone from the origin facing +Y, 10 long.
    const Vector3f apex(0, 0, 0), forward(0, 1, 0);
    struct Case
    {
        const char* what;
        Vector3f point;
        float radius;
        float angle;
        bool inside;
    };
    // The half angle is 45 degrees. (-5, 3) lies 2 / sqrt(2) = 1.41 outside the cone's edge, so a
    // radius of 0.1 misses and 2 reaches; at (0, 12) the circle's nearest point is 11 away, past
    // the range of 10.
    const Case cases[] = {
        {"straight ahead", {0, 5, 0}, 0.1f, 90.0f, true},
        {"behind", {0, -5, 0}, 0.1f, 90.0f, false},
        {"outside an edge", {-5, 3, 0}, 0.1f, 90.0f, false},
        {"outside an edge but reaching over it", {-5, 3, 0}, 2.0f, 90.0f, true},
        {"beyond the range", {0, 12, 0}, 1.0f, 90.0f, false},
        {"a half plane", {-5, 0.5f, 0}, 0.1f, 180.0f, true},
        {"an angle over 180", {0, 5, 0}, 0.1f, 190.0f, false},
        {"a negative angle", {0, 5, 0}, 0.1f, -10.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Math::CircleInSector2D(c.point, c.radius, apex, forward, c.angle, 10.0f), c.inside) << c.what;
    // The sector turns with its heading: facing -X (heading 90).
    EXPECT_TRUE(Math::CircleInSector2D({-5, 0, 0}, 0.1f, apex, {-1, 0, 0}, 30.0f, 10.0f));
    // This point is now 90 degrees off the heading, against a half angle of 15.
    EXPECT_FALSE(Math::CircleInSector2D({0, 5, 0}, 0.1f, apex, {-1, 0, 0}, 30.0f, 10.0f));
}
