#pragma once
// The online framework's date values: Vosk::VoskDate (month, day, year) and Vosk::VoskDateTime
// (and hour, minute, second, always UTC). They read and write the framework's date texts
// ("JAN-05-2009", "JAN-05-2009 13:45:00 UTC"), test a date against a window and convert to and
// from 64-bit C library time values.
//
// Result codes: 0 success; -2 month outside 1 to 12 or an unknown month name; -3 day outside the
// month; -4 year below 1900; -5 hour above 24; -6 minute above 59; -7 second above 59; -1 a time
// value that cannot be converted. A text that does not parse leaves the value as it was; the
// setters store each field whose own check passed, so a failing SetDate can change a part.

#include <cstdint>

namespace Vosk
{
class VoskDate;

// Flags: bit 0 a lower bound, bit 1 an upper bound. Bounds are inside the window.
struct VoskDateWindow;

class VoskDate
{
public:
    VoskDate() = default;
    VoskDate(const VoskDate&) = default;
    VoskDate& operator=(const VoskDate&) = default;
    virtual ~VoskDate() = default;

    // "MON-DD-YYYY", the month name in any letter case.
    virtual int32_t Parse(const char* text);
    // The local date now.
    virtual int32_t SetToday();
    // "JAN-5-2009", cut to the buffer and always terminated; the characters written.
    virtual int32_t Format(char* buffer, int32_t size) const;
    virtual bool IsInside(const VoskDateWindow& window) const;
    virtual bool IsBefore(const VoskDateWindow& window) const;
    virtual bool IsAfter(const VoskDateWindow& window) const;

    int32_t SetDate(int32_t month, int32_t day, int32_t year);
    int32_t SetDay(int32_t day);
    // The date part of another date.
    void CopyDate(const VoskDate& other);

    int32_t GetMonth() const { return m_month; }
    int32_t GetDay() const { return m_day; }
    int32_t GetYear() const { return m_year; }

    // A is before B by year, then month, then day.
    static bool IsEarlier(const VoskDate& a, const VoskDate& b);
    // 1 to 12 for a name in any letter case, 0 for none.
    static int32_t MonthFromName(const char* name);
    // Null outside 1 to 12.
    static const char* MonthName(int32_t month);
    static int32_t DaysInMonth(int32_t month, int32_t year);

protected:
    // -1 before the window's lower bound, 1 after its upper bound, 0 inside.
    int32_t WindowTest(const VoskDateWindow& window) const;

    int8_t m_month = 1;
    uint8_t m_day = 1;
    int16_t m_year = 1970;
};

struct VoskDateWindow
{
    uint32_t flags = 0;
    int8_t lowerMonth = 1;
    uint8_t lowerDay = 1;
    int16_t lowerYear = 1970;
    VoskDate upper;
};

class VoskDateTime : public VoskDate
{
public:
    VoskDateTime() = default;

    // "MON-DD-YYYY HH:MM:SS".
    int32_t Parse(const char* text) override;
    int32_t SetToday() override { return SetNow(); }
    // The UTC date and time now.
    int32_t SetNow();
    // "JAN-05-2009 13:45:00 UTC", cut to the buffer and always terminated.
    int32_t Format(char* buffer, int32_t size) const override;

    // Hour 0 to 24 (24 is accepted), minute and second 0 to 59.
    int32_t SetDateTime(int32_t month, int32_t day, int32_t year, int32_t hour, int32_t minute, int32_t second);
    int32_t SetFromTime(int64_t time);
    int64_t ToTime() const;

    int32_t GetHour() const { return m_hour; }
    int32_t GetMinute() const { return m_minute; }
    int32_t GetSecond() const { return m_second; }

    static bool IsEarlier(const VoskDateTime& a, const VoskDateTime& b);
    static bool IsEqual(const VoskDateTime& a, const VoskDateTime& b);

private:
    uint8_t m_hour = 0;
    uint8_t m_minute = 0;
    uint8_t m_second = 0;
};

// The C library's current time as a 64-bit value.
int64_t CurrentTime();
}
