#pragma once
// Stands in for the national-language services that the interface's locale texts use:
//  - GetNumberFormatW with an explicit number-format record (NUMBERFMTW): the input is an
//    optional '-', one or more digits, and optionally a '.' followed by one or more digits;
//    anything else (blanks, a '+', an exponent, a second point) is refused. The number is
//    rounded to the record's fraction digits on its decimal text, half away from zero, with no
//    floating point, so every digit of a long input counts. A number that rounds to zero loses
//    its sign. At most 9 fraction digits and a grouping of 0 (none) to 9 digits are accepted;
//    a null or empty decimal or thousands separator is refused, so that callers keep the text
//    they had. The locale id is accepted and ignored: the record says everything; without a
//    record the user defaults apply (2 digits, leading zero, groups of 3, "." and ",",
//    negative order 1).
//  - the local calendar time of a 64-bit count of seconds since 1970 (UTC), through the system's
//    localtime_r, which follows the TZ setting; a time the system cannot convert is reported.
// Left out: the flags (LOCALE_NOUSEROVERRIDE and friends, refused with a record), the locale
// tables of every language, currency formats and the ANSI form.

#include <cstdint>

namespace Win32
{
// The number-format record of GetNumberFormatW.
struct NumberFormat
{
    uint32_t fractionDigits = 0;
    // 1: a number below 1 is written with its 0 before the separator; 0: without it.
    uint32_t leadingZero = 0;
    // Digits per group left of the separator; 0 writes no groups.
    uint32_t grouping = 0;
    const char16_t* decimalSeparator = nullptr;
    const char16_t* thousandSeparator = nullptr;
    // 0 "(1.1)", 1 "-1.1", 2 "- 1.1", 3 "1.1-", 4 "1.1 -".
    uint32_t negativeOrder = 0;
};

// The user default locale (LOCALE_USER_DEFAULT).
constexpr uint32_t LocaleUserDefault = 0x400;

// As GetNumberFormatW: the characters written to `out` including the terminator, or with a size
// of 0 the characters needed; 0 on failure (bad input, bad record, buffer too small), with `out`
// untouched.
int GetNumberFormat(uint32_t locale, uint32_t flags, const char16_t* value, const NumberFormat* format,
                    char16_t* out, int outSize);

// Calendar fields of a local time.
struct CalendarTime
{
    int32_t year = 0;
    int32_t month = 0; // 1 to 12
    int32_t day = 0;   // 1 to 31
    int32_t hour = 0;  // 0 to 23
    int32_t minute = 0;
    int32_t second = 0;
    int32_t dayOfWeek = 0; // 0 Sunday
};

// False, `out` untouched, when the time is outside what the system converts.
bool GetLocalCalendarTime(int64_t secondsSince1970, CalendarTime& out);
}
