/*
 * Converts bytes to Base64 text and back, three bytes to four characters at a time. The encoder
 * indexes the alphabet by six-bit values and the decoder uses a reverse table computed from that
 * same alphabet, so the two cannot disagree. Neither direction allocates; the caller sizes the
 * output beforehand.
 */
#include "base/text/Base64.h"

namespace
{
constexpr char Base64CodecAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of every byte: -1 for the ones outside the alphabet.
struct Base64CodecValues
{
    int8_t value[256];
    constexpr Base64CodecValues() : value()
    {
        for (int8_t& v : value)
            v = -1;
        for (int i = 0; i < 64; ++i)
            value[static_cast<uint8_t>(Base64CodecAlphabet[i])] = static_cast<int8_t>(i);
    }
};
constexpr Base64CodecValues Base64CodecTable;

int Base64CodecValue(char c)
{
    // The cast matters where char is signed: a byte above 0x7F would otherwise give a negative
    // index.
    return Base64CodecTable.value[static_cast<uint8_t>(c)];
}
}

namespace YDBase
{
void Base64Encode(const uint8_t* in, size_t length, char* output)
{
    size_t i = 0;
    // The bound is not written as length - 2, which would wrap around for a length of 0 or 1.
    for (; i + 2 < length; i += 3)
    {
        const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        *output++ = Base64CodecAlphabet[(v >> 18) & 63];
        *output++ = Base64CodecAlphabet[(v >> 12) & 63];
        *output++ = Base64CodecAlphabet[(v >> 6) & 63];
        *output++ = Base64CodecAlphabet[v & 63];
    }
    if (i < length)
    {
        // One or two bytes remain. The single byte 0x41 gives v = 0x410000, whose top two sextets
        // are both 16, hence "QQ==".
        const bool two = i + 1 < length;
        const uint32_t v = (uint32_t(in[i]) << 16) | (two ? uint32_t(in[i + 1]) << 8 : 0);
        *output++ = Base64CodecAlphabet[(v >> 18) & 63];
        *output++ = Base64CodecAlphabet[(v >> 12) & 63];
        *output++ = two ? Base64CodecAlphabet[(v >> 6) & 63] : '=';
        *output++ = '=';
    }
}

bool Base64Decode(const char* text, size_t length, uint8_t* output, size_t& written)
{
    written = 0;
    if (length % 4 != 0)
        return false;
    uint8_t* out = output;
    for (size_t i = 0; i < length; i += 4)
    {
        const int a = Base64CodecValue(text[i]);
        const int b = Base64CodecValue(text[i + 1]);
        if (a < 0 || b < 0)
            return false;
        const int c = Base64CodecValue(text[i + 2]);
        const int d = Base64CodecValue(text[i + 3]);
        // Characters outside the alphabet, '=' among them, are -1, so the OR is negative when
        // either one is.
        if ((c | d) >= 0)
        {
            out[0] = static_cast<uint8_t>((a << 2) | (b >> 4));
            out[1] = static_cast<uint8_t>((b << 4) | (c >> 2));
            out[2] = static_cast<uint8_t>((c << 6) | d);
            out += 3;
            continue;
        }
        if (i + 4 != length)
            return false;
        if (text[i + 2] == '=' && text[i + 3] == '=')
        {
            *out++ = static_cast<uint8_t>((a << 2) | (b >> 4));
            break;
        }
        // A single '=' at the end is the last legal case: "QUI=" gives 16, 20 and 8, which yield
        // 0x41 and 0x42.
        if (c < 0 || text[i + 3] != '=')
            return false;
        out[0] = static_cast<uint8_t>((a << 2) | (b >> 4));
        out[1] = static_cast<uint8_t>((b << 4) | (c >> 2));
        out += 2;
    }
    written = static_cast<size_t>(out - output);
    return true;
}
}
