/*
 * Reads a decimal number from the start of wide text and reports how many characters it took. The
 * public overloads forward to one of two templates: integers are accumulated in 64 bits and then
 * checked against the target's range, while floating-point text is first measured by hand and then
 * converted by from_chars. The target is assigned just before Ok is returned, so a failure leaves
 * it as it was.
 */
#include "base/text/NumberScanner.h"

#include <charconv>
#include <limits>
#include <string>
#include <type_traits>

namespace YDBase
{
namespace
{
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

template <class T>
NumberScan ScanInteger(const char16_t* text, size_t length, T& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < length && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    const size_t digitsBegin = i;
    uint64_t magnitude = 0;
    bool overflow = false;
    for (; i < length && IsDigit(text[i]); ++i)
    {
        const uint64_t digit = static_cast<uint64_t>(text[i] - u'0');
        // Tested before multiplying, since the product could wrap. The flag stays set and the loop
        // goes on, so the length returned with OutOfRange still covers all the digits.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    // A lone sign ends here too, with length 0 rather than 1.
    if (i == digitsBegin)
        return {NumberScanResult::NoNumber, 0};

    using Unsigned = std::make_unsigned_t<T>;
    const uint64_t largest = std::numeric_limits<Unsigned>::max();
    if constexpr (std::is_signed_v<T>)
    {
        // The negative side reaches one further: for int16_t largest is 65535, so "-32768" passes
        // and "32768" is OutOfRange.
        const uint64_t limit = negative ? largest / 2 + 1 : largest / 2;
        if (overflow || magnitude > limit)
            return {NumberScanResult::OutOfRange, i};
        // Negating in the unsigned type allows for the lowest value, whose magnitude does not fit
        // in T.
        value = negative ? static_cast<T>(0 - static_cast<Unsigned>(magnitude)) : static_cast<T>(magnitude);
    }
    else
    {
        if (overflow || magnitude > largest)
            return {NumberScanResult::OutOfRange, i};
        const auto unsignedValue = static_cast<T>(magnitude);
        // For uint16_t, "-1" becomes 65535 and "-65535" becomes 1.
        value = negative ? static_cast<T>(0 - unsignedValue) : unsignedValue;
    }
    return {NumberScanResult::Ok, i};
}

size_t SkipDigits(const char16_t* text, size_t length, size_t i)
{
    while (i < length && IsDigit(text[i]))
        ++i;
    return i;
}

template <class T>
NumberScan ScanFloating(const char16_t* text, size_t length, T& value)
{
    size_t i = 0;
    if (i < length && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    const size_t integerBegin = i;
    i = SkipDigits(text, length, i);
    size_t digits = i - integerBegin;
    if (i < length && text[i] == u'.')
    {
        const size_t fractionBegin = i + 1;
        const size_t fractionEnd = SkipDigits(text, length, fractionBegin);
        digits += fractionEnd - fractionBegin;
        // The point is taken if a digit stands on either side of it: "5." has length 2, while "."
        // alone is no number.
        if (digits > 0)
            i = fractionEnd;
    }
    if (digits == 0)
        return {NumberScanResult::NoNumber, 0};
    if (i < length && (text[i] == u'e' || text[i] == u'E'))
    {
        size_t e = i + 1;
        if (e < length && (text[e] == u'-' || text[e] == u'+'))
            ++e;
        const size_t exponentEnd = SkipDigits(text, length, e);
        // Without exponent digits i stays before the 'e', so "2e+" scans as 2 with length 1.
        if (exponentEnd > e)
            i = exponentEnd;
    }

    // Everything scanned is ASCII; from_chars takes no leading '+'.
    std::string narrow;
    narrow.reserve(i);
    // Reading text[0] needs no length check, as at least one digit was found by now.
    for (size_t k = text[0] == u'+' ? 1 : 0; k < i; ++k)
        narrow.push_back(static_cast<char>(text[k]));
    T parsed{};
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), parsed);
    if (error == std::errc::result_out_of_range)
        return {NumberScanResult::OutOfRange, i};
    // A conversion that stops short of the measured text is refused, so that value and length
    // describe the same characters.
    if (error != std::errc() || end != narrow.data() + narrow.size())
        return {NumberScanResult::NoNumber, 0};
    value = parsed;
    return {NumberScanResult::Ok, i};
}
}

NumberScan ScanDecimal(const char16_t* text, size_t length, int16_t& value) { return ScanInteger(text, length, value); }
NumberScan ScanDecimal(const char16_t* text, size_t length, uint16_t& value) { return ScanInteger(text, length, value); }
NumberScan ScanDecimal(const char16_t* text, size_t length, int32_t& value) { return ScanInteger(text, length, value); }
NumberScan ScanDecimal(const char16_t* text, size_t length, uint32_t& value) { return ScanInteger(text, length, value); }
NumberScan ScanDecimal(const char16_t* text, size_t length, int64_t& value) { return ScanInteger(text, length, value); }
NumberScan ScanDecimal(const char16_t* text, size_t length, uint64_t& value) { return ScanInteger(text, length, value); }
NumberScan ScanDecimal(const char16_t* text, size_t length, float& value) { return ScanFloating(text, length, value); }
NumberScan ScanDecimal(const char16_t* text, size_t length, double& value) { return ScanFloating(text, length, value); }
}
