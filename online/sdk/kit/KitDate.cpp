#include "online/sdk/kit/KitBase.h"

#include <cstring>

namespace
{
bool KitDateLeapYear(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int32_t KitDateMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr const char* KitDateMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* KitDateWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Compares the fields in the order year, month, day, hour, minute, second.
int KitDateCompare(const KitDate& a, const KitDate& b)
{
    const int32_t left[6] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
    const int32_t right[6] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
    for (int i = 0; i < 6; ++i)
    {
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    return 0;
}

bool KitDateIsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool KitDateIsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The month whose name the next three characters spell (case counts), or -1.
int32_t KitDateMonthAt(const char* p)
{
    for (int32_t m = 0; m < 12; ++m)
    {
        if (std::strncmp(p, KitDateMonths[m], 3) == 0)
            return m;
    }
    return -1;
}

// A decimal number; numbers too long for a date field read as -1 (unknown).
int32_t KitDateReadNumber(const char*& p)
{
    int64_t value = 0;
    int digits = 0;
    while (KitDateIsDigit(*p))
    {
        if (digits < 10)
            value = value * 10 + (*p - '0');
        ++digits;
        ++p;
    }
    return (digits == 0 || digits > 9) ? -1 : static_cast<int32_t>(value);
}

void KitDateSkipToDigit(const char*& p)
{
    while (*p && !KitDateIsDigit(*p))
        ++p;
}
}

void KitTimeToDate(KitDate* date, uint32_t seconds)
{
    if (!date)
        return;
    uint32_t days = seconds / 86400;
    const uint32_t rest = seconds % 86400;
    date->hour = static_cast<int32_t>(rest / 3600);
    date->minute = static_cast<int32_t>(rest % 3600 / 60);
    date->second = static_cast<int32_t>(rest % 60);
    int32_t year = 1970;
    for (;;)
    {
        const uint32_t length = KitDateLeapYear(year) ? 366 : 365;
        if (days < length)
            break;
        days -= length;
        ++year;
    }
    date->year = year - 1900;
    date->dayOfYear = static_cast<int32_t>(days);
    int32_t month = 0;
    for (; month < 11; ++month)
    {
        const uint32_t length = KitDateMonthDays[month] + (month == 1 && KitDateLeapYear(year) ? 1 : 0);
        if (days < length)
            break;
        days -= length;
    }
    date->month = month;
    date->day = static_cast<int32_t>(days) + 1;
    date->daylight = 0;
}

uint32_t KitDateToTime(const KitDate* date)
{
    if (!date)
        return 0;
    uint64_t low = 0;
    uint64_t high = 0xFFFFFFFFull;
    while (low <= high)
    {
        const uint64_t middle = (low + high) / 2;
        KitDate probe;
        KitTimeToDate(&probe, static_cast<uint32_t>(middle));
        const int order = KitDateCompare(probe, *date);
        if (order == 0)
            return static_cast<uint32_t>(middle);
        if (order < 0)
            low = middle + 1;
        else if (middle == 0)
            break;
        else
            high = middle - 1;
    }
    return 0;
}

uint32_t KitParseDate(const char* text)
{
    if (!text)
        return 0;
    KitDate date;
    date.second = date.minute = date.hour = date.day = date.month = date.year = -1;
    const char* p = text;
    while (*p && static_cast<unsigned char>(*p) <= ' ')
        ++p;
    for (const char* weekday : KitDateWeekdays)
    {
        if (std::strncmp(p, weekday, 3) == 0)
        {
            while (*p && *p != ',' && *p != ' ')
                ++p;
            while (*p == ',' || *p == ' ')
                ++p;
            break;
        }
    }
    if (*p && !KitDateIsDigit(*p) && KitDateMonthAt(p) >= 0)
    {
        date.month = KitDateMonthAt(p);
        KitDateSkipToDigit(p);
        const int32_t day = KitDateReadNumber(p);
        if (day > 0)
            date.day = day;
    }
    if (date.month < 0 && KitDateIsDigit(*p))
    {
        bool letterFollows = false;
        for (int i = 1; i <= 3 && p[i - 1]; ++i)
            letterFollows = letterFollows || KitDateIsLetter(p[i]);
        if (letterFollows)
        {
            date.day = KitDateReadNumber(p);
            while (*p && !KitDateIsLetter(*p))
                ++p;
            date.month = KitDateMonthAt(p);
            // The month name ends at a blank, or at the '-' before the year of the RFC 850 form.
            while (*p && *p != ' ' && *p != '-')
                ++p;
        }
    }
    if (date.month < 0 && KitDateIsDigit(*p))
    {
        const int32_t month = KitDateReadNumber(p);
        date.month = month > 0 ? month - 1 : -1;
        if (*p)
            ++p;
        date.day = KitDateReadNumber(p);
        if (*p)
            ++p;
    }
    KitDateSkipToDigit(p);
    if (KitDateIsDigit(*p) && p[1] != ':' && (p[1] == 0 || p[2] != ':'))
    {
        int32_t year = KitDateReadNumber(p);
        if (year >= 0 && year < 1000)
            year += year < 50 ? 2000 : 1900;
        date.year = year;
        KitDateSkipToDigit(p);
    }
    int32_t* const clock[3] = {&date.hour, &date.minute, &date.second};
    for (int32_t* field : clock)
    {
        if (!KitDateIsDigit(*p))
            break;
        int32_t value = *p++ - '0';
        if (KitDateIsDigit(*p))
            value = value * 10 + (*p++ - '0');
        *field = value;
        if (*p == ':')
            ++p;
    }
    if (date.year < 0)
    {
        while (*p)
        {
            KitDateSkipToDigit(p);
            const int32_t number = KitDateReadNumber(p);
            if (number >= 1000)
            {
                date.year = number;
                break;
            }
        }
    }
    if (date.year > 1900)
        date.year -= 1900;
    if (date.second < 0 || date.minute < 0 || date.hour < 0 || date.day < 0 || date.month < 0 || date.year < 0)
        return 0;
    return KitDateToTime(&date);
}
