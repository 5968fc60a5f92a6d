/*
 * Checks the collision shapes and segment tests against results worked out by hand, and the box
 * distance against Eigen as well. Many tests share the box from BoxMin to BoxMax and run through a
 * table of named cases. Outputs are filled beforehand with a value no case can produce, such as
 * (9, 9, 9), which shows whether a miss wrote to them. Computed points are compared through
 * ExpectNear, while values that must come out unchanged or exact use EXPECT_EQ.
 */
#include "base/math/AABB.h"
#include "base/math/Intersection.h"
#include "base/math/Plane.h"
#include "base/math/Quaternion.h"
#include "base/math/Sphere.h"
#include "MathOracle.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

using Math::Vector3f;
using Math::Vector4f;

namespace
{
const Vector3f BoxMin(-1.0f, -1.0f, -1.0f);
const Vector3f BoxMax(1.0f, 1.0f, 1.0f);

// Compares each component by itself, so the tolerance is per axis and not a distance. Cases on a
// very small scale need to pass a tighter one.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
}

TEST(Intersection, OutcodesMarkEachViolatedFaceStrictly)
{
    struct Case
    {
        Vector3f p;
        uint8_t code;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Bits run +x, -x, +y, -y, +z, -z from 0x01 to 0x20, so (2, -2, 2) gives 0x01 + 0x08 + 0x10 =
    // 0x19. A point on a face sets no bit. NaN fails both comparisons of its axis, which leaves
    // only the bit for y = 2.
    const Case cases[] = {
        {{0, 0, 0}, 0},        {{1, -1, 1}, 0},     {{2, 0, 0}, 0x01},       {{-2, 0, 0}, 0x02},
        {{0, 2, 0}, 0x04},     {{0, -2, 0}, 0x08},  {{0, 0, 2}, 0x10},       {{0, 0, -2}, 0x20},
        {{2, -2, 2}, 0x19},    {{nan, 2, 0}, 0x04},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Math::Outcode(c.p, BoxMin, BoxMax), c.code) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST(Intersection, SegmentBoxReportsTheFirstFaceInAxisOrder)
{
    struct Case
    {
        const char* what;
        Vector3f start, end;
        bool hits;
        Vector3f hit, normal;
    };
    const Vector3f untouched(9, 9, 9);
    // In the last case the segment reaches x = 1 a third of the way along, where y is already 4/3,
    // so it misses the face. Its ends lie beyond different faces, so comparing their outcodes
    // alone could not rule it out.
    const Case cases[] = {
        {"starts inside: the start, normal untouched", {0.5f, 0, 0}, {5, 5, 5}, true, {0.5f, 0, 0}, untouched},
        {"through the +x face", {3, 0.5f, 0}, {-3, 0.5f, 0}, true, {1, 0.5f, 0}, {1, 0, 0}},
        {"through the -y face", {0, -3, 0.25f}, {0, 0, 0.25f}, true, {0, -1, 0.25f}, {0, -1, 0}},
        {"through the +z face", {0.5f, 0.5f, 4}, {0.5f, 0.5f, -4}, true, {0.5f, 0.5f, 1}, {0, 0, 1}},
        {"through the edge x = y = 1: x is tried first", {3, 3, 0}, {-1, -1, 0}, true, {1, 1, 0}, {1, 0, 0}},
        {"beyond the x face and passing by it in y", {3, 3, 0}, {0, 3, 0}, false, untouched, untouched},
        {"wholly beyond the +x face", {2, 0, 0}, {3, 0, 0}, false, untouched, untouched},
        {"passes outside the corner (1, 1)", {3, 0, 0}, {-3, 4, 0}, false, untouched, untouched},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Vector3f hit = untouched;
        Vector3f normal = untouched;
        EXPECT_EQ(Math::IntersectSegmentBox(c.start, c.end, BoxMin, BoxMax, &hit, &normal), c.hits);
        ExpectNear(hit, c.hit);
        EXPECT_EQ(normal, c.normal);
    }
    // Both outputs may be null when only the answer is wanted.
    EXPECT_TRUE(Math::IntersectSegmentBox({3, 0, 0}, {0, 0, 0}, BoxMin, BoxMax, nullptr, nullptr));
}

TEST(AABB, SegmentTestsWorkInTheBoxSpaceAndShortenTheSegment)
{
    const std::array<Vector4f, 2> corners = {Vector4f(-1, -1, -1, 1), Vector4f(1, 1, 1, 1)};
    Math::AABB box(corners);

    // A box that was never placed sits in world space.
    Vector3f end(-5, 0, 0);
    Vector3f hit;
    // The end is input and output: a hit pulls it back to the hit point, so a further test with
    // the same segment would look only for something nearer.
    ASSERT_TRUE(box.IntersectSegment({5, 0, 0}, end, hit, nullptr));
    ExpectNear(hit, {1, 0, 0});
    ExpectNear(end, {1, 0, 0});

    // Turned a quarter about Z and moved to (10, 0, 0): the world segment along -x meets the face
    // that was +y locally, still one unit from the centre.
    box.SetTransform(Math::Matrix4x4f::FromRotationTranslation(
        Math::Quaternion::FromAxisAngle(Math::UnitZ(), 1.5707964f), {10, 0, 0}));
    end = {0, 0.5f, 0};
    Math::CollisionOutputParameter keep;
    // With keepEnd set the hit is still reported, but the caller's end stays where it was.
    keep.keepEnd = true;
    ASSERT_TRUE(box.IntersectSegment({20, 0.5f, 0}, end, hit, &keep));
    // The box centre is at x = 10 and its half size is 1, so the segment coming from x = 20 meets
    // it at 11.
    ExpectNear(hit, {11, 0.5f, 0});
    EXPECT_EQ(end, Vector3f(0, 0.5f, 0));

    // A miss writes nothing.
    end = {0, 5, 0};
    hit = {7, 7, 7};
    EXPECT_FALSE(box.IntersectSegment({20, 5, 0}, end, hit, nullptr));
    EXPECT_EQ(hit, Vector3f(7, 7, 7));
    EXPECT_EQ(end, Vector3f(0, 5, 0));
    EXPECT_FALSE(box.IntersectVolume(box, Math::Matrix4x4f::Identity(), nullptr));
}

TEST(AABB, ConstructionExtensionAndDistanceAgreeWithEigen)
{
    Math::AABB empty{std::span<const Vector4f>()};
    // The bounds start inverted, the minimum far above the maximum, so the first ordinary point
    // added would replace both.
    EXPECT_EQ(empty.GetMin(), Vector3f(1e33f, 1e33f, 1e33f));
    EXPECT_EQ(empty.GetMax(), Vector3f(-1e33f, -1e33f, -1e33f));

    // Points every 20 bytes (x, y, z and two floats of something else).
    const float packed[] = {1, 5, -2, 99, 99, -3, 0, 4, 99, 99, 2, 1, 0};
    std::array<std::byte, sizeof(packed)> bytes;
    std::memcpy(bytes.data(), packed, sizeof(packed));
    Math::AABB box;
    EXPECT_EQ(box.GetCentre(), Vector3f());
    // The last point needs only its own 12 bytes and not a full stride: 2 * 20 + 12 = 52, exactly
    // the size of the 13 floats.
    ASSERT_TRUE(box.FromPoints(bytes, 20, 3));
    EXPECT_EQ(box.GetMin(), Vector3f(-3, 0, -2));
    EXPECT_EQ(box.GetMax(), Vector3f(2, 5, 4));
    EXPECT_EQ(box.GetCentre(), Vector3f(-0.5f, 2.5f, 1));
    // One byte short of those 52 is refused. So is a stride of 8 below, which is less than the 12
    // bytes of a point. Neither failure changes the box.
    EXPECT_FALSE(box.FromPoints(std::span(bytes).first(sizeof(packed) - 1), 20, 3));
    EXPECT_FALSE(box.FromPoints(bytes, 8, 2));
    EXPECT_EQ(box.GetMax(), Vector3f(2, 5, 4));
    // No points is a success and does reset the box, this time to infinite bounds and not to the
    // 1e33 of the constructor.
    ASSERT_TRUE(box.FromPoints({}, 20, 0));
    EXPECT_EQ(box.GetMin().x, std::numeric_limits<float>::infinity());

    box.Extend({-1, -2, -3}, {1, 2, 3});
    EXPECT_EQ(box.GetMin(), Vector3f(-1, -2, -3));
    // Only the +x side grows: the other bounds already enclose the added box. The centre moves
    // with it, to (-1 + 4) / 2 = 1.5.
    box.Extend({0, 0, 0}, {4, 0, 0});
    EXPECT_EQ(box.GetMax(), Vector3f(4, 2, 3));
    EXPECT_EQ(box.GetCentre(), Vector3f(1.5f, 0, 0));

    const Eigen::AlignedBox3f oracle(MathOracle::ToEigen(box.GetMin()), MathOracle::ToEigen(box.GetMax()));
    MathOracle::Random random;
    for (int i = 0; i < 500; ++i)
    {
        const Vector3f p = random.Vector(8.0f);
        // Both sides give the squared distance to the nearest point of the box, which is 0 for a
        // point inside.
        EXPECT_NEAR(box.DistanceSquared(p), oracle.squaredExteriorDistance(MathOracle::ToEigen(p)), 1e-4f);
    }
    EXPECT_EQ(box.DistanceSquared({0.5f, 1, -2}), 0.0f);
}

TEST(Intersection, SegmentSphereCountsItsCrossings)
{
    struct Case
    {
        const char* what;
        Vector3f start, end;
        int count;
        Vector3f first, second;
    };
    const Vector3f none(9, 9, 9);
    // With two crossings the first output is the exit and the second the entry. With one, the
    // first output holds whichever crossing lies on the segment, and the second is not written. A
    // touch counts once, and a segment without length counts none, even inside the sphere.
    const Case cases[] = {
        {"passes through: first the exit, second the entry", {-3, 0, 0}, {3, 0, 0}, 2, {1, 0, 0}, {-1, 0, 0}},
        {"starts inside: the exit", {0, 0, 0}, {0, 4, 0}, 1, {0, 1, 0}, none},
        {"ends inside: the entry", {0, 0, -4}, {0, 0, 0}, 1, {0, 0, -1}, none},
        {"touches", {-2, 1, 0}, {2, 1, 0}, 1, {0, 1, 0}, none},
        {"touches beyond the end", {-4, 1, 0}, {-2, 1, 0}, 0, none, none},
        {"misses", {-2, 2, 0}, {2, 2, 0}, 0, none, none},
        {"stops short", {-4, 0, 0}, {-2, 0, 0}, 0, none, none},
        {"no length", {0, 0, 0}, {0, 0, 0}, 0, none, none},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Vector3f first = none, second = none;
        EXPECT_EQ(Math::IntersectSegmentSphere({0, 0, 0}, 1.0f, c.start, c.end, first, second), c.count);
        ExpectNear(first, c.first);
        ExpectNear(second, c.second);
    }
}

TEST(Intersection, SegmentPolygonHitsOnlyFromTheFront)
{
    // A counter-clockwise square in the plane z = 1, facing +z.
    const std::array<Vector4f, 4> square = {Vector4f(0, 0, 1, 1), Vector4f(2, 0, 1, 1), Vector4f(2, 2, 1, 1),
                                            Vector4f(0, 2, 1, 1)};
    Vector3f hit, normal;
    // The winding decides the front: the square runs counter-clockwise seen from +z, so a segment
    // coming down from z = 5 hits it.
    ASSERT_TRUE(Math::IntersectSegmentPolygon(square, {1, 0.5f, 5}, {1, 0.5f, -5}, &hit, &normal));
    ExpectNear(hit, {1, 0.5f, 1});
    ExpectNear(normal, {0, 0, 1});
    EXPECT_TRUE(Math::IntersectSegmentPolygon(square, {1, 1, 5}, {1, 1, 1}, nullptr, nullptr));  // ends on it
    EXPECT_TRUE(Math::IntersectSegmentPolygon(square, {2, 1, 5}, {2, 1, -5}, nullptr, nullptr));  // on an edge
    // The same line run backwards comes from behind and passes through.
    EXPECT_FALSE(Math::IntersectSegmentPolygon(square, {1, 0.5f, -5}, {1, 0.5f, 5}, nullptr, nullptr));
    EXPECT_FALSE(Math::IntersectSegmentPolygon(square, {3, 1, 5}, {3, 1, -5}, nullptr, nullptr));
    EXPECT_FALSE(Math::IntersectSegmentPolygon(square, {1, 1, 5}, {1, 1, 2}, nullptr, nullptr));  // stops short
    // Two corners make no polygon, so this is a miss.
    EXPECT_FALSE(Math::IntersectSegmentPolygon(std::span(square).first(2), {1, 1, 5}, {1, 1, -5}, nullptr, nullptr));

    // A triangle a few millimetres across keeps its own normal.
    const std::array<Vector4f, 3> small = {Vector4f(0, 0, 0, 1), Vector4f(0.004f, 0, 0, 1),
                                           Vector4f(0, 0.004f, 0, 1)};
    // The cross product of these edges is only 0.004 * 0.004 = 0.000016 long; a coarse test for
    // zero length would take the triangle for a degenerate one.
    ASSERT_TRUE(Math::IntersectSegmentPolygon(small, {0.001f, 0.001f, 1}, {0.001f, 0.001f, -1}, &hit, &normal));
    ExpectNear(normal, {0, 0, 1});
    // The usual tolerance of 1e-5 would allow an error of one percent at this size.
    ExpectNear(hit, {0.001f, 0.001f, 0}, 1e-7f);
}

TEST(Intersection, ClosestPointsOnLinesAndSegments)
{
    // The point lies at 2.5 times the length from a to b. The line goes on to x = 5, while the
    // segment form below stops at its end, x = 2.
    ExpectNear(Math::ClosestPointOnLine({0, 0, 0}, {2, 0, 0}, {5, 3, 0}), {5, 0, 0});
    ExpectNear(Math::ClosestPointOnSegment({0, 0, 0}, {2, 0, 0}, {5, 3, 0}), {2, 0, 0});
    ExpectNear(Math::ClosestPointOnSegment({0, 0, 0}, {2, 0, 0}, {-5, 3, 0}), {0, 0, 0});
    // Equal ends give no direction to divide by, so the common point is returned.
    EXPECT_EQ(Math::ClosestPointOnLine({1, 1, 1}, {1, 1, 1}, {5, 3, 0}), Vector3f(1, 1, 1));
    EXPECT_EQ(Math::ClosestPointOnSegment({1, 1, 1}, {1, 1, 1}, {5, 3, 0}), Vector3f(1, 1, 1));
}

TEST(Plane, ConstructionAndSignedDistance)
{
    const Math::Plane ground;
    EXPECT_EQ(ground.GetNormal(), Math::UnitZ());
    EXPECT_EQ(ground.SignedDistance({4, 5, -2}), -2.0f);

    // The first argument is a point on the plane, the second a normal of any length. The distance
    // is the point measured along the unit normal, 3, not 30.
    const Math::Plane p({0, 0, 3}, {0, 0, 10});
    EXPECT_EQ(p.GetNormal(), Math::UnitZ());
    EXPECT_EQ(p.GetDistance(), 3.0f);

    Math::Plane q;
    // Normalising divides the distance too: 2y = 4 and y = 2 are the same plane.
    q.Set({0, 2, 0}, 4.0f, true);
    EXPECT_EQ(q.GetNormal(), Vector3f(0, 1, 0));
    EXPECT_EQ(q.GetDistance(), 2.0f);
    q.Set({0, 5e-7f, 0}, 4.0f, true);  // too short to normalise: kept as given
    EXPECT_EQ(q.GetNormal(), Vector3f(0, 5e-7f, 0));
    EXPECT_EQ(q.GetDistance(), 4.0f);
    q.Set({0, 2, 0}, 4.0f, false);
    EXPECT_EQ(q.GetDistance(), 4.0f);
}

TEST(Plane, SegmentIntersectionLimitsToTheSegmentOnRequest)
{
    const Math::Plane p({0, 0, 1}, {0, 0, 1});
    Vector3f out(9, 9, 9);
    EXPECT_TRUE(p.IntersectSegment({1, 1, 3}, {1, 1, -1}, out, true));
    EXPECT_EQ(out, Vector3f(1, 1, 1));
    // The crossing lies beyond b: b is written, but it is no hit.
    EXPECT_FALSE(p.IntersectSegment({1, 1, 5}, {1, 1, 3}, out, true));
    EXPECT_EQ(out, Vector3f(1, 1, 3));
    // From below the crossing also lies past b, so the limit works on both sides of the plane.
    EXPECT_FALSE(p.IntersectSegment({1, 1, -5}, {1, 1, -3}, out, true));
    EXPECT_EQ(out, Vector3f(1, 1, -3));
    // As a line it always meets the plane.
    EXPECT_TRUE(p.IntersectSegment({1, 1, 5}, {1, 1, 3}, out, false));
    // From z = 5 to 3 the plane z = 1 is met at twice the segment's length.
    EXPECT_EQ(out, Vector3f(1, 1, 1));
    // Parallel: nothing written.
    out = {9, 9, 9};
    EXPECT_FALSE(p.IntersectSegment({0, 0, 5}, {1, 0, 5}, out, false));
    EXPECT_EQ(out, Vector3f(9, 9, 9));
}

TEST(Sphere, SetAndTransformMoveOnlyTheCentre)
{
    Math::Sphere s;
    EXPECT_EQ(s.GetRadius(), 1.0f);
    EXPECT_EQ(s.GetCentre(), Vector4f());
    // The single-argument form takes x, y, z as the centre and w as the radius.
    s.Set({1, 2, 3, 4});
    EXPECT_EQ(s.GetCentre().XYZ(), Vector3f(1, 2, 3));
    EXPECT_EQ(s.GetRadius(), 4.0f);

    Math::Matrix4x4f m = Math::Matrix4x4f::FromScale({2, 2, 2});
    m(0, 3) = 10.0f;
    s.Transform(m);
    // Scaled by 2 and then moved: x is 1 * 2 + 10 = 12. The move applies because the stored centre
    // has w = 1. The radius stays 4 under a scale of 2.
    EXPECT_EQ(s.GetCentre(), Vector4f(12, 4, 6, 1));
    EXPECT_EQ(s.GetRadius(), 4.0f);

    Math::Sphere copy;
    copy = s;
    EXPECT_EQ(copy.GetCentre(), s.GetCentre());
    // With a separate radius, w is not read as one but kept as part of the centre.
    copy.Set({0, 0, 0, 7}, 0.5f);
    EXPECT_EQ(copy.GetCentre().w, 7.0f);
    EXPECT_EQ(copy.GetRadius(), 0.5f);
}

TEST(CollisionOutputParameter, ResetGivesBackTheUnfilledRecordAndCopiesKeepEveryField)
{
    Math::CollisionOutputParameter hit;
    hit.validity = Math::CollisionOutputParameter::HasPoint | Math::CollisionOutputParameter::HasAngle;
    hit.point = Math::Vector3f(1.0f, 2.0f, 3.0f);
    hit.normal = Math::Vector3f(0.0f, 1.0f, 0.0f);
    hit.tagBits = 0x20;
    hit.objectId = 7;
    hit.userData[1] = 9;
    hit.distance = 4.5f;
    hit.keepEnd = true;

    const Math::CollisionOutputParameter copy = hit;
    EXPECT_EQ(copy.validity, hit.validity);
    EXPECT_EQ(copy.point, hit.point);
    EXPECT_EQ(copy.tagBits, 0x20u);
    EXPECT_EQ(copy.userData[1], 9);
    EXPECT_EQ(copy.distance, 4.5f);

    // The unfilled record is not all zeros: the normal points up, the object id has all bits set
    // and the user data is -1, so clearing the memory would not do.
    hit.Reset();
    EXPECT_EQ(hit.validity, 0u);
    EXPECT_EQ(hit.point, Math::Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(hit.normal, Math::Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(hit.tagBits, 0u);
    EXPECT_EQ(hit.objectId, 0xFFFFFFFFu);
    EXPECT_EQ(hit.userData[0], -1);
    EXPECT_EQ(hit.userData[1], -1);
    EXPECT_EQ(hit.distance, 0.0f);
    EXPECT_EQ(hit.physicsActor, nullptr);
    EXPECT_FALSE(hit.keepEnd);
    EXPECT_EQ(copy.distance, 4.5f) << "the copy is its own";
}
