/*
 * Checks quaternion products, rotations, conversions and interpolation against Eigen, against
 * slower or alternative formulas for the same result, and against fixed cases at the awkward
 * spots. Components are ordered x, y, z, w, with the scalar last. A quaternion and its negation
 * describe the same rotation, so the tests differ in strictness: some accept either sign, while
 * others compare component by component and thereby fix the sign as well. Random input comes from
 * generators local to each test, so the tests do not depend on one another's order.
 */
#include "base/math/Angles.h"
#include "base/math/MathConstants.h"
#include "base/math/Quaternion.h"
#include "MathOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using Math::Quaternion;
using Math::Vector3f;

namespace
{
void ExpectClose(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectClose(const Math::Vector4f& actual, const Math::Vector4f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// Compares rotations and ignores the overall sign. The four-dimensional dot product is negative
// when the two quaternions lie in opposite halves, and then the expected one is negated before the
// component comparison. For example, (0, 0, 0, -1) against the identity has dot -1 and passes.
void ExpectSameRotation(const Quaternion& actual, const Eigen::Quaternionf& expected, float tolerance)
{
    const float sign = actual.w * expected.w() + actual.x * expected.x() + actual.y * expected.y() +
                               actual.z * expected.z() < 0.0f ? -1.0f : 1.0f;
    ExpectClose(actual, Math::Vector4f(expected.x(), expected.y(), expected.z(), expected.w()) * sign, tolerance);
}
}

TEST(Quaternion, ProductRotationAndAxesAgreeWithEigen)
{
    MathOracle::Random random;
    for (int i = 0; i < 500; ++i)
    {
        const Quaternion a = random.UnitQuaternion();
        const Quaternion b = random.UnitQuaternion();
        const Vector3f v = random.Vector(10.0f);
        const Eigen::Quaternionf ea = MathOracle::ToEigen(a);

        const Eigen::Quaternionf product = ea * MathOracle::ToEigen(b);
        // No sign correction here: the product must match Eigen in sign too, not merely as a
        // rotation.
        ExpectClose(Math::QuaternionMultiply(a, b), {product.x(), product.y(), product.z(), product.w()}, 1e-6f);

        const Eigen::Vector3f rotated = ea * MathOracle::ToEigen(v);
        ExpectClose(Math::QuaternionRotate(a, v), {rotated.x(), rotated.y(), rotated.z()}, 1e-5f);
        // The weight has to pass through a rotation untouched, hence the exact comparison with 7.
        const Math::Vector4f rotated4 = Math::QuaternionRotate4(a, Math::Vector4f(v, 7.0f));
        EXPECT_EQ(rotated4.w, 7.0f);

        const Eigen::Matrix3f r = ea.toRotationMatrix();
        // The axes of the rotated frame are the columns of the rotation matrix, so each expected
        // vector reads down one column.
        ExpectClose(a.GetXAxis(), {r(0, 0), r(1, 0), r(2, 0)}, 1e-6f);
        ExpectClose(a.GetYAxis(), {r(0, 1), r(1, 1), r(2, 1)}, 1e-6f);
        ExpectClose(a.GetZAxis(), {r(0, 2), r(1, 2), r(2, 2)}, 1e-6f);
    }
    // The flag constructor chooses between the identity for true and all zeros for false.
    EXPECT_EQ(Quaternion(true), Quaternion::Identity());
    EXPECT_EQ(Quaternion(false), Quaternion::Zero());
    EXPECT_EQ(Quaternion(1, 2, 3, 4).Conjugate(), Quaternion(-1, -2, -3, 4));
}

TEST(Quaternion, FromMatrixAgreesWithEigenUpToSign)
{
    MathOracle::Random random;
    std::vector<Eigen::Matrix3f> rotations;
    for (int i = 0; i < 500; ++i)
        rotations.push_back(MathOracle::ToEigen(random.UnitQuaternion()).toRotationMatrix());
    // Half turns (trace -1) take the largest-diagonal branch on each axis, and the ties between x
    // and y.
    for (const Eigen::Vector3f& axis : {Eigen::Vector3f(1, 0, 0), Eigen::Vector3f(0, 1, 0), Eigen::Vector3f(0, 0, 1),
                                        Eigen::Vector3f(1, 1, 0).normalized(), Eigen::Vector3f(1, 1, 1).normalized()})
        rotations.push_back(Eigen::AngleAxisf(3.14159265f, axis).toRotationMatrix());

    for (const Eigen::Matrix3f& r : rotations)
    {
        // The caller passes the uniform scale, and the function has to take it out of the matrix
        // before extracting the rotation. The expected quaternion comes from the unscaled matrix,
        // so both scales must give the same answer.
        for (const float scale : {1.0f, 2.5f})
        {
            Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
            m.topLeftCorner<3, 3>() = r * scale;
            // A translation must not leak into the rotation.
            m(0, 3) = 5.0f;
            const Quaternion q = Math::QuaternionFromMatrix(MathOracle::FromEigen(m), scale);
            ExpectSameRotation(q, Eigen::Quaternionf(r), 1e-6f);
        }
    }
}

TEST(Quaternion, SlerpFollowsEigenAndTakesTheShorterWay)
{
    MathOracle::Random random;
    for (int i = 0; i < 200; ++i)
    {
        const Quaternion a = random.UnitQuaternion();
        const Quaternion b = random.UnitQuaternion();
        // The end points are included because t = 0 and t = 1 must give back the inputs, up to
        // sign.
        for (const float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.9f, 1.0f})
        {
            Quaternion out;
            Math::QuaternionSlerp(a, b, out, t);
            // The rotation is what matters; the polynomial angle is accurate to about 2e-6.
            ExpectSameRotation(out, MathOracle::ToEigen(a).slerp(t, MathOracle::ToEigen(b)), 5e-6f);
        }
    }

    // A rotation with itself, or with its negation, comes back by the linear branch.
    const Quaternion q = Math::QuaternionFromEulerDegrees(30.0f, 20.0f, 10.0f);
    // The expected value is q in both calls: the second end is flipped into the half of the first
    // before blending. Without the flip, the halfway blend of q and -q would be zero and have no
    // direction.
    const Quaternion minusQ(-q.x, -q.y, -q.z, -q.w);
    for (const float t : {0.0f, 0.3f, 0.5f, 1.0f})
    {
        Quaternion out;
        ExpectClose(Math::QuaternionInterpolate(out, q, q, t), q, 1e-7f);
        ExpectClose(Math::QuaternionInterpolate(out, q, minusQ, t), q, 1e-7f);
    }
}

TEST(Quaternion, RotationBetweenTurnsFromOntoTo)
{
    struct Case
    {
        Vector3f from;
        Vector3f to;
    };
    // Near-opposite vectors are the hard part, as their cross product almost vanishes and gives no
    // usable axis. The pair starting from (1, 1, 1) is one float step away from exactly opposite,
    // so it tests the threshold rather than the exact case.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}},
        {{0, 0, 2}, {3, 0, 0}},                    // lengths do not matter
        {{1, 2, 3}, {-3, 1, 0.5f}},
        {{0, 0.6f, 0.8f}, {0, -0.6f, -0.8f}},      // opposite, off both half-turn axes
        {{1, 1, 1}, {-1, -1, -1.0000001f}},
        {{0, 1, 0}, {0, -1, 0}},
        {{0, 0, 1}, {0, 0, -1}},
        {{0, -1, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from.x << " " << c.from.y << " " << c.from.z);
        const Quaternion q = Math::RotationBetween(c.from, c.to);
        // A rotation of the wrong length would also scale the vector, so the length is checked
        // separately from the direction.
        EXPECT_NEAR(Math::Dot(q, q), 1.0f, 1e-5f);
        ExpectClose(Math::QuaternionRotate(q, Vector3f::Normalize(c.from)), Vector3f::Normalize(c.to), 2e-5f);
    }
    // The half turns the engine has always produced for its own axes.
    EXPECT_EQ(Math::RotationBetween({0, 1, 0}, {0, -1, 0}), Quaternion(0, 0, 1, 0));
    // Opposite vectors do not determine the axis: every axis perpendicular to them gives a valid
    // half turn. The exact comparison fixes the choice, a turn about Y for reversed X and about Z
    // for reversed Y.
    EXPECT_EQ(Math::RotationBetween({1, 0, 0}, {-1, 0, 0}), Quaternion(0, 1, 0, 0));
}

TEST(Quaternion, EulerAnglesRoundTripThroughYawPitchAndRoll)
{
    struct Case
    {
        // Same order as the arguments of QuaternionFromEulerDegrees: yaw about Z, pitch about X,
        // roll about Y.
        float z, x, y;
    };
    // Pitch stays strictly between -90 and 90. Beyond that range a second set of angles describes
    // the same rotation, and at the limits yaw and roll merge, so the angles read back could
    // differ from those put in.
    const Case cases[] = {{0, 0, 0}, {90, 0, 0}, {-135, 30, 10}, {45, -60, -170}, {170, 80, 90}, {10, 5, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.z << " " << c.x << " " << c.y);
        const Quaternion q = Math::QuaternionFromEulerDegrees(c.z, c.x, c.y);
        EXPECT_NEAR(q.GetYaw(), c.z, 2e-3f);
        EXPECT_NEAR(q.GetPitchDegrees(), c.x, 2e-3f);
        EXPECT_NEAR(q.GetRollDegrees(), c.y, 2e-3f);
        // The yaw is the heading of the rotated Y axis.
        EXPECT_NEAR(q.GetYaw(), Math::HeadingDegrees(Math::QuaternionRotate(q, Vector3f::UnitY())), 2e-3f);
    }
    // The Y rotation is applied first, then X, then Z.
    const Quaternion q = Math::QuaternionFromEulerDegrees(90, 90, 0);
    // X first takes the Y axis to Z, and the turn about Z leaves it there. In the reverse order
    // the Y axis would go to -X and stay there, so this case tells the two orders apart.
    ExpectClose(Math::QuaternionRotate(q, Vector3f::UnitY()), {0, 0, 1}, 1e-5f);
    ExpectClose(Math::QuaternionRotate(q, Vector3f::UnitX()), {0, 1, 0}, 1e-5f);
}

// The comparison is exact, with no tolerance, so rearranging the arithmetic of the closed form can
// break this test even when the result is mathematically the same.
TEST(Quaternion, EulerClosedFormGivesTheBitsOfTheThreeAxisProduct)
{
    std::mt19937 random(146);
    // The range goes past a full turn on both sides, so angles that were never wrapped are covered
    // too.
    std::uniform_real_distribution<float> degrees(-400.0f, 400.0f);
    const Vector3f unitX(1, 0, 0), unitY(0, 1, 0), unitZ(0, 0, 1);
    for (int i = 0; i < 2000; ++i)
    {
        // Every fourth case leaves one angle at 0, the form most callers use.
        const float z = degrees(random);
        // Each draw has its own statement, which fixes the order in which the generator is read.
        const float x = degrees(random);
        const float y = i % 4 == 0 ? 0.0f : degrees(random);
        const Quaternion product = Math::QuaternionMultiply(
            Math::QuaternionMultiply(Quaternion::FromAxisAngle(unitZ, z * Math::RadiansPerDegree),
                                     Quaternion::FromAxisAngle(unitX, x * Math::RadiansPerDegree)),
            Quaternion::FromAxisAngle(unitY, y * Math::RadiansPerDegree));
        const Quaternion closed = Math::QuaternionFromEulerDegrees(z, x, y);
        ASSERT_EQ(closed, product) << z << " " << x << " " << y;
    }
}

// Runs two implementations on the same pair and compares components directly, so they must also
// agree on the sign of the result. The first mismatch stops the test and prints the round, which
// can be reproduced because the seed is fixed.
TEST(Quaternion, ThePlainSlerpAgreesWithTheFixedStepSlerp)
{
    std::mt19937 random(146);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 5000; ++i)
    {
        const Quaternion a = Math::QuaternionFromEulerDegrees(angle(random), angle(random), angle(random));
        // Every fourth pair nearly equal, for the linear branch.
        const Quaternion b = i % 4 == 0 ? Math::QuaternionMultiply(a, Math::QuaternionFromEulerDegrees(0.01f, 0, 0))
                                        : Math::QuaternionFromEulerDegrees(angle(random), angle(random), angle(random));
        // Drawn after both ends, from the same generator; the nearly equal pairs use up three
        // fewer draws than the others.
        const float t = unit(random);
        Quaternion fixed;
        Math::QuaternionSlerp(a, b, fixed, t);
        const Quaternion plain = Math::QuaternionSlerpPlain(a, b, t);
        ASSERT_NEAR(plain.x, fixed.x, 2e-6f) << i;
        ASSERT_NEAR(plain.y, fixed.y, 2e-6f) << i;
        ASSERT_NEAR(plain.z, fixed.z, 2e-6f) << i;
        ASSERT_NEAR(plain.w, fixed.w, 2e-6f) << i;
    }
}

