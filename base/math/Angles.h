#pragma once
// Angle and direction helpers of the world's conventions: +Z is up, a heading of 0 faces +Y and
// headings grow counter-clockwise seen from above (a heading of 90 degrees faces -X).

#include "base/math/Vector3f.h"

namespace Math
{
// While a < low, a += 360; then while a > high, a -= 360 (the second loop does not look at low
// again). Infinite angles give NaN and NaN passes through.
float WrapAngleDegrees(float a, float low, float high);

// a - tolerance <= b <= a + tolerance.
bool IsWithin(float a, float b, float tolerance);

// The smooth 0..1 ramp (1 - cos(pi x)) / 2 read from a table of 1001 steps; x is limited to
// [0, 1] and NaN gives 0.
float EaseCurve(float x);

// The angle between two unit vectors (x, y, z), in [0, pi]; exactly 0 or pi at the ends.
float AngleBetween(const Vector3f& a, const Vector3f& b);
float AngleBetweenDegrees3D(const Vector3f& a, const Vector3f& b);
// The same between the normalised projections onto the XY plane.
float AngleBetween2D(const Vector3f& a, const Vector3f& b);
float AngleBetweenDegrees(const Vector3f& a, const Vector3f& b);
// AngleBetween, negative when b lies clockwise of a seen from above.
float SignedAngle(const Vector3f& a, const Vector3f& b);
float SignedAngleDegrees(const Vector3f& a, const Vector3f& b);

// The heading of a direction, in degrees (atan2(-x, y)).
float HeadingDegrees(const Vector3f& v);
// The elevation above the XY plane, in degrees.
float ElevationAngle(const Vector3f& v);
// The unit direction of a heading, the inverse of HeadingDegrees.
Vector3f DirectionFromHeadingDegrees(float heading);

// (r cos theta sin phi, r sin theta sin phi, r cos phi).
Vector3f FromSpherical(float r, float theta, float phi);
// The same with (r, theta, phi) given as x, y, z.
Vector3f FromSpherical(const Vector3f& spherical);
// (r, theta, phi) of a vector; phi is 0 for the zero vector.
Vector3f ToSpherical(const Vector3f& v);

// x^2 + y^2 of a vector, or of the difference of two; z is ignored.
float LengthSquared2D(const Vector3f& v);
float DistanceSquared2D(const Vector3f& a, const Vector3f& b);
}
