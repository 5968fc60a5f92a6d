#include "base/hash/Crc32.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>

namespace
{
// Names are short: zlib's per-call setup costs more than its speed wins back on a few dozen bytes,
// so up to this many characters a wide text takes a table walk of its own, two characters a step.
constexpr size_t ShortWideText = 64;

// Slice-by-8 tables of the same polynomial: Crc8Tables[0] is the byte table, and each further
// table carries a byte one more step through the register.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeCrc8Tables()
{
    std::array<std::array<uint32_t, 256>, 8> tables{};
    for (uint32_t n = 0; n < 256; ++n)
    {
        uint32_t crc = n;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        tables[0][n] = crc;
    }
    for (size_t t = 1; t < 8; ++t)
        for (uint32_t n = 0; n < 256; ++n)
            tables[t][n] = (tables[t - 1][n] >> 8) ^ tables[0][tables[t - 1][n] & 0xFF];
    return tables;
}
constexpr std::array<std::array<uint32_t, 256>, 8> Crc8Tables = MakeCrc8Tables();

// A-Z as a-z without a branch: names mix the cases unpredictably.
inline uint32_t FoldedUnit(char16_t c)
{
    return static_cast<uint32_t>(c) + (static_cast<uint32_t>(c - u'A') < 26u ? 32u : 0u);
}

// The characters as UTF-16LE bytes, whatever the host's byte order; folded, A-Z as a-z. Four
// characters a step, then two, then one.
template <bool Fold>
uint32_t ShortWideCrc(const char16_t* text, size_t length)
{
    const auto& t = Crc8Tables;
    const auto unit = [text](size_t i) -> uint32_t { return Fold ? FoldedUnit(text[i]) : text[i]; };
    uint32_t crc = 0xFFFFFFFFu;
    size_t i = 0;
    for (; i + 4 <= length; i += 4)
    {
        crc ^= unit(i) | (unit(i + 1) << 16);
        const uint32_t high = unit(i + 2) | (unit(i + 3) << 16);
        crc = t[7][crc & 0xFF] ^ t[6][(crc >> 8) & 0xFF] ^ t[5][(crc >> 16) & 0xFF] ^ t[4][crc >> 24] ^
              t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
    }
    if (i + 2 <= length)
    {
        crc ^= unit(i) | (unit(i + 1) << 16);
        crc = t[3][crc & 0xFF] ^ t[2][(crc >> 8) & 0xFF] ^ t[1][(crc >> 16) & 0xFF] ^ t[0][crc >> 24];
        i += 2;
    }
    if (i < length)
    {
        crc ^= unit(i);
        crc = (crc >> 16) ^ t[1][crc & 0xFF] ^ t[0][(crc >> 8) & 0xFF];
    }
    return ~crc;
}

// The same walk over bytes, eight a step, then one at a time: the names the interface and the
// resources hash are a few dozen bytes, where zlib's per-call setup is most of its cost.
uint32_t ShortByteCrc(const unsigned char* bytes, size_t length)
{
    const auto& t = Crc8Tables;
    // Little-endian words built from the bytes, whatever the host's byte order.
    const auto word = [bytes](size_t i) -> uint32_t {
        return uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 |
               uint32_t(bytes[i + 3]) << 24;
    };
    uint32_t crc = 0xFFFFFFFFu;
    size_t i = 0;
    for (; i + 8 <= length; i += 8)
    {
        crc ^= word(i);
        const uint32_t high = word(i + 4);
        crc = t[7][crc & 0xFF] ^ t[6][(crc >> 8) & 0xFF] ^ t[5][(crc >> 16) & 0xFF] ^ t[4][crc >> 24] ^
              t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
    }
    for (; i < length; ++i)
        crc = (crc >> 8) ^ t[0][(crc ^ bytes[i]) & 0xFF];
    return ~crc;
}

// zlib takes 32-bit lengths; longer inputs go through in slices.
constexpr size_t MaxSlice = size_t(1) << 30;

uLong Continue(uLong crc, const unsigned char* bytes, size_t length)
{
    while (length > 0)
    {
        const size_t slice = std::min(length, MaxSlice);
        crc = crc32(crc, bytes, static_cast<uInt>(slice));
        bytes += slice;
        length -= slice;
    }
    return crc;
}
}

uint32_t Crc32(const void* data, size_t length)
{
    if (!data || length == 0)
        return 0;
    if (length <= ShortWideText * 2)
        return ShortByteCrc(static_cast<const unsigned char*>(data), length);
    return static_cast<uint32_t>(Continue(crc32(0L, Z_NULL, 0), static_cast<const unsigned char*>(data), length));
}

uint32_t Crc32Detail::WideAtRunTime(const char16_t* text, size_t length)
{
    if (length <= ShortWideText)
        return ShortWideCrc<false>(text, length);
    uLong crc = crc32(0L, Z_NULL, 0);
    if constexpr (std::endian::native == std::endian::little)
    {
        crc = Continue(crc, reinterpret_cast<const unsigned char*>(text), length * sizeof(char16_t));
    }
    else
    {
        unsigned char buffer[512];
        while (length > 0)
        {
            const size_t chunk = std::min(length, sizeof(buffer) / 2);
            for (size_t i = 0; i < chunk; ++i)
            {
                buffer[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
                buffer[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
            }
            crc = Continue(crc, buffer, chunk * 2);
            text += chunk;
            length -= chunk;
        }
    }
    return static_cast<uint32_t>(crc);
}

uint32_t Crc32Detail::WideFoldedAtRunTime(const char16_t* text, size_t length)
{
    // Folded names are short: the table walk serves at any length.
    return ShortWideCrc<true>(text, length);
}
