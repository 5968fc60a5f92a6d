/*
 * Converts between UTF-8 and UTF-16 one code point at a time: each direction decodes a unit
 * sequence, checks it, and lets an append helper encode the result. Bad input turns into U+FFFD
 * and decoding goes on, so every call returns a text. The comparisons fold ASCII letters only.
 */
#include "platform/win32/WideText.h"

namespace Win32
{
namespace
{
// The caller passes a valid code point, since nothing is checked here. The branch fixes the
// length: U+20AC is below 0x10000 and gives the three bytes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80)
    {
        out.push_back(static_cast<char>(cp));
    }
    else if (cp < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000)
    {
        out.push_back(static_cast<char16_t>(cp));
    }
    else
    {
        // Twenty bits remain after the subtraction, ten for each surrogate. U+1F600 leaves 0xF600,
        // which gives D83D and DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 | (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    }
}
}

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        // The bound is tested before the next unit is read, so a high surrogate at the end of the
        // text falls through to the replacement below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
        {
            AppendUtf8(out, 0xFFFD);
        }
        else
        {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::string ToUtf8(const char16_t* text)
{
    return text ? ToUtf8(std::u16string_view(text)) : std::string();
}

std::u16string FromUtf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size())
    {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        // `least` is the smallest code point that needs this many bytes. It rejects overlong
        // forms: C0 80 decodes to 0, below 0x80, and yields two U+FFFD, one for each byte.
        char32_t least = 0;
        if (b < 0x80) { cp = b; }
        else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; extra = 1; least = 0x80; }
        else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; extra = 2; least = 0x800; }
        else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; extra = 3; least = 0x10000; }
        else { AppendUtf16(out, 0xFFFD); ++i; continue; }

        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        bool ok = i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k)
        {
            const unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (t & 0x3F);
        }
        // The range check is needed because a four-byte lead can encode more than 0x10FFFF.
        // Encoded surrogates are refused so that the output never holds an unpaired one.
        if (!ok || (extra && cp < least) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        {
            // One replacement per bad lead byte; the bytes after it are looked at afresh.
            AppendUtf16(out, 0xFFFD);
            ++i;
            continue;
        }
        AppendUtf16(out, cp);
        i += 1 + extra;
    }
    return out;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    // Folding never changes the length, so texts of different sizes cannot match.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}
}
