#include "base/math/FastMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
constexpr double EstimateBound = 1.5 / 4096.0;       // 1.5 x 2^-12
constexpr double RefinedReciprocalBound = 0x1p-22;   // (1.5 x 2^-12)^2 plus one rounding
constexpr double RefinedRsqrtBound = 0x1p-21;        // 1.5 e^2 plus four single-precision roundings
constexpr float Inf = std::numeric_limits<float>::infinity();

// Calls check(x) for every float in [1, 4) (all mantissas of two binades) and for a stride of bit
// patterns across the normal range whose reciprocals are normal too (beyond, results flush to 0).
template <class Check>
void ForDenseGrid(Check check)
{
    for (uint32_t bits = std::bit_cast<uint32_t>(1.0f); bits < std::bit_cast<uint32_t>(4.0f); ++bits)
        check(std::bit_cast<float>(bits));
    for (uint32_t bits = 0x00800000u; bits < std::bit_cast<uint32_t>(0x1p126f); bits += 997)
        check(std::bit_cast<float>(bits));
}

double MaxRelativeError(float (*f)(float), double (*exact)(double))
{
    double worst = 0.0;
    ForDenseGrid([&](float x) { worst = std::max(worst, std::fabs(static_cast<double>(f(x)) / exact(x) - 1.0)); });
    return worst;
}
}

TEST(FastMath, EstimatesStayWithinTheProcessorBound)
{
    const double reciprocal = MaxRelativeError(Math::ReciprocalEstimate, [](double x) { return 1.0 / x; });
    const double rsqrt =
        MaxRelativeError(Math::ReciprocalSqrtEstimate, [](double x) { return 1.0 / std::sqrt(x); });
    EXPECT_LE(reciprocal, EstimateBound);
    EXPECT_LE(rsqrt, EstimateBound);
    // A real estimate, not the exact value in disguise: the refinement has something to do.
    EXPECT_GT(reciprocal, 0x1p-16);
    EXPECT_GT(rsqrt, 0x1p-16);
}

TEST(FastMath, RefinedValuesStayWithinTheNewtonBound)
{
    EXPECT_LE(MaxRelativeError(Math::FastReciprocal, [](double x) { return 1.0 / x; }),
              RefinedReciprocalBound);
    EXPECT_LE(MaxRelativeError(Math::FastReciprocalSqrt, [](double x) { return 1.0 / std::sqrt(x); }),
              RefinedRsqrtBound);
}

