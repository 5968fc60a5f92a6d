#pragma once
// The account service ("acct"): the requests of the publisher's account system. Each builder fills
// one transaction that the caller sends through the login transactor; nothing is sent here. The
// login's "macAddr" is the adapter address the hub took when it started the login connection.
//
// Passwords and the encrypted login information only ever travel in these records over the login
// connection, which refuses plain transport off loopback; the wire dump masks them.

#include "online/sdk/framework/Service.h"

#include <cstdint>

namespace Vosk
{
class VoskDate;

// The account fields in the order they are written; null texts are not given.
struct AccountFields
{
    const char* name = nullptr;
    const char* password = nullptr;
    bool globalOptin = false;
    bool thirdPartyOptin = false;
    const char* parentalEmail = nullptr;
    const VoskDate* dateOfBirth = nullptr;
    const char* firstName = nullptr;
    const char* lastName = nullptr;
    // 3 male, 2 female, anything else not given.
    int32_t gender = 0;
    const char* street = nullptr;
    const char* street2 = nullptr;
    const char* city = nullptr;
    const char* state = nullptr;
    const char* zipCode = nullptr;
    const char* country = nullptr;
    const char* language = nullptr;
    const char* tosVersion = nullptr;
};

struct AccountTextPair
{
    const char* name = nullptr;
    const char* value = nullptr;
};

struct NamespacedUserId
{
    const char* nameSpace = nullptr;
    int64_t userId = 0;
};

struct NamespacedUserName
{
    const char* nameSpace = nullptr;
    const char* userName = nullptr;
};

// The error a look-up with more than one non-empty list leaves on its record.
constexpr int32_t AccountErrorMixedLists = 21;

class AccountService final : public Service
{
public:
    static constexpr const char* Tag = "acct";
    static constexpr const char* ConsoleId = "012345678";

    explicit AccountService(ServiceHubImpl* hub) : Service(hub) {}

    // The name and password when the token is null or empty, else the token alone.
    void BuildLogin(Txn& record, const char* name, const char* password, bool returnEncryptedInfo,
                    const char* encryptedToken, const char* tosVersion) const;
    static void BuildLoginPersona(Txn& record, const char* persona);
    static void BuildAddPersona(Txn& record, const char* persona);
    static void BuildDisablePersona(Txn& record, const char* persona);
    static void BuildAddAccount(Txn& record, const AccountFields& fields);
    // No "tosVersion"; the date lines only with a date.
    static void BuildUpdateAccount(Txn& record, const AccountFields& fields);
    static void BuildGetCountryList(Txn& record);
    static void BuildGetTos(Txn& record, const char* countryCode);
    static void BuildCreateEncryptedToken(Txn& record, int32_t expires, const AccountTextPair* pairs, int32_t count);
    static void BuildSuggestPersonas(Txn& record, const char* name, const char* const* keywords, int32_t count,
                                     int32_t maxSuggestions);
    static void BuildGetPersonas(Txn& record, const char* nameSpace);
    // The caller's own personas: the empty namespace.
    static void BuildGetOwnPersonas(Txn& record);
    static void BuildUpdatePassword(Txn& record, const char* password, const char* newPassword,
                                    bool returnEncryptedInfo);
    static void BuildGetAccount(Txn& record);
    static void BuildGetAccountByName(Txn& record, const char* name, const char* password);
    static void BuildGetAccountByPS3Ticket(Txn& record, const void* ticket, int32_t length);
    static void BuildXBL360Login(Txn& record, const char* tosVersion, const char* macText);
    static void BuildXBL360AddAccount(Txn& record, const AccountFields& fields);
    static void BuildPS3Login(Txn& record, const void* ticket, int32_t length, const char* tosVersion,
                              const char* macText);
    static void BuildPS3AddAccount(Txn& record, const void* ticket, int32_t length, const AccountFields& fields);
    // At most one list may hold entries; a second one sets error 21 and adds nothing for it.
    static void BuildLookupUsers(Txn& record, const int64_t* userIds, int32_t idCount, const char* const* userNames,
                                 int32_t nameCount, const int64_t* xboxUserIds, int32_t xboxCount);
    static void BuildLookupUsersInNamespaces(Txn& record, const NamespacedUserId* ids, int32_t idCount,
                                             const NamespacedUserName* names, int32_t nameCount);
    static void BuildSearchOwners(Txn& record, const char* screenName, int32_t searchType, bool retrieveUserIds,
                                  int32_t chunkSize);
    static void BuildGetTelemetryToken(Txn& record);
    static void BuildGetLockerUrl(Txn& record);
    static void BuildGameSpyPreAuth(Txn& record);

protected:
    const CommandEntry* Commands(int32_t& count) const override;
};
}
