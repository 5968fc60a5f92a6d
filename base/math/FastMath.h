#pragma once
// Reciprocal and reciprocal-square-root estimates with one refinement step, and the polynomial
// sine and arctangent that interpolated rotations are built from. Their exact results are part of
// what animation and cameras produce, so every step is fixed here rather than left to the library.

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

// 1/x: the estimate refined by one Newton step, r0 (2 - r0 x), evaluated exactly and rounded once.
float FastReciprocal(float x);
// 1/sqrt(d): the estimate refined by one Newton step, r0 (3 - d r0^2) / 2, in single precision.
float FastReciprocalSqrt(float d);

// sin(x) for |x| <= pi/2, by a fixed odd polynomial evaluated in single precision.
float SinApprox(float x);
// atan2(y, x) for y, x >= 0, by a fixed polynomial on the smaller over the larger operand;
// the result lies in [0, pi/2].
float AtanApprox(float y, float x);

// x raised to the power n by repeated squaring over the bits of |n|; 1 / x^|n| for a negative n;
// 1 for n = 0. Damping per elapsed step multiplies in this order, so the steps are fixed here.
float PowInt(float x, int32_t n);
}
