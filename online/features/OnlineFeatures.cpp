#include "online/features/OnlineFeatures.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/console/Console.h"
#include "base/globals/EntryObjects.h"
#include "base/ini/IniSection.h"
#include "base/log/Log.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "base/memory/Allocation.h"
#include "online/sdk/framework/ConnectionManager.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/TelemetryManager.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/VoskFrame.h"

#include <string>

namespace
{
// The framework's memory lives in the engine's pools like the rest of the program's.
void* OnlineFeaturesAllocate(size_t size, const char*, int32_t)
{
    return YDPrivate::Allocate(size > 0 ? size : 1);
}

void OnlineFeaturesRelease(void* block, int32_t)
{
    YDPrivate::Free(block);
}

// The framework's texts go to the developer log, a line at a time; a text without a line end
// (the dump's bare labels) is a line of its own.
void OnlineFeaturesFrameworkText(void*, const char* text)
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

void OnlineFeaturesFrameworkAssert(const char*, const char*, int32_t)
{
}

OnlineFeatures* g_onlineFeaturesConsole = nullptr;

// "OnlineLogin <account> <password> [persona]". The answer never repeats the arguments: the
// password is a secret.
const char16_t* OnlineFeaturesConsoleLogin(const char16_t* arguments)
{
    static YDBase::YDString answer;
    std::string words[3];
    int32_t count = 0;
    std::string current;
    for (const char16_t* c = arguments ? arguments : u""; ; ++c)
    {
        const bool end = *c == 0;
        if (end || *c == u' ' || *c == u'\t')
        {
            if (!current.empty() && count < 3)
                words[count++] = current;
            current.clear();
            if (end)
                break;
            continue;
        }
        current.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
    }
    if (count < 2)
        answer = YDBase::YDString(u"OnlineLogin [account] [password] [persona]");
    else if (!g_onlineFeaturesConsole ||
             !g_onlineFeaturesConsole->LoginFromConsole(words[0].c_str(), words[1].c_str(), words[2].c_str()))
        answer = YDBase::YDString(u"No online connection waits for a login");
    else
        answer = YDBase::YDString(u"Logging in");
    Vosk::WipeSecret(words[1].data(), words[1].size());
    return answer.c_str();
}
}

// Stands in for the login screens: the log shows each step, and a login the console asked for
// goes on to its persona.
class OnlineFeatures::LoginListener final : public Vosk::ConnectionListener
{
public:
    void OnLoggedIn(const Vosk::LoggedInRecord* login) override
    {
        QM_LOG(OnlineFeatures, u"Online login: OnLoggedIn (persona %S)", login ? login->personaName : "");
    }
    void OnServicesReady() override { QM_LOG(OnlineFeatures, u"Online login: OnServicesReady"); }
    void OnCredentialsRequired() override { QM_LOG(OnlineFeatures, u"Online login: OnCredentialsRequired"); }
    void OnDisconnected() override { QM_LOG(OnlineFeatures, u"Online login: OnDisconnected"); }
    void OnConnectFailed(int32_t code) override { Failed("OnConnectFailed", code); }
    void OnServicesFailed(int32_t code) override { Failed("OnServicesFailed", code); }
    void OnConnectionLost(int32_t code) override { Failed("OnConnectionLost", code); }
    void OnRequestFailed(int32_t code) override { Failed("OnRequestFailed", code); }
    void OnRequestRefused(int32_t code, int32_t, const Vosk::FieldErrorPair*) override { Failed("OnRequestRefused", code); }
    void OnAddPersonaFailed(int32_t code) override { Failed("OnAddPersonaFailed", code); }
    void OnLoginFailed(int32_t code, int32_t, const Vosk::FieldErrorPair*) override { Failed("OnLoginFailed", code); }
    void OnPersonaLoginFailed(int32_t code) override { Failed("OnPersonaLoginFailed", code); }
    void OnDisablePersonaFailed(int32_t code) override { Failed("OnDisablePersonaFailed", code); }
    void OnLoginRequired() override
    {
        QM_LOG(OnlineFeatures, u"Online login: OnLoginRequired");
        Vosk::ConnectionManager* manager = Vosk::GetConnectionManager();
        if (!m_queued || !manager)
            return;
        m_queued = false;
        manager->Login(m_account.c_str(), m_password.c_str(), false);
        ForgetPassword();
    }
    void OnPersonaList(const Vosk::TextList& personas) override
    {
        QM_LOG(OnlineFeatures, u"Online login: OnPersonaList (%d)", personas.Count());
        Vosk::ConnectionManager* manager = Vosk::GetConnectionManager();
        if (!m_wantsPersona || !manager || personas.Count() == 0)
            return;
        m_wantsPersona = false;
        manager->LoginPersona(m_persona.empty() ? personas.Get(0) : m_persona.c_str());
    }
    void WantPersona(const char* persona)
    {
        m_wantsPersona = true;
        m_persona = persona ? persona : "";
    }
    // A login asked for while the connection is still being made waits for the service to ask.
    void QueueLogin(const char* account, const char* password)
    {
        ForgetPassword();
        m_account = account ? account : "";
        m_password = password ? password : "";
        m_queued = true;
    }
    ~LoginListener() override { ForgetPassword(); }

private:
    void ForgetPassword()
    {
        Vosk::WipeSecret(m_password.data(), m_password.size());
        m_password.clear();
    }
    static void Failed(const char* what, int32_t code) { QM_LOG(OnlineFeatures, u"Online login: %S (%d)", what, code); }

