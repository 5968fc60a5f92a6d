/*
 * Keeps a box as two corners plus a centre derived from them. Building from points starts with min
 * above max, so the first point sets both corners, and computes the centre last. The distance test
 * reads that stored centre, so code that moves a corner must refresh it. The segment test takes
 * world points and works in local space.
 */
#include "base/math/AABB.h"

#include "base/globals/GlobalNumbers.h"
#include "base/math/Intersection.h"

#include <algorithm>
#include <cstring>

namespace Math
{
namespace
{
constexpr float ListSentinel = 1e33f;
constexpr float Infinity = Globals::UnboundedLimit;
}

AABB::AABB() = default;

AABB::AABB(std::span<const Vector4f> points)
    : min(ListSentinel, ListSentinel, ListSentinel), max(-ListSentinel, -ListSentinel, -ListSentinel)
{
    for (const Vector4f& p : points)
        Include(p.XYZ());
    UpdateCentre();
}

bool AABB::FromPoints(std::span<const std::byte> bytes, size_t strideBytes, size_t count)
{
    constexpr size_t PointBytes = 3 * sizeof(float);
    // The stride and size tests come first: they keep the division from dividing by zero and the
    // subtraction from wrapping. The last point needs only its 12 bytes, not a full stride: 36
    // bytes at stride 12 give (36 - 12) / 12 = 2, so 3 points fit.
    if (count > 0 && (strideBytes < PointBytes || bytes.size() < PointBytes ||
                      (count - 1) > (bytes.size() - PointBytes) / strideBytes))
        return false;
    min = Vector3f(Infinity, Infinity, Infinity);
    max = Vector3f(-Infinity, -Infinity, -Infinity);
    for (size_t i = 0; i < count; ++i)
    {
        float p[3];
        // Copied, since the bytes need not be aligned for float.
        std::memcpy(p, bytes.data() + i * strideBytes, PointBytes);
        Include({p[0], p[1], p[2]});
    }
    UpdateCentre();
    return true;
}

void AABB::Extend(const Vector3f& low, const Vector3f& high)
{
    min = {std::min(min.x, low.x), std::min(min.y, low.y), std::min(min.z, low.z)};
    max = {std::max(max.x, high.x), std::max(max.y, high.y), std::max(max.z, high.z)};
    UpdateCentre();
}

float AABB::DistanceSquared(const Vector3f& point) const
{
    const float p[3] = {point.x, point.y, point.z};
    const float c[3] = {centre.x, centre.y, centre.z};
    const float lo[3] = {min.x, min.y, min.z};
    const float hi[3] = {max.x, max.y, max.z};
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // Per axis, only the part beyond the half extent counts: for 0 to 4 and a point at 7, h =
        // 2, d = 5, adding 9.
        const float h = (hi[i] - lo[i]) * 0.5f;
        const float d = p[i] - c[i];
        if (d > h)
            sum += (d - h) * (d - h);
        else if (d < -h)
            sum += (d + h) * (d + h);
    }
    return sum;
}

bool AABB::IntersectVolume(const CollisionObject&, const Matrix4x4f&, CollisionOutputParameter*) const
{
    return false;
}

bool AABB::IntersectSegment(const Vector3f& start, Vector3f& end, Vector3f& hit,
                            const CollisionOutputParameter* options) const
{
    const Vector3f localStart =
        Vector3f::FromHomogeneous(Matrix4x4f::Transform(inverseTransform, Vector4f(start, 1.0f)));
    const Vector3f localEnd = Vector3f::FromHomogeneous(Matrix4x4f::Transform(inverseTransform, Vector4f(end, 1.0f)));
    Vector3f localHit;
    if (!IntersectSegmentBox(localStart, localEnd, min, max, &localHit, nullptr))
        return false;
    Vector4f world = Matrix4x4f::Transform(transform, Vector4f(localHit, 1.0f));
    hit = world.Homogenize().XYZ();
    // Shortening the segment keeps a later test of it from reporting a hit farther away; a miss
    // leaves both outputs untouched.
    if (options == nullptr || !options->keepEnd)
        end = hit;
    return true;
}

void AABB::UpdateCentre()
{
    centre = (min + max) * 0.5f;
}

void AABB::Include(const Vector3f& point)
{
    // Leaves the centre stale for the caller to update. With the old corner as first argument, a
    // NaN coordinate changes nothing.
    min = {std::min(min.x, point.x), std::min(min.y, point.y), std::min(min.z, point.z)};
    max = {std::max(max.x, point.x), std::max(max.y, point.y), std::max(max.z, point.z)};
}
}
