#pragma once
// OnlineFeatures: the one object through which the game uses the online services. It publishes
// the connection and login state as the SmartData object "OnlineFeatures", listens to the online
// framework's connection outcomes (through IOnlineFramework, so that tests run it over a fake),
// holds the table of service URLs and the product edition, and runs the online side of every
// frame: the framework's pump (where every framework callback arrives), the server-status
// replies, the screens and achievement pop-ups queued for the interface, and the reconnection.
// Start makes the real framework over the program's hub unless one was handed in.
//
// Also here until their owners come: the add-in restart flag, the restart through the updater, and the developer console's "OnlineLogin <address> <password> [persona]"
// (the persona named, else the first of the list) standing in for the login screens. Telemetry
// goes to the framework's telemetry manager once the framework runs.
//
// Everything runs on the update thread except QueueLockerUpload, which the screenshot, story and
// portrait writers call from their own threads.

#include "base/app/services/ISystems.h"
#include "base/text/YDString.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"
#include "online/features/DownloadManagerClient.h"
#include "online/features/HttpManager.h"
#include "online/features/IOfferManager.h"
#include "online/features/LockerClient.h"
#include "online/features/OnlineFramework.h"
#include "online/features/PlayerProfile.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ReConnectMessage;
class ServiceHubImpl;
struct HttpRequest;
namespace YDFileAccess
{
class FileAccess;
class IScreenshotUploadServices;
}

// The telemetry groups and event ids of the online features: four letters read from the most
// significant byte down.
namespace OnlineTelemetry
{
constexpr uint32_t Game = 0x47414D45u;         // "GAME"
constexpr uint32_t Hardware = 0x48445752u;     // "HDWR"
constexpr uint32_t Character = 0x43484152u;    // "CHAR"
constexpr uint32_t Tutorial = 0x45555453u;     // "EUTS"
constexpr uint32_t OnlineGame = 0x4F4E474Du;   // "ONGM"
constexpr uint32_t GameMore = 0x474D4F52u;     // "GMOR"
constexpr uint32_t HardwareMore = 0x484D4F52u; // "HMOR"
constexpr uint32_t CharacterMore = 0x434D4F52u; // "CMOR"
constexpr uint32_t TutorialMore = 0x454D4F52u; // "EMOR"
constexpr uint32_t OnlineMore = 0x4F4D4F52u;   // "OMOR"
constexpr uint32_t OtherMore = 0x554D4F52u;    // "UMOR"
constexpr uint32_t Achievement = 0x41434849u;  // "ACHI"
constexpr uint32_t GameVersion = 0x47564552u;  // "GVER"
constexpr uint32_t ProcessorSpeed = 0x48435055u; // "HCPU"
constexpr uint32_t DirectXVersion = 0x48445856u; // "HDXV"
constexpr uint32_t VideoMemory = 0x48475055u;  // "HGPU"
constexpr uint32_t Resolution = 0x48524553u;   // "HRES"
constexpr uint32_t ProcessMemory = 0x48435052u; // "HCPR"
constexpr uint32_t SpeakerMode = 0x48415544u;  // "HAUD"
// The framework's text field: 15 bytes and the terminator; a text needs more than one event past it.
constexpr int32_t kTextLimit = 15;
// Chunk numbers run from 1 to this; the rest of a longer text is dropped.
constexpr int32_t kMaxChunks = 99;
}

namespace OnlineScreens
{
constexpr int32_t PopupLayer = 30;
constexpr int32_t Login = 39;
constexpr int32_t LoginConnecting = 49;
constexpr int32_t LoginNewAccount = 51;
constexpr int32_t LoginViewTOS = 53;
constexpr int32_t AchievementUnlocked = 55;
constexpr int32_t CommunityFeatures = 56;
}

