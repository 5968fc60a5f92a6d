#pragma once
// An axis-aligned box in its volume's local space, placed in the world by the volume's transform.

#include "base/math/CollisionObject.h"

#include <cstddef>
#include <span>

namespace Math
{
class AABB : public CollisionObject
{
public:
    // All three corners at the origin.
    AABB();
    // The box around a packed array of points (x, y, z of each). An empty list leaves the
    // sentinel corners (+1e33 and -1e33), a box with min above max.
    explicit AABB(std::span<const Vector4f> points);

    // Resets the box to the one around `count` points whose x, y, z floats start every
    // `strideBytes` bytes; no points leave it empty (min +infinity, max -infinity). False, with
    // the box untouched, when the bytes are too short for the points or the stride too small.
    bool FromPoints(std::span<const std::byte> bytes, size_t strideBytes, size_t count);

    // Widens the box to take in [low, high].
    void Extend(const Vector3f& low, const Vector3f& high);

    const Vector3f& GetMin() const { return min; }
    const Vector3f& GetMax() const { return max; }
    const Vector3f& GetCentre() const { return centre; }

    // Squared distance from a point in local space to the box; 0 inside.
    float DistanceSquared(const Vector3f& point) const;

    // A box does not test against other volumes.
    bool IntersectVolume(const CollisionObject& other, const Matrix4x4f& relative,
                         CollisionOutputParameter* output) const override;
    bool IntersectSegment(const Vector3f& start, Vector3f& end, Vector3f& hit,
                          const CollisionOutputParameter* options) const override;

private:
    void UpdateCentre();
    void Include(const Vector3f& point);

    alignas(16) Vector3f min;
    alignas(16) Vector3f max;
    alignas(16) Vector3f centre;
};
}
