#pragma once
// WebRequest: one call of the game's web services (the offers list, the newsletter sign-up, the
// server status), as a feature builds it before HttpManager sends it: its kind (which picks the
// service address and tells the consumers whose reply it is), its form fields and its extra header
// lines. Every request of the game is a POST of its fields as an
// "application/x-www-form-urlencoded" body.
//
// Built with the online facade, a request carries the defaults of every web-service call
// (AddDefaultFields): the client's headers, the product's content id and edition, the interface
// and voice-over languages, the build number and, towards a secure address only, the account's
// login token.
//
// Texts are wide; on the wire they are UTF-8. Field names and values are percent-encoded (every
// byte but A-Z, a-z, 0-9, "-", ".", "_" and "~"), so that a value holding "&", "=", "+", "%" or a
// blank stays one value. A header whose name or value holds a line break is refused: it would
// write header lines of its own.

#include "base/text/YDString.h"

#include <cstdint>
#include <map>
#include <string>

class OnlineFeatures;

class WebRequest
{
public:
    // The request kinds and the entry of the facade's URL table each goes to.
    static constexpr int32_t kOffersList = 11;
    static constexpr int32_t kNewsletter = 25;
    static constexpr int32_t kServerStatus = 26;
    // The URL-table entry of a kind, -1 for a kind the game does not send.
    static int32_t UrlEntry(int32_t kind);

    // With a facade, the defaults of every web-service call are filled from it.
    explicit WebRequest(int32_t kind, const OnlineFeatures* defaults = nullptr);

    // Setting a name that is there replaces its value.
    void SetField(const YDBase::YDString& name, const YDBase::YDString& value);
    // False, and nothing set, for a name that is empty or a name or value holding CR or LF.
    bool SetHeader(const YDBase::YDString& name, const YDBase::YDString& value);
    void AddDefaultFields(const OnlineFeatures& features);

    int32_t GetKind() const { return m_kind; }
    bool IsPost() const { return m_post; }
    const std::map<YDBase::YDString, YDBase::YDString>& GetFields() const { return m_fields; }
    const std::map<YDBase::YDString, YDBase::YDString>& GetHeaders() const { return m_headers; }
    // "name: value\r\n" for each header, in name order, as UTF-8; empty without headers.
    std::string GetHeaderText() const;
    // "name=value" for each field, in name order, joined by "&", percent-encoded UTF-8.
    std::string GetBodyText() const;

    // The percent-encoded UTF-8 of the text.
    static std::string Encode(const YDBase::YDString& text);
    // Whether the login token may travel to the address: https, or a server on this machine.
    static bool MayCarryToken(const YDBase::YDString& url);

private:
    bool m_post = true;
    int32_t m_kind = 0;
    std::map<YDBase::YDString, YDBase::YDString> m_fields;
    std::map<YDBase::YDString, YDBase::YDString> m_headers;
};