class OnlineFeatures final : public Ydrin::IOnlineFeatures, private IOnlineFrameworkListener
{
public:
    // One reply of the web-request manager (HttpManager.h).
    using HttpResponse = ::HttpResponse;
    // One achievement of the achievement table (rules table 268) and the player's progress on it.
    // The record at index i of the record array is the row with id i; a default record is empty.
    struct AchievementRecord
    {
        YDBase::YDString Name;
        YDBase::YDString Group;
        bool IsDefaultGroup = false;
        int32_t Id = -1;
        int32_t RowIndex = 0;
        int32_t Points = 0;
        YDBase::YDString Title;
        YDBase::YDString Description;
        YDBase::YDString ExtraText;
        YDBase::YDString HowTo;
        YDBase::YDString Reward;
        YDBase::YDString UnlockDate;
        YDBase::YDString Icon;
        bool Unlocked = false;
        bool Secret = false;
        bool AwardedOnline = false;
        bool IsNew = false;
        // -1 marks a disabled achievement.
        int32_t RequiredCount = 1;
        int32_t Count = 0;
        bool TableFlag = false;
        int32_t SortOrder = 0;
    };
    static constexpr int32_t kAchievementTable = 268;
    static constexpr int32_t kMaxAchievements = 400;

    static constexpr int32_t kServerStatusRequest = 26;
    // Shutdown gives the service this long to confirm the close; a dead peer must not hold the
    // program's exit.
    static constexpr uint32_t kShutdownWaitMs = 5000;
    static constexpr uint32_t kShutdownPollMs = 100;

    explicit OnlineFeatures(ServiceHubImpl* hub = nullptr);
    // Tests hand in their own framework; Start then uses it in place of the real one.
    explicit OnlineFeatures(std::unique_ptr<IOnlineFramework> framework);
    // A copy takes the published values and the plain state; the framework, its listener slot
    // and the queues' consumers stay with the original.
    OnlineFeatures(const OnlineFeatures& other);
    OnlineFeatures& operator=(const OnlineFeatures&) = delete;
    ~OnlineFeatures() override;

    // --- IOnlineFeatures -------------------------------------------------------------------
    void Update() override;
    bool Start(const YDBase::YDString& locale) override;
    // Writes the player profile ("Profile.dap" in the settings folder); false when nothing was
    // written (OnlineProfile.cpp, as every profile operation).
    bool SaveProfile() override;
    void Shutdown() override;
    bool IsAddInRestartPending() const override { return m_addInRestart; }
    // The offers the offer manager holds; 0 without one.
    int32_t GetOfferCount() const override;
    void SetAddInRestartPending(bool pending) override { m_addInRestart = pending; }
    void HandleContentInstallerComplete(const YDBase::YDString& addInId, int32_t result) override;
    // The player changed the online options (ApplyOnlineOptions).
    void UpdateSettings() override;
    // Forwarded to the download-manager client; nothing, and idle, without one.
    void RequestOfferQuery() override;
    bool IsContentInstallIdle() const override;
    // One event, sent only while online telemetry is enabled, the developer console is off and the
    // account's services are ready; a text longer than the framework's field goes as numbered
    // chunks "1+", "2+" ... (99 at most), every chunk after the first under the group's
    // continuation code (OnlineTelemetry.cpp). Callers pass depth 0.
    void SendTelemetry(uint32_t group, uint32_t id, const YDBase::YDString& text, int32_t depth) override;
    static uint32_t GetTelemetryContinuationCode(uint32_t group);
    // After a login: the build, the processor speed, the DirectX version, the video memory, the
    // resolution, the process's memory and the speaker mode, each left out when it is not known.
    void SendHardwareReport();
    // Statistics of the player on the statistics service, while its services are ready: an
    // upload of one value (the key cut to 64 characters, the text to 255; update type 5 sends
    // neither value nor text), and a query of one (OnlineStatistics.cpp).
    bool UpdateStat(const YDBase::YDString& name, int32_t updateType, int32_t periodTypes, float value,
                    const YDBase::YDString& text) override;
    bool RequestStat(const YDBase::YDString& name, int32_t periodId) override;
    static constexpr int32_t kStatKeyLimit = 64;
    static constexpr int32_t kStatTextLimit = 255;
    static constexpr int32_t kStatQueryKeyLimit = 127;
    // The update type for which neither a value nor a text is sent.
    static constexpr int32_t kStatUpdateWithoutValue = 5;

