#pragma once
// The engine's three-component single-precision vector: a position or a direction. Objects that
// keep one in a 16-byte aligned slot leave a fourth float after it, which these operations ignore.
// The arithmetic is inline: it runs for every object every frame.

#include "base/math/FastMath.h"
#include "base/math/MathConstants.h"

#include <cmath>
#include <cstddef>
#include <span>

namespace Math
{
class Vector4f;

class Vector3f
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3f() = default;
    constexpr Vector3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // Shared constants, made on first use.
    static const Vector3f& Zero();
    static const Vector3f& UnitX();
    static const Vector3f& UnitY();
    static const Vector3f& UnitZ();

    float Length() const { return std::sqrt(LengthSquared()); }
    float LengthSquared() const { return x * x + y * y + z * z; }
    static float Distance(const Vector3f& a, const Vector3f& b) { return (a - b).Length(); }

    // The unit vector; a vector whose squared length is at most SmallLengthSquared has no
    // direction to keep and becomes (1, 0, 0), so callers always get a usable unit vector.
    static Vector3f Normalize(const Vector3f& v)
    {
        const float squared = v.LengthSquared();
        if (squared <= SmallLengthSquared)
            return {1.0f, 0.0f, 0.0f};
        return v / std::sqrt(squared);
    }
    // The same, scaled by the refined reciprocal square root instead of a division.
    static Vector3f FastNormalize(const Vector3f& v)
    {
        const float squared = v.LengthSquared();
        if (squared <= SmallLengthSquared)
            return {1.0f, 0.0f, 0.0f};
        return v * FastReciprocalSqrt(squared);
    }
    static Vector3f Cross(const Vector3f& a, const Vector3f& b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }

    // x, y, z of a homogeneous vector divided by its w; a w of 0 counts as 1.
    static Vector3f FromHomogeneous(const Vector4f& v);
    // x, y, z divided by w only when w is not 0.
    static Vector3f FromVector4(const Vector4f& v);

    // Reverses the byte order of each component.
    void SwapBytes();
    // The same over `count` vectors stored 16 bytes apart; false (nothing changed) when the bytes
    // are too short for them.
    static bool SwapBytes(std::span<std::byte> bytes, size_t count);

    Vector3f operator-() const { return {-x, -y, -z}; }
    Vector3f operator+(const Vector3f& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3f operator-(const Vector3f& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3f operator*(float s) const { return {x * s, y * s, z * s}; }
    // Multiplies by the single-precision reciprocal of the divisor, as the engine always has.
    Vector3f operator/(float d) const
    {
        const float r = 1.0f / d;
        return {x * r, y * r, z * r};
    }
    Vector3f& operator+=(const Vector3f& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool operator==(const Vector3f& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vector3f& o) const { return !(*this == o); }
};

inline Vector3f operator*(float s, const Vector3f& v)
{
    return v * s;
}

inline float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

const Vector3f& UnitZ();
}
