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
#include "online/sdk/framework/UserManager.h"
#include "online/sdk/framework/VoskFrame.h"
#include "online/sdk/kit/KitSocket.h"
#include "online/sdk/kit/PortMapper.h"

#include <cstdio>
#include <cstring>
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

// "host:port" of a development switch: the host (1 to 63 characters) and a port from 1 to 65535.
bool VoskOnlineFrameworkHostPort(const std::string& text, std::string& host, int32_t& port)
{
    const size_t colon = text.rfind(':');
    host = colon == std::string::npos ? std::string() : text.substr(0, colon);
    const std::string digits = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    port = 0;
    bool numeric = !digits.empty() && digits.size() <= 5;
    for (char c : digits)
    {
        numeric = numeric && c >= '0' && c <= '9';
        port = numeric ? port * 10 + (c - '0') : 0;
    }
    return !host.empty() && host.size() <= 63 && numeric && port > 0 && port <= 65535;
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
Vosk::TransactorImpl* VoskOnlineFramework::AccountTransactor()
{
    ServiceHubImpl* hub = Vosk::GetHub();
    auto* account =
        hub ? static_cast<Vosk::AccountService*>(static_cast<Vosk::Service*>(hub->GetService(ServiceHubImpl::AccountService)))
            : nullptr;
    return account ? account->GetTransactor() : nullptr;
}

class VoskOnlineFramework::TermsRequest
{
public:
    static constexpr uint32_t kTimeoutMs = 10000;
    Listener* listener = nullptr;

    ~TermsRequest() { Cancel(); }
    bool Start(const char* locale)
    {
        Cancel();
        Vosk::TransactorImpl* transactor = AccountTransactor();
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

// The achievement manager in the facade's words. The manager answers an offline grant from
// inside the grant itself; its reports are held here and handed on from the pump, so that the
// facade hears from the manager only inside the pump, as it does from the connection manager.
class VoskOnlineFramework::Achievements final : public Vosk::AchievementManagerListener
{
public:
    IOnlineFrameworkListener* facade = nullptr;
    // The parameters keep a pointer to the definitions, not a copy.
    std::vector<Vosk::OfflineAward> definitions;
    bool attached = false;

    static Vosk::AchievementManager* Manager()
    {
        ServiceHubImpl* hub = Vosk::GetHub();
        return hub ? static_cast<Vosk::AchievementManager*>(hub->GetManager(ServiceHubImpl::AchievementManager))
                   : nullptr;
    }
    static OnlineAward Award(const Vosk::AchievementView& view)
    {
        OnlineAward award;
        award.name = view.GetName();
        award.group = view.GetGroupName();
        award.count = view.GetAwardCount();
        award.awarded = award.count > 0;
        award.offline = view.IsTitleDefined();
        if (const Vosk::VoskDateTime* date = view.GetAwardDate())
        {
            award.dateYear = date->GetYear();
            award.date = date->ToTime();
        }
        return award;
    }

    void OnOwnerAchievements(int32_t code) override
    {
        m_reports.push_back(Report{true, code, {}});
    }
    void OnAchievementsGranted(Vosk::AchievementViewList* views, int32_t code, const Vosk::AchievementResults&) override
    {
        Report report{false, code, {}};
        for (int32_t i = 0; views && i < views->GetCount(); ++i)
            report.awards.push_back(Award(*views->GetAt(i)));
        m_reports.push_back(std::move(report));
    }

    void Deliver()
    {
        std::vector<Report> due;
        due.swap(m_reports);
        for (const Report& report : due)
        {
            if (!facade)
                break;
            if (report.retrieved)
                facade->OnAwardsRetrieved(report.code);
            else
                facade->OnAwardsReceived(report.awards, report.code);
        }
    }
    // Reports already held wait for the next listener; at shutdown they go.
    void Detach(bool dropReports)
    {
        if (attached)
            if (Vosk::AchievementManager* manager = Manager())
                manager->RemoveListener(this);
        attached = false;
        if (dropReports)
            m_reports.clear();
    }

private:
    struct Report
    {
        bool retrieved = false;
        int32_t code = 0;
        std::vector<OnlineAward> awards;
    };
    std::vector<Report> m_reports;
};

VoskOnlineFramework::VoskOnlineFramework(ServiceHubImpl* hub)
    : m_achievements(std::make_unique<Achievements>()), m_terms(std::make_unique<TermsRequest>()), m_hub(hub),
      m_listener(std::make_unique<Listener>())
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
    // The connection manager makes the telemetry and achievement managers and the ranking service
    // with the rest of its init-time list; every login then waits for the achievements'
    // synchronisation.
    if (parameters)
    {
        Vosk::RegisterTelemetryManager(*parameters);
        Vosk::RegisterAchievementManager(*parameters);
        RegisterStatistics(*parameters);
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
    const int32_t result = parameters ? Vosk::Init(parameters, m_hub, network) : Vosk::InitWrongParameters;
    if (result != 0)
        return result;
    m_started = true;
    // The configured server name is the login connection's alone: the certificate of the login
    // server must carry it, whatever host override reaches that server.
    if (ServiceHubImpl* hub = Vosk::GetHub())
        hub->SetDefaultServerHost(serverName.c_str());
    RedirectGatewaySearch();
    return 0;
}

void VoskOnlineFramework::RedirectGatewaySearch()
{
    const YDBase::YDStringNarrow setting = Ydrin::GetOptions().GetString(u"OnlineGatewaySearch").ToNarrow();
    const std::string text(setting.c_str());
    if (text.empty())
        return;
    // The network link started with the framework, so the socket layer's map is there to take it.
    std::string host;
    int32_t port = 0;
    KitSockAddr address;
    if (!VoskOnlineFrameworkHostPort(text, host, port) || SockTextAddress(host.c_str(), &address) != 0 ||
        PortMapperRedirectSearch(SockAddressHost(address), static_cast<uint16_t>(port)) != 0)
    {
        QM_LOG(Warning, u"The gateway search \"%S\" is not an address and port: the local network is searched",
               text.c_str());
        return;
    }
    QM_LOG(OnlineFeatures, u"The gateway search goes to %S port %d", host.c_str(), port);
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
    // A connect without a server answers as a connection manager would: later, from the pump.
    if (const int32_t failure = m_connectFailure)
    {
        m_connectFailure = 0;
        if (m_listener->facade)
            m_listener->facade->OnConnectionFailed(failure);
    }
    m_achievements->Deliver();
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
    if (!manager)
        return;
    if (!server.c_str()[0])
    {
        FailConnect("No online server is set (the development switch \"OnlineServer\"): connecting fails");
        return;
    }
    const std::string text(server.c_str());
    std::string host;
    int32_t port = 0;
    TitleParameters* parameters = TitleParameters::Get();
    if (!VoskOnlineFrameworkHostPort(text, host, port) || !parameters)
    {
        const std::string reason = "The online server \"" + text + "\" is not a host and port: connecting fails";
        FailConnect(reason.c_str());
        return;
    }
    parameters->serverInfo.SetHostOverride(host.c_str(), port);
    QM_LOG(OnlineFeatures, u"Connecting to the online server %S port %d", host.c_str(), port);
    Vosk::ConnectParameters connect;
    manager->Connect(connect);
}

void VoskOnlineFramework::FailConnect(const char* reason)
{
    if (!m_connectFailureLogged)
        QM_LOG(OnlineFeatures, u"%S", reason);
    m_connectFailureLogged = true;
    m_connectFailure = Vosk::ConnectionLinkFailed;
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
    // The terms in the player's language; the country stays the one the account form names.
    if (Vosk::ConnectionManager* manager = m_started ? Vosk::GetConnectionManager() : nullptr)
        manager->RequestTermsOfService(locale ? locale : "");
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

void VoskOnlineFramework::SetAwardDefinitions(const AwardDefinition* definitions, int32_t count)
{
    std::vector<Vosk::OfflineAward>& copies = m_achievements->definitions;
    copies.clear();
    for (int32_t i = 0; definitions && i < count; ++i)
    {
        Vosk::OfflineAward award{};
        std::memcpy(award.id, definitions[i].name, sizeof award.id);
        std::memcpy(award.group, definitions[i].group, sizeof award.group);
        award.id[sizeof award.id - 1] = 0;
        award.group[sizeof award.group - 1] = 0;
        award.xboxId = definitions[i].value;
        copies.push_back(award);
    }
    if (TitleParameters* parameters = TitleParameters::Get())
    {
        parameters->achievements.awards = copies.empty() ? nullptr : copies.data();
        parameters->achievements.count = static_cast<int32_t>(copies.size());
    }
}

bool VoskOnlineFramework::HasAchievementManager() const
{
    return m_started && Achievements::Manager();
}

void VoskOnlineFramework::SetAchievementListener(IOnlineFrameworkListener* listener)
{
    m_achievements->facade = listener;
    if (!listener)
    {
        m_achievements->Detach(false);
        return;
    }
    Vosk::AchievementManager* manager = m_started ? Achievements::Manager() : nullptr;
    if (manager && !m_achievements->attached)
        m_achievements->attached = manager->AddListener(m_achievements.get());
}

bool VoskOnlineFramework::GrantAwards(const OnlineAwardOwner* owner, const char* const* names, int32_t count)
{
    Vosk::AchievementManager* manager = m_started ? Achievements::Manager() : nullptr;
    if (!manager)
        return false;
    Vosk::AchievementOwner header;
    if (owner)
    {
        header.id = owner->userId;
        header.type = owner->type;
        header.extra = owner->reserved;
    }
    manager->GrantAchievements(owner ? &header : nullptr, names, count);
    return true;
}

void VoskOnlineFramework::ResetAwards()
{
    if (Vosk::AchievementManager* manager = m_started ? Achievements::Manager() : nullptr)
        manager->ResetAwards();
}

bool VoskOnlineFramework::GetAwardGroup(const char* group, std::vector<OnlineAward>& awards)
{
    awards.clear();
    Vosk::AchievementManager* manager = m_started ? Achievements::Manager() : nullptr;
    Vosk::GroupView* view = manager && group ? manager->GetGroup(group) : nullptr;
    if (!view)
        return false;
    const Vosk::AchievementViewList* list = view->GetAchievements();
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        awards.push_back(Achievements::Award(*list->GetAt(i)));
    return true;
}

bool VoskOnlineFramework::HasAwardGroups()
{
    Vosk::AchievementManager* manager = m_started ? Achievements::Manager() : nullptr;
    const Vosk::GroupViewList* groups = manager ? manager->GetGroups() : nullptr;
    for (int32_t i = 0; groups && i < groups->GetCount(); ++i)
        if (groups->GetAt(i)->GetAchievementCount() > 0)
            return true;
    return false;
}

bool VoskOnlineFramework::GetCurrentUserId(int64_t& userId) const
{
    ServiceHubImpl* hub = m_started ? Vosk::GetHub() : nullptr;
    auto* users = hub ? static_cast<Vosk::UserManager*>(hub->GetManager(ServiceHubImpl::UserManager)) : nullptr;
    Vosk::CachedUser* user = users ? users->GetCurrentUser() : nullptr;
    if (!user)
        return false;
    userId = user->GetUserId();
    return true;
}

bool VoskOnlineFramework::ExportOfflineAwards(std::string& data) const
{
    data.clear();
    const Vosk::AchievementManager* manager = m_started ? Achievements::Manager() : nullptr;
    const int32_t size = manager ? manager->GetOfflineAwardsSize() : 0;
    if (size <= 0)
        return manager != nullptr;
    data.assign(static_cast<size_t>(size), '\0');
    if (!manager->SaveOfflineAwards(data.data(), size))
    {
        data.clear();
        return false;
    }
    return true;
}

int32_t VoskOnlineFramework::ImportOfflineAwards(const char* data, int32_t length)
{
    Vosk::AchievementManager* manager = m_started ? Achievements::Manager() : nullptr;
    return manager ? manager->LoadOfflineAwards(data, length) : Vosk::AchievementErrorOffline;
}

void VoskOnlineFramework::Shutdown()
{
    m_terms->Cancel();
    CancelStatistics();
    m_achievements->facade = nullptr;
    m_achievements->Detach(true);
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
