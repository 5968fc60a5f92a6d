#pragma once
// Little-endian loads and stores of fixed-width values at any byte address. The file formats were
// written on a 32-bit little-endian host and their values lie at unaligned positions, so every value
// goes through these helpers instead of a cast onto the bytes; the compiler turns each into a
// single move on a little-endian host.

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace YDBase
{
// Values the byte helpers know: fixed-width integers, enums of them, float and double.
template <class T>
concept BinaryValue = (std::is_integral_v<T> || std::is_enum_v<T> || std::is_same_v<T, float> ||
                       std::is_same_v<T, double>) && !std::is_same_v<T, bool>;

// The unsigned integer of the same width, through which every value is moved.
template <class T>
using BinaryBits = std::conditional_t<sizeof(T) == 1, uint8_t,
                   std::conditional_t<sizeof(T) == 2, uint16_t,
                   std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;

constexpr uint16_t ByteSwap16(uint16_t v)
{
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}

constexpr uint32_t ByteSwap32(uint32_t v)
{
    return ((v & 0x000000FFu) << 24) | ((v & 0x0000FF00u) << 8) | ((v & 0x00FF0000u) >> 8) |
           ((v & 0xFF000000u) >> 24);
}

constexpr uint64_t ByteSwap64(uint64_t v)
{
    return (static_cast<uint64_t>(ByteSwap32(static_cast<uint32_t>(v))) << 32) |
           ByteSwap32(static_cast<uint32_t>(v >> 32));
}

template <class U>
constexpr U ByteSwap(U v)
{
    if constexpr (sizeof(U) == 1)
        return v;
    else if constexpr (sizeof(U) == 2)
        return ByteSwap16(v);
    else if constexpr (sizeof(U) == 4)
        return ByteSwap32(v);
    else
        return ByteSwap64(v);
}

// Reads a T stored little-endian at p. The caller has checked that sizeof(T) bytes lie there.
template <BinaryValue T>
inline T LoadLE(const void* p)
{
    using U = BinaryBits<T>;
    U bits;
    std::memcpy(&bits, p, sizeof(U));
    if constexpr (std::endian::native == std::endian::big)
        bits = ByteSwap(bits);
    if constexpr (std::is_enum_v<T>)
        return static_cast<T>(bits);
    else
        return std::bit_cast<T>(bits);
}

// Writes v little-endian at p. The caller has checked that sizeof(T) bytes lie there.
template <BinaryValue T>
inline void StoreLE(void* p, T v)
{
    using U = BinaryBits<T>;
    U bits;
    if constexpr (std::is_enum_v<T>)
        bits = static_cast<U>(v);
    else
        bits = std::bit_cast<U>(v);
    if constexpr (std::endian::native == std::endian::big)
        bits = ByteSwap(bits);
    std::memcpy(p, &bits, sizeof(U));
}

// Big-endian forms, for the console platforms' files.
template <BinaryValue T>
inline T LoadBE(const void* p)
{
    using U = BinaryBits<T>;
    U bits;
    std::memcpy(&bits, p, sizeof(U));
    if constexpr (std::endian::native == std::endian::little)
        bits = ByteSwap(bits);
    if constexpr (std::is_enum_v<T>)
        return static_cast<T>(bits);
    else
        return std::bit_cast<T>(bits);
}

template <BinaryValue T>
inline void StoreBE(void* p, T v)
{
    using U = BinaryBits<T>;
    U bits;
    if constexpr (std::is_enum_v<T>)
        bits = static_cast<U>(v);
    else
        bits = std::bit_cast<U>(v);
    if constexpr (std::endian::native == std::endian::little)
        bits = ByteSwap(bits);
    std::memcpy(p, &bits, sizeof(U));
}

// Reverses the bytes of the value of `width` bytes at p in place (1 leaves it alone).
inline void SwapBytesInPlace(void* p, size_t width)
{
    auto* b = static_cast<uint8_t*>(p);
    for (size_t i = 0, j = width; i + 1 < j; ++i)
    {
        --j;
        const uint8_t t = b[i];
        b[i] = b[j];
        b[j] = t;
    }
}

// A four-character code as the 32-bit value that its four bytes, in reading order, form when read
// little-endian: FourCC("GFF ") == 0x20464647.
constexpr uint32_t FourCC(const char (&code)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24);
}
}
