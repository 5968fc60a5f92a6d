#include "base/math/HalfFloat.h"

#include <cstring>

namespace Math
{
namespace
{
constexpr uint32_t kHalfInfinity = 0x7C00u;
constexpr uint32_t kHalfQuietBit = 0x0200u;
constexpr uint32_t kFloatExponentMask = 0xFFu;
// Float exponent fields: 113 is 2^-14, the smallest normal half; 143 is 2^16.
constexpr int32_t kFirstNormalExponent = 113;
constexpr int32_t kFirstOverflowExponent = 143;
}

uint16_t FloatToHalf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const int32_t floatExponent = static_cast<int32_t>((bits >> 23) & kFloatExponentMask);
    const uint32_t floatMantissa = bits & 0x7FFFFFu;
    if (floatExponent == static_cast<int32_t>(kFloatExponentMask))
    {
        // Infinity stays infinity; not-a-number keeps its top payload bits and is made quiet so
        // that no payload reads as infinity.
        if (floatMantissa == 0)
            return static_cast<uint16_t>(sign | kHalfInfinity);
        return static_cast<uint16_t>(sign | kHalfInfinity | kHalfQuietBit | floatMantissa >> 13);
    }
    if (floatExponent >= kFirstOverflowExponent)
        return static_cast<uint16_t>(sign | kHalfInfinity);
    if (floatExponent < kFirstNormalExponent)
    {
        // The value in units of 2^-24, the smallest subnormal half, is the full 24-bit mantissa
        // shifted right by 126 - exponent; below half a unit nothing is left.
        const uint32_t shift = static_cast<uint32_t>(126 - floatExponent);
        if (floatExponent == 0 || shift > 24)
            return static_cast<uint16_t>(sign);
        const uint32_t full = floatMantissa | 0x800000u;
        const uint32_t units = (full >> shift) + ((full >> (shift - 1)) & 1u);
        return static_cast<uint16_t>(sign | units);
    }
    // The round bit is added to exponent and mantissa together: a carry out of a mantissa of all
    // ones raises the exponent (to infinity from the largest finite exponent) without a branch.
    const uint32_t magnitude =
        (static_cast<uint32_t>(floatExponent - 112) << 10 | floatMantissa >> 13) + ((bits >> 12) & 1u);
    return static_cast<uint16_t>(sign | magnitude);
}

float HalfToFloat(uint16_t half)
{
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits = sign;
    if (exponent == 0x1Fu)
    {
        bits |= 0x7F800000u | mantissa << 13;
    }
    else if (exponent != 0)
    {
        bits |= (exponent + 112) << 23 | mantissa << 13;
    }
    else if (mantissa != 0)
    {
        // A subnormal, mantissa x 2^-24: normalised so that its top bit becomes the implicit one.
        uint32_t floatExponent = 113;
        while ((mantissa & 0x400u) == 0)
        {
            mantissa <<= 1;
            --floatExponent;
        }
        bits |= floatExponent << 23 | (mantissa & 0x3FFu) << 13;
    }
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint16_t* FloatToHalfArray(uint16_t* out, const float* in, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = FloatToHalf(in[i]);
    return out;
}

float* HalfToFloatArray(float* out, const uint16_t* in, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = HalfToFloat(in[i]);
    return out;
}
}