    // --- the facade's own --------------------------------------------------------------------
    // The entry for the index, or entry 0 when that one is empty or unknown.
    YDBase::YDString GetURL(int32_t index);
    // The same without adding an entry for an unknown index.
    YDBase::YDString LookUpURL(int32_t index) const;
    YDBase::YDString GetSKU() const { return m_sku; }
    bool CanShowScreen(int32_t screenId) const;
    void QueueScreen(int32_t screenId) override { m_screenQueue.push_back(screenId); }
    void QueueAchievementPopup(int32_t index) { m_achievementPopupQueue.push_back(index); }

    // --- achievements (OnlineAchievements.cpp) ----------------------------------------------
    // The records from rules table 268, built again after the add-ins changed the mounted content:
    // a record known before keeps its progress.
    void InitializeOfflineAchievements() override;
    // The definitions the framework's achievement manager is told about at start.
    void FillAwardDefinitions();
    bool UnlockAchievement(const YDBase::YDString& name) override;
    bool UnlockAchievementById(int32_t id) override;
    bool IncrementAchievementCount(int32_t id, int32_t amount) override;
    bool HasAchievement(const YDBase::YDString& name) const override;
    bool HasAchievementById(int32_t id) const override;
    // A copy of the record, or an empty record for an id outside the array.
    AchievementRecord GetAchievement(int32_t id) const;
    void ClearAchievementNew(int32_t id) override;
    void ResetAchievements();
    // At a login: what the service holds of the groups "default" and "specialization".
    void SyncAchievementsWithServer();
    // After the profile gave the manager its offline awards back: the records follow the manager.
    void ApplyAwardStateFromFramework();
    // The profile's offline award data: awards it lists under another group than the record's are
    // granted again. The records are read from byte 128 up to the data's last byte, which is taken
    // as the text's end; the data is not written to. The awards granted.
    int32_t ImportOfflineAwardText(const char* data, int32_t length);
    bool GrantAwards(const char* const* names, int32_t count);
    // The enabled records ascending by SortOrder, then by Id.
    std::vector<const AchievementRecord*> GetSortedAchievements() const;
    std::vector<AchievementEntry> GetAchievementEntries() const override;
    AchievementEntry GetAchievementEntry(int32_t id) const override;
    bool AreAchievementsInitialised() const { return m_achievementsInitialised; }
    bool AreAwardsRetrieved() const { return m_awardsRetrieved; }
    const std::vector<AwardDefinition>& GetAwardDefinitions() const { return m_awardDefinitions; }
    // --- the player profile (OnlineProfile.cpp) ---------------------------------------------
    // Reads the profile at start-up and applies its account, offers and add-ins; always false.
    bool LoadProfile();
    // The stored state of the account's entry onto the records (and its offline awards onto the
    // manager); with the fallback, the first entry's when none has that name.
    bool ApplyProfileAccount(const YDBase::YDString& name, bool fallbackToFirst);
    // Before a login or an account creation is sent, with the account name set: the current
    // account's state is saved and the new account's taken, or an entry added for it.
    bool SwitchProfileAccount();
    bool AddProfileAccount(const YDBase::YDString& name);
    // The login for the added entry failed: the entry goes, and the last account's state returns.
    bool RemovePendingProfileAccount();
    // The first login on this machine takes over the entry made before any login.
    bool ClaimDefaultProfileAccount(const YDBase::YDString& name);
    bool WriteProfileAccount(const YDBase::YDString& name);
    void WriteAddInStates();
    void WriteOfferStates();
    void ReadAddInStates();
    void ReadOfferStates();
    // The profile's path, empty without a settings folder.
    static YDBase::YDString GetProfilePath();
    bool IsProfileReady() const { return m_profileReady; }
    const PlayerProfile* GetProfile() const { return m_profile.get(); }
    const YDBase::YDString& GetLastAccountName() const { return m_lastAccountName; }
    // The server-status replies, then the rest for their consumers; the list is emptied.
    void ShowPendingDialogs();
    std::vector<HttpResponse>& GetPendingReplies() { return m_replies; }
    // The web-service calls (HttpManager.h): made by Start, which queues the server-status
    // request; null before Start and after Shutdown.
    HttpManager* GetHttpManager() const { return m_httpManager.get(); }
    // Queued on the manager, when there is one.
    void QueueWebRequest(const WebRequest& request);
    std::vector<AchievementRecord>& GetAchievementRecords() { return m_achievements; }
    // --- connection and login (OnlineLogin.cpp) ---------------------------------------------
    void SetLoginScreen(Ydrin::ILoginScreen* screen) override { m_loginScreen = screen; }
    void SetLoginCredentials(const YDBase::YDString& account, const YDBase::YDString& password) override;
    // A connection attempt when one is wanted and none is up.
    void TryConnect() override;
    void GoOnline() override;
    void Login() override;
    void Logout() override;
    void LogoutAndReconnect() override;
    void Disconnect() override;
    void SetHoldConnectingScreen(bool hold) override;
    void SetLoginToken(const YDBase::YDString& token) { m_loginToken = token; }
    // The account's authentication token (a secret, never logged): what a web request carries.
    const YDBase::YDString& GetLoginToken() const { return m_loginToken; }
    void LoadLoginToken();
    void StoreLoginToken();
    void ClearLoginToken() override;
    void EnableOneTimeAutoLogin();
    void ApplyOnlineOptions();
    YDBase::YDString GetAuthToken() const override;
    bool IsLoginPending() const { return m_loginPending; }
    bool IsServicesReady() const { return m_servicesReady.load(); }
    bool IsHoldingConnectingScreen() const override { return m_holdConnectingScreen; }
    YDBase::YDString GetAccountName() const override { return m_accountName; }
    bool HasLoggedIn() const override { return m_hasLoggedInAttribute.Value(); }
    // The content manager's offers are asked for again once it exists; the flag is the main
    // menu's refresh.
    void RefreshContentAfterLogout() override { m_addInsRefreshPending = true; }
    bool IsContentRefreshPending() const { return m_addInsRefreshPending; }
    // "Quellmoor_" and a number from the C library's generator, at most 63 characters.
    static YDBase::YDString MakePersonaName();

