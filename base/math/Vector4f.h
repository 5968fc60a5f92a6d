#pragma once
// The engine's four-component vector, 16-byte aligned: a homogeneous point (w = 1) or direction
// (w = 0), a colour, and the storage of a quaternion.

#include "base/math/Vector3f.h"

#include <cstddef>
#include <span>

namespace Math
{
class alignas(16) Vector4f
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4f() = default;
    constexpr Vector4f(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vector4f(const Vector3f& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    static const Vector4f& Zero();

    void Set(float x_, float y_, float z_, float w_)
    {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
    void Set(const Vector3f& v, float w_) { Set(v.x, v.y, v.z, w_); }
    Vector3f XYZ() const { return {x, y, z}; }

    // Divides all four components by w; a w of 0 (of either sign) counts as 1, so a direction
    // passes unchanged.
    Vector4f& Homogenize();
    // When w is not 0: x, y, z divided by w and w set to 1; a direction is left alone.
    Vector4f& DivideByW();
    // Both operands homogenised, then x, y, z added (subtracted); w is the larger homogenised w,
    // so a point plus a direction stays a point.
    static Vector4f CombineHomogeneous(const Vector4f& a, const Vector4f& b);
    static Vector4f SubtractHomogeneous(const Vector4f& a, const Vector4f& b);
    // Exact comparison of the homogenised operands.
    static bool EqualsHomogeneous(const Vector4f& a, const Vector4f& b);
    static bool NotEqualsHomogeneous(const Vector4f& a, const Vector4f& b) { return !EqualsHomogeneous(a, b); }

    // Length of x, y, z after division by w (a w of 0 counts as 1).
    float Length() const;

    void SwapBytes();
    // The same over `count` packed vectors; false (nothing changed) when the bytes are too short.
    static bool SwapBytes(std::span<std::byte> bytes, size_t count);

    Vector4f operator+(const Vector4f& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    Vector4f operator-(const Vector4f& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    Vector4f operator-() const { return {-x, -y, -z, -w}; }
    Vector4f operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    // x, y, z times the reciprocal of the divisor; w is a homogeneous weight and stays.
    Vector4f operator/(float d) const
    {
        const float r = 1.0f / d;
        return {x * r, y * r, z * r, w};
    }
    Vector4f& operator/=(float d)
    {
        *this = *this / d;
        return *this;
    }
    // Exact comparison of all four components (any NaN compares unequal); it serves quaternions
    // and colours as well.
    bool operator==(const Vector4f& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Vector4f& o) const { return !(*this == o); }
};

// All four components: the homogeneous dot product and the quaternion dot product alike.
inline float Dot(const Vector4f& a, const Vector4f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Cross product of x, y, z after each operand is divided by its w (a w of 0 counts as 1).
Vector3f CrossHomogeneous(const Vector4f& a, const Vector4f& b);
}
