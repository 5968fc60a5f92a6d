#pragma once
// The online framework as the facade sees it: exactly the calls the facade makes of it, and the
// connection outcomes in the facade's own words. The real one (VoskOnlineFramework) forwards to
// the framework's hub and connection manager; tests put a recording fake in its place. Every
// listener call arrives from inside Pump(), on the thread that pumps.

#include <cstdint>
#include <string>
#include <vector>

struct FieldError;

// One entry of the account service's country list, as narrow texts.
struct OnlineCountry
{
    const char* name = nullptr;
    const char* code = nullptr;
};

// A new account as the facade hands it to the framework; the framework cuts the texts to the
// widths of its own record. The date of birth has been checked by the facade. The password is a
// secret: it is wiped when the record goes.
struct OnlineAccountRecord
{
    std::string email;
    std::string password;
    int32_t birthDay = 1;
    int32_t birthMonth = 1;
    int32_t birthYear = 1970;
    std::string country;
    std::string language;
    uint8_t publisherMails = 0;
    uint8_t partnerMails = 0;

    OnlineAccountRecord() = default;
    OnlineAccountRecord(const OnlineAccountRecord&) = delete;
    OnlineAccountRecord& operator=(const OnlineAccountRecord&) = delete;
    ~OnlineAccountRecord();
};

// One achievement as the game defines it to the framework: its name and award group, each a
// terminated text of at most 31 bytes. The value is the framework's own (-1 for none).
struct AwardDefinition
{
    char name[32] = {};
    char group[32] = {};
    int32_t value = -1;
};

// Whose awards a grant is about, or whose statistics: a user of the account service (owner type 1
// is a player).
struct OnlineAwardOwner
{
    int64_t userId = 0;
    int32_t type = 1;
    int32_t reserved = 0;
};

// One statistic as the facade uploads it: the statistics service applies the value by the update
// type to each period of the set bits (0 to 6). The key holds at most 64 characters, the text at
// most 255; without a text none is sent.
struct OnlineStatUpdate
{
    int32_t updateType = 0;
    int32_t periodTypes = 0;
    std::string key;
    float value = 0.0f;
    bool hasText = false;
    std::string text;
};

// One award as the framework's achievement manager reports it. The date is a time value in
// seconds since 1970 and its year; a year of 1970 or earlier means no date is known.
struct OnlineAward
{
    std::string name;
    std::string group;
    bool awarded = false;
    bool offline = false;
    int32_t count = 0;
    int32_t dateYear = 1970;
    int64_t date = 0;
};

class IOnlineFrameworkListener
{
public:
    virtual ~IOnlineFrameworkListener() = default;
    // The token is a secret: it is never logged.
    virtual void OnLoginSucceeded(const char* /*token*/) {}
    virtual void OnNoAuthentication() {}
    virtual void OnConnectionClosed() {}
    virtual void OnConnectionFailed(int32_t /*error*/) {}
    virtual void OnConnectionLost(int32_t /*error*/) {}
    virtual void OnAccountError(int32_t /*error*/) {}
    // Code 21 comes with count field errors (none when fields is null).
    virtual void OnLoginFailed(int32_t /*error*/, int32_t /*count*/, const FieldError* /*fields*/) {}
    virtual void OnServiceError(int32_t /*error*/) {}
    virtual void OnConnected() {}
    virtual void OnServicesReady() {}
    virtual void OnPersonasReceived(int32_t /*count*/, const char* /*first*/) {}
    // The names the service offers for a persona whose name was taken.
    virtual void OnPersonaNamesSuggested(int32_t /*count*/, const char* /*first*/) {}
    // Account creation: the country list, the terms of service of the creation, their confirmed
    // acceptance, and the refusals of the account (code 21 with its field errors) and of a persona.
    virtual void OnCountryListReceived(int32_t /*count*/, const OnlineCountry* /*countries*/) {}
    virtual void OnTermsOfServiceReceived(const char* /*text*/) {}
    virtual void OnTermsOfServiceAccepted() {}
    virtual void OnAddAccountFailed(int32_t /*error*/, int32_t /*count*/, const FieldError* /*fields*/) {}
    virtual void OnAddPersonaFailed(int32_t /*error*/) {}
    // The answer of RequestTermsOfService: the service's code (0 success) and, on success, the text.
    virtual void OnTermsOfServiceReply(int32_t /*error*/, const char* /*text*/) {}

    // The achievement manager: the award groups were asked for (result 0 when they came), and
    // awards were granted (the list of what the grant covered).
    virtual void OnAwardsRetrieved(int32_t /*result*/) {}
    virtual void OnAwardsReceived(const std::vector<OnlineAward>& /*awards*/, int32_t /*result*/) {}
};

class IOnlineFramework
{
public:
    virtual ~IOnlineFramework() = default;

