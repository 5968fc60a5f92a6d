/*
 * Turns string ids, play times and time stamps into display text through one replaceable provider.
 * GetTexts returns the registered object, or the built-in default when none is set. The provider
 * is held as a bare pointer and not owned, so it must outlive its registration.
 */
#include "client/saveload/SaveLoadTexts.h"

#include "client/CClientExoApp.h"

#include "platform/win32/NationalLanguage.h"

namespace SaveLoad
{
namespace
{
ITexts g_defaultTexts;
ITexts* g_texts = nullptr;

void ReplaceNumber(YDBase::YDString& text, const char16_t* marker, int32_t value)
{
    // The width pads but never cuts: 5 becomes "05", 123 stays "123".
    text.ReplaceAll(marker, YDBase::YDString::Formatted(u"%02d", value).c_str());
}
}

YDBase::YDString ITexts::GetString(uint32_t stringId)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetTalkTableString(stringId) : YDBase::YDString();
}

YDBase::YDString ITexts::DurationText(int32_t seconds)
{
    return FormatDuration(YDBase::YDString(u"[hh]:[mm]:[ss]"), seconds);
}

YDBase::YDString ITexts::DateText(int64_t timeStamp)
{
    Win32::CalendarTime local;
    // A time stamp that cannot be converted shows as empty text.
    if (!Win32::GetLocalCalendarTime(timeStamp, local))
        return {};
    return YDBase::YDString::Formatted(u"%04d-%02d-%02d %02d:%02d", local.year, local.month, local.day, local.hour,
                                       local.minute);
}

void RegisterTexts(ITexts* texts)
{
    g_texts = texts;
}

ITexts& GetTexts()
{
    return g_texts ? *g_texts : g_defaultTexts;
}

YDBase::YDString FormatDuration(const YDBase::YDString& pattern, int32_t seconds)
{
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t rest = 0;
    if (seconds > 0)
    {
        hours = seconds / 3600;
        // For 3725 seconds: 1 hour, 62 - 60 = 2 minutes and 5 seconds, so the default pattern
        // gives "01:02:05".
        minutes = seconds / 60 - hours * 60;
        rest = seconds % 60;
    }
    YDBase::YDString text = pattern;
    ReplaceNumber(text, u"[hh]", hours);
    ReplaceNumber(text, u"[mm]", minutes);
    ReplaceNumber(text, u"[ss]", rest);
    return text;
}
}
