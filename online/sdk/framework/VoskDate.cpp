/*
 * Reads, checks, compares and prints calendar dates, with or without a UTC time of day. Text goes
 * through sscanf into loose numbers and then through the checking setters on a temporary, which is
 * copied to the object once they succeed. The setters take month and year before the day, because
 * the length of the month depends on both. Window tests share one signed result that IsInside,
 * IsBefore and IsAfter interpret. SetFromTime splits a time value with gmtime_r, and ToTime goes
 * back by its own day arithmetic.
 */
#include "online/sdk/framework/VoskDate.h"

#include "client/GameLayerServices.h"
#include "online/sdk/kit/KitBase.h"

#include <cstdio>
#include <ctime>

namespace Vosk
{
namespace
{
constexpr const char* VoskMonthNames[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

bool VoskLeapYear(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days from 1 January 1970 to the given civil date (proleptic Gregorian).
int64_t VoskDaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // Years are counted from March here, which puts the leap day at the end, so January and
    // February belong to the year before.
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted by 399 to round down: year -1
    // gives era -1 and year 399 within it.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // March is month 0 and February 11; (153 * m + 2) / 5 gives the days before a month, such as
    // 31 for April and 61 for May.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days. For 1 January 1970 the era is 4, the year in it 369 and
    // the day of the era 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

// Cuts a formatted text to the buffer, always terminated; the characters kept.
int32_t VoskKeep(char* buffer, int32_t size, const char* text)
{
    if (!buffer || size < 1)
        return 0;
    return KitCopyPart(buffer, size, text, INT32_MAX);
}

int32_t VoskCompare(int64_t a, int64_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}
}

int32_t VoskDate::DaysInMonth(int32_t month, int32_t year)
{
    static constexpr int32_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return days[month - 1] + (month == 2 && VoskLeapYear(year) ? 1 : 0);
}

int32_t VoskDate::MonthFromName(const char* name)
{
    if (!name)
        return 0;
    for (int32_t m = 0; m < 12; ++m)
    {
        if (KitCompareNoCase(name, VoskMonthNames[m]) == 0)
            return m + 1;
    }
    return 0;
}

const char* VoskDate::MonthName(int32_t month)
{
    return (month >= 1 && month <= 12) ? VoskMonthNames[month - 1] : nullptr;
}

// Checks against the month and year already stored, so these must be set first. A refused day
// leaves the old one in place.
int32_t VoskDate::SetDay(int32_t day)
{
    if (m_month < 1 || m_month > 12)
        return -2;
    if (day < 1 || day > DaysInMonth(m_month, m_year))
        return -3;
    m_day = static_cast<uint8_t>(day);
    return 0;
}

int32_t VoskDate::SetDate(int32_t month, int32_t day, int32_t year)
{
    if (month < 1 || month > 12)
        return -2;
    m_month = static_cast<int8_t>(month);
    // The upper limit is what the 16-bit m_year can hold; a year above it also gives -4.
    if (year < 1900 || year > INT16_MAX)
        return -4;
    m_year = static_cast<int16_t>(year);
    return SetDay(day);
}

// Copies just these three fields, so a VoskDateTime keeps its time of day.
void VoskDate::CopyDate(const VoskDate& other)
{
    m_month = other.m_month;
    m_day = other.m_day;
    m_year = other.m_year;
}

int32_t VoskDate::Parse(const char* text)
{
    if (!text)
        return -2;
    // Zeroed, so a text without a name gives month 0 and -2. At most three letters are read:
    // "January-05-2009" yields "Jan", then fails at the dash, leaving year 0 and the result -4.
    char name[4] = {};
    int day = 0;
    int year = 0;
    std::sscanf(text, "%3s-%2d-%4d", name, &day, &year);
    const int32_t month = MonthFromName(name);
    if (month == 0)
        return -2;
    if (year < 1900)
        return -4;
    // Checked on a copy: a text that does not parse leaves this date as it was.
    VoskDate parsed;
    const int32_t result = parsed.SetDate(month, day, year);
    if (result == 0)
        CopyDate(parsed);
    return result;
}

int32_t VoskDate::SetToday()
{
    const Client::LocalTime now = Client::GetLocalTime();
    if (now.month < 1 || now.month > 12)
        return -2;
    m_month = static_cast<int8_t>(now.month);
    if (now.year < 1900 || now.year > INT16_MAX)
        return -4;
    m_year = static_cast<int16_t>(now.year);
    return SetDay(now.day);
}

int32_t VoskDate::Format(char* buffer, int32_t size) const
{
    const char* name = MonthName(m_month);
    char text[32];
    std::snprintf(text, sizeof text, "%3s-%d-%d", name ? name : "", m_day, m_year);
    return VoskKeep(buffer, size, text);
}

// Both bounds are inclusive: with a lower bound of 5 January 2009, the 4th gives -1 and the 5th
// gives 0 unless the upper bound excludes it. The time of day does not count, even for a
// VoskDateTime. Without flags the result is 0.
int32_t VoskDate::WindowTest(const VoskDateWindow& window) const
{
    if ((window.flags & 1) != 0)
    {
        int32_t order = VoskCompare(m_year, window.lowerYear);
        if (order == 0)
            order = VoskCompare(m_month, window.lowerMonth);
        if (order == 0)
            order = VoskCompare(m_day, window.lowerDay);
        if (order < 0)
            return -1;
    }
    if ((window.flags & 2) != 0 && IsEarlier(window.upper, *this))
        return 1;
    return 0;
}

bool VoskDate::IsInside(const VoskDateWindow& window) const
{
    return WindowTest(window) == 0;
}

bool VoskDate::IsBefore(const VoskDateWindow& window) const
{
    return WindowTest(window) < 0;
}

bool VoskDate::IsAfter(const VoskDateWindow& window) const
{
    return WindowTest(window) > 0;
}

bool VoskDate::IsEarlier(const VoskDate& a, const VoskDate& b)
{
    if (a.m_year != b.m_year)
        return a.m_year < b.m_year;
    if (a.m_month != b.m_month)
        return a.m_month < b.m_month;
    return a.m_day < b.m_day;
}

int32_t VoskDateTime::SetDateTime(int32_t month, int32_t day, int32_t year, int32_t hour, int32_t minute,
                                  int32_t second)
{
    const int32_t date = SetDate(month, day, year);
    if (date != 0)
        return date;
    // Hour 24 is stored as given; ToTime turns 24:00:00 into the same value as 00:00:00 of the
    // next day.
    if (hour < 0 || hour > 24)
        return -5;
    m_hour = static_cast<uint8_t>(hour);
    if (minute < 0 || minute > 59)
        return -6;
    m_minute = static_cast<uint8_t>(minute);
    if (second < 0 || second > 59)
        return -7;
    m_second = static_cast<uint8_t>(second);
    return 0;
}

int32_t VoskDateTime::Parse(const char* text)
{
    if (!text)
        return -2;
    char name[4] = {};
    int day = 0;
    int year = 0;
    // A part the text lacks stays -1 and is passed on as 99, which SetDateTime refuses. So
    // "JAN-05-2009" alone gives -5 instead of midnight.
    int hour = -1;
    int minute = -1;
    int second = -1;
    std::sscanf(text, "%3s-%2d-%4d %2d:%2d:%2d", name, &day, &year, &hour, &minute, &second);
    const int32_t month = MonthFromName(name);
    if (month == 0)
        return -2;
    if (year < 1900)
        return -4;
    VoskDateTime parsed;
    const int32_t result = parsed.SetDateTime(month, day, year, hour < 0 ? 99 : hour, minute < 0 ? 99 : minute,
                                              second < 0 ? 99 : second);
    if (result == 0)
        *this = parsed;
    return result;
}

int32_t VoskDateTime::SetNow()
{
    return SetFromTime(CurrentTime());
}

int32_t VoskDateTime::Format(char* buffer, int32_t size) const
{
    const char* name = MonthName(m_month);
    char text[48];
    std::snprintf(text, sizeof text, "%3s-%02d-%4d %02d:%02d:%02d UTC", name ? name : "", m_day, m_year, m_hour,
                  m_minute, m_second);
    return VoskKeep(buffer, size, text);
}

int32_t VoskDateTime::SetFromTime(int64_t time)
{
    const time_t value = static_cast<time_t>(time);
    std::tm parts = {};
    // The comparison catches a value that a narrower time_t would cut. No field is written before
    // the checks pass, so a failure leaves the object unchanged.
    if (static_cast<int64_t>(value) != time || !gmtime_r(&value, &parts))
        return -1;
    const int64_t year = int64_t(parts.tm_year) + 1900;
    if (year < 1900 || year > INT16_MAX)
        return -1;
    m_month = static_cast<int8_t>(parts.tm_mon + 1);
    m_day = static_cast<uint8_t>(parts.tm_mday);
    m_year = static_cast<int16_t>(year);
    m_hour = static_cast<uint8_t>(parts.tm_hour);
    m_minute = static_cast<uint8_t>(parts.tm_min);
    m_second = static_cast<uint8_t>(parts.tm_sec);
    return 0;
}

int64_t VoskDateTime::ToTime() const
{
    // The 64-bit terms keep late years from overflowing. 2 January 1970 01:00:00 gives 86400 +
    // 3600 = 90000.
    return VoskDaysFromCivil(m_year, m_month, m_day) * 86400 + int64_t(m_hour) * 3600 + int64_t(m_minute) * 60 +
           m_second;
}

bool VoskDateTime::IsEarlier(const VoskDateTime& a, const VoskDateTime& b)
{
    if (VoskDate::IsEarlier(a, b))
        return true;
    if (VoskDate::IsEarlier(b, a))
        return false;
    if (a.m_hour != b.m_hour)
        return a.m_hour < b.m_hour;
    if (a.m_minute != b.m_minute)
        return a.m_minute < b.m_minute;
    return a.m_second < b.m_second;
}

bool VoskDateTime::IsEqual(const VoskDateTime& a, const VoskDateTime& b)
{
    return a.GetYear() == b.GetYear() && a.GetMonth() == b.GetMonth() && a.GetDay() == b.GetDay() &&
           a.m_hour == b.m_hour && a.m_minute == b.m_minute && a.m_second == b.m_second;
}

int64_t CurrentTime()
{
    return static_cast<int64_t>(std::time(nullptr));
}
}
