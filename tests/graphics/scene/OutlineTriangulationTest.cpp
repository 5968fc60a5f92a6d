// Outline triangulation: convex outlines in both windings clipped leftmost corner first (the
// earlier of equal x first), a concave outline split at the point inside its leftmost corner, the
// triangles covering the outline's area, and outlines that cross themselves or repeat points
// ending within the step cap; bad indices and points are refused.

#include "graphics/scene/OutlineTriangulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace OutlineTriangulationTestLocal
{
using GraphicsStructures::TriangulateOutline;
using Math::Vector4f;

std::vector<Vector4f> Points(std::initializer_list<std::pair<float, float>> xy)
{
    std::vector<Vector4f> points;
    for (const auto& [x, y] : xy)
        points.emplace_back(x, y, 0.0f, 1.0f);
    return points;
}

std::vector<uint32_t> AllOf(const std::vector<Vector4f>& points)
{
    std::vector<uint32_t> indices(points.size());
    std::iota(indices.begin(), indices.end(), 0u);
    return indices;
}

float Area(const Vector4f& a, const Vector4f& b, const Vector4f& c)
{
    return 0.5f * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

float TotalArea(const std::vector<Vector4f>& triangles)
{
    float total = 0.0f;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        total += Area(triangles[i], triangles[i + 1], triangles[i + 2]);
    return total;
}

bool Same(const Vector4f& a, const Vector4f& b)
{
    return a.x == b.x && a.y == b.y;
}

TEST(OutlineTriangulation, ConvexOutlinesInBothWindingsClipTheLeftmostCornerFirst)
{
    const std::vector<Vector4f> counter = Points({{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 2}});
    const std::vector<Vector4f> clockwise(counter.rbegin(), counter.rend());
    for (const std::vector<Vector4f>* outline : {&counter, &clockwise})
    {
        std::vector<uint32_t> indices = AllOf(*outline);
        std::vector<Vector4f> triangles;
        ASSERT_TRUE(TriangulateOutline(indices, *outline, triangles));
        EXPECT_LE(indices.size(), 2u);
        ASSERT_EQ(triangles.size(), 3u * 3u) << "n - 2 triangles";
        EXPECT_FLOAT_EQ(TotalArea(triangles), 3.0f) << "the shoelace area";
    }
    // Counter-clockwise: (0,0) and (0,2) share the smallest x; the earlier, (0,0), goes first.
    std::vector<uint32_t> indices = AllOf(counter);
    std::vector<Vector4f> triangles;
    ASSERT_TRUE(TriangulateOutline(indices, counter, triangles));
    EXPECT_TRUE(Same(triangles[0], counter[4]));
    EXPECT_TRUE(Same(triangles[1], counter[0]));
    EXPECT_TRUE(Same(triangles[2], counter[1]));
    EXPECT_TRUE(Same(triangles[4], counter[4])) << "then the other leftmost corner";
}

TEST(OutlineTriangulation, AConcaveOutlineIsSplitAtThePointInsideItsLeftmostCorner)
{
    // An arrow pointing left: its notch (1, 0) lies inside the triangle of the tip's corner.
    const std::vector<Vector4f> arrow = Points({{0, 0}, {4, -2}, {1, 0}, {4, 2}});
    std::vector<uint32_t> indices = AllOf(arrow);
    std::vector<Vector4f> triangles;
    ASSERT_TRUE(TriangulateOutline(indices, arrow, triangles));
    ASSERT_EQ(triangles.size(), 6u);
    EXPECT_TRUE(Same(triangles[0], arrow[2])) << "the notch, the tip, the tip's successor";
    EXPECT_TRUE(Same(triangles[1], arrow[0]));
    EXPECT_TRUE(Same(triangles[2], arrow[1]));
    EXPECT_FLOAT_EQ(TotalArea(triangles), 2.0f);

    // A comb of three teeth on a bar: the notches between the teeth make reflex corners.
    const std::vector<Vector4f> comb =
        Points({{0, 0}, {9, 0}, {9, 3}, {8, 3}, {8, 1}, {6, 1}, {6, 3}, {5, 3}, {5, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {0, 1}});
    indices = AllOf(comb);
    triangles.clear();
    ASSERT_TRUE(TriangulateOutline(indices, comb, triangles));
    EXPECT_EQ(triangles.size(), (comb.size() - 2) * 3);
    EXPECT_FLOAT_EQ(TotalArea(triangles), 9.0f + 3.0f * 2.0f);
}

TEST(OutlineTriangulation, TangledOutlinesEndAndBadInputIsRefused)
{
    const std::vector<Vector4f> bowTie = Points({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    const std::vector<Vector4f> repeated = Points({{0, 0}, {3, 0}, {1, 1}, {3, 3}, {1, 1}, {0, 3}, {1, 1}});
    for (const std::vector<Vector4f>* outline : {&bowTie, &repeated})
    {
        std::vector<uint32_t> indices = AllOf(*outline);
        std::vector<Vector4f> triangles;
        TriangulateOutline(indices, *outline, triangles);
        EXPECT_LE(triangles.size() / 3, outline->size() * outline->size() + outline->size());
    }

    const std::vector<Vector4f> two = Points({{0, 0}, {1, 0}});
    std::vector<uint32_t> indices = AllOf(two);
    std::vector<Vector4f> triangles;
    EXPECT_TRUE(TriangulateOutline(indices, two, triangles));
    EXPECT_TRUE(triangles.empty()) << "fewer than three points make no triangle";

    std::vector<Vector4f> square = Points({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    indices = {0, 1, 2, 7};
    EXPECT_FALSE(TriangulateOutline(indices, square, triangles));
    EXPECT_EQ(indices.size(), 4u) << "a refused list is kept";
    square[2].x = std::numeric_limits<float>::quiet_NaN();
    indices = AllOf(square);
    EXPECT_FALSE(TriangulateOutline(indices, square, triangles));
    EXPECT_TRUE(triangles.empty());
}
}
