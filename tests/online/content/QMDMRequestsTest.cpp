// The download-manager client's requests and installs over a started content manager, the add-in
// screens' receiver under the game GUI system and, where messages must leave, a connection to the
// loopback stand-in of the service. The service's reports are fed to the client as the bytes the
// connection delivers: progress and status reach the downloading list, installs at the main menu
// go one at a time under the resource manager's hold count, the restart through the updater
// carries the request numbers, retries wait for a queue that can drain, and a failed offer query
// is asked again on the test clock.

#include "tests/support/ScreenHarness.h"

#include "client/GameLayerServices.h"
#include "gui/framework/GUIMessages.h"
#include "gui/screens/GUIPopupLayer.h"
#include "online/content/AddInsManager.h"
#include "online/content/ContentManager.h"
#include "online/content/OfferManager.h"
#include "online/content/QMDMClient.h"
#include "online/features/HttpManager.h"
#include "online/features/WebRequest.h"
#include "platform/win32/Registry.h"
#include "resources/manager/ResourceManager.h"
#include "tests/online/content/ContentLayersSupport.h"
#include "tests/online/peers/LoopbackPeers.h"
#include "tests/online/peers/QmdmStandIn.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace QMDMRequestsTestLocal
{
using ContentTest::Narrow;
using YDBase::YDString;
namespace Screen = GUI::ScreenId;

// The time the client reads through RequestsTestTick. It stands still until a test adds to it, so
// retry delays depend on the test's own steps and not on how fast the machine runs. The fixture's
// constructor puts it back to 1000, so a test that moved it does not hand its time to the next
// one.
uint32_t g_requestsNow = 1000;
uint32_t RequestsTestTick()
{
    return g_requestsNow;
}

// Joins a real ContentManager and a real QMDMClient through lambdas over this fixture's members.
// Where the game would act (refresh, restart, offer query, telemetry) the lambda counts or records
// the call, and a test reads the member afterwards. The lambdas hold `this`, so the client and the
// content manager must not outlive the members they reach.
class QMDMRequests : public ScreenTest::ScreenHarness
{
protected:
    // The two folder variables are set before the content manager starts, so whatever reads them
    // from then on gets a path under the scratch folder. The clock is in place before the client
    // is built.
    QMDMRequests() : ScreenHarness({"PopupLayer"})
    {
        ::setenv("XDG_CONFIG_HOME", (folder.Path() + "/config").c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", (folder.Path() + "/Documents").c_str(), 1);
        Client::SetTickClock(&RequestsTestTick);
        g_requestsNow = 1000;
        ContentManager::Sources sources;
        sources.addIns = [this] { return &addIns; };
        sources.offers = [this] { return &offers; };
        sources.promptAllowed = [] { return true; };
        content = std::make_unique<ContentManager>(std::move(sources));
        content->Start();
        QMDMClient::Links links;
        links.content = [this] { return content.get(); };
        links.addIns = [this] { return &addIns; };
        links.offerManager = [this] { return &offers; };
        // Read through `this` at the time of the call: a test that changes `mode` is seen by the
        // client in its next frame, without any other notice.
        links.gameMode = [this] { return mode; };
        // Takes the place of reading the content folders. Records a test put in `installing` move
        // to the installed list, and the clear keeps a second refresh from listing them twice.
        links.refreshContent = [this] {
            ++refreshes;
            addIns.GetInstalledAddIns().insert(addIns.GetInstalledAddIns().end(), installing.begin(), installing.end());
            installing.clear();
        };
        links.restartWithUpdater = [this](const std::vector<int32_t>& requests) { restarts.push_back(requests); };
        links.restarting = [this] { return restarting; };
        // Answering true reports the query as queued, yet nothing is sent. The reply has to come
        // from the test through HandleReplies.
        links.queueOfferQuery = [this] {
            ++offerQueries;
            return true;
        };
        // The id packs four characters, the highest byte first: 0x50434943 unpacks to "PCIC", and
        // with the text "qm_new" the entry becomes "PCIC qm_new". The first argument is dropped.
        links.telemetry = [this](uint32_t, uint32_t id, const YDString& text) {
            const char code[] = {char(id >> 24), char(id >> 16), char(id >> 8), char(id), 0};
            telemetry.push_back(std::string(code) + " " + Narrow(text));
        };
        client = std::make_unique<QMDMClient>(std::move(links));
        // The resource manager is one instance for the whole process, so a hold count left by
        // another test would shift every count checked here. The destructor sets it to 0 again for
        // the same reason.
        YDResMan::ResourceManager::Instance().SetSuspendCount(0);
    }
    // The client goes first because its links reach into the content manager, the add-ins and the
    // offers. The clock is given back last, once nothing of the fixture is left to ask for the
    // time.
    ~QMDMRequests() override
    {
        client.reset();
        content->Shutdown();
        offers.UnmountAll();
        YDResMan::ResourceManager::Instance().SetSuspendCount(0);
        Client::SetTickClock(nullptr);
        ::unsetenv("XDG_DOCUMENTS_DIR");
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // The factory table is shared by the process, so it is filled once before the suite's first
    // test, and the null factory takes the entry out again after the last.
    static void SetUpTestSuite()
    {
        GUI::RegisterScreenFactory(Screen::PopupLayer, []() -> GUI::GUIScene* { return new GUI::GUIPopupLayer(); });
    }
    static void TearDownTestSuite() { GUI::RegisterScreenFactory(Screen::PopupLayer, nullptr); }

    // The service's bytes as the control connection delivers them.
    void Feed(std::unique_ptr<QMDMBuffer> frame)
    {
        // A fatal assertion in a helper leaves only the helper, and the calling test runs on. A
        // test that feeds frames in a long loop therefore has to ask HasFatalFailure itself.
        ASSERT_TRUE(frame);
        ASSERT_TRUE(client->ReceiveBytes(frame->Data(), frame->Size()));
    }
    // Every request of these tests has the parent "parent" and the version "1".
    static void Name(QMDM::RequestContent& message, int32_t request, const char16_t* contentId)
    {
        message.requestId = request;
        message.parentContentId = YDString(u"parent");
        message.contentId = YDString(contentId);
        message.version = YDString(u"1");
    }
    void Status(int32_t request, const char16_t* contentId, int8_t status)
    {
        QMDM::StatusChangedMessage message;
        Name(message, request, contentId);
        message.status = status;
        Feed(QMDM::BuildStatusChanged(message));
    }
    void Progress(int32_t request, const char16_t* contentId, int32_t done, int32_t total)
    {
        QMDM::ProgressMessage message;
        Name(message, request, contentId);
        message.done = done;
        message.total = total;
        Feed(QMDM::BuildProgress(message));
    }
    // Hands the offers document straight to the client, with no HTTP reply involved. The one
    // content it names, "qm_offer_item", is from then on treated as an offer, while ids such as
    // "qm_new" go to the downloading list.
    void KnowOffers()
    {
        ASSERT_TRUE(client->ParseOfferXmlQueryResponse(
            YDString(u"<QMDMOffers><QMDMOffer><ParentContentID>parent</ParentContentID><ContentID>qm_offer_item</ContentID>"
                     u"</QMDMOffer></QMDMOffers>")));
    }
    // Connected to the stand-in, ready and with the offers known: queued messages go one a frame.
    void Connect()
    {
        ASSERT_TRUE(Win32::RegistrySetDword(Win32::RegistryRoot::LocalMachine, u"SOFTWARE\\Kadrith\\Quellmoor",
                                            u"QMUGameTCPPort", standIn.ControlPort()));
        ASSERT_TRUE(Win32::RegistrySetDword(Win32::RegistryRoot::LocalMachine, u"SOFTWARE\\Kadrith\\Quellmoor",
                                            u"QMUGameUDPPort", TestPeers::FreeLoopbackPort(SOCK_DGRAM)));
        standIn.Listen();
        ASSERT_TRUE(client->Initialize(true, true, true));
        client->Update();
        ASSERT_EQ(client->GetState(), QMDMClient::Connected);
        Feed(QMDM::BuildReady());
        KnowOffers();
        Drain();
        // Checking the list request also moves `sentSoFar` past it. The tests that connect can
        // then compare from their own first message on.
        std::vector<std::unique_ptr<QMDMBuffer>> listed;
        listed.push_back(QMDM::BuildStatusListRequest());
        ASSERT_TRUE(SentNext(listed)) << "Ready asks for the service's requests";
    }
    // One frame at least, then frames until the queue is empty.
    void Drain()
    {
        // The first frame runs even with an empty queue, because a frame can queue a message
        // itself: an install is found only when Update sees the main menu. The limit of 20 further
        // frames ends the loop where the queue cannot drain, as without a connection.
        client->Update();
        for (int32_t i = 0; i < 20 && client->GetQueuedCount() > 0; ++i)
            client->Update();
    }
    // Waits for the bytes of these frames after those already seen; true when they came next.
    bool SentNext(const std::vector<std::unique_ptr<QMDMBuffer>>& frames)
    {
        // TCP delivers a stream without frame borders, so the expected frames are joined in order
        // and compared as one run of bytes.
        std::string expected;
        for (const auto& frame : frames)
            expected.append(reinterpret_cast<const char*>(frame->Data()), frame->Size());
        // The connection opens with the Configure frame. Its bytes are skipped by their size and
        // not compared, and `sentSoFar` counts from behind it.
        const size_t configure = QMDM::BuildConfigure(client->GetUserFolder())->Size();
        standIn.WaitForBytes(0, configure + sentSoFar + expected.size());
        const std::string received = standIn.Received(0).substr(configure + sentSoFar);
        // Counts all that was received, not just what was expected. A surplus frame makes this
        // call false but does not disturb the next one; a frame that arrives after the wait shows
        // up in front of the next call's frames.
        sentSoFar += received.size();
        return received == expected;
    }
    // The text of the box the GUI system holds, which is then closed; "" when none waits.
    std::string TakeDialog()
    {
        // A box may still be waiting or already be on the screen. Showing it puts its text in the
        // popup layer, where it can be read, and the closing message then frees the GUI system, so
        // the same box is not found by a second call.
        if (!game->IsDialogPending() && !game->IsDialogShowing())
            return "";
        game->DisplayPendingDialogBox();
        const std::string text = Narrow(ScreenOf<GUI::GUIPopupLayer>(Screen::PopupLayer).GetText());
        Messages::Send(GUI::DialogBoxClosedMessage(), game.get());
        return text;
    }
    // Finds the entry by request number, null when the list has none. Tests ask again after each
    // report and keep no pointer, since a report can take the entry off the list.
    PRCDownloadingContent* Downloading(int32_t request)
    {
        for (int32_t i = 0; i < content->GetDownloadingCount(); ++i)
            if (content->GetDownloadingEntry(i)->QMDMRequestId.Value() == request)
                return content->GetDownloadingEntry(i);
        return nullptr;
    }

    QmTest::ScratchFolder folder;
    QmTest::LogCapture log;
    TestPeers::QmdmStandIn standIn;
    AddInsManager addIns;
    OfferManager offers;
    std::unique_ptr<ContentManager> content;
    std::unique_ptr<QMDMClient> client;
    // The starting value holds installs back; they go only once a test sets kMainMenuMode.
    int32_t mode = 0;
    int32_t refreshes = 0;
    bool restarting = false;
    int32_t offerQueries = 0;
    // Bytes behind the Configure frame that SentNext has already looked at.
    size_t sentSoFar = 0;
    // What the next refresh will list as installed, as if it had been found in the folders.
    std::vector<AddInRecord> installing;
    // One entry per restart, each with the request numbers handed over; an entry may be empty.
    std::vector<std::vector<int32_t>> restarts;
    std::vector<std::string> telemetry;
};

TEST(QMDMProgress, PercentIsDoneOverTotalWithinTheScale)
{
    const struct
    {
        // A total of 0 or below gives 0, a negative `done` gives 0, and 150 of 100 stops at 100. 1
        // of 3 is cut to 33. INT_MAX of 1 checks the width of the sum: INT_MAX times 100 does not
        // fit 32 bits, and the result must still be 100.
        int32_t done, total, percent;
    } cases[] = {{0, 0, 0},     {5, 0, 0},          {50, 100, 50},   {99, 100, 99},  {100, 100, 100},
                 {150, 100, 100}, {-5, 100, 0},     {INT_MAX, 1, 100}, {1, -1, 0},   {1, 3, 33}};
    for (const auto& c : cases)
        EXPECT_EQ(QMDMClient::ProgressPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

TEST_F(QMDMRequests, ADownloadTheServiceStartedShowsItsProgressAndStatusesAndItsInstallIsListed)
{
    KnowOffers();
    // No status came before this report. The progress alone has to make the downloading entry,
    // with status 3 and 10 percent.
    Progress(4, u"qm_new", 10, 100);
    ASSERT_NE(Downloading(4), nullptr);
    EXPECT_EQ(Downloading(4)->Status.Value(), 3);
    EXPECT_EQ(Downloading(4)->DownloadPercent.Value(), 10);
    Progress(4, u"qm_new", 0, 0);
    EXPECT_EQ(Downloading(4)->DownloadPercent.Value(), 0) << "a total of 0 shows nothing done";
    // Reaching the total turns the shown status from 3 to 2, but the client keeps its download
    // until a status report drops it.
    Progress(4, u"qm_new", 100, 100);
    EXPECT_EQ(Downloading(4)->Status.Value(), 2);
    ASSERT_EQ(client->GetDownloads().size(), 1u);

    // Unknown to the client: the report makes its request entry.
    Status(4, u"qm_new", 12);
    ASSERT_EQ(client->GetRequests().size(), 1u);
    EXPECT_EQ(client->GetRequests()[0].status, 12);
    EXPECT_TRUE(client->GetDownloads().empty()) << "status 12 drops the download";
    EXPECT_EQ(Downloading(4)->DownloadPercent.Value(), 100);

    // The install finishes: the hold is let go, the content refreshed and the add-in listed.
    AddInRecord record;
    record.uid = YDString(u"qm_new");
    record.title = YDString(u"New");
    record.meetsRequirements = true;
    // Must be in place before status 5 is fed, since the client calls the refresh link while it
    // handles that report.
    installing.push_back(record);
    // The client sent no install in this test and so took no hold. The count is set to 1 by hand
    // to give status 5 something to release.
    YDResMan::ResourceManager::Instance().SetSuspendCount(1);
    Status(4, u"qm_new", 5);
    EXPECT_EQ(telemetry, std::vector<std::string>{"PCIC qm_new"});
    EXPECT_EQ(YDResMan::ResourceManager::Instance().GetSuspendCount(), 0);
    EXPECT_EQ(refreshes, 1);
    ASSERT_EQ(content->GetInstalledCount(), 1);
    EXPECT_EQ(Narrow(content->GetInstalledEntry(0)->Name.Value()), "New");
    EXPECT_EQ(Downloading(4), nullptr);
    // The same status again changes nothing.
    Status(4, u"qm_new", 5);
    EXPECT_EQ(telemetry.size(), 1u);
    EXPECT_EQ(YDResMan::ResourceManager::Instance().GetSuspendCount(), 0) << "the hold count stays at 0";
}

TEST_F(QMDMRequests, AnInstallFinishedWhileTheGameRestartsReadsNoFoldersAgain)
{
    KnowOffers();
    Status(8, u"qm_late", 12);
    YDResMan::ResourceManager::Instance().SetSuspendCount(1);
    // Set between the two reports: the client asks the link when the install ends. The telemetry
    // and the release of the hold still happen, and only the refresh is left out.
    restarting = true;
    Status(8, u"qm_late", 5);
    EXPECT_EQ(telemetry, std::vector<std::string>{"PCIC qm_late"});
    EXPECT_EQ(YDResMan::ResourceManager::Instance().GetSuspendCount(), 0);
    EXPECT_EQ(refreshes, 0);
}

TEST_F(QMDMRequests, OfferContentMarksTheOffersChangedInsteadOfShowingADownload)
{
    KnowOffers();
    // The id is the one KnowOffers lists. Neither the progress nor status 12 may add a downloading
    // entry for it, while the finished install still refreshes the content as for an add-in.
    Progress(6, u"qm_offer_item", 10, 100);
    EXPECT_EQ(content->GetDownloadingCount(), 0);
    Status(6, u"qm_offer_item", 12);
    EXPECT_EQ(content->GetDownloadingCount(), 0);
    Status(6, u"qm_offer_item", 5);
    EXPECT_TRUE(offers.AreOffersChanged());
    EXPECT_EQ(refreshes, 1);
}

TEST_F(QMDMRequests, RemovedCausesStatusEightAndTheListCapsDecideWhatStays)
{
    KnowOffers();
    for (int8_t cause : {0, 1, 2, 3, 4, 5, 6})
    {
        // Reports progress anew for each cause, so there is an entry to remove whatever the pass
        // before did with it.
        Progress(9, u"qm_gone", 5, 10);
        Feed(QMDM::BuildRemoved({9, cause}));
        // Causes 1, 4 and 6 leave the download in the client and on the list; 0, 2, 3 and 5 take
        // it out of both.
        const bool kept = cause == 1 || cause == 4 || cause == 6;
        EXPECT_EQ(client->GetDownloads().size(), kept ? 1u : 0u) << int(cause);
        EXPECT_EQ(Downloading(9) != nullptr, kept) << int(cause);
        // Cause 0 clears what 1, 4 or 6 left standing, so the next pass starts with empty lists.
        Feed(QMDM::BuildRemoved({9, 0}));
        content->ResetDirtyFlags();
    }
    Status(9, u"qm_gone", 10);
    ASSERT_EQ(client->GetRequests().size(), 1u);
    Status(9, u"qm_gone", 8);
    EXPECT_TRUE(client->GetRequests().empty()) << "the service forgot the request";
    EXPECT_EQ(Downloading(9), nullptr);

    // Status 8 has emptied the list, so the reports fill it from nothing. With room for 4096
    // entries, the numbers 0 to 4095 are kept and 4096 to 4098 are turned away, with one log line
    // for the three of them.
    for (int32_t i = 0; i < int32_t(QMDMClient::kMaxListEntries) + 3; ++i)
    {
        QMDM::StatusChangedMessage message;
        message.requestId = i;
        message.contentId = YDString::Formatted(u"item%d", i);
        message.status = 1;
        Feed(QMDM::BuildStatusChanged(message));
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(client->GetRequests().size(), QMDMClient::kMaxListEntries);
    const std::vector<std::string> lines = log.Lines("QM Download Manager (QMDM)");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "The service reports more than 4096 requests; the rest is ignored"), 1);
}

TEST_F(QMDMRequests, AtTheMainMenuRequestsAreAcknowledgedOnceAndInstalledOneAtATime)
{
    Connect();
    // Both requests ask for an Acknowledge, but only the one for request 1 may leave. Request 2
    // has its turn when request 1 has moved on to status 12.
    Status(1, u"qm_a", 4);
    Status(2, u"qm_b", 4);
    Drain();
    std::vector<std::unique_ptr<QMDMBuffer>> expected;
    expected.push_back(QMDM::BuildAcknowledge(1));
    EXPECT_TRUE(SentNext(expected)) << "one Acknowledge outstanding";
    // Status 4 reported a second time must not be acknowledged again. SentNext compares all new
    // bytes, so a second Acknowledge for 1 would make the next check fail.
    Status(1, u"qm_a", 4);
    Status(1, u"qm_a", 12);
    Drain();
    expected.clear();
    expected.push_back(QMDM::BuildAcknowledge(2));
    EXPECT_TRUE(SentNext(expected));
    Status(2, u"qm_b", 4);
    Status(2, u"qm_b", 12);

    // The main menu: the first install holds the folder watch, the second waits for its end.
    mode = QMDMClient::kMainMenuMode;
    Drain();
    expected.clear();
    expected.push_back(QMDM::BuildInstall(1));
    EXPECT_TRUE(SentNext(expected));
    EXPECT_EQ(YDResMan::ResourceManager::Instance().GetSuspendCount(), 1);
    EXPECT_FALSE(client->IsContentInstallIdle());
    // The end of the first install lets the hold go and frees the turn; the frames that follow
    // send the install of request 2.
    Status(1, u"qm_a", 5);
    EXPECT_EQ(YDResMan::ResourceManager::Instance().GetSuspendCount(), 0);
    EXPECT_TRUE(client->IsContentInstallIdle());
    Drain();
    expected.clear();
    expected.push_back(QMDM::BuildInstall(2));
    EXPECT_TRUE(SentNext(expected));
}

TEST_F(QMDMRequests, TheRestartNamesTheRequestsWaitingForTheirInstall)
{
    KnowOffers();
    // With no request waiting the restart still goes through, carrying an empty list.
    client->RestartForInstall();
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_TRUE(restarts[0].empty());
    Status(17, u"qm_a", 12);
    // Status 10 is not waiting for an install, so 18 is missing from the list, and the others keep
    // the order in which they were reported.
    Status(18, u"qm_b", 10);
    Status(23, u"qm_c", 12);
    // Through the add-in screens' install message.
    content->SetDownloads(client.get());
    InstallContentMessage installNow;
    installNow.installNow = true;
    Messages::Send(installNow, content->GetScreenMessages());
    ASSERT_EQ(restarts.size(), 2u);
    EXPECT_EQ(restarts[1], (std::vector<int32_t>{17, 23}));
}

TEST_F(QMDMRequests, RetriesWaitForAQueueThatDrainsAndASecondFailureOffersHelp)
{
    KnowOffers();
    Status(3, u"qm_a", 1);
    Status(3, u"qm_a", 10);
    EXPECT_EQ(TakeDialog(), "") << "a first failure offers no help";
    // Without a connection the retry tells the player and changes nothing: the request stays at
    // status 10 and no message is queued for later.
    client->RetryDownload(3);
    EXPECT_EQ(TakeDialog(), "Message 400815") << "not connected";
    EXPECT_EQ(client->GetRequests()[0].status, 10);
    EXPECT_EQ(client->GetQueuedCount(), 0u);

    // The service lists its requests again once connected.
    Connect();
    Status(3, u"qm_a", 10);
    ASSERT_NE(Downloading(3), nullptr);
    // The list shows status 3 at once, before the service has answered or the message has even
    // left the queue.
    client->RetryDownload(3);
    EXPECT_EQ(Downloading(3)->Status.Value(), 3) << "shown as downloading again";
    Drain();
    std::vector<std::unique_ptr<QMDMBuffer>> expected;
    expected.push_back(QMDM::BuildRetry(3));
    EXPECT_TRUE(SentNext(expected));
    client->RetryInstall(3);
    EXPECT_EQ(client->GetQueuedCount(), 0u) << "status 3 takes no install retry";
    Status(3, u"qm_a", 10);
    EXPECT_EQ(TakeDialog(), "Message 398468") << "the second failure offers technical help";
}

TEST_F(QMDMRequests, AFailedOfferQueryIsAskedAgainOnceAMinuteAtMostFiveTimes)
{
    Connect();
    client->RequestOfferQuery();
    client->Update();
    EXPECT_EQ(offerQueries, 1);
    EXPECT_FALSE(client->IsOfferQueryPending());
    // Status 200 with a page that lists no offers is a failed query. The reply is taken out of the
    // vector all the same, but the offers count as unknown, although Connect had made them known.
    std::vector<HttpResponse> replies(1);
    replies[0].kind = WebRequest::kOffersList;
    replies[0].status = 200;
    replies[0].body = YDString(u"<html>down for maintenance</html>");
    client->HandleReplies(replies);
    EXPECT_TRUE(replies.empty());
    EXPECT_FALSE(client->IsOffersKnown());
    client->RetryDownload(1);
    EXPECT_EQ(TakeDialog(), "Message 400815") << "the offers are unknown: nothing would leave";
    // Each round brings the clock to one millisecond short of the retry time and then onto it.
    // With five retries the count after rounds 2 to 8 is 2, 3, 4, 5, 6, 6, 6.
    for (int32_t attempt = 2; attempt <= 8; ++attempt)
    {
        g_requestsNow += QMDMClient::kOfferQueryRetryMilliseconds - 1;
        client->Update();
        g_requestsNow += 1;
        client->Update();
        EXPECT_EQ(offerQueries, std::min(attempt, 1 + QMDMClient::kOfferQueryRetries)) << attempt;
        // A reply without a body fails the query again, which is what the next retry waits for.
        // Once the retries are used up, further failures ask nothing.
        std::vector<HttpResponse> again(1);
        again[0].kind = WebRequest::kOffersList;
        client->HandleReplies(again);
    }

    // A reply that lists offers, whatever its HTTP status: each is requested, and the requests go.
    std::vector<HttpResponse> listed(2);
    listed[0].kind = WebRequest::kNewsletter;
    listed[1].kind = WebRequest::kOffersList;
    listed[1].status = 500;
    listed[1].body = YDString(u"<QMDMOffers><QMDMOffer><ParentContentID>p</ParentContentID><ContentID>qm_x</ContentID>"
                              u"<Version>2</Version><QMDMP>q</QMDMP></QMDMOffer></QMDMOffers>");
    client->HandleReplies(listed);
    ASSERT_EQ(listed.size(), 1u) << "other kinds stay for their owners";
    EXPECT_TRUE(client->IsOffersKnown());
    ASSERT_EQ(client->GetRequests().size(), 1u);
    EXPECT_EQ(client->GetRequests()[0].requestId, -1) << "until the service names it";
    Drain();
    // The offer's four fields have to come back in the frame as the XML gave them, QMDMP included.
    QMDM::QueueDownloadMessage download;
    download.parentContentId = YDString(u"p");
    download.contentId = YDString(u"qm_x");
    download.version = YDString(u"2");
    download.qmdmp = YDString(u"q");
    std::vector<std::unique_ptr<QMDMBuffer>> expected;
    expected.push_back(QMDM::BuildQueueDownload(download));
    EXPECT_TRUE(SentNext(expected));
    // The service's number is new to the client. The entry with -1 is found by parent, content and
    // version and takes 41 as its number.
    QMDM::StatusChangedMessage named;
    named.requestId = 41;
    named.parentContentId = download.parentContentId;
    named.contentId = download.contentId;
    named.version = download.version;
    named.status = 3;
    Feed(QMDM::BuildStatusChanged(named));
    EXPECT_EQ(client->GetRequests()[0].requestId, 41);
}
}
