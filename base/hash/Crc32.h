#pragma once
// The standard CRC-32 (reflected polynomial 0xEDB88320, register starting at 0xFFFFFFFF and
// complemented at the end; the checksum of zlib and IEEE 802.3). It is the engine's name hash:
// message names, attribute names, rule-table column names and resource names are all keyed by it,
// so its values are part of the data and must never change.
//
// Crc32 and Crc32Wide do not fold case; Crc32WideFolded gives the key of a case-blind name without
// a lower-cased copy.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

// CRC-32 of `length` bytes; 0 for an empty input.
uint32_t Crc32(const void* data, size_t length);

namespace Crc32Detail
{
// zlib's table-driven code, for hashes taken while the program runs.
uint32_t WideAtRunTime(const char16_t* text, size_t length);
// The same over the text with A-Z taken as a-z.
uint32_t WideFoldedAtRunTime(const char16_t* text, size_t length);

constexpr char16_t FoldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Bit by bit: slow, but usable by the compiler, so that a rules column or member name known in
// the source is hashed once, while the program is built.
constexpr uint32_t WideAtCompileTime(const char16_t* text, size_t length, bool fold = false)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
    {
        const char16_t unit = fold ? FoldAscii(text[i]) : text[i];
        for (const uint32_t byte : {static_cast<uint32_t>(unit & 0xFF), static_cast<uint32_t>(unit >> 8)})
        {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}
}

// CRC-32 of the first `length` characters of a wide text taken as their UTF-16LE bytes (low byte
// first), so it equals Crc32 over the same text stored as UTF-16LE on any host. 0 for length 0.
// In a constant expression the compiler computes it: `constexpr uint32_t c = Crc32Wide(u"name");`.
constexpr uint32_t Crc32Wide(const char16_t* text, size_t length)
{
    if (!text || length == 0)
        return 0;
    if (std::is_constant_evaluated())
        return Crc32Detail::WideAtCompileTime(text, length);
    return Crc32Detail::WideAtRunTime(text, length);
}

// The same over a zero-terminated text; null counts as empty.
constexpr uint32_t Crc32Wide(const char16_t* text)
{
    if (!text)
        return 0;
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return Crc32Wide(text, length);
}

// Crc32Wide of the text with A-Z taken as a-z (other units as they are), computed without a
// lower-cased copy: the hash of a rules column name or a table name as a caller spells it.
constexpr uint32_t Crc32WideFolded(const char16_t* text, size_t length)
{
    if (!text || length == 0)
        return 0;
    if (std::is_constant_evaluated())
        return Crc32Detail::WideAtCompileTime(text, length, true);
    return Crc32Detail::WideFoldedAtRunTime(text, length);
}
