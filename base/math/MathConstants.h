#pragma once
// The engine's angle constants. They are deliberately not the most exact single-precision values:
// saved data, camera set-ups and tuned gameplay angles were all produced with these, so a degree
// converts the way it always has (180 degrees become 3.1415904 radians, not pi).

namespace Math
{
inline constexpr float DegreesPerRadian = 57.295826f;
inline constexpr float RadiansPerDegree = 0.01745328f;
// Pi as the angle functions return it (exactly pi for opposite vectors, the polygon winding limit).
inline constexpr float Pi = 3.1415927f;
// The offset of the arctangent's second octant.
inline constexpr float AtanHalfPi = 1.570795f;
// Below this squared length a vector is not normalised (it becomes (1, 0, 0)), and two rotations
// whose dot product is this close to 1 are interpolated linearly.
inline constexpr float SmallLengthSquared = 0.000001f;
}
