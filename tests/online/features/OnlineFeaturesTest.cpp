// The online facade over the recording framework: its start-up (URL table, title parameters,
// edition), the per-frame update with its queues and screen gate, the server-status dialog, the
// bounded shutdown, the upload entry before login and the download-manager client it makes.

#include "tests/online/features/OnlineFeaturesHarness.h"

#include <atomic>

namespace
{
using OnlineTest::g_onlineTestNow;
using OnlineTest::OnlineFeaturesTest;

// The fixture has already changed into the scratch folder, so the relative names written here are
// the ones Start opens. Entry 6 is read once before Start and again after it, which shows that the
// file and not the constructor changed the answer.
TEST_F(OnlineFeaturesTest, StartReadsTheSettingsFilesAndHandsTheParametersOn)
{
    // 260 characters is a length the loader must refuse. Entry 3 then answers the base address and
    // leaves no "Read URL" line in the log.
    std::string longValue(260, 'x');
    // Each line tries a different outcome: a plain value, the (UNASSIGNED) marker, an empty value
    // and an overlong one. With this file the framework is handed environment 2, where the test
    // without settings files expects 1.
    folder.Write("URLs.ini", "[URLs]\r\n1=2\r\n6=(UNASSIGNED)\r\n7=http://127.0.0.1:1/n\r\n8=\r\n3=" + longValue + "\r\n");
    folder.Write("data/sku.ini", "[SKU]\r\nSKU=Deluxe\r\n");
    OnlineFeatures& features = Make();
    EXPECT_EQ(std::u16string(features.GetURL(6).c_str()), u"https://store.invalid/qmk_prc/1.0/offers.php");
    // The language tag has 27 characters, and Start must still succeed with it.
    ASSERT_TRUE(features.Start(YDBase::YDString(u"en-us-and-more-than-sixteen")));

    EXPECT_EQ(fake->environment, 2);
    EXPECT_EQ(fake->product, "134835");
    EXPECT_EQ(fake->version, "1.0");
    EXPECT_EQ(fake->client, "quellmoor-pc");
    EXPECT_EQ(fake->port, 18081);
    EXPECT_EQ(std::u16string(features.GetSKU().c_str()), u"Deluxe");
    const std::u16string base = u"https://store.invalid/qmk_prc/1.0";
    EXPECT_EQ(std::u16string(features.GetURL(6).c_str()), base) << "(UNASSIGNED) falls back to entry 0";
    EXPECT_EQ(std::u16string(features.GetURL(7).c_str()), u"http://127.0.0.1:1/n");
    EXPECT_EQ(std::u16string(features.GetURL(8).c_str()), u"http://store.invalid/serverStatus.php")
        << "an empty value keeps the default";
    EXPECT_EQ(std::u16string(features.GetURL(3).c_str()), base) << "too long a value is never taken";
    // The file does not name id 42, and the lookup still answers the base address instead of an
    // empty string.
    EXPECT_EQ(std::u16string(features.GetURL(42).c_str()), base);

    const std::vector<std::string> lines = log.Lines("OnlineFeatures");
    auto has = [&](const std::string& text) {
        // Counts the matching lines instead of only finding one, so an expected 1 also fails when
        // an entry is logged twice. Entry 6 is logged although its lookup falls back: the marker
        // was taken as a value, while the empty and overlong values were not.
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(has("Read URL (7) from ini: http://127.0.0.1:1/n"), 1);
    EXPECT_EQ(has("Read URL (6) from ini"), 1);
    EXPECT_EQ(has("Read URL (8)"), 0);
    EXPECT_EQ(has("Read URL (3)"), 0);
    // The whole list is compared, so an extra, missing or reordered call fails. AddListener has to
    // come before Connect, or the outcome of connecting could arrive with nobody to receive it.
    EXPECT_EQ((std::vector<std::string>{"InitAllocator", "CreateTitleParameters", "SetAwardDefinitions 0",
                                        "CreateServerInfo", "Start", "SetTelemetryEnabled", "SetAchievementListener",
                                        "AddListener", "Connect"}),
              calls);
    EXPECT_EQ(features.GetConnectAttempts(), 1);
}

TEST_F(OnlineFeaturesTest, StartWithoutSettingsFilesOrConnectingKeepsTheDefaults)
{
    // The fixture's options have this flag on. With it off, Start still answers true and only the
    // Connect call is left out.
    options.flags[u"EnableOnlineFeatures"] = false;
    OnlineFeatures& features = Make();
    ASSERT_TRUE(features.Start(YDBase::YDString(u"en-us")));
    EXPECT_EQ(std::u16string(features.GetSKU().c_str()), u"Unknown");
    EXPECT_EQ(fake->environment, 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Connect"), 0);
}

// Each round calls Make, which builds a new facade and fake and destroys the previous facade on
// assignment. The fake's settings therefore have to be made after Make and before Start, and a
// reference from an earlier round must not be kept.
TEST_F(OnlineFeaturesTest, StartFailuresAnswerFalse)
{
    struct Case
    {
        const char* what;
        int32_t startResult;
        bool connectionManager;
        bool serverInfoFails;
    };
    // Each case spoils one condition and leaves the other two good, so a false answer can be put
    // down to that condition alone.
    for (const Case& c : {Case{"framework refuses", -115, true, false}, Case{"no connection manager", 0, false, false},
                          Case{"no server info", 0, true, true}})
    {
        OnlineFeatures& features = Make();
        fake->startResult = c.startResult;
        fake->connectionManager = c.connectionManager;
        fake->serverInfoFails = c.serverInfoFails;
        EXPECT_FALSE(features.Start(YDBase::YDString(u"en-us"))) << c.what;
        // A start that fails must not leave the facade registered as a listener on the framework.
        EXPECT_EQ(fake->listener, nullptr) << c.what;
    }
}

TEST_F(OnlineFeaturesTest, CanShowScreenFollowsTheGameMode)
{
    OnlineFeatures& features = Started();
    // Modes 0 to 10 for the login screens (39, 51, 53), the pop-up (55) and any other screen.
    const std::string login = "TFFTFFTTTFF";
    // The character at index `mode` is the expected answer. In mode 1 the login screens are
    // refused and the pop-up is allowed, in mode 3 it is the other way round, and in modes 9 and
    // 10 both are refused.
    const std::string popup = "TTTFFFTTTFF";
    for (int32_t mode = 0; mode <= 10; ++mode)
    {
        game.mode = mode;
        for (int32_t screen : {39, 51, 53})
            EXPECT_EQ(features.CanShowScreen(screen), login[mode] == 'T') << "screen " << screen << " mode " << mode;
        EXPECT_EQ(features.CanShowScreen(55), popup[mode] == 'T') << "mode " << mode;
        EXPECT_TRUE(features.CanShowScreen(56)) << "mode " << mode;
    }
    // Mode 6 allows the pop-up by itself, so the refusal that follows can only come from one being
    // shown already.
    game.mode = 6;
    gui.popupShown = true;
    EXPECT_FALSE(features.CanShowScreen(55)) << "one pop-up at a time";
    // popupShown is still true here, yet screen 55 is allowed: without a game mode the gate opens
    // before the one-at-a-time rule is applied.
    game.mode = -1;
    EXPECT_TRUE(features.CanShowScreen(39)) << "no game-mode controller";
    EXPECT_TRUE(features.CanShowScreen(55));
}

TEST_F(OnlineFeaturesTest, QueuedScreensWaitForAModeThatAllowsThem)
{
    OnlineFeatures& features = Started();
    // Mode 1 refuses screen 39 but would allow 56. An empty push list therefore proves that the
    // queue keeps its order and does not skip past a blocked head.
    game.mode = 1;
    features.QueueScreen(39);
    features.QueueScreen(56);
    features.Update();
    EXPECT_TRUE(gui.pushed.empty()) << "the blocked first id holds the ones behind it";
    game.mode = 6;
    // Two frames are given for two screens, so the test fixes their order but not how many are
    // pushed in one frame.
    features.Update();
    features.Update();
    EXPECT_EQ(gui.pushed, (std::vector<int32_t>{39, 56}));

    // The mode is still 6, which allows screen 51, so only the missing GUI system can hold it
    // back.
    game.gui = nullptr;
    features.QueueScreen(51);
    features.Update();
    EXPECT_EQ(features.GetScreenQueue().size(), 1u) << "no GUI system keeps the queue";
}

TEST_F(OnlineFeaturesTest, PopupsWaitForTheirIconAndForEachOther)
{
    OnlineFeatures& features = Started();
    game.mode = 6;
    features.GetAchievementRecords().resize(2);
    features.GetAchievementRecords()[0].Title = YDBase::YDString(u"First");
    features.GetAchievementRecords()[1].Title = YDBase::YDString(u"Second");
    // With two records only indices 0 and 1 are valid. The 7 and the -1 stand in front of valid
    // entries to show that a bad index neither blocks the queue nor costs the next pop-up its
    // turn.
    features.QueueAchievementPopup(7);
    features.QueueAchievementPopup(0);
    features.QueueAchievementPopup(-1);
    features.QueueAchievementPopup(1);
    // The recording GUI now answers false and records nothing. The entry must stay queued after
    // that refusal, because "First" is expected once the icon is loaded.
    gui.iconLoaded = false;
    features.Update();
    EXPECT_TRUE(gui.popups.empty());
    gui.iconLoaded = true;
    features.Update();
    EXPECT_EQ(gui.popups, (std::vector<std::u16string>{u"#374939|First"})) << "an index naming no record is dropped";
    // Makes IsScreenShown(55) answer true, so "Second" has to wait although its icon is ready.
    gui.popupShown = true;
    features.Update();
    EXPECT_EQ(gui.popups.size(), 1u);
    gui.popupShown = false;
    features.Update();
    EXPECT_EQ(gui.popups.back(), u"#374939|Second");
    EXPECT_TRUE(features.GetAchievementPopupQueue().empty());
}

TEST_F(OnlineFeaturesTest, UpdatePumpsFirstAndEveryCallbackRunsInsideThePump)
{
    OnlineFeatures& features = Started();
    game.mode = 6;
    // The fake holds this function until the facade pumps it. The callback queues a screen, and
    // the same Update must push it, which works only if the pump runs before the screen queue is
    // handled.
    fake->Fire([&](IOnlineFrameworkListener&) {
        calls.push_back("callback");
        features.QueueScreen(39);
    });
    features.Update();
    EXPECT_EQ(calls, (std::vector<std::string>{"Pump", "callback", "PushScreen 39"}));
}

TEST_F(OnlineFeaturesTest, ServerStatusClosedShowsTheDialogOnce)
{
    OnlineFeatures& features = Started();
    // Adds a status reply under id 26 and an unrelated one under id 11. The second must be drained
    // too, without touching the closed state.
    auto status = [&](int32_t code, const char16_t* body) {
        features.GetPendingReplies().push_back({26, code, YDBase::YDString(body)});
        features.GetPendingReplies().push_back({11, 200, YDBase::YDString(u"offers")});
    };
    status(200, u"3");
    features.Update();
    EXPECT_FALSE(features.IsServerClosed());
    EXPECT_TRUE(features.GetPendingReplies().empty());

    status(503, u"");
    features.Update();
    EXPECT_TRUE(features.IsServerClosed());
    EXPECT_TRUE(gui.dialogs.empty()) << "a failed request is closed without a dialog";

    // The server already counts as closed from the 503, but no dialog has been shown yet, so the
    // first "0" still brings it up. The second "0" finds ShownServerClosed set, so there is one
    // dialog and one save.
    status(200, u"0");
    features.Update();
    status(200, u"0");
    features.Update();
    EXPECT_EQ(gui.dialogs, (std::vector<std::u16string>{u"#466416|#325483|GUI.DialogBoxClosed"}));
    EXPECT_TRUE(options.flags[u"ShownServerClosed"]);
    EXPECT_EQ(options.saves, 1);
}

// The same "0" body that closes the server when offline does not override a live connection: the
// closed flag stays false, while the dialog is still shown.
TEST_F(OnlineFeaturesTest, ServerStatusWhileConnectedLeavesItOpen)
{
    OnlineFeatures& features = Started();
    fake->Fire([](IOnlineFrameworkListener& l) { l.OnConnected(); });
    features.Update();
    ASSERT_TRUE(features.IsConnected());
    features.GetPendingReplies().push_back({26, 200, YDBase::YDString(u"0")});
    features.Update();
    EXPECT_FALSE(features.IsServerClosed());
    EXPECT_EQ(gui.dialogs.size(), 1u) << "the dialog still shows once";
}

TEST_F(OnlineFeaturesTest, ShutdownWaitsForTheCloseWithABound)
{
    {
        OnlineFeatures& features = Started();
        fake->Fire([](IOnlineFrameworkListener& l) { l.OnConnected(); });
        features.Update();
        calls.clear();
        features.Shutdown();
        // The pump after the disconnect request is what delivers the close, so the listener may be
        // removed only after it, and the framework is shut down last.
        EXPECT_EQ(calls, (std::vector<std::string>{"SetAchievementListener none", "Disconnect 5 Shutdown", "Pump",
                                                   "RemoveListener", "Shutdown"}));
        EXPECT_FALSE(features.IsConnected());
    }
    {
        OnlineFeatures& features = Started();
        // The close now never arrives, so the wait can end only by its time limit. Its sleeps go
        // to the fixture's sleep function, which moves the test clock forward without real
        // waiting.
        fake->answersDisconnect = false;
        fake->Fire([](IOnlineFrameworkListener& l) { l.OnConnected(); });
        features.Update();
        features.QueueScreen(39);
        const uint32_t before = g_onlineTestNow;
        features.Shutdown();
        EXPECT_GE(g_onlineTestNow - before, OnlineFeatures::kShutdownWaitMs);
        // The time is checked once per poll, so the wait may overrun its limit by at most one poll
        // interval.
        EXPECT_LE(g_onlineTestNow - before, OnlineFeatures::kShutdownWaitMs + OnlineFeatures::kShutdownPollMs);
        EXPECT_TRUE(features.IsShutDown());
        EXPECT_TRUE(features.GetScreenQueue().empty());
        EXPECT_EQ(fake->listener, nullptr);
        calls.clear();
        features.Shutdown();
        features.Update();
        EXPECT_TRUE(calls.empty()) << "a second shutdown does nothing";
    }
}

TEST_F(OnlineFeaturesTest, AttributesFollowTheConnection)
{
    OnlineFeatures& features = Started();
    SmartData::SmartObject& object = features.GetSmartObject();
    auto value = [&](const char16_t* name) {
        // A name that is missing or not a bool reads as false, since dynamic_cast turns a null or
        // a wrong type into null. The true results expected first show that the names exist, which
        // gives the later false results their meaning.
        SmartData::IAttribute* attribute = object.GetMember(object.MemberIdFromName(YDBase::YDString(name)));
        auto* flag = dynamic_cast<SmartData::BoolAttribute*>(attribute);
        return flag && flag->Value();
    };
    fake->Fire([](IOnlineFrameworkListener& l) {
        l.OnConnected();
        l.OnLoginSucceeded("");
        l.OnPersonasReceived(1, "Brann");
    });
    features.Update();
    EXPECT_TRUE(value(u"Connected"));
    EXPECT_TRUE(value(u"LoggedIn"));
    EXPECT_TRUE(value(u"HasLoggedIn"));
    fake->Fire([](IOnlineFrameworkListener& l) { l.OnConnectionLost(-3); });
    features.Update();
    EXPECT_FALSE(value(u"Connected"));
    EXPECT_FALSE(value(u"LoggedIn"));
    EXPECT_TRUE(value(u"HasLoggedIn")) << "once logged in stays so for the process";

    // The copy takes the URL table but not the framework, which has a single owner.
    OnlineFeatures copy(features);
    EXPECT_EQ(copy.GetFramework(), nullptr) << "the framework stays with the original";
    EXPECT_EQ(std::u16string(copy.GetURL(0).c_str()), std::u16string(features.GetURL(0).c_str()));
}

TEST_F(OnlineFeaturesTest, UploadsBeforeLoginAreRefusedAndTheScreenshotWriterReachesTheSameEntry)
{
    // Nothing is registered before a facade has started. The same check at the end shows that
    // Shutdown clears the pointer, so the screenshot writer cannot call into a facade that is
    // gone.
    EXPECT_EQ(YDFileAccess::GetScreenshotUploadServices(), nullptr);
    OnlineFeatures& features = Started();
    HttpRequest request;
    request.fileName = u"shot.jpg";
    request.body.assign(64, 7);
    EXPECT_EQ(features.QueueLockerUpload(request), -1);
    // The screenshot writer is given the facade's entry at start-up and loses it at shutdown.
    YDFileAccess::IScreenshotUploadServices* screenshots = YDFileAccess::GetScreenshotUploadServices();
    ASSERT_NE(screenshots, nullptr);
    EXPECT_EQ(screenshots->QueueRequest(request), -1);
    features.Shutdown();
    EXPECT_EQ(YDFileAccess::GetScreenshotUploadServices(), nullptr);
}
}

namespace
{
// A locker client that counts its uploads and steps, and tells when it is gone.
class CountingLockerClient final : public ILockerClient
{
public:
    // The counters belong to the fixture and are held by reference, so a test can still read them
    // after the facade has destroyed the client.
    CountingLockerClient(std::atomic<int32_t>& queued, std::atomic<int32_t>& steps, std::atomic<bool>& gone)
        : m_queued(queued), m_steps(steps), m_gone(gone)
    {
    }
    ~CountingLockerClient() override { m_gone = true; }
    // The flag is checked on entry and again before returning, so a client destroyed while another
    // thread is still inside the call is noticed as well as one destroyed earlier. The body size
    // must match the 16 bytes that Upload() makes.
    int32_t QueueUpload(HttpRequest request) override
    {
        // A call that began before the client was destroyed must also end before.
        EXPECT_FALSE(m_gone.load());
        EXPECT_EQ(request.body.size(), 16u);
        ++m_queued;
        EXPECT_FALSE(m_gone.load());
        return 1;
    }
    void Update() override { ++m_steps; }
    void CloseTransfer() override { m_closed = true; }
    bool Closed() const { return m_closed; }

private:
    std::atomic<int32_t>& m_queued;
    std::atomic<int32_t>& m_steps;
    std::atomic<bool>& m_gone;
    bool m_closed = false;
};

// Adds a counting locker client to the facade fixture. The base TearDown destroys the facade, and
// with it any client left, before these counters go away.
class OnlineLockerTest : public OnlineFeaturesTest
{
protected:
    OnlineFeatures& LoggedIn()
    {
        OnlineFeatures& features = Started();
        features.SetLockerClientFactory([this] {
            ++made;
            // A new client starts out alive. Without this reset, the one made after a logout would
            // fail its own checks on the first upload.
            gone = false;
            return std::make_unique<CountingLockerClient>(queued, steps, gone);
        });
        fake->Fire([](IOnlineFrameworkListener& l) {
            l.OnConnected();
            l.OnPersonasReceived(1, "Brann");
            l.OnLoginSucceeded("");
        });
        // The fired callbacks are delivered by this update's pump, so the account is not logged in
        // until it returns.
        features.Update();
        return features;
    }
    static HttpRequest Upload()
    {
        HttpRequest request;
        request.fileName = u"shot.jpg";
        request.body.assign(16, 3);
        return request;
    }
    std::atomic<int32_t> queued{0};
    std::atomic<int32_t> steps{0};
    std::atomic<bool> gone{false};
    int32_t made = 0;
};

TEST_F(OnlineLockerTest, TheClientTakesUploadsOnceLoggedInAndGoesAtLogoutAndShutdown)
{
    OnlineFeatures& features = LoggedIn();
    EXPECT_EQ(made, 1) << "made when the factory came, none more at the login";
    EXPECT_EQ(features.QueueLockerUpload(Upload()), 1);
    EXPECT_GE(steps.load(), 1) << "stepped each frame while the services are ready";
    features.Logout();
    // No Update comes between Logout and this check: the client must be destroyed within the call
    // itself, not on a later frame.
    EXPECT_TRUE(gone.load());
    EXPECT_FALSE(features.HasLockerClient());
    EXPECT_EQ(features.QueueLockerUpload(Upload()), -1);

    fake->Fire([](IOnlineFrameworkListener& l) { l.OnLoginSucceeded(""); });
    features.Update();
    EXPECT_EQ(made, 2) << "a login makes one again";
    features.Shutdown();
    EXPECT_TRUE(gone.load());
    // Two uploads were tried, but the one after the logout was refused by the facade and never
    // reached a client.
    EXPECT_EQ(queued.load(), 1);
}

TEST_F(OnlineLockerTest, UploadsQueuedFromThreeThreadsWhileTheAccountLogsOutNeverReachAGoneClient)
{
    OnlineFeatures& features = LoggedIn();
    // The logout runs only after each of the three writers has finished its first upload, and the
    // writers keep going until it returns. So at least three uploads reach the client, and later
    // ones may be answered 1 or -1 depending on which side of the logout they fall.
    OnlineTest::QueueFromThreeThreads(
        features, [](int32_t, int32_t) { return Upload(); }, [&] { features.Logout(); },
        [](int32_t answer) { EXPECT_TRUE(answer == 1 || answer == -1) << answer; });
    EXPECT_TRUE(gone.load());
    EXPECT_GE(queued.load(), 3);
    EXPECT_EQ(features.QueueLockerUpload(Upload()), -1);
}
}

namespace
{
class RecordingAddIns final : public Ydrin::IAddInsManager
{
public:
    int32_t applied = 0;
    void ApplyList() override { ++applied; }
};

TEST_F(OnlineFeaturesTest, AfterALogoutTheAddInsAreAppliedAgainOnceTheMenusAreUp)
{
    RecordingAddIns addIns;
    // Declared after addIns, so it is destroyed first and the recorder outlives its registration.
    QmTest::ScopedAppService<Ydrin::IAddInsManager> addInsService{&Ydrin::AppServices::addIns, &addIns};
    OnlineFeatures& features = Started();
    features.SetHoldConnectingScreen(true);
    features.RefreshContentAfterLogout();
    game.mode = 0;
    features.Update();
    EXPECT_EQ(addIns.applied, 0) << "not while a game runs";
    game.mode = 8;
    // The second update proves that the pending refresh is used up: the list is applied once and
    // the game resumed once, not on every frame in the menus.
    features.Update();
    features.Update();
    EXPECT_EQ(addIns.applied, 1);
    EXPECT_FALSE(features.IsContentRefreshPending());
    EXPECT_FALSE(features.IsHoldingConnectingScreen());
    EXPECT_EQ(game.resumes, 1);
}

// What the facade asks of the download-manager client, in order.
class RecordingDownloadManager final : public IDownloadManagerClient
{
public:
    // Writes into the caller's list, because the facade destroys this object at shutdown and the
    // record has to remain readable afterwards.
    explicit RecordingDownloadManager(std::vector<std::string>& calls) : m_calls(calls) {}
    ~RecordingDownloadManager() override { m_calls.push_back("destroyed"); }
    bool Initialize(bool autoDownloadOffers, bool installAtMainMenu, bool installPromptInGame) override
    {
        // Writes the three flags as digits in parameter order, so false, true, true becomes
        // "Initialize 011".
        m_calls.push_back(std::string("Initialize ") + (autoDownloadOffers ? "1" : "0") + (installAtMainMenu ? "1" : "0") +
                          (installPromptInGame ? "1" : "0"));
        return true;
    }
    void Update() override { m_calls.push_back("Update"); }
    void Shutdown() override { m_calls.push_back("Shutdown"); }
    void RequestOfferQuery() override { m_calls.push_back("RequestOfferQuery"); }
    // Answers the opposite of what the facade says without a client, so a test can tell whether
    // the question was passed on.
    bool IsContentInstallIdle() const override { return false; }

private:
    std::vector<std::string>& m_calls;
};

TEST_F(OnlineFeaturesTest, TheDownloadManagerClientLivesFromStartToShutdownAndAnswersThroughTheFacade)
{
    // The recorder keeps a reference to this local list, so Shutdown must run inside the test.
    // Left to TearDown, the client would write to a list that no longer exists.
    std::vector<std::string> client;
    options.flags[u"AutoDownloadOffers"] = false;
    options.flags[u"InstallPromptInGame"] = true;
    OnlineFeatures& features = Make();
    const Ydrin::IOnlineFeatures& seam = features;
    EXPECT_TRUE(seam.IsContentInstallIdle()) << "without a client nothing installs";
    // The factory is set before Start because the client is made and initialized there.
    // AutoDownloadOffers gives the first digit and InstallPromptInGame the last. The test sets no
    // option for the middle one and expects 1.
    features.SetDownloadManagerFactory([&client] { return std::make_unique<RecordingDownloadManager>(client); });
    features.Start(YDBase::YDString(u"en-us"));
    features.Update();
    static_cast<Ydrin::IOnlineFeatures&>(features).RequestOfferQuery();
    EXPECT_FALSE(seam.IsContentInstallIdle());
    features.Shutdown();
    EXPECT_EQ(client, (std::vector<std::string>{"Initialize 011", "Update", "RequestOfferQuery", "Shutdown", "destroyed"}));
    EXPECT_EQ(features.GetDownloadManager(), nullptr);
    EXPECT_TRUE(seam.IsContentInstallIdle());
}
}
