#include "base/math/FastMath.h"

#include "base/math/MathConstants.h"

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

// Rounds a finite non-zero float to 12 significant bits (11 stored fraction bits, to nearest). The
// relative error is at most 2^-12, within the estimate bound; a carry out of the fraction correctly
// steps the exponent.
float KeepTwelveBits(float v)
{
    uint32_t bits = std::bit_cast<uint32_t>(v);
    bits = (bits + 0x800u) & ~0xFFFu;
    return std::bit_cast<float>(bits);
}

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
    const float r = KeepTwelveBits(1.0f / x);
    if (std::fabs(r) < SmallestNormal)
        return sign * 0.0f;
    return r;
}

float ReciprocalSqrtEstimate(float x)
{
    if (std::isnan(x))
        return x;
    if (IsZeroOrDenormal(x))
        return (std::bit_cast<uint32_t>(x) & SignBit) ? -std::numeric_limits<float>::infinity()
                                                      : std::numeric_limits<float>::infinity();
    if (x < 0.0f)
        return std::numeric_limits<float>::quiet_NaN();
    if (std::isinf(x))
        return 0.0f;
    return KeepTwelveBits(1.0f / std::sqrt(x));
}

float FastReciprocal(float x)
{
    // With a 12-bit estimate every step below is exact in double, so the value is rounded once,
    // as an extended-precision evaluation would.
    const double r0 = ReciprocalEstimate(x);
    return static_cast<float>(r0 * (2.0 - r0 * static_cast<double>(x)));
}

float FastReciprocalSqrt(float d)
{
    const float r0 = ReciprocalSqrtEstimate(d);
    const float r0Squared = r0 * r0;
    const float correction = 3.0f - d * r0Squared;
    return r0 * correction * 0.5f;
}

float SinApprox(float x)
{
    const float s = x * x;
    float p = -2.39e-8f;
    p = p * s + 2.7526e-6f;
    p = p * s - 0.000198409f;
    p = p * s + 0.008333332f;
    p = p * s - 0.16666667f;
    p = p * s + 1.0f;
    return x * p;
}

float AtanApprox(float y, float x)
{
    float u;
    float offset;
    if (x >= y)
    {
        u = y * FastReciprocal(x);
        offset = 0.0f;
    }
    else
    {
        u = -x * FastReciprocal(y);
        offset = AtanHalfPi;
    }
    const float g = u * u;
    static constexpr float Coefficients[] = {-0.016165737f, 0.042909615f, -0.07528964f, 0.10656264f,
                                             -0.142089f,    0.19993551f,  -0.33333147f, 1.0f};
    float p = 0.0028662258f;
    for (const float c : Coefficients)
        p = p * g + c;
    return u * p + offset;
}

float PowInt(float x, int32_t n)
{
    // |n| in unsigned arithmetic: -INT32_MIN does not fit in 32 signed bits.
    uint32_t bits = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    float result = 1.0f;
    float square = x;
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
