#include "world/areas/IAreaLayout.h"

float PowInt(float x, int32_t n)
{
    // |n| in unsigned arithmetic: -INT32_MIN does not fit in 32 signed bits.
    uint32_t bits = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    float result = 1.0f;
    float square = x;
    while (bits != 0)
    {
        if (bits & 1u)
            result *= square;
        square *= square;
        bits >>= 1;
    }
    return n < 0 ? 1.0f / result : result;
}
