/*
 * Turns account replies into plain records and decides from them whether a player is old enough.
 * Lists are read through numbered keys such as countryList.0.ISOCode: a reader builds the key in a
 * local buffer, asks the Txn for it and moves on, and the Read methods of the list types loop over
 * such readers. Login keys are wiped when their record is read again or destroyed.
 */
#include "online/sdk/framework/AccountReplies.h"

#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskDate.h"
#include "online/sdk/kit/KitBase.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <cstring>

namespace
{
void AccountRepliesKey(char* out, size_t size, const char* pattern, int32_t index)
{
    // snprintf cuts a key that is too long and still ends it with a null. The longest country key,
    // with a ten-digit index, takes 46 characters, so the 64-byte buffers hold it.
    std::snprintf(out, size, pattern, index);
}

bool AccountRepliesAge(const Vosk::CountryList& list, const char* isoCode, bool parental, int32_t day, int32_t month,
                       int32_t year, const Vosk::VoskDate& today)
{
    // An ISO code that is not in the list fails the check, so the countries must be read before an
    // age is tested.
    const Vosk::CountryRecord* country = list.Find(isoCode);
    if (!country)
        return false;
    return Vosk::AccountAgeReached(parental ? country->parentalControlAgeLimit : country->registrationAgeLimit, day,
                                   month, year, today);
}
}

