#pragma once
// Rotation quaternions: the vector part first, then w; identity (0, 0, 0, 1). The product a.b
// applies b first. Rotations are right-handed and angles in radians unless a name says Degrees.

#include "base/math/Vector4f.h"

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
    Quaternion& Normalize();

    // The columns of the rotation matrix, in the one-minus-twice-the-squares form (the quaternion
    // is not normalised first).
    Vector3f GetXAxis() const;
    Vector3f GetYAxis() const;
    Vector3f GetZAxis() const;

    // w = cos(angle/2), vector part = axis x sin(angle/2); the axis is used as given.
    static Quaternion FromAxisAngle(const Vector3f& axis, float angle);

    // Heading of the rotated Y axis, in degrees (0 faces +Y, 90 faces -X).
    float GetYaw() const;
    // Elevation of the rotated Y axis above the XY plane, in degrees.
    float GetPitchDegrees() const;
    // The rotation about the Y axis left after yaw and pitch are undone, in degrees.
    float GetRollDegrees() const;
};

// The Hamilton product a.b (b applied first).
Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b);
// R v with R the quaternion's rotation matrix (the quaternion is not normalised first).
Vector3f QuaternionRotate(const Quaternion& q, const Vector3f& v);
// The same on x, y, z of a four-vector; w is copied.
Vector4f QuaternionRotate4(const Quaternion& q, const Vector4f& v);

// Spherical interpolation from a (t = 0) to b (t = 1) along the shorter way; nearly equal
// rotations are blended linearly without normalisation.
void QuaternionSlerp(const Quaternion& a, const Quaternion& b, Quaternion& out, float t);
Quaternion& QuaternionInterpolate(Quaternion& out, const Quaternion& a, const Quaternion& b, float t);

// qZ(aboutZ) . qX(aboutX) . qY(aboutY): on a vector the Y rotation comes first, Z last.
Quaternion QuaternionFromEulerDegrees(float aboutZ, float aboutX, float aboutY);

// The shortest-arc rotation that turns the direction `from` onto `to`.
Quaternion RotationBetween(const Vector3f& from, const Vector3f& to);

// A rotation that turns (0, 0, -1) towards `direction` (the default orientation of lights); the
// direction (0, 0, -1) gives the identity.
Quaternion QuaternionFromDirection(const Vector3f& direction);

// The rotation of the upper-left 3x3 part of `m` divided by a uniform `scale`.
Quaternion QuaternionFromMatrix(const Matrix4x4f& m, float scale);
}
