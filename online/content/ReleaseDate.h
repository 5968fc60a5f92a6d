#pragma once
// The release dates of add-ins and offers as the player reads them. The lists write them day
// first ("3/11/2009" is 3 November 2009); what the add-in screens show is that day in the date
// form of the player's language.

#include "base/text/YDString.h"

// Reads the text as day/month/year and replaces it with the localised date of that day at midnight
// local time (out-of-range days and months carry over as the C calendar does). A text that is not
// three numbers, a day the calendar cannot place and a language without a date form leave it as
// it is.
void FormatReleaseDate(YDBase::YDString& date);
