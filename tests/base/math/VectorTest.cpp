/*
 * Checks the three- and four-component vectors: normalising, arithmetic, homogeneous weights, byte
 * swapping and stream input and output. Many cases compare exactly, because the inputs are chosen
 * so that the results have no rounding, or because the rounding itself is being tested. A
 * four-component vector is treated as a point divided by its weight, and a zero weight as a
 * direction whose components are used as they are.
 */
#include "base/math/MathStream.h"
#include "base/math/Matrix4x4f.h"
#include "base/math/Vector4f.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

using Math::Vector3f;
using Math::Vector4f;

TEST(Vector3f, NormalizeFallsBackToUnitXBelowTheSmallLength)
{
    struct Case
    {
        Vector3f in;
        Vector3f expected;
    };
    // The squared lengths are 8.1e-7 and 1.21e-6, on either side of the limit. The fallback keeps
    // callers from dividing by almost zero, but a result of (1, 0, 0) may therefore mean that the
    // input had no direction.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0009f, 0.0f}, {1.0f, 0.0f, 0.0f}},      // squared length just below the limit
        {{0.0f, -0.0011f, 0.0f}, {0.0f, -1.0f, 0.0f}},    // just above it
        {{3.0f, 0.0f, 4.0f}, {0.6f, 0.0f, 0.8f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.in.x << " " << c.in.y << " " << c.in.z);
        for (const Vector3f& n : {Vector3f::Normalize(c.in), Vector3f::FastNormalize(c.in)})
        {
            EXPECT_NEAR(n.x, c.expected.x, 1e-6f);
            EXPECT_NEAR(n.y, c.expected.y, 1e-6f);
            EXPECT_NEAR(n.z, c.expected.z, 1e-6f);
        }
    }
    EXPECT_EQ(Vector3f::Normalize({0.0f, 0.0f, 0.0f}), Vector3f::UnitX());
}

TEST(Vector3f, CrossAndDivisionFollowTheEngineForms)
{
    // Fixes the handedness: X cross Y is +Z, and swapping the operands changes the sign.
    EXPECT_EQ(Vector3f::Cross(Vector3f::UnitX(), Vector3f::UnitY()), Math::UnitZ());
    EXPECT_EQ(Vector3f::Cross(Vector3f::UnitY(), Vector3f::UnitX()), -Math::UnitZ());
    // Division multiplies by the rounded reciprocal, which differs from true division for 3.
    const Vector3f v = Vector3f(1.0f, 2.0f, 5.0f) / 3.0f;
    // 1/3 rounds up as a float, and the product ends one float step above the directly divided
    // 5/3.
    EXPECT_EQ(v.z, 5.0f * (1.0f / 3.0f));
    EXPECT_NE(v.z, 5.0f / 3.0f);
}

TEST(Vector4f, HomogeneousOperationsTreatAZeroWAsOne)
{
    Vector4f direction(1.0f, 2.0f, 3.0f, 0.0f);
    // The weight stays 0, so a direction remains recognisable as one.
    EXPECT_EQ(direction.Homogenize(), Vector4f(1.0f, 2.0f, 3.0f, 0.0f));
    Vector4f point(2.0f, 4.0f, 6.0f, 2.0f);
    EXPECT_EQ(point.Homogenize(), Vector4f(1.0f, 2.0f, 3.0f, 1.0f));
    Vector4f negativeZero(2.0f, 4.0f, 6.0f, -0.0f);
    // Negative zero equals zero in a comparison and must take the same path; dividing by it would
    // give infinities.
    EXPECT_EQ(negativeZero.Homogenize().x, 2.0f);

    Vector4f unchanged(2.0f, 4.0f, 6.0f, 0.0f);
    EXPECT_EQ(unchanged.DivideByW(), Vector4f(2.0f, 4.0f, 6.0f, 0.0f));
    Vector4f divided(2.0f, 4.0f, 6.0f, 2.0f);
    EXPECT_EQ(divided.DivideByW(), Vector4f(1.0f, 2.0f, 3.0f, 1.0f));

    // A point plus a direction stays a point.
    EXPECT_EQ(Vector4f::CombineHomogeneous({2.0f, 2.0f, 2.0f, 2.0f}, {1.0f, 0.0f, 0.0f, 0.0f}),
              Vector4f(2.0f, 1.0f, 1.0f, 1.0f));
    // (4, 4, 4, 2) stands for (2, 2, 2); taking away (1, 1, 1) leaves (1, 1, 1) with weight 1.
    EXPECT_EQ(Vector4f::SubtractHomogeneous({4.0f, 4.0f, 4.0f, 2.0f}, {1.0f, 1.0f, 1.0f, 1.0f}),
              Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(Vector4f::EqualsHomogeneous({2.0f, 4.0f, 6.0f, 2.0f}, {1.0f, 2.0f, 3.0f, 1.0f}));
    // The first three components are equal, but the weights make the points (1, 2, 3) and (2, 4,
    // 6).
    EXPECT_TRUE(Vector4f::NotEqualsHomogeneous({2.0f, 4.0f, 6.0f, 2.0f}, {2.0f, 4.0f, 6.0f, 1.0f}));

    EXPECT_EQ(Vector3f::FromHomogeneous({2.0f, 4.0f, 6.0f, 0.0f}), Vector3f(2.0f, 4.0f, 6.0f));
    EXPECT_EQ(Vector3f::FromVector4({2.0f, 4.0f, 6.0f, 2.0f}), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(Math::CrossHomogeneous({2.0f, 0.0f, 0.0f, 2.0f}, {0.0f, 1.0f, 0.0f, 0.0f}), Math::UnitZ());
    // Dividing by the weight gives (3, 4, 0), of length 5; the weight does not count as a fourth
    // component.
    EXPECT_FLOAT_EQ(Vector4f(6.0f, 8.0f, 0.0f, 2.0f).Length(), 5.0f);
    // Division leaves the weight alone.
    EXPECT_EQ((Vector4f(2.0f, 4.0f, 8.0f, 3.0f) / 2.0f), Vector4f(1.0f, 2.0f, 4.0f, 3.0f));
}

TEST(Vector4f, ComparisonIsExactAndNaNIsNeverEqual)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Vector4f(1, 2, 3, 4), Vector4f(1, 2, 3, 4));
    // A single float step in one component is enough to make vectors unequal.
    EXPECT_NE(Vector4f(1, 2, 3, 4), Vector4f(1, 2, 3, std::nextafter(4.0f, 5.0f)));
    const Vector4f withNaN(1, 2, nan, 4);
    EXPECT_NE(withNaN, withNaN);
}

