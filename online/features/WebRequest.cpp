/*
 * Collects one web-service call as two name-ordered maps, form fields and header lines, and
 * renders them as text on request. Building with a facade fills both maps first, so values a
 * caller sets afterwards replace the defaults of the same name. Line breaks are refused on the way
 * into the headers, while fields are stored as given and escaped only when the body is written.
 * The login token joins the fields only after the address looked up for the request's kind passes
 * a check of its scheme and host.
 */
#include "online/features/WebRequest.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/core/CoreServices.h"
#include "online/features/OnlineFeatures.h"

namespace
{
bool WebRequestHasLineBreak(const YDBase::YDString& text)
{
    // The view takes the stored length, so a null character inside the text does not end the
    // search early.
    for (const char16_t c : std::u16string_view(text.c_str(), text.Length()))
        if (c == u'\r' || c == u'\n')
            return true;
    return false;
}

// The text of the name as narrow bytes, A-Z folded.
std::string WebRequestLower(const YDBase::YDString& text)
{
    const YDBase::YDStringNarrow narrow = text.ToLower().ToMultiByte();
    return std::string(narrow.c_str());
}
}

int32_t WebRequest::UrlEntry(int32_t kind)
{
    switch (kind)
    {
    case kOffersList:
        return 6;
    case kNewsletter:
        return 7;
    case kServerStatus:
        return 8;
    default:
        return -1;
    }
}

WebRequest::WebRequest(int32_t kind, const OnlineFeatures* defaults) : m_kind(kind)
{
    // The kind is already set here, which the token check in AddDefaultFields needs to look up the
    // address.
    if (defaults)
        AddDefaultFields(*defaults);
}

void WebRequest::SetField(const YDBase::YDString& name, const YDBase::YDString& value)
{
    // No line-break check is needed, since Encode later turns CR and LF into "%0D" and "%0A".
    m_fields[name] = value;
}

bool WebRequest::SetHeader(const YDBase::YDString& name, const YDBase::YDString& value)
{
    if (name.IsEmpty() || WebRequestHasLineBreak(name) || WebRequestHasLineBreak(value))
        return false;
    m_headers[name] = value;
    return true;
}

void WebRequest::AddDefaultFields(const OnlineFeatures& features)
{
    SetHeader(YDBase::YDString(u"User-Agent"), YDBase::YDString(u"QMK"));
    SetHeader(YDBase::YDString(u"Accept"), YDBase::YDString(u"header"));
    SetHeader(YDBase::YDString(u"Content-Type"),
              YDBase::YDString(u"application/x-www-form-urlencoded; charset=\"utf-8\""));
    SetHeader(YDBase::YDString(u"Cache-Control"), YDBase::YDString(u"no-cache"));
    SetField(YDBase::YDString(u"contentId"), YDBase::YDString(u"quellmoor_na"));
    const YDBase::YDString sku = features.GetSKU();
    if (!sku.IsEmpty())
        SetField(YDBase::YDString(u"SKU"), sku);
    // Without options both language fields are left out rather than sent empty.
    if (Ydrin::GetAppServices().options)
    {
        const Ydrin::IClientOptions& options = Ydrin::GetOptions();
        SetField(YDBase::YDString(u"locale"), options.GetString(u"Locale"));
        SetField(YDBase::YDString(u"VOLanguage"), options.GetString(u"VOLanguage"));
    }
    if (YDBase::GetCoreServices())
        SetField(YDBase::YDString(u"version"), YDBase::YDString::Formatted(u"%d", YDBase::GetBuildNumber()));
    // The account's token is a secret: it goes only where nobody between can read it.
    const YDBase::YDString& token = features.GetLoginToken();
    if (!token.IsEmpty() && MayCarryToken(features.LookUpURL(UrlEntry(m_kind))))
        SetField(YDBase::YDString(u"token"), token);
}

std::string WebRequest::GetHeaderText() const
{
    std::string text;
    for (const auto& [name, value] : m_headers)
    {
        text += name.ToMultiByte().c_str();
        text += ": ";
        text += value.ToMultiByte().c_str();
        text += "\r\n";
    }
    return text;
}

std::string WebRequest::GetBodyText() const
{
    std::string text;
    for (const auto& [name, value] : m_fields)
    {
        // Even a field with an empty name and value adds "=", so the text is empty only before the
        // first field.
        if (!text.empty())
            text += '&';
        text += Encode(name);
        text += '=';
        text += Encode(value);
    }
    return text;
}

std::string WebRequest::Encode(const YDBase::YDString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    const YDBase::YDStringNarrow utf8 = text.ToMultiByte();
    std::string encoded;
    for (const char* p = utf8.c_str(); *p; ++p)
    {
        // Unsigned, because a byte above 127 could otherwise be negative and index outside the
        // digits. The byte 0xC3 gives hex[12] and hex[3], so "%C3".
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain)
            encoded += static_cast<char>(c);
        else
        {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}

bool WebRequest::MayCarryToken(const YDBase::YDString& url)
{
    const std::string address = WebRequestLower(url);
    if (address.rfind("https://", 0) == 0)
        return true;
    if (address.rfind("http://", 0) != 0)
        return false;
    // The host, up to its port, path or end.
    const std::string rest = address.substr(7);
    std::string host;
    // A bracketed host holds colons itself: "[::1]:8080" yields "[::1]", where a cut at the first
    // colon would leave "[". Without a closing bracket the whole rest is taken and matches no name
    // below.
    if (!rest.empty() && rest[0] == '[')
        host = rest.substr(0, rest.find(']') == std::string::npos ? std::string::npos : rest.find(']') + 1);
    else
        host = rest.substr(0, rest.find_first_of(":/?#"));
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}
