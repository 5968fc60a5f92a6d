#pragma once
// Vosk::ConnectionManager: the one object through which the game logs into the login service. It
// opens the network link, connects the login service, logs the account and a persona in (or
// creates an account first), starts the framework's per-user clients and tells its listeners
// about every step and every failure. It is a state machine: each public operation goes to the
// current state, which acts on it or ignores it (ConnectionStates.cpp holds the states).
//
// There is at most one per process: Vosk::Init makes it after the hub, Vosk::Shutdown tears it
// down. Everything runs on the thread that drives the framework's idle; nothing is locked. The
// listener and client lists tolerate removal and addition inside a callback.
//
// Passwords and the encrypted login information live only in fixed records that are wiped when
// replaced or released; nothing here prints them.

#include "online/sdk/framework/AccountReplies.h"
#include "online/sdk/framework/ConnectionClient.h"
#include "online/sdk/framework/ConnectionReports.h"
#include "online/sdk/framework/VoskDate.h"

#include <cstdint>
#include <string>
#include <vector>

class ServiceHubImpl;

namespace Vosk
{
class ConnectionContext;

// Options of the framework parameters the manager reads.
constexpr int32_t OPTION_SKARROW_NO_AUTO_INIT = 1;
constexpr int32_t OPTION_SKARROW_NO_AUTO_IDLE = 2;

// Codes of the manager itself.
constexpr int32_t ConnectionNetworkFailed = -115;
constexpr int32_t ConnectionLinkFailed = -201;
constexpr int32_t ConnectionNotConnected = -205;
constexpr int32_t ConnectionNeedsInteraction = -220;

// The cause the game gives a Disconnect of its own.
constexpr int32_t DisconnectCauseClient = 5;

// Connection status.
enum ConnectionStatus : int32_t
{
    StatusIdle = 0,
    StatusConnectingLink = 1,
    StatusConnectingLogin = 2,
    StatusWaitingForCredentials = 3,
    StatusConnectingLobby = 4,
    StatusOnline = 5,
};

// Overwrites a secret before its memory is reused or released.
void WipeSecret(void* memory, size_t size);

// What the game's Connect hands over; copied whole.
struct ConnectParameters
{
    // 0: no interactive login is possible; 1: wait for credentials when needed; 2 and above: the
    // game is asked.
    int32_t mode = 2;
    int32_t value = 0;
    // When not empty the login uses it rather than a name and password.
    char encryptedLoginInfo[1024] = {};
    // When not empty this persona is logged in right after the account.
    char automaticPersona[64] = {};
    uint8_t flags[2] = {};
    char locale[16] = "en_US";

    ConnectParameters() = default;
    ConnectParameters(const ConnectParameters& other) { *this = other; }
    ConnectParameters& operator=(const ConnectParameters& other);
    ~ConnectParameters() { WipeSecret(encryptedLoginInfo, sizeof encryptedLoginInfo); }
};

// Filled by the game for account creation.
struct AccountRecord
{
    char accountName[128] = {};
    char password[32] = {};
    char parentalEmail[128] = {};
    char countryCode[4] = {};
    char language[4] = {};
    char postalCode[32] = {};
    VoskDate dateOfBirth;
    uint8_t publisherMails = 0;
    uint8_t partnerMails = 0;

