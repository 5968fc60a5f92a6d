#pragma once
// CNetLayer: the engine's own network layer. The game layer makes one with itself as the
// application (Client::INetApplication: the message hook and the return to the main menu), keeps
// it for the whole run and closes it in three steps (StopHosting, CloseUDP, Shutdown) after
// DisconnectIfConnected.
//
// It carries messages between up to four connected peers over UDP with a reliable, ordered,
// optionally compressed frame transport (four CNetConnection, online/net/CNetConnection.h), keeps
// the state of hosting a game, of browsing for servers and of connecting to one, resolves host
// names without blocking the caller, and offers eight plain TCP links, which it serves as the
// engine's connection slots (Ydrin::INetConnections) while it is initialised. Under it lie the
// socket layer (online/net/CNetSocketLayer.h) and a frame store for every frame the connections
// build, send, keep and receive; both exist only while the layer is initialised.
//
// In this game nothing opens the UDP socket, hosts, browses or connects to a server: only
// initialisation, the TCP links of the script debugger, the closing steps and DropConnection run.
//
// Results are 1 for success and 0 for refusal unless said otherwise; refusals are results only,
// nothing is logged. A receive on a TCP link waits without time limit, except that a close
// request of the program ends it (reading as a closed link).
//
// Threads: everything runs on the update thread except ReceiveDatagram, which the socket layer's
// receive task calls on the Network thread while the UDP socket is open.

#include "base/app/services/INetConnections.h"
#include "base/text/YDString.h"
#include "client/GameLayerServices.h"
#include "online/net/CNetConnection.h"
#include "online/net/CNetPeerInfo.h"
#include "online/net/CNetSocketLayer.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class CNetFrameStore;

class CNetLayer final : public Client::INetLayer, public Ydrin::INetConnections
{
public:
    static constexpr int32_t ClientRole = 0x400000;
    static constexpr int32_t HostRole = 0x800000;
    static constexpr int32_t ConnectionCount = 4;
    static constexpr int32_t BufferBytes = 131072;
    static constexpr uint32_t MaxAnnouncedSize = 1048576;
    static constexpr int32_t UncompressedBelow = 128;
    static constexpr int32_t CompressionLevel = 7;
    static constexpr uint32_t DiscoveryInterval = 3000;
    static constexpr uint32_t ListRefreshInterval = 10000;
    static constexpr uint32_t AddressRefreshInterval = 30000;
    static constexpr int32_t TimedOut = 7;

    // Message targets besides a connection key.
    static constexpr int32_t EveryConnection = -1;
    static constexpr int32_t NoConnection = -2;
    static constexpr int32_t ServerConnection = -3;
    static constexpr int32_t GroupConnections = -9;

    // Message flags.
    static constexpr int32_t DoNotCompress = 1;
    static constexpr int32_t SendAtOnce = 2;
    static constexpr int32_t LowPriority = 4;
    static constexpr int32_t OneShotCompressed = 0x10;
    static constexpr int32_t StreamCompressed = 0x20;

    // What the layer dropped of what it received or was asked to send.
    struct Counters
    {
        uint64_t framesReceived = 0;
        uint64_t framesSent = 0;
        // Frames that broke the format (a count or size beyond the frame, a bad fragment run).
        uint64_t framesDropped = 0;
        // Messages that could not be unpacked (a bad compressed body, no stream, too large).
        uint64_t messagesDropped = 0;
    };

    // A layer without an application: its hooks do nothing (tests of the links and the sockets).
    CNetLayer();
    explicit CNetLayer(Client::INetApplication& application);
    ~CNetLayer() override;
    CNetLayer(const CNetLayer&) = delete;
    CNetLayer& operator=(const CNetLayer&) = delete;

    // --- Client::INetLayer ---
    // Makes the socket layer and the frame store and registers the TCP slots: false when already
    // initialised (nothing changes then).
    bool Initialize() override;
    int32_t StopHosting() override;
    int32_t CloseUDP(int32_t protocol) override;
    // Closes every connection, lets the frame store and the socket layer go and stops serving as
    // the engine's connections: 0 when not initialised.
    int32_t Shutdown() override;
    int32_t DisconnectIfConnected() override;
    // Only while hosting: resets peer record `player` and closes its connection; 0 otherwise or
    // for a player outside 0 to 3.
    int32_t DropConnection(int32_t player, int32_t, int32_t, int32_t) override;

