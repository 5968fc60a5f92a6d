#include "online/features/VoskOnlineFramework.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/OnlineLogin.h"
#include "base/log/Log.h"
#include "base/memory/Allocation.h"
#include "online/sdk/framework/ConnectionManager.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/AccountService.h"
#include "online/sdk/framework/AchievementManager.h"
#include "online/sdk/framework/TelemetryManager.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Transactor.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskFrame.h"

#include <cstdio>
#include <vector>

namespace
{
// The framework's memory lives in the engine's pools like the rest of the program's.
void* VoskOnlineFrameworkAllocate(size_t size, const char*, int32_t)
{
    return YDPrivate::Allocate(size > 0 ? size : 1);
}

void VoskOnlineFrameworkRelease(void* block, int32_t)
{
    YDPrivate::Free(block);
}

// The framework's texts go to the developer log, a line at a time; a text without a line end
// (the dump's bare labels) is a line of its own.
void VoskOnlineFrameworkText(void*, const char* text)
{
    if (!text)
        return;
    std::string rest(text);
    while (!rest.empty())
    {
        const size_t end = rest.find('\n');
        const std::string line = rest.substr(0, end);
        if (!line.empty())
            QM_LOG(OnlineFeatures, u"%S", line.c_str());
        if (end == std::string::npos)
            break;
        rest.erase(0, end + 1);
    }
}

void VoskOnlineFrameworkAssert(const char*, const char*, int32_t)
{
}

// A text into one of the account record's fixed fields, cut to fit with its terminator.
template <size_t N>
void VoskOnlineFrameworkCopy(char (&field)[N], const char* text)
{
    std::snprintf(field, N, "%s", text ? text : "");
}
}

// The connection manager's operations in the facade's words; each also leaves its own name in
// the developer log (never a token or a password).
class VoskOnlineFramework::Listener final : public Vosk::ConnectionListener
{
public:
    IOnlineFrameworkListener* facade = nullptr;

    void OnLoggedIn(const Vosk::LoggedInRecord* login) override
    {
        QM_LOG(OnlineFeatures, u"Online login: OnLoggedIn (persona %S)", login ? login->personaName : "");
        if (facade)
            facade->OnLoginSucceeded(login ? login->encryptedLoginInfo : "");
    }
    void OnServicesReady() override
    {
        QM_LOG(OnlineFeatures, u"Online login: OnServicesReady");
        if (facade)
            facade->OnServicesReady();
    }
    void OnCredentialsRequired() override
    {
        QM_LOG(OnlineFeatures, u"Online login: OnCredentialsRequired");
        if (facade)
            facade->OnNoAuthentication();
    }
    void OnDisconnected() override
    {
        QM_LOG(OnlineFeatures, u"Online login: OnDisconnected");
        if (facade)
            facade->OnConnectionClosed();
    }
    void OnConnectFailed(int32_t code) override
    {
        Failed("OnConnectFailed", code);
        if (facade)
            facade->OnConnectionFailed(code);
    }
    void OnServicesFailed(int32_t code) override
    {
        Failed("OnServicesFailed", code);
        if (facade)
            facade->OnServiceError(code);
    }
    void OnConnectionLost(int32_t code) override
    {
        Failed("OnConnectionLost", code);
        if (facade)
            facade->OnConnectionLost(code);
    }
    void OnRequestFailed(int32_t code) override
    {
        Failed("OnRequestFailed", code);
        if (facade)
            facade->OnAccountError(code);
    }
    void OnRequestRefused(int32_t code, int32_t count, const Vosk::FieldErrorPair* errors) override
    {
        Failed("OnRequestRefused", code);
        if (!facade)
            return;
        const std::vector<FieldError> fields = Fields(count, errors);
        facade->OnAddAccountFailed(code, static_cast<int32_t>(fields.size()), fields.empty() ? nullptr : fields.data());
    }
    void OnAddPersonaFailed(int32_t code) override
    {
        Failed("OnAddPersonaFailed", code);
        if (facade)
            facade->OnAddPersonaFailed(code);
    }
    void OnLoginFailed(int32_t code, int32_t count, const Vosk::FieldErrorPair* errors) override
    {
        Failed("OnLoginFailed", code);
        if (!facade)
            return;
        const std::vector<FieldError> fields = Fields(count, errors);
        facade->OnLoginFailed(code, static_cast<int32_t>(fields.size()), fields.empty() ? nullptr : fields.data());
    }
    void OnCountryList(const Vosk::ConnectionCountries& countries) override
    {
        QM_LOG(OnlineFeatures, u"Online login: OnCountryList (%d)", countries.Count());
        if (!facade)
            return;
        std::vector<OnlineCountry> list;
        for (int32_t i = 0; i < countries.Count(); ++i)
            if (const Vosk::CountryRecord* country = countries.Get(i))
                list.push_back(OnlineCountry{country->description, country->isoCode});
        facade->OnCountryListReceived(static_cast<int32_t>(list.size()), list.empty() ? nullptr : list.data());
    }
    void OnTermsOfService(const char* text) override
    {
        QM_LOG(OnlineFeatures, u"Online login: OnTermsOfService");
        if (facade)
            facade->OnTermsOfServiceReceived(text ? text : "");
    }
    // The service asks for the account's details once the terms have been accepted.
    void OnAccountDetailsRequired(Vosk::AccountRecord&) override
    {
        QM_LOG(OnlineFeatures, u"Online login: OnAccountDetailsRequired");
        if (facade)
            facade->OnTermsOfServiceAccepted();
    }
    void OnPersonaLoginFailed(int32_t code) override { Failed("OnPersonaLoginFailed", code); }
    void OnDisablePersonaFailed(int32_t code) override { Failed("OnDisablePersonaFailed", code); }
    void OnLoginRequired() override
    {
        QM_LOG(OnlineFeatures, u"Online login: OnLoginRequired");
        if (facade)
            facade->OnConnected();
    }
    void OnPersonaSuggestions(const Vosk::TextList& names, const Vosk::PersonaRequest&) override
    {
        QM_LOG(OnlineFeatures, u"Online login: OnPersonaSuggestions (%d)", names.Count());
        if (facade)
            facade->OnPersonaNamesSuggested(names.Count(), names.Get(0));
    }
    void OnPersonaList(const Vosk::TextList& personas) override
    {
        QM_LOG(OnlineFeatures, u"Online login: OnPersonaList (%d)", personas.Count());
        if (facade)
            facade->OnPersonasReceived(personas.Count(), personas.Get(0));
    }

private:
    static void Failed(const char* what, int32_t code) { QM_LOG(OnlineFeatures, u"Online login: %S (%d)", what, code); }
    static std::vector<FieldError> Fields(int32_t count, const Vosk::FieldErrorPair* errors)
    {
        std::vector<FieldError> fields;
        for (int32_t i = 0; errors && i < count; ++i)
            fields.push_back(FieldError{errors[i].field, errors[i].code});
        return fields;
    }
};

