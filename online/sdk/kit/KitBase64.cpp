#include "online/sdk/kit/KitBase.h"

namespace
{
constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of every byte: -1 for the ones outside the alphabet (everything below '+' or above
// 'z' among them).
struct Base64Values
{
    int8_t value[256];
    constexpr Base64Values() : value()
    {
        for (int8_t& v : value)
            v = -1;
        for (int i = 0; i < 64; ++i)
            value[static_cast<uint8_t>(Base64Alphabet[i])] = static_cast<int8_t>(i);
    }
};
constexpr Base64Values Base64Table;

int Base64Value(char c)
{
    return Base64Table.value[static_cast<uint8_t>(c)];
}
}

void KitBase64Encode(int32_t length, const void* data, char* output)
{
    if (!output)
        return;
    const auto* in = static_cast<const uint8_t*>(data);
    int32_t i = 0;
    for (; i + 2 < length; i += 3)
    {
        const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        *output++ = Base64Alphabet[(v >> 18) & 63];
        *output++ = Base64Alphabet[(v >> 12) & 63];
        *output++ = Base64Alphabet[(v >> 6) & 63];
        *output++ = Base64Alphabet[v & 63];
    }
    if (i < length)
    {
        const bool two = i + 1 < length;
        const uint32_t v = (uint32_t(in[i]) << 16) | (two ? uint32_t(in[i + 1]) << 8 : 0);
        *output++ = Base64Alphabet[(v >> 18) & 63];
        *output++ = Base64Alphabet[(v >> 12) & 63];
        *output++ = two ? Base64Alphabet[(v >> 6) & 63] : '=';
        *output++ = '=';
    }
    *output = 0;
}

int32_t KitBase64Decode(int32_t length, const char* text, void* output)
{
    if (length < 0 || length % 4 != 0 || (length > 0 && (!text || !output)))
        return 0;
    auto* out = static_cast<uint8_t*>(output);
    for (int32_t i = 0; i < length; i += 4)
    {
        const int a = Base64Value(text[i]);
        const int b = Base64Value(text[i + 1]);
        if (a < 0 || b < 0)
            return 0;
        const int c = Base64Value(text[i + 2]);
        const int d = Base64Value(text[i + 3]);
        if ((c | d) >= 0)
        {
            out[0] = static_cast<uint8_t>((a << 2) | (b >> 4));
            out[1] = static_cast<uint8_t>((b << 4) | (c >> 2));
            out[2] = static_cast<uint8_t>((c << 6) | d);
            out += 3;
            continue;
        }
        const bool last = i + 4 == length;
        if (text[i + 2] == '=' && text[i + 3] == '=')
        {
            if (!last)
                return 0;
            *out = static_cast<uint8_t>((a << 2) | (b >> 4));
            return 1;
        }
        if (c < 0)
            return 0;
        if (text[i + 3] == '=')
        {
            if (!last)
                return 0;
            out[0] = static_cast<uint8_t>((a << 2) | (b >> 4));
            out[1] = static_cast<uint8_t>((b << 4) | (c >> 2));
            return 1;
        }
        return 0;
    }
    return 1;
}
