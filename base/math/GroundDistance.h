#pragma once
// Distances along the ground: x and y only, the height ignored. Game rules that measure how far
// apart two things are (reach, perception, the nearness of an enemy) measure this way, so that a
// creature on a ledge above is as near as one standing beside it. Single precision throughout.

#include "base/math/Vector3f.h"

namespace Math
{
// sqrt(x^2 + y^2).
float HorizontalLength(const Vector3f& v);
}

// Math::HorizontalLength of (a - b).
float Distance2D(const Math::Vector3f& a, const Math::Vector3f& b);
