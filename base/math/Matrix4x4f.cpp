/*
 * Builds, combines and inverts 4x4 transforms for column vectors. The builders start from a zeroed
 * matrix or a copy of Identity and fill in only the elements that differ. The quaternion builders
 * all end in FromRotationTranslationScale, which lays down the translation and then lets
 * SetRotation overwrite the 3x3 part. The inverses avoid a general elimination and rely on the
 * structure of their input, so the caller must know what kind of matrix it holds.
 */
#include "base/math/Matrix4x4f.h"

#include "base/math/Quaternion.h"
#include "base/math/SwapBytes.h"

#include <cmath>

namespace Math
{
namespace
{
constexpr Matrix4x4f MakeIdentity()
{
    Matrix4x4f r;
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

// Writes the rotation of q into the upper-left 3x3 part of r, column c scaled by scale[c].
void SetRotation(Matrix4x4f& r, const Quaternion& q, const Vector3f& scale)
{
    // The diagonal uses all four squares instead of assuming that they add up to 1. A half turn
    // about Z, (0, 0, 1, 0), gives the diagonal -1, -1, 1.
    const float x2 = q.x * q.x, y2 = q.y * q.y, z2 = q.z * q.z, w2 = q.w * q.w;
    r(0, 0) = (x2 + w2 - y2 - z2) * scale.x;
    r(1, 1) = (y2 + w2 - x2 - z2) * scale.y;
    r(2, 2) = (z2 + w2 - x2 - y2) * scale.z;
    r(0, 1) = (2.0f * q.x * q.y - 2.0f * q.w * q.z) * scale.y;
    r(0, 2) = (2.0f * q.x * q.z + 2.0f * q.w * q.y) * scale.z;
    r(1, 0) = (2.0f * q.x * q.y + 2.0f * q.w * q.z) * scale.x;
    r(1, 2) = (2.0f * q.y * q.z - 2.0f * q.w * q.x) * scale.z;
    r(2, 0) = (2.0f * q.x * q.z - 2.0f * q.w * q.y) * scale.x;
    r(2, 1) = (2.0f * q.y * q.z + 2.0f * q.w * q.x) * scale.y;
}
}

const Matrix4x4f& Matrix4x4f::Identity()
{
    // Built on the first call, so other static initialisers can use it whatever their order.
    static const Matrix4x4f value = MakeIdentity();
    return value;
}

const Matrix4x4f& Matrix4x4f::Zero()
{
    static const Matrix4x4f value;
    return value;
}

void Matrix4x4f::SetRow(int index, const Vector4f& row)
{
    // The index must be 0 to 3; it is not checked.
    float* r = m + 4 * index;
    r[0] = row.x;
    r[1] = row.y;
    r[2] = row.z;
    r[3] = row.w;
}

Vector4f Matrix4x4f::GetRow(int index) const
{
    const float* r = m + 4 * index;
    return {r[0], r[1], r[2], r[3]};
}

Vector4f Matrix4x4f::GetColumn(int index) const
{
    return {m[index], m[4 + index], m[8 + index], m[12 + index]};
}

Matrix4x4f Matrix4x4f::Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Collected in a local, so the result can be assigned back to either operand.
    Matrix4x4f r;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
            r(row, c) = a(row, 0) * b(0, c) + a(row, 1) * b(1, c) + a(row, 2) * b(2, c) + a(row, 3) * b(3, c);
    return r;
}

// Does not divide by the resulting w, so a projected point still needs that step. An input w of 1
// picks up the translation in column 3, and 0 leaves it out.
Vector4f Matrix4x4f::Transform(const Matrix4x4f& m, const Vector4f& v)
{
    float out[4];
    for (int row = 0; row < 4; ++row)
        out[row] = m(row, 0) * v.x + m(row, 1) * v.y + m(row, 2) * v.z + m(row, 3) * v.w;
    return {out[0], out[1], out[2], out[3]};
}

Matrix4x4f Matrix4x4f::Transpose() const
{
    Matrix4x4f r;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
            r(c, row) = (*this)(row, c);
    return r;
}

Matrix4x4f Matrix4x4f::InvertAffine() const
{
    const Matrix4x4f& a = *this;
    // Transposing inverts the rotation only while its columns are unit length and at right angles.
    // For a quarter turn about Z with translation (5, 0, 0), the loop below yields the translation
    // (0, 5, 0).
    Matrix4x4f r = Transpose();
    // The transpose holds the former bottom row in column 3; for an affine matrix that is zero, so
    // the sum is the plain -R^T t.
    for (int i = 0; i < 3; ++i)
        r(i, 3) = -(a(0, i) * a(0, 3) + a(1, i) * a(1, 3) + a(2, i) * a(2, 3)) + r(i, 3);
    // The transpose moved the old translation into the bottom row, which must be cleared for the
    // result to be affine again.
    r(3, 0) = 0.0f;
    r(3, 1) = 0.0f;
    r(3, 2) = 0.0f;
    r(3, 3) = a(3, 3);
    return r;
}

Matrix4x4f Matrix4x4f::InvertScaled(const Matrix4x4f& m, const Vector3f& scale)
{
    Matrix4x4f r = m;
    // Scale is taken out first so that InvertAffine sees a plain translation, then divided in
    // again afterwards. With scale 2 and translation 6 on x, the results are 0.5 and -3, which
    // undoes 2x + 6. No scale component may be zero.
    r(0, 0) /= scale.x;
    r(1, 1) /= scale.y;
    r(2, 2) /= scale.z;
    r = r.InvertAffine();
    r(0, 0) /= scale.x;
    r(1, 1) /= scale.y;
    r(2, 2) /= scale.z;
    r(0, 3) /= scale.x;
    r(1, 3) /= scale.y;
    r(2, 3) /= scale.z;
    return r;
}

Matrix4x4f Matrix4x4f::FromScale(const Vector3f& scale)
{
    Matrix4x4f r = Identity();
    r(0, 0) = scale.x;
    r(1, 1) = scale.y;
    r(2, 2) = scale.z;
    return r;
}

Matrix4x4f Matrix4x4f::FromTranslation(const Vector3f& translation)
{
    Matrix4x4f r = Identity();
    r(0, 3) = translation.x;
    r(1, 3) = translation.y;
    r(2, 3) = translation.z;
    return r;
}

Matrix4x4f Matrix4x4f::FromHomogeneousTranslation(const Vector4f& translation)
{
    // Needs a w other than zero; (2, 4, 6, 2) becomes the translation (1, 2, 3).
    return FromTranslation({translation.x / translation.w, translation.y / translation.w,
                            translation.z / translation.w});
}

Matrix4x4f Matrix4x4f::FromAxisAngle(const Vector3f& axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The result is a pure rotation only if the axis has unit length, since its components enter
    // the k terms squared.
    const float k = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    Matrix4x4f r;
    r(0, 0) = c + x * x * k;
    r(0, 1) = x * y * k - z * s;
    r(0, 2) = x * z * k + y * s;
    r(1, 0) = x * y * k + z * s;
    r(1, 1) = c + y * y * k;
    r(1, 2) = y * z * k - x * s;
    r(2, 0) = x * z * k - y * s;
    r(2, 1) = y * z * k + x * s;
    r(2, 2) = c + z * z * k;
    r(3, 3) = 1.0f;
    return r;
}

Matrix4x4f Matrix4x4f::FromQuaternion(const Quaternion& q)
{
    return FromRotationTranslation(q, Vector3f::Zero());
}

Matrix4x4f Matrix4x4f::FromRotationTranslation(const Quaternion& q, const Vector3f& translation)
{
    return FromRotationTranslationScale(q, translation, {1.0f, 1.0f, 1.0f});
}

Matrix4x4f Matrix4x4f::FromRotationTranslationScale(const Quaternion& q, const Vector3f& translation,
                                                    const Vector3f& scale)
{
    // Must come first, as it creates the whole matrix and SetRotation then touches only the 3x3
    // part. On a vector the scale acts first, then the rotation, then the translation.
    Matrix4x4f r = FromTranslation(translation);
    SetRotation(r, q, scale);
    return r;
}

Matrix4x4f Matrix4x4f::Orthographic(float left, float right, float bottom, float top, float nearZ, float farZ)
{
    // Maps left and right to -1 and 1, and nearZ and farZ to 0 and 1. With left 0 and right 800, x
    // is scaled by 0.0025 and shifted by -1. Depth grows along +Z here, unlike in Perspective.
    // Opposite limits must differ, or the divisions fail.
    Matrix4x4f r;
    r(0, 0) = 2.0f / (right - left);
    r(1, 1) = 2.0f / (top - bottom);
    r(2, 2) = 1.0f / (farZ - nearZ);
    r(0, 3) = -(right + left) / (right - left);
    r(1, 3) = -(top + bottom) / (top - bottom);
    r(2, 3) = -nearZ / (farZ - nearZ);
    r(3, 3) = 1.0f;
    return r;
}

Matrix4x4f Matrix4x4f::Perspective(float fieldOfView, float aspect, float nearZ, float farZ)
{
    // The field of view is the vertical one, because aspect narrows only x; 90 degrees gives f =
    // 1.
    const float f = 1.0f / std::tan(fieldOfView * 0.5f);
    Matrix4x4f r;
    r(0, 0) = f / aspect;
    r(1, 1) = f;
    // With nearZ 1 and farZ 101 both depth terms are -1.01: z = -1 gives 0, and z = -101 gives
    // 101, which becomes 1 after division by w.
    r(2, 2) = farZ / (nearZ - farZ);
    r(2, 3) = farZ * nearZ / (nearZ - farZ);
    // Copies -z into w, so the later division by w shrinks distant points; element (3, 3) has to
    // stay zero for this.
    r(3, 2) = -1.0f;
    return r;
}

void Matrix4x4f::SwapBytes()
{
    for (float& v : m)
        SwapFloatBytes(v);
}

bool Matrix4x4f::SwapBytes(std::span<std::byte> bytes, size_t count)
{
    // A matrix takes 64 bytes. Dividing the size, rather than multiplying count, keeps a huge
    // count from wrapping round; 130 bytes allow 2 matrices.
    if (count > bytes.size() / 64)
        return false;
    SwapWordBytes(bytes.data(), count * 16);
    return true;
}

// Compares values, not bits: 0 equals -0, and a matrix holding a NaN is unequal even to itself.
bool Matrix4x4f::operator==(const Matrix4x4f& o) const
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != o.m[i])
            return false;
    return true;
}
}
