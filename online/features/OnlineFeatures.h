#pragma once
// OnlineFeatures and AddInsManager as the application frame uses them: the per-frame update (which
// begins with the online framework's idle step), start-up with the language, the profile save on
// quit, shutdown, the add-in restart flag, the installer's result, and the restart through the
// updater; the add-ins list's load, frame and shutdown. Start brings up the online framework (its
// allocator over the engine's, its logger into the developer log, the title parameters and
// Vosk::Init with the program's hub and the trust settings of the options); the frame's update
// runs the framework's global idle; Shutdown stops it. Login, achievements, telemetry, the offers
// and the download manager come with the online features themselves: until then nothing is sent
// and no offer is installable, and the login connection opens only towards a server the
// development switch "OnlineServer" names. Until the login screens listen to the connection
// manager, the features listen themselves: each callback goes to the developer log, and the
// developer console's "OnlineLogin <account> <password> [persona]" logs in (the persona named,
// else the first of the list).

#include "base/app/services/ISystems.h"
#include "base/text/YDString.h"
#include "platform/win32/NamedMutex.h"

#include <vector>

class ServiceHubImpl;

class OnlineFeatures final : public Ydrin::IOnlineFeatures
{
public:
    explicit OnlineFeatures(ServiceHubImpl* hub = nullptr) : m_hub(hub) {}
    ~OnlineFeatures() override;
    OnlineFeatures(const OnlineFeatures&) = delete;
    OnlineFeatures& operator=(const OnlineFeatures&) = delete;

    void Update() override;
    bool Start(const YDBase::YDString& locale) override;
    void SaveProfile() override {}
    void Shutdown() override;
    bool IsAddInRestartPending() const override { return m_addInRestart; }
    void SetAddInRestartPending(bool pending) override { m_addInRestart = pending; }
    void HandleContentInstallerComplete(const YDBase::YDString& addInId, int32_t result) override;
    // Nothing is sent until the online features exist; the events are kept in order.
    void UpdateSettings() override { ++m_settingsUpdates; }
    void SendTelemetry(uint32_t group, uint32_t id, const YDBase::YDString& text, int32_t count) override;
    struct TelemetryEvent
    {
        uint32_t group;
        uint32_t id;
        YDBase::YDString text;
    };
    const std::vector<TelemetryEvent>& GetTelemetry() const { return m_telemetry; }
    // The hosts of the https addresses of "URLs.ini" (section "URLs", keys "0" to "8"), read once.
    bool IsAccountWebHost(const YDBase::YDString& host) const override;
    // No browser is started from here: the address is kept (the last one) and false answered.
    bool OpenURL(const YDBase::YDString& address) override;
    const YDBase::YDString& GetLastWebPage() const { return m_lastWebPage; }
    uint32_t GetSettingsUpdates() const { return m_settingsUpdates; }

    // The updater's arguments for the offers in the installable state: "-auto -restartgame -rqst"
    // and a blank and the number of each offer.
    static YDBase::YDString BuildUpdaterArguments(const std::vector<int32_t>& installableOffers);
    // Asks the application to end and start the updater with those arguments.
    void RestartWithUpdater(const std::vector<int32_t>& installableOffers);

    bool IsStarted() const { return m_started; }
    bool IsFrameworkStarted() const { return m_frameworkStarted; }
    const YDBase::YDString& GetLocale() const { return m_locale; }

    // The developer console's login: false when no connection waits for one.
    bool LoginFromConsole(const char* account, const char* password, const char* persona);

private:
    class LoginListener;
    // The connection manager connects to "host:port".
    void ConnectLogin(const char* server);

    ServiceHubImpl* m_hub;
    bool m_started = false;
    bool m_frameworkStarted = false;
    bool m_loginStarted = false;
    bool m_addInRestart = false;
    YDBase::YDString m_locale;
    LoginListener* m_loginListener = nullptr;
    uint32_t m_settingsUpdates = 0;
    std::vector<TelemetryEvent> m_telemetry;
    mutable std::vector<YDBase::YDString> m_accountHosts;
    mutable bool m_accountHostsRead = false;
    YDBase::YDString m_lastWebPage;
};

class AddInsManager final : public Ydrin::IAddInsManager
{
public:
    // Creates the cross-process mutex "QuellmoorAddInsXML" that guards the add-ins list; a failure
    // leaves no mutex and the list is then never written.
    AddInsManager();
    ~AddInsManager() override;

    void Update() override {}
    void Shutdown() override {}
    void SetTextureLevel(int32_t level) override { m_textureLevel = level; }
    void LoadList(const YDBase::YDString& path, bool fileExists, bool keepRegistration) override;

    bool HasListMutex() const { return m_listMutex != Win32::kInvalidMutexHandle; }
    const YDBase::YDString& GetListPath() const { return m_listPath; }

private:
    Win32::MutexHandle m_listMutex;
    int32_t m_textureLevel = -1;
    YDBase::YDString m_listPath;
};
