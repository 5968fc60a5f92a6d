// The online framework's result codes in words: the developer's English description for the log,
// and the talk-table text the player sees on the login screen.

#include "online/features/OnlineFeatures.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/OnlineLogin.h"
#include "base/log/Log.h"

#include <algorithm>
#include <iterator>

namespace
{
// Turns a numeric result code into text in two separate ways. GetErrorDescription finds a code's
// English sentence by binary search in a constant table, while GetErrorText maps the code to a
// talk-table id and asks the game for that string. The two mappings are kept by hand and do not
// cover the same codes, so a new code has to be entered in both. A code without an id is written
// to the log through LogFrameworkError, and the player gets one general text. Code 21 is in
// neither mapping: both methods build its message from the list of rejected fields.
struct OnlineErrorsEntry
{
    // Signed, because the table holds negative and positive codes; the ascending order runs from
    // -5003 through to 10003.
    int32_t code;
    // Points at a string literal, which lives as long as the program, so entries own nothing and
    // need no clean-up.
    const char16_t* text;
};

// Sorted by code: looked up by exact code.
constexpr OnlineErrorsEntry kOnlineErrorsDescriptions[] = {
    {-5003, u"The owner type for a persistent record must be a player, not a club or blob."},
    {-722, u"The sequence or award group definition cannot be found."},
    {-721, u"The user has been awarded this achievement that maximum number of times."},
    {-720, u"The OfflineAwardTuple object passed is invalid"},
    {-719, u"Achievement Manager could not be initialized because the local user is not signed in to Xbox Live."},
    {-717, u"The specified achievement is not currently awarded to the specified user."},
    {-716, u"The imported offline achievement data is incompatible with the current version of the SDK."},
    {-715, u"The user is already at the lowest level in all of the specified sequences and therefore cannot be demoted in any."},
    {-714, u"The user is already at the highest level in all of the specified sequences and therefore cannot be promoted in any."},
    {-713, u"The user is already at the lowest level in the sequence and therefore cannot be demoted."},
    {-712, u"The user is already at the highest level in the sequence and therefore cannot be promoted."},
    {-711, u"This award can only be removed by the server."},
    {-710, u"You must be connected to the VOSK servers to perform this function. This award can only be granted by the server."},
    {-709, u"At least one of the specified achievements is not defined on the server."},
    {-707, u"You must be connected to the VOSK servers to perform this function."},
    {-706, u"Achievement Manager has not been initialized."},
    {-703, u"The local offline award data passed to Achievement Manager is corrupted."},
    {-702, u"An error occurred within the local Achievement Manager. An internal client-side Achievement Manager error occurred."},
    {-701, u"An error occurred communicating with the VOSK server. An internal server-side Achievement Manager error occurred."},
    {-263, u"No valid PS3 NP profile could be found. "},
    {-262, u"A network connection could not be found."},
    {-260, u"The PS3 NP service is unavailable. "},
    {-254, u"You must install an Xbox Live update before playing online."},
    {-253, u"The Xbox Live service is busy. Xbox 360 only."},
    {-252, u"The local user did not sign in to Xbox Live with a valid gamertag"},
    {-251, u"The account information for the gamertag used to accept a game invite could not be found."},
    {-250, u"Could not connect to the Xbox Live service."},
    {-230, u"The local  client could not reach the minimum number of ping sites."},
    {-221, u"Access to online for this user is not allowed (age restriction or privileges)."},
    {-220, u"Could not complete the connection silently."},
    {-213, u"The offline award data included in your AchievementManagerParameters object is corrupted."},
    {-212, u"Could not initialize Club Manager."},
    {-211, u"Could not initialize Game Browser."},
    {-203, u"Could not resolve the host name of a back-end server."},
    {-202, u"Could not create a socket for communicating with the back-end server."},
    {-201, u"Could not connect to a back-end server."},
    {-165, u"The user's age is less than the minimum age required to create an account."},
    {-115, u"A network stack initialization or internal subsystem error occurred."},
    {-114, u"Your TitleParameters object contains invalid data."},
    {-113, u"A VoskDateTime object in the transaction contains invalid data."},
    {-112, u"The method is not supported on the current platform."},
    {-111, u"An attempt to send a packet through the shared sender failed. Used internally."},
    {-110, u"The HTTPFileService transactor was called with a transaction object built with some other service."},
    {-109, u"Calling a blocking transaction from the callback of a non-blocking transaction is not permitted."},
    {-105, u"The transaction cannot be executed while in the current service state."},
    {-104, u"The transaction was cancelled by the client."},
    {-103, u"The request transaction object contains an error (set in the response transaction object)."},
    {-102, u"The transaction timed out before receiving a response."},
    {-100, u"The buffer in the transaction object isn't large enough to hold the request or response data."},
    {20, u"The user hasn't been authenticated yet."},
    {26, u"A system error occurred. Try again later. If problem persists, contact customer support."},
    {99, u"A system error occurred. Try again later. If problem persists, contact customer support."},
    {100, u"Authentication failure."},
    {101, u"Unable to log in to the Quellmoor servers. The username or password is incorrect. Please try again."},
    {102, u"The account has been disabled."},
    {103, u"The account  has been banned."},
    {105, u"The account is in the pending state."},
    {108, u"Account needs parental verification to proceed."},
    {121, u"The user has made too many login attempts with an invalid password."},
    {122, u"The user supplied an invalid password."},
    {160, u"An Zarvo account record with a conflicting name already exists."},
    {161, u"The specified e-mail address has been blocked"},
    {163, u"This master account already has the maximum number of Personas."},
    {164, u"The account name has been disabled by customer service."},
    {193, u"The VOSK server could not reach the PS3 NP service to complete authentication."},
    {197, u"Account action for a 3rd-party service profile is not permitted on the Zarvo backend."},
    {250, u"The specified account has been deactivated by user request."},
    {251, u"The specified account was merged into a second account."},
    {4001, u"The specified session ID doesn't exist or is no longer valid."},
    {4002, u"This user has already started a game reporting session."},
    {4003, u"The reporting session for the specified ID has already ended."},
    {4004, u"The maximum number of reporters specified when the session ID was generated has already been reached."},
    {4005, u"The ranking stat you're attempting to use is not found. The specified statistic key name is invalid (, or too long)."},
    {4006, u"For a TopN transaction, the requested minimum rank is either less than 1 or greater than the requested maximum rank."},
    {5000, u"The specified record could not be found."},
    {5001, u"The named record for the specified owner already exists."},
    {5002, u"There was a non-specific problem with the record, such as record corruption."},
    {7001, u"One or more input fields is missing."},
    {7002, u"The specified blob ID could not be found."},
    {7003, u"The specified blob owner could not be found."},
    {7004, u"The specified blob owner type is invalid."},
    {7005, u"The specified blob type is invalid."},
    {7006, u"The specified blob format type is invalid."},
    {7007, u"A different blob with the same name already exists for the specified owner."},
    {7008, u"The blob specified for the thumbnail could not be found."},
    {7009, u"The specified locale is invalid."},
    {7010, u"The current user does not have permission to perform the requested action."},
    {7011, u"The creation start date for a search is invalid."},
    {7012, u"The creation end date for a search is invalid."},
    {7013, u"The creation end date is earlier than the creation start date."},
    {7014, u"The update start date for a search is invalid."},
    {7015, u"The update end date for a search is invalid."},
    {7016, u"The update end date is earlier than the update start date."},
    {7017, u"The blob content is invalid."},
    {7018, u"The blob content is too large."},
    {7019, u"The current user already owns the maximum number of blobs."},
    {10003, u"There are no more pending results to return."},
};

// Gives the English line placed above a field's name in the code 21 description. Its cases are the
// same kinds as in OnlineErrorsFieldTextId, so a kind added to one belongs in the other too;
// otherwise the log and the player would be told different reasons.
const char16_t* OnlineErrorsFieldHeading(int32_t kind)
{
    switch (kind)
    {
    case 0: return u"The following supplied information contained some invalid characters:";
    case 2: return u"The following supplied information was too short in length:";
    case 3: return u"The following supplied information was too long in length:";
    case 4: return u"The following supplied information must begin with a letter:";
    case 5: return u"The following information was missing:";
    case 7: return u"The following supplied information contained either disallowed or profane text:";
    case 8: return u"The following supplied information must contain a special character:";
    case 12: return u"The following supplied information already exists:";
    case 15: return u"The following supplied information indicates that the user is underage and needs consent:";
    case 16: return u"The following supplied information indicates that the user is too young even with consent:";
    // Kinds without a case, such as 1, 6 or 9, end here, so an unknown kind still yields a usable
    // heading and never a null pointer.
    default: return u"The following supplied information was invalid:";
    }
}

// The talk-table counterpart of OnlineErrorsFieldHeading, used for the text the player sees. The
// ids rise with the kinds but cannot be computed from them, because the kinds have gaps: 8 gives
// 395661 and 12 gives 395662.
uint32_t OnlineErrorsFieldTextId(int32_t kind)
{
    switch (kind)
    {
    case 0: return 395654;
    case 2: return 395655;
    case 3: return 395656;
    case 4: return 395657;
    case 5: return 395658;
    case 7: return 395660;
    case 8: return 395661;
    case 12: return 395662;
    case 15: return 395663;
    case 16: return 395664;
    // The general "invalid" heading has its id in the middle of the run, between kind 5 (395658)
    // and kind 7 (395660).
    default: return 395659;
    }
}

// Shown by GetErrorText for a code that OnlineErrorsTextId answers with 0.
constexpr uint32_t kOnlineErrorsUnknownText = 374426;
// Ends the code 21 message once, after all fields, where the English description has "Please try
// again."
constexpr uint32_t kOnlineErrorsFieldClosing = 395665;
// This string and the next replace the words "email" and "password" inside the field names that
// come with code 21.
constexpr uint32_t kOnlineErrorsEmailText = 325621;
constexpr uint32_t kOnlineErrorsPasswordText = 325622;

// The talk-table string of a code; 0 where the table has none.
uint32_t OnlineErrorsTextId(int32_t code, bool serverClosed)
{
    // These six codes have consecutive ids, so the offset from 4001 is added to the first id: 4003
    // gives 378074 + 2 = 378076. The range check comes first, so the difference is 0 to 5 and the
    // cast to unsigned cannot wrap.
    if (code >= 4001 && code <= 4006)
        return 378074u + static_cast<uint32_t>(code - 4001);
    // Here the lowest code has the lowest id: -717 gives 376898 + 0 and -711 gives 376898 + 6 =
    // 376904. The range must stop at -711, since -710 has an id outside this run and is a case of
    // its own below.
    if (code >= -717 && code <= -711)
        return 376898u + static_cast<uint32_t>(code + 717);
    switch (code)
    {
    case 20: return 376888;
    // Both codes share one id, just as their English descriptions are the same sentence.
    case 26:
    case 99: return 378084;
    case 101: return 374411;
    case 102: return 374442;
    case 103: return 374444;
    case 105: return 374445;
    case 121: return 374447;
    case 122: return 374448;
    case 160: return 374454;
    case 163: return 376887;
    case 164: return 374457;
    case 250: return 374451;
    case 251: return 374452;
    // Codes 5000 to 5002 take up the ids directly after the 4001 to 4006 run, which ends at
    // 378079.
    case 5000: return 378080;
    case 5001: return 378081;
    case 5002: return 378082;
    case 10003: return 376907;
    case -5003: return 378083;
    case -722: return 376895;
    case -721: return 376894;
    case -720: return 376896;
    case -710: return 376893;
    case -709: return 376890;
    case -707: return 376889;
    case -706: return 376905;
    case -703: return 376906;
    case -702: return 376891;
    case -701: return 376892;
    case -230: return 378059;
    case -221: return 378060;
    case -220: return 378054;
    case -213: return 378058;
    case -203: return 374414;
    case -202: return 376909;
    // The one code whose text depends on state. A failed connection to a back-end server is put
    // down to closed servers when the caller's flag says so; otherwise the ordinary connection
    // text is used.
    case -201: return serverClosed ? 466416u : 376908u;
    case -165: return 374453;
    case -115: return 378065;
    case -114: return 378067;
    case -113: return 378066;
    case -110: return 378068;
    case -104: return 378064;
    case -102: return 378072;
    // Some codes with an English description also end here, for example 100 and 7001. The 0 is a
    // marker for the caller and must not be passed on as a string id.
    default: return 0;
    }
}

// A count above 0 with no list behind it reads nothing.
int32_t OnlineErrorsFieldCount(int32_t count, const FieldError* fields)
{
    // Negative counts give 0 as well, so both callers can loop up to the result without testing
    // the pointer again.
    return fields && count > 0 ? count : 0;
}

// A missing name reads as empty.
YDBase::YDString OnlineErrorsFieldName(const FieldError& field)
{
    YDBase::YDString name;
    name.AssignNarrow(field.name);
    return name;
}
}

