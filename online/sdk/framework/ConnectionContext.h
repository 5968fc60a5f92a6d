#pragma once
// The connection manager's inside: the connection context (status values, login keys, the login
// data block, the error-reporting flag) and the state objects it runs. Only ConnectionManager.cpp
// and ConnectionStates.cpp include it.

#include "online/sdk/framework/AccountReplies.h"
#include "online/sdk/framework/ConnectionManager.h"
#include "online/sdk/framework/Transactor.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vosk
{
class AccountService;
class ConnectionContext;
class UserManager;

// Records handed to a state's Enter; a state takes only its own kind.
enum class StateRecordKind : int32_t
{
    Failure = 0,
    CredentialsNeeded = 1,
    LoginArguments = 2,
    TermsOfService = 4,
    AccountDetails = 5,
    PersonaOperation = 6,
    PersonaSuggestions = 7,
};

struct StateRecord
{
    explicit StateRecord(StateRecordKind k) : kind(k) {}
    StateRecordKind kind;
};

struct FailureRecord : StateRecord
{
    FailureRecord(int32_t p, int32_t c) : StateRecord(StateRecordKind::Failure), phase(p), code(c) {}
    int32_t phase;
    int32_t code;
};

struct CredentialsRecord : StateRecord
{
    explicit CredentialsRecord(int32_t c) : StateRecord(StateRecordKind::CredentialsNeeded), code(c) {}
    int32_t code;
};

struct LoginArguments
{
    char accountName[128] = {};
    char password[32] = {};
    char encryptedLoginInfo[1024] = {};
    bool returnEncryptedInfo = false;

    LoginArguments() = default;
    LoginArguments(const LoginArguments& other) { *this = other; }
    LoginArguments& operator=(const LoginArguments& other);
    ~LoginArguments() { Wipe(); }
    void Set(const char* name, const char* password, const char* token, bool flag);
    void Wipe();
};

struct LoginArgumentsRecord : StateRecord
{
    LoginArgumentsRecord() : StateRecord(StateRecordKind::LoginArguments) {}
    LoginArguments arguments;
};

struct TermsRecord : StateRecord
{
    TermsRecord() : StateRecord(StateRecordKind::TermsOfService) {}
    // 0 a login, 1 an account creation.
    int32_t purpose = 0;
    LoginArguments arguments;
    char countryCode[4] = {};
    // The language the terms are asked in, when the game asks for them by locale; it goes in
    // place of the country code and leaves the account's country alone.
    char locale[16] = {};
};

struct AccountDetailsRecord : StateRecord
{
    AccountDetailsRecord() : StateRecord(StateRecordKind::AccountDetails) {}
    int32_t value = 0;
    bool createNow = false;
    bool remember = false;
};

struct PersonaOperationRecord : StateRecord
{
    enum Operation : int32_t
    {
        List = 0,
        Add = 1,
        LogIn = 2,
    };
    PersonaOperationRecord() : StateRecord(StateRecordKind::PersonaOperation) {}
    int32_t operation = List;
    PersonaRequest request;
    char personaName[64] = {};
};

struct SuggestionsRecord : StateRecord
{
    SuggestionsRecord() : StateRecord(StateRecordKind::PersonaSuggestions) {}
    PersonaRequest request;
};

class ConnectionState
{
public:
    ConnectionState(int32_t number, ConnectionContext& context) : m_number(number), m_context(context) {}
    virtual ~ConnectionState() = default;
    ConnectionState(const ConnectionState&) = delete;
    ConnectionState& operator=(const ConnectionState&) = delete;

    virtual void Enter(const StateRecord* /*record*/) {}
    virtual void Exit(int32_t /*next*/) {}
    virtual void Update() {}
    virtual void BeginAccountCreation() {}
    virtual void Connect() {}
    virtual void StartServices() {}
    virtual void RetryLogin() {}
    virtual void TransportConnected() {}
    virtual void SelectCountry(const char* /*isoCode*/) {}
    virtual void RequestTermsOfService(const char* /*locale*/) {}
    virtual void AcceptTermsOfService(bool /*accepted*/) {}
    virtual void CreateAccount(AccountRecord& /*account*/, bool /*remember*/) {}
    virtual void Login(const char* /*name*/, const char* /*password*/, const char* /*token*/, bool /*flag*/) {}
    virtual void LoginPersona(const char* /*name*/) {}
    virtual void AddPersona(const PersonaRequest& /*request*/) {}
    virtual void DisablePersona(const char* /*name*/) {}
    virtual void Refresh() {}
    virtual void Back();
    virtual void Cancel();

    int32_t Number() const { return m_number; }

protected:
    ConnectionContext& Context() const { return m_context; }
    // Whether a reply belongs to this state's outstanding request; a stray one is logged (once
    // per state) and dropped.
    bool Accept(uint32_t& marker, const Txn& reply);
    // Sends through the login connection with the reply going to the state's handler; the
    // pending marker, 0 when it could not go.
    template <class State>
    uint32_t Send(Txn& request, void (State::*handler)(Txn&, void*, int32_t), uint32_t timeout)
    {
        return SendWith(request, Functor::Member(static_cast<State*>(this), handler), timeout);
    }
    uint32_t SendWith(Txn& request, const Functor& callback, uint32_t timeout);

private:
    int32_t m_number;
    ConnectionContext& m_context;
    bool m_strayLogged = false;
};

class ConnectionContext final : public ConnectionStateListener
{
public:
    static constexpr int32_t StateCount = 19;
    static constexpr int32_t TeardownState = 18;

    ConnectionContext(ConnectionManager& manager, ServiceHubImpl* hub, int32_t options);
    ~ConnectionContext() override;
    ConnectionContext(const ConnectionContext&) = delete;
    ConnectionContext& operator=(const ConnectionContext&) = delete;

    // False when a state could not be made.
    bool BuildStates();
    ConnectionState* Current() const { return m_current; }
    int32_t CurrentNumber() const { return m_current ? m_current->Number() : -1; }
    int32_t PreviousNumber() const { return m_previous; }
    void GoTo(int32_t number, const StateRecord* record = nullptr);
    // The default Back and Cancel: from states 7 to 15, mode 1 waits for credentials, any other
    // mode ends the connection quietly.
    void Abandon();
    // An automatic step that needs the user: true (the caller stops) when the mode forbids
    // asking.
    bool NeedsInteraction(int32_t code);
    void Report(int32_t code, int32_t phase, int32_t cause, const char* text);
    // The failure's listener callback, by phase.
    void AnnounceFailure(int32_t phase, int32_t code);
    // The account service's codes 160 and 163 as a telemetry event, when there is a recorder.
    void RecordAccountError(int32_t code);
    void ResetLoginData();

    void OnStageChanged(int32_t stage, void* userValue, const int32_t* error) override;

    template <class Call>
    void Tell(Call call)
    {
        m_manager.m_listeners.Dispatch<ConnectionListener>(call);
        if (m_manager.m_extraListener)
            call(*m_manager.m_extraListener);
    }
    template <class Call>
    void TellClients(Call call)
    {
        m_manager.m_clients.Dispatch<ConnectionClient>(call);
    }

    ServiceHubImpl* Hub() const { return m_hub; }
    TransactorImpl* LoginTransactor() const;
    AccountService* Account() const;
    UserManager* Users() const;
    ConnectionManager& Manager() const { return m_manager; }

    int32_t status = StatusIdle;
    int32_t servicesStatus = 0;
    void* userContext = nullptr;
    char personaLoginKey[128] = {};
    char serverVersion[32] = {};
    char accountLoginKey[128] = {};
    int32_t options = 0;
    bool reportingError = false;
    bool loginServiceConnected = false;
    bool interactiveLogin = false;
    int64_t serverTimeOffset = 0;

    // The login data block.
    ConnectionCountries countries;
    TextList suggestions;
    TextList personas;
    AccountRecord account;
    ConnectParameters connect;
    char encryptedLoginInfo[1024] = {};
    char personaName[64] = {};
    char servicesText[128] = {};
    std::string terms;

private:
    ConnectionManager& m_manager;
    ServiceHubImpl* m_hub;
    std::unique_ptr<ConnectionState> m_states[StateCount];
    ConnectionState* m_current = nullptr;
    int32_t m_previous = 0;
};

// Copies a text into a fixed field, cut to fit and always terminated; null empties it.
template <size_t N>
void ConnectionCopy(char (&field)[N], const char* source)
{
    size_t n = 0;
    if (source && source != field)
        for (; n + 1 < N && source[n]; ++n)
            field[n] = source[n];
    else if (source == field)
        return;
    field[n] = 0;
}

std::unique_ptr<ConnectionState> MakeConnectionState(int32_t number, ConnectionContext& context);
}
