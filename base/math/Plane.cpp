/*
 * Sets up planes and measures points and segments against them; SignedDistance gives true lengths
 * only while the stored normal has unit length.
 */
#include "base/math/Plane.h"

namespace Math
{
namespace
{
// A shorter normal has no reliable direction to scale up, so it is kept as given.
constexpr float MinNormalLength = 0.000001f;
}

Plane::Plane(const Vector3f& point, const Vector3f& normal_)
{
    Set(point, normal_);
}

void Plane::Set(const Vector3f& point, const Vector3f& normal_)
{
    normal = Vector3f::Normalize(normal_);
    // Uses the normalised member, not the argument, so the distance matches the stored normal.
    distance = Dot(normal, point);
}

void Plane::Set(const Vector3f& normal_, float distance_, bool normalise)
{
    normal = normal_;
    distance = distance_;
    if (!normalise)
        return;
    const float length = normal_.Length();
    if (length >= MinNormalLength)
    {
        normal = normal_ / length;
        // Dividing both keeps the same plane: normal (0, 0, 2) with distance 6 becomes (0, 0, 1)
        // with 3.
        distance = distance_ / length;
    }
}

float Plane::SignedDistance(const Vector3f& p) const
{
    return Dot(normal, p) - distance;
}

bool Plane::IntersectSegment(const Vector3f& a, const Vector3f& b, Vector3f& out, bool segmentOnly) const
{
    const Vector3f d = b - a;
    const float along = Dot(normal, d);
    if (along == 0.0f)
        return false;
    // Heights 2 at a and -2 at b give along = -4 and t = 0.5.
    float t = -SignedDistance(a) / along;
    bool inside = true;
    if (segmentOnly)
    {
        if (t < 0.0f)
        {
            t = 0.0f;
            inside = false;
        }
        else if (t > 1.0f)
        {
            t = 1.0f;
            inside = false;
        }
    }
    out = a + d * t;
    return inside;
}
}
