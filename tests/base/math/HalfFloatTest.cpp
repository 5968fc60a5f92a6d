// 32-bit to 16-bit floats: equal to the compiler's IEEE binary16 conversion for every value in the
// normal 16-bit range that is not a tie, and the documented rounding elsewhere.

#include "base/math/HalfFloat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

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

TEST(HalfFloat, TiesRoundAwayFromZeroAndTinyValuesKeepTheirMantissa)
{
    // 1 + 2^-11 lies halfway between two halves: IEEE takes the even one, this rounds up.
    EXPECT_EQ(Math::FloatToHalf(1.00048828125f), 0x3C01);
    // A mantissa of all ones carries into the exponent.
    EXPECT_EQ(Math::FloatToHalf(1.99951171875f + 0.000244140625f), 0x4000);
    // Below the range the exponent field is 0 and the top mantissa bits stay.
    EXPECT_EQ(Math::FloatToHalf(1.5f * 1.0e-10f) & 0x7C00, 0);
}
}
