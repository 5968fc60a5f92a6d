// The engine string's conversions: numbers to and from text, UTF-8, byte widening, wide
// streams; and the buffer allocator and character classification that the string code shares.

#include "base/text/StringBuffer.h"
#include "base/text/YDString.h"

#include "base/log/Log.h"
#include "base/memory/YDStringAlloc.h"

#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <locale.h>
#include <new>
#include <sstream>
#include <string>

namespace YDBase
{
namespace TextDetail
{
// Text buffers come from the Strings pool, whose preformed blocks serve the common short texts;
// the pool falls back to the Main Pool for what it cannot hold.
void* AllocateTextBytes(size_t bytes)
{
    void* buffer = YDSTRINGALLOC<char>::TryAllocate(bytes);
    if (!buffer)
        YDPrivate::OutOfMemory(bytes);
    return buffer;
}

void FreeTextBuffer(void* buffer) noexcept
{
    YDSTRINGALLOC<char>().deallocate(static_cast<char*>(buffer), 0);
}

void LengthOverflow()
{
    QM_LOG(Error, u"YDString: a text would exceed the longest length of 0x7FFFFFFE characters");
    std::abort();
}

bool IsLetterOrDigit(char16_t c)
{
    if (c < 0x80)
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    // A fixed table of the letter and digit blocks of the scripts the game's texts use: the answer
    // must not depend on which locales the machine has installed (the process never sets one).
    struct Range
    {
        char16_t first;
        char16_t last;
    };
    static constexpr Range kLettersAndDigits[] = {
        {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA}, {0x00C0, 0x00D6}, {0x00D8, 0x00F6},
        {0x00F8, 0x02C1}, {0x0386, 0x0386}, {0x0388, 0x03F5}, {0x03F7, 0x0481}, {0x048A, 0x052F},
        {0x0531, 0x0556}, {0x0561, 0x0587}, {0x05D0, 0x05EA}, {0x0620, 0x064A}, {0x0660, 0x0669},
        {0x06F0, 0x06F9}, {0x0904, 0x0939}, {0x0966, 0x096F}, {0x0E01, 0x0E30}, {0x0E50, 0x0E59},
        {0x10A0, 0x10FF}, {0x1100, 0x11FF}, {0x1E00, 0x1FBC}, {0x3041, 0x3096}, {0x30A1, 0x30FA},
        {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFF10, 0xFF19},
        {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A},
    };
    for (const Range& range : kLettersAndDigits)
    {
        if (c < range.first)
            return false;
        if (c <= range.last)
            return true;
    }
    return false;
}
}

using size_type = YDString::size_type;

namespace
{
// Number-to-text conversions format into 32 characters, at most 31 of text.
YDString FormatNumber(const char16_t* format, const FormatArg& arg)
{
    char16_t buffer[32];
    const int n = FormatWide(buffer, 32, format ? format : u"", &arg, 1);
    if (n < 0)
        return YDString();
    return YDString(buffer, size_type(n < 31 ? n : 31));
}

// Decimal text of a 32-bit value, written backwards into the end of `end`'s buffer.
char16_t* DecimalText(char16_t* end, uint32_t magnitude, bool negative)
{
    char16_t* p = end;
    do
    {
        *--p = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        *--p = u'-';
    return p;
}

void AppendDecimal(YDString& s, uint32_t magnitude, bool negative)
{
    char16_t buffer[12];
    char16_t* end = buffer + 12;
    char16_t* begin = DecimalText(end, magnitude, negative);
    s.append(begin, size_type(end - begin));
}

inline uint32_t Magnitude(int value)
{
    return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

inline bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The C library's integer parse (strtol, strtoul, _wcstoui64) with base 0: white space, an
// optional sign, a prefix choosing the base, then digits up to the first that does not fit.
// `overflow` is set when the magnitude does not fit in `limit`.
uint64_t ParseMagnitude(const char16_t* p, uint64_t limit, bool& negative, bool& overflow)
{
    negative = false;
    overflow = false;
    while (IsSpace(*p))
        ++p;
    if (*p == u'+' || *p == u'-')
        negative = *p++ == u'-';
    unsigned base = 10;
    if (p[0] == u'0')
    {
        if ((p[1] == u'x' || p[1] == u'X') &&
            ((p[2] >= u'0' && p[2] <= u'9') || (p[2] >= u'a' && p[2] <= u'f') || (p[2] >= u'A' && p[2] <= u'F')))
        {
            base = 16;
            p += 2;
        }
        else
            base = 8;
    }
    uint64_t value = 0;
    for (;; ++p)
    {
        unsigned digit;
        if (*p >= u'0' && *p <= u'9')
            digit = unsigned(*p - u'0');
        else if (*p >= u'a' && *p <= u'z')
            digit = unsigned(*p - u'a') + 10;
        else if (*p >= u'A' && *p <= u'Z')
            digit = unsigned(*p - u'A') + 10;
        else
            break;
        if (digit >= base)
            break;
        if (value > (limit - digit) / base)
            overflow = true;
        else
            value = value * base + digit;
    }
    return value;
}

// UTF-16 to UTF-32 for the wide streams.
std::wstring ToWide(const char16_t* text, size_type n)
{
    std::wstring out;
    out.reserve(n);
    for (size_type i = 0; i < n; ++i)
    {
        const char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            out.push_back(wchar_t(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
            ++i;
        }
        else
            out.push_back(wchar_t(c));
    }
    return out;
}

YDString FromWide(const std::wstring& text)
{
    YDString out;
    out.reserve(size_type(text.size()));
    for (wchar_t w : text)
    {
        const uint32_t c = static_cast<uint32_t>(w);
        if (c >= 0x10000 && c <= 0x10FFFF)
        {
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        else
            out.push_back(c > 0x10FFFF ? char16_t(0xFFFD) : char16_t(c));
    }
    return out;
}
}

// --- Numbers to text ---

YDString::YDString(int value, const char16_t* format)
{
    *this = FormatNumber(format, FormatArg(value));
}

YDString::YDString(unsigned value, const char16_t* format)
{
    *this = FormatNumber(format, FormatArg(value));
}

YDString::YDString(float value, const char16_t* format)
{
    *this = FormatNumber(format, FormatArg(value));
}

YDString::YDString(double value, const char16_t* format)
{
    *this = FormatNumber(format, FormatArg(value));
}

void YDString::AssignInt(int value)
{
    clear();
    AppendDecimal(*this, Magnitude(value), value < 0);
}

void YDString::AssignFloat(float value)
{
    *this = FormatNumber(u"%f", FormatArg(value));
}

void YDString::AppendInt(int value)
{
    AppendDecimal(*this, Magnitude(value), value < 0);
}

void YDString::AppendUnsigned(unsigned value)
{
    AppendDecimal(*this, value, false);
}

// --- Text to numbers ---

int32_t YDString::ToInt() const noexcept
{
    bool negative;
    bool overflow;
    // One more than INT32_MAX so that INT32_MIN parses.
    const uint64_t magnitude = ParseMagnitude(c_str(), 0x80000000u, negative, overflow);
    if (negative)
        return (overflow || magnitude > 0x80000000u) ? INT32_MIN : static_cast<int32_t>(0 - magnitude);
    return (overflow || magnitude > 0x7FFFFFFFu) ? INT32_MAX : static_cast<int32_t>(magnitude);
}

uint32_t YDString::ToUnsigned() const noexcept
{
    bool negative;
    bool overflow;
    const uint64_t magnitude = ParseMagnitude(c_str(), 0xFFFFFFFFu, negative, overflow);
    if (overflow)
        return 0xFFFFFFFFu;
    return negative ? 0u - static_cast<uint32_t>(magnitude) : static_cast<uint32_t>(magnitude);
}

uint64_t YDString::ToUInt64() const noexcept
{
    bool negative;
    bool overflow;
    const uint64_t magnitude = ParseMagnitude(c_str(), UINT64_MAX, negative, overflow);
    if (overflow)
        return UINT64_MAX;
    return negative ? 0 - magnitude : magnitude;
}

float YDString::ToFloat() const noexcept
{
    // strtod on a narrow copy: a number is ASCII, so the copy stops at the first character that
    // cannot be part of one.
    char buffer[128];
    size_type i = 0;
    const char16_t* p = c_str();
    while (IsSpace(*p))
        ++p;
    for (; i < sizeof(buffer) - 1 && p[i] > 0x20 && p[i] < 0x7F; ++i)
        buffer[i] = static_cast<char>(p[i]);
    buffer[i] = 0;
    return static_cast<float>(std::strtod(buffer, nullptr));
}

// --- Narrow text ---

YDStringNarrow YDString::ToNarrow() const
{
    YDStringNarrow out;
    out.SetLength(size());
    char* d = out.data();
    for (size_type i = 0; i < size(); ++i)
        d[i] = static_cast<char>(static_cast<uint8_t>((*this)[i] & 0xFF));
    return out;
}

void YDString::AssignNarrow(const char* utf8)
{
    clear();
    if (!utf8 || !*utf8)
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    // Every byte gives at most one UTF-16 unit, four bytes at most two.
    size_t n = 0;
    while (p[n])
        ++n;
    TextDetail::CheckLength(n > 0x7FFFFFFEu ? 0xFFFFFFFFu : uint32_t(n));
    reserve(size_type(n));
    char16_t* out = data();
    size_type k = 0;
    for (size_t i = 0; i < n;)
    {
        const unsigned char b = p[i];
        if (b < 0x80)
        {
            out[k++] = b;
            ++i;
            continue;
        }
        // Lead byte: sequence length and the smallest code point it may encode (no overlong forms).
        unsigned length;
        uint32_t c;
        uint32_t minimum;
        if (b >= 0xC2 && b <= 0xDF) { length = 2; c = b & 0x1F; minimum = 0x80; }
        else if (b >= 0xE0 && b <= 0xEF) { length = 3; c = b & 0x0F; minimum = 0x800; }
        else if (b >= 0xF0 && b <= 0xF4) { length = 4; c = b & 0x07; minimum = 0x10000; }
        else { length = 0; c = 0; minimum = 0; }
        // Continuation bytes that belong to the sequence; a broken sequence becomes one
        // replacement character, as the system converter does, and decoding resumes after it.
        unsigned used = 1;
        while (used < length && i + used < n && (p[i + used] & 0xC0) == 0x80)
        {
            c = (c << 6) | (p[i + used] & 0x3F);
            ++used;
        }
        if (length == 0 || used < length || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        {
            out[k++] = 0xFFFD;
            i += used;
            continue;
        }
        if (c >= 0x10000)
        {
            out[k++] = char16_t(0xD800 + ((c - 0x10000) >> 10));
            out[k++] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            out[k++] = char16_t(c);
        i += length;
    }
    m_storage.SetLengthRaw(k);
}

YDStringNarrow YDString::ToMultiByte() const
{
    YDStringNarrow out;
    if (empty())
        return out;
    out.reserve(size() > 0x7FFFFFFEu / 3 ? 0x7FFFFFFEu : size() * 3);
    const char16_t* s = c_str();
    char bytes[4];
    for (size_type i = 0; i < size(); ++i)
    {
        uint32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        uint32_t k;
        if (c < 0x80) { bytes[0] = char(c); k = 1; }
        else if (c < 0x800) { bytes[0] = char(0xC0 | (c >> 6)); bytes[1] = char(0x80 | (c & 0x3F)); k = 2; }
        else if (c < 0x10000)
        {
            bytes[0] = char(0xE0 | (c >> 12));
            bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = char(0x80 | (c & 0x3F));
            k = 3;
        }
        else
        {
            bytes[0] = char(0xF0 | (c >> 18));
            bytes[1] = char(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = char(0x80 | (c & 0x3F));
            k = 4;
        }
        out.append(bytes, k);
    }
    return out;
}

// --- Wide streams ---

std::wostream& operator<<(std::wostream& stream, const YDString& text)
{
    return stream << ToWide(text.data(), text.size());
}

std::wistream& operator>>(std::wistream& stream, YDString& text)
{
    std::wstring word;
    if (stream >> word)
        text = FromWide(word);
    else
        text.clear();
    return stream;
}

YDString CopyStreamText(const std::wostringstream& stream)
{
    return FromWide(stream.str());
}

YDString CopyStreamText(const std::wstringstream& stream)
{
    return FromWide(stream.str());
}
}
