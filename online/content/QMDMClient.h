#pragma once
// QMDMClient: the game's side of the link to the download-manager service "QMUpdaterSvc", which
// downloads and installs add-in content beside the game. The client starts the service when it
// is not running (a task on the network thread, so that the frame never waits for the service
// control manager), waits for the service's heartbeat datagram, connects to its control server
// on 127.0.0.1, tells it the player's user folder (Configure), then receives and sends the
// messages of QMDMProtocol.h once per frame. A lost connection is connected again in the next
// frame; after more than 20 losses or more than 20 failed connects the client gives up until
// it is shut down and initialised again.
//
// The ports are the local machine's values QMUGameTCPPort and QMUGameUDPPort of
// "SOFTWARE\Kadrith\Quellmoor" (8000 and 8001 without them), read at each Initialize.
//
// The peer is whatever local process listens on the control port: it is not checked. What it
// sends only selects among the client's own entries; nothing of it becomes a path or a command.
// The heartbeat socket is bound to 127.0.0.1 and takes datagrams from 127.0.0.1 only.
//
// Everything runs on the update thread except the service start, which reads nothing of the
// client.

#include "base/text/YDString.h"
#include "online/content/PRCGUIShared.h"
#include "online/content/QMDMProtocol.h"
#include "online/features/DownloadManagerClient.h"
#include "platform/sockets/Sockets.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class AddInsManager;
class ContentManager;
class IOfferManager;
class OfferManager;

// The client's requests and installs (QMDMRequests.cpp): what the service reports of each request
// reaches the content manager's downloading list; requests in status 12 are installed at the main
// menu one at a time (the resource manager's hold count stops its folder watch meanwhile) or by
// the restart through the updater; failed ones may be retried from the add-in screens. The
// request and download lists take at most kMaxListEntries entries each: a peer that reports more
// is logged and the rest ignored.
class QMDMClient final : public IDownloadManagerClient, public IContentDownloads
{
public:
    // What the client reaches of the other content owners; each may be empty.
    struct Links
    {
        // The offer manager while the facade holds one (its offers' uids are not asked for again).
        std::function<IOfferManager*()> offers;
        // The content manager's downloading entries are emptied and the change announced.
        std::function<void()> clearDownloadingContent;
        // The content manager (its lists, its install prompt and the add-in screens' receiver),
        // the add-ins manager and the concrete offer manager, each while it exists.
        std::function<ContentManager*()> content;
        std::function<AddInsManager*()> addIns;
        std::function<OfferManager*()> offerManager;
        // The client application's game mode; -1 without one (8 is the main menu).
        std::function<int32_t()> gameMode;
        // The content refresh after an install (the add-ins list and the offers read again).
        std::function<void()> refreshContent;
        // The game ends and the updater starts with these request numbers.
        std::function<void(const std::vector<int32_t>&)> restartWithUpdater;
        // Whether the program is ending or restarting already (no rescan then).
        std::function<bool()> restarting;
        // The offer query (the web service's URL entry 6) is queued; false when it cannot be.
        std::function<bool()> queueOfferQuery;
        // A telemetry event: group, id, text.
        std::function<void(uint32_t, uint32_t, const YDBase::YDString&)> telemetry;
    };

    // One download the service reported progress for.
    struct Download
    {
        bool offerContent = false;
        int32_t requestId = 0;
        YDBase::YDString parentContentId;
        YDBase::YDString contentId;
        YDBase::YDString version;
        // In arrival order; the third is the amount done, the fourth the total.
        int32_t progress[4] = {};
    };
    // One request the client made or the service reported.
    struct Request
    {
        int32_t requestId = -1;
        YDBase::YDString parentContentId;
        YDBase::YDString contentId;
        YDBase::YDString version;
        int32_t status = 0;
    };

    static constexpr size_t kMaxListEntries = 4096;
    // After a failed offer query it is asked again at most this often, this many times.
    static constexpr uint32_t kOfferQueryRetryMilliseconds = 60000;
    static constexpr int32_t kOfferQueryRetries = 5;
    static constexpr int32_t kMainMenuMode = 8;
    // Talk-table texts: the service cannot be reached for a retry; an add-in needs a newer game.
    static constexpr uint32_t kCannotRetryText = 400815;
    static constexpr uint32_t kNewerGameText = 406929;

