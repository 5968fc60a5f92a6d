#pragma once
// Whether bytes read from a text file are text: well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF) with no NUL and no control character but tab, CR and LF. A
// reader that takes any bytes can tell a damaged file (cut inside a character, bytes flipped) from
// a sound one by it; a NUL would also cut a value where it is later used as a C string.

#include <cstddef>
#include <string>
#include <string_view>

namespace YDBase
{
inline bool IsUtf8Text(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();)
    {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80)
        {
            if (c < 0x20 && c != '\t' && c != '\r' && c != '\n')
                return false;
            ++i;
            continue;
        }
        const size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > bytes.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // Overlong three- and four-byte forms, surrogates, and code points past U+10FFFF.
        if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
            (c == 0xF4 && second > 0x8F))
            return false;
        i += length;
    }
    return true;
}

// The bytes to hand to TinyXML: the text up to its first NUL (where an XML text ends), then eight
// NULs. The parser steps over a UTF-8 character by the length its lead byte claims, also when a
// NUL cuts the character short, and so reads past the end of a text that stops inside one; the
// padding keeps every such step inside the bytes it was given.
inline std::string XmlParserText(std::string_view bytes)
{
    std::string text(bytes.substr(0, bytes.find('\0')));
    text.append(8, '\0');
    return text;
}
}
