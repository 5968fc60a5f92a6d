/*
 * Fills a bounding sphere from packed or separate values and moves its centre through a matrix.
 */
#include "base/math/Sphere.h"

#include "base/math/Matrix4x4f.h"

namespace Math
{
void Sphere::Set(const Vector4f& v)
{
    // centre.w keeps its previous value here.
    centre.x = v.x;
    centre.y = v.y;
    centre.z = v.z;
    radius = v.w;
}

void Sphere::Set(const Vector4f& centre_, float radius_)
{
    centre = centre_;
    radius = radius_;
}

void Sphere::Transform(const Matrix4x4f& m)
{
    centre = Matrix4x4f::Transform(m, Vector4f(centre.XYZ(), 1.0f)).Homogenize();
}
}
