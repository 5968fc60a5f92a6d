#include "online/sdk/framework/ConnectionManager.h"

#include "online/sdk/framework/AccountReplies.h"
#include "online/sdk/framework/AccountService.h"
#include "online/sdk/framework/ConnectionContext.h"
#include "online/sdk/framework/FrameworkService.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/TelemetryManager.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/UserManager.h"
#include "online/sdk/framework/VoskFrame.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitLink.h"
#include "online/sdk/kit/KitSocket.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace Vosk
{
namespace
{
ConnectionManager* g_connectionManager = nullptr;
}

void WipeSecret(void* memory, size_t size)
{
    if (memory && size)
        OPENSSL_cleanse(memory, size);
}

ConnectParameters& ConnectParameters::operator=(const ConnectParameters& other)
{
    if (this == &other)
        return *this;
    WipeSecret(encryptedLoginInfo, sizeof encryptedLoginInfo);
    mode = other.mode;
    value = other.value;
    std::memcpy(encryptedLoginInfo, other.encryptedLoginInfo, sizeof encryptedLoginInfo);
    encryptedLoginInfo[sizeof encryptedLoginInfo - 1] = 0;
    ConnectionCopy(automaticPersona, other.automaticPersona);
    flags[0] = other.flags[0];
    flags[1] = other.flags[1];
    ConnectionCopy(locale, other.locale);
    return *this;
}

AccountRecord& AccountRecord::operator=(const AccountRecord& other)
{
    if (this == &other)
        return *this;
    Reset();
    ConnectionCopy(accountName, other.accountName);
    ConnectionCopy(password, other.password);
    ConnectionCopy(parentalEmail, other.parentalEmail);
    ConnectionCopy(countryCode, other.countryCode);
    ConnectionCopy(language, other.language);
    ConnectionCopy(postalCode, other.postalCode);
    dateOfBirth = other.dateOfBirth;
    publisherMails = other.publisherMails;
    partnerMails = other.partnerMails;
    return *this;
}

void AccountRecord::Reset()
{
    WipeSecret(password, sizeof password);
    accountName[0] = parentalEmail[0] = countryCode[0] = language[0] = postalCode[0] = 0;
    dateOfBirth = VoskDate();
    publisherMails = partnerMails = 0;
}

LoginArguments& LoginArguments::operator=(const LoginArguments& other)
{
    if (this != &other)
        Set(other.accountName, other.password, other.encryptedLoginInfo, other.returnEncryptedInfo);
    return *this;
}

void LoginArguments::Set(const char* name, const char* secret, const char* token, bool flag)
{
    // The sources may be this record's own fields: copy through a scratch record first.
    char scratchName[sizeof accountName];
    char scratchPassword[sizeof password];
    char scratchToken[sizeof encryptedLoginInfo];
    ConnectionCopy(scratchName, name);
    ConnectionCopy(scratchPassword, secret);
    ConnectionCopy(scratchToken, token);
    Wipe();
    std::memcpy(accountName, scratchName, sizeof accountName);
    std::memcpy(password, scratchPassword, sizeof password);
    std::memcpy(encryptedLoginInfo, scratchToken, sizeof encryptedLoginInfo);
    returnEncryptedInfo = flag;
    WipeSecret(scratchPassword, sizeof scratchPassword);
    WipeSecret(scratchToken, sizeof scratchToken);
}

void LoginArguments::Wipe()
{
    accountName[0] = 0;
    WipeSecret(password, sizeof password);
    WipeSecret(encryptedLoginInfo, sizeof encryptedLoginInfo);
    returnEncryptedInfo = false;
}

const char* TextList::Get(int32_t index) const
{
    return index >= 0 && index < Count() ? m_texts[static_cast<size_t>(index)].c_str() : nullptr;
}

// --- Country list ---

int32_t ConnectionCountries::Count() const
{
    return m_list.Count();
}

const CountryRecord* ConnectionCountries::Get(int32_t index) const
{
    return m_list.At(index);
}

bool ConnectionCountries::PassesParentalAge(const char* isoCode, int32_t day, int32_t month, int32_t year) const
{
    return m_list.PassesParentalAge(isoCode, day, month, year);
}

bool ConnectionCountries::PassesRegistrationAge(const char* isoCode, int32_t day, int32_t month, int32_t year) const
{
    return m_list.PassesRegistrationAge(isoCode, day, month, year);
}

void ConnectionCountries::Move(const char* isoCode, int32_t index)
{
    m_list.Move(isoCode, index);
}

// --- Listener and client lists ---

ConnectionPointerList::~ConnectionPointerList()
{
    Free(m_extra);
}

bool ConnectionPointerList::Contains(const void* entry) const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (At(i) == entry)
            return true;
    return false;
}

