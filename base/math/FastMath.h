#pragma once
// Reciprocal and reciprocal-square-root estimates with one refinement step, and the polynomial
// sine and arctangent that interpolated rotations are built from. Their exact results are part of
// what animation and cameras produce, so every step is fixed here rather than left to the library.
//
// Interpolation runs these for every bone and every linked creature each frame, so the common case
// (a positive or negative normal operand) is inline; zeros, denormals, infinities and NaN take the
// out-of-line path, which gives the same bits as the inline one wherever both apply.

#include "base/math/MathConstants.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace Math
{
// Estimates correct to within 1.5 x 2^-12 relative error, the bound of the processors' own
// estimate instructions. Those differ from one processor to another, so these are computed in
// software (the correctly rounded value kept to 12 significant bits) and every machine gives the
// same bits. Like the instructions, they count denormal inputs as zero and flush results below the
// smallest normal to zero.
float ReciprocalEstimate(float x);
float ReciprocalSqrtEstimate(float x);

namespace FastMathDetail
{
// Rounds a finite non-zero float to 12 significant bits (11 stored fraction bits, to nearest). The
// relative error is at most 2^-12, within the estimate bound; a carry out of the fraction correctly
// steps the exponent.
inline float KeepTwelveBits(float v)
{
    return std::bit_cast<float>((std::bit_cast<uint32_t>(v) + 0x800u) & ~0xFFFu);
}

// The refinement steps on a given estimate; shared by the inline and the out-of-line paths.
inline float RefineReciprocal(float r0Float, float x)
{
    // With a 12-bit estimate every step below is exact in double, so the value is rounded once,
    // as an extended-precision evaluation would.
    const double r0 = r0Float;
    return static_cast<float>(r0 * (2.0 - r0 * static_cast<double>(x)));
}

inline float RefineReciprocalSqrt(float r0, float d)
{
    const float r0Squared = r0 * r0;
    const float correction = 3.0f - d * r0Squared;
    return r0 * correction * 0.5f;
}

// The whole of FastReciprocal and FastReciprocalSqrt, for the operands the inline paths leave out.
float ReciprocalSpecial(float x);
float ReciprocalSqrtSpecial(float d);
}

// 1/x: the estimate refined by one Newton step, r0 (2 - r0 x), evaluated exactly and rounded once.
inline float FastReciprocal(float x)
{
    // |x| from the smallest normal up to just below 2^126: 1/x is itself a normal number, so the
    // estimate is the rounded quotient with nothing to flush.
    const uint32_t magnitude = std::bit_cast<uint32_t>(x) & 0x7FFFFFFFu;
    if (magnitude - 0x00800000u < 0x7E800000u - 0x00800000u)
        return FastMathDetail::RefineReciprocal(FastMathDetail::KeepTwelveBits(1.0f / x), x);
    return FastMathDetail::ReciprocalSpecial(x);
}

// 1/sqrt(d): the estimate refined by one Newton step, r0 (3 - d r0^2) / 2, in single precision.
inline float FastReciprocalSqrt(float d)
{
    // A positive normal finite d.
    const uint32_t bits = std::bit_cast<uint32_t>(d);
    if (bits - 0x00800000u < 0x7F800000u - 0x00800000u)
        return FastMathDetail::RefineReciprocalSqrt(FastMathDetail::KeepTwelveBits(1.0f / std::sqrt(d)), d);
    return FastMathDetail::ReciprocalSqrtSpecial(d);
}

// sin(x) for |x| <= pi/2, by a fixed odd polynomial evaluated in single precision.
inline float SinApprox(float x)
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

// atan2(y, x) for y, x >= 0, by a fixed polynomial on the smaller over the larger operand;
// the result lies in [0, pi/2].
inline float AtanApprox(float y, float x)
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
    float p = 0.0028662258f;
    p = p * g - 0.016165737f;
    p = p * g + 0.042909615f;
    p = p * g - 0.07528964f;
    p = p * g + 0.10656264f;
    p = p * g - 0.142089f;
    p = p * g + 0.19993551f;
    p = p * g - 0.33333147f;
    p = p * g + 1.0f;
    return u * p + offset;
}

// x raised to the power n by repeated squaring over the bits of |n|; 1 / x^|n| for a negative n;
// 1 for n = 0. Damping per elapsed step multiplies in this order, so the steps are fixed here.
float PowInt(float x, int32_t n);
}