// For code 21 the count and fields supply the content; for other codes they are ignored. The
// result is never empty, since an unknown code still produces a sentence containing its number.
YDBase::YDString OnlineFeatures::GetErrorDescription(int32_t code, int32_t count, const FieldError* fields)
{
    YDBase::YDString text;
    if (code == 21)
    {
        // With no usable fields the loop is skipped and the description is just "Please try
        // again."
        const int32_t entries = OnlineErrorsFieldCount(count, fields);
        for (int32_t i = 0; i < entries; ++i)
        {
            // Each field gets its own heading, even when two share a kind. One field of kind 5
            // named "email" gives "The following information was missing:", then "email", then
            // "Please try again.", each on its own line.
            text += YDBase::YDString(OnlineErrorsFieldHeading(fields[i].kind));
            text += YDBase::YDString(u"\n");
            text += OnlineErrorsFieldName(fields[i]);
            text += YDBase::YDString(u"\n");
        }
        text += YDBase::YDString(u"Please try again.");
        return text;
    }
    const auto* end = std::end(kOnlineErrorsDescriptions);
    // Finds the first entry whose code is not below the key, which works only while the table
    // stays in ascending order. An entry added out of place could make itself or its neighbours
    // impossible to find.
    const auto* found = std::lower_bound(std::begin(kOnlineErrorsDescriptions), end, code,
                                         [](const OnlineErrorsEntry& entry, int32_t key) { return entry.code < key; });
    // The search also stops at a neighbour when the code is absent: -718 lands on -717. The end
    // test has to come first, because a code above 10003 leaves nothing to dereference.
    if (found != end && found->code == code)
        return YDBase::YDString(found->text);
    text.Format(u"Error code with no string. (%d)", code);
    return text;
}

