#pragma once
// Locale-free scanning of decimal numbers in wide text, shared by every reader of numbers written
// by people or by the game's own files (message texts, attribute values, options). Nothing here
// looks at the user's locale: the decimal point is always '.', digits are ASCII, and no C library
// conversion that honours the locale is involved.
//
// A scan starts exactly at the given text (white space is the caller's business) and takes the
// longest prefix that forms a number; `length` says how many characters that was.

#include <cstddef>
#include <cstdint>

namespace YDBase
{
enum class NumberScanResult
{
    Ok,
    // No digits where the number should begin: nothing consumed.
    NoNumber,
    // A well-formed number that the target type cannot hold: the target is left unchanged.
    OutOfRange,
};

struct NumberScan
{
    NumberScanResult result;
    size_t length;
};

// An optional sign and decimal digits. Signed targets take their own range. Unsigned targets take
// a magnitude that fits their width, and a minus wraps it around in that width ("-1" is the
// largest value). The value is written only when the result is Ok.
NumberScan ScanDecimal(const char16_t* text, size_t length, int16_t& value);
NumberScan ScanDecimal(const char16_t* text, size_t length, uint16_t& value);
NumberScan ScanDecimal(const char16_t* text, size_t length, int32_t& value);
NumberScan ScanDecimal(const char16_t* text, size_t length, uint32_t& value);
NumberScan ScanDecimal(const char16_t* text, size_t length, int64_t& value);
NumberScan ScanDecimal(const char16_t* text, size_t length, uint64_t& value);

// An optional sign, digits with an optional '.', and an optional exponent ('e' or 'E', an optional
// sign, digits); at least one digit before or after the point. An exponent without digits is not
// part of the number. Rounded to nearest; a value beyond the type's range is OutOfRange.
NumberScan ScanDecimal(const char16_t* text, size_t length, float& value);
NumberScan ScanDecimal(const char16_t* text, size_t length, double& value);
}
