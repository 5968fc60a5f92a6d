#pragma once
// A bounding sphere. The centre is kept as a 16-byte four-vector whose w the sphere does not use.

#include "base/math/Vector4f.h"

namespace Math
{
class Matrix4x4f;

class Sphere
{
public:
    // Centre (0, 0, 0, 0), radius 1.
    Sphere() = default;
    Sphere(const Sphere&) = default;
    Sphere& operator=(const Sphere&) = default;
    virtual ~Sphere() = default;

    // Centre from v's x, y, z, radius from v.w.
    void Set(const Vector4f& v);
    void Set(const Vector4f& centre, float radius);

    // Moves the centre by `m` (homogenised); the radius is left as it is, as no scale is applied.
    void Transform(const Matrix4x4f& m);

    const Vector4f& GetCentre() const { return centre; }
    float GetRadius() const { return radius; }

private:
    Vector4f centre;
    float radius = 1.0f;
};
}