// The terms of service asked for on their own, outside the account creation: one transaction of
// the account service at a time, whose reply goes to the facade.
class VoskOnlineFramework::TermsRequest
{
public:
    static constexpr uint32_t kTimeoutMs = 10000;
    Listener* listener = nullptr;

    ~TermsRequest() { Cancel(); }
    bool Start(const char* locale)
    {
        Cancel();
        ServiceHubImpl* hub = Vosk::GetHub();
        auto* account = hub ? static_cast<Vosk::AccountService*>(
                                  static_cast<Vosk::Service*>(hub->GetService(ServiceHubImpl::AccountService)))
                            : nullptr;
        Vosk::TransactorImpl* transactor = account ? account->GetTransactor() : nullptr;
        if (!transactor)
            return false;
        char buffer[512];
        Vosk::Txn record(buffer, sizeof buffer);
        Vosk::AccountService::BuildGetTos(record, locale);
        if (transactor->NonblockCallback(record, Vosk::Functor::Member(this, &TermsRequest::OnReply), nullptr,
                                         kTimeoutMs) < 0)
            return false;
        m_transactor = transactor;
        return true;
    }
    void Cancel()
    {
        if (m_transactor)
            m_transactor->CancelOwner(this);
        m_transactor = nullptr;
    }

private:
    void OnReply(Vosk::Txn& reply, void*, int32_t)
    {
        m_transactor = nullptr;
        QM_LOG(OnlineFeatures, u"Online login: terms of service (%d)", reply.error);
        if (!listener || !listener->facade)
            return;
        if (reply.error != 0)
        {
            listener->facade->OnTermsOfServiceReply(reply.error, nullptr);
            return;
        }
        Vosk::TosResult terms;
        terms.Read(reply);
        listener->facade->OnTermsOfServiceReply(0, terms.text.c_str());
    }

    Vosk::TransactorImpl* m_transactor = nullptr;
};

VoskOnlineFramework::VoskOnlineFramework(ServiceHubImpl* hub)
    : m_hub(hub), m_listener(std::make_unique<Listener>()), m_terms(std::make_unique<TermsRequest>())
{
    m_terms->listener = m_listener.get();
}

