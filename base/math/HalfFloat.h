#pragma once
// 32-bit floats to 16-bit floats for vertex data. The sign is kept; the exponent is rebiased by
// 112, an exponent below the 16-bit range giving the exponent field 0 with the top mantissa bits
// kept as they are; the mantissa is the top 10 bits, rounded up when the next bit is set (ties
// round away from zero, unlike IEEE's round-to-even); a rounding carry out of the mantissa raises
// the exponent unless it is already 31. Values beyond the 16-bit range are not reduced to
// infinity: callers keep their data within it.

#include <cstddef>
#include <cstdint>

namespace Math
{
void FloatToHalfArray(uint16_t* out, const float* in, size_t count);
uint16_t FloatToHalf(float value);
}
