/*
 * Turns times, durations and numbers into display text by filling patterns read from the locale
 * table. Each lookup goes through GetLocaleFormat, which tries the current locale's row and then
 * "en-us". Durations and dates replace bracketed tokens one after another in a copy of the
 * pattern, while numbers go to the Windows formatter with the row's separators. Nothing is cached,
 * so a changed locale option or table shows at the next call.
 */
#include "gui/framework/LocaleFormats.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/text/YDString.h"
#include "platform/win32/NationalLanguage.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"
#include "resources/tlk/TlkString.h"

#include <cstdlib>
#include <string>

namespace GUI
{
// Named, not anonymous: the folder is built as one unity file.
namespace LocaleFormatsLocal
{
// Month names are consecutive strings, January first: month 12 gives 336947 + 11 = 336958, right
// before the morning marker.
constexpr uint32_t kFirstMonthNameId = 336947;
constexpr uint32_t kMorningMarkerId = 336959;
constexpr uint32_t kAfternoonMarkerId = kMorningMarkerId + 1;
// The formatter's result buffer: 255 characters and the terminator.
constexpr int kNumberBufferSize = 256;

YDBase::YDString CurrentLocale()
{
    const Ydrin::IClientOptions& options = Ydrin::GetOptions();
    return options.Exists() ? options.GetString(u"Locale") : YDBase::YDString();
}

void ReplaceLocaleToken(YDBase::YDString& text, const char16_t* token, const YDBase::YDString& value)
{
    text.ReplaceAll(token, value.c_str());
}

void ReplaceLocaleToken(YDBase::YDString& text, const char16_t* token, int32_t value, bool twoDigits)
{
    // The number is formatted alone before it meets the pattern: 5 becomes "05" with twoDigits and
    // "5" without.
    ReplaceLocaleToken(text, token, YDBase::YDString::Formatted(twoDigits ? u"%02d" : u"%d", value));
}

YDBase::YDString TalkTableText(uint32_t stringId)
{
    return TlkString(stringId).GetText();
}

// The locale id column as strtoul reads it with base 0; 0 and anything unreadable give the user
// default.
uint32_t LocaleIdFromText(const YDBase::YDString& text)
{
    // strtoul needs narrow characters, so the text is copied up to its first NUL or non-ASCII
    // character. Base 0 lets the prefix choose the radix: "1033" and "0x409" both give 1033.
    std::string narrow;
    for (const char16_t c : text)
    {
        if (c == 0 || c > 0x7F)
            break;
        narrow.push_back(static_cast<char>(c));
    }
    const unsigned long value = std::strtoul(narrow.c_str(), nullptr, 0);
    return value == 0 || value > 0xFFFFFFFFul ? Win32::LocaleUserDefault : static_cast<uint32_t>(value);
}

// The first character of the column's text, or the empty text.
std::u16string LocaleSeparator(uint32_t column)
{
    YDBase::YDString text;
    // Only one character is kept, so a longer cell is cut to its first one.
    if (!GetLocaleFormat(column, text) || text.IsEmpty())
        return {};
    return std::u16string(1, text[0]);
}

// Each token's value is made apart and put in as text: the pattern is data, never a format.
void FillDateTokens(const Win32::CalendarTime& local, YDBase::YDString& text)
{
    // This has to run before the plain "[d]" replacement: once "1er" is in, the next line finds no
    // "[d]" left. "[dd]" is a different token and still gives "01".
    if (local.day == 1 && CurrentLocale().EqualsNoCase(u"fr-fr"))
        ReplaceLocaleToken(text, u"[d]", YDBase::YDString(u"1er"));
    ReplaceLocaleToken(text, u"[d]", local.day, false);
    ReplaceLocaleToken(text, u"[dd]", local.day, true);
    // The names are only looked up when the pattern shows them.
    if (text.Find(u"[mon]") >= 0)
        ReplaceLocaleToken(text, u"[mon]", TalkTableText(kFirstMonthNameId + static_cast<uint32_t>(local.month - 1)));
    ReplaceLocaleToken(text, u"[M]", local.month, false);
    ReplaceLocaleToken(text, u"[MM]", local.month, true);
    ReplaceLocaleToken(text, u"[yyyy]", local.year, false);
    // Hour 0 shows as 12, hours 1 to 12 stay, and 13 to 23 lose 12, so 15 gives 3.
    const int32_t hour12 = local.hour == 0 ? 12 : local.hour > 12 ? local.hour - 12 : local.hour;
    ReplaceLocaleToken(text, u"[12h]", hour12, false);
    ReplaceLocaleToken(text, u"[24h]", local.hour, false);
    if (text.Find(u"[AM/PM]") >= 0)
        ReplaceLocaleToken(text, u"[AM/PM]", TalkTableText(local.hour < 12 ? kMorningMarkerId : kAfternoonMarkerId));
    ReplaceLocaleToken(text, u"[mm]", local.minute, true);
}

bool FormatLocaleDate(uint32_t column, int64_t time, YDBase::YDString& out)
{
    // The pattern is filled in a local string, so a failed lookup or conversion never reaches the
    // caller's text.
    YDBase::YDString pattern;
    if (!GetLocaleFormat(column, pattern) || !FormatDateTime(time, pattern))
        return false;
    out = pattern;
    return true;
}
}

bool LookupLocaleFormat(const YDBase::YDString& locale, uint32_t column, YDBase::YDString& out)
{
    // Each step of the chain may be null, for instance before the rules are loaded; the lookup
    // then simply fails.
    const CRules* rules = CRules::GetInstance();
    const C2DAManager* manager = rules ? rules->GetManager() : nullptr;
    const M2DA* table = manager ? manager->GetTable(LocaleFormatTableId) : nullptr;
    if (!table)
        return false;
    for (int32_t row = 0; row < table->GetRowCount(); ++row)
    {
        YDBase::YDString code;
        // The first matching row decides: if its cell cannot be read the search ends there, and
        // later rows with the same code are not tried.
        if (table->GetStringAtRow(row, LocaleColumn::Locale, code) && code == locale)
            return table->GetStringAtRow(row, column, out);
    }
    return false;
}

bool GetLocaleFormat(uint32_t column, YDBase::YDString& out)
{
    // The fallback works per cell, not per locale: a row that lacks just this column still takes
    // the "en-us" value for it.
    return LookupLocaleFormat(LocaleFormatsLocal::CurrentLocale(), column, out) ||
           LookupLocaleFormat(YDBase::YDString(u"en-us"), column, out);
}

void FormatDuration(int32_t seconds, YDBase::YDString& out)
{
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t rest = 0;
    if (seconds > 0)
    {
        // 3725 seconds give rest 5, hours 1 and minutes 62 - 60 = 2, so "[hh]:[mm]:[ss]" reads
        // "1:02:05". Hours are not wrapped at 24.
        rest = seconds % 60;
        hours = seconds / 3600;
        minutes = seconds / 60 - hours * 60;
    }
    GetLocaleFormat(LocaleColumn::Duration, out);
    LocaleFormatsLocal::ReplaceLocaleToken(out, u"[hh]", hours, false);
    LocaleFormatsLocal::ReplaceLocaleToken(out, u"[mm]", minutes, true);
    LocaleFormatsLocal::ReplaceLocaleToken(out, u"[ss]", rest, true);
}

bool FormatDateTime(int64_t time, YDBase::YDString& text)
{
    Win32::CalendarTime local;
    if (time < 0 || !Win32::GetLocalCalendarTime(time, local))
        return false;
    // Reached only with a converted time, so a failure leaves every token of the pattern in place.
    LocaleFormatsLocal::FillDateTokens(local, text);
    return true;
}

bool FormatLocaleNumber(const YDBase::YDString& in, YDBase::YDString& out, uint32_t fractionDigits)
{
    YDBase::YDString localeText;
    uint32_t locale = Win32::LocaleUserDefault;
    if (GetLocaleFormat(LocaleColumn::WindowsLocale, localeText))
        locale = LocaleFormatsLocal::LocaleIdFromText(localeText);
    // The format structure holds bare pointers into these two strings, so they must live until the
    // formatter has returned.
    const std::u16string thousands = LocaleFormatsLocal::LocaleSeparator(LocaleColumn::ThousandSeparator);
    const std::u16string decimal = LocaleFormatsLocal::LocaleSeparator(LocaleColumn::DecimalSeparator);
    Win32::NumberFormat format;
    format.fractionDigits = fractionDigits;
    format.leadingZero = 1;
    // Groups of three digits, and negativeOrder 1 below puts the minus sign directly before the
    // number. With "," and "." and two fraction digits, "-1234567.891" becomes "-1,234,567.89".
    format.grouping = 3;
    format.decimalSeparator = decimal.c_str();
    format.thousandSeparator = thousands.c_str();
    format.negativeOrder = 1;
    char16_t buffer[LocaleFormatsLocal::kNumberBufferSize] = {};
    // The formatter returns the number of characters written, or 0 on failure, which includes a
    // result too long for the buffer. `out` is assigned only afterwards, which is what lets it be
    // the same string as `in`.
    if (Win32::GetNumberFormat(locale, 0, in.c_str(), &format, buffer, LocaleFormatsLocal::kNumberBufferSize) < 1)
        return false;
    out = buffer;
    return true;
}

bool FormatLocaleDateA(int64_t time, YDBase::YDString& out)
{
    return LocaleFormatsLocal::FormatLocaleDate(LocaleColumn::DatePatternA, time, out);
}

void FormatLocaleDateB(int64_t time, YDBase::YDString& out)
{
    LocaleFormatsLocal::FormatLocaleDate(LocaleColumn::DatePatternB, time, out);
}

YDBase::YDString LocaleSaveLoadTexts::DurationText(int32_t seconds)
{
    // Without a table the tokens of the lists' plain pattern are filled.
    YDBase::YDString text(u"[hh]:[mm]:[ss]");
    FormatDuration(seconds, text);
    return text;
}

YDBase::YDString LocaleSaveLoadTexts::DateText(int64_t timeStamp)
{
    YDBase::YDString text;
    if (!GetLocaleFormat(LocaleColumn::DatePatternB, text))
        return ITexts::DateText(timeStamp);
    // FormatDateTime leaves the tokens unfilled when it fails, so the empty text is returned
    // instead of a raw pattern.
    return FormatDateTime(timeStamp, text) ? text : YDBase::YDString();
}
}
