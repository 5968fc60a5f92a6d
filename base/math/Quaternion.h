#pragma once
// Rotation quaternions: the vector part first, then w; identity (0, 0, 0, 1). The product a.b
// applies b first. Rotations are right-handed and angles in radians unless a name says Degrees.
// The products, axes and angle forms are inline: creatures, links and projectiles use them every
// frame, and each is only a handful of multiplications.

#include "base/math/FastMath.h"
#include "base/math/MathConstants.h"
#include "base/math/Vector4f.h"

#include <cmath>

namespace Math
{
class Matrix4x4f;

class Quaternion : public Vector4f
{
public:
    // The identity rotation.
    constexpr Quaternion() : Vector4f(0.0f, 0.0f, 0.0f, 1.0f) {}
    // The identity when `identity` is true, the zero value otherwise.
    explicit Quaternion(bool identity);
    constexpr Quaternion(float x_, float y_, float z_, float w_) : Vector4f(x_, y_, z_, w_) {}
    explicit constexpr Quaternion(const Vector4f& v) : Vector4f(v) {}

    static const Quaternion& Identity();
    static const Quaternion& Zero();

    Quaternion Conjugate() const { return {-x, -y, -z, w}; }

    // Scales to unit length in place through the refined reciprocal-square-root estimate, so that
    // every machine gets the same bits. A squared length below 1e-6 holds no direction worth
    // keeping and becomes the identity rather than zero (a zero rotation would collapse the view).
    Quaternion& Normalize()
    {
        const float squared = x * x + y * y + z * z + w * w;
        if (squared < SmallLengthSquared)
            return *this = Quaternion();
        const float r = FastReciprocalSqrt(squared);
        x *= r;
        y *= r;
        z *= r;
        w *= r;
        return *this;
    }

    // The columns of the rotation matrix, in the one-minus-twice-the-squares form (the quaternion
    // is not normalised first).
    Vector3f GetXAxis() const
    {
        return {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y)};
    }
    Vector3f GetYAxis() const
    {
        return {2.0f * (x * y - w * z), 1.0f - 2.0f * (z * z + x * x), 2.0f * (x * w + z * y)};
    }
    Vector3f GetZAxis() const
    {
        return {2.0f * (z * x + w * y), 2.0f * (z * y - x * w), 1.0f - 2.0f * (x * x + y * y)};
    }

    // w = cos(angle/2), vector part = axis x sin(angle/2); the axis is used as given.
    static Quaternion FromAxisAngle(const Vector3f& axis, float angle)
    {
        const float half = angle * 0.5f;
        const float s = std::sin(half);
        return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
    }

    // Heading of the rotated Y axis, in degrees (0 faces +Y, 90 faces -X).
    float GetYaw() const;
    // Elevation of the rotated Y axis above the XY plane, in degrees.
    float GetPitchDegrees() const;
    // The rotation about the Y axis left after yaw and pitch are undone, in degrees.
    float GetRollDegrees() const;
};

// The Hamilton product a.b (b applied first).
inline Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b)
{
    return {a.x * b.w + b.x * a.w + a.y * b.z - a.z * b.y, b.y * a.w - b.z * a.x + a.y * b.w + a.z * b.x,
            b.z * a.w + b.y * a.x - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - b.y * a.y - a.z * b.z};
}
// R v with R the quaternion's rotation matrix (the quaternion is not normalised first).
inline Vector3f QuaternionRotate(const Quaternion& q, const Vector3f& v)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return {(1.0f - 2.0f * (y * y + z * z)) * v.x + 2.0f * (x * y - z * w) * v.y + 2.0f * (y * w + x * z) * v.z,
            2.0f * (x * y + z * w) * v.x + (1.0f - 2.0f * (z * z + x * x)) * v.y + 2.0f * (z * y - x * w) * v.z,
            2.0f * (z * x - y * w) * v.x + 2.0f * (z * y + x * w) * v.y + (1.0f - 2.0f * (y * y + x * x)) * v.z};
}
// The same on x, y, z of a four-vector; w is copied.
Vector4f QuaternionRotate4(const Quaternion& q, const Vector4f& v);