    // --- Ydrin::INetConnections: the TCP links ---
    int32_t ConnectToHost(int32_t slot, const char* host, uint16_t port) override;
    int32_t Send(int32_t slot, const uint8_t* bytes, int32_t length) override;
    int32_t Receive(int32_t slot, uint8_t* buffer, int32_t& length) override;
    int32_t Disconnect(int32_t slot) override;

    Client::INetApplication* GetApplication() const { return m_application; }
    bool IsInitialized() const { return m_initialised.load(std::memory_order_acquire); }
    bool IsNetworkAvailable() const { return m_socketLayer && m_socketLayer->IsStarted(); }
    // Whether TCP link `slot` is open.
    bool IsConnected(int32_t slot) const { return m_socketLayer && m_socketLayer->IsLinkOpen(slot); }
    CNetSocketLayer* GetSocketLayer() const { return m_socketLayer.get(); }
    CNetFrameStore* GetFrameStore() const { return m_frames.get(); }
    CNetConnection& GetConnection(int32_t key) { return m_connections[static_cast<size_t>(key)]; }
    const Counters& GetCounters() const { return m_counters; }

    // --- UDP ---
    int32_t OpenUDP(int32_t protocol, int32_t sendPort, int32_t localPort, int32_t extra);
    int32_t OpenUDPChecked(int32_t protocol, int32_t sendPort, int32_t localPort, int32_t extra);
    int32_t CloseUDPChecked(int32_t protocol);
    int32_t GetLocalPort();
    Sockets::Socket GetSendSocket();
    // 0 for more than 960 bytes or index -1.
    int32_t SendDatagram(int32_t index, const void* data, int32_t length, int32_t broadcast, uint16_t port);
    // The receive task's call for one readable datagram: 0.
    int32_t ReceiveDatagram(int32_t protocol, Sockets::Socket socket, int32_t ignored, int32_t consume);
    // Queues a datagram as if address entry 0 had sent it.
    void InjectDatagram(const void* data, int32_t length);

    // --- Hosting ---
    int32_t StartHosting(const YDBase::YDString& name, uint32_t maxPeers);
    bool IsHosting() const { return m_hosting; }
    int32_t HasHostedGameText1() const { return m_hostedText1.IsEmpty() ? 0 : 1; }
    const YDBase::YDString& GetHostedGameText1() const;
    int32_t SetHostedGameText1(const YDBase::YDString& text);
    const YDBase::YDString& GetHostedGameText2() const;
    int32_t SetHostedGameText2(const YDBase::YDString& text);
    const YDBase::YDString& GetHostedGameName() const { return m_hostedName; }
    void SetHostedGameName(const YDBase::YDString& name) { m_hostedName = name; }
    uint32_t GetMaxPeers() const { return m_maxPeers; }
    void SetMaxPeers(uint32_t count) { m_maxPeers = count > 3 ? 4 : count; }

    // --- Connections and peers ---
    int32_t HasActiveConnection() const;
    CNetPeerInfo* GetPeerInfo(int32_t index);
    const YDBase::YDString& GetConnectionAddressText(int32_t key);
    int32_t GetDisconnectCause() const { return m_disconnectCause; }
    void SetDisconnectCause(int32_t cause) { m_disconnectCause = cause; }
    // The connection of the address pair (an active one with the same pair, or the first
    // inactive one): 1 with its key, or 0 when all four are active.
    int32_t OpenConnection(int32_t sendAddress, int32_t receiveAddress, int32_t* key);
    int32_t OpenServerConnection();
    int32_t GetServerConnection() const { return m_serverConnection; }
    void SetServerConnection(int32_t key) { m_serverConnection = key; }
    int32_t GetRoundTripTime(int32_t key) const;
    int32_t GetPeerAddressIndex(int32_t peer, int32_t* index) const;
    int32_t HasPendingSends() const { return m_pendingSends; }