bool ConnectionPointerList::Add(void* entry)
{
    if (!entry || Contains(entry))
        return false;
    // Inside a dispatch an emptied entry may lie behind the dispatch's position or ahead of it:
    // appending keeps the rule simple (the new entry is never called by that dispatch).
    if (m_depth == 0)
        for (int32_t i = 0; i < m_count; ++i)
            if (!At(i))
            {
                Slot(i) = entry;
                return true;
            }
    if (m_count >= InlineEntries + m_extraCapacity)
    {
        const int32_t capacity = m_extraCapacity ? m_extraCapacity * 2 : InlineEntries;
        auto** grown = static_cast<void**>(Alloc(sizeof(void*) * static_cast<size_t>(capacity), "ConnectionPointerList"));
        if (!grown)
            return false;
        for (int32_t i = 0; i < capacity; ++i)
            grown[i] = i < m_extraCapacity ? m_extra[i] : nullptr;
        Free(m_extra);
        m_extra = grown;
        m_extraCapacity = capacity;
    }
    Slot(m_count++) = entry;
    return true;
}

void ConnectionPointerList::Remove(void* entry)
{
    for (int32_t i = 0; i < m_count; ++i)
        if (At(i) == entry)
            Slot(i) = nullptr;
}

// --- The manager ---

ConnectionManager::ConnectionManager(ServiceHubImpl* hub, int32_t options)
{
    m_context = New<ConnectionContext>("Vosk::ConnectionContext", *this, hub, options);
}

ConnectionManager::~ConnectionManager()
{
    Delete(m_context);
}

void ConnectionManager::AddListener(ConnectionListener* listener)
{
    m_listeners.Add(listener);
}

void ConnectionManager::RemoveListener(ConnectionListener* listener)
{
    m_listeners.Remove(listener);
}

int32_t ConnectionManager::GetStatus() const
{
    return m_context->status;
}

int32_t ConnectionManager::GetServicesStatus() const
{
    return m_context->servicesStatus;
}

void ConnectionManager::SetUserContext(void* context)
{
    if (m_context->status == StatusOnline || context == m_context->userContext)
        return;
    m_context->userContext = context;
    m_clients.Dispatch<ConnectionClient>([context](ConnectionClient& client) { client.OnUserContext(context); });
}

void* ConnectionManager::GetUserContext() const
{
    return m_context->userContext;
}

int32_t ConnectionManager::CurrentState() const
{
    return m_context->CurrentNumber();
}

void ConnectionManager::Connect(const ConnectParameters& parameters)
{
    m_context->connect = parameters;
    if (ConnectionState* state = m_context->Current())
        state->Connect();
}

void ConnectionManager::StartServices(const char* text)
{
    ConnectionCopy(m_context->servicesText, text);
    if (ConnectionState* state = m_context->Current())
        state->StartServices();
}

#define QM_CONNECTION_FORWARD(call)                                                                                     \
    if (ConnectionState* state = m_context->Current())                                                                  \
    state->call

void ConnectionManager::RetryLogin()
{
    QM_CONNECTION_FORWARD(RetryLogin());
}

void ConnectionManager::Refresh()
{
    QM_CONNECTION_FORWARD(Refresh());
}

void ConnectionManager::Back()
{
    QM_CONNECTION_FORWARD(Back());
}

void ConnectionManager::Cancel()
{
    QM_CONNECTION_FORWARD(Cancel());
}

void ConnectionManager::CreateAccount(AccountRecord& account, bool remember)
{
    QM_CONNECTION_FORWARD(CreateAccount(account, remember));
}

void ConnectionManager::BeginAccountCreation()
{
    QM_CONNECTION_FORWARD(BeginAccountCreation());
}