namespace Vosk
{
LoginResult::~LoginResult()
{
    Wipe();
}

void LoginResult::Wipe()
{
    // A plain memset just before the object dies could be optimised away, leaving the key in
    // memory; OPENSSL_cleanse is not.
    OPENSSL_cleanse(loginKey, sizeof loginKey);
    OPENSSL_cleanse(encryptedLoginInfo, sizeof encryptedLoginInfo);
    userId = 0;
    accountName[0] = 0;
}

void LoginResult::Read(const Txn& reply)
{
    // Wiping first keeps values of the previous login from surviving when this reply lacks them.
    Wipe();
    reply.GetString("lkey", loginKey, sizeof loginKey);
    userId = reply.GetInt64("userId", 0);
    reply.GetString("encryptedLoginInfo", encryptedLoginInfo, sizeof encryptedLoginInfo);
    reply.GetString("cvid", accountName, sizeof accountName);
}

PersonaLoginResult::~PersonaLoginResult()
{
    OPENSSL_cleanse(loginKey, sizeof loginKey);
}

void PersonaLoginResult::Read(const Txn& reply)
{
    OPENSSL_cleanse(loginKey, sizeof loginKey);
    reply.GetString("lkey", loginKey, sizeof loginKey);
    userId = reply.GetInt64("userId", 0);
}

void TosResult::Read(const Txn& reply)
{
    reply.GetString("version", version, sizeof version);
    text.clear();
    const char* value = reply.Find("tos");
    if (!value)
        return;
    // The decoded text is never longer than its encoded form up to the line's end.
    const size_t encoded = std::strcspn(value, "\n");
    // One byte more for the closing null: an encoded value of 10 characters gets 11 bytes.
    std::vector<char> buffer(encoded + 1);
    reply.GetString("tos", buffer.data(), static_cast<int32_t>(buffer.size()));
    text = buffer.data();
}

// A server's count never makes a walk, or anything sized from it, longer than the body could hold.
CountryListReader::CountryListReader(const Txn& reply) : m_reply(reply), m_count(reply.GetListCount("countryList"))
{
}

bool CountryListReader::Next(CountryRecord& out)
{
    out = CountryRecord{};
    if (m_position >= m_count)
        return false;
    char key[64];
    AccountRepliesKey(key, sizeof key, "countryList.%d.description", m_position);
    // A missing description ends the walk even if the list count promised more. m_position does
    // not move then, so the next call tries the same entry again.
    if (!m_reply.GetString(key, out.description, sizeof out.description))
        return false;
    AccountRepliesKey(key, sizeof key, "countryList.%d.ISOCode", m_position);
    m_reply.GetString(key, out.isoCode, sizeof out.isoCode);
    AccountRepliesKey(key, sizeof key, "countryList.%d.parentalControlAgeLimit", m_position);
    out.parentalControlAgeLimit = m_reply.GetNumber(key, 18);
    AccountRepliesKey(key, sizeof key, "countryList.%d.registrationAgeLimit", m_position);
    out.registrationAgeLimit = m_reply.GetNumber(key, 13);
    AccountRepliesKey(key, sizeof key, "countryList.%d.allowEmailsDefaultValue", m_position);
    out.allowEmailsDefault = m_reply.GetNumber(key, 0) != 0;
    ++m_position;
    return true;
}

void CountryList::Read(const Txn& reply)
{
    m_countries.clear();
    CountryListReader reader(reply);
    CountryRecord record;
    while (reader.Next(record))
        m_countries.push_back(record);
}

const CountryRecord* CountryList::At(int32_t index) const
{
    return index >= 0 && index < Count() ? &m_countries[static_cast<size_t>(index)] : nullptr;
}

const CountryRecord* CountryList::Find(const char* isoCode) const
{
    if (!isoCode)
        return nullptr;
    // The comparison is case-sensitive, and the first of several equal codes wins.
    for (const CountryRecord& country : m_countries)
        if (std::strcmp(country.isoCode, isoCode) == 0)
            return &country;
    return nullptr;
}

void CountryList::Move(const char* isoCode, int32_t index)
{
    const CountryRecord* found = Find(isoCode);
    if (!found)
        return;
    // Copied before the erase, which shifts or removes the record that found points at.
    const CountryRecord moved = *found;
    m_countries.erase(m_countries.begin() + (found - m_countries.data()));
    // Clamped after the erase, when Count() is one lower: in a list of 5, index 9 becomes 4 and
    // puts the country last, while a negative index puts it first.
    const int32_t at = index < 0 ? 0 : index > Count() ? Count() : index;
    m_countries.insert(m_countries.begin() + at, moved);
}

bool CountryList::PassesParentalAge(const char* isoCode, int32_t day, int32_t month, int32_t year) const
{
    VoskDate today;
    today.SetToday();
    return PassesParentalAge(isoCode, day, month, year, today);
}

bool CountryList::PassesRegistrationAge(const char* isoCode, int32_t day, int32_t month, int32_t year) const
{
    VoskDate today;
    today.SetToday();
    return PassesRegistrationAge(isoCode, day, month, year, today);
}

bool CountryList::PassesParentalAge(const char* isoCode, int32_t day, int32_t month, int32_t year,
                                    const VoskDate& today) const
{
    return AccountRepliesAge(*this, isoCode, true, day, month, year, today);
}

bool CountryList::PassesRegistrationAge(const char* isoCode, int32_t day, int32_t month, int32_t year,
                                        const VoskDate& today) const
{
    return AccountRepliesAge(*this, isoCode, false, day, month, year, today);
}

// Compares calendar years first and looks at month and day only when their difference equals the
// limit. With limit 13 and a birth date of 15 June 2010, 14 June 2023 fails and 15 June 2023
// passes. Someone born on 29 February reaches the limit on 1 March in a common year.
bool AccountAgeReached(int32_t limit, int32_t day, int32_t month, int32_t year, const VoskDate& today)
{
    // An impossible date such as 31 April counts as not old enough. The month is checked before
    // DaysInMonth is called with it.
    if (month < 1 || month > 12 || year < 1 || day < 1 || day > VoskDate::DaysInMonth(month, year))
        return false;
    const int32_t years = today.GetYear() - year;
    if (years != limit)
        return years > limit;
    if (today.GetMonth() != month)
        return today.GetMonth() > month;
    return today.GetDay() >= day;
}

// Walks without a count: the first index that has no fieldName is the end. That rewinds m_position
// to 0, so a further call starts over at the first error; code is not written then.
bool FieldErrorIterator::Next(char* name, int32_t size, int32_t& code)
{
    char key[64];
    AccountRepliesKey(key, sizeof key, "errorContainer.%d.fieldName", m_position);
    // Stands in when the caller passes no name buffer, so that the codes can still be walked.
    char scratch[2];
    char* out = name && size > 0 ? name : scratch;
    const int32_t outSize = name && size > 0 ? size : static_cast<int32_t>(sizeof scratch);
    if (!m_reply.GetString(key, out, outSize))
    {
        out[0] = 0;
        m_position = 0;
        return false;
    }
    AccountRepliesKey(key, sizeof key, "errorContainer.%d.fieldError", m_position);
    code = m_reply.GetNumber(key, -1);
    ++m_position;
    return true;
}

TextListReader::TextListReader(const Txn& reply, const char* listName) : m_reply(reply)
{
    KitCopy(m_list, listName ? listName : "", sizeof m_list);
    m_count = reply.GetListCount(m_list);
}

bool TextListReader::Next(char* out, int32_t size)
{
    if (!out || size < 1)
        return false;
    out[0] = 0;
    if (m_position >= m_count)
        return false;
    char key[48];
    std::snprintf(key, sizeof key, "%s.%d", m_list, m_position);
    if (!m_reply.GetString(key, out, size))
        return false;
    ++m_position;
    return true;
}

UserListReader::UserListReader(const Txn& reply) : m_reply(reply), m_count(reply.GetListCount("userInfo"))
{
}

bool UserListReader::Entry(int32_t index, UserRecord* out) const
{
    if (!out || index < 0 || index >= m_count)
        return false;
    // Only the index and a non-null out decide the result: a missing id becomes 0 and the call
    // still returns true.
    UserRecord record;
    char key[64];
    AccountRepliesKey(key, sizeof key, "userInfo.%i.userName", index);
    m_reply.GetString(key, record.userName, sizeof record.userName);
    AccountRepliesKey(key, sizeof key, "userInfo.%i.namespace", index);
    m_reply.GetString(key, record.nameSpace, sizeof record.nameSpace);
    AccountRepliesKey(key, sizeof key, "userInfo.%i.userId", index);
    record.userId = m_reply.GetInt64(key, 0);
    AccountRepliesKey(key, sizeof key, "userInfo.%i.masterUserId", index);
    record.masterUserId = m_reply.GetInt64(key, 0);
    AccountRepliesKey(key, sizeof key, "userInfo.%i.xuid", index);
    record.xboxUserId = m_reply.GetInt64(key, 0);
    *out = record;
    return true;
}

void TelemetryTokenRecord::Read(const Txn& reply)
{
    // Zeroed first because the decoded token may be shorter than the one read before, whose last
    // bytes would otherwise stay.
    std::memset(token, 0, sizeof token);
    reply.GetBase64("telemetryToken", token, sizeof token);
    reply.GetString("enabled", enabled, sizeof enabled);
    reply.GetString("disabled", disabled, sizeof disabled);
}

void LockerAddress::Read(const Txn& reply)
{
    reply.GetString("url", url, sizeof url);
}

void FieldErrorList::Read(const Txn& reply)
{
    count = 0;
    FieldErrorIterator errors(reply);
    FieldError entry;
    while (count < FieldErrorLimit && errors.Next(entry.fieldName, sizeof entry.fieldName, entry.code))
        entries[count++] = entry;
}

void AccountCreationErrors::Read(const Txn& reply)
{
    result = AccountErrorFieldErrors;
    parentalEmailNeeded = false;
    reportList = true;
    collected.count = 0;
    FieldErrorIterator errors(reply);
    FieldError entry;
    while (collected.count < FieldErrorLimit && errors.Next(entry.fieldName, sizeof entry.fieldName, entry.code))
    {
        // A parentalEmail error raises the flag and is still collected below, unlike the dob codes
        // 15 and 16, which leave the loop before their entry is stored.
        if (KitCompareNoCase(entry.fieldName, "parentalEmail") == 0)
            parentalEmailNeeded = true;
        else if (KitCompareNoCase(entry.fieldName, "dob") == 0 && (entry.code == 15 || entry.code == 16))
        {
            // Under age: either consent is asked for or the account cannot be made at all; the
            // name errors gathered so far are not worth showing in either case.
            if (entry.code == 15)
                parentalEmailNeeded = true;
            else
                result = AccountErrorTooYoung;
            // The entries from before the dob error stay in collected; this flag marks them as not
            // to be shown. After code 15 the result remains AccountErrorFieldErrors.
            reportList = false;
            break;
        }
        collected.entries[collected.count++] = entry;
    }
}
}
