/*
 * Checks conversion from floating point to a 32-bit integer with a defined result for every input
 * tested, where a plain cast would be undefined behaviour for NaN or values out of range. Such
 * inputs give the smallest integer, which is also the right answer for -2147483648, so the result
 * alone does not reveal an error.
 */
#include "base/math/Truncate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr int32_t IntMin = std::numeric_limits<int32_t>::min();

TEST(TruncateToInt, TruncatesTowardZeroInsideTheRange)
{
    struct Case
    {
        double in;
        int32_t out;
    };
    const Case cases[] = {
        {0.0, 0},        {-0.0, 0},           {0.9, 0},           {-0.9, 0},
        {2.5, 2},        {-2.5, -2},          {2147483647.0, 2147483647},
        {2147483647.9, 2147483647},           {-2147483648.0, IntMin},
        {-2147483648.9, IntMin},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Math::TruncateToInt(c.in), c.out) << c.in;
    EXPECT_EQ(Math::TruncateToInt(1.5f), 1);
    EXPECT_EQ(Math::TruncateToInt(-1.5f), -1);
}

TEST(TruncateToInt, NaNAndOutOfRangeGiveIntMin)
{
    // The two finite values next to the limits fail, while 2147483647.9 and -2147483648.9 above
    // still truncate into range.
    const double cases[] = {std::nan(""), -std::nan(""), 2147483648.0, -2147483649.0, 1e30, -1e30,
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const double c : cases)
        EXPECT_EQ(Math::TruncateToInt(c), IntMin) << c;
    EXPECT_EQ(Math::TruncateToInt(std::numeric_limits<float>::quiet_NaN()), IntMin);
    EXPECT_EQ(Math::TruncateToInt(3e9f), IntMin);
}
}