    bool m_wantsPersona = false;
    bool m_queued = false;
    std::string m_persona;
    std::string m_account;
    std::string m_password;
};

OnlineFeatures::~OnlineFeatures()
{
    if (g_onlineFeaturesConsole == this)
        g_onlineFeaturesConsole = nullptr;
    delete m_loginListener;
}

void OnlineFeatures::Update()
{
    if (m_frameworkStarted)
        Vosk::GlobalIdle();
    else if (m_hub)
        m_hub->Idle();
}

bool OnlineFeatures::Start(const YDBase::YDString& locale)
{
    m_locale = locale;
    m_started = true;
    if (m_frameworkStarted)
        return true;
    AllocatorImpl::Init(&OnlineFeaturesAllocate, &OnlineFeaturesRelease);
    if (Vosk::Debug* debug = Vosk::Debug::Init())
    {
        debug->SetPrintCallback(nullptr, &OnlineFeaturesFrameworkText);
        debug->SetAssertCallback(&OnlineFeaturesFrameworkAssert);
    }
    // The environment comes from the address table of the online features; until they exist the
    // framework speaks to production.
    TitleParameters* parameters = TitleParameters::Initialise("134835", "1.0", "quellmoor-pc", 18081, 1);
    // The connection manager makes the telemetry manager with the rest of its init-time list.
    if (parameters)
        Vosk::RegisterTelemetryManager(*parameters);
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
    {
        QM_LOG(OnlineFeatures, u"The online framework did not start (%d)", result);
        Vosk::Shutdown();
        Vosk::ReleaseAllocator();
        return true;
    }
    m_frameworkStarted = true;
    if (ServiceHubImpl* hub = Vosk::GetHub())
        hub->SetDefaultServerHost(serverName.c_str());
    // Nothing asks for a connection until the login screens come; a login server named in the
    // development switches is connected to at once.
    const YDBase::YDStringNarrow server = Ydrin::GetOptions().GetString(u"OnlineServer").ToNarrow();
    if (server.c_str()[0])
        ConnectLogin(server.c_str());
    return true;
}

bool OnlineFeatures::IsAccountWebHost(const YDBase::YDString& host) const
{
    if (!m_accountHostsRead)
    {
        m_accountHostsRead = true;
        const IniSection::Reader urls(YDBase::YDString(u".\\URLs.ini"));
        for (int32_t index = 0; index <= 8; ++index)
        {
            YDBase::YDString address;
            if (!urls.ReadString(address, YDBase::YDString(u"URLs"), YDBase::YDString::Formatted(u"%d", index)))
                continue;
            bool secure = false;
            const YDBase::YDString found = GUI::WebAddressHost(address, secure);
            if (secure && !found.IsEmpty())
                m_accountHosts.push_back(found);
        }
    }
    const YDBase::YDString lower = host.ToLower();
    for (const YDBase::YDString& known : m_accountHosts)
        if (known == lower)
            return true;
    return false;
}

bool OnlineFeatures::OpenURL(const YDBase::YDString& address)
{
    m_lastWebPage = address;
    return false;
}

