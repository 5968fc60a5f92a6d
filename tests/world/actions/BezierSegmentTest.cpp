// The cubic Bezier segment of cutscene curves: the bisection on the curve parameter, the value and
// the slope, against the straight segment and the closed-form cubic.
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
    // The first midpoint already meets 0.5.
    EXPECT_EQ(BezierSegment::FindParameter(segment, 0.5f), 0.5f);
    EXPECT_EQ(BezierSegment::Evaluate(segment, 0.5f), 0.5f);
    // The ends are met once the halvings come within the tolerance: at 2^-17 from them.
    EXPECT_EQ(BezierSegment::FindParameter(segment, 0.0f), std::ldexp(1.0f, -17));
    EXPECT_EQ(BezierSegment::FindParameter(segment, 1.0f), 1.0f - std::ldexp(1.0f, -17));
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
