#pragma once
// Base64 with the RFC 4648 alphabet and '=' padding, the one codec of the engine: the sealed login
// token in the options file and the network kit's texts both use it.

#include <cstddef>
#include <cstdint>

namespace YDBase
{
// 4 * ceil(length / 3).
constexpr size_t Base64EncodedSize(size_t length)
{
    return (length + 2) / 3 * 4;
}

// Writes Base64EncodedSize(length) characters, without a terminator.
void Base64Encode(const uint8_t* data, size_t length, char* output);

// Strict: whole groups of four, padding only in the last group ("x===" is refused). The output
// needs length / 4 * 3 bytes; written is the number of bytes decoded. False, with written
// undefined, for any other text.
bool Base64Decode(const char* text, size_t length, uint8_t* output, size_t& written);
}
