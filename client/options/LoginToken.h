#pragma once
// The account login token as the options file keeps it: never in clear. The stored text is the
// prefix "PROTECTED:" and the base64 of the token sealed with the user's data protection
// (platform/win32/DataProtection.h), bound to the key name. A stored text must stay below the 254
// characters that a profile read can deliver.

#include "base/text/YDString.h"

namespace ClientOptionsToken
{
constexpr uint32_t kMaxStoredLength = 253;

enum class StoredToken
{
    Empty,      // nothing stored
    Protected,  // a sealed token, opened
    Clear,      // a token stored in clear by an older version: accepted, to be sealed again
    Unreadable, // sealed for another user or key, or damaged: reads as no token
};

// Reads the file's text for the key.
StoredToken Decode(const YDBase::YDString& stored, const YDBase::YDString& keyName, YDBase::YDString& token);
// The text to store; an empty token stores as empty. False when the token cannot be sealed, is
// not valid UTF-16 (a lone surrogate) or would not fit.
bool Encode(const YDBase::YDString& token, const YDBase::YDString& keyName, YDBase::YDString& stored);
}
