/*
 * Turns the texts and numbers of TinyXML elements into wide strings and clamped integers,
 * replacing null or missing input by an empty text or 0, so that callers need no checks.
 */
#include "online/content/ContentText.h"

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace OnlineContent
{
YDBase::YDString Utf8Text(const char* text)
{
    YDBase::YDString out;
    out.AssignNarrow(text ? text : "");
    return out;
}

const char* ElementText(const TiXmlElement* element)
{
    const char* text = element ? element->GetText() : nullptr;
    return text ? text : "";
}

int32_t ReadNumber(const char* text, bool autoBase)
{
    if (!text)
        return 0;
    // Base 0 lets the prefix decide: "0x1F" gives 31 and "010" gives 8, or 10 when autoBase is
    // off. "4294967296" is clamped to 2147483647.
    const long long value = std::strtoll(text, nullptr, autoBase ? 0 : 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

YDBase::YDString LocalizedElementText(const TiXmlElement* element, const YDBase::YDString& locale)
{
    if (!element)
        return YDBase::YDString();
    if (!locale.IsEmpty())
    {
        const YDBase::YDStringNarrow name = locale.ToNarrow();
        if (const TiXmlElement* child = element->FirstChildElement(name.c_str()))
            return Utf8Text(ElementText(child));
    }
    if (const char* defaultText = element->Attribute("DefaultText"))
        return Utf8Text(defaultText);
    return Utf8Text(ElementText(element));
}
}
