/*
 * Converts attribute values to text and back, and member indices likewise. The WriteText overloads
 * replace the whole output string, with numbers going through to_chars and a widening step. The
 * numeric ReadText overloads scan into a temporary and report failure without touching the
 * caller's value, which lets Attribute::FromString ignore text that does not parse.
 * ParseMemberIndex has no failure result: it reads as far as it can and gives 0 when it finds no
 * digits.
 */
#include "messages/smartdata/AttributeText.h"

#include "base/text/NumberScanner.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace SmartData
{
namespace
{
bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// Gives the index of the first non-blank character, or the length when the text is empty or all
// blank, so callers may use it as an offset without a further check.
size_t SkipBlanks(const YDBase::YDString& text)
{
    size_t at = 0;
    while (at < text.Length() && IsBlank(text[at]))
        ++at;
    return at;
}

template <class T>
bool ScanInto(const YDBase::YDString& text, T& value)
{
    const size_t at = SkipBlanks(text);
    // Scanned apart from the caller's value, which is written only after the scan succeeds.
    T scanned{};
    if (YDBase::ScanDecimal(text.c_str() + at, text.Length() - at, scanned).result != YDBase::NumberScanResult::Ok)
        return false;
    value = scanned;
    return true;
}

// to_chars writes ASCII; widening it is exact.
void AssignAscii(const char* first, const char* last, YDBase::YDString& out)
{
    // Larger than the 32 and 48 character buffers of the callers, so the bound in the loop does
    // not cut a number short.
    char16_t wide[64];
    size_t n = 0;
    for (const char* p = first; p != last && n < std::size(wide); ++p)
        wide[n++] = static_cast<char16_t>(static_cast<unsigned char>(*p));
    out.assign(wide, n);
}

template <class T>
void WriteNumber(T value, YDBase::YDString& out)
{
    // The longest 64-bit number, with its sign, takes 20 characters. to_chars adds no terminator,
    // so the end comes from result.ptr.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    AssignAscii(buffer, result.ptr, out);
}
}

void WriteText(int16_t value, YDBase::YDString& out) { WriteNumber(value, out); }
void WriteText(uint16_t value, YDBase::YDString& out) { WriteNumber(value, out); }
void WriteText(int32_t value, YDBase::YDString& out) { WriteNumber(value, out); }
void WriteText(uint32_t value, YDBase::YDString& out) { WriteNumber(value, out); }
void WriteText(uint8_t value, YDBase::YDString& out) { WriteNumber(static_cast<uint32_t>(value), out); }
void WriteText(bool value, YDBase::YDString& out) { out = value ? u"1" : u"0"; }

void WriteText(float value, YDBase::YDString& out)
{
    char buffer[48];
    // Six significant digits, trailing zeros dropped: 0.5 gives "0.5" and 1234567 gives
    // "1.23457e+06". A float may therefore come back slightly changed when its text is read again.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    AssignAscii(buffer, result.ptr, out);
}

void WriteText(const YDBase::YDString& value, YDBase::YDString& out)
{
    // The caller may pass the value itself as the output, in which case the text is already in
    // place.
    if (&value != &out)
        out = value;
}

void WriteText(const TlkString& value, YDBase::YDString& out)
{
    out = value.GetText();
}

void WritePointerText(const void* value, YDBase::YDString& out)
{
    WriteNumber(static_cast<int64_t>(reinterpret_cast<intptr_t>(value)), out);
}

bool ReadText(const YDBase::YDString& text, int16_t& value) { return ScanInto(text, value); }
bool ReadText(const YDBase::YDString& text, uint16_t& value) { return ScanInto(text, value); }
bool ReadText(const YDBase::YDString& text, int32_t& value) { return ScanInto(text, value); }
bool ReadText(const YDBase::YDString& text, uint32_t& value) { return ScanInto(text, value); }
bool ReadText(const YDBase::YDString& text, float& value) { return ScanInto(text, value); }

bool ReadText(const YDBase::YDString& text, uint8_t& value)
{
    // Scanned in a wider type so that the range can be checked before narrowing: 256 is refused
    // and does not wrap to 0.
    int32_t scanned = 0;
    if (!ScanInto(text, scanned) || scanned < 0 || scanned > 255)
        return false;
    value = static_cast<uint8_t>(scanned);
    return true;
}

bool ReadText(const YDBase::YDString& text, bool& value)
{
    int32_t scanned = 0;
    // Only 0 and 1 count as a bool; 2 is refused and leaves the value alone.
    if (!ScanInto(text, scanned) || (scanned != 0 && scanned != 1))
        return false;
    value = scanned == 1;
    return true;
}

bool ReadText(const YDBase::YDString& text, YDBase::YDString& value)
{
    value = text;
    return true;
}

bool ReadText(const YDBase::YDString& text, TlkString& value)
{
    value.SetText(text);
    return true;
}

// Follows the rules of strtol with base 0: "12" gives 12, "0x1F" gives 31, "010" gives 8, and "-1"
// gives 0xFFFFFFFF.
uint32_t ParseMemberIndex(const YDBase::YDString& text)
{
    size_t at = SkipBlanks(text);
    const size_t length = text.Length();
    bool negative = false;
    if (at < length && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    uint32_t base = 10;
    if (at < length && text[at] == u'0')
    {
        // The 0 is not skipped, so "0" alone still reads as a digit; "08" gives 0, since 8 is no
        // octal digit.
        base = 8;
        // The prefix counts only with a hex digit behind it; otherwise "0x" reads as the octal 0
        // and stops at the x.
        if (at + 2 < length && (text[at + 1] == u'x' || text[at + 1] == u'X'))
        {
            const char16_t c = text[at + 2];
            const bool hexDigit = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
            if (hexDigit)
            {
                base = 16;
                at += 2;
            }
        }
    }
    // Saturate at the 32-bit signed range, as the platform's long did.
    int64_t magnitude = 0;
    // The negative side reaches one further, to 2147483648, so that the lowest int32_t can be
    // read.
    const int64_t limit = negative ? int64_t(INT32_MAX) + 1 : int64_t(INT32_MAX);
    for (; at < length; ++at)
    {
        const char16_t c = text[at];
        uint32_t digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'z')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'Z')
            digit = c - u'A' + 10;
        else
            break;
        if (digit >= base)
            break;
        magnitude = magnitude * base + digit;
        // Clamping at each digit keeps the 64-bit product from overflowing however long the text
        // is; "3000000000" ends as 2147483647.
        if (magnitude > limit)
            magnitude = limit;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

// ParseMemberIndex reads this text back to the same id: 0xFFFFFFFF is written as "-1", whereas
// "4294967295" would saturate.
void FormatMemberIndex(uint32_t id, YDBase::YDString& out)
{
    // Indices and ids were formatted as signed 32-bit numbers.
    WriteNumber(static_cast<int32_t>(id), out);
}
}