VoskOnlineFramework::~VoskOnlineFramework()
{
    Shutdown();
}

void VoskOnlineFramework::InitAllocator()
{
    if (m_allocator)
        return;
    AllocatorImpl::Init(&VoskOnlineFrameworkAllocate, &VoskOnlineFrameworkRelease);
    if (Vosk::Debug* debug = Vosk::Debug::Init())
    {
        debug->SetPrintCallback(nullptr, &VoskOnlineFrameworkText);
        debug->SetAssertCallback(&VoskOnlineFrameworkAssert);
    }
    m_allocator = true;
}

bool VoskOnlineFramework::CreateTitleParameters(const char* product, const char* version, const char* client,
                                                int32_t port, int32_t environment)
{
    TitleParameters* parameters = TitleParameters::Initialise(product, version, client, port, environment);
    // The connection manager makes the telemetry and achievement managers with the rest of its
    // init-time list; every login then waits for the achievements' synchronisation.
    if (parameters)
    {
        Vosk::RegisterTelemetryManager(*parameters);
        Vosk::RegisterAchievementManager(*parameters);
    }
    return parameters != nullptr;
}

bool VoskOnlineFramework::CreateServerInfo(const char* locale)
{
    m_locale.assign(locale ? locale : "", 0, 16);
    m_serverInfo = true;
    return true;
}

int32_t VoskOnlineFramework::Start()
{
    if (m_started)
        return 0;
    TitleParameters* parameters = TitleParameters::Get();
    // Trust beyond the system's store is a setting of the options file, never built in.
    const YDBase::YDStringNarrow caFile = Ydrin::GetOptions().GetString(u"OnlineCAFile").ToNarrow();
    const YDBase::YDStringNarrow caDirectory = Ydrin::GetOptions().GetString(u"OnlineCADirectory").ToNarrow();
    const YDBase::YDStringNarrow serverName = Ydrin::GetOptions().GetString(u"OnlineServerName").ToNarrow();
    Vosk::NetworkSettings network;
    network.caFile = caFile.c_str();
    network.caDirectory = caDirectory.c_str();
    network.serverName = serverName.c_str();
    const int32_t result = parameters ? Vosk::Init(parameters, m_hub, network) : Vosk::InitWrongParameters;
    if (result != 0)
        return result;
    m_started = true;
    if (ServiceHubImpl* hub = Vosk::GetHub())
        hub->SetDefaultServerHost(serverName.c_str());
    return 0;
}

void VoskOnlineFramework::SetTelemetryEnabled(bool)
{
    // The telemetry manager follows the options' "EnableOnlineTelemetry" itself.
}

void VoskOnlineFramework::SendTelemetry(uint32_t group, uint32_t id, const char* text)
{
    if (m_started)
        Vosk::RecordTelemetry(group, id, text);
}

void VoskOnlineFramework::Pump()
{
    if (m_started)
        Vosk::GlobalIdle();
    else if (m_hub)
        m_hub->Idle();
}

bool VoskOnlineFramework::HasConnectionManager() const
{
    return m_started && Vosk::GetConnectionManager() != nullptr;
}

void VoskOnlineFramework::AddListener(IOnlineFrameworkListener* listener)
{
    Vosk::ConnectionManager* manager = m_started ? Vosk::GetConnectionManager() : nullptr;
    if (!manager)
        return;
    m_listener->facade = listener;
    if (!m_listening)
        manager->AddListener(m_listener.get());
    m_listening = true;
}

void VoskOnlineFramework::RemoveListener(IOnlineFrameworkListener* listener)
{
    if (m_listener->facade != listener)
        return;
    m_listener->facade = nullptr;
    if (Vosk::ConnectionManager* manager = m_started ? Vosk::GetConnectionManager() : nullptr)
        manager->RemoveListener(m_listener.get());
    m_listening = false;
}

void VoskOnlineFramework::Connect()
{
    const YDBase::YDStringNarrow server = Ydrin::GetOptions().GetString(u"OnlineServer").ToNarrow();
    Vosk::ConnectionManager* manager = m_started ? Vosk::GetConnectionManager() : nullptr;
    if (!server.c_str()[0] || !manager)
        return;
    const std::string text(server.c_str());
    const size_t colon = text.rfind(':');
    const std::string host = colon == std::string::npos ? std::string() : text.substr(0, colon);
    const std::string digits = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    int32_t port = 0;
    bool numeric = !digits.empty() && digits.size() <= 5;
    for (char c : digits)
    {
        numeric = numeric && c >= '0' && c <= '9';
        port = numeric ? port * 10 + (c - '0') : 0;
    }
    TitleParameters* parameters = TitleParameters::Get();
    if (host.empty() || host.size() > 63 || !numeric || port <= 0 || port > 65535 || !parameters)
    {
        QM_LOG(OnlineFeatures, u"The online server \"%S\" is not a host and port: nothing connects", server.c_str());
        return;
    }
    parameters->serverInfo.SetHostOverride(host.c_str(), port);
    QM_LOG(OnlineFeatures, u"Connecting to the online server %S port %d", host.c_str(), port);
    Vosk::ConnectParameters connect;
    manager->Connect(connect);
}

