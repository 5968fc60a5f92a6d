/*
 * Checks the 4x4 float matrix against Eigen on random input, and against hand-worked values where
 * the answer is known exactly. A random round draws its inputs, computes the same result in both
 * libraries through the MathOracle conversions and compares entry by entry. Vectors are columns
 * multiplied from the right, so translation sits in the last column. One generator runs through
 * all rounds of a test, so adding or removing a draw shifts every input after it.
 */
#include "base/math/Matrix4x4f.h"
#include "base/math/Quaternion.h"
#include "MathOracle.h"

#include <gtest/gtest.h>

using Math::Matrix4x4f;
using Math::Vector3f;
using Math::Vector4f;

namespace
{
void ExpectNear(const Matrix4x4f& actual, const Eigen::Matrix4f& expected, float tolerance)
{
    // Row and column go into the failure message, so one failing call shows the pattern of wrong
    // entries; swapped rows and columns, for example, fail in mirrored pairs.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual(r, c), expected(r, c), tolerance) << "(" << r << ", " << c << ")";
}

Eigen::Matrix4f RandomMatrix(MathOracle::Random& random)
{
    Eigen::Matrix4f m;
    for (int i = 0; i < 16; ++i)
        m(i / 4, i % 4) = random.Uniform(-4.0f, 4.0f);
    return m;
}

// Reference for rotation followed by translation. It starts from the identity because only the top
// three rows are overwritten; the bottom row has to stay (0, 0, 0, 1).
Eigen::Matrix4f Rigid(const Math::Quaternion& q, const Vector3f& t)
{
    Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
    m.topLeftCorner<3, 3>() = MathOracle::ToEigen(q).toRotationMatrix();
    m.topRightCorner<3, 1>() = MathOracle::ToEigen(t);
    return m;
}
}

TEST(Matrix4x4f, ProductsAndTransformsAgreeWithEigen)
{
    MathOracle::Random random;
    for (int i = 0; i < 200; ++i)
    {
        const Eigen::Matrix4f a = RandomMatrix(random);
        const Eigen::Matrix4f b = RandomMatrix(random);
        ExpectNear(Matrix4x4f::Multiply(MathOracle::FromEigen(a), MathOracle::FromEigen(b)), a * b, 1e-4f);
        // Transposing only moves values, so no rounding is allowed for.
        ExpectNear(MathOracle::FromEigen(a).Transpose(), a.transpose(), 0.0f);

        // With w = 1 the translation column of the matrix takes part in the result.
        const Eigen::Vector4f v(random.Uniform(-3, 3), random.Uniform(-3, 3), random.Uniform(-3, 3), 1.0f);
        const Vector4f out = Matrix4x4f::Transform(MathOracle::FromEigen(a), {v.x(), v.y(), v.z(), v.w()});
        const Eigen::Vector4f expected = a * v;
        EXPECT_NEAR(out.x, expected.x(), 1e-4f);
        EXPECT_NEAR(out.y, expected.y(), 1e-4f);
        EXPECT_NEAR(out.z, expected.z(), 1e-4f);
        EXPECT_NEAR(out.w, expected.w(), 1e-4f);
    }
}

TEST(Matrix4x4f, RotationBuildersAgreeWithEigen)
{
    MathOracle::Random random;
    for (int i = 0; i < 200; ++i)
    {
        const Math::Quaternion q = random.UnitQuaternion();
        const Vector3f t = random.Vector(10.0f);
        const Vector3f s(random.Uniform(0.5f, 2.0f), random.Uniform(0.5f, 2.0f), random.Uniform(0.5f, 2.0f));
        const Eigen::Matrix4f rigid = Rigid(q, t);

        ExpectNear(Matrix4x4f::FromQuaternion(q), Rigid(q, Vector3f::Zero()), 1e-6f);
        ExpectNear(Matrix4x4f::FromRotationTranslation(q, t), rigid, 1e-6f);
        Eigen::Matrix4f scaled = rigid;
        // Multiplying by the diagonal on the right scales the columns of the rotation block, so
        // the scale acts before the rotation. The translation column is outside the block and
        // stays unscaled.
        scaled.topLeftCorner<3, 3>() *= Eigen::Vector3f(s.x, s.y, s.z).asDiagonal();
        ExpectNear(Matrix4x4f::FromRotationTranslationScale(q, t, s), scaled, 1e-5f);

        const Vector3f axis = Vector3f::Normalize(random.Vector(1.0f));
        const float angle = random.Uniform(-6.0f, 6.0f);
        Eigen::Matrix4f axisAngle = Eigen::Matrix4f::Identity();
        axisAngle.topLeftCorner<3, 3>() = Eigen::AngleAxisf(angle, MathOracle::ToEigen(axis)).toRotationMatrix();
        ExpectNear(Matrix4x4f::FromAxisAngle(axis, angle), axisAngle, 1e-6f);

        // The tolerance is wider than for building the matrix, because the inverse translation is
        // a rotated sum of components and collects their rounding.
        ExpectNear(Matrix4x4f::FromRotationTranslation(q, t).InvertAffine(), rigid.inverse(), 1e-4f);
    }
    // A quaternion of length 2 scales the rotation by 4.
    EXPECT_FLOAT_EQ(Matrix4x4f::FromQuaternion(Math::Quaternion(0, 0, 0, 2))(1, 1), 4.0f);
}