    // --- error texts (OnlineErrors.cpp) ------------------------------------------------------
    YDBase::YDString GetErrorText(int32_t code, int32_t count, const FieldError* fields) override;
    static YDBase::YDString GetErrorDescription(int32_t code, int32_t count, const FieldError* fields);
    static void LogFrameworkError(int32_t code, int32_t count, const FieldError* fields);
    // -1 while the account's services are not ready, no locker client takes uploads, or the
    // developer console is on.
    int32_t QueueLockerUpload(HttpRequest request) override;
    // How the locker client is made; one is made at once when none exists.
    void SetLockerClientFactory(LockerClientFactory factory);
    bool HasLockerClient() const;
    // The locker client's file counts, once it has listed the store.
    bool GetLockerFileCounts(int32_t& stored, int32_t& maximum) const override;
    // How the offer manager is made: at Start, destroyed at Shutdown after its layers went.
    void SetOfferManagerFactory(OfferManagerFactory factory) { m_offerFactory = std::move(factory); }
    IOfferManager* GetOfferManager() const { return m_offerManager.get(); }
    // How the download-manager client is made: at Start, initialised with the download options,
    // and shut down and destroyed at Shutdown.
    void SetDownloadManagerFactory(DownloadManagerFactory factory) { m_downloadFactory = std::move(factory); }
    IDownloadManagerClient* GetDownloadManager() const { return m_downloadManager.get(); }
    // The content refresh's reload of the offers file; false without an offer manager.
    bool ReloadOffers();
    // A module's mount or release: the module layers of the offers that extend it follow.
    int32_t SetOfferModuleLayers(const YDBase::YDString& module, bool load);

