#pragma once
// UTF-16 <-> UTF-8 conversion for the win32 layer. The engine's wide "W" calls take UTF-16; the
// Linux system takes UTF-8 names. Unpaired surrogates and malformed UTF-8 become U+FFFD, so a
// conversion never fails and never reads past its input.

#include <string>
#include <string_view>

namespace Win32
{
std::string ToUtf8(std::u16string_view text);
// Null reads as the empty text, as in the wide calls it stands behind.
std::string ToUtf8(const char16_t* text);
std::u16string FromUtf8(std::string_view text);

// ASCII-only case folding: the rule of the engine's names and of the profile files.
inline char16_t FoldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
}
inline char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
}
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
}
