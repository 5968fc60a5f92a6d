#pragma once
// How the add-in and offer lists read the texts and numbers of their XML files. Both files are
// written by other programs, so every reader takes what is there and makes something of it: an
// element without text reads as empty, a number without digits as 0, a number beyond 32 bits as
// the nearest 32-bit value.

#include "base/text/YDString.h"

#include <cstdint>

class TiXmlElement;

namespace OnlineContent
{
// UTF-8 bytes as wide text; null reads as empty.
YDBase::YDString Utf8Text(const char* text);
// The element's own text: its first child when that is text, else empty (also for no element).
const char* ElementText(const TiXmlElement* element);
// Leading blanks and a sign, then digits up to the first other character: "0x" hexadecimal, a
// leading 0 octal, else decimal (autoBase), or decimal only.
int32_t ReadNumber(const char* text, bool autoBase);
// A localised text element: the child named by the lower-case locale code, else the element's
// "DefaultText", else its own text; empty without an element.
YDBase::YDString LocalizedElementText(const TiXmlElement* element, const YDBase::YDString& locale);
}
