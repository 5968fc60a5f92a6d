/*
 * Measures lengths in the XY plane; Distance2D hands the difference of its points to
 * HorizontalLength.
 */
#include "base/math/GroundDistance.h"

#include <cmath>

float Math::HorizontalLength(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

float Distance2D(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return Math::HorizontalLength(Math::Vector3f(a.x - b.x, a.y - b.y, 0.0f));
}
