/*
 * Formats decimal text as a locale would and splits a time into local calendar fields.
 * GetNumberFormat checks the record, has ParseDecimal split the text into digit strings, and
 * passes them to FormatNumber, which rounds, groups and adds the sign. The caller's buffer is
 * written only after the whole text is known to fit. The calendar function is independent of this
 * and shares no state with it.
 */
#include "platform/win32/NationalLanguage.h"

#include <ctime>
#include <limits>
#include <string>

namespace Win32
{
namespace
{
constexpr uint32_t kMaxFractionDigits = 9;
constexpr uint32_t kMaxGrouping = 9;
constexpr uint32_t kMaxNegativeOrder = 4;

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsUsableSeparator(const char16_t* separator)
{
    return separator && separator[0] != 0;
}

// The parsed input: its digits before and after the point, and its sign.
struct DecimalText
{
    std::u16string whole;
    std::u16string fraction;
    bool negative = false;
};

// Fills `out` as it reads, so it expects a fresh record, and on failure the contents mean nothing.
// "-12.50" gives "12", "50" and the sign; "5." and ".5" are both refused.
bool ParseDecimal(const char16_t* value, DecimalText& out)
{
    if (!value)
        return false;
    const char16_t* at = value;
    if (*at == u'-')
    {
        out.negative = true;
        ++at;
    }
    while (IsDigit(*at))
        out.whole.push_back(*at++);
    if (out.whole.empty())
        return false;
    if (*at == u'.')
    {
        ++at;
        while (IsDigit(*at))
            out.fraction.push_back(*at++);
        if (out.fraction.empty())
            return false;
    }
    return *at == 0;
}

// Cuts or pads the fraction to `digits`, rounding half away from zero on the digits themselves.
void RoundDecimal(DecimalText& number, uint32_t digits)
{
    if (number.fraction.size() <= digits)
    {
        number.fraction.append(digits - number.fraction.size(), u'0');
        return;
    }
    // The first digit cut off decides alone, and must be read before the resize removes it.
    const bool up = number.fraction[digits] >= u'5';
    number.fraction.resize(digits);
    if (!up)
        return;
    // Carry through the fraction, then through the whole part.
    for (std::u16string* part : {&number.fraction, &number.whole})
    {
        for (size_t i = part->size(); i-- > 0;)
        {
            // A digit below 9 absorbs the carry and ends the work; a 9 becomes 0 and passes it on
            // to the left, from the fraction into the whole part.
            if ((*part)[i] != u'9')
            {
                ++(*part)[i];
                return;
            }
            (*part)[i] = u'0';
        }
    }
    // Reached only when all remaining digits were 9, as with 9.99 to 1 digit, which becomes 10.0.
    number.whole.insert(number.whole.begin(), u'1');
}

std::u16string FormatNumber(DecimalText number, const NumberFormat& format)
{
    // Rounding goes first, because it can add a whole digit that the grouping must count and can
    // turn a small number into zero.
    RoundDecimal(number, format.fractionDigits);
    const size_t firstDigit = number.whole.find_first_not_of(u'0');
    number.whole.erase(0, firstDigit == std::u16string::npos ? number.whole.size() : firstDigit);
    // Tested on the rounded digits, so -0.004 with 2 digits is written as 0.00 without a sign.
    if (number.whole.empty() && number.fraction.find_first_not_of(u'0') == std::u16string::npos)
        number.negative = false;
    // The zero is also put back when there is no fraction, whatever the record says, as the text
    // would otherwise be empty.
    if (number.whole.empty() && (format.leadingZero != 0 || number.fraction.empty()))
        number.whole = u"0";

    std::u16string digits;
    const size_t grouping = format.grouping;
    for (size_t i = 0; i < number.whole.size(); ++i)
    {
        // A separator goes where the digits still to come fill whole groups: 1234567 in groups of
        // 3 has 6 left at index 1 and 3 left at index 4, giving 1,234,567. Index 0 is left out so
        // that 123 does not start with one.
        if (grouping != 0 && i != 0 && (number.whole.size() - i) % grouping == 0)
            digits += format.thousandSeparator;
        digits.push_back(number.whole[i]);
    }
    if (!number.fraction.empty())
    {
        digits += format.decimalSeparator;
        digits += number.fraction;
    }
    if (!number.negative)
        return digits;
    switch (format.negativeOrder)
    {
    case 0:
        return u"(" + digits + u")";
    case 1:
        return u"-" + digits;
    case 2:
        return u"- " + digits;
    case 3:
        return digits + u"-";
    default:
        return digits + u" -";
    }
}
}

int GetNumberFormat(uint32_t /*locale*/, uint32_t flags, const char16_t* value, const NumberFormat* format,
                    char16_t* out, int outSize)
{
    NumberFormat defaults;
    defaults.fractionDigits = 2;
    defaults.leadingZero = 1;
    defaults.grouping = 3;
    defaults.decimalSeparator = u".";
    defaults.thousandSeparator = u",";
    defaults.negativeOrder = 1;
    // Flags are refused only together with a record; without one they are ignored.
    if (format && flags != 0)
        return 0;
    const NumberFormat& used = format ? *format : defaults;
    if (used.fractionDigits > kMaxFractionDigits || used.leadingZero > 1 || used.grouping > kMaxGrouping ||
        used.negativeOrder > kMaxNegativeOrder || !IsUsableSeparator(used.decimalSeparator) ||
        !IsUsableSeparator(used.thousandSeparator) || outSize < 0 || (outSize > 0 && !out))
        return 0;
    DecimalText number;
    if (!ParseDecimal(value, number))
        return 0;
    const std::u16string text = FormatNumber(std::move(number), used);
    // Leaves room for the terminator, so that the length plus one still fits an int.
    if (text.size() >= static_cast<size_t>(std::numeric_limits<int>::max()))
        return 0;
    // Counts the terminator: "1,234.50" needs 9.
    const int needed = static_cast<int>(text.size()) + 1;
    if (outSize == 0)
        return needed;
    if (outSize < needed)
        return 0;
    text.copy(out, text.size());
    out[text.size()] = 0;
    return needed;
}

bool GetLocalCalendarTime(int64_t secondsSince1970, CalendarTime& out)
{
    // Matters where time_t is narrower than 64 bits; the cast below would otherwise change the
    // value.
    if (secondsSince1970 < static_cast<int64_t>(std::numeric_limits<std::time_t>::min()) ||
        secondsSince1970 > static_cast<int64_t>(std::numeric_limits<std::time_t>::max()))
        return false;
    const std::time_t time = static_cast<std::time_t>(secondsSince1970);
    std::tm parts{};
    // tm_year counts from 1900, so the upper bound keeps the addition below from overflowing.
    if (!localtime_r(&time, &parts) || parts.tm_year > std::numeric_limits<int32_t>::max() - 1900)
        return false;
    CalendarTime fields;
    fields.year = parts.tm_year + 1900;
    // tm_mon starts at 0 for January, while the field starts at 1.
    fields.month = parts.tm_mon + 1;
    fields.day = parts.tm_mday;
    fields.hour = parts.tm_hour;
    fields.minute = parts.tm_min;
    fields.second = parts.tm_sec;
    fields.dayOfWeek = parts.tm_wday;
    out = fields;
    return true;
}
}