void OnlineFeatures::ConnectLogin(const char* server)
{
    const std::string text(server);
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
    ServiceHubImpl* hub = Vosk::GetHub();
    if (host.empty() || host.size() > 63 || !numeric || port <= 0 || port > 65535 || !parameters || !hub)
    {
        QM_LOG(OnlineFeatures, u"The online server \"%S\" is not a host and port: nothing connects", server);
        return;
    }
    Vosk::ConnectionManager* manager = Vosk::GetConnectionManager();
    if (!manager)
        return;
    parameters->serverInfo.SetHostOverride(host.c_str(), port);
    if (!m_loginListener)
        m_loginListener = new LoginListener;
    manager->AddListener(m_loginListener);
    g_onlineFeaturesConsole = this;
    Console::RegisterFunction(&OnlineFeaturesConsoleLogin, YDBase::YDString(u"OnlineLogin"));
    QM_LOG(OnlineFeatures, u"Connecting to the online server %S port %d", host.c_str(), port);
    Vosk::ConnectParameters connect;
    manager->Connect(connect);
    m_loginStarted = true;
}

bool OnlineFeatures::LoginFromConsole(const char* account, const char* password, const char* persona)
{
    Vosk::ConnectionManager* manager = Vosk::GetConnectionManager();
    if (!m_loginStarted || !manager || !m_loginListener)
        return false;
    const int32_t state = manager->CurrentState();
    if (state < 1 || state > 7)
        return false;
    m_loginListener->WantPersona(persona);
    if (state == 7)
        manager->Login(account, password, false);
    else
        m_loginListener->QueueLogin(account, password);
    return true;
}

void OnlineFeatures::Shutdown()
{
    m_started = false;
    if (!m_frameworkStarted)
        return;
    m_frameworkStarted = false;
    if (m_loginStarted)
        if (Vosk::ConnectionManager* manager = Vosk::GetConnectionManager())
        {
            // A live connection says goodbye; the teardown also takes the connect-time services.
            manager->Disconnect(Vosk::DisconnectCauseClient, "Shutdown");
            manager->Idle();
            manager->RemoveListener(m_loginListener);
        }
    m_loginStarted = false;
    g_onlineFeaturesConsole = nullptr;
    Vosk::Shutdown();
    // The logger was made here, before the framework started, so it is this side's to delete.
    Vosk::Debug::Destroy();
    Vosk::ReleaseAllocator();
}

void OnlineFeatures::HandleContentInstallerComplete(const YDBase::YDString& addInId, int32_t result)
{
    QM_LOG(General, u"Content installer finished %s with result %d", addInId.c_str(), result);
}

YDBase::YDString OnlineFeatures::BuildUpdaterArguments(const std::vector<int32_t>& installableOffers)
{
    YDBase::YDString arguments(u"-auto -restartgame -rqst");
    for (int32_t offer : installableOffers)
    {
        YDBase::YDString next;
        next.Format(u"%s %d", arguments.c_str(), offer);
        arguments = next;
    }
    return arguments;
}

void OnlineFeatures::RestartWithUpdater(const std::vector<int32_t>& installableOffers)
{
    YDWinApp* app = YDWinApp::Get();
    if (!app)
        return;
    app->SetUpdaterRequest(true, BuildUpdaterArguments(installableOffers));
    app->RequestRestart(true);
}

AddInsManager::AddInsManager() : m_listMutex(Win32::CreateNamedMutex(Globals::AddInsListMutexName))
{
}

AddInsManager::~AddInsManager()
{
    if (m_listMutex != Win32::kInvalidMutexHandle)
        Win32::CloseMutex(m_listMutex);
}

void AddInsManager::LoadList(const YDBase::YDString& path, bool, bool)
{
    m_listPath = path;
}

void OnlineFeatures::SendTelemetry(uint32_t group, uint32_t id, const YDBase::YDString& text, int32_t)
{
    if (!Ydrin::GetOptions().GetBool(u"EnableOnlineTelemetry"))
        return;
    m_telemetry.push_back(TelemetryEvent{group, id, text});
    // No telemetry service takes the events yet: the log is where they can be read.
    char16_t codes[10] = {};
    for (int i = 0; i < 4; ++i)
    {
        codes[i] = static_cast<char16_t>((group >> (24 - 8 * i)) & 0xFF);
        codes[5 + i] = static_cast<char16_t>((id >> (24 - 8 * i)) & 0xFF);
    }
    codes[4] = u'/';
    QM_LOG(OnlineFeatures, u"Telemetry %ls: %ls", codes, text.c_str());
}
