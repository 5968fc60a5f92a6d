#pragma once
// 4x4 single-precision matrices, stored row by row: element (r, c) is float 4r + c. They transform
// column vectors (v' = M v), so a transform's translation is column 3 and an affine matrix has the
// bottom row (0, 0, 0, 1). The product A.B applies B first.

#include "base/math/Vector4f.h"

#include <cstddef>
#include <span>

namespace Math
{
class Quaternion;

class alignas(16) Matrix4x4f
{
public:
    float m[16] = {};

    constexpr Matrix4x4f() = default;

    static const Matrix4x4f& Identity();
    static const Matrix4x4f& Zero();

    float& operator()(int row, int column) { return m[4 * row + column]; }
    float operator()(int row, int column) const { return m[4 * row + column]; }
    void SetRow(int index, const Vector4f& row);
    Vector4f GetRow(int index) const;
    Vector4f GetColumn(int index) const;

    // a.b: row r of the result is the sum over k of a(r, k) times row k of b.
    static Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b);
    // M v over all four rows.
    static Vector4f Transform(const Matrix4x4f& m, const Vector4f& v);

    Matrix4x4f Transpose() const;
    // Inverse of a rotation-translation matrix; correct only without scale.
    Matrix4x4f InvertAffine() const;
    // Inverse of a matrix carrying the per-axis scale `scale`; exact for matrices without rotation.
    static Matrix4x4f InvertScaled(const Matrix4x4f& m, const Vector3f& scale);

    static Matrix4x4f FromScale(const Vector3f& scale);
    static Matrix4x4f FromTranslation(const Vector3f& translation);
    // Column 3 = (x/w, y/w, z/w) of a homogeneous point.
    static Matrix4x4f FromHomogeneousTranslation(const Vector4f& translation);
    // Rodrigues rotation about `axis` (used as given) by `angle` radians.
    static Matrix4x4f FromAxisAngle(const Vector3f& axis, float angle);
    // Rotation in the sum-of-squares form: a quaternion of length L gives a rotation scaled by L^2.
    static Matrix4x4f FromQuaternion(const Quaternion& q);
    static Matrix4x4f FromRotationTranslation(const Quaternion& q, const Vector3f& translation);
    // As above with columns 0, 1, 2 of the rotation multiplied by scale x, y, z.
    static Matrix4x4f FromRotationTranslationScale(const Quaternion& q, const Vector3f& translation,
                                                   const Vector3f& scale);

    // Projections for a depth range of 0 to 1.
    static Matrix4x4f Orthographic(float left, float right, float bottom, float top, float nearZ, float farZ);
    // The camera looks down -Z; fieldOfView in radians.
    static Matrix4x4f Perspective(float fieldOfView, float aspect, float nearZ, float farZ);

    void SwapBytes();
    // The same over `count` packed matrices; false (nothing changed) when the bytes are too short.
    static bool SwapBytes(std::span<std::byte> bytes, size_t count);

    bool operator==(const Matrix4x4f& o) const;
    bool operator!=(const Matrix4x4f& o) const { return !(*this == o); }
};
}
