#pragma once
// 32-bit floats to 16-bit floats and back, for vertex data, on the bit patterns alone (integer
// operations, no tables).
//
// To halves: the sign is kept; in the normal range the exponent is rebiased by 112 and the
// mantissa is the top 10 bits, rounded up when the next bit is set (ties round away from zero,
// unlike IEEE's round-to-even); a rounding carry out of the mantissa raises the exponent, so
// 65520 and above round to infinity. Magnitudes of 65536 and above, and infinity, give infinity;
// below 2^-14 the result is the nearest subnormal half (ties away from zero again) or a signed
// zero; not-a-number stays not-a-number.
// To floats: every half reads exactly, zero, subnormals, infinities and not-a-number included.

#include <cstddef>
#include <cstdint>

namespace Math
{
uint16_t FloatToHalf(float value);
float HalfToFloat(uint16_t half);
// Element by element, in order; `out` is returned.
uint16_t* FloatToHalfArray(uint16_t* out, const float* in, size_t count);
float* HalfToFloatArray(float* out, const uint16_t* in, size_t count);
}