TEST(Quaternion, NlerpFollowsTheShorterWayAndMatchesSlerpOverAFramesStep)
{
    // The ends are 4 degrees apart, which is 2 degrees between the quaternions. At that distance a
    // normalised straight blend strays from the arc by less than 1e-6, inside the tolerance; for
    // wide turns the two methods would separate visibly.
    const Quaternion a = Math::QuaternionFromEulerDegrees(10, 0, 0);
    const Quaternion b = Math::QuaternionFromEulerDegrees(14, 0, 0);
    for (const float t : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(t);
        Quaternion slerped;
        Math::QuaternionSlerp(a, b, slerped, t);
        ExpectClose(Math::QuaternionNlerp(a, b, t), slerped, 2e-6f);
        // -b is the same rotation: the blend turns the short way and lands on the same quaternion.
        ExpectClose(Math::QuaternionNlerp(a, Quaternion(-b), t), slerped, 2e-6f);
    }
    // Shows that the blend is normalised. The plain weighted sum at 0.3 would have a squared
    // length of about 0.99974 and miss the tolerance.
    EXPECT_NEAR(Math::Dot(Math::QuaternionNlerp(a, b, 0.3f), Math::QuaternionNlerp(a, b, 0.3f)), 1.0f, 1e-6f);
}

TEST(Quaternion, FromDirectionTurnsMinusZTowardsTheDirection)
{
    // The reference direction itself needs no turn, and the result has to be exactly the identity.
    EXPECT_EQ(Math::QuaternionFromDirection({0, 0, -1}), Quaternion::Identity());
    MathOracle::Random random;
    // The first entry is the exact opposite of the reference direction, where the axis is
    // undetermined. All entries have unit length, as the rotated reference is compared with the
    // direction itself.
    std::vector<Vector3f> directions = {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}, {0.6f, 0, -0.8f}};
    for (int i = 0; i < 100; ++i)
        directions.push_back(Vector3f::Normalize(random.Vector(1.0f)));
    for (const Vector3f& d : directions)
    {
        SCOPED_TRACE(testing::Message() << d.x << " " << d.y << " " << d.z);
        const Quaternion q = Math::QuaternionFromDirection(d);
        EXPECT_NEAR(Math::Dot(q, q), 1.0f, 1e-5f);
        ExpectClose(Math::QuaternionRotate(q, {0, 0, -1}), d, 1e-4f);
    }
}