    // The engine's allocator under the framework and its log callbacks; HasAllocator until
    // Shutdown releases it.
    virtual void InitAllocator() = 0;
    virtual bool HasAllocator() const = 0;
    // The client parameters; the telemetry manager is registered with them always.
    virtual bool CreateTitleParameters(const char* product, const char* version, const char* client, int32_t port,
                                       int32_t environment) = 0;
    // The login server's record for the locale (16 characters kept); false when it cannot be made.
    virtual bool CreateServerInfo(const char* locale) = 0;
    virtual bool HasServerInfo() const = 0;
    // 0 on success, the framework's negative code otherwise.
    virtual int32_t Start() = 0;
    virtual bool IsStarted() const = 0;
    virtual void SetTelemetryEnabled(bool enabled) = 0;
    // The telemetry manager exists once the framework runs; it takes one event at a time, its text
    // at most 15 bytes with a terminator.
    virtual bool HasTelemetryManager() const = 0;
    virtual void SendTelemetry(uint32_t group, uint32_t id, const char* text) = 0;

    // The per-frame step: the connection manager (or the transport before one exists), then the
    // hub's idle work. Every listener call runs inside it.
    virtual void Pump() = 0;

    virtual bool HasConnectionManager() const = 0;
    virtual void AddListener(IOnlineFrameworkListener* listener) = 0;
    virtual void RemoveListener(IOnlineFrameworkListener* listener) = 0;
    virtual void Connect() = 0;
    // Texts are narrow; the password is wiped by the caller once this returns.
    virtual void Login(const char* account, const char* password) = 0;
    virtual void LoginPersona(const char* persona) = 0;
    // The login with the token an earlier login gave; the caller wipes its copy.
    virtual void LoginWithToken(const char* token) = 0;
    // A new persona of the account under the name.
    virtual void AddPersona(const char* name) = 0;
    // Gives up the login in progress.
    virtual void AbortLogin() = 0;
    virtual void Disconnect(int32_t cause, const char* text) = 0;
    // True while a login may be sent (connected, not yet logged in).
    virtual bool IsWaitingForLogin() const = 0;

    // Account creation, answered through the listener: the country list; the terms of service
    // for a narrow locale code; the player's answer to them; the new account.
    virtual void RequestCountryList() = 0;
    virtual void RequestAccountTermsOfService(const char* locale) = 0;
    virtual void AcceptTermsOfService(bool accepted) = 0;
    virtual void AddAccount(const OnlineAccountRecord& record) = 0;
    // The terms of service on their own, through the account service's transaction (answered by
    // OnTermsOfServiceReply); false when no account service can take the request.
    virtual bool RequestTermsOfService(const char* locale) = 0;

    // The achievement manager. The definitions go with the client parameters, so they are handed
    // over after CreateTitleParameters and before Start; the framework keeps its own copy.
    virtual void SetAwardDefinitions(const AwardDefinition* definitions, int32_t count) = 0;
    virtual bool HasAchievementManager() const = 0;
    // The listener of OnAwardsRetrieved and OnAwardsReceived; null detaches it.
    virtual void SetAchievementListener(IOnlineFrameworkListener* listener) = 0;
    // Without an owner the manager keeps the awards as offline awards; with one it sends them to
    // the service for that owner. False without a manager.
    virtual bool GrantAwards(const OnlineAwardOwner* owner, const char* const* names, int32_t count) = 0;
    virtual void ResetAwards() = 0;
    // The awards of the named group; false when there is no manager or no such group.
    virtual bool GetAwardGroup(const char* group, std::vector<OnlineAward>& awards) = 0;
    // Whether any award group of the manager has awards in it.
    virtual bool HasAwardGroups() = 0;
    // The logged-in user's id; false before a login.
    virtual bool GetCurrentUserId(int64_t& userId) const = 0;
    // The manager's offline award data as it keeps it for the player profile, and that data given
    // back (0, or the manager's negative code for data it refused).
    virtual bool ExportOfflineAwards(std::string& data) const = 0;
    virtual int32_t ImportOfflineAwards(const char* data, int32_t length) = 0;

    // The statistics service, both on the one statistics transaction, answered by nothing the game
    // reads: an update of one statistic for the owner, and a query of one key (at most 127 bytes)
    // in one period with no past periods. True when the transaction was started.
    virtual bool UpdateStat(const OnlineAwardOwner& owner, const OnlineStatUpdate& stat) = 0;
    virtual bool QueryStat(const OnlineAwardOwner& owner, const char* key, int32_t periodId) = 0;

    // The player's remote file store. Its address, asked of the account service while online and
    // waited for at most the time-out on the kit's clock (the framework's own update runs
    // meanwhile): false, the text untouched, when not online, on a refusal or a time-out.
    virtual bool FetchLockerUrl(std::string& url, uint32_t timeoutMs) = 0;
    // Whom the store serves: the persona logged in, the login key of its login (a secret: it goes
    // only to the store) and the connection's service path, "/" before each of its names. False
    // before a persona has logged in.
    virtual bool GetLockerUser(std::string& persona, std::string& loginKey, std::string& servicePath) const = 0;

    // The framework stops; its client parameters, server info and allocator go.
    virtual void Shutdown() = 0;
};