    bool IsConnected() const { return m_connected; }
    bool IsServiceConnected() const override { return m_connected; }
    bool IsAccountLoggedIn() const override { return m_accountLoggedIn; }
    bool IsServerClosed() const override { return m_serverClosed; }
    bool IsConnectPending() const { return m_connectPending; }
    int32_t GetConnectAttempts() const { return m_connectAttempts; }
    bool IsShutDown() const { return m_shutDown; }
    const std::deque<int32_t>& GetScreenQueue() const { return m_screenQueue; }
    const std::deque<int32_t>& GetAchievementPopupQueue() const { return m_achievementPopupQueue; }
    SmartData::SmartObject& GetSmartObject() { return m_smartObject; }
    IOnlineFramework* GetFramework() const { return m_framework.get(); }

    // The hosts of the https addresses of "URLs.ini" (section "URLs", keys "0" to "8"), read once.
    bool IsAccountWebHost(const YDBase::YDString& host) const override;
    // Only http and https addresses go to the shell; the last one asked for is kept either way.
    bool OpenWebPage(const YDBase::YDString& address) override;
    const YDBase::YDString& GetLastWebPage() const { return m_lastWebPage; }

    // --- account creation, terms of service, locale (OnlineAccounts.cpp) -------------------
    YDBase::YDString GetServiceLocale() const override;
    void RequestAccountCreationData() override;
    void AcceptTermsOfService(bool accepted) override;
    void CreateAccount(const NewAccount& account) override;
    void LogoutForAccountCreation() override;
    bool IsAccountCreationPending() const override { return m_accountCreationReady; }
    bool IsAccountCreationReady() const { return m_accountCreationReady; }
    void RequestTermsOfService() override;
    // The login screen's consent to the publisher's mails: the newsletter is asked for with the login.
    void SetContactOptIn(bool optIn) override { m_newsletterRequested = optIn; }
    bool IsNewsletterRequested() const { return m_newsletterRequested; }
    // Replaces "TOS.txt" in the options folder whole with the text's bytes; false when it could
    // not be written (the old file stays).
    bool WriteTermsOfServiceFile(const char* text);
    // The account whose profile entry was added for an account being created; empty otherwise.
    const YDBase::YDString& GetProfileAccountName() const { return m_profileAccountName; }
    void SetLastAccountName(const YDBase::YDString& name) { m_lastAccountName = name; }
    // After this many refusals of generated persona names in a row, the refusal is shown.
    static constexpr int32_t kPersonaNameRetries = 5;
    // The account service's code for bad account data, and the field-error kind for a value
    // that is not valid.
    static constexpr int32_t kFieldErrorsCode = 21;

    // The updater's arguments for the offers in the installable state: "-auto -restartgame -rqst"
    // and a blank and the number of each offer.
    static YDBase::YDString BuildUpdaterArguments(const std::vector<int32_t>& installableOffers);
    // Asks the application to end and start the updater with those arguments.
    void RestartWithUpdater(const std::vector<int32_t>& installableOffers);

    bool IsStarted() const { return m_started; }
    bool IsFrameworkStarted() const { return m_framework && m_framework->IsStarted(); }
    const YDBase::YDString& GetLocale() const { return m_locale; }

