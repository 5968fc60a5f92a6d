#include "base/math/Angles.h"
#include "base/math/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Math::Vector3f;

TEST(Angles, ConstantsAreTheEnginesOwn)
{
    EXPECT_EQ(1.0f * Math::DegreesPerRadian, 57.295826f);
    EXPECT_EQ(180.0f * Math::RadiansPerDegree, 3.1415904f);
    EXPECT_NE(180.0f * Math::RadiansPerDegree, Math::Pi);
}

TEST(Angles, WrapAngleDegreesStepsIntoRangeAndEndsOnAnyInput)
{
    struct Case
    {
        float a, low, high, expected;
    };
    const Case cases[] = {
        {-370.0f, 0.0f, 360.0f, 350.0f},
        {725.0f, 0.0f, 360.0f, 5.0f},
        {360.0f, 0.0f, 360.0f, 360.0f},
        {-180.0f, -180.0f, 180.0f, -180.0f},
        {190.0f, -180.0f, 180.0f, -170.0f},
        // The second loop does not look at low again: a range narrower than a turn can end below it.
        {200.0f, 0.0f, 90.0f, -160.0f},
        // Far-off angles are brought near in one step, to the same place the loops would reach.
        {360.0f * 1000.0f + 10.0f, 0.0f, 360.0f, 10.0f},
        {-360.0f * 1000.0f - 10.0f, 0.0f, 360.0f, 350.0f},
        {360.0f * 64.0f + 45.0f, 0.0f, 360.0f, 45.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Math::WrapAngleDegrees(c.a, c.low, c.high), c.expected) << c.a << " in " << c.low << ".." << c.high;

    const float huge = Math::WrapAngleDegrees(1e30f, 0.0f, 360.0f);
    EXPECT_GE(huge, 0.0f);
    EXPECT_LE(huge, 360.0f);
    EXPECT_FLOAT_EQ(huge, static_cast<float>(std::fmod(static_cast<double>(1e30f), 360.0)));
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isnan(Math::WrapAngleDegrees(inf, 0.0f, 360.0f)));
    EXPECT_TRUE(std::isnan(Math::WrapAngleDegrees(-inf, 0.0f, 360.0f)));
    EXPECT_TRUE(std::isnan(Math::WrapAngleDegrees(std::nanf(""), 0.0f, 360.0f)));
    // Bounds that no angle can reach must not hang either.
    EXPECT_TRUE(std::isnan(Math::WrapAngleDegrees(10.0f, inf, inf)));
    EXPECT_TRUE(std::isnan(Math::WrapAngleDegrees(10.0f, -inf, -inf)));
}

TEST(Angles, EaseCurveReadsItsTable)
{
    struct Case
    {
        float x, expected;
    };
    const Case cases[] = {
        {-1.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {2.0f, 1.0f}, {1e30f, 1.0f}, {-1e30f, 0.0f},
        {std::nanf(""), 0.0f},
        // The index is truncated: 0.2509 reads entry 250, (1 - cos(pi/4)) / 2.
        {0.2509f, static_cast<float>((1.0 - std::cos(3.14159265358979323846 / 4.0)) / 2.0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Math::EaseCurve(c.x), c.expected) << c.x;
}

TEST(Angles, AnglesBetweenVectorsAreExactAtTheEnds)
{
    // The dot product of a unit vector with itself can round above 1; the ends never reach acos.
    for (const Vector3f& a : {Vector3f(0.6f, 0.0f, 0.8f), Vector3f::UnitY()})
    {
        EXPECT_EQ(Math::AngleBetween(a, a), 0.0f);
        EXPECT_EQ(Math::AngleBetween(a, -a), Math::Pi);
    }
    EXPECT_FLOAT_EQ(Math::AngleBetween(Vector3f::UnitX(), Vector3f::UnitY()), 1.5707964f);
    EXPECT_FLOAT_EQ(Math::AngleBetweenDegrees3D(Vector3f::UnitX(), Vector3f::UnitY()), 1.5707964f * 57.295826f);

    // The 2D forms ignore z and the lengths.
    EXPECT_FLOAT_EQ(Math::AngleBetween2D({2, 0, 5}, {0, 3, -1}), 1.5707964f);
    EXPECT_FLOAT_EQ(Math::AngleBetweenDegrees({1, 0, 0}, {1, 1, 9}), 45.0f * 57.295826f * 0.017453292f);

    // Counter-clockwise from a to b is positive.
    EXPECT_GT(Math::SignedAngle(Vector3f::UnitX(), Vector3f::UnitY()), 0.0f);
    EXPECT_LT(Math::SignedAngleDegrees(Vector3f::UnitY(), Vector3f::UnitX()), 0.0f);
}

TEST(Angles, HeadingsFollowTheWorldConvention)
{
    struct Case
    {
        Vector3f direction;
        float heading;
    };
    const Case cases[] = {{{0, 1, 0}, 0.0f}, {{-1, 0, 0}, 90.0f}, {{1, 0, 0}, -90.0f}, {{-1, -1, 0}, 135.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.heading);
        // The engine's degrees-per-radian is about 1e-6 above the true value.
        EXPECT_NEAR(Math::HeadingDegrees(c.direction), c.heading, 1e-3f);
        const Vector3f back = Math::DirectionFromHeadingDegrees(c.heading);
        const Vector3f expected = Vector3f::Normalize(c.direction);
        EXPECT_NEAR(back.x, expected.x, 1e-5f);
        EXPECT_NEAR(back.y, expected.y, 1e-5f);
        EXPECT_EQ(back.z, 0.0f);
    }
    EXPECT_NEAR(Math::ElevationAngle({3, 4, 5}), 45.0f, 1e-4f);
    EXPECT_NEAR(Math::ElevationAngle({0, 0, -1}), -90.0f, 1e-4f);
}

TEST(Angles, SphericalCoordinatesRoundTrip)
{
    const Vector3f v(1.0f, -2.0f, 2.0f);
    const Vector3f s = Math::ToSpherical(v);
    EXPECT_FLOAT_EQ(s.x, 3.0f);
    const Vector3f back = Math::FromSpherical(s);
    EXPECT_NEAR(back.x, v.x, 1e-5f);
    EXPECT_NEAR(back.y, v.y, 1e-5f);
    EXPECT_NEAR(back.z, v.z, 1e-5f);
    EXPECT_EQ(Math::ToSpherical(Vector3f::Zero()), Vector3f(0.0f, 0.0f, 0.0f));

    EXPECT_EQ(Math::LengthSquared2D({3, 4, 100}), 25.0f);
    EXPECT_EQ(Math::DistanceSquared2D({1, 1, 5}, {4, 5, -5}), 25.0f);
    EXPECT_TRUE(Math::IsWithin(1.0f, 1.5f, 0.5f));
    EXPECT_FALSE(Math::IsWithin(1.0f, 1.6f, 0.5f));
}
