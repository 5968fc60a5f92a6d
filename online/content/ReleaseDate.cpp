#include "online/content/ReleaseDate.h"

#include "gui/framework/LocaleFormats.h"

#include <cstdio>
#include <ctime>

void FormatReleaseDate(YDBase::YDString& date)
{
    const YDBase::YDStringNarrow text = date.ToNarrow();
    int day = 0, month = 0, year = 0;
    if (std::sscanf(text.c_str(), "%d/%d/%d", &day, &month, &year) != 3)
        return;
    std::tm calendar{};
    calendar.tm_mday = day;
    // A year far outside the calendar would overflow the field; mktime refuses what is left.
    if (month < -1000000 || month > 1000000 || year < -1000000 || year > 1000000)
        return;
    calendar.tm_mon = month - 1;
    calendar.tm_year = year - 1900;
    calendar.tm_isdst = 0;
    const std::time_t time = std::mktime(&calendar);
    if (time < 0)
        return;
    GUI::FormatLocaleDateA(static_cast<int64_t>(time), date);
}
