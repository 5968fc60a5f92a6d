#include "base/math/HalfFloat.h"

#include <cstring>

namespace Math
{
uint16_t FloatToHalf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF) - 112;
    uint32_t mantissa = (bits >> 13) & 0x3FFu;
    const bool roundUp = (bits & 0x1000u) != 0;
    // Zero and values too small for the range keep only their mantissa bits.
    if (exponent < 0)
        exponent = 0;
    if (exponent > 31)
        exponent = 31;
    if (roundUp)
    {
        if (mantissa == 0x3FFu)
        {
            if (exponent < 31)
            {
                mantissa = 0;
                ++exponent;
            }
        }
        else
        {
            ++mantissa;
        }
    }
    return static_cast<uint16_t>(sign | static_cast<uint32_t>(exponent) << 10 | mantissa);
}

void FloatToHalfArray(uint16_t* out, const float* in, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = FloatToHalf(in[i]);
}
}