    // The developer console's login: false when no connection waits for one.
    bool LoginFromConsole(const char* account, const char* password, const char* persona);

private:
    // --- IOnlineFrameworkListener ------------------------------------------------------------
    void OnLoginSucceeded(const char* token) override;
    void OnNoAuthentication() override;
    void OnConnectionClosed() override;
    void OnConnectionFailed(int32_t error) override;
    void OnConnectionLost(int32_t error) override;
    void OnConnected() override;
    void OnServicesReady() override;
    void OnPersonasReceived(int32_t count, const char* first) override;
    void OnPersonaNamesSuggested(int32_t count, const char* first) override;
    void OnLoginFailed(int32_t error, int32_t count, const FieldError* fields) override;
    void OnAccountError(int32_t error) override;
    void OnServiceError(int32_t error) override;
    void OnCountryListReceived(int32_t count, const OnlineCountry* countries) override;
    void OnTermsOfServiceReceived(const char* text) override;
    void OnTermsOfServiceAccepted() override;
    void OnAddAccountFailed(int32_t error, int32_t count, const FieldError* fields) override;
    void OnAddPersonaFailed(int32_t error) override;
    void OnTermsOfServiceReply(int32_t error, const char* text) override;
    void OnAwardsRetrieved(int32_t result) override;
    void OnAwardsReceived(const std::vector<OnlineAward>& awards, int32_t result) override;
    // The record's UnlockDate from a time value, in the community screens' date form.
    static void SetUnlockDate(AchievementRecord& record, int64_t time);
    void ShowLoginError(int32_t code, int32_t count, const FieldError* fields);
    void SetLoginScreenState(int32_t state);
    // A dialog box of the talk-table text with the one button that closes it; false without a GUI.
    bool ShowNoticeDialog(uint32_t text);
    // At a login success: the profile's current account becomes the one logged in, the entry
    // made before any login taken over by it; the player is told either way.
    void TakeProfileAccountAtLogin();
    // A login or account creation that added a profile entry failed: the entry goes.
    void ForgetPendingProfileAccount();
    // The offline awards and each record's state into the account's entry.
    void FillProfileAccount(PlayerProfile::Account& account);
    bool ReadProfileFile(YDFileAccess::FileAccess& file);
    // The screen handed in, else the game GUI system's login screen; null without either.
    Ydrin::ILoginScreen* LoginScreen() const;
    // The stored token, and a login waiting for the connection when an automatic login is on.
    void PrepareAutoLogin();
    void ForgetPassword();

    // The manager made anew, with the server-status request queued.
    void StartWebRequests();
    // The download-manager client made when there is none, and initialised with the options.
    void StartDownloadManager();
    // The waiting requests dropped and the one in flight ended (logout, a lost or closed
    // connection).
    void StopWebRequests();
    // The reconnect message in the interface catalogue, and its handler on the facade.
    void RegisterReConnectMessage();
    void SetDefaultURLs();
    void DeclareAttributes();
    void ReadSettingsFiles();
    // Every connection that ends takes the published state down with it.
    void ConnectionDown();
    // The last attempt of a series failed: the error shown where someone waits for it, the count
    // back to 0.
    void EndConnectSeries(int32_t error);
    // Takes the screenshot services out of use; the object itself stays until this one goes, since
    // a writer thread may still be inside a call.
    void ReleaseScreenshotUploads();
    // A locker client from the factory when none exists; the old one out of the facade's hands
    // under the lock, and destroyed once no writer thread can be inside it.
    void MakeLockerClient();
    void DestroyLockerClient();
    // A connection that ends takes the store's transfer and queues with it; the client stays.
    void CloseLockerTransfer();

    std::unique_ptr<IOnlineFramework> m_framework;
    ServiceHubImpl* m_hub = nullptr;

    bool m_newsletterRequested = false;
    bool m_addInsRefreshPending = false;
    bool m_shutDown = false;

    // The facade as the interface reaches it ("OnlineFeatures"): its published values and the
    // receiver of ReConnectMessage.
    class Receiver final : public SmartData::SmartObject
    {
        QM_DECLARE_RECEIVER_TYPE(Receiver)