TEST(MathSwapBytes, ArrayFormsSwapEachComponentAndRefuseShortBuffers)
{
    // Two three-vectors 16 bytes apart: the fourth float of each slot is not touched.
    std::array<float, 8> slots = {1.0f, 2.0f, 3.0f, 99.0f, 4.0f, 5.0f, 6.0f, 99.0f};
    std::array<std::byte, 32> bytes;
    std::memcpy(bytes.data(), slots.data(), bytes.size());
    // The last vector needs only its own 12 bytes, not its padding: 16 + 12 = 28 bytes for two. At
    // 27 the call is refused.
    ASSERT_TRUE(Vector3f::SwapBytes(std::span(bytes).first(28), 2));
    std::array<float, 8> swapped;
    std::memcpy(swapped.data(), bytes.data(), bytes.size());
    for (size_t i = 0; i < slots.size(); ++i)
    {
        const bool untouched = i % 4 == 3;
        // Bit patterns are compared, not floats, since a swapped value is an arbitrary number;
        // 1.0f, for example, becomes a tiny denormal.
        const uint32_t expected = untouched ? std::bit_cast<uint32_t>(slots[i])
                                            : __builtin_bswap32(std::bit_cast<uint32_t>(slots[i]));
        EXPECT_EQ(std::bit_cast<uint32_t>(swapped[i]), expected) << i;
    }
    EXPECT_FALSE(Vector3f::SwapBytes(std::span(bytes).first(27), 2));
    EXPECT_FALSE(Vector4f::SwapBytes(std::span(bytes).first(31), 2));
    // One matrix needs 64 bytes and the buffer has 32.
    EXPECT_FALSE(Math::Matrix4x4f::SwapBytes(std::span(bytes), 1));
    EXPECT_TRUE(Vector3f::SwapBytes({}, 0));

    Vector4f v(1.0f, 2.0f, 3.0f, 4.0f);
    v.SwapBytes();
    EXPECT_EQ(std::bit_cast<uint32_t>(v.w), __builtin_bswap32(std::bit_cast<uint32_t>(4.0f)));
    // Swapping twice must restore the original value.
    v.SwapBytes();
    EXPECT_EQ(v, Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
}

TEST(MathStream, WritesBracketedVectorsAndReadsComponentsInOrder)
{
    std::ostringstream out;
    out << Vector3f(1.5f, -2.0f, 0.25f);
    EXPECT_EQ(out.str(), "[1.5 -2 0.25]");
    std::wostringstream wide;
    wide << Vector3f(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(wide.str(), L"[1 2 3]");

    // One stream feeds all the reads below, each going on where the last one stopped: four floats,
    // four integers, and then a request for two floats with one left.
    std::wistringstream in(L"1.5 -2 3e2 0.25 7 8 9 10 5.5");
    Vector4f v;
    in >> v;
    EXPECT_EQ(v, Vector4f(1.5f, -2.0f, 300.0f, 0.25f));
    int32_t ints[4];
    Math::ReadComponents(in, ints, 4);
    // Checked before the last read, because a stream that has failed stays failed and would hide
    // which read caused it.
    EXPECT_TRUE(in);
    EXPECT_EQ(ints[3], 10);
    float two[2];
    Math::ReadComponents(in, two, 2);
    EXPECT_FALSE(in);  // only one float left
}