void ConnectionManager::SelectCountry(const char* isoCode)
{
    QM_CONNECTION_FORWARD(SelectCountry(isoCode ? isoCode : ""));
}

void ConnectionManager::RequestTermsOfService(const char* locale)
{
    QM_CONNECTION_FORWARD(RequestTermsOfService(locale ? locale : ""));
}

void ConnectionManager::AcceptTermsOfService(bool accepted)
{
    QM_CONNECTION_FORWARD(AcceptTermsOfService(accepted));
}

void ConnectionManager::LoginWithToken(const char* encryptedLoginInfo)
{
    QM_CONNECTION_FORWARD(Login("", "", encryptedLoginInfo ? encryptedLoginInfo : "", false));
}

void ConnectionManager::Login(const char* accountName, const char* password, bool returnEncryptedInfo)
{
    QM_CONNECTION_FORWARD(Login(accountName ? accountName : "", password ? password : "", "", returnEncryptedInfo));
}

void ConnectionManager::AddPersona(const PersonaRequest& request)
{
    QM_CONNECTION_FORWARD(AddPersona(request));
}

void ConnectionManager::LoginPersona(const char* personaName)
{
    QM_CONNECTION_FORWARD(LoginPersona(personaName ? personaName : ""));
}

void ConnectionManager::DisablePersona(const char* personaName)
{
    QM_CONNECTION_FORWARD(DisablePersona(personaName ? personaName : ""));
}

#undef QM_CONNECTION_FORWARD

void ConnectionManager::Disconnect(int32_t cause, const char* text)
{
    ReportError(0, 0, cause, text);
}

const char* ConnectionManager::GetPersonaLoginKey() const
{
    return m_context->personaLoginKey;
}

const char* ConnectionManager::GetAccountLoginKey() const
{
    return m_context->accountLoginKey;
}

const char* ConnectionManager::GetLocale() const
{
    return m_context->connect.locale;
}

int64_t ConnectionManager::GetServerTimeOffset() const
{
    return m_context->serverTimeOffset;
}

const VoskDateTime* ConnectionManager::GetServerTime()
{
    GetServerTime(m_serverTime);
    return &m_serverTime;
}

const VoskDateTime* ConnectionManager::GetLocalTime()
{
    GetLocalTime(m_localTime);
    return &m_localTime;
}

void ConnectionManager::GetServerTime(VoskDateTime& date) const
{
    date.SetFromTime(CurrentTime() + m_context->serverTimeOffset);
}

void ConnectionManager::GetLocalTime(VoskDateTime& date) const
{
    date.SetFromTime(ConnectionLocalTime(CurrentTime(), m_context->serverTimeOffset));
}

int64_t ConnectionLocalTime(int64_t now, int64_t offset)
{
    const time_t instant = static_cast<time_t>(now);
    std::tm utc = {};
    std::tm local = {};
    gmtime_r(&instant, &utc);
    localtime_r(&instant, &local);
    // The UTC breakdown read back as standard local time: its distance from now is the zone's
    // standard offset; daylight saving time comes on top.
    utc.tm_isdst = 0;
    const int64_t zone = static_cast<int64_t>(std::mktime(&utc)) - now;
    return now + offset - zone + (local.tm_isdst > 0 ? 3600 : 0);
}

void ConnectionManager::SetServerTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                      int32_t second)
{
    VoskDateTime date;
    if (date.SetDateTime(month, day, year, hour, minute, second) != 0)
    {
        Printf("ConnMgr: the server time %d-%d-%d %d:%d:%d is no time; the offset stays\n", year, month, day, hour,
               minute, second);
        return;
    }
    SetServerTimeFromDate(date);
}

void ConnectionManager::SetServerTimeFromDate(const VoskDateTime& date)
{
    m_context->serverTimeOffset = date.ToTime() - CurrentTime();
}

int32_t ConnectionManager::OpenNetwork()
{
    if (m_context->options & OPTION_SKARROW_NO_AUTO_INIT)
        return 0;
    if (LinkQuery(KitCode("open"), 0, nullptr, 0) == 0)
        return LinkStart();
    return 0;
}

