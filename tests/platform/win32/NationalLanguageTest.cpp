// The number formatter's record settings beyond the interface's own (which the locale format tests
// check against an independent answer), its buffer rules, and the local calendar time.

#include "platform/win32/NationalLanguage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace NationalLanguageTestLocal
{
// Uses a decimal comma and a point between groups, the reverse of what the user defaults give
// below, so the expected texts show that the record was followed. The separators point at string
// literals, which outlive the returned copy.
Win32::NumberFormat Record(uint32_t digits, uint32_t leadingZero, uint32_t grouping, uint32_t negativeOrder)
{
    Win32::NumberFormat format;
    format.fractionDigits = digits;
    format.leadingZero = leadingZero;
    format.grouping = grouping;
    format.decimalSeparator = u",";
    format.thousandSeparator = u".";
    format.negativeOrder = negativeOrder;
    return format;
}

// The formatted text, or "!" for a refusal.
std::u16string Format(const char16_t* value, const Win32::NumberFormat* format)
{
    char16_t buffer[64] = {};
    const int written = Win32::GetNumberFormat(0x409, 0, value, format, buffer, 64);
    // A success counts the terminator and so is at least 1, which leaves 0 free to mean refusal.
    if (written == 0)
        return u"!";
    EXPECT_EQ(static_cast<size_t>(written), std::u16string(buffer).size() + 1) << "the count includes the terminator";
    return buffer;
}

TEST(NationalLanguage, TheRecordsSettingsShapeTheNumber)
{
    // Surplus digits are rounded: 99.5 with no fraction digits gives 100, and -0.0001 with two
    // becomes zero and loses its sign, hence no parentheses. A leadingZero of 0 drops the zero
    // only when a fraction follows, so 0.25 gives ",25" with two digits but "0" with none.
    // Grouping 0 means no groups. The last four rows each put one setting out of range:
    // leadingZero 2, grouping 10, negative order 5 and 10 fraction digits.
    const struct
    {
        const char16_t* value;
        Win32::NumberFormat format;
        const char16_t* expected;
    } cases[] = {
        {u"-1234.5", Record(1, 1, 3, 0), u"(1.234,5)"},
        {u"-1234.5", Record(1, 1, 3, 1), u"-1.234,5"},
        {u"-1234.5", Record(1, 1, 3, 2), u"- 1.234,5"},
        {u"-1234.5", Record(1, 1, 3, 3), u"1.234,5-"},
        {u"-1234.5", Record(1, 1, 3, 4), u"1.234,5 -"},
        {u"0.25", Record(2, 0, 3, 1), u",25"},
        {u"0.25", Record(0, 0, 3, 1), u"0"},
        {u"1234567", Record(0, 1, 0, 1), u"1234567"},
        {u"1234567", Record(0, 1, 2, 1), u"1.23.45.67"},
        {u"-0.0001", Record(2, 1, 3, 0), u"0,00"},
        {u"99.5", Record(0, 1, 3, 1), u"100"},
        {u"1", Record(1, 2, 3, 1), u"!"},
        {u"1", Record(1, 1, 10, 1), u"!"},
        {u"1", Record(1, 1, 3, 5), u"!"},
        {u"1", Record(10, 1, 3, 1), u"!"},
    };
    // The values are plain ASCII, so narrowing them unit by unit for the message loses nothing.
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.value, &c.format), c.expected) << std::string(c.value, c.value + std::u16string(c.value).size());

    Win32::NumberFormat noDecimal = Record(1, 1, 3, 1);
    noDecimal.decimalSeparator = nullptr;
    EXPECT_EQ(Format(u"1", &noDecimal), u"!");
    EXPECT_EQ(Format(nullptr, nullptr), u"!");
    // Without a record the user defaults apply.
    EXPECT_EQ(Format(u"-1234.567", nullptr), u"-1,234.57");
}

TEST(NationalLanguage, TheBufferIsSizedFirstAndNeverOverrun)
{
    const Win32::NumberFormat format = Record(2, 1, 3, 1);
    // With no buffer and a size of 0 the call only measures: eight characters and the terminator
    // make 9.
    EXPECT_EQ(Win32::GetNumberFormat(0, 0, u"1234.5", &format, nullptr, 0), 9) << "\"1.234,50\" and its terminator";
    char16_t buffer[9] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
    // Eight units would hold the text but not its terminator, and the call refuses instead of
    // cutting the text short.
    EXPECT_EQ(Win32::GetNumberFormat(0, 0, u"1234.5", &format, buffer, 8), 0);
    EXPECT_EQ(buffer[0], u'x') << "a refusal writes nothing";
    EXPECT_EQ(Win32::GetNumberFormat(0, 0, u"1234.5", &format, buffer, 9), 9);
    EXPECT_EQ(std::u16string(buffer), u"1.234,50");
    EXPECT_EQ(Win32::GetNumberFormat(0, 1, u"1234.5", &format, buffer, 9), 0) << "flags with a record";
}

TEST(NationalLanguage, LocalCalendarTimeFollowsTheClockAndReportsWhatItCannotConvert)
{
    Win32::CalendarTime time;
    ASSERT_TRUE(Win32::GetLocalCalendarTime(0, time));
    // Whatever the machine's zone, the epoch is the last day of 1969 or the first of 1970.
    EXPECT_TRUE((time.year == 1970 && time.month == 1 && time.day == 1) ||
                (time.year == 1969 && time.month == 12 && time.day == 31));
    EXPECT_TRUE(Win32::GetLocalCalendarTime(-86400, time)) << "before 1970 is a time the clock converts";

    // The year 7 is a marker: a refused conversion must leave the caller's record as it was.
    Win32::CalendarTime untouched;
    untouched.year = 7;
    // This many seconds is about 292 billion years, far beyond what a 32-bit year can hold.
    EXPECT_FALSE(Win32::GetLocalCalendarTime(std::numeric_limits<int64_t>::max(), untouched));
    EXPECT_FALSE(Win32::GetLocalCalendarTime(std::numeric_limits<int64_t>::min(), untouched));
    EXPECT_EQ(untouched.year, 7);
}
}
