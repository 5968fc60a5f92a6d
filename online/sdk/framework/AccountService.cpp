/*
 * Turns caller arguments into account request records. Each builder starts the record with
 * BeginRequest, directly or through another builder, and then writes the fields of its command;
 * the file-local helpers cover optional texts, 64-bit ids, indexed list keys and the account body
 * that creation and update share. A required text that is null goes out as an empty string, while
 * an optional one is left out. No builder keeps state, and the plain login alone looks beyond its
 * arguments, to the hub. A look-up given more than one filled list reports that on the record
 * itself, as the builders return nothing.
 */
#include "online/sdk/framework/AccountService.h"

#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskDate.h"
#include "online/sdk/kit/KitLink.h"

#include <cinttypes>
#include <cstdio>
#include <initializer_list>

namespace
{
// The names the builders below pass to BeginRequest each have a row here, and TransactionException
// has a row without a builder. The two sides are plain texts that the compiler does not match up,
// so a renamed or added command has to be changed in both places.
constexpr Vosk::CommandEntry AccountServiceCommands[] = {
    {"acct", "CvLogin", 0},
    {"acct", "CvAddAccount", 0},
    {"acct", "CvAddPersona", 0},
    {"acct", "CvDisablePersona", 0},
    {"acct", "GetCountryList", 0},
    {"acct", "CvGetTos", 0},
    {"acct", "CvCreateEncryptedToken", 0},
    {"acct", "CvSuggestPersonas", 0},
    {"acct", "CvLoginPersona", 0},
    {"acct", "CvUpdatePassword", 0},
    {"acct", "CvGetAccount", 0},
    {"acct", "CvGetAccountByCvid", 0},
    {"acct", "CvGetAccountByPS3Ticket", 0},
    {"acct", "CvGetPersonas", 0},
    {"acct", "CvUpdateAccount", 0},
    {"acct", "GameSpyPreAuth", 0},
    {"acct", "CvXBL360Login", 0},
    {"acct", "CvXBL360AddAccount", 0},
    {"acct", "CvPS3Login", 0},
    {"acct", "CvPS3AddAccount", 0},
    {"acct", "TransactionException", 0},
    {"acct", "CvLookupUserInfo", 0},
    {"acct", "CvSearchOwners", 0},
    {"acct", "GetTelemetryToken", 0},
    {"acct", "GetLockerURL", 0},
};

void AccountServiceOptional(Vosk::Txn& record, const char* name, const char* value)
{
    // Null and empty differ here: null leaves the key off the record, while an empty string is
    // written as an empty value.
    if (value)
        record.SetString(name, value);
}

// Ids travel as decimal text through SetString rather than through SetNumber, so the full 64-bit
// range is kept.
void AccountServiceInt64(Vosk::Txn& record, const char* name, int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters and a terminator, so 24 bytes
    // hold any id.
    char text[24];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    record.SetString(name, text);
}

// The pattern must hold exactly one int conversion, since it is used as the format itself.
// "userInfo.%i.userId" with index 3 gives "userInfo.3.userId"; %d and %i print alike.
void AccountServiceIndexedName(char* out, size_t size, const char* pattern, int32_t index)
{
    std::snprintf(out, size, pattern, index);
}

// Writes the list size under "userInfo.[]" and then one key for each id. The caller must have
// ruled out a null list with a positive count, because the ids are read without a check.
void AccountServiceIdList(Vosk::Txn& record, const int64_t* ids, int32_t count, const char* pattern)
{
    record.SetNumber("userInfo.[]", count);
    // The longest key built here, "userInfo.2147483647.userId", has 26 characters, so nothing is
    // cut at 48.
    char key[48];
    for (int32_t i = 0; i < count; ++i)
    {
        AccountServiceIndexedName(key, sizeof key, pattern, i);
        AccountServiceInt64(record, key, ids[i]);
    }
}

void AccountServiceDate(Vosk::Txn& record, const Vosk::VoskDate& date)
{
    record.SetNumber("DOBDay", date.GetDay());
    record.SetNumber("DOBMonth", date.GetMonth());
    record.SetNumber("DOBYear", date.GetYear());
}

// The shared body of account creation and update; an update names no terms version and may leave
// the date out.
void AccountServiceFields(Vosk::Txn& record, const Vosk::AccountFields& fields, bool update)
{
    // The account name goes out under the key "cvid". Unlike the optional fields further down,
    // these two keys are present even when the caller gave null, and that holds for an update as
    // well.
    record.SetString("cvid", fields.name ? fields.name : "");
    record.SetString("password", fields.password ? fields.password : "");
    record.SetNumber("globalOptin", fields.globalOptin ? 1 : 0);
    record.SetNumber("thirdPartyOptin", fields.thirdPartyOptin ? 1 : 0);
    AccountServiceOptional(record, "parentalEmail", fields.parentalEmail);
    // A creation must carry the three date keys, so a missing date is replaced by a default
    // VoskDate. An update without a date writes none of them.
    if (fields.dateOfBirth)
        AccountServiceDate(record, *fields.dateOfBirth);
    else if (!update)
        AccountServiceDate(record, Vosk::VoskDate{});
    AccountServiceOptional(record, "first_Name", fields.firstName);
    AccountServiceOptional(record, "last_Name", fields.lastName);
    if (fields.gender == 3)
        record.SetString("gender", "M");
    else if (fields.gender == 2)
        record.SetString("gender", "F");
    AccountServiceOptional(record, "street", fields.street);
    AccountServiceOptional(record, "street2", fields.street2);
    AccountServiceOptional(record, "city", fields.city);
    AccountServiceOptional(record, "state", fields.state);
    AccountServiceOptional(record, "zipCode", fields.zipCode);
    AccountServiceOptional(record, "country", fields.country);
    AccountServiceOptional(record, "language", fields.language);
    if (!update)
        AccountServiceOptional(record, "tosVersion", fields.tosVersion);
}

void AccountServiceTicket(Vosk::Txn& record, const void* ticket, int32_t length)
{
    // A null ticket forces the length to 0, so a leftover length is never paired with a null
    // pointer.
    record.SetBase64("ticket", ticket, ticket ? length : 0);
}

// How many of the look-up lists hold entries; more than one is refused before anything is added.
int32_t AccountServiceNonEmpty(std::initializer_list<int32_t> counts)
{
    // Counts of zero or below are taken as empty: {2, 0, 5} gives 2 and is refused by the callers,
    // {0, 4, -1} gives 1 and passes.
    int32_t lists = 0;
    for (int32_t count : counts)
        lists += count > 0 ? 1 : 0;
    return lists;
}
}

