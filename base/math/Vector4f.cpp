/*
 * Implements the homogeneous operations of Vector4f, which work on copies brought to w = 1 (or
 * left at w = 0) so that differently scaled operands can be mixed.
 */
#include "base/math/Vector4f.h"

#include "base/math/SwapBytes.h"

#include <algorithm>

namespace Math
{
const Vector4f& Vector4f::Zero()
{
    static const Vector4f value(0.0f, 0.0f, 0.0f, 0.0f);
    return value;
}

Vector4f& Vector4f::Homogenize()
{
    // Kept in a local because w is itself divided below.
    const float d = w == 0.0f ? 1.0f : w;
    x /= d;
    y /= d;
    z /= d;
    w /= d;
    return *this;
}

Vector4f& Vector4f::DivideByW()
{
    if (w != 0.0f)
    {
        x /= w;
        y /= w;
        z /= w;
        // Assigned last, since the three divisions need the old w.
        w = 1.0f;
    }
    return *this;
}

Vector4f Vector4f::CombineHomogeneous(const Vector4f& a, const Vector4f& b)
{
    Vector4f ha = a;
    Vector4f hb = b;
    ha.Homogenize();
    hb.Homogenize();
    // The point (2, 4, 6, 2) plus the direction (1, 0, 0, 0) gives (2, 2, 3, 1).
    return {ha.x + hb.x, ha.y + hb.y, ha.z + hb.z, std::max(ha.w, hb.w)};
}

Vector4f Vector4f::SubtractHomogeneous(const Vector4f& a, const Vector4f& b)
{
    Vector4f ha = a;
    Vector4f hb = b;
    ha.Homogenize();
    hb.Homogenize();
    // The difference of two points also has w = 1, not the 0 of a direction.
    return {ha.x - hb.x, ha.y - hb.y, ha.z - hb.z, std::max(ha.w, hb.w)};
}

bool Vector4f::EqualsHomogeneous(const Vector4f& a, const Vector4f& b)
{
    Vector4f ha = a;
    Vector4f hb = b;
    // (2, 4, 6, 2) equals (1, 2, 3, 1), but the direction (1, 2, 3, 0) equals neither.
    return ha.Homogenize() == hb.Homogenize();
}

float Vector4f::Length() const
{
    return Vector3f::FromHomogeneous(*this).Length();
}

void Vector4f::SwapBytes()
{
    SwapFloatBytes(x);
    SwapFloatBytes(y);
    SwapFloatBytes(z);
    SwapFloatBytes(w);
}

bool Vector4f::SwapBytes(std::span<std::byte> bytes, size_t count)
{
    // Whole 16-byte vectors are required, the last included: 40 bytes hold two.
    if (count > bytes.size() / 16)
        return false;
    SwapWordBytes(bytes.data(), count * 4);
    return true;
}

Vector3f CrossHomogeneous(const Vector4f& a, const Vector4f& b)
{
    return Vector3f::Cross(Vector3f::FromHomogeneous(a), Vector3f::FromHomogeneous(b));
}
}