    AccountRecord() = default;
    AccountRecord(const AccountRecord& other) { *this = other; }
    AccountRecord& operator=(const AccountRecord& other);
    ~AccountRecord() { Reset(); }
    // Back to a fresh record, the password wiped.
    void Reset();
};

struct PersonaRequest
{
    char name[64] = {};
    char keywords[4][64] = {};
    int32_t keywordCount = 0;
    // When set and the name is taken, suggestions are fetched.
    bool suggestWhenTaken = false;
};

// What OnLoggedIn carries when the login produced encrypted information.
struct LoggedInRecord
{
    char encryptedLoginInfo[1024] = {};
    char personaName[64] = {};
    ~LoggedInRecord() { WipeSecret(encryptedLoginInfo, sizeof encryptedLoginInfo); }
};

struct FieldErrorPair
{
    const char* field = nullptr;
    int32_t code = 0;
};

// The persona and suggestion lists.
class TextList
{
public:
    int32_t Count() const { return static_cast<int32_t>(m_texts.size()); }
    // Null outside the list.
    const char* Get(int32_t index) const;
    void Clear() { m_texts.clear(); }
    void Reserve(int32_t count) { m_texts.reserve(count > 0 ? static_cast<size_t>(count) : 0); }
    void Add(const char* text) { m_texts.emplace_back(text ? text : ""); }

private:
    std::vector<std::string> m_texts;
};

// The country list: the account service's records and the moves the game makes on it.
class ConnectionCountries
{
public:
    ConnectionCountries() = default;
    ConnectionCountries(const ConnectionCountries&) = delete;
    ConnectionCountries& operator=(const ConnectionCountries&) = delete;
    int32_t Count() const;
    const CountryRecord* Get(int32_t index) const;
    bool PassesParentalAge(const char* isoCode, int32_t day, int32_t month, int32_t year) const;
    bool PassesRegistrationAge(const char* isoCode, int32_t day, int32_t month, int32_t year) const;
    // Takes the country of that code out of its place and inserts it at the index; nothing when
    // the code is not in the list.
    void Move(const char* isoCode, int32_t index);
    CountryList& List() { return m_list; }
    const CountryList& List() const { return m_list; }

private:
    CountryList m_list;
};

// Implemented by the game; every callback defaults to nothing.
class ConnectionListener
{
public:
    virtual ~ConnectionListener() = default;
    // Null when the login produced no encrypted information.
    virtual void OnLoggedIn(const LoggedInRecord* /*login*/) {}
    virtual void OnServicesReady() {}
    virtual void OnCredentialsRequired() {}
    virtual void OnDisconnected() {}
    virtual void OnConnectFailed(int32_t /*code*/) {}
    virtual void OnServicesFailed(int32_t /*code*/) {}
    virtual void OnConnectionLost(int32_t /*code*/) {}
    virtual void OnRequestFailed(int32_t /*code*/) {}
    virtual void OnRequestRefused(int32_t /*code*/, int32_t /*count*/, const FieldErrorPair* /*errors*/) {}
    virtual void OnAddPersonaFailed(int32_t /*code*/) {}
    virtual void OnLoginFailed(int32_t /*code*/, int32_t /*count*/, const FieldErrorPair* /*errors*/) {}
    virtual void OnPersonaLoginFailed(int32_t /*code*/) {}
    virtual void OnDisablePersonaFailed(int32_t /*code*/) {}
    virtual void OnLoginRequired() {}
    virtual void OnCountryList(const ConnectionCountries& /*countries*/) {}
    virtual void OnTermsOfService(const char* /*text*/) {}
    virtual void OnAccountDetailsRequired(AccountRecord& /*account*/) {}
    virtual void OnParentalEmailRequired(AccountRecord& /*account*/) {}
    virtual void OnPersonaList(const TextList& /*personas*/) {}
    virtual void OnPersonaSuggestions(const TextList& /*suggestions*/, const PersonaRequest& /*request*/) {}
};

// Eight entries inline, more on the framework allocator; removal leaves an empty entry, so a
// dispatch can go on over a list its callbacks change. An entry added inside a dispatch is not
// called by it.
class ConnectionPointerList
{
public:
    static constexpr int32_t InlineEntries = 8;
    ConnectionPointerList() = default;
    ~ConnectionPointerList();
    ConnectionPointerList(const ConnectionPointerList&) = delete;
    ConnectionPointerList& operator=(const ConnectionPointerList&) = delete;

    // False for null, a pointer already present or no memory.
    bool Add(void* entry);
    void Remove(void* entry);
    bool Contains(const void* entry) const;
    int32_t End() const { return m_count; }
    void* At(int32_t index) const { return index < InlineEntries ? m_inline[index] : m_extra[index - InlineEntries]; }
    int32_t Depth() const { return m_depth; }

    // Calls `call` on every non-empty entry up to the end seen at the start.
    template <class T, class Call>
    void Dispatch(Call call)
    {
        ++m_depth;
        const int32_t end = m_count;
        for (int32_t i = 0; i < end; ++i)
            if (void* entry = At(i))
                call(*static_cast<T*>(entry));
        --m_depth;
    }

private:
    void*& Slot(int32_t index) { return index < InlineEntries ? m_inline[index] : m_extra[index - InlineEntries]; }