// Spherical interpolation from a (t = 0) to b (t = 1) along the shorter way; nearly equal
// rotations are blended linearly without normalisation.
void QuaternionSlerp(const Quaternion& a, const Quaternion& b, Quaternion& out, float t);
Quaternion& QuaternionInterpolate(Quaternion& out, const Quaternion& a, const Quaternion& b, float t);
// The same spherical interpolation through the library's acos and sin, for callers whose result is
// no part of recorded animation: it is shorter in latency than the fixed polynomial steps above, and
// agrees with them to within their error (about 1e-6).
Quaternion QuaternionSlerpPlain(const Quaternion& a, const Quaternion& b, float t);
// The normalised linear blend from a to b along the shorter way. Within a few degrees of a frame's
// step it is the spherical path to single precision; for wider arcs it leads the spherical one
// in the middle, so it serves steps that are taken again every frame toward a goal.
inline Quaternion QuaternionNlerp(const Quaternion& a, const Quaternion& b, float t)
{
    const float wb = Dot(a, b) < 0.0f ? -t : t;
    const float wa = 1.0f - t;
    Quaternion q(b.x * wb + a.x * wa, b.y * wb + a.y * wa, b.z * wb + a.z * wa, b.w * wb + a.w * wa);
    const float squared = Dot(q, q);
    if (squared < SmallLengthSquared)
        return Quaternion();
    const float r = 1.0f / std::sqrt(squared);
    return Quaternion(q.x * r, q.y * r, q.z * r, q.w * r);
}

// qZ(aboutZ) . qX(aboutX) . qY(aboutY): on a vector the Y rotation comes first, Z last. Written
// out as the product of the three axis rotations with the zero terms left out, which gives the same
// bits as multiplying the three quaternions.
inline Quaternion QuaternionFromEulerDegrees(float aboutZ, float aboutX, float aboutY)
{
    const float hz = aboutZ * RadiansPerDegree * 0.5f;
    const float hx = aboutX * RadiansPerDegree * 0.5f;
    const float hy = aboutY * RadiansPerDegree * 0.5f;
    const float sz = std::sin(hz), cz = std::cos(hz);
    const float sx = std::sin(hx), cx = std::cos(hx);
    const float sy = std::sin(hy), cy = std::cos(hy);
    // qZ . qX first, then . qY.
    const float px = sx * cz, py = sz * sx, pz = sz * cx, pw = cz * cx;
    return {px * cy - pz * sy, sy * pw + py * cy, sy * px + pz * cy, pw * cy - sy * py};
}

// QuaternionFromEulerDegrees (heading, pitch, 0) from the cosine and sine of each angle instead of
// the angles (each pair of unit length), for callers that hold a direction rather than its angles:
// no trigonometry, and no round trip through the degree constants. The half angles come from the
// form that keeps its precision near 0 and near a half turn alike.
inline Quaternion QuaternionFromHeadingPitch(float cosHeading, float sinHeading, float cosPitch, float sinPitch)
{
    const auto half = [](float c, float s, float& halfCos, float& halfSin) {
        if (c >= 0.0f)
        {
            halfCos = std::sqrt((1.0f + c) * 0.5f);
            halfSin = s / (2.0f * halfCos);
        }
        else
        {
            halfSin = std::copysign(std::sqrt((1.0f - c) * 0.5f), s);
            halfCos = s / (2.0f * halfSin);
        }
    };
    float cz, sz, cx, sx;
    half(cosHeading, sinHeading, cz, sz);
    half(cosPitch, sinPitch, cx, sx);
    return {sx * cz, sz * sx, sz * cx, cz * cx};
}

// The shortest-arc rotation that turns the direction `from` onto `to`.
Quaternion RotationBetween(const Vector3f& from, const Vector3f& to);

// A rotation that turns (0, 0, -1) towards `direction` (the default orientation of lights); the
// direction (0, 0, -1) gives the identity.
Quaternion QuaternionFromDirection(const Vector3f& direction);

// The rotation of the upper-left 3x3 part of `m` divided by a uniform `scale`.
Quaternion QuaternionFromMatrix(const Matrix4x4f& m, float scale);
}