TEST(Matrix4x4f, InvertScaledIsExactWithoutRotation)
{
    // Powers of two have exact reciprocals, which is what permits the zero tolerance below. The
    // inverse scales by 0.5, 0.25 and 2, and its translation is -6 * 0.5 = -3, 8 * 0.25 = 2 and -1
    // * 2 = -2.
    Matrix4x4f m = Matrix4x4f::FromScale({2.0f, 4.0f, 0.5f});
    m(0, 3) = 6.0f;
    m(1, 3) = -8.0f;
    m(2, 3) = 1.0f;
    const Matrix4x4f inverse = Matrix4x4f::InvertScaled(m, {2.0f, 4.0f, 0.5f});
    ExpectNear(inverse, MathOracle::ToEigen(m).inverse(), 0.0f);
    ExpectNear(Matrix4x4f::Multiply(inverse, m), Eigen::Matrix4f::Identity(), 0.0f);
}

TEST(Matrix4x4f, TranslationsAndIdentities)
{
    EXPECT_EQ(Matrix4x4f::Identity().GetRow(2), Vector4f(0, 0, 1, 0));
    EXPECT_EQ(Matrix4x4f::Zero().GetColumn(3), Vector4f());
    EXPECT_EQ(Matrix4x4f::FromTranslation({1, 2, 3}).GetColumn(3), Vector4f(1, 2, 3, 1));
    // The weight is divided out: (2, 4, 6, 2) stands for the point (1, 2, 3).
    EXPECT_EQ(Matrix4x4f::FromHomogeneousTranslation({2, 4, 6, 2}).GetColumn(3), Vector4f(1, 2, 3, 1));
    Matrix4x4f m;
    m.SetRow(1, {5, 6, 7, 8});
    // Row 1, column 2 is element 1 * 4 + 2 = 6 of the flat array, so storage is row by row.
    EXPECT_EQ(m(1, 2), 7.0f);
    EXPECT_EQ(m.m[6], 7.0f);
}

TEST(Matrix4x4f, ProjectionsMapTheViewVolumeToDepthZeroToOne)
{
    const Matrix4x4f ortho = Matrix4x4f::Orthographic(-2.0f, 6.0f, -1.0f, 3.0f, 1.0f, 11.0f);
    // Opposite corners of the box go to opposite corners of the clip volume. Depth here grows
    // along positive z, 1 to 0 and 11 to 1, whereas the perspective matrix below looks down
    // negative z.
    EXPECT_EQ(Matrix4x4f::Transform(ortho, {-2.0f, -1.0f, 1.0f, 1.0f}), Vector4f(-1.0f, -1.0f, 0.0f, 1.0f));
    EXPECT_EQ(Matrix4x4f::Transform(ortho, {6.0f, 3.0f, 11.0f, 1.0f}), Vector4f(1.0f, 1.0f, 1.0f, 1.0f));

    const float fov = 1.2f;
    const Matrix4x4f perspective = Matrix4x4f::Perspective(fov, 1.5f, 0.5f, 100.0f);
    Vector4f nearPoint = Matrix4x4f::Transform(perspective, {0.0f, 0.0f, -0.5f, 1.0f});
    Vector4f farPoint = Matrix4x4f::Transform(perspective, {0.0f, 0.0f, -100.0f, 1.0f});
    EXPECT_NEAR(nearPoint.Homogenize().z, 0.0f, 1e-6f);
    EXPECT_NEAR(farPoint.Homogenize().z, 1.0f, 1e-6f);
    // The top edge of the field of view lands on y = 1.
    const float top = 10.0f * std::tan(fov / 2.0f);
    // The angle is the vertical one: at distance 10 the upper edge is 10 * tan(0.6) high, and the
    // aspect ratio of 1.5 plays no part in y.
    Vector4f edge = Matrix4x4f::Transform(perspective, {0.0f, top, -10.0f, 1.0f});
    EXPECT_NEAR(edge.Homogenize().y, 1.0f, 1e-5f);
    EXPECT_EQ(perspective(3, 3), 0.0f);
}
