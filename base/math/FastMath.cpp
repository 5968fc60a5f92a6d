/*
 * Computes the coarse estimates, special operands included, and integer powers. The inline
 * functions fall back to the two Special functions, which refine these estimates with the same
 * steps as the fast path.
 */
#include "base/math/FastMath.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Math
{
namespace
{
constexpr uint32_t SignBit = 0x80000000u;
constexpr uint32_t ExponentMask = 0x7F800000u;
constexpr float SmallestNormal = std::numeric_limits<float>::min();

bool IsZeroOrDenormal(float x)
{
    return (std::bit_cast<uint32_t>(x) & ExponentMask) == 0;
}
}

float ReciprocalEstimate(float x)
{
    if (std::isnan(x))
        return x;
    const float sign = (std::bit_cast<uint32_t>(x) & SignBit) ? -1.0f : 1.0f;
    if (IsZeroOrDenormal(x))
        return sign * std::numeric_limits<float>::infinity();
    if (std::isinf(x))
        return sign * 0.0f;
    const float r = FastMathDetail::KeepTwelveBits(1.0f / x);
    // Tested after rounding: x = 2^126 gives exactly the smallest normal and is kept, while 2^127
    // gives 2^-127 and becomes a signed zero.
    if (std::fabs(r) < SmallestNormal)
        return sign * 0.0f;
    return r;
}

float ReciprocalSqrtEstimate(float x)
{
    if (std::isnan(x))
        return x;
    // Must precede the sign test, so that negative zero and negative denormals give minus infinity
    // instead of NaN.
    if (IsZeroOrDenormal(x))
        return (std::bit_cast<uint32_t>(x) & SignBit) ? -std::numeric_limits<float>::infinity()
                                                      : std::numeric_limits<float>::infinity();
    if (x < 0.0f)
        return std::numeric_limits<float>::quiet_NaN();
    if (std::isinf(x))
        return 0.0f;
    return FastMathDetail::KeepTwelveBits(1.0f / std::sqrt(x));
}

float FastMathDetail::ReciprocalSpecial(float x)
{
    return RefineReciprocal(ReciprocalEstimate(x), x);
}

float FastMathDetail::ReciprocalSqrtSpecial(float d)
{
    return RefineReciprocalSqrt(ReciprocalSqrtEstimate(d), d);
}

float PowInt(float x, int32_t n)
{
    // |n| in unsigned arithmetic: -INT32_MIN does not fit in 32 signed bits.
    uint32_t bits = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    float result = 1.0f;
    float square = x;
    // For n = 5 (binary 101) the result takes x, skips x^2 and takes x^4.
    while (bits != 0)
    {
        if (bits & 1u)
            result *= square;
        square *= square;
        bits >>= 1;
    }
    return n < 0 ? 1.0f / result : result;
}
}
