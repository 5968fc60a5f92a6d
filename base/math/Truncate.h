#pragma once
// Float to 32-bit integer conversion with truncation toward zero, defined for every input. A plain
// C++ cast is undefined for NaN and for values outside the int range; the original 32-bit platform
// turned those into the "integer indefinite" value INT_MIN, and scripts and saved data were made
// against that behaviour, so every such conversion in the engine goes through here.

#include <cstdint>
#include <limits>

namespace Math
{
constexpr int32_t TruncateToInt(double value)
{
    // Written so that NaN fails the range test: every comparison with NaN is false.
    if (value > -2147483649.0 && value < 2147483648.0)
        return static_cast<int32_t>(value);
    return std::numeric_limits<int32_t>::min();
}

constexpr int32_t TruncateToInt(float value)
{
    return TruncateToInt(static_cast<double>(value));
}

// The same in 64 bits: INT64_MIN for NaN and for values outside the range.
constexpr int64_t TruncateToInt64(double value)
{
    if (value >= -9223372036854775808.0 && value < 9223372036854775808.0)
        return static_cast<int64_t>(value);
    return std::numeric_limits<int64_t>::min();
}
}
