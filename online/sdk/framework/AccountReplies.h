#pragma once
// The readers of the account service's replies: fixed records and lists read from a reply
// transaction they do not own. Missing fields give defaults, numbers that do not parse read 0 and
// list counts from the server bound every walk. The records that hold the encrypted login
// information are wiped when replaced or destroyed.

#include <cstdint>
#include <string>
#include <vector>

namespace Vosk
{
class Txn;
class VoskDate;

// Reply errors the login flow acts on.
constexpr int32_t AccountErrorFieldErrors = 21;
constexpr int32_t AccountErrorNameTaken = 160;
constexpr int32_t AccountErrorTooManyPersonas = 163;
constexpr int32_t AccountErrorTermsFirst = 260;
// The account-creation result for a date of birth below the minimum age.
constexpr int32_t AccountErrorTooYoung = -165;

struct LoginResult
{
    char loginKey[128] = {};
    int64_t userId = 0;
    char encryptedLoginInfo[1024] = {};
    char accountName[128] = {};

    LoginResult() = default;
    LoginResult(const LoginResult&) = delete;
    LoginResult& operator=(const LoginResult&) = delete;
    ~LoginResult();
    void Read(const Txn& reply);
    void Wipe();
};

struct PersonaLoginResult
{
    char loginKey[128] = {};
    int64_t userId = 0;

    PersonaLoginResult() = default;
    PersonaLoginResult(const PersonaLoginResult&) = delete;
    PersonaLoginResult& operator=(const PersonaLoginResult&) = delete;
    ~PersonaLoginResult();
    void Read(const Txn& reply);
};

struct TosResult
{
    char version[32] = {};
    std::string text;

    void Read(const Txn& reply);
};

struct CountryRecord
{
    char description[128] = {};
    char isoCode[4] = {};
    int32_t parentalControlAgeLimit = 18;
    int32_t registrationAgeLimit = 13;
    bool allowEmailsDefault = false;
};

class CountryListReader
{
public:
    explicit CountryListReader(const Txn& reply);
    int32_t Count() const { return m_count; }
    // The entry at the position, which advances on success; false (the record emptied) at the
    // count or at an entry without a description.
    bool Next(CountryRecord& out);

private:
    const Txn& m_reply;
    int32_t m_count = 0;
    int32_t m_position = 0;
};

class CountryList
{
public:
    // Every entry the reader gives, replacing what was held.
    void Read(const Txn& reply);
    int32_t Count() const { return static_cast<int32_t>(m_countries.size()); }
    const CountryRecord* At(int32_t index) const;
    // The first record whose code equals the text byte for byte.
    const CountryRecord* Find(const char* isoCode) const;
    // The country of that code taken out of its place and inserted at the index (held at the
    // end); nothing when the code is not in the list.
    void Move(const char* isoCode, int32_t index);
    void Clear() { m_countries.clear(); }
    // Against the local date today, or against the given date.
    bool PassesParentalAge(const char* isoCode, int32_t day, int32_t month, int32_t year) const;
    bool PassesRegistrationAge(const char* isoCode, int32_t day, int32_t month, int32_t year) const;
    bool PassesParentalAge(const char* isoCode, int32_t day, int32_t month, int32_t year, const VoskDate& today) const;
    bool PassesRegistrationAge(const char* isoCode, int32_t day, int32_t month, int32_t year,
                               const VoskDate& today) const;

private:
    std::vector<CountryRecord> m_countries;
};

// An age of at least `limit` whole years on `today`; false for a birth date that is no date.
bool AccountAgeReached(int32_t limit, int32_t day, int32_t month, int32_t year, const VoskDate& today);

class FieldErrorIterator
{
public:
    explicit FieldErrorIterator(const Txn& reply) : m_reply(reply) {}
    // At the first entry without a field name: false, the name emptied and back to entry 0.
    bool Next(char* name, int32_t size, int32_t& code);

private:
    const Txn& m_reply;
    int32_t m_position = 0;
};

// The "names" and "personas" lists of the persona replies.
class TextListReader
{
public:
    TextListReader(const Txn& reply, const char* listName);
    int32_t Count() const { return m_count; }
    bool Next(char* out, int32_t size);

private:
    const Txn& m_reply;
    char m_list[16] = {};
    int32_t m_count = 0;
    int32_t m_position = 0;
};

struct UserRecord
{
    char userName[64] = {};
    char nameSpace[16] = {};
    int64_t userId = 0;
    int64_t masterUserId = 0;
    int64_t xboxUserId = 0;
};

class UserListReader
{
public:
    explicit UserListReader(const Txn& reply);
    int32_t Count() const { return m_count; }
    // False, the record untouched, for a null record or an index outside the count.
    bool Entry(int32_t index, UserRecord* out) const;

private:
    const Txn& m_reply;
    int32_t m_count = 0;
};

struct TelemetryTokenRecord
{
    uint8_t token[256] = {};
    char enabled[1024] = {};
    char disabled[1024] = {};

    void Read(const Txn& reply);
};

struct LockerAddress
{
    char url[256] = {};
    void Read(const Txn& reply);
};

struct FieldError
{
    char fieldName[64] = {};
    int32_t code = -1;
};

constexpr int32_t FieldErrorLimit = 32;

struct FieldErrorList
{
    FieldError entries[FieldErrorLimit];
    int32_t count = 0;

    // Every entry up to the limit, for replies other than an account creation.
    void Read(const Txn& reply);
};

// The field errors of an account-creation reply with error 21, as the login flow reports them.
struct AccountCreationErrors
{
    int32_t result = AccountErrorFieldErrors;
    bool parentalEmailNeeded = false;
    bool reportList = true;
    FieldErrorList collected;

    void Read(const Txn& reply);
};
}