    // --- Resolution ---
    int32_t StartResolve(const YDBase::YDString& host, int32_t seconds);
    // 1 resolved (the address written), 0 failed or timed out, 2 pending.
    int32_t PollResolve(uint32_t* address);
    int32_t CancelResolve();

    // --- Browsing ---
    int32_t StartBrowsing(uint32_t perPage, int32_t mode, const uint32_t* masterAddress, uint16_t masterPort,
                          int32_t option, uint16_t favoriteCount, const YDBase::YDString* favorites,
                          uint16_t historyCount, const YDBase::YDString* history, uint16_t buddyCount,
                          const YDBase::YDString* buddies);
    bool IsBrowsing() const { return m_browsing; }
    int32_t DiscoveryTick();
    int32_t RefreshAddressList(int32_t kind);
    int32_t HasServerEntries() const;
    int32_t StopBrowsing();
    void ClearServerEntries();
    CNetServerEntry* GetServerEntry(int32_t index);
    int32_t GetServerEntryName(int32_t index, YDBase::YDString& name);
    int32_t GetServerEntryPort(int32_t index);
    int32_t PingServerEntry(int32_t index);
    int32_t FinishPing(int32_t index);
    void MarkServerEntry(int32_t index, int32_t flag);
    int32_t IsPageChanged(int32_t page) const;
    void ClearPage(int32_t page);

    // --- Connecting to a server ---
    int32_t ConnectToServer(int32_t entry, int32_t, int32_t, int32_t, const YDBase::YDString& text, int32_t seconds,
                            int32_t value, int32_t);
    int32_t CheckConnectProgress();
    int32_t CancelConnect();
    int32_t GetConnectFailure() const;
    int32_t IsConnected() const;
    // Closes the server connection when connected: 1.
    int32_t Disconnect();
    int32_t IsServerLocal();
    int32_t GetServerValue(int32_t kind) const;
    int32_t GetServerValue32() const { return m_serverValue32; }
    CNetServerInfo* GetCurrentServer() const { return m_currentServer.get(); }
    const YDBase::YDString& GetServerAddressText();

    // --- Addresses ---
    int32_t AddAddress(int32_t protocol, const uint32_t* address, int32_t ignored, uint16_t port);
    int32_t GetAddressEntry(int32_t index, int32_t* protocol, uint32_t* address, int32_t ignored, uint16_t* port);
    int32_t ParseAddress(const YDBase::YDString& text, int32_t* protocol, uint32_t* address, int32_t ignored, uint16_t* port);
    int32_t GetLocalAddressCount(int32_t protocol);
    const YDBase::YDString& GetLocalAddressText(int32_t protocol, int32_t index);
    const YDBase::YDString& GetHostAddressText();
    void RefreshAddressTable();

    // --- Messages ---
    // Sends a message to a target (a key, or -1, -2, -3, -9) with the flags 1 (do not compress),
    // 2 (send at once) and 4 (low priority); from 128 bytes it is compressed.
    int32_t SendMessage(int32_t target, const void* data, int32_t length, int32_t flags);
    // The receive half of a frame: received datagrams to their connections (or to the message hook
    // when they belong to none), then, with `deliver` 1, every complete message to the hook.
    void ProcessIncoming(int32_t deliver);
    // The per-frame work of the role (ClientRole or HostRole): 1.
    int32_t Update(int32_t role);
    void ReturnToMainMenu(int32_t cause);

    // --- TCP links ---
    int32_t ConnectTCP(int32_t slot, const YDBase::YDString& host, uint16_t port);
    int32_t ReceiveTCP(const int32_t* slot, uint8_t** buffer, int32_t* size);
    int32_t SendTCP(int32_t slot, const uint8_t* data, int32_t length);
    int32_t CloseTCP(int32_t slot);

    void IgnoreValue(int32_t) {}
    void SetUserValue16(uint16_t value) { m_userValue = value; }
    uint16_t GetUserValue16() const { return m_userValue; }

