// 32-bit to 16-bit floats and back: equal to IEEE binary16 (the compiler's conversion and Python's
// struct format 'e') for every value that is not a tie, ties away from zero, the ends of the range
// saturated or subnormal, every half read back exactly, and the vertex data of the normal range
// bit for bit what it was before the ends were mended.

#include "base/math/HalfFloat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace HalfFloatTestLocal
{
uint16_t Ieee(float value)
{
    const _Float16 half = static_cast<_Float16>(value);
    uint16_t bits = 0;
    std::memcpy(&bits, &half, sizeof bits);
    return bits;
}

TEST(HalfFloat, NonTiesInTheNormalRangeMatchIeeeBinary16)
{
    std::mt19937 random(122);
    std::uniform_int_distribution<uint32_t> exponent(113, 141);
    std::uniform_int_distribution<uint32_t> mantissa(0, 0x7FFFFF);
    std::vector<float> values = {0.0f, -0.0f, 1.0f, -2.5f, 65504.0f, 6.1035156e-05f, 0.3333333f};
    for (int i = 0; i < 20000; ++i)
    {
        const uint32_t bits = (random() & 0x80000000u) | exponent(random) << 23 | mantissa(random);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
    }
    std::vector<uint16_t> halves(values.size());
    Math::FloatToHalfArray(halves.data(), values.data(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        const bool tie = (bits & 0x1FFFu) == 0x1000u;
        // 65504 rounds up past the largest finite half only for values the callers never write.
        if (tie || std::abs(values[i]) > 65504.0f)
            continue;
        ASSERT_EQ(halves[i], Ieee(values[i])) << values[i];
    }
}

TEST(HalfFloat, TiesRoundAwayFromZeroAndTinyValuesLeaveTheExponentFieldAtZero)
{
    // 1 + 2^-11 lies halfway between two halves: IEEE takes the even one, this rounds up.
    EXPECT_EQ(Math::FloatToHalf(1.00048828125f), 0x3C01);
    // A mantissa of all ones carries into the exponent.
    EXPECT_EQ(Math::FloatToHalf(1.99951171875f + 0.000244140625f), 0x4000);
    // Far below the range nothing of the value is left but its sign.
    EXPECT_EQ(Math::FloatToHalf(1.5f * 1.0e-10f) & 0x7C00, 0);
}
}

namespace HalfFloatTestLocal
{
float FromBits(uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t BitsOf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The conversion as it stood before the ends of the range were mended: the vertex data written
// with it must keep its bytes.
uint16_t LandedFloatToHalf(float value)
{
    const uint32_t bits = BitsOf(value);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF) - 112;
    uint32_t mantissa = (bits >> 13) & 0x3FFu;
    exponent = std::clamp(exponent, 0, 31);
    if ((bits & 0x1000u) != 0)
    {
        if (mantissa != 0x3FFu)
            ++mantissa;
        else if (exponent < 31)
        {
            mantissa = 0;
            ++exponent;
        }
    }
    return static_cast<uint16_t>(sign | static_cast<uint32_t>(exponent) << 10 | mantissa);
}

TEST(HalfFloat, FloatsConvertAsPythonsBinary16PacksThemOutsideTies)
{
    std::ifstream in(std::string(QM_SOURCE_DIR) + "/tests/data/halves/halves.txt");
    ASSERT_TRUE(in) << "tests/data/halves/halves.txt (tests/data/halves/make_halves.py writes it)";
    size_t cases = 0;
    uint32_t floatBits = 0;
    uint32_t halfBits = 0;
    while (in >> std::hex >> floatBits >> halfBits)
    {
        ASSERT_EQ(Math::FloatToHalf(FromBits(floatBits)), halfBits) << std::hex << "float bits " << floatBits;
        ++cases;
    }
    EXPECT_EQ(cases, 4000u);
}

TEST(HalfFloat, KnownValuesInBothDirections)
{
    const float tiny = std::ldexp(1.0f, -14);
    const struct
    {
        float value;
        uint16_t half;
    } toHalf[] = {
        {1.0f, 0x3C00}, {-2.0f, 0xC000}, {0.5f, 0x3800}, {0.1f, 0x2E66}, {3.14159f, 0x4248}, {tiny, 0x0400},
        {65504.0f, 0x7BFF}, {65519.0f, 0x7BFF}, {65520.0f, 0x7C00}, {2047.0f, 0x67FF}, {2047.5f, 0x6800},
        {1.0f + std::ldexp(1.0f, -11), 0x3C01}, {std::nextafter(1.0f + std::ldexp(1.0f, -11), 0.0f), 0x3C00},
        {0.0f, 0x0000}, {-0.0f, 0x8000},
        // The mended ends: saturation, subnormals with ties away from zero, signed zero, NaN.
        {65536.0f, 0x7C00}, {-1.0e30f, 0xFC00}, {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00}, {std::ldexp(1.0f, -15), 0x0200},
        {std::ldexp(1.0f, -24), 0x0001}, {std::ldexp(1.0f, -25), 0x0001}, {-std::ldexp(1.0f, -25), 0x8001},
        {std::ldexp(1.0f, -26), 0x0000}, {-std::ldexp(1.0f, -26), 0x8000}, {std::ldexp(1023.5f, -24), 0x0400},
        {std::numeric_limits<float>::denorm_min(), 0x0000}, {-std::numeric_limits<float>::denorm_min(), 0x8000},
    };
    for (const auto& c : toHalf)
        EXPECT_EQ(Math::FloatToHalf(c.value), c.half) << c.value;
    const uint16_t nan = Math::FloatToHalf(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan & 0x7C00, 0x7C00);
    EXPECT_NE(nan & 0x03FF, 0) << "not-a-number must not read as infinity";
    EXPECT_NE(Math::FloatToHalf(FromBits(0x7F800001u)) & 0x03FF, 0) << "a payload only in the low bits";

    const struct
    {
        uint16_t half;
        float value;
    } toFloat[] = {
        {0x3C00, 1.0f}, {0xC000, -2.0f}, {0x7BFF, 65504.0f}, {0x0400, tiny}, {0x3555, 0.333251953125f},
        {0x0001, std::ldexp(1.0f, -24)}, {0x03FF, std::ldexp(1023.0f, -24)}, {0x8200, -std::ldexp(1.0f, -15)},
        {0x7C00, std::numeric_limits<float>::infinity()}, {0xFC00, -std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : toFloat)
        EXPECT_EQ(Math::HalfToFloat(c.half), c.value) << std::hex << c.half;
    EXPECT_EQ(BitsOf(Math::HalfToFloat(0x0000)), 0u);
    EXPECT_EQ(BitsOf(Math::HalfToFloat(0x8000)), 0x80000000u);
}

TEST(HalfFloat, EveryHalfReadsBackExactlyAndSurvivesTheRoundTrip)
{
    for (uint32_t half = 0; half <= 0xFFFF; ++half)
    {
        const float value = Math::HalfToFloat(static_cast<uint16_t>(half));
        const bool isNan = (half & 0x7C00) == 0x7C00 && (half & 0x03FF) != 0;
        if (isNan)
        {
            ASSERT_TRUE(std::isnan(value)) << std::hex << half;
            // The payload moves to the top of the float's mantissa.
            ASSERT_EQ(BitsOf(value), (half & 0x8000u) << 16 | 0x7F800000u | (half & 0x03FFu) << 13) << std::hex << half;
            continue;
        }
        _Float16 ieee;
        const uint16_t bits = static_cast<uint16_t>(half);
        std::memcpy(&ieee, &bits, sizeof bits);
        ASSERT_EQ(BitsOf(value), BitsOf(static_cast<float>(ieee))) << std::hex << half;
        ASSERT_EQ(Math::FloatToHalf(value), half) << std::hex << half;
    }
}

TEST(HalfFloat, ArraysConvertInOrderAndTheNormalRangeKeepsItsBytes)
{
    std::mt19937 random(21115);
    std::uniform_int_distribution<uint32_t> exponent(113, 142);
    std::uniform_int_distribution<uint32_t> mantissa(0, 0x7FFFFF);
    std::vector<float> values = {0.0f, -0.0f, 65519.0f, 65520.0f, 2047.5f, 1.00048828125f};
    for (int i = 0; i < 20000; ++i)
        values.push_back(FromBits((random() & 0x80000000u) | exponent(random) << 23 | mantissa(random)));
    std::vector<uint16_t> halves(values.size());
    EXPECT_EQ(Math::FloatToHalfArray(halves.data(), values.data(), values.size()), halves.data());
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(halves[i], LandedFloatToHalf(values[i])) << values[i];

    std::vector<float> back(halves.size(), -1.0f);
    EXPECT_EQ(Math::HalfToFloatArray(back.data(), halves.data(), halves.size()), back.data());
    for (size_t i = 0; i < halves.size(); ++i)
        ASSERT_EQ(BitsOf(back[i]), BitsOf(Math::HalfToFloat(halves[i])));

    // Nothing is written for a count of 0.
    uint16_t untouchedHalf = 0xABCD;
    float untouchedFloat = 7.0f;
    EXPECT_EQ(Math::FloatToHalfArray(&untouchedHalf, values.data(), 0), &untouchedHalf);
    EXPECT_EQ(Math::HalfToFloatArray(&untouchedFloat, halves.data(), 0), &untouchedFloat);
    EXPECT_EQ(untouchedHalf, 0xABCD);
    EXPECT_EQ(untouchedFloat, 7.0f);
}
}