void VoskOnlineFramework::Login(const char* account, const char* password)
{
    if (Vosk::ConnectionManager* manager = m_started ? Vosk::GetConnectionManager() : nullptr)
        manager->Login(account, password, true);
}

void VoskOnlineFramework::LoginPersona(const char* persona)
{
    if (Vosk::ConnectionManager* manager = m_started ? Vosk::GetConnectionManager() : nullptr)
        manager->LoginPersona(persona);
}

void VoskOnlineFramework::LoginWithToken(const char* token)
{
    if (Vosk::ConnectionManager* manager = m_started ? Vosk::GetConnectionManager() : nullptr)
        manager->LoginWithToken(token);
}

void VoskOnlineFramework::AddPersona(const char* name)
{
    Vosk::ConnectionManager* manager = m_started ? Vosk::GetConnectionManager() : nullptr;
    if (!manager)
        return;
    Vosk::PersonaRequest request;
    std::snprintf(request.name, sizeof request.name, "%s", name ? name : "");
    manager->AddPersona(request);
}

void VoskOnlineFramework::AbortLogin()
{
    if (Vosk::ConnectionManager* manager = m_started ? Vosk::GetConnectionManager() : nullptr)
        manager->Cancel();
}

void VoskOnlineFramework::Disconnect(int32_t cause, const char* text)
{
    if (Vosk::ConnectionManager* manager = m_started ? Vosk::GetConnectionManager() : nullptr)
        manager->Disconnect(cause, text);
}

bool VoskOnlineFramework::IsWaitingForLogin() const
{
    Vosk::ConnectionManager* manager = m_started ? Vosk::GetConnectionManager() : nullptr;
    return manager && manager->CurrentState() == 7;
}

void VoskOnlineFramework::RequestCountryList()
{
    if (Vosk::ConnectionManager* manager = m_started ? Vosk::GetConnectionManager() : nullptr)
        manager->BeginAccountCreation();
}

void VoskOnlineFramework::RequestAccountTermsOfService(const char* locale)
{
    // The connection manager fetches the terms of the creation when it is given the code.
    if (Vosk::ConnectionManager* manager = m_started ? Vosk::GetConnectionManager() : nullptr)
        manager->SelectCountry(locale ? locale : "");
}

void VoskOnlineFramework::AcceptTermsOfService(bool accepted)
{
    if (Vosk::ConnectionManager* manager = m_started ? Vosk::GetConnectionManager() : nullptr)
        manager->AcceptTermsOfService(accepted);
}

void VoskOnlineFramework::AddAccount(const OnlineAccountRecord& record)
{
    Vosk::ConnectionManager* manager = m_started ? Vosk::GetConnectionManager() : nullptr;
    if (!manager)
        return;
    Vosk::AccountRecord account;
    VoskOnlineFrameworkCopy(account.accountName, record.email.c_str());
    VoskOnlineFrameworkCopy(account.password, record.password.c_str());
    VoskOnlineFrameworkCopy(account.countryCode, record.country.c_str());
    VoskOnlineFrameworkCopy(account.language, record.language.c_str());
    account.dateOfBirth.SetDate(record.birthMonth, record.birthDay, record.birthYear);
    account.publisherMails = record.publisherMails;
    account.partnerMails = record.partnerMails;
    manager->CreateAccount(account, true);
}

bool VoskOnlineFramework::RequestTermsOfService(const char* locale)
{
    return m_started && m_terms->Start(locale ? locale : "");
}

void VoskOnlineFramework::Shutdown()
{
    m_terms->Cancel();
    if (m_started)
    {
        if (m_listening)
            if (Vosk::ConnectionManager* manager = Vosk::GetConnectionManager())
                manager->RemoveListener(m_listener.get());
        m_listening = false;
        m_started = false;
        Vosk::Shutdown();
    }
    if (m_allocator)
    {
        // The logger was made here, before the framework started, so it is this side's to delete.
        Vosk::Debug::Destroy();
        Vosk::ReleaseAllocator();
    }
    m_allocator = false;
    m_serverInfo = false;
}
