/*
 * Converts text between UTF-8 and UTF-16 and gives the kit a value that owns its text, where a
 * KitValue merely points at text. Assign copies a KitValue in, View lends one out, and AsNumber,
 * AsText and AsWide convert on demand, the text ones through caches held in the value. FromStandIn
 * and ToStandIn carry the same fields to and from the records tests read, and Value::From uses
 * both Assign and ToStandIn. Malformed text turns into U+FFFD instead of failing the conversion.
 */
#include "platform/flash/KitInternal.h"
#include "platform/win32/Trace.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Works from one lead byte at a time: its top bits give the length n and the first bits of cp, and
// each trailing byte adds six more. E2 82 AC gives 0x2, 0x82, then 0x20AC. A stray trailing byte
// matches no lead pattern and becomes U+FFFD.
KitWideString KitWiden(std::string_view utf8)
{
    KitWideString out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size())
    {
        const uint8_t c = uint8_t(utf8[i]);
        uint32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80)
            cp = c;
        else if ((c & 0xE0) == 0xC0)
            n = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            n = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            n = 4, cp = c & 0x07;
        if (n > 1)
        {
            bool good = i + n <= utf8.size();
            for (size_t k = 1; good && k < n; ++k)
            {
                const uint8_t t = uint8_t(utf8[i + k]);
                good = (t & 0xC0) == 0x80;
                cp = (cp << 6) | (t & 0x3F);
            }
            // Skipping just the lead byte lets decoding pick up at the next one, so a cut sequence
            // does not swallow the valid character after it.
            if (!good)
            {
                cp = 0xFFFD;
                n = 1;
            }
        }
        i += n;
        if (cp >= 0x10000 && cp <= 0x10FFFF)
        {
            // U+1F600 leaves 0xF600 here, which splits into 0xD83D and 0xDE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        }
        else
            out.push_back(cp > 0x10FFFF ? char16_t(0xFFFD) : char16_t(cp));
    }
    return out;
}

