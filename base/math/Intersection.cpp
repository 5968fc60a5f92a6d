/*
 * Intersects segments with boxes, spheres and polygons and finds nearest points on lines. The work
 * centres on a fraction t, 0 at the first point and 1 at the second, which is then turned into a
 * position. The box test sorts both endpoints by outcode and tries just the faces that the start
 * lies beyond. Outputs are written only on a hit, so callers must check the result before reading
 * them.
 */
#include "base/math/Intersection.h"

#include <algorithm>
#include <cmath>

namespace Math
{
namespace
{
// One face candidate of the outcode clip: the segment's point on the plane `coordinate = plane`
// must lie within the box on the two other axes.
bool HitsFace(const float* start, const float* end, const float* lo, const float* hi, int axis, float plane,
              Vector3f& point)
{
    // The caller passes a plane that the start lies strictly beyond and the end does not, so the
    // divisor is not zero. From 3 to -1 with the plane at 1, t = -2 / -4 = 0.5.
    const float t = (plane - start[axis]) / (end[axis] - start[axis]);
    float p[3];
    p[axis] = plane;
    for (int other = 0; other < 3; ++other)
    {
        if (other == axis)
            continue;
        p[other] = t * end[other] + (1.0f - t) * start[other];
        // Written as a negated range test so that a NaN coordinate is rejected too.
        if (!(lo[other] <= p[other] && p[other] <= hi[other]))
            return false;
    }
    point = {p[0], p[1], p[2]};
    return true;
}

float ParameterOnLine(const Vector3f& a, const Vector3f& b, const Vector3f& p)
{
    const Vector3f ab = b - a;
    // Coincident points would make the division below 0 / 0.
    if (a == b)
        return 0.0f;
    return Dot(p - a, ab) / Dot(ab, ab);
}
}

uint8_t Outcode(const Vector3f& point, const Vector3f& min, const Vector3f& max)
{
    uint8_t code = 0;
    if (point.x > max.x)
        code |= OutcodeAboveMaxX;
    else if (point.x < min.x)
        code |= OutcodeBelowMinX;
    if (point.y > max.y)
        code |= OutcodeAboveMaxY;
    else if (point.y < min.y)
        code |= OutcodeBelowMinY;
    if (point.z > max.z)
        code |= OutcodeAboveMaxZ;
    else if (point.z < min.z)
        code |= OutcodeBelowMinZ;
    return code;
}

bool IntersectSegmentBox(const Vector3f& start, const Vector3f& end, const Vector3f& min, const Vector3f& max,
                         Vector3f* hit, Vector3f* normal)
{
    const uint8_t startCode = Outcode(start, min, max);
    if (startCode == 0)
    {
        if (hit)
            *hit = start;
        return true;
    }
    // A shared bit means both endpoints lie beyond the same face, so the whole segment does.
    if ((startCode & Outcode(end, min, max)) != 0)
        return false;

    const float s[3] = {start.x, start.y, start.z};
    const float e[3] = {end.x, end.y, end.z};
    const float lo[3] = {min.x, min.y, min.z};
    const float hi[3] = {max.x, max.y, max.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        // Each axis owns two neighbouring outcode bits, above then below: axis 1 gives 0x04 and
        // 0x08.
        const uint8_t aboveBit = static_cast<uint8_t>(OutcodeAboveMaxX << (2 * axis));
        const uint8_t belowBit = static_cast<uint8_t>(OutcodeBelowMinX << (2 * axis));
        float plane;
        float facing;
        if (startCode & aboveBit)
        {
            plane = hi[axis];
            facing = 1.0f;
        }
        else if (startCode & belowBit)
        {
            plane = lo[axis];
            facing = -1.0f;
        }
        else
        {
            // Between the two planes of this axis, the start cannot enter the box through either
            // of them.
            continue;
        }
        Vector3f point;
        if (HitsFace(s, e, lo, hi, axis, plane, point))
        {
            if (hit)
                *hit = point;
            if (normal)
            {
                float n[3] = {0.0f, 0.0f, 0.0f};
                n[axis] = facing;
                *normal = {n[0], n[1], n[2]};
            }
            return true;
        }
    }
    return false;
}

int IntersectSegmentSphere(const Vector3f& centre, float radius, const Vector3f& start, const Vector3f& end,
                           Vector3f& first, Vector3f& second)
{
    const Vector3f d = end - start;
    const Vector3f m = start - centre;
    const float qa = Dot(d, d);
    const float qb = 2.0f * Dot(d, m);
    const float qc = Dot(m, m) - radius * radius;
    const float disc = qb * qb - 4.0f * qa * qc;
    if (disc == 0.0f)
    {
        const float t = -qb / (2.0f * qa);
        // A zero-length segment arrives here with t = 0 / 0; the NaN fails both comparisons and no
        // point is reported.
        if (t >= 0.0f && t <= 1.0f)
        {
            first = start + d * t;
            return 1;
        }
        return 0;
    }
    // The negated form also turns away a NaN discriminant, before the square root.
    if (!(disc > 0.0f))
        return 0;

    const float s = std::sqrt(disc);
    // For a unit sphere at the origin and a segment from x = -2 to x = 2, qa = 16, qb = -16 and qc
    // = 3, so s = 8, tFar = 0.75 (x = 1) and tNear = 0.25 (x = -1).
    const float tFar = (s - qb) / (2.0f * qa);
    const float tNear = (-qb - s) / (2.0f * qa);
    const bool farIn = tFar >= 0.0f && tFar <= 1.0f;
    const bool nearIn = tNear >= 0.0f && tNear <= 1.0f;
    if (farIn)
    {
        first = start + d * tFar;
        if (nearIn)
        {
            second = start + d * tNear;
            return 2;
        }
        return 1;
    }
    if (nearIn)
    {
        first = start + d * tNear;
        return 1;
    }
    return 0;
}

bool IntersectSegmentPolygon(std::span<const Vector4f> vertices, const Vector3f& start, const Vector3f& end,
                             Vector3f* hit, Vector3f* normal)
{
    Vector3f n;
    // Sums the cross products of consecutive vertex triples, so one collinear triple does not
    // spoil the normal. Adding to i, rather than subtracting from the unsigned size, keeps short
    // spans from wrapping.
    for (size_t i = 0; i + 2 < vertices.size(); ++i)
    {
        const Vector3f v0 = vertices[i].XYZ();
        n += Vector3f::Cross(vertices[i + 1].XYZ() - v0, vertices[i + 2].XYZ() - v0);
    }
    const float length = n.Length();
    if (!(length >= 1e-8f))
        return false;
    // Divided by its own length: the engine's normalisation would turn the normal of a small
    // polygon (area below about 0.001) into +X.
    n = n / length;

    const float d = -Dot(n, vertices[0].XYZ());
    const float sideStart = Dot(n, start) + d;
    const float sideEnd = Dot(n, end) + d;
    // A start on the plane counts as in front. A segment lying in the plane is refused, which also
    // keeps the divisor below from being zero.
    if (!(sideStart >= 0.0f && sideEnd <= 0.0f && sideStart != sideEnd))
        return false;
    const float t = sideStart / (sideStart - sideEnd);
    const Vector3f p = end * t + start * (1.0f - t);

    const size_t count = vertices.size();
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f a = vertices[i].XYZ();
        const Vector3f b = vertices[(i + 1) % count].XYZ();
        // The point must be on the inner side of every edge, so the outline has to be convex; a
        // point exactly on an edge gives 0 and is accepted.
        if (Dot(n, Vector3f::Cross(b - a, p - a)) < 0.0f)
            return false;
    }
    if (hit)
        *hit = p;
    if (normal)
        *normal = n;
    return true;
}

Vector3f ClosestPointOnLine(const Vector3f& a, const Vector3f& b, const Vector3f& p)
{
    // The parameter is not limited here, so the result may lie beyond a or b.
    return a + (b - a) * ParameterOnLine(a, b, p);
}

Vector3f ClosestPointOnSegment(const Vector3f& a, const Vector3f& b, const Vector3f& p)
{
    return a + (b - a) * std::clamp(ParameterOnLine(a, b, p), 0.0f, 1.0f);
}
}
