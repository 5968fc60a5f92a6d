// The cubic Bezier segment of cutscene curves: the search for the curve parameter, the value and
// the slope, against the straight segment, the closed-form cubic and the plain halving search.
#include "world/actions/BezierSegment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace BezierSegmentTestLocal
{
BezierSegment Straight()
{
    return {{0.0f, 0.0f}, {1.0f / 3.0f, 1.0f / 3.0f}, {2.0f / 3.0f, 2.0f / 3.0f}, {1.0f, 1.0f}};
}

double Cubic(double a, double b, double c, double d, double t)
{
    const double u = 1.0 - t;
    return u * u * u * a + 3.0 * u * u * t * b + 3.0 * u * t * t * c + t * t * t * d;
}

TEST(BezierSegment, TheStraightSegmentGivesXBackWithSlopeOne)
{
    const BezierSegment segment = Straight();
    // The straight-line guess is already the answer, at the ends too.
    EXPECT_EQ(BezierSegment::FindParameter(segment, 0.5f), 0.5f);
    EXPECT_EQ(BezierSegment::Evaluate(segment, 0.5f), 0.5f);
    EXPECT_EQ(BezierSegment::FindParameter(segment, 0.0f), 0.0f);
    EXPECT_EQ(BezierSegment::FindParameter(segment, 1.0f), 1.0f);
    for (int i = 0; i <= 20; ++i)
    {
        const float x = static_cast<float>(i) / 20.0f;
        EXPECT_NEAR(BezierSegment::Evaluate(segment, x), x, 2e-5f) << x;
        EXPECT_NEAR(BezierSegment::EvaluateSlope(segment, x), 1.0f, 1e-5f) << x;
    }
}

TEST(BezierSegment, RandomMonotoneSegmentsAgreeWithTheClosedFormCubic)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> value(-5.0f, 5.0f);
    for (int i = 0; i < 500; ++i)
    {
        // Handles whose x lie in order between the keys give an x that grows with t.
        float x1 = unit(random);
        float x2 = unit(random);
        if (x1 > x2)
            std::swap(x1, x2);
        const BezierSegment s{{0.0f, value(random)}, {x1, value(random)}, {x2, value(random)}, {1.0f, value(random)}};
        const double t = unit(random);
        const float x = static_cast<float>(Cubic(s.p0.x, s.p1.x, s.p2.x, s.p3.x, t));

        const float found = BezierSegment::FindParameter(s, x);
        ASSERT_GE(found, 0.0f);
        ASSERT_LE(found, 1.0f);
        EXPECT_NEAR(Cubic(s.p0.x, s.p1.x, s.p2.x, s.p3.x, found), x, BezierSegment::Tolerance + 1e-6) << i;
        EXPECT_NEAR(BezierSegment::Evaluate(s, x), Cubic(s.p0.y, s.p1.y, s.p2.y, s.p3.y, found), 1e-4) << i;
        const double slope = 3.0 * ((1.0 - found) * (1.0 - found) * (s.p1.y - s.p0.y) +
                                    2.0 * (1.0 - found) * found * (s.p2.y - s.p1.y) + found * found * (s.p3.y - s.p2.y));
        EXPECT_NEAR(BezierSegment::EvaluateSlope(s, x), slope, 1e-3) << i;
    }
}

// The search the curves were first played with: halving [0, 1] until x is met.
float HalvingSearch(const BezierSegment& s, float x)
{
    const auto cubic = [](float a, float b, float c, float d, float t) {
        const float u = 1.0f - t;
        const float uu = u * u;
        const float tt = t * t;
        return uu * u * a + 3.0f * uu * t * b + 3.0f * u * tt * c + tt * t * d;
    };
    float low = 0.0f;
    float high = 1.0f;
    float t = 0.5f;
    for (int32_t halving = 0; halving < BezierSegment::MaxHalvings; ++halving)
    {
        t = low + (high - low) * 0.5f;
        const float d = cubic(s.p0.x, s.p1.x, s.p2.x, s.p3.x, t) - x;
        if (std::fabs(d) <= BezierSegment::Tolerance)
            return t;
        (d > 0.0f ? high : low) = t;
    }
    return t;
}

