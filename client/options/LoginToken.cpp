/*
 * Turns the login token into the text kept in the options file and back. Encode checks the UTF-16,
 * converts it to UTF-8, seals the bytes under the key name and writes the prefix and the base64;
 * Decode undoes these steps in reverse, so both need the same key name. Each empties its output
 * first, so a failure never hands back an old value.
 */
#include "client/options/LoginToken.h"

#include "base/text/Base64.h"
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

// Wipes a string that held the token in clear before its memory goes back.
struct Wiped
{
    std::string bytes;
    // As a destructor it runs on each way out of Decode and Encode, the early failures included.
    ~Wiped() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

std::u16string Base64Encode(std::string_view bytes)
{
    std::string narrow(YDBase::Base64EncodedSize(bytes.size()), '\0');
    YDBase::Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), narrow.data());
    return std::u16string(narrow.begin(), narrow.end());
}

// Strict: whole groups of four, padding only at the very end.
bool Base64Decode(std::u16string_view text, std::string& bytes)
{
    std::string narrow(text.size(), '\0');
    // A plain cast would drop the high byte: U+0141 would become 'A' and pass as valid base64.
    for (size_t i = 0; i < text.size(); ++i)
        narrow[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '\x01';  // outside the alphabet
    bytes.assign(text.size() / 4 * 3, '\0');
    size_t written = 0;
    if (!YDBase::Base64Decode(narrow.data(), narrow.size(), reinterpret_cast<uint8_t*>(bytes.data()), written))
    {
        bytes.clear();
        return false;
    }
    bytes.resize(written);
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
    // A text shorter than the prefix gives a shorter piece, which cannot match and so counts as
    // clear.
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
        // The ++i steps onto the second half of the pair, so D83D DE00 passes as one character,
        // while D83D at the end fails.
        if (c >= 0xD800 && c <= 0xDBFF && (++i >= wide.size() || wide[i] < 0xDC00 || wide[i] > 0xDFFF))
            return false;
    }
    // Too long to fit is known before anything is sealed.
    Wiped clear{Win32::ToUtf8(wide)};
    const size_t sealed = clear.bytes.size() + Win32::kProtectedOverhead;
    // Base64 turns each started group of 3 bytes into 4 characters. With the prefix of 10, 180
    // sealed bytes give 10 + 240 = 250 and fit; 181 give 254 and are refused.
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