    void* m_inline[InlineEntries] = {};
    void** m_extra = nullptr;
    int32_t m_extraCapacity = 0;
    int32_t m_count = 0;
    int32_t m_depth = 0;
};

class ConnectionManager final : public ConnectionReports
{
public:
    ConnectionManager(ServiceHubImpl* hub, int32_t options);
    ~ConnectionManager() override;
    ConnectionManager(const ConnectionManager&) = delete;
    ConnectionManager& operator=(const ConnectionManager&) = delete;

    void AddListener(ConnectionListener* listener);
    void RemoveListener(ConnectionListener* listener);
    int32_t GetStatus() const override;
    int32_t GetServicesStatus() const;
    // Ignored while online; each new pointer reaches every client once.
    void SetUserContext(void* context);
    void* GetUserContext() const;
    void Connect(const ConnectParameters& parameters);
    void StartServices(const char* text);
    void RetryLogin();
    void Refresh();
    void Back();
    void Cancel();
    void CreateAccount(AccountRecord& account, bool remember);
    void BeginAccountCreation();
    void SelectCountry(const char* isoCode);
    // Account creation's terms in a locale's language ("en_US", at most 15 characters), asked
    // for once the country list is in; the account's country is not touched.
    void RequestTermsOfService(const char* locale);
    void AcceptTermsOfService(bool accepted);
    void LoginWithToken(const char* encryptedLoginInfo);
    void Login(const char* accountName, const char* password, bool returnEncryptedInfo);
    void AddPersona(const PersonaRequest& request);
    void LoginPersona(const char* personaName);
    void DisablePersona(const char* personaName);
    // Ends the connection as the game's own failure-free report (cause 5 and "Disconnect",
    // "Logout" or "Shutdown"); the listeners hear OnDisconnected on the next idle step.
    void Disconnect(int32_t cause, const char* text);
    const char* GetPersonaLoginKey() const;
    const char* GetAccountLoginKey() const;
    const VoskDateTime* GetServerTime();
    const VoskDateTime* GetLocalTime();
    int64_t GetServerTimeOffset() const override;
    const char* GetLocale() const override;

    void SetServerTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
    void SetServerTimeFromDate(const VoskDateTime& date) override;
    // Unless option 1: the network link started when it is not open; a start failure.
    int32_t OpenNetwork();
    void CloseNetwork();
    // The network kit's pump unless option 2, then the current state's update.
    void Idle();

    // The report of a failure, or of Disconnect: only the first is carried out until its
    // teardown has run.
    void ReportError(int32_t code, int32_t phase, int32_t cause, const char* text) override;
    void GetLocalTime(VoskDateTime& date) const override;
    void GetServerTime(VoskDateTime& date) const override;

    // The state the machine is in (tests and the log read it).
    int32_t CurrentState() const;
    ConnectionContext& Context() { return *m_context; }
    ConnectionPointerList& Listeners() { return m_listeners; }
    ConnectionPointerList& Clients() { return m_clients; }
    void AddClient(ConnectionClient* client) override { m_clients.Add(client); }
    void RemoveClient(ConnectionClient* client) override { m_clients.Remove(client); }
    int32_t GetConnectMode() const override;
    bool IsValid() const { return m_context != nullptr; }
    // Creation's start: the init-time services, each client's Initialise, state 0; a client's
    // code when it failed.
    int32_t Start();

private:
    friend class ConnectionContext;
    ConnectionContext* m_context = nullptr;
    ConnectionPointerList m_listeners;
    ConnectionListener* m_extraListener = nullptr;
    ConnectionPointerList m_clients;
    VoskDateTime m_serverTime;
    VoskDateTime m_localTime;
};

// The framework's entry points. Create: 0 (also when a manager exists, which stays), or a
// client's start code, or -115 when no manager can be made or the network link does not start.
int32_t CreateConnectionManager(ServiceHubImpl* hub, int32_t options);
void DestroyConnectionManager();
ConnectionManager* GetConnectionManager();
void IdleConnectionManager();

// The local wall-clock instant for `now` (seconds since 1970) shifted by `offset`: the zone's
// offset taken out and an hour added while daylight saving time is in effect.
int64_t ConnectionLocalTime(int64_t now, int64_t offset);
}