TEST(BezierSegment, CurvesPlayAsTheHalvingSearchPlayedThem)
{
    // Both searches stop within the tolerance in x, so the parameters differ by at most twice the
    // tolerance over the curve's dx/dt there, and the values by that times dy/dt.
    std::mt19937 random(146);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> value(-5.0f, 5.0f);
    std::uniform_real_distribution<float> start(-10.0f, 10.0f);
    std::uniform_real_distribution<float> length(0.05f, 20.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const float x0 = start(random);
        const float span = length(random);
        float h1 = unit(random);
        float h2 = unit(random);
        if (h1 > h2)
            std::swap(h1, h2);
        const BezierSegment s{{x0, value(random)},
                              {x0 + h1 * span, value(random)},
                              {x0 + h2 * span, value(random)},
                              {x0 + span, value(random)}};
        const float x = x0 + unit(random) * span;
        const float before = HalvingSearch(s, x);
        const float now = BezierSegment::FindParameter(s, x);
        ASSERT_NEAR(Cubic(s.p0.x, s.p1.x, s.p2.x, s.p3.x, now), x, BezierSegment::Tolerance * (1.0 + std::fabs(x)))
            << i;
        const double tMid = 0.5 * (before + now);
        const double dxdt = 3.0 * ((1.0 - tMid) * (1.0 - tMid) * (s.p1.x - s.p0.x) +
                                   2.0 * (1.0 - tMid) * tMid * (s.p2.x - s.p1.x) + tMid * tMid * (s.p3.x - s.p2.x));
        if (dxdt < 0.05 * span)
            continue;  // a near-flat stretch of x: the parameter is loosely pinned by either search
        const double dydt = 30.0;  // |y| <= 5 bounds dy/dt by 3 x 10
        EXPECT_NEAR(now, before, 4.0 * BezierSegment::Tolerance * (1.0 + std::fabs(x)) / dxdt) << i;
        EXPECT_NEAR(BezierSegment::Evaluate(s, x), Cubic(s.p0.y, s.p1.y, s.p2.y, s.p3.y, before),
                    4.0 * BezierSegment::Tolerance * (1.0 + std::fabs(x)) / dxdt * dydt + 1e-5)
            << i;
    }
    // Outside the keys both end next to the nearer end.
    const BezierSegment straight = Straight();
    for (const float x : {-5.0f, 5.0f})
        EXPECT_EQ(BezierSegment::FindParameter(straight, x), HalvingSearch(straight, x)) << x;
}

TEST(BezierSegment, AnXOutsideTheCurveOrACurveThatTurnsBackStillEndsInsideTheParameterRange)
{
    const BezierSegment straight = Straight();
    // Never within the tolerance: the search stops after its 20 halvings at the near end.
    EXPECT_EQ(BezierSegment::FindParameter(straight, 5.0f), 1.0f - std::ldexp(1.0f, -20));
    EXPECT_EQ(BezierSegment::FindParameter(straight, -5.0f), std::ldexp(1.0f, -20));

    const BezierSegment backwards{{1.0f, 0.0f}, {0.9f, 1.0f}, {0.1f, 2.0f}, {0.0f, 3.0f}};
    const BezierSegment looping{{0.0f, 0.0f}, {2.0f, 1.0f}, {-1.0f, 2.0f}, {1.0f, 3.0f}};
    for (const BezierSegment& segment : {backwards, looping})
    {
        for (const float x : {-1.0f, 0.0f, 0.3f, 0.5f, 1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN()})
        {
            const float t = BezierSegment::FindParameter(segment, x);
            EXPECT_GE(t, 0.0f) << x;
            EXPECT_LE(t, 1.0f) << x;
            EXPECT_TRUE(std::isfinite(BezierSegment::Evaluate(segment, x))) << x;
        }
    }
}
}
