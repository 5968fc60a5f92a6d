#pragma once
// A plane: the points p with normal . p = distance. The normal and the distance are stored together
// as one 16-byte four-vector.

#include "base/math/Vector3f.h"

namespace Math
{
class Plane
{
public:
    // The plane z = 0 facing +Z.
    Plane() = default;
    // The plane through `point` with the unit form of `normal`.
    Plane(const Vector3f& point, const Vector3f& normal);
    Plane(const Plane&) = default;
    Plane& operator=(const Plane&) = default;
    virtual ~Plane() = default;

    void Set(const Vector3f& point, const Vector3f& normal);
    // With `normalise` and a normal at least 0.000001 long, both are divided by the normal's
    // length; otherwise they are stored as given.
    void Set(const Vector3f& normal, float distance, bool normalise);

    const Vector3f& GetNormal() const { return normal; }
    float GetDistance() const { return distance; }

    // normal . p - distance: positive on the side the normal points to.
    float SignedDistance(const Vector3f& p) const;

    // Where the line through a and b meets the plane. False, with `out` untouched, when the line
    // runs parallel to it. With `segmentOnly` the point is limited to the segment [a, b] and the
    // result is true only when it needed no limiting; `out` is written either way.
    bool IntersectSegment(const Vector3f& a, const Vector3f& b, Vector3f& out, bool segmentOnly) const;

private:
    alignas(16) Vector3f normal{0.0f, 0.0f, 1.0f};
    float distance = 0.0f;
};
}
