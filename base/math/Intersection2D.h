#pragma once
// Tests in the ground plane (x and y only) for trigger areas, perception and area-of-effect shapes.
// Triangles run clockwise with y pointing up; headings follow the world's convention (0 faces +Y,
// counter-clockwise positive).

#include "base/math/Vector3f.h"

#include <span>

namespace Math
{
// Squared distance from p to the line through a and b, at its nearest point; true when that point
// lies between a and b. A segment of zero length measures to a.
bool DistanceSquaredToSegment2D(const Vector3f& p, const Vector3f& a, const Vector3f& b, float& out);

bool PointInCircle2D(const Vector3f& p, const Vector3f& centre, float radius);
bool CirclesOverlap(const Vector3f& c1, float r1, const Vector3f& c2, float r2);

// Points on an edge count as inside; a counter-clockwise triangle contains nothing.
bool PointInTriangle2D(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c);

// Whether the polygon winds around p (either direction); fewer than 3 points contain nothing.
bool PointInPolygon2D(const Vector3f& p, std::span<const Vector3f> polygon);

// Does the segment [a, b] reach into the circle?
bool CircleTouchesSegment2D(const Vector3f& a, const Vector3f& b, const Vector3f& centre, float radius);

// Does the circle (point, pointRadius) reach into the sector at `apex` facing `direction`,
// angleDegrees wide (0 to 180) and `range` long?
bool CircleInSector2D(const Vector3f& point, float pointRadius, const Vector3f& apex, const Vector3f& direction,
                      float angleDegrees, float range);
}
