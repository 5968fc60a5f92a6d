/*
 * Extracts angles from rotations, interpolates between them and builds them from directions or
 * matrices. Composition goes through QuaternionMultiply, whose right operand acts first, so the
 * order of arguments matters throughout. Inputs are mostly taken as unit length without a check.
 * The interpolators and RotationBetween switch to a separate branch where their general formula
 * would divide by something close to zero.
 */
#include "base/math/Quaternion.h"

#include "base/math/FastMath.h"
#include "base/math/MathConstants.h"
#include "base/math/Matrix4x4f.h"

#include <algorithm>
#include <cmath>

namespace Math
{
Quaternion::Quaternion(bool identity) : Quaternion(identity ? Identity() : Zero())
{
}

const Quaternion& Quaternion::Identity()
{
    static const Quaternion value(0.0f, 0.0f, 0.0f, 1.0f);
    return value;
}

const Quaternion& Quaternion::Zero()
{
    static const Quaternion value(0.0f, 0.0f, 0.0f, 0.0f);
    return value;
}

float Quaternion::GetYaw() const
{
    // This is atan2(-Y.x, Y.y) of the rotated Y axis. A quarter turn about Z has z = w = 0.7071,
    // giving atan2(1, 0), or 90 degrees.
    return std::atan2(-2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z)) * DegreesPerRadian;
}

float Quaternion::GetPitchDegrees() const
{
    const Vector3f axis = GetYAxis();
    // The root is never negative, so the result stays within a quarter turn either way, and no
    // arcsine can leave its domain through rounding.
    return std::atan2(axis.z, std::sqrt(axis.x * axis.x + axis.y * axis.y)) * DegreesPerRadian;
}

float Quaternion::GetRollDegrees() const
{
    // Multiplying on the left peels off the outermost rotation, so yaw has to go before pitch.
    // What remains turns about Y and shows in the X axis as (cos, 0, -sin).
    const Quaternion unYawed =
        QuaternionMultiply(FromAxisAngle(Vector3f::UnitZ(), -(GetYaw() * RadiansPerDegree)), *this);
    const Quaternion unPitched =
        QuaternionMultiply(FromAxisAngle(Vector3f::UnitX(), -(unYawed.GetPitchDegrees() * RadiansPerDegree)), unYawed);
    const Vector3f axis = unPitched.GetXAxis();
    return std::atan2(-axis.z, axis.x) * DegreesPerRadian;
}

Vector4f QuaternionRotate4(const Quaternion& q, const Vector4f& v)
{
    return Vector4f(QuaternionRotate(q, v.XYZ()), v.w);
}

void QuaternionSlerp(const Quaternion& a, const Quaternion& b, Quaternion& out, float t)
{
    const float d = Dot(a, b);
    // q and -q are the same rotation, so the angle is taken from the absolute value and the sign
    // of wb is flipped below to follow the shorter way.
    const float c = std::fabs(d);
    float wa;
    float wb;
    if (1.0f - c > SmallLengthSquared)
    {
        // g is the squared sine and h one over the sine, so g * h is the sine itself. At 60
        // degrees and t = 0.5 both weights are 0.577.
        const float g = 1.0f - c * c;
        const float h = FastReciprocalSqrt(g);
        const float theta = AtanApprox(g * h, c);
        wa = h * SinApprox((1.0f - t) * theta);
        wb = h * SinApprox(t * theta);
    }
    else
    {
        wa = 1.0f - t;
        wb = t;
    }
    if (d < 0.0f)
        wb = -wb;
    // All components are computed before the assignment, so out may be a or b.
    out = Quaternion(b.x * wb + a.x * wa, b.y * wb + a.y * wa, b.z * wb + a.z * wa, b.w * wb + a.w * wa);
}

Quaternion QuaternionSlerpPlain(const Quaternion& a, const Quaternion& b, float t)
{
    const float d = Dot(a, b);
    const float c = std::fabs(d);
    float wa = 1.0f - t;
    float wb = t;
    // Also keeps out a c that rounding pushed above 1, for which acos is undefined.
    if (1.0f - c > SmallLengthSquared)
    {
        const float theta = std::acos(c);
        const float r = 1.0f / std::sin(theta);
        wa = std::sin((1.0f - t) * theta) * r;
        wb = std::sin(t * theta) * r;
    }
    if (d < 0.0f)
        wb = -wb;
    return {b.x * wb + a.x * wa, b.y * wb + a.y * wa, b.z * wb + a.z * wa, b.w * wb + a.w * wa};
}

Quaternion& QuaternionInterpolate(Quaternion& out, const Quaternion& a, const Quaternion& b, float t)
{
    QuaternionSlerp(a, b, out, t);
    return out;
}