    enum State : int32_t
    {
        Offline = 0,
        NotStarted = 1,
        WaitingForHeartBeat = 2,
        ReadyToConnect = 3,
        Connected = 4,
    };

    static constexpr uint16_t kDefaultTcpPort = 8000;
    static constexpr uint16_t kDefaultUdpPort = 8001;
    // More losses, or more failed connects, than this and the client gives up.
    static constexpr int32_t kGiveUpCount = 20;
    static constexpr uint32_t kReceiveChunk = 256;
    static constexpr int32_t kHeartBeatLength = 10;

    explicit QMDMClient(Links links = {});
    ~QMDMClient() override;
    QMDMClient(const QMDMClient&) = delete;
    QMDMClient& operator=(const QMDMClient&) = delete;

    // --- IDownloadManagerClient --------------------------------------------------------------
    bool Initialize(bool autoDownloadOffers, bool installAtMainMenu, bool installPromptInGame) override;
    void SetOptions(bool autoDownloadOffers, bool installPromptInGame) override;
    void Update() override;
    void Shutdown() override;
    void RequestOfferQuery() override;
    bool IsContentInstallIdle() const override { return !m_contentInstallRunning; }
    // The offer query's replies, from the last to the first.
    void HandleReplies(std::vector<HttpResponse>& replies) override;

    // --- IContentDownloads (the add-in screens) -------------------------------------------------
    void RestartForInstall() override;
    void RetryDownload(int32_t requestId) override;
    void RetryInstall(int32_t requestId) override;

    // --- requests ---------------------------------------------------------------------------
    // A request of the client's own (id -1 until the service names it), queued as QueueDownload.
    void RequestDownload(const YDBase::YDString& parentContentId, const YDBase::YDString& contentId,
                         const YDBase::YDString& version, const YDBase::YDString& qmdmp);
    // The service's report of one request's status (and a local retry with status 3).
    void OnStatusChanged(int32_t requestId, const YDBase::YDString& parentContentId, const YDBase::YDString& contentId,
                         const YDBase::YDString& version, int32_t status);
    void OnInstallFinished(bool success, bool offerContent);
    // The offer query's reply (its HTTP status does not matter): the offers become known and,
    // with AutoDownloadOffers, each is requested. False when it lists nothing.
    bool HandleOfferQueryReply(const YDBase::YDString& body);
    bool IsOfferContent(const YDBase::YDString& parentContentId, const YDBase::YDString& contentId) const;
    // The percent a Progress shows: done / total * 100, 0 for a total of 0 or less, within 0..100.
    static int32_t ProgressPercent(int32_t done, int32_t total);
    // The percent shown with a status, and whether its download entry is dropped.
    static int32_t StatusPercent(int32_t status);
    static bool StatusDropsDownload(int32_t status);
    const std::vector<Download>& GetDownloads() const { return m_downloads; }
    const std::vector<Request>& GetRequests() const { return m_requests; }
    bool IsAcknowledgeAwaited() const { return m_acknowledgeAwaited; }
    bool IsOfferQueryPending() const { return m_offerQueryPending; }

    // Sends on the control connection at once; false unless connected and every byte was taken
    // (bytes the socket could not take yet follow before anything else).
    bool Send(const void* bytes, uint32_t count);
    // Bytes the control connection delivered: every message they complete is handled. False when
    // a frame is longer than the protocol allows, so the connection cannot be read any further.
    bool ReceiveBytes(const void* bytes, uint32_t count);
    // A framed message for the service, sent once connected, ready and offers known, one a frame.
    void QueueMessage(std::unique_ptr<QMDMBuffer> frame);
    // The body of the offer XML reply into the offer list; false when it lists nothing.
    bool ParseOfferXmlQueryResponse(const YDBase::YDString& body);

    // Queues the service start on the network thread; false when no network thread takes it.
    bool QueueStartServiceTask();
    // Starts "QMUpdaterSvc" unless it runs, waiting while it stops or starts (the service control
    // layer's records, KitSleep between queries). True when it runs.
    static bool StartQMDMService();