void ConnectionManager::CloseNetwork()
{
    if (m_context->options & OPTION_SKARROW_NO_AUTO_INIT)
        return;
    if (LinkQuery(KitCode("open"), 0, nullptr, 0) != 0)
        LinkStop();
}

void ConnectionManager::Idle()
{
    if (!(m_context->options & OPTION_SKARROW_NO_AUTO_IDLE))
        LinkPump();
    if (ConnectionState* state = m_context->Current())
        state->Update();
}

void ConnectionManager::ReportError(int32_t code, int32_t phase, int32_t cause, const char* text)
{
    m_context->Report(code, phase, cause, text);
}

int32_t ConnectionManager::GetConnectMode() const
{
    return m_context ? m_context->connect.mode : ConnectParameters().mode;
}

int32_t ConnectionManager::Start()
{
    if (TitleParameters* parameters = TitleParameters::Get())
        parameters->registrar.CreateAll(ServiceRegistrar::List::InitTime);
    m_clients.Dispatch<ConnectionClient>([](ConnectionClient& client) { client.Initialise(); });
    int32_t result = 0;
    m_clients.Dispatch<ConnectionClient>([&result](ConnectionClient& client) {
        if (result == 0 && client.GetLoginState() == ConnectionClient::StateFailed)
            result = client.GetLoginError();
    });
    if (result == 0)
        m_context->GoTo(0);
    return result;
}

// --- Entry points ---

namespace
{
void ConnectionManagerDelete(ConnectionManager* manager)
{
    if (g_connectionManager == manager)
        g_connectionManager = nullptr;
    if (ServiceHubImpl* hub = manager->IsValid() ? manager->Context().Hub() : nullptr)
        if (&hub->Reports() == manager)
            hub->SetConnectionReports(nullptr);
    Delete(manager);
}
}

int32_t CreateConnectionManager(ServiceHubImpl* hub, int32_t options)
{
    if (g_connectionManager)
        return 0;
    auto* manager = New<ConnectionManager>("Vosk::ConnectionManager", hub, options);
    // Without memory there is no manager, and the framework must not go on as if there were.
    if (!manager || !manager->IsValid() || !manager->Context().BuildStates())
    {
        Delete(manager);
        Printf("ConnMgr: the connection manager cannot be made\n");
        return ConnectionNetworkFailed;
    }
    g_connectionManager = manager;
    if (hub)
        hub->SetConnectionReports(manager);
    if (const int32_t started = manager->Start())
    {
        ConnectionManagerDelete(manager);
        return started;
    }
    if (manager->OpenNetwork() < 0)
    {
        ConnectionManagerDelete(manager);
        return ConnectionNetworkFailed;
    }
    if (const TitleParameters* parameters = TitleParameters::Get())
    {
        if (parameters->framework.localAddress != 0)
            SockSetting(nullptr, KitCode("ladr"), static_cast<int32_t>(parameters->framework.localAddress), nullptr, nullptr);
        parameters->Dump("Logging TitleParameters.");
    }
    if (hub && hub->GetManager(ServiceHubImpl::TelemetryManager))
        RecordTelemetryHardware();
    return 0;
}

void DestroyConnectionManager()
{
    ConnectionManager* manager = g_connectionManager;
    if (!manager)
        return;
    if (manager->GetStatus() != 0 || manager->GetServicesStatus() != 0)
    {
        manager->ReportError(0, 0, DisconnectCauseClient, "");
        if (ConnectionState* state = manager->Context().Current())
            state->Update();
    }
    manager->Clients().Dispatch<ConnectionClient>([](ConnectionClient& client) { client.OnShutdown(); });
    if (TitleParameters* parameters = TitleParameters::Get())
        parameters->registrar.DestroyAll(ServiceRegistrar::List::InitTime);
    // The connections' channels go while the network kit that carries them still runs.
    if (ServiceHubImpl* hub = manager->Context().Hub())
        hub->CloseConnections();
    manager->CloseNetwork();
    ConnectionManagerDelete(manager);
}

ConnectionManager* GetConnectionManager()
{
    return g_connectionManager;
}

void IdleConnectionManager()
{
    if (g_connectionManager)
        g_connectionManager->Idle();
}
}
