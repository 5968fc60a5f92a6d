#include "online/features/OnlineFeatures.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/DialogBoxDescription.h"
#include "base/app/services/HttpRequest.h"
#include "base/app/services/IGameClient.h"
#include "base/console/Console.h"
#include "base/globals/EntryObjects.h"
#include "base/ini/IniSection.h"
#include "base/log/Log.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "base/memory/Allocation.h"
#include "client/CClientExoApp.h"
#include "client/ModuleResourceManager.h"
#include "messages/smartdata/TokenManager.h"
#include "online/features/VoskOnlineFramework.h"
#include "online/features/WebRequest.h"
#include "online/sdk/framework/ConnectionManager.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/TxnWire.h"
#include "online/sdk/kit/KitBase.h"
#include "resources/images/ScreenshotUpload.h"
#include "resources/tlk/CTlkTable.h"

#include <cstdlib>
#include <string>

namespace
{
// No store host is built in: until one is configured, every store address fails to resolve at
// once instead of reaching someone else's server.
constexpr char16_t kOnlineFeaturesStoreHost[] = u"store.invalid";
constexpr int32_t kOnlineFeaturesUrlCount = 9;

// The entries of the program folder's URL table that are present, in key order. The facade's
// table and the hosts that may receive the login token are both read through here, so they
// cannot disagree about which file or keys count.
template <typename Visit>
void OnlineFeaturesForEachIniURL(const Visit& visit)
{
    const IniSection::Reader urls(YDBase::YDString(u".\\URLs.ini"));
    for (int32_t index = 0; index < kOnlineFeaturesUrlCount; ++index)
    {
        YDBase::YDString value;
        if (urls.ReadString(value, YDBase::YDString(u"URLs"), YDBase::YDString::Formatted(u"%d", index)))
            visit(index, value);
    }
}

// Game modes the screen gate knows.
enum OnlineFeaturesGameMode : int32_t
{
    OnlineModeCombat = 1,
    OnlineModeDead = 2,
    OnlineModeGUI = 3,
    OnlineModeDialog = 4,
    OnlineModeCutscene = 5,
    OnlineModePregame = 8,
    OnlineModeLoading = 9,
    OnlineModeMovie = 10,
};

constexpr uint32_t kOnlineFeaturesAchievementTitle = 374939;
constexpr uint32_t kOnlineFeaturesServerClosedText = 466416;
constexpr uint32_t kOnlineFeaturesOkLabel = 325483;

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
            Vosk::WipeSecret(current.data(), current.size());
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

OnlineFeatures::OnlineFeatures(ServiceHubImpl* hub) : m_hub(hub)
{
    SetDefaultURLs();
}

OnlineFeatures::OnlineFeatures(std::unique_ptr<IOnlineFramework> framework) : m_framework(std::move(framework))
{
    SetDefaultURLs();
}

OnlineFeatures::OnlineFeatures(const OnlineFeatures& other)
    : Ydrin::IOnlineFeatures(other), IOnlineFrameworkListener(other), m_hub(other.m_hub),
      m_newsletterRequested(other.m_newsletterRequested), m_addInsRefreshPending(other.m_addInsRefreshPending),
      m_shutDown(other.m_shutDown), m_loggedInAttribute(other.m_loggedInAttribute),
      m_loggingInAttribute(other.m_loggingInAttribute), m_connectedAttribute(other.m_connectedAttribute),
      m_canCreateAccountAttribute(other.m_canCreateAccountAttribute),
      m_accountNameAttribute(other.m_accountNameAttribute), m_hasLoggedInAttribute(other.m_hasLoggedInAttribute),
      m_connected(other.m_connected), m_accountLoggedIn(other.m_accountLoggedIn),
      m_servicesReady(other.m_servicesReady.load()), m_loginPending(other.m_loginPending),
      m_connectPending(other.m_connectPending), m_connectAttempts(other.m_connectAttempts),
      m_serverClosed(other.m_serverClosed), m_holdConnectingScreen(other.m_holdConnectingScreen),
      m_urlTable(other.m_urlTable), m_screenQueue(other.m_screenQueue),
      m_achievementPopupQueue(other.m_achievementPopupQueue), m_achievements(other.m_achievements),
      m_sortedAchievements(other.m_sortedAchievements), m_achievementsInitialised(other.m_achievementsInitialised),
      m_achievementsEnabled(other.m_achievementsEnabled), m_awardsRetrieved(other.m_awardsRetrieved),
      m_awardDefinitions(other.m_awardDefinitions),
      m_profile(other.m_profile ? std::make_unique<PlayerProfile>(*other.m_profile) : nullptr),
      m_profileReady(other.m_profileReady),
      m_accountName(other.m_accountName), m_lastAccountName(other.m_lastAccountName), m_sku(other.m_sku),
      m_addInRestart(other.m_addInRestart), m_locale(other.m_locale),
      m_accountCreationPending(other.m_accountCreationPending), m_accountCreationReady(other.m_accountCreationReady),
      m_profileAccountName(other.m_profileAccountName), m_personaNameRefusals(other.m_personaNameRefusals),
      m_termsRequestPending(other.m_termsRequestPending)
{
}

namespace
{
// The screenshot writer's view of the online features: the player's sharing option, the
// screenshot types' names and the one upload entry.
class OnlineScreenshotUploads final : public YDFileAccess::IScreenshotUploadServices
{
public:
    explicit OnlineScreenshotUploads(OnlineFeatures& features) : m_features(features) {}
    bool IsSharingEnabled() override
    {
        return YDWinApp::Get() && Ydrin::GetOptions().GetBool(u"AutoUploadScreenshot");
    }
    YDBase::YDString GetTalkTableText(uint32_t stringId) override
    {
        YDBase::YDString text;
        if (const CTlkTable* table = CTlkTable::GetInstance())
            table->GetString(stringId, text);
        return text;
    }
    int32_t QueueRequest(HttpRequest request) override { return m_features.QueueLockerUpload(std::move(request)); }

private:
    OnlineFeatures& m_features;
};
}

OnlineFeatures::~OnlineFeatures()
{
    Shutdown();
    ReleaseScreenshotUploads();
    ForgetPassword();
}

void OnlineFeatures::SetDefaultURLs()
{
    const YDBase::YDString host(kOnlineFeaturesStoreHost);
    YDBase::YDString text;
    text.Format(u"https://%s/qmk_prc/1.0", host.c_str());
    m_urlTable[0] = text;
    m_urlTable[1] = YDBase::YDString(u"1");
    text.Format(u"https://%s/qmk_prc/1.0/offers.php", host.c_str());
    m_urlTable[6] = text;
    text.Format(u"https://%s/qmk_prc/1.0/newsletter.php", host.c_str());
    m_urlTable[7] = text;
    text.Format(u"http://%s/serverStatus.php", host.c_str());
    m_urlTable[8] = text;
}

YDBase::YDString OnlineFeatures::GetURL(int32_t index)
{
    const YDBase::YDString& entry = m_urlTable[index];
    return entry.IsEmpty() ? m_urlTable[0] : entry;
}

YDBase::YDString OnlineFeatures::LookUpURL(int32_t index) const
{
    const auto found = m_urlTable.find(index);
    if (found != m_urlTable.end() && !found->second.IsEmpty())
        return found->second;
    const auto first = m_urlTable.find(0);
    return first != m_urlTable.end() ? first->second : YDBase::YDString();
}

void OnlineFeatures::DeclareAttributes()
{
    if (m_attributesDeclared)
        return;
    m_attributesDeclared = true;
    SmartData::TokenManager::GetInstance().RegisterRoot(u"OnlineFeatures", &m_smartObject);
    m_smartObject.DeclareAttribute(u"LoggedIn", m_loggedInAttribute);
    m_smartObject.DeclareAttribute(u"LoggingIn", m_loggingInAttribute);
    m_smartObject.DeclareAttribute(u"Connected", m_connectedAttribute);
    m_smartObject.DeclareAttribute(u"CanCreateAccount", m_canCreateAccountAttribute);
    m_smartObject.DeclareAttribute(u"AccountName", m_accountNameAttribute);
    m_smartObject.DeclareAttribute(u"HasLoggedIn", m_hasLoggedInAttribute);
}

void OnlineFeatures::ReadSettingsFiles()
{
    // A value that is missing, empty or too long leaves the default; "(UNASSIGNED)" reads as
    // empty, which GetURL answers with entry 0.
    OnlineFeaturesForEachIniURL([this](int32_t index, const YDBase::YDString& value) {
        m_urlTable[index] = value;
        QM_LOG(OnlineFeatures, u"Read URL (%d) from ini: %s", index, value.c_str());
    });
    m_sku = YDBase::YDString(u"Unknown");
    YDBase::YDString sku;
    if (IniSection::ReadString(sku, YDBase::YDString(u"data\\sku.ini"), YDBase::YDString(u"SKU"),
                               YDBase::YDString(u"SKU")))
        m_sku = sku;
}

bool OnlineFeatures::IsAccountWebHost(const YDBase::YDString& host) const
{
    if (!m_accountHostsRead)
    {
        m_accountHostsRead = true;
        OnlineFeaturesForEachIniURL([this](int32_t, const YDBase::YDString& address) {
            bool secure = false;
            const YDBase::YDString found = GUI::WebAddressHost(address, secure);
            if (secure && !found.IsEmpty())
                m_accountHosts.push_back(found);
        });
    }
    const YDBase::YDString lower = host.ToLower();
    for (const YDBase::YDString& known : m_accountHosts)
        if (known == lower)
            return true;
    return false;
}

bool OnlineFeatures::Start(const YDBase::YDString& locale)
{
    m_locale = locale;
    m_started = true;
    if (!m_screenshotUploads)
    {
        m_screenshotUploads = std::make_unique<OnlineScreenshotUploads>(*this);
        YDFileAccess::SetScreenshotUploadServices(m_screenshotUploads.get());
    }
    if (m_framework && m_framework->IsStarted())
        return true;
    DeclareAttributes();
    RegisterReConnectMessage();
    if (!m_framework)
        m_framework = std::make_unique<VoskOnlineFramework>(m_hub);
    m_framework->InitAllocator();
    ReadSettingsFiles();
    // The server status is asked for with the defaults of every call, the token among them.
    LoadLoginToken();
    StartWebRequests();
    // The offers are read and mounted before anything asks for them; the profile restores their
    // seen marks below.
    if (!m_offerManager && m_offerFactory)
        m_offerManager = m_offerFactory();

    // The environment number is the framework's to interpret; a text that is no number gives 0.
    const YDBase::YDStringNarrow environment = m_urlTable[1].ToNarrow();
    const int32_t environmentNumber = static_cast<int32_t>(std::strtol(environment.c_str(), nullptr, 10));
    m_framework->CreateTitleParameters("134835", "1.0", "quellmoor-pc", 18081, environmentNumber);
    // The manager takes the game's achievements with the parameters, so before the start.
    if (m_achievementsEnabled)
    {
        InitializeOfflineAchievements();
        FillAwardDefinitions();
    }
    if (!m_framework->HasServerInfo())
    {
        const YDBase::YDStringNarrow narrowLocale = locale.ToNarrow();
        if (!m_framework->CreateServerInfo(narrowLocale.c_str()))
            return false;
    }
    const int32_t result = m_framework->Start();
    if (result != 0)
    {
        QM_LOG(OnlineFeatures, u"The online framework did not start (%d)", result);
        StartDownloadManager();
        return false;
    }
    m_framework->SetTelemetryEnabled(true);
    if (m_achievementsEnabled)
    {
        m_framework->SetAchievementListener(this);
        LoadProfile();
    }
    m_accountName = m_lastAccountName == YDBase::YDString(u"default") ? YDBase::YDString() : m_lastAccountName;
    m_accountNameAttribute.SetValue(m_accountName);

    if (!m_framework->HasConnectionManager())
    {
        StartDownloadManager();
        return false;
    }
    m_framework->AddListener(this);
    g_onlineFeaturesConsole = this;
    // The password, its second argument, and what follows it never enter the console's history.
    Console::RegisterFunction(&OnlineFeaturesConsoleLogin, YDBase::YDString(u"OnlineLogin"), 1);
    PrepareAutoLogin();
    if (Ydrin::GetOptions().GetBool(u"EnableOnlineFeatures"))
    {
        m_connectPending = true;
        TryConnect();
    }
    else
        SaveProfile();
    StartDownloadManager();
    return true;
}

// The content link does not depend on the account: it starts whether or not the framework did.
void OnlineFeatures::StartDownloadManager()
{
    if (!m_downloadManager && m_downloadFactory)
        m_downloadManager = m_downloadFactory();
    if (!m_downloadManager)
        return;
    const Ydrin::IClientOptions& options = Ydrin::GetOptions();
    if (!m_downloadManager->Initialize(options.GetBool(u"AutoDownloadOffers"), true,
                                       options.GetBool(u"InstallPromptInGame")))
        QM_LOG(OnlineFeatures, u"The download manager's sockets cannot be had");
}

void OnlineFeatures::RequestOfferQuery()
{
    if (m_downloadManager)
        m_downloadManager->RequestOfferQuery();
}

bool OnlineFeatures::IsContentInstallIdle() const
{
    return !m_downloadManager || m_downloadManager->IsContentInstallIdle();
}

void OnlineFeatures::StartWebRequests()
{
    m_httpManager = std::make_unique<HttpManager>(m_replies, [this](int32_t entry) { return LookUpURL(entry); });
    if (!m_httpManager->Create())
    {
        QM_LOG(OnlineFeatures, u"The web requests cannot be made: no HTTP client");
        m_httpManager.reset();
        return;
    }
    QM_LOG(OnlineFeatures, u"Server Closed Status requested.");
    WebRequest status(WebRequest::kServerStatus, this);
    status.SetField(YDBase::YDString(u"game"), YDBase::YDString(u"qmk"));
    status.SetField(YDBase::YDString(u"platform"), YDBase::YDString(u"pc"));
    m_httpManager->QueueRequest(status);
}

void OnlineFeatures::StopWebRequests()
{
    if (!m_httpManager)
        return;
    m_httpManager->ClearQueue();
    m_httpManager->Abort();
}

void OnlineFeatures::QueueWebRequest(const WebRequest& request)
{
    if (m_httpManager)
        m_httpManager->QueueRequest(request);
}

bool OnlineFeatures::ShowNoticeDialog(uint32_t text)
{
    IGUISystem* gui = Ydrin::GetGame().GetGUISystem();
    if (!gui)
        return false;
    GUI::DialogBoxDescription dialog;
    dialog.text = Ydrin::GetGame().GetTalkTableString(text);
    dialog.AddButton(Ydrin::GetGame().GetTalkTableString(kOnlineFeaturesOkLabel),
                     YDBase::YDString(u"GUI.DialogBoxClosed"));
    gui->ShowDialogBox(dialog);
    return true;
}

void OnlineFeatures::Update()
{
    if (m_shutDown)
        return;
    if (m_framework)
        m_framework->Pump();
    else if (m_hub)
        m_hub->Idle();
    // Only the update thread makes or destroys the client, so it reads the pointer unlocked.
    if (m_servicesReady.load() && m_lockerClient)
        m_lockerClient->Update();
    if (m_offerManager)
        m_offerManager->Update();
    if (m_downloadManager)
        m_downloadManager->Update();
    // The web replies are handed over before the queues so that a dialog they raise is asked for
    // in the same frame.
    if (m_httpManager)
        m_httpManager->Update();
    if (!m_replies.empty())
        ShowPendingDialogs();

    IGUISystem* gui = Ydrin::GetGame().GetGUISystem();
    // An id that may not open now stays first and holds the ones behind it.
    if (!m_screenQueue.empty() && gui && CanShowScreen(m_screenQueue.front()))
    {
        const int32_t screen = m_screenQueue.front();
        m_screenQueue.pop_front();
        gui->PushScreen(screen);
    }
    // An index that no longer names a record would hold every later pop-up: it is dropped.
    while (!m_achievementPopupQueue.empty() &&
           (m_achievementPopupQueue.front() < 0 ||
            m_achievementPopupQueue.front() >= static_cast<int32_t>(m_achievements.size())))
        m_achievementPopupQueue.pop_front();
    if (!m_achievementPopupQueue.empty() && gui && CanShowScreen(OnlineScreens::AchievementUnlocked))
    {
        const AchievementRecord& record = m_achievements[static_cast<size_t>(m_achievementPopupQueue.front())];
        // The pop-up refuses until its icon has loaded; the index stays and is asked for again.
        if (gui->ShowAchievementUnlocked(Ydrin::GetGame().GetTalkTableString(kOnlineFeaturesAchievementTitle),
                                         record.Title, record.Icon,
                                         Ydrin::GetOptions().GetFloat(u"AchievementDisplayTime")))
            m_achievementPopupQueue.pop_front();
    }
    if (!m_connected && m_connectPending)
        TryConnect();
    // A logout may take the account's content with it: once the menus are up the add-ins are
    // applied again, over a module whose layers have been taken down first.
    Ydrin::IAddInsManager* addIns = Ydrin::GetAppServices().addIns;
    if (m_addInsRefreshPending && addIns && Ydrin::GetGame().GetGameMode() == OnlineModePregame)
    {
        if (CClientExoApp* client = CClientExoApp::GetInstance())
            if (ModuleResourceManager* modules = client->GetModuleResourceManager())
                modules->UnloadCampaign();
        addIns->ApplyList();
        m_addInsRefreshPending = false;
        if (m_holdConnectingScreen)
        {
            SetHoldConnectingScreen(false);
            Ydrin::GetGame().ResumeGame();
        }
    }
}

void OnlineFeatures::ShowPendingDialogs()
{
    for (auto entry = m_replies.rbegin(); entry != m_replies.rend(); ++entry)
    {
        if (entry->kind != kServerStatusRequest)
            continue;
        if (entry->status != 200)
            m_serverClosed = !m_connected;
        else if (entry->body.ToInt() == 0)
        {
            // A status body that reads as no open servers counts as closed.
            m_serverClosed = !m_connected;
            Ydrin::IClientOptions& options = Ydrin::GetOptions();
            if (!options.GetBool(u"ShownServerClosed"))
            {
                options.SetBool(u"ShownServerClosed", true);
                options.Save();
                ShowNoticeDialog(kOnlineFeaturesServerClosedText);
            }
        }
        entry->kind = -1;
    }
    // The download manager takes its own kinds here once it exists; nothing else keeps a reply
    // past this frame.
    if (m_offerManager)
        m_offerManager->HandleReplies(m_replies);
    m_replies.clear();
}

bool OnlineFeatures::CanShowScreen(int32_t screenId) const
{
    const int32_t mode = Ydrin::GetGame().GetGameMode();
    if (mode < 0)
        return true;
    switch (screenId)
    {
    case OnlineScreens::Login:
    case OnlineScreens::LoginNewAccount:
    case OnlineScreens::LoginViewTOS:
        return mode != OnlineModeCombat && mode != OnlineModeDead && mode != OnlineModeDialog &&
               mode != OnlineModeCutscene && mode != OnlineModeLoading && mode != OnlineModeMovie;
    case OnlineScreens::AchievementUnlocked:
    {
        if (mode == OnlineModeGUI || mode == OnlineModeDialog || mode == OnlineModeCutscene ||
            mode == OnlineModeLoading || mode == OnlineModeMovie)
            return false;
        IGUISystem* gui = Ydrin::GetGame().GetGUISystem();
        return !gui || !gui->IsScreenShown(OnlineScreens::AchievementUnlocked);
    }
    default:
        return true;
    }
}

int32_t OnlineFeatures::QueueLockerUpload(HttpRequest request)
{
    // A developer's build uploads nothing; the request and its body go with this call in every case.
    const YDWinApp* app = YDWinApp::Get();
    if (app && app->IsDeveloperConsoleEnabled())
        return -1;
    if (!m_servicesReady.load())
        return -1;
    const std::lock_guard<std::mutex> lock(m_lockerLock);
    return m_lockerClient ? m_lockerClient->QueueUpload(std::move(request)) : -1;
}

void OnlineFeatures::SetLockerClientFactory(LockerClientFactory factory)
{
    m_lockerFactory = std::move(factory);
    MakeLockerClient();
}

bool OnlineFeatures::HasLockerClient() const
{
    const std::lock_guard<std::mutex> lock(m_lockerLock);
    return m_lockerClient != nullptr;
}

void OnlineFeatures::MakeLockerClient()
{
    if (!m_lockerFactory || HasLockerClient())
        return;
    std::unique_ptr<ILockerClient> client = m_lockerFactory();
    const std::lock_guard<std::mutex> lock(m_lockerLock);
    m_lockerClient = std::move(client);
}

bool OnlineFeatures::GetLockerFileCounts(int32_t& stored, int32_t& maximum) const
{
    const std::lock_guard<std::mutex> lock(m_lockerLock);
    return m_lockerClient && m_lockerClient->GetFileCounts(stored, maximum);
}

void OnlineFeatures::CloseLockerTransfer()
{
    // Only the update thread makes or destroys the client, so it reads the pointer unlocked.
    if (m_lockerClient)
        m_lockerClient->CloseTransfer();
}

void OnlineFeatures::DestroyLockerClient()
{
    std::unique_ptr<ILockerClient> gone;
    {
        const std::lock_guard<std::mutex> lock(m_lockerLock);
        gone.swap(m_lockerClient);
    }
    // A writer that took the lock before the swap has left the client by now: nothing can reach
    // it any more.
    if (gone)
        gone->CloseTransfer();
}

void OnlineFeatures::ReleaseScreenshotUploads()
{
    if (m_screenshotUploads && YDFileAccess::GetScreenshotUploadServices() == m_screenshotUploads.get())
        YDFileAccess::SetScreenshotUploadServices(nullptr);
}

void OnlineFeatures::Shutdown()
{
    if (m_shutDown)
        return;
    m_started = false;
    if (m_downloadManager)
        m_downloadManager->Shutdown();
    ReleaseScreenshotUploads();
    m_screenQueue.clear();
    m_achievementPopupQueue.clear();
    if (m_httpManager)
    {
        m_httpManager->ClearQueue();
        m_httpManager->Abort();
        m_httpManager->Close();
    }
    m_replies.clear();
    if (m_achievementsEnabled && m_framework && m_framework->HasAchievementManager())
    {
        m_framework->SetAchievementListener(nullptr);
        m_achievementsEnabled = false;
    }
    if (m_offerManager)
        m_offerManager->UnmountAll();
    if (m_framework && m_framework->HasConnectionManager())
    {
        m_framework->Disconnect(Vosk::DisconnectCauseClient, "Shutdown");
        // The close is confirmed through the pump (one pump at least, so that the goodbye goes
        // out); a service that never answers is given up on.
        const uint32_t start = KitTick();
        for (;;)
        {
            m_framework->Pump();
            if (!m_connected || KitTick() - start >= kShutdownWaitMs)
                break;
            KitSleep(kShutdownPollMs);
        }
        m_framework->RemoveListener(this);
    }
    if (g_onlineFeaturesConsole == this)
        g_onlineFeaturesConsole = nullptr;
    m_servicesReady = false;
    DestroyLockerClient();
    m_downloadManager.reset();
    m_offerManager.reset();
    m_httpManager.reset();
    if (m_framework)
        m_framework->Shutdown();
    ForgetPassword();
    m_shutDown = true;
}

int32_t OnlineFeatures::GetOfferCount() const
{
    return m_offerManager ? static_cast<int32_t>(m_offerManager->GetOfferCount()) : 0;
}

bool OnlineFeatures::ReloadOffers()
{
    return m_offerManager && m_offerManager->ReloadOffers();
}

int32_t OnlineFeatures::SetOfferModuleLayers(const YDBase::YDString& module, bool load)
{
    return m_offerManager ? m_offerManager->SetModuleLayers(module, load) : 0;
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
