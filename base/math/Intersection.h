#pragma once
// Segment tests against boxes, spheres and polygons, and closest points on lines, for picking,
// culling and trigger volumes.

#include "base/math/Vector4f.h"

#include <cstdint>
#include <span>

namespace Math
{
// Outcode bits of a point against a box, one per violated face. The tests are strict, so a point
// on a face sets nothing, and a NaN coordinate sets nothing on its axis.
enum : uint8_t
{
    OutcodeAboveMaxX = 0x01,
    OutcodeBelowMinX = 0x02,
    OutcodeAboveMaxY = 0x04,
    OutcodeBelowMinY = 0x08,
    OutcodeAboveMaxZ = 0x10,
    OutcodeBelowMinZ = 0x20,
};

uint8_t Outcode(const Vector3f& point, const Vector3f& min, const Vector3f& max);

// The first face of the box that the segment crosses, tried in the order x, y, z. A start inside
// the box is its own hit and leaves `normal` alone. `hit` and `normal` may be null.
bool IntersectSegmentBox(const Vector3f& start, const Vector3f& end, const Vector3f& min, const Vector3f& max,
                         Vector3f* hit, Vector3f* normal);

// The number (0, 1 or 2) of points where the segment meets the sphere's surface. With two, `first`
// is the farther (exit) and `second` the nearer (entry) point; with one, `first` holds it.
int IntersectSegmentSphere(const Vector3f& centre, float radius, const Vector3f& start, const Vector3f& end,
                           Vector3f& first, Vector3f& second);

// Does the segment pass into a planar polygon from the side its normal faces? The vertices run
// counter-clockwise around the normal; a segment coming from behind never hits. `hit` and `normal`
// may be null.
bool IntersectSegmentPolygon(std::span<const Vector4f> vertices, const Vector3f& start, const Vector3f& end,
                             Vector3f* hit, Vector3f* normal);

// The point of the line through a and b nearest to p (a itself when a equals b).
Vector3f ClosestPointOnLine(const Vector3f& a, const Vector3f& b, const Vector3f& p);
// The same limited to the segment [a, b].
Vector3f ClosestPointOnSegment(const Vector3f& a, const Vector3f& b, const Vector3f& p);
}
