/*
 * Holds the shared constant vectors, the conversions from homogeneous form and the byte-order
 * reversal of Vector3f.
 */
#include "base/math/Vector3f.h"

#include "base/math/SwapBytes.h"
#include "base/math/Vector4f.h"

#include <cmath>

namespace Math
{
const Vector3f& Vector3f::Zero()
{
    static const Vector3f value(0.0f, 0.0f, 0.0f);
    return value;
}

const Vector3f& Vector3f::UnitX()
{
    static const Vector3f value(1.0f, 0.0f, 0.0f);
    return value;
}

const Vector3f& Vector3f::UnitY()
{
    static const Vector3f value(0.0f, 1.0f, 0.0f);
    return value;
}

const Vector3f& Vector3f::UnitZ()
{
    static const Vector3f value(0.0f, 0.0f, 1.0f);
    return value;
}

const Vector3f& UnitZ()
{
    return Vector3f::UnitZ();
}

// (2, 4, 6, 2) becomes (1, 2, 3). Only a w of exactly zero is replaced; a tiny one still divides
// and can overflow the result.
Vector3f Vector3f::FromHomogeneous(const Vector4f& v)
{
    const float w = v.w == 0.0f ? 1.0f : v.w;
    return {v.x / w, v.y / w, v.z / w};
}

Vector3f Vector3f::FromVector4(const Vector4f& v)
{
    if (v.w == 0.0f)
        return {v.x, v.y, v.z};
    return {v.x / v.w, v.y / v.w, v.z / v.w};
}

void Vector3f::SwapBytes()
{
    SwapFloatBytes(x);
    SwapFloatBytes(y);
    SwapFloatBytes(z);
}

bool Vector3f::SwapBytes(std::span<std::byte> bytes, size_t count)
{
    // Two vectors need 16 + 12 = 28 bytes: (28 - 12) / 16 + 1 = 2, while 27 bytes allow one.
    // Dividing the size avoids overflow from multiplying a huge count. The fourth float of each
    // slot is not touched.
    constexpr size_t Stride = 16;
    if (count == 0)
        return true;
    // The last vector needs only its three floats, not the whole slot.
    if (bytes.size() < 12 || count > (bytes.size() - 12) / Stride + 1)
        return false;
    for (size_t i = 0; i < count; ++i)
        SwapWordBytes(bytes.data() + i * Stride, 3);
    return true;
}
}