// A surrogate pair is joined and ++i uses up its low half; a half without its partner becomes
// U+FFFD, so the result holds no encoded surrogates.
KitString KitNarrow(std::u16string_view utf16)
{
    KitString out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i)
    {
        uint32_t cp = utf16[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;
        if (cp < 0x80)
            out.push_back(char(cp));
        else if (cp < 0x800)
        {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
        else
        {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Removes repeated prefixes, so "_root._root.a" and "a" come out the same, while a bare "_root"
// stays. The result points into the argument's text and lives no longer than it.
std::string_view KitNormalPath(std::string_view path)
{
    while (path.substr(0, 6) == "_root.")
        path.remove_prefix(6);
    return path;
}

namespace
{
// Numbers as a movie prints them: whole numbers without a point, others with up to 15 digits.
void KitAppendNumber(KitString& out, double n)
{
    char buffer[40];
    if (std::isnan(n))
        std::snprintf(buffer, sizeof buffer, "NaN");
    else if (std::isinf(n))
        std::snprintf(buffer, sizeof buffer, n < 0 ? "-Infinity" : "Infinity");
    else
        std::snprintf(buffer, sizeof buffer, "%.15g", n);
    out.append(buffer);
}
}

KitStoredValue KitStoredValue::From(const KitValue& value)
{
    KitStoredValue v;
    v.Assign(value);
    return v;
}

void KitStoredValue::Assign(const KitValue& value)
{
    // The text is taken before anything is cleared: it may point into this value.
    const KitValueType kind = value.type;
    if (kind == KitValue_String)
        text.assign(value.string ? value.string : "");
    else
        text.clear();
    if (kind == KitValue_WideString)
        wide.assign(value.wideString ? value.wideString : u"");
    else
        wide.clear();
    // Cleared after the copies because the source may be a pointer that AsText or AsWide returned
    // from these caches.
    textCache.clear();
    wideCache.clear();
    boolean = kind == KitValue_Boolean && value.boolean;
    number = kind == KitValue_Number ? value.number : 0;
    switch (kind)
    {
    case KitValue_Boolean:
    case KitValue_Number:
    case KitValue_String:
    case KitValue_WideString:
    case KitValue_Null:
        type = kind;
        break;
    default:
        type = KitValue_Undefined;
        break;
    }
}

KitStoredValue KitStoredValue::FromStandIn(const FlashStandIn::Value& value)
{
    KitStoredValue v;
    v.type = value.type;
    v.boolean = value.boolean;
    v.number = value.number;
    v.text.assign(value.text.begin(), value.text.end());
    v.wide.assign(value.wideText.begin(), value.wideText.end());
    return v;
}

FlashStandIn::Value KitStoredValue::ToStandIn() const
{
    FlashStandIn::Value v;
    v.type = type;
    v.boolean = boolean;
    v.number = number;
    v.text.assign(text.begin(), text.end());
    v.wideText.assign(wide.begin(), wide.end());
    return v;
}

// The result borrows this value's text, so it holds until the value is assigned or destroyed.
KitValue KitStoredValue::View() const
{
    switch (type)
    {
    case KitValue_Null:
        return KitValue::Null();
    case KitValue_Boolean:
        return KitValue::Bool(boolean);
    case KitValue_Number:
        return KitValue::Number(number);
    case KitValue_String:
        return KitValue::String(text.c_str());
    case KitValue_WideString:
        return KitValue::Wide(wide.c_str());
    default:
        return KitValue();
    }
}

double KitStoredValue::AsNumber() const
{
    switch (type)
    {
    case KitValue_Boolean:
        return boolean ? 1 : 0;
    case KitValue_Number:
        return number;
    case KitValue_String:
    case KitValue_WideString:
    {
        const char* s = AsText();
        char* end = nullptr;
        // strtod accepts a numeric start, so "12px" gives 12; text with none leaves end at s and
        // gives NaN.
        const double n = std::strtod(s, &end);
        return end != s ? n : std::nan("");
    }
    case KitValue_Null:
        return 0;
    default:
        return std::nan("");
    }
}

const char* KitStoredValue::AsText() const
{
    if (type == KitValue_String)
        return text.c_str();
    // A later call refills the cache, so a pointer returned earlier for a value that isn't
    // KitValue_String goes stale.
    textCache.clear();
    if (type == KitValue_WideString)
        textCache = KitNarrow(wide);
    else
        KitAppendValueText(textCache, *this);
    return textCache.c_str();
}

const char16_t* KitStoredValue::AsWide() const
{
    if (type == KitValue_WideString)
        return wide.c_str();
    // AsText may refill textCache here, so this call also ends pointers taken from AsText.
    wideCache = KitWiden(AsText());
    return wideCache.c_str();
}

void KitAppendValueText(KitString& out, const KitStoredValue& value)
{
    switch (value.type)
    {
    case KitValue_Undefined:
        out.append("undefined");
        break;
    case KitValue_Null:
        out.append("null");
        break;
    case KitValue_Boolean:
        out.append(value.boolean ? "true" : "false");
        break;
    case KitValue_Number:
        KitAppendNumber(out, value.number);
        break;
    case KitValue_String:
        out.append(value.text);
        break;
    case KitValue_WideString:
        out.append(KitNarrow(value.wide));
        break;
    }
}

// Read anew at each call; a variable that is set but empty counts as off.
bool KitTraceOn()
{
    const char* path = std::getenv("QM_PLATFORM_TRACE");
    return path && *path;
}

void KitTrace(std::string_view event, std::string_view details) { Win32::TraceEvent(event, details); }

namespace FlashStandIn
{
Value Value::From(const KitValue& v) { return KitStoredValue::From(v).ToStandIn(); }

// Compares the field the type selects. A KitValue_String does not equal a KitValue_WideString with
// the same text, and NaN does not equal NaN.
bool Value::operator==(const Value& other) const
{
    if (type != other.type)
        return false;
    switch (type)
    {
    case KitValue_Boolean:
        return boolean == other.boolean;
    case KitValue_Number:
        return number == other.number;
    case KitValue_String:
        return text == other.text;
    case KitValue_WideString:
        return wideText == other.wideText;
    default:
        return true;
    }
}
}
