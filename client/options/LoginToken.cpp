#include "client/options/LoginToken.h"

#include "platform/win32/DataProtection.h"
#include "platform/win32/WideText.h"

#include <openssl/crypto.h>

#include <string>
#include <string_view>

namespace ClientOptionsToken
{
namespace
{
constexpr char16_t kPrefix[] = u"PROTECTED:";
constexpr uint32_t kPrefixLength = sizeof(kPrefix) / sizeof(kPrefix[0]) - 1;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Wipes a string that held the token in clear before its memory goes back.
struct Wiped
{
    std::string bytes;
    ~Wiped() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

std::u16string Base64Encode(std::string_view bytes)
{
    std::u16string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3)
    {
        const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                           static_cast<uint8_t>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            out.push_back(static_cast<char16_t>(kAlphabet[(v >> shift) & 63]));
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0)
    {
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        out.push_back(static_cast<char16_t>(kAlphabet[(v >> 18) & 63]));
        out.push_back(static_cast<char16_t>(kAlphabet[(v >> 12) & 63]));
        out.push_back(rest == 2 ? static_cast<char16_t>(kAlphabet[(v >> 6) & 63]) : u'=');
        out.push_back(u'=');
    }
    return out;
}

int Base64Value(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

// Strict: whole groups of four, padding only at the very end.
bool Base64Decode(std::u16string_view text, std::string& bytes)
{
    bytes.clear();
    if (text.size() % 4 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 4)
    {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k)
        {
            const char16_t c = text[i + static_cast<size_t>(k)];
            if (c == u'=' && last && k >= 2)
            {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad > 0)
                return false;
            v[k] = Base64Value(c);
            if (v[k] < 0)
                return false;
        }
        const uint32_t n = (static_cast<uint32_t>(v[0]) << 18) | (static_cast<uint32_t>(v[1]) << 12) |
                           (static_cast<uint32_t>(v[2]) << 6) | static_cast<uint32_t>(v[3]);
        bytes.push_back(static_cast<char>((n >> 16) & 0xFF));
        if (pad < 2)
            bytes.push_back(static_cast<char>((n >> 8) & 0xFF));
        if (pad < 1)
            bytes.push_back(static_cast<char>(n & 0xFF));
    }
    return true;
}

std::u16string_view View(const YDBase::YDString& s)
{
    return std::u16string_view(s.c_str(), s.Length());
}
}

StoredToken Decode(const YDBase::YDString& stored, const YDBase::YDString& keyName, YDBase::YDString& token)
{
    token.clear();
    if (stored.IsEmpty())
        return StoredToken::Empty;
    const std::u16string_view text = View(stored);
    if (text.substr(0, kPrefixLength) != std::u16string_view(kPrefix, kPrefixLength))
    {
        token = stored;
        return StoredToken::Clear;
    }
    std::string blob;
    Wiped clear;
    if (!Base64Decode(text.substr(kPrefixLength), blob) || !Win32::CryptUnprotectData(blob, View(keyName), clear.bytes))
        return StoredToken::Unreadable;
    const std::u16string wide = Win32::FromUtf8(clear.bytes);
    token = YDBase::YDString(wide.c_str(), static_cast<uint32_t>(wide.size()));
    return token.IsEmpty() ? StoredToken::Empty : StoredToken::Protected;
}

bool Encode(const YDBase::YDString& token, const YDBase::YDString& keyName, YDBase::YDString& stored)
{
    stored.clear();
    if (token.IsEmpty())
        return true;
    // A lone surrogate has no UTF-8 form: sealed, it would open as another token.
    const std::u16string_view wide = View(token);
    for (size_t i = 0; i < wide.size(); ++i)
    {
        const char16_t c = wide[i];
        if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF && (++i >= wide.size() || wide[i] < 0xDC00 || wide[i] > 0xDFFF))
            return false;
    }
    // Too long to fit is known before anything is sealed.
    Wiped clear{Win32::ToUtf8(wide)};
    const size_t sealed = clear.bytes.size() + Win32::kProtectedOverhead;
    if (kPrefixLength + (sealed + 2) / 3 * 4 > kMaxStoredLength)
        return false;
    std::string blob;
    if (!Win32::CryptProtectData(clear.bytes, View(keyName), blob))
        return false;
    std::u16string text(kPrefix);
    text += Base64Encode(blob);
    stored = YDBase::YDString(text.c_str(), static_cast<uint32_t>(text.size()));
    return true;
}
}
