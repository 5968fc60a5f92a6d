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
#include "online/content/QMDMProtocol.h"
#include "online/features/DownloadManagerClient.h"
#include "platform/sockets/Sockets.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class IOfferManager;

class QMDMClient final : public IDownloadManagerClient
{
public:
    // What the client reaches of the other content owners; each may be empty.
    struct Links
    {
        // The offer manager while the facade holds one (its offers' uids are not asked for again).
        std::function<IOfferManager*()> offers;
        // The content manager's downloading entries are emptied and the change announced.
        std::function<void()> clearDownloadingContent;
    };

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
};