TEST(Quaternion, NormalizeKeepsTheDirectionAndTurnsNothingIntoTheIdentity)
{
    // The second value has a squared length of 5e-7, short but not zero, so the fallback must
    // cover a small range and not just zero.
    for (const Quaternion& tiny : {Quaternion(0, 0, 0, 0), Quaternion(0.0005f, 0, 0, -0.0005f)})
        EXPECT_EQ(Quaternion(tiny).Normalize(), Quaternion::Identity());

    // Lengths far from 1 as well as near it: the one Newton step must hold the bound everywhere.
    MathOracle::Random random;
    double worst = 0.0;
    for (int i = 0; i < 10000; ++i)
    {
        const float scale = std::exp2(random.Uniform(-9.0f, 9.0f));
        const Quaternion q(random.Uniform(-1, 1) * scale, random.Uniform(-1, 1) * scale,
                           random.Uniform(-1, 1) * scale, random.Uniform(-1, 1) * scale);
        // The reference length is computed in double, so that its own rounding is negligible
        // beside the error being measured.
        const double length = std::sqrt(static_cast<double>(q.x) * q.x + static_cast<double>(q.y) * q.y +
                                        static_cast<double>(q.z) * q.z + static_cast<double>(q.w) * q.w);
        // Below this squared length the result may be the identity instead of the scaled input,
        // and comparing directions would mean nothing.
        if (length * length < 1e-6)
            continue;
        const Quaternion n = Quaternion(q).Normalize();
        const float exact[4] = {static_cast<float>(q.x / length), static_cast<float>(q.y / length),
                                static_cast<float>(q.z / length), static_cast<float>(q.w / length)};
        const float got[4] = {n.x, n.y, n.z, n.w};
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::fabs(static_cast<double>(got[c]) - exact[c]));
    }
    // The bound is absolute and applies per component: 2^-11 is about 0.00049. Results are
    // therefore only approximately of unit length.
    EXPECT_LE(worst, std::exp2(-11.0));
}