    // --- What the connections use ---
    int32_t SendFrameTo(int32_t index, const uint8_t* frame, int32_t length, int32_t broadcast, uint16_t port);
    static void StampChecksum(uint8_t* frame, int32_t length);
    static int32_t IsFrameValid(const uint8_t* frame, int32_t length);
    int32_t QueueFrame(int32_t key, bool high, const uint8_t* data, int32_t length);
    // One message as a connection hands it over (its 12-byte header first): the hook's answer, or
    // 0 when the message cannot be unpacked.
    int32_t DeliverMessage(int32_t key, const uint8_t* data, int32_t length);
    int32_t SendFragmented(int32_t target, const uint8_t* data, int32_t length, int32_t flags);
    int32_t BufferMessage(int32_t target, const uint8_t* data, int32_t length, int32_t flags);
    void NoteDroppedFrame() { ++m_counters.framesDropped; }
    void NoteSentFrame() { ++m_counters.framesSent; }

private:
    bool IsSelected(const CNetConnection& connection, int32_t target) const;
    CNetConnection* FindConnectionByReceiveAddress(int32_t index);
    void HandleUnconnectedDatagram(int32_t sender, const uint8_t* data, int32_t length);
    void CloseConnections();
    void Unregister();
    // The message compressed into `out` at `capacity` (its first four bytes left for the length):
    // the compressed size, or 0 when it did not fit. `stream`: through that deflate stream, which
    // is closed with its connection when the flush does not fit.
    uLongf Compress(uint8_t* out, size_t capacity, const uint8_t* data, int32_t length, CNetConnection* stream);
    int32_t InflateInto(CNetConnection& connection, const uint8_t* data, int32_t length, uint8_t* target, uint32_t size);
    void ResetState();

    Client::INetApplication* m_application = nullptr;
    std::unique_ptr<CNetSocketLayer> m_socketLayer;
    std::atomic<bool> m_initialised{false};
    bool m_registered = false;
    std::array<CNetConnection, ConnectionCount> m_connections;
    std::array<CNetPeerInfo, ConnectionCount> m_peers;
    std::unique_ptr<CNetFrameStore> m_frames;
    std::unique_ptr<uint8_t[]> m_sendBuffer;
    std::unique_ptr<uint8_t[]> m_receiveBuffer;
    uint8_t m_fragmentFrame[NetFrame::FrameBytes] = {};

    bool m_hosting = false;
    YDBase::YDString m_hostedName;
    YDBase::YDString m_hostedText1;
    YDBase::YDString m_hostedText2;
    uint32_t m_maxPeers = 0;

    bool m_browsing = false;
    int32_t m_browseMode = 0;
    int32_t m_browseOption = 0;
    uint32_t m_lastDiscovery = 0;
    uint32_t m_lastListRefresh = 0;
    uint32_t m_lastAddressRefresh = 0;
    std::vector<CNetServerEntry> m_entries;
    int32_t m_pageBounds[4] = {};
    int32_t m_entryCount = 0;
    int32_t m_entriesPerPage = 0;
    int32_t m_pageChanged[4] = {};
    uint32_t m_masterAddress = 0;
    uint16_t m_masterPort = 0;

    bool m_connected = false;
    bool m_connecting = false;
    YDBase::YDString m_connectText;
    int32_t m_connectValue = 0;
    bool m_resultKnown = false;
    int32_t m_result = 0;
    int32_t m_failureCause = 0;
    int32_t m_serverAddress = -3;
    uint32_t m_connectDeadline = 0;

    bool m_resolving = false;
    bool m_resolveDone = false;
    int32_t m_resolveResult = 0;
    uint32_t m_resolveDeadline = 0;

    int32_t m_serverConnection = -1;
    int32_t m_serverValue16 = 0;
    int32_t m_serverValue32 = 0;
    int32_t m_disconnectCause = 0;

    struct AddressList
    {
        uint16_t count = 0;
        const YDBase::YDString* texts = nullptr;
    };
    AddressList m_favorites;
    AddressList m_history;
    AddressList m_buddies;

    int32_t m_highestConnection = 0;
    uint16_t m_userValue = 0;
    int32_t m_pendingSends = 0;
    std::unique_ptr<CNetServerInfo> m_currentServer;

    YDBase::YDString m_serverAddressText;
    YDBase::YDString m_connectionAddressText;
    Counters m_counters;
};
