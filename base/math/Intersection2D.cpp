/*
 * Answers ground-plane overlap and containment questions; the circle tests compare squared
 * distances, so they need no square root. The functions keep no state and build on each other. The
 * sector test first asks CirclesOverlap, then checks the centre against the two straight sides,
 * and last falls back on CircleTouchesSegment2D, which relies on the projection in
 * DistanceSquaredToSegment2D.
 */
#include "base/math/Intersection2D.h"

#include "base/math/Angles.h"
#include "base/math/MathConstants.h"

#include <cmath>

namespace Math
{
bool DistanceSquaredToSegment2D(const Vector3f& p, const Vector3f& a, const Vector3f& b, float& out)
{
    const float ux = b.x - a.x, uy = b.y - a.y;
    const float wx = p.x - a.x, wy = p.y - a.y;
    // With a (0, 0), b (4, 0) and p (1, 2), along is 4 and lengthSquared 16, so t is 0.25 and out
    // is 4.
    const float along = ux * wx + uy * wy;
    const float lengthSquared = ux * ux + uy * uy;
    if (lengthSquared == 0.0f)
    {
        // The projection would divide zero by zero; the segment is the point a.
        out = wx * wx + wy * wy;
        return true;
    }
    const float t = along / lengthSquared;
    const float dx = ux * t - wx, dy = uy * t - wy;
    // Written even when the result is false; it then measures to the extended line, not to the
    // nearer end.
    out = dx * dx + dy * dy;
    return 0.0f <= along && along <= lengthSquared;
}

bool PointInCircle2D(const Vector3f& p, const Vector3f& centre, float radius)
{
    return DistanceSquared2D(p, centre) <= radius * radius;
}

bool CirclesOverlap(const Vector3f& c1, float r1, const Vector3f& c2, float r2)
{
    const float reach = r1 + r2;
    return DistanceSquared2D(c1, c2) <= reach * reach;
}

bool PointInTriangle2D(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // Each cross product is negative when p lies left of the edge, which is outside for clockwise
    // corners.
    if ((b.y - a.y) * (p.x - a.x) - (p.y - a.y) * (b.x - a.x) < 0.0f)
        return false;
    if ((c.y - b.y) * (p.x - b.x) - (c.x - b.x) * (p.y - b.y) < 0.0f)
        return false;
    if ((p.x - c.x) * (a.y - c.y) - (a.x - c.x) * (p.y - c.y) < 0.0f)
        return false;
    return true;
}

bool PointInPolygon2D(const Vector3f& p, std::span<const Vector3f> polygon)
{
    const size_t n = polygon.size();
    if (n < 3)
        return false;
    // The winding angle: signed angles add up to a full turn around an inner point and cancel out
    // for an outer one. Unsigned angles would also reach pi just outside an edge.
    float sum = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f& v0 = polygon[i];
        const Vector3f& v1 = polygon[(i + 1) % n];
        const Vector3f a = Vector3f::Normalize({v0.x - p.x, v0.y - p.y, 0.0f});
        const Vector3f b = Vector3f::Normalize({v1.x - p.x, v1.y - p.y, 0.0f});
        sum += SignedAngle(a, b);
    }
    // Pi is halfway between an outer point's 0 and an inner point's full turn, which leaves room
    // for rounding.
    return std::fabs(sum) >= Pi;
}

bool CircleTouchesSegment2D(const Vector3f& a, const Vector3f& b, const Vector3f& centre, float radius)
{
    const float radiusSquared = radius * radius;
    // The ends need their own test because the projection below rejects a centre that lies beyond
    // either of them.
    if (DistanceSquared2D(a, centre) < radiusSquared || DistanceSquared2D(b, centre) < radiusSquared)
        return true;
    float distanceSquared;
    return DistanceSquaredToSegment2D(centre, a, b, distanceSquared) && distanceSquared <= radiusSquared;
}

bool CircleInSector2D(const Vector3f& point, float pointRadius, const Vector3f& apex, const Vector3f& direction,
                      float angleDegrees, float range)
{
    // Written as a negated range check so that a NaN angle is rejected too.
    if (!(angleDegrees >= 0.0f && angleDegrees <= 180.0f))
        return false;
    if (!CirclesOverlap(point, pointRadius, apex, range))
        return false;

    const float heading = HeadingDegrees(direction);
    const float half = angleDegrees / 2.0f;
    const Vector3f e1 = apex + DirectionFromHeadingDegrees(heading + half) * range;
    const Vector3f e2 = apex + DirectionFromHeadingDegrees(heading - half) * range;

    // Facing +Y with 90 degrees and range 10, e1 is about (-7.07, 7.07) and e2 (7.07, 7.07); a
    // centre at (0, 5) gives about 35 in both tests.
    const bool insideRight = (apex.y - e2.y) * (point.x - e2.x) - (apex.x - e2.x) * (point.y - e2.y) > 0.0f;
    const bool insideLeft = (point.x - apex.x) * (e1.y - apex.y) - (point.y - apex.y) * (e1.x - apex.x) > 0.0f;
    if (insideRight && insideLeft)
        return true;
    return CircleTouchesSegment2D(apex, e1, point, pointRadius) || CircleTouchesSegment2D(apex, e2, point, pointRadius);
}
}