Quaternion RotationBetween(const Vector3f& from, const Vector3f& to)
{
    const Vector3f f = Vector3f::FastNormalize(from);
    const Vector3f t = Vector3f::FastNormalize(to);
    const float r = Dot(f, t);
    // Opposite directions (and anything rounding below -1) take a half turn: the general formula
    // divides by zero there. Any axis at right angles to `from` serves; Y and Z are kept where
    // they are at right angles, the only cases the engine has ever relied on.
    if (r <= -1.0f + SmallLengthSquared)
    {
        if (from == Vector3f::UnitY())
            return {0.0f, 0.0f, 1.0f, 0.0f};
        if (from.y == 0.0f)
            return {0.0f, 1.0f, 0.0f, 0.0f};
        // A half turn has w = 0, so the axis itself is the vector part. For `from` along -Y the
        // cross product is zero and Normalize supplies (1, 0, 0), which is still at right angles.
        const Vector3f axis = Vector3f::Normalize(Vector3f::Cross(f, Vector3f::UnitY()));
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    // s is 1 / (2 cos(half angle)), which turns the cross product's sine into the sine of the half
    // angle. For directions 90 degrees apart, s, the vector's length and w are all about 0.7071.
    const float s = FastReciprocalSqrt(2.0f * (1.0f + r));
    const Vector3f v = Vector3f::Cross(f, t) * s;
    return {v.x, v.y, v.z, 0.5f * FastReciprocal(s)};
}

Quaternion QuaternionFromDirection(const Vector3f& direction)
{
    const Vector4f back(0.0f, 0.0f, -1.0f, 0.0f);
    const Vector3f axis = Vector3f::Normalize(CrossHomogeneous(back, Vector4f(direction, 0.0f)));
    // The negated z is the cosine of the angle from (0, 0, -1), so direction must have unit
    // length.
    const Quaternion q1 = Quaternion::FromAxisAngle(axis, std::acos(-direction.z));

    const Vector4f up(Vector3f::Normalize(q1.GetYAxis()), 1.0f);
    const Vector3f forward = Vector3f::Normalize(q1.GetZAxis());

    const Vector4f projected(forward.x * forward.z, forward.y * forward.z, forward.z * forward.z, 1.0f);
    Vector4f g = Vector4f::SubtractHomogeneous(Vector4f(-0.0f, -0.0f, 1.0f, 0.0f), projected);
    g.Homogenize();
    const float squared = Dot(g, g);
    Vector4f h(1.0f, 0.0f, 0.0f, 0.0f);
    // For a vertical direction, world Z has no part at right angles to it to scale up, so the X
    // axis stands in.
    if (squared > SmallLengthSquared)
    {
        const float scale = 1.0f / std::sqrt(squared);
        h = Vector4f(g.x * scale, g.y * scale, g.z * scale, g.w);
    }

    const float c = std::clamp(Dot(up, h), 0.0f, 1.0f);
    const Quaternion q2 = Quaternion::FromAxisAngle(forward, std::acos(c));
    // q2 turns about the axis q1 already aims along, so it changes the roll and not the direction.
    return QuaternionMultiply(q2, q1);
}

Quaternion QuaternionFromMatrix(const Matrix4x4f& matrix, float scale)
{
    float m[3][3];
    // The scale must not be zero.
    const float inverseScale = 1.0f / scale;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = matrix(r, c) * inverseScale;

    float q[3];
    float w;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    // For a rotation the trace is 4w² - 1, so a positive one means |w| is above 0.5 and can be
    // divided by.
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        w = s * 0.5f;
        s = 0.5f / s;
        q[0] = (m[2][1] - m[1][2]) * s;
        q[1] = (m[0][2] - m[2][0]) * s;
        q[2] = (m[1][0] - m[0][1]) * s;
    }
    else
    {
        // Solves for the largest vector component first to keep the divisor well away from zero. A
        // half turn about Z has the diagonal -1, -1, 1, so i = 2, s = 2 and q[2] = 1.
        int i = m[1][1] > m[0][0] ? 1 : 0;
        if (m[2][2] > m[i][i])
            i = 2;
        // Stepping round in the order 0, 1, 2 lets one set of signs serve all three cases.
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        float s = std::sqrt(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
        q[i] = s * 0.5f;
        if (s != 0.0f)
            s = 0.5f / s;
        w = (m[k][j] - m[j][k]) * s;
        q[j] = (m[j][i] + m[i][j]) * s;
        q[k] = (m[k][i] + m[i][k]) * s;
    }
    return {q[0], q[1], q[2], w};
}
}
