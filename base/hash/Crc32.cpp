#include "base/hash/Crc32.h"

#include <zlib.h>

#include <algorithm>
#include <bit>

namespace
{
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
    return static_cast<uint32_t>(Continue(crc32(0L, Z_NULL, 0), static_cast<const unsigned char*>(data), length));
}

uint32_t Crc32Detail::WideAtRunTime(const char16_t* text, size_t length)
{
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
