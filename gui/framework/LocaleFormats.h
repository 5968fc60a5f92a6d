#pragma once
// Times and numbers as the interface writes them in the player's language. The patterns and
// separators are data: rules table 162 holds one row per locale (its locale code in the first
// column below), and a pattern is a text with bracketed tokens:
//   durations  "[hh]" hours (not padded), "[mm]" minutes and "[ss]" seconds (two digits);
//   dates      "[d]" day ("1er" on the first under "fr-fr"), "[dd]" two-digit day, "[mon]" month
//              name (talk-table strings 336947 to 336958), "[M]" and "[MM]" month number,
//              "[yyyy]" year, "[12h]" and "[24h]" hour (not padded), "[AM/PM]" (strings 336959
//              and 336960), "[mm]" two-digit minutes.
// Tokens match exactly (case counts); unknown ones stay as written. Every value, month name and
// marker goes in as text: a '%' anywhere is an ordinary character.
//
// The locale is the options' "Locale", read at each call; without an options object it is empty,
// so that only the "en-us" row, the fallback of every lookup, can answer.
//
// Update thread: the rules, talk tables and options are read unlocked.

#include "client/saveload/SaveLoadTexts.h"

#include <cstdint>

namespace YDBase
{
class YDString;
}

namespace GUI
{
constexpr int32_t LocaleFormatTableId = 162;

// Column keys of the locale format table.
namespace LocaleColumn
{
constexpr uint32_t Locale = 0x2496775Eu;
constexpr uint32_t Duration = 0x9C75FE7Cu;
// The Windows locale id as text: decimal, 0x hexadecimal or 0 octal.
constexpr uint32_t WindowsLocale = 0x0A906972u;
constexpr uint32_t ThousandSeparator = 0x2FCA2941u;
constexpr uint32_t DecimalSeparator = 0xC10B603Eu;
constexpr uint32_t DatePatternA = 0x10D9D04Au;
constexpr uint32_t DatePatternB = 0x658DCBBFu;
}

// The cell of the first row whose locale code equals `locale` (case counts). False, `out`
// untouched, without rules, table or row.
bool LookupLocaleFormat(const YDBase::YDString& locale, uint32_t column, YDBase::YDString& out);
// The current locale's cell, else "en-us"'s; the result of the last lookup.
bool GetLocaleFormat(uint32_t column, YDBase::YDString& out);

// Loads the duration pattern into `out` and fills it; when no row has one, the tokens of what
// `out` held are filled. Seconds of 0 or less read as 0:00:00.
void FormatDuration(int32_t seconds, YDBase::YDString& out);
// Fills the date tokens of the pattern in `text` with the local time of `time` (seconds since
// 1970, UTC). A time before 1970, or one the local clock cannot convert, leaves the pattern as it
// is and gives false.
bool FormatDateTime(int64_t time, YDBase::YDString& text);

// `in` is a number with a point as its decimal separator, written with the locale's separators
// and `fractionDigits` digits (at most 9) after the point. False, `out` untouched, when the
// number does not parse or the locale has no usable separators. `in` and `out` may be one string.
bool FormatLocaleNumber(const YDBase::YDString& in, YDBase::YDString& out, uint32_t fractionDigits);
// Date pattern A filled for `time`; false, `out` untouched, when no row has the pattern or the
// time cannot be written.
bool FormatLocaleDateA(int64_t time, YDBase::YDString& out);
// The same with date pattern B; `out` stays as it was on failure.
void FormatLocaleDateB(int64_t time, YDBase::YDString& out);

// The save and hero lists' texts in the player's language: the play time from the duration
// pattern, the date from date pattern B (date and time). Without a pattern the date falls back
// to the lists' plain text, so a save never shows without its date; a time the pattern cannot
// take (before 1970) shows as the empty text.
class LocaleSaveLoadTexts : public SaveLoad::ITexts
{
public:
    YDBase::YDString DurationText(int32_t seconds) override;
    YDBase::YDString DateText(int64_t timeStamp) override;
};
}