    State GetState() const { return m_state; }
    uint16_t GetTcpPort() const { return m_tcpPort; }
    uint16_t GetUdpPort() const { return m_udpPort; }
    const YDBase::YDString& GetUserFolder() const { return m_userFolder; }
    bool IsReady() const { return m_ready; }
    bool IsGivenUp() const { return m_givenUp; }
    bool IsOffersKnown() const { return m_offersKnown; }
    int32_t GetDisconnectCount() const { return m_disconnectCount; }
    int32_t GetFailureCount() const { return m_failureCount; }
    size_t GetQueuedCount() const { return m_outgoing.size(); }
    // Received bytes that belong to no handled message yet.
    uint32_t GetPendingBytes() const { return m_receive.Pending(); }
    const std::vector<QMDM::OfferEntry>& GetOfferEntries() const { return m_offerEntries; }
    bool IsAutoDownloadOffers() const { return m_autoDownloadOffers; }
    bool IsInstallPromptInGame() const { return m_installPromptInGame; }
    Sockets::Socket GetHeartBeatSocket() const { return m_heartBeatSocket; }
    Sockets::Socket GetControlSocket() const { return m_controlSocket; }

    // A registry value as a port: 0 and 1 give 1, 65535 and above 65535.
    static uint16_t ClampPort(uint32_t value);

private:
    void ReadPorts();
    bool Connect();
    bool StartHeartBeat();
    void OnDisconnected();
    void ReceiveHeartBeat();
    void ReceiveControl();
    // Whether the id was known; a known message whose fields do not fit is skipped.
    bool HandleMessage(int8_t id, QMDMBuffer& message);
    void OnProgress(const QMDM::ProgressMessage& progress);
    void OnRemoved(const QMDM::RemovedMessage& removed);
    void OnReady();
    // Once a frame while connected: the offer query, one Acknowledge, the installs at the menu.
    void ConnectedDuties();
    void InstallPending();
    // A retry of a request in one of the two statuses; 400815 while it cannot reach the service.
    void Retry(int32_t requestId, int32_t statusA, int32_t statusB);
    bool CanDrainQueue() const { return m_state == Connected && m_ready && m_offersKnown; }
    ContentManager* GetContent() const;
    PRCGUIShared* GetScreens() const;
    void ClearDownloads();
    void ClearRequests();
    void ClearDownloadingContent();
    void CloseHeartBeat();
    void CloseControl();
    bool FlushUnsent();

    Links m_links;
    YDBase::YDString m_userFolder;
    State m_state = NotStarted;
    Sockets::Socket m_heartBeatSocket = Sockets::kInvalidSocket;
    Sockets::Socket m_controlSocket = Sockets::kInvalidSocket;
    QMDM::FrameSplitter m_receive;
    // The rest of a send the socket could not take whole; the stream stays framed.
    std::vector<uint8_t> m_unsent;
    bool m_ready = false;
    bool m_givenUp = false;
    std::deque<std::unique_ptr<QMDMBuffer>> m_outgoing;
    uint16_t m_tcpPort = kDefaultTcpPort;
    uint16_t m_udpPort = kDefaultUdpPort;
    int32_t m_disconnectCount = 0;
    int32_t m_failureCount = 0;
    bool m_socketsStarted = false;

    bool m_autoDownloadOffers = true;
    bool m_installAtMainMenu = true;
    bool m_installPromptInGame = true;
    bool m_offersKnown = false;
    std::vector<QMDM::OfferEntry> m_offerEntries;

    bool m_offerQueryPending = false;
    // The query failed (offers still unknown): asked again at m_offerQueryRetryAt, a few times.
    int32_t m_offerQueryRetries = 0;
    uint32_t m_offerQueryRetryAt = 0;
    bool m_offerQueryWaiting = false;
    bool m_acknowledgeAwaited = false;
    bool m_contentInstallRunning = false;
    bool m_informationShown = false;
    std::vector<Download> m_downloads;
    std::vector<Request> m_requests;
    bool m_downloadsCapLogged = false;
    bool m_requestsCapLogged = false;
};