TEST(FastMath, EstimatesOfSpecialValuesBehaveLikeTheHardware)
{
    struct Case
    {
        float x;
        float reciprocal;
        float rsqrt;
    };
    const float denormal = std::numeric_limits<float>::denorm_min();
    const Case cases[] = {
        {0.0f, Inf, Inf},
        {-0.0f, -Inf, -Inf},
        {denormal, Inf, Inf},      // denormals count as zero
        {Inf, 0.0f, 0.0f},
        {-Inf, -0.0f, std::numeric_limits<float>::quiet_NaN()},
        {0x1.8p127f, 0.0f, Math::ReciprocalSqrtEstimate(0x1.8p127f)},  // reciprocal below the normals flushes
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(std::bit_cast<uint32_t>(Math::ReciprocalEstimate(c.x)), std::bit_cast<uint32_t>(c.reciprocal));
        if (std::isnan(c.rsqrt))
            EXPECT_TRUE(std::isnan(Math::ReciprocalSqrtEstimate(c.x)));
        else
            EXPECT_EQ(Math::ReciprocalSqrtEstimate(c.x), c.rsqrt);
    }
    EXPECT_TRUE(std::isnan(Math::ReciprocalEstimate(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(Math::ReciprocalSqrtEstimate(-1.0f)));
}

TEST(FastMath, InlineRefinementsGiveTheBitsOfTheEstimateAndOneNewtonStep)
{
    // The refinement on the estimate, as the estimates are defined; the inline paths take their
    // own route to it for normal operands and must not differ by a bit, nor at the range edges.
    const auto reciprocal = [](float x) {
        const double r0 = Math::ReciprocalEstimate(x);
        return static_cast<float>(r0 * (2.0 - r0 * static_cast<double>(x)));
    };
    const auto rsqrt = [](float d) {
        const float r0 = Math::ReciprocalSqrtEstimate(d);
        return r0 * (3.0f - d * (r0 * r0)) * 0.5f;
    };
    const auto same = [](float a, float b) {
        return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) || (std::isnan(a) && std::isnan(b));
    };
    int mismatches = 0;
    const auto check = [&](float x) {
        for (const float v : {x, -x})
        {
            if (!same(Math::FastReciprocal(v), reciprocal(v)) || !same(Math::FastReciprocalSqrt(v), rsqrt(v)))
            {
                ADD_FAILURE() << "at " << v;
                if (++mismatches > 10)
                    return;
            }
        }
    };
    ForDenseGrid(check);
    const float edges[] = {0.0f, std::numeric_limits<float>::denorm_min(), 0x1.fffffcp-127f,
                           std::numeric_limits<float>::min(), 0x1.fffffep125f, 0x1p126f, 0x1.000002p126f,
                           std::numeric_limits<float>::max(), Inf, std::numeric_limits<float>::quiet_NaN()};
    for (const float x : edges)
        check(x);
}

TEST(FastMath, SinApproxStaysWithinItsPublishedBound)
{
    // The polynomial's own error is at most 2e-9; single-precision evaluation adds a few units in
    // the last place of a result of at most 1.
    const double bound = 2e-9 + 3 * 0x1p-24;
    const double halfPi = 1.5707963267948966;
    double worst = 0.0;
    constexpr int Steps = 1 << 20;
    for (int i = -Steps; i <= Steps; ++i)
    {
        const float x = static_cast<float>(halfPi * i / Steps);
        worst = std::max(worst, std::fabs(static_cast<double>(Math::SinApprox(x)) - std::sin(static_cast<double>(x))));
    }
    EXPECT_LE(worst, bound);
    EXPECT_EQ(Math::SinApprox(0.0f), 0.0f);
}

TEST(FastMath, AtanApproxStaysWithinItsPublishedBoundInTheFirstQuadrant)
{
    // The polynomial's own error is at most 2e-8, and about as much again with its coefficients
    // cut to eight digits; the refined reciprocal and single-precision evaluation add two units in
    // the last place of a result of at most pi/2. The second octant also carries the offset of the
    // engine's half pi.
    const double firstOctantBound = 4e-8 + 2 * 0x1p-23;
    const double secondOctantBound = firstOctantBound + std::fabs(1.570795f - 1.5707963267948966);
    double worstFirst = 0.0;
    double worstSecond = 0.0;
    constexpr int Steps = 1024;
    for (int i = 0; i <= Steps; ++i)
        for (int j = 0; j <= Steps; ++j)
        {
            if (i == 0 && j == 0)
                continue;
            const float y = static_cast<float>(i) / Steps * 3.0f;
            const float x = static_cast<float>(j) / Steps * 3.0f;
            const double e = std::fabs(static_cast<double>(Math::AtanApprox(y, x)) -
                                       std::atan2(static_cast<double>(y), static_cast<double>(x)));
            double& worst = x >= y ? worstFirst : worstSecond;
            worst = std::max(worst, e);
        }
    EXPECT_LE(worstFirst, firstOctantBound);
    EXPECT_LE(worstSecond, secondOctantBound);
    EXPECT_EQ(Math::AtanApprox(0.0f, 1.0f), 0.0f);
    // The second octant adds the engine's half pi, not the exact one.
    EXPECT_EQ(Math::AtanApprox(1.0f, 0.0f), 1.570795f);
}

TEST(FastMathTest, PowIntSquaresOverTheExponentsBits)
{
    struct Case
    {
        float x;
        int32_t n;
        float expected;
    };
    const Case cases[] = {{0.9f, 0, 1.0f},  {0.9f, 1, 0.9f},        {2.0f, 10, 1024.0f},
                          {2.0f, -3, 0.125f}, {-2.0f, 3, -8.0f},     {0.5f, INT32_MIN, INFINITY},
                          {1.0f, INT32_MIN, 1.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(Math::PowInt(c.x, c.n), c.expected) << c.x << "^" << c.n;
    // The damping factor over six steps multiplies 0.9^4 by 0.9^2, as the bits of 6 say.
    const float x2 = 0.9f * 0.9f;
    EXPECT_EQ(Math::PowInt(0.9f, 6), x2 * (x2 * x2));
}