namespace Vosk
{
const CommandEntry* AccountService::Commands(int32_t& count) const
{
    // Derived from the array itself, so the count follows the table when rows are added. The
    // returned pointer refers to static storage and needs no release.
    count = static_cast<int32_t>(sizeof AccountServiceCommands / sizeof AccountServiceCommands[0]);
    return AccountServiceCommands;
}

// The one builder that is not static, because it asks the hub of this service for the adapter
// text.
void AccountService::BuildLogin(Txn& record, const char* name, const char* password, bool returnEncryptedInfo,
                                const char* encryptedToken, const char* tosVersion) const
{
    BeginRequest(record, Tag, "CvLogin");
    record.SetNumber("returnEncryptedInfo", returnEncryptedInfo ? 1 : 0);
    // An empty token counts as no token, so a caller may pass a cleared buffer and still log in by
    // name. With a token, neither the name nor the password is put on the record, even when both
    // were given.
    if (!encryptedToken || !*encryptedToken)
    {
        record.SetString("cvid", name ? name : "");
        record.SetString("password", password ? password : "");
    }
    else
    {
        record.SetString("encryptedInfo", encryptedToken);
    }
    // Before the hub has started a login connection it holds no adapter text yet.
    const char* mac = Hub() ? Hub()->AdapterAddressText() : nullptr;
    // LinkMacText stands in when there is no hub, when the hub gives null and when its text is
    // empty, so an empty hub text is never what gets written.
    record.SetString("macAddr", mac && *mac ? mac : LinkMacText());
    AccountServiceOptional(record, "tosVersion", tosVersion);
}

void AccountService::BuildLoginPersona(Txn& record, const char* persona)
{
    BeginRequest(record, Tag, "CvLoginPersona");
    record.SetString("name", persona ? persona : "");
}

void AccountService::BuildAddPersona(Txn& record, const char* persona)
{
    BeginRequest(record, Tag, "CvAddPersona");
    record.SetString("name", persona ? persona : "");
}

void AccountService::BuildDisablePersona(Txn& record, const char* persona)
{
    BeginRequest(record, Tag, "CvDisablePersona");
    record.SetString("name", persona ? persona : "");
}

void AccountService::BuildAddAccount(Txn& record, const AccountFields& fields)
{
    BeginRequest(record, Tag, "CvAddAccount");
    // The false marks a creation: the date keys are then written in any case and "tosVersion" is
    // allowed.
    AccountServiceFields(record, fields, false);
}

void AccountService::BuildUpdateAccount(Txn& record, const AccountFields& fields)
{
    BeginRequest(record, Tag, "CvUpdateAccount");
    AccountServiceFields(record, fields, true);
}

void AccountService::BuildGetCountryList(Txn& record)
{
    BeginRequest(record, Tag, "GetCountryList");
}

void AccountService::BuildGetTos(Txn& record, const char* countryCode)
{
    BeginRequest(record, Tag, "CvGetTos");
    // Without a country the key is absent, not empty.
    AccountServiceOptional(record, "countryCode", countryCode);
}

void AccountService::BuildCreateEncryptedToken(Txn& record, int32_t expires, const AccountTextPair* pairs,
                                               int32_t count)
{
    BeginRequest(record, Tag, "CvCreateEncryptedToken");
    record.SetNumber("expires", expires);
    // A null array or a count of zero or below becomes an empty list, which is still announced as
    // "attributes.[]" with 0.
    const int32_t total = pairs && count > 0 ? count : 0;
    record.SetNumber("attributes.[]", total);
    // Room for the longest key, "attributes.2147483647.value", which has 27 characters.
    char name[48];
    // Each pair gives two keys under one index: pair 0 fills "attributes.0.name" and
    // "attributes.0.value". The one buffer is reused, so a key must be handed over before the next
    // is formatted.
    for (int32_t i = 0; i < total; ++i)
    {
        std::snprintf(name, sizeof name, "attributes.%u.name", static_cast<unsigned>(i));
        record.SetString(name, pairs[i].name ? pairs[i].name : "");
        std::snprintf(name, sizeof name, "attributes.%u.value", static_cast<unsigned>(i));
        record.SetString(name, pairs[i].value ? pairs[i].value : "");
    }
}

void AccountService::BuildSuggestPersonas(Txn& record, const char* name, const char* const* keywords, int32_t count,
                                          int32_t maxSuggestions)
{
    BeginRequest(record, Tag, "CvSuggestPersonas");
    record.SetString("name", name ? name : "");
    record.SetNumber("maxSuggestions", maxSuggestions);
    // The same rule as for the token attributes: a null array is an empty list whatever the count
    // says.
    const int32_t total = keywords && count > 0 ? count : 0;
    char key[32];
    for (int32_t i = 0; i < total; ++i)
    {
        AccountServiceIndexedName(key, sizeof key, "keywords.%d", i);
        record.SetString(key, keywords[i] ? keywords[i] : "");
    }
    // The size is written outside the loop, so it is on the record as 0 when no keywords were
    // given.
    record.SetNumber("keywords.[]", total);
}

void AccountService::BuildGetPersonas(Txn& record, const char* nameSpace)
{
    BeginRequest(record, Tag, "CvGetPersonas");
    record.SetString("namespace", nameSpace ? nameSpace : "");
}

void AccountService::BuildGetOwnPersonas(Txn& record)
{
    BuildGetPersonas(record, "");
}

void AccountService::BuildUpdatePassword(Txn& record, const char* password, const char* newPassword,
                                         bool returnEncryptedInfo)
{
    BeginRequest(record, Tag, "CvUpdatePassword");
    record.SetString("password", password ? password : "");
    record.SetString("newPassword", newPassword ? newPassword : "");
    record.SetNumber("returnEncryptedInfo", returnEncryptedInfo ? 1 : 0);
}

void AccountService::BuildGetAccount(Txn& record)
{
    BeginRequest(record, Tag, "CvGetAccount");
}

void AccountService::BuildGetAccountByName(Txn& record, const char* name, const char* password)
{
    BeginRequest(record, Tag, "CvGetAccountByCvid");
    record.SetString("cvid", name ? name : "");
    record.SetString("password", password ? password : "");
}

void AccountService::BuildGetAccountByPS3Ticket(Txn& record, const void* ticket, int32_t length)
{
    BeginRequest(record, Tag, "CvGetAccountByPS3Ticket");
    AccountServiceTicket(record, ticket, length);
}

void AccountService::BuildXBL360Login(Txn& record, const char* tosVersion, const char* macText)
{
    BeginRequest(record, Tag, "CvXBL360Login");
    // The console logins take the adapter text from their caller instead of asking the hub, and a
    // null one is written as empty.
    record.SetString("macAddr", macText ? macText : "");
    // The console id is the fixed class constant, the same for both console logins.
    record.SetString("consoleId", ConsoleId);
    AccountServiceOptional(record, "tosVersion", tosVersion);
}

void AccountService::BuildXBL360AddAccount(Txn& record, const AccountFields& fields)
{
    BeginRequest(record, Tag, "CvXBL360AddAccount");
    AccountServiceFields(record, fields, false);
}

void AccountService::BuildPS3Login(Txn& record, const void* ticket, int32_t length, const char* tosVersion,
                                   const char* macText)
{
    BeginRequest(record, Tag, "CvPS3Login");
    AccountServiceTicket(record, ticket, length);
    record.SetString("macAddr", macText ? macText : "");
    record.SetString("consoleId", ConsoleId);
    AccountServiceOptional(record, "tosVersion", tosVersion);
}

void AccountService::BuildPS3AddAccount(Txn& record, const void* ticket, int32_t length, const AccountFields& fields)
{
    BeginRequest(record, Tag, "CvPS3AddAccount");
    // The ticket is written ahead of the account body; the body itself is the one a plain account
    // creation uses.
    AccountServiceTicket(record, ticket, length);
    AccountServiceFields(record, fields, false);
}

void AccountService::BuildLookupUsers(Txn& record, const int64_t* userIds, int32_t idCount,
                                      const char* const* userNames, int32_t nameCount, const int64_t* xboxUserIds,
                                      int32_t xboxCount)
{
    BeginRequest(record, Tag, "CvLookupUserInfo");
    // A null list is emptied whatever count came with it, so the code below can decide by the
    // counts alone.
    idCount = userIds ? idCount : 0;
    nameCount = userNames ? nameCount : 0;
    xboxCount = xboxUserIds ? xboxCount : 0;
    // Checked before any "userInfo" key is written. With two ids and one name the record holds the
    // started request and error 21, and nothing of either list. As there is no return value, the
    // caller has to read the record's error before sending.
    if (AccountServiceNonEmpty({idCount, nameCount, xboxCount}) > 1)
    {
        record.error = AccountErrorMixedLists;
        return;
    }
    char key[48];
    // At most one count is positive from here on, so the order of the branches does not decide
    // between lists. If all are empty, no branch runs and the record carries no "userInfo.[]"
    // either.
    if (idCount > 0)
        AccountServiceIdList(record, userIds, idCount, "userInfo.%i.userId");
    else if (nameCount > 0)
    {
        record.SetNumber("userInfo.[]", nameCount);
        for (int32_t i = 0; i < nameCount; ++i)
        {
            AccountServiceIndexedName(key, sizeof key, "userInfo.%i.userName", i);
            record.SetString(key, userNames[i] ? userNames[i] : "");
        }
    }
    else if (xboxCount > 0)
        AccountServiceIdList(record, xboxUserIds, xboxCount, "userInfo.%i.xuid");
}

// Uses the same command as BuildLookupUsers, but each entry carries its own namespace beside the
// id or the name, so entries of different namespaces can share one request.
void AccountService::BuildLookupUsersInNamespaces(Txn& record, const NamespacedUserId* ids, int32_t idCount,
                                                  const NamespacedUserName* names, int32_t nameCount)
{
    BeginRequest(record, Tag, "CvLookupUserInfo");
    idCount = ids ? idCount : 0;
    nameCount = names ? nameCount : 0;
    if (AccountServiceNonEmpty({idCount, nameCount}) > 1)
    {
        record.error = AccountErrorMixedLists;
        return;
    }
    char key[48];
    if (idCount > 0)
    {
        record.SetNumber("userInfo.[]", idCount);
        for (int32_t i = 0; i < idCount; ++i)
        {
            // Each entry takes two keys built one after the other in the same buffer; the first
            // value must be stored before the second key overwrites it.
            AccountServiceIndexedName(key, sizeof key, "userInfo.%i.userId", i);
            AccountServiceInt64(record, key, ids[i].userId);
            AccountServiceIndexedName(key, sizeof key, "userInfo.%i.namespace", i);
            record.SetString(key, ids[i].nameSpace ? ids[i].nameSpace : "");
        }
    }
    else if (nameCount > 0)
    {
        record.SetNumber("userInfo.[]", nameCount);
        for (int32_t i = 0; i < nameCount; ++i)
        {
            AccountServiceIndexedName(key, sizeof key, "userInfo.%i.userName", i);
            record.SetString(key, names[i].userName ? names[i].userName : "");
            AccountServiceIndexedName(key, sizeof key, "userInfo.%i.namespace", i);
            // The namespace key is written for each entry, empty when none was given, so the
            // entries of the list keep the same shape.
            record.SetString(key, names[i].nameSpace ? names[i].nameSpace : "");
        }
    }
}

void AccountService::BuildSearchOwners(Txn& record, const char* screenName, int32_t searchType, bool retrieveUserIds,
                                       int32_t chunkSize)
{
    BeginRequest(record, Tag, "CvSearchOwners");
    record.SetString("screenName", screenName ? screenName : "");
    record.SetNumber("searchType", searchType);
    record.SetNumber("retrieveUserIds", retrieveUserIds ? 1 : 0);
    // Zero or a negative size leaves the key out, which keeps the choice of size off the record.
    if (chunkSize > 0)
        record.SetNumber("chunkSize", chunkSize);
}

void AccountService::BuildGetTelemetryToken(Txn& record)
{
    BeginRequest(record, Tag, "GetTelemetryToken");
}

void AccountService::BuildGetLockerUrl(Txn& record)
{
    BeginRequest(record, Tag, "GetLockerURL");
}

void AccountService::BuildGameSpyPreAuth(Txn& record)
{
    BeginRequest(record, Tag, "GameSpyPreAuth");
}
}
