#pragma once
// Byte-order reversal of 32-bit components, for the platform writer that stores math values in a
// big-endian target's order.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Math
{
inline void SwapFloatBytes(float& value)
{
    value = std::bit_cast<float>(__builtin_bswap32(std::bit_cast<uint32_t>(value)));
}

// Reverses the bytes of `words` consecutive 32-bit words at `bytes` (no alignment needed).
inline void SwapWordBytes(std::byte* bytes, size_t words)
{
    for (size_t i = 0; i < words; ++i)
    {
        uint32_t w;
        std::memcpy(&w, bytes + 4 * i, 4);
        w = __builtin_bswap32(w);
        std::memcpy(bytes + 4 * i, &w, 4);
    }
}
}
