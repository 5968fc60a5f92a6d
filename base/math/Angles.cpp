/*
 * Angle helpers for game directions, in which z is up and headings turn in the xy plane. The
 * degree versions convert the results of the radian ones, and the 2D versions flatten and
 * normalise their input before sharing the same arccosine. Wrapping and easing stand apart: one
 * shifts an angle by whole turns, the other looks up a table built on first use.
 */
#include "base/math/Angles.h"

#include "base/math/MathConstants.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Math
{
namespace
{
// Beyond this many turns from the bound the stepping loops would run for a long time (or forever,
// once 360 is below the float spacing), so the angle is brought near the bound in one exact step.
constexpr float StepLimit = 360.0f * 64.0f;

constexpr int EaseSteps = 1000;

const std::array<float, EaseSteps + 1>& EaseTable()
{
    static const std::array<float, EaseSteps + 1> table = [] {
        std::array<float, EaseSteps + 1> t{};
        for (int i = 0; i <= EaseSteps; ++i)
            t[i] = static_cast<float>((1.0 - std::cos(3.14159265358979323846 * i / EaseSteps)) / 2.0);
        return t;
    }();
    return table;
}

Vector3f Flatten(const Vector3f& v)
{
    return Vector3f::Normalize({v.x, v.y, 0.0f});
}
}

// Both bounds are inclusive, so with 0 and 360 either value stays as it is. The range must span at
// least 360, or the second half can step below low: -10 in 0 to 90 becomes 350, then -10 again.
// NaN passes through.
float WrapAngleDegrees(float a, float low, float high)
{
    if (a < low)
    {
        if (!(low - a <= StepLimit))
        {
            // fmod is exact: the result is what the loop below would reach without rounding.
            const double rest = std::fmod(static_cast<double>(a) - low, 360.0);
            // The remainder lies above -360 and up to 0: with low 0, -36010 leaves -10 and gives
            // 350, while a whole number of turns lands on low itself.
            a = static_cast<float>(static_cast<double>(low) + (rest == 0.0 ? 0.0 : rest + 360.0));
        }
        while (a < low)
        {
            const float next = a + 360.0f;
            // At magnitudes where adding 360 rounds back to the same float, the loop would never
            // end.
            if (next == a)
                break;
            a = next;
        }
    }
    if (a > high)
    {
        if (!(a - high <= StepLimit))
        {
            const double rest = std::fmod(static_cast<double>(a) - high, 360.0);
            a = static_cast<float>(static_cast<double>(high) + (rest == 0.0 ? 0.0 : rest - 360.0));
        }
        while (a > high)
        {
            const float next = a - 360.0f;
            if (next == a)
                break;
            a = next;
        }
    }
    return a;
}

// Inclusive, and without wrapping: 359 and 1 count as 358 apart.
bool IsWithin(float a, float b, float tolerance)
{
    return a - tolerance <= b && b <= a + tolerance;
}

// A half cosine from 0 to 1, clamped outside that range. The index is truncated, not interpolated:
// 0.2507 reads entry 250, about 0.146.
float EaseCurve(float x)
{
    const float scaled = x * static_cast<float>(EaseSteps);
    // The comparisons are written so that NaN falls to the first entry.
    int index = 0;
    if (scaled >= static_cast<float>(EaseSteps))
        index = EaseSteps;
    else if (scaled > 0.0f)
        index = static_cast<int>(scaled);
    return EaseTable()[index];
}

// Expects unit vectors. The early return keeps a dot product rounded past 1 from making acos give
// NaN, but it also turns longer input into 0 or Pi.
float AngleBetween(const Vector3f& a, const Vector3f& b)
{
    const float d = Dot(a, b);
    if (std::fabs(d) >= 1.0f)
        return d < 0.0f ? Pi : 0.0f;
    return std::acos(d);
}

float AngleBetweenDegrees3D(const Vector3f& a, const Vector3f& b)
{
    return AngleBetween(a, b) * DegreesPerRadian;
}

float AngleBetween2D(const Vector3f& a, const Vector3f& b)
{
    return AngleBetween(Flatten(a), Flatten(b));
}

float AngleBetweenDegrees(const Vector3f& a, const Vector3f& b)
{
    return AngleBetween2D(a, b) * DegreesPerRadian;
}

// The sign is that of the cross product's z: positive when b lies counterclockwise of a seen from
// above, so x to y gives +Pi/2. The size is still the full 3D angle.
float SignedAngle(const Vector3f& a, const Vector3f& b)
{
    const float angle = AngleBetween(a, b);
    return a.x * b.y - a.y * b.x < 0.0f ? -angle : angle;
}

float SignedAngleDegrees(const Vector3f& a, const Vector3f& b)
{
    return SignedAngle(a, b) * DegreesPerRadian;
}

// 0 faces +y and angles grow counterclockwise, so -x is 90; DirectionFromHeadingDegrees negates
// the angle to invert this.
float HeadingDegrees(const Vector3f& v)
{
    return std::atan2(-v.x, v.y) * DegreesPerRadian;
}

float ElevationAngle(const Vector3f& v)
{
    return std::atan2(v.z, std::sqrt(v.x * v.x + v.y * v.y)) * DegreesPerRadian;
}

Vector3f DirectionFromHeadingDegrees(float heading)
{
    const float a = heading * -RadiansPerDegree;
    return {std::sin(a), std::cos(a), 0.0f};
}

Vector3f FromSpherical(float r, float theta, float phi)
{
    const float sinPhi = std::sin(phi);
    return {r * std::cos(theta) * sinPhi, r * std::sin(theta) * sinPhi, r * std::cos(phi)};
}

Vector3f FromSpherical(const Vector3f& spherical)
{
    return FromSpherical(spherical.x, spherical.y, spherical.z);
}

// Gives (r, theta, phi) in the order FromSpherical takes, phi measured from +z. A zero vector
// skips the division, and the clamp absorbs rounding in z / r.
Vector3f ToSpherical(const Vector3f& v)
{
    const float r = v.Length();
    const float phi = r > 0.0f ? std::acos(std::clamp(v.z / r, -1.0f, 1.0f)) : 0.0f;
    return {r, std::atan2(v.y, v.x), phi};
}

float LengthSquared2D(const Vector3f& v)
{
    return v.x * v.x + v.y * v.y;
}

float DistanceSquared2D(const Vector3f& a, const Vector3f& b)
{
    return LengthSquared2D(a - b);
}
}
