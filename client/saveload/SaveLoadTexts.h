#pragma once
// The texts that the save and hero lists show: talk-table strings, play time and dates. The
// program registers the interface's locale texts (GUI::LocaleSaveLoadTexts,
// gui/framework/LocaleFormats.h: the patterns of the locale format table in the player's
// language). This default stands for them where no interface is built (tools, tests): the talk
// table of the game layer answers the strings, the duration is "[hh]:[mm]:[ss]" with two-digit
// hours and the date the local "YYYY-MM-DD hh:mm". Tests register their own.
//
// Register before the save/load model is used and clear afterwards: the slot is not locked.

#include "base/text/YDString.h"

#include <cstdint>

namespace SaveLoad
{
class ITexts
{
public:
    virtual ~ITexts() = default;
    // Empty when no talk table holds the string.
    virtual YDBase::YDString GetString(uint32_t stringId);
    // Whole seconds; a value of 0 or less shows as all zeros.
    virtual YDBase::YDString DurationText(int32_t seconds);
    // Seconds since 1970 (UTC), shown in local time.
    virtual YDBase::YDString DateText(int64_t timeStamp);
};

// Null restores the default.
void RegisterTexts(ITexts* texts);
ITexts& GetTexts();

// Puts the hours, minutes and seconds of `seconds` into the pattern in place of "[hh]", "[mm]" and
// "[ss]", each with at least two digits.
YDBase::YDString FormatDuration(const YDBase::YDString& pattern, int32_t seconds);
}