void OnlineFeatures::LogFrameworkError(int32_t code, int32_t count, const FieldError* fields)
{
    // Held in a local so that the pointer from c_str() stays valid through the log call.
    const YDBase::YDString description = GetErrorDescription(code, count, fields);
    QM_LOG(OnlineFeatures, u"Tirrel: %s", description.c_str());
}

// Unlike GetErrorDescription, this reads the member m_serverClosed, so the same code can give
// different text at different times. That flag is set when the server status reply is handled.
YDBase::YDString OnlineFeatures::GetErrorText(int32_t code, int32_t count, const FieldError* fields)
{
    Ydrin::IGameClient& game = Ydrin::GetGame();
    YDBase::YDString text;
    if (code == 21)
    {
        // Both words are fetched once before the loop and reused for every field.
        const YDBase::YDString email = game.GetTalkTableString(kOnlineErrorsEmailText);
        const YDBase::YDString password = game.GetTalkTableString(kOnlineErrorsPasswordText);
        const int32_t entries = OnlineErrorsFieldCount(count, fields);
        for (int32_t i = 0; i < entries; ++i)
        {
            YDBase::YDString name = OnlineErrorsFieldName(fields[i]);
            // The replacement works within the name, so a longer name containing one of these
            // words keeps the rest of its text. The English description leaves the name as it
            // came.
            name.ReplaceAll(u"email", email.c_str());
            name.ReplaceAll(u"password", password.c_str());
            text += game.GetTalkTableString(OnlineErrorsFieldTextId(fields[i].kind));
            text += YDBase::YDString(u"\n");
            text += name;
            text += YDBase::YDString(u"\n");
        }
        // Added outside the loop, so it is the whole message when no fields were supplied.
        text += game.GetTalkTableString(kOnlineErrorsFieldClosing);
        return text;
    }
    const uint32_t id = OnlineErrorsTextId(code, m_serverClosed);
    if (id != 0)
        return game.GetTalkTableString(id);
    // Code 21 has already returned, so the description needs no fields here. For code 100 the log
    // gets "Authentication failure." while the player sees the general text. Codes that have an id
    // return above without being logged here.
    LogFrameworkError(code, 0, nullptr);
    return game.GetTalkTableString(kOnlineErrorsUnknownText);
}
