// Framework dates: parsing and its result codes, formats cut to their buffer, windows, and the
// conversions against the C library's timegm and gmtime (as Python's calendar.timegm and
// time.gmtime give them) for random date-times from 1970 to 2100.
#include "online/sdk/framework/VoskDate.h"

#include "client/GameLayerServices.h"

#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <string>

namespace
{
using Vosk::VoskDate;
using Vosk::VoskDateTime;

std::string VoskText(const VoskDate& date, int32_t size = 64)
{
    char buffer[64];
    date.Format(buffer, size);
    return buffer;
}

TEST(VoskDate, ParseResultCodes)
{
    const std::pair<const char*, int32_t> dates[] = {
        {"feb-29-2000", 0}, {"FEB-29-1900", -3}, {"FEB-29-2004", 0}, {"XYZ-01-2000", -2},
        {"JAN-01-1899", -4}, {"JAN-32-2000", -3}, {"APR-31-2000", -3}, {"DEC-31-2099", 0}, {"", -2}, {"JAN", -4},
    };
    for (const auto& [text, code] : dates)
    {
        VoskDate date;
        EXPECT_EQ(date.Parse(text), code) << text;
        if (code != 0)
            EXPECT_EQ(VoskText(date), "JAN-1-1970") << "left as it was: " << text;
    }
    VoskDate leap;
    ASSERT_EQ(leap.Parse("feb-29-2000"), 0);
    EXPECT_EQ(VoskText(leap), "FEB-29-2000");

    const std::pair<const char*, int32_t> times[] = {
        {"JAN-05-2009 13:45:00", 0}, {"JAN-05-2009 24:00:00", 0}, {"JAN-05-2009 25:00:00", -5},
        {"JAN-05-2009 12:60:00", -6}, {"JAN-05-2009 12:00:60", -7}, {"JAN-05-2009", -5},
    };
    for (const auto& [text, code] : times)
    {
        VoskDateTime time;
        EXPECT_EQ(time.Parse(text), code) << text;
    }
}

TEST(VoskDate, FormatsAndSetters)
{
    EXPECT_EQ(VoskText(VoskDate()), "JAN-1-1970");
    EXPECT_EQ(VoskText(VoskDateTime()), "JAN-01-1970 00:00:00 UTC");
    VoskDateTime time;
    ASSERT_EQ(time.SetDateTime(1, 5, 2009, 13, 45, 0), 0);
    EXPECT_EQ(VoskText(time), "JAN-05-2009 13:45:00 UTC");
    EXPECT_EQ(VoskText(time, 5), "JAN-");
    EXPECT_EQ(time.SetDateTime(1, 5, 2009, 24, 0, 0), 0);
    EXPECT_EQ(time.SetDateTime(1, 5, 2009, 10, 60, 0), -6);

    // SetDate stores each field whose own check passed.
    VoskDate date;
    EXPECT_EQ(date.SetDate(2, 30, 2001), -3);
    EXPECT_EQ(date.GetMonth(), 2);
    EXPECT_EQ(date.GetYear(), 2001);
    EXPECT_EQ(date.GetDay(), 1);
    EXPECT_EQ(date.SetDate(13, 1, 2001), -2);
    EXPECT_EQ(date.SetDate(3, 1, 1800), -4);
    EXPECT_EQ(date.GetMonth(), 3);
    EXPECT_EQ(VoskDate::MonthFromName("sEp"), 9);
    EXPECT_EQ(VoskDate::MonthName(13), nullptr);
}

TEST(VoskDate, Windows)
{
    Vosk::VoskDateWindow window;
    window.flags = 3;
    window.lowerMonth = 3;
    window.lowerDay = 1;
    window.lowerYear = 2000;
    window.upper.SetDate(12, 31, 2000);
    const std::tuple<int, int, int, int> cases[] = {
        {2, 29, 2000, -1}, {3, 1, 2000, 0}, {12, 31, 2000, 0}, {1, 1, 2001, 1}, {6, 15, 2000, 0},
    };
    for (const auto& [month, day, year, order] : cases)
    {
        VoskDate date;
        ASSERT_EQ(date.SetDate(month, day, year), 0);
        EXPECT_EQ(date.IsInside(window), order == 0) << month << "/" << day;
        EXPECT_EQ(date.IsBefore(window), order < 0);
        EXPECT_EQ(date.IsAfter(window), order > 0);
    }
}

TEST(VoskDate, ConversionsMatchTheCLibrary)
{
    std::mt19937_64 rng(8);
    const int64_t end = 4102444800; // 2100-01-01
    for (int i = 0; i < 3000; ++i)
    {
        const int64_t t = static_cast<int64_t>(rng() % uint64_t(end));
        const time_t value = static_cast<time_t>(t);
        std::tm parts = {};
        gmtime_r(&value, &parts);
        VoskDateTime date;
        ASSERT_EQ(date.SetFromTime(t), 0);
        ASSERT_EQ(date.GetYear(), parts.tm_year + 1900);
        ASSERT_EQ(date.GetMonth(), parts.tm_mon + 1);
        ASSERT_EQ(date.GetDay(), parts.tm_mday);
        ASSERT_EQ(date.GetHour(), parts.tm_hour);
        ASSERT_EQ(date.GetMinute(), parts.tm_min);
        ASSERT_EQ(date.GetSecond(), parts.tm_sec);
        ASSERT_EQ(date.ToTime(), static_cast<int64_t>(timegm(&parts)));
    }
    VoskDateTime a;
    VoskDateTime b;
    a.SetDateTime(5, 1, 2010, 10, 0, 0);
    b.SetDateTime(5, 1, 2010, 10, 0, 1);
    EXPECT_TRUE(VoskDateTime::IsEarlier(a, b));
    EXPECT_FALSE(VoskDateTime::IsEarlier(b, a));
    EXPECT_FALSE(VoskDateTime::IsEqual(a, b));
    b = a;
    EXPECT_TRUE(VoskDateTime::IsEqual(a, b));
    EXPECT_EQ(a.SetFromTime(INT64_MAX), -1);
}

TEST(VoskDate, TodayIsTheLocalClock)
{
    Client::SetLocalTimeClock([] {
        Client::LocalTime t;
        t.year = 2012;
        t.month = 2;
        t.day = 29;
        return t;
    });
    VoskDate today;
    EXPECT_EQ(today.SetToday(), 0);
    Client::SetLocalTimeClock(nullptr);
    EXPECT_EQ(VoskText(today), "FEB-29-2012");
}
}