    public:
        explicit Receiver(OnlineFeatures* owner) : m_owner(owner) {}
        Receiver(const Receiver& other) : SmartData::SmartObject(other) {}
        Receiver* Clone() const override { return new Receiver(*this); }
        bool HandleMessage(const ReConnectMessage& message);

    private:
        OnlineFeatures* m_owner = nullptr;
    };
    Receiver m_smartObject{this};
    SmartData::BoolAttribute m_loggedInAttribute;
    SmartData::BoolAttribute m_loggingInAttribute;
    SmartData::BoolAttribute m_connectedAttribute;
    SmartData::BoolAttribute m_canCreateAccountAttribute;
    SmartData::StringAttribute m_accountNameAttribute;
    SmartData::BoolAttribute m_hasLoggedInAttribute;
    bool m_attributesDeclared = false;

    bool m_connected = false;
    bool m_accountLoggedIn = false;
    // Read by QueueLockerUpload from the writers' threads.
    std::atomic<bool> m_servicesReady{false};
    // The writers' threads reach the locker client under this lock; only the update thread makes
    // or destroys it, and it swaps the pointer under the lock first.
    mutable std::mutex m_lockerLock;
    std::unique_ptr<ILockerClient> m_lockerClient;
    LockerClientFactory m_lockerFactory;
    bool m_loginPending = false;
    // A sign-in asked for while no connection was up waits on the attempt series.
    bool m_signInWaiting = false;
    bool m_connectPending = false;
    int32_t m_connectAttempts = 0;
    bool m_serverClosed = false;
    bool m_holdConnectingScreen = false;
    Ydrin::ILoginScreen* m_loginScreen = nullptr;
    // Secrets: never logged; the password goes once a token stands in for it.
    YDBase::YDString m_password;
    YDBase::YDString m_loginToken;

    std::map<int32_t, YDBase::YDString> m_urlTable;
    std::deque<int32_t> m_screenQueue;
    std::deque<int32_t> m_achievementPopupQueue;
    std::vector<AchievementRecord> m_achievements;
    // Indexes into m_achievements, in the sorted list's order.
    std::vector<int32_t> m_sortedAchievements;
    bool m_achievementsInitialised = false;
    bool m_achievementsEnabled = true;
    bool m_awardsRetrieved = false;
    std::vector<AwardDefinition> m_awardDefinitions;
    // The player profile as read or created, changed in place and written back whole; none until
    // a file was read or a save created one. A file that could not be read is not written over.
    std::unique_ptr<PlayerProfile> m_profile;
    bool m_profileReady = false;
    std::vector<HttpResponse> m_replies;
    std::unique_ptr<HttpManager> m_httpManager;
    OfferManagerFactory m_offerFactory;
    std::unique_ptr<IOfferManager> m_offerManager;
    DownloadManagerFactory m_downloadFactory;
    std::unique_ptr<IDownloadManagerClient> m_downloadManager;
    YDBase::YDString m_accountName;
    YDBase::YDString m_lastAccountName{u"default"};
    YDBase::YDString m_sku;

    bool m_started = false;
    // What the screenshot writer asks of the online features, installed while started.
    std::unique_ptr<YDFileAccess::IScreenshotUploadServices> m_screenshotUploads;
    bool m_addInRestart = false;
    YDBase::YDString m_locale;
    mutable std::vector<YDBase::YDString> m_accountHosts;
    mutable bool m_accountHostsRead = false;
    YDBase::YDString m_lastWebPage;

    bool m_accountCreationPending = false;
    bool m_accountCreationReady = false;
    YDBase::YDString m_profileAccountName;
    int32_t m_personaNameRefusals = 0;
    bool m_termsRequestPending = false;

    // The persona the console's login names, chosen over the first of the list.
    bool m_consoleWantsPersona = false;
    std::string m_consolePersona;
};
