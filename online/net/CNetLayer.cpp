/*
 * Ties a datagram socket layer, a pool of reference-counted frames and a fixed array of
 * connections into one message transport, with hosting, server browsing, a connect attempt, name
 * resolution and TCP links beside it. Outgoing messages enter at SendMessage, are compressed when
 * long enough, and are then packed as records into a connection's build buffer or cut into
 * fragments that are queued as frame handles. ProcessIncoming sorts received datagrams to the
 * connection with the matching receive address, or to the application, and then lets the
 * connections deliver; DeliverMessage undoes the compression. The socket layer and the frame pool
 * exist only between Initialize and Shutdown, so the methods test for them before use.
 */
#include "online/net/CNetLayer.h"

#include "online/net/CNetFrameStore.h"
#include "platform/win32/Signals.h"

#include <algorithm>
#include <cstring>
#include <new>

// Assigns a fresh record over the old one, so the four values that must survive are copied out
// first. The key has to be among them: the layer's constructor sets it to the slot number, and
// neither Initialize nor DropConnection sets it again after a reset.
void CNetPeerInfo::Reset()
{
    const int32_t key = connectionKey;
    const YDBase::YDString keptText2 = text2;
    const YDBase::YDString keptText6 = text6;
    const int32_t keptField = field;
    *this = CNetPeerInfo{};
    connectionKey = key;
    text2 = keptText2;
    text6 = keptText6;
    field = keptField;
}

namespace
{
// Guards the indexing of m_connections and m_peers. Keys run from 0 to ConnectionCount - 1, so the
// -1 that means no server connection fails here.
bool IsConnectionKey(int32_t key)
{
    return key >= 0 && key < CNetLayer::ConnectionCount;
}

// A buffer of the layer when the size fits it, else one of its own for this call.
class NetScratch
{
public:
    // The test is strict: a size of exactly BufferBytes already goes to the heap. The nothrow new
    // leaves Data() null when memory runs out, which DeliverMessage tests itself and SendMessage
    // leaves to Compress. The fixed buffer is shared, so two scratches built on it may be the same
    // bytes.
    NetScratch(uint8_t* fixed, size_t size)
    {
        if (size < static_cast<size_t>(CNetLayer::BufferBytes))
            m_data = fixed;
        else
        {
            m_owned.reset(new (std::nothrow) uint8_t[size]);
            m_data = m_owned.get();
        }
    }
    uint8_t* Data() const { return m_data; }

private:
    // Frees the heap buffer together with the scratch, so a pointer from Data() must not outlive
    // the object.
    std::unique_ptr<uint8_t[]> m_owned;
    uint8_t* m_data = nullptr;
};
}

CNetLayer::CNetLayer()
    : m_sendBuffer(new uint8_t[BufferBytes]()), m_receiveBuffer(new uint8_t[BufferBytes]())
{
    for (int32_t key = 0; key < ConnectionCount; ++key)
    {
        m_connections[key].Reset(this);
        m_peers[key].connectionKey = key;
    }
}

CNetLayer::CNetLayer(Client::INetApplication& application) : CNetLayer()
{
    m_application = &application;
}

CNetLayer::~CNetLayer()
{
    // After Shutdown the loop below closes the connections a second time, so Close has to accept a
    // connection that is already closed.
    if (IsInitialized())
        Shutdown();
    // Connections hold no frames without a store; their streams end with them.
    for (CNetConnection& connection : m_connections)
        connection.Close();
}

// --- lifecycle ---

void CNetLayer::ResetState()
{
    m_connected = false;
    m_serverValue16 = 0;
    m_serverValue32 = 0;
    // -1 and not 0, because 0 is the key of a real connection.
    m_serverConnection = -1;
    m_hosting = false;
    m_maxPeers = 0;
    m_browsing = false;
    m_lastAddressRefresh = 0;
    m_highestConnection = 0;
    m_browseMode = 0;
    m_browseOption = 0;
    m_lastDiscovery = 0;
    m_lastListRefresh = 0;
    m_entries.clear();
    std::fill(std::begin(m_pageBounds), std::end(m_pageBounds), 0);
    std::fill(std::begin(m_pageChanged), std::end(m_pageChanged), 0);
    m_entryCount = 0;
    m_entriesPerPage = 0;
    m_connecting = false;
    m_connectValue = 0;
    m_resultKnown = false;
    m_result = 0;
    m_failureCause = 0;
    m_serverAddress = 0;
    m_connectDeadline = 0;
    m_resolving = false;
    m_resolveDone = false;
    m_resolveResult = 0;
    m_resolveDeadline = 0;
    m_disconnectCause = 0;
    m_favorites = {};
    m_history = {};
    m_buddies = {};
    m_userValue = 0;
    m_pendingSends = 0;
}

bool CNetLayer::Initialize()
{
    // A second call leaves a running layer untouched, with its connections and queued frames.
    if (IsInitialized())
        return false;
    ResetState();
    m_socketLayer = std::make_unique<CNetSocketLayer>(*this);
    m_frames = std::make_unique<CNetFrameStore>();
    for (int32_t key = 0; key < ConnectionCount; ++key)
    {
        m_connections[key].Reset(this);
        m_peers[key].Reset();
    }
    // A close request wakes whatever waits on a peer, so that the game can go down.
    Win32::SetCloseRequestHook(&Sockets::InterruptWaits);
    Ydrin::RegisterNetConnections(this);
    m_registered = true;
    // Stored last and with release order: a thread that reads the flag with acquire order and
    // finds it set also sees the socket layer, the frame store and the reset connections.
    m_initialised.store(true, std::memory_order_release);
    return true;
}

void CNetLayer::CloseConnections()
{
    for (CNetConnection& connection : m_connections)
        connection.Close();
}

int32_t CNetLayer::Shutdown()
{
    if (!IsInitialized())
        return 0;
    // The layer leaves the registry first, so that nobody can fetch it from there while it is
    // being taken apart.
    Unregister();
    if (m_hosting)
        StopHosting();
    // Must come before m_frames is reset: the handles in a connection's queues name frames of that
    // store and mean nothing once it is gone.
    CloseConnections();
    // The receive task is out of the layer once the socket is closed; only then do the socket
    // layer and its incoming store go.
    m_socketLayer->CloseUDP(CNetSocketLayer::Protocol);
    // Cleared before the two objects are destroyed, because ReceiveDatagram and ProcessIncoming
    // look at this flag before they touch them.
    m_initialised.store(false, std::memory_order_release);
    m_frames.reset();
    m_socketLayer.reset();
    return 1;
}

void CNetLayer::Unregister()
{
    if (!m_registered)
        return;
    // Withdraws only its own registration; if another layer has registered since, that one stays.
    if (Ydrin::GetNetConnections() == this)
        Ydrin::RegisterNetConnections(nullptr);
    m_registered = false;
}

// --- UDP ---

int32_t CNetLayer::OpenUDP(int32_t protocol, int32_t sendPort, int32_t localPort, int32_t extra)
{
    // Outside the span from Initialize to Shutdown there is no socket layer, and this method, like
    // the other forwarding ones, gives a neutral answer instead of using a null pointer.
    return m_socketLayer ? m_socketLayer->OpenUDP(protocol, sendPort, localPort, extra) : 0;
}

int32_t CNetLayer::OpenUDPChecked(int32_t protocol, int32_t sendPort, int32_t localPort, int32_t extra)
{
    return OpenUDP(protocol, sendPort, localPort, extra);
}

int32_t CNetLayer::CloseUDP(int32_t protocol)
{
    return m_socketLayer ? m_socketLayer->CloseUDP(protocol) : 0;
}

int32_t CNetLayer::CloseUDPChecked(int32_t protocol)
{
    return CloseUDP(protocol);
}

int32_t CNetLayer::GetLocalPort()
{
    return m_socketLayer ? m_socketLayer->GetLocalPort(CNetSocketLayer::Protocol) : -1;
}

Sockets::Socket CNetLayer::GetSendSocket()
{
    return m_socketLayer ? m_socketLayer->GetSendSocket() : Sockets::kInvalidSocket;
}

int32_t CNetLayer::SendDatagram(int32_t index, const void* data, int32_t length, int32_t broadcast, uint16_t port)
{
    // A datagram longer than one frame is refused here, not split; splitting is the work of
    // SendFragmented. Index -1 stands for no address.
    if (length > NetFrame::FrameBytes || index == -1 || !m_socketLayer)
        return 0;
    return m_socketLayer->SendDatagram(index, data, length, broadcast, port);
}

int32_t CNetLayer::ReceiveDatagram(int32_t protocol, Sockets::Socket socket, int32_t ignored, int32_t consume)
{
    if (!IsInitialized() || !m_socketLayer)
        return 0;
    return m_socketLayer->ReceiveDatagram(protocol, socket, ignored, consume);
}

void CNetLayer::InjectDatagram(const void* data, int32_t length)
{
    if (m_socketLayer)
        m_socketLayer->QueueDatagram(data, length, 0);
}

// --- hosting ---

int32_t CNetLayer::StartHosting(const YDBase::YDString& name, uint32_t maxPeers)
{
    if (m_hosting)
        return 0;
    m_hosting = true;
    m_hostedName = name;
    // StopHosting only drops the flag and leaves both texts in place, where the getters hide them.
    // They are emptied here so that a new game does not show the texts of the one before.
    m_hostedText1 = YDBase::EmptyString;
    m_hostedText2 = YDBase::EmptyString;
    // A request above ConnectionCount is cut to it, since each peer needs a connection slot.
    m_maxPeers = std::min<uint32_t>(maxPeers, ConnectionCount);
    return 1;
}

int32_t CNetLayer::StopHosting()
{
    if (!m_hosting)
        return 0;
    m_hosting = false;
    return 1;
}

const YDBase::YDString& CNetLayer::GetHostedGameText1() const
{
    return m_hosting ? m_hostedText1 : YDBase::EmptyString;
}

int32_t CNetLayer::SetHostedGameText1(const YDBase::YDString& text)
{
    if (!m_hosting)
        return 0;
    m_hostedText1 = text;
    return 1;
}

const YDBase::YDString& CNetLayer::GetHostedGameText2() const
{
    return m_hosting ? m_hostedText2 : YDBase::EmptyString;
}

int32_t CNetLayer::SetHostedGameText2(const YDBase::YDString& text)
{
    if (!m_hosting)
        return 0;
    m_hostedText2 = text;
    return 1;
}

// --- connections and peers ---

int32_t CNetLayer::HasActiveConnection() const
{
    return std::any_of(m_connections.begin(), m_connections.end(), [](const CNetConnection& c) { return c.IsActive(); }) ? 1 : 0;
}

CNetPeerInfo* CNetLayer::GetPeerInfo(int32_t index)
{
    return IsConnectionKey(index) ? &m_peers[static_cast<size_t>(index)] : nullptr;
}

const YDBase::YDString& CNetLayer::GetConnectionAddressText(int32_t key)
{
    if (!IsConnectionKey(key) || !m_connections[key].IsActive() || !m_socketLayer)
        return YDBase::EmptyString;
    // The text is kept in a member so that a reference can be returned. The next call overwrites
    // it, for whatever key, so a caller that needs two addresses at once must copy the first.
    m_connectionAddressText = m_socketLayer->GetAddressText(m_connections[key].GetSendAddress());
    return m_connectionAddressText;
}

int32_t CNetLayer::DropConnection(int32_t player, int32_t, int32_t, int32_t)
{
    // Works only while hosting. The peer record is reset even when no active connection goes with
    // it, and the answer is 1 in that case too; the last three parameters are not used.
    if (!m_hosting || !IsConnectionKey(player))
        return 0;
    m_peers[player].Reset();
    CNetConnection& connection = m_connections[player];
    if (connection.IsActive() && connection.GetKey() == player)
        connection.Close();
    return 1;
}

int32_t CNetLayer::OpenConnection(int32_t sendAddress, int32_t receiveAddress, int32_t* key)
{
    // One address pair has at most one connection: asking again for a pair that is already open
    // gives back its key. Only the exact pair matches, so the same receive address with another
    // send address opens a new connection.
    for (const CNetConnection& connection : m_connections)
    {
        if (connection.IsActive() && connection.GetSendAddress() == sendAddress &&
            connection.GetReceiveAddress() == receiveAddress)
        {
            if (key)
                *key = connection.GetKey();
            return 1;
        }
    }
    for (int32_t slot = 0; slot < ConnectionCount; ++slot)
    {
        CNetConnection& connection = m_connections[slot];
        if (connection.IsActive())
            continue;
        // The slot number becomes the connection's key, which is what lets other methods use a key
        // as an index into m_connections and m_peers.
        connection.Open(slot, sendAddress, receiveAddress);
        // Bounds the walks in Update and ProcessIncoming. It does not go down when a connection
        // closes: with slots 0 to 2 open and slot 1 closed it stays 2, the walks skip slot 1, and
        // the next open reuses that slot.
        m_highestConnection = std::max(m_highestConnection, slot);
        if (key)
            *key = slot;
        return 1;
    }
    return 0;
}

int32_t CNetLayer::OpenServerConnection()
{
    // The fixed address entries 1 (send) and 2 (receive): the server address that
    // ConnectToServer chose is not used here.
    int32_t key = -1;
    if (!OpenConnection(1, 2, &key))
        return 0;
    m_serverConnection = key;
    return 1;
}

int32_t CNetLayer::GetRoundTripTime(int32_t key) const
{
    return IsConnectionKey(key) ? m_connections[key].GetRoundTripTime() : 0;
}

int32_t CNetLayer::GetPeerAddressIndex(int32_t peer, int32_t* index) const
{
    // Only the low 24 bits name the peer, so 0x01000005 means peer 5. Whatever the caller has in
    // the top byte is ignored.
    const int32_t number = peer & 0xFFFFFF;
    if (!IsConnectionKey(number))
        return 0;
    const CNetPeerInfo& record = m_peers[number];
    const int32_t key = record.connectionKey;
    // The record's key is tested as well as the peer number, because it is a separate field that
    // indexes another array. With a null `index` the call only tells whether the peer can be
    // reached.
    if (!record.inUse || !IsConnectionKey(key) || !m_connections[key].IsActive())
        return 0;
    if (index)
        *index = m_connections[key].GetReceiveAddress();
    return 1;
}

CNetConnection* CNetLayer::FindConnectionByReceiveAddress(int32_t index)
{
    // The lowest slot wins when two active connections share a receive address, which
    // OpenConnection permits if their send addresses differ.
    for (CNetConnection& connection : m_connections)
    {
        if (connection.IsActive() && connection.GetReceiveAddress() == index)
            return &connection;
    }
    return nullptr;
}

// Decides which connections a send reaches: each active one for EveryConnection, those whose peer
// record has its group flag set for GroupConnections, otherwise the one whose key equals the
// target. A closed connection is never selected, so a send to its key passes over it without an
// error.
bool CNetLayer::IsSelected(const CNetConnection& connection, int32_t target) const
{
    if (!connection.IsActive())
        return false;
    const int32_t key = connection.GetKey();
    if (target == EveryConnection || key == target)
        return true;
    return target == GroupConnections && IsConnectionKey(key) && m_peers[key].groupFlag != 0;
}

// --- resolution ---

int32_t CNetLayer::StartResolve(const YDBase::YDString& host, int32_t seconds)
{
    if (m_resolving || !m_socketLayer)
        return 0;
    m_resolving = true;
    m_resolveDone = false;
    m_resolveResult = 0;
    // The sum may wrap past zero; PollResolve compares by signed difference, which allows for
    // that.
    m_resolveDeadline = Client::GetTickCount() + static_cast<uint32_t>(seconds) * 1000u;
    // Only the part before the first colon is looked up: "name:7777" resolves "name". The port is
    // not kept here, so the caller has to take it from the text itself.
    const YDBase::YDString::size_type colon = host.Find(u':');
    m_socketLayer->ResolveHost(colon == YDBase::YDString::npos ? host : host.Left(colon));
    return 1;
}

int32_t CNetLayer::PollResolve(uint32_t* address)
{
    if (!m_resolving)
        return 0;
    // The signed difference stays right when the tick count wraps: with a deadline of 0x00000010
    // and a time of 0xFFFFFFF0 it is -32, so the deadline still lies ahead. This test comes before
    // the stored answer, so past the deadline the answer is 0 even if it was 1 earlier.
    if (static_cast<int32_t>(Client::GetTickCount() - m_resolveDeadline) > 0)
    {
        m_resolveDone = true;
        m_resolveResult = 0;
    }
    // A final answer is remembered and returned without asking the socket layer again. The address
    // is written only by the poll that first finds status 1, so the caller must take it then; 2
    // means still pending.
    if (m_resolveDone)
        return m_resolveResult;
    const int32_t status = m_socketLayer ? m_socketLayer->GetResolveStatus() : 0;
    if (status == 2)
        return 2;
    m_resolveDone = true;
    m_resolveResult = status;
    if (status == 1 && m_socketLayer)
        m_socketLayer->GetResolvedAddress(address);
    return m_resolveResult;
}

// Also needed after a finished lookup: m_resolving stays set when PollResolve has its final
// answer, and StartResolve refuses to begin until this call clears it.
int32_t CNetLayer::CancelResolve()
{
    if (m_socketLayer)
        m_socketLayer->CancelResolve();
    if (!m_resolving)
        return 0;
    m_resolving = false;
    m_resolveDone = false;
    m_resolveResult = 0;
    m_resolveDeadline = 0;
    return 1;
}

// --- browsing ---

int32_t CNetLayer::StartBrowsing(uint32_t perPage, int32_t mode, const uint32_t* masterAddress, uint16_t masterPort,
                                 int32_t option, uint16_t favoriteCount, const YDBase::YDString* favorites,
                                 uint16_t historyCount, const YDBase::YDString* history, uint16_t buddyCount,
                                 const YDBase::YDString* buddies)
{
    if (m_browsing)
        return 0;
    // Zero dates both refreshes back to tick 0, so once the tick count is past the intervals the
    // next client Update runs them at once instead of one interval later.
    m_lastDiscovery = 0;
    m_lastListRefresh = 0;
    m_browsing = true;
    m_browseMode = mode;
    if (mode == 1)
    {
        if (!masterAddress)
            return 0;
        m_masterAddress = *masterAddress;
        m_masterPort = masterPort;
        if (m_socketLayer)
            m_socketLayer->SetMasterAddress(*masterAddress, masterPort);
    }
    m_browseOption = option;
    // The entry count is a 32-bit number of four pages.
    const uint32_t pages = perPage > 0x1FFFFFFFu ? 0u : perPage;
    m_entriesPerPage = static_cast<int32_t>(pages);
    // The limit on `perPage` keeps this product within a signed 32-bit number: 0x1FFFFFFF * 4 is
    // 0x7FFFFFFC. A larger request becomes 0 and gives an empty list. With 20 per page there are
    // 80 entries, and page 1 is entries 20 to 39.
    m_entryCount = static_cast<int32_t>(pages * 4u);
    m_entries.clear();
    m_entries.resize(static_cast<size_t>(m_entryCount));
    // RefreshAddressList reads these three lists again on later refreshes, so the caller's arrays
    // must last as long as the browsing does.
    m_favorites = {favoriteCount, favorites};
    m_history = {historyCount, history};
    m_buddies = {buddyCount, buddies};
    std::fill(std::begin(m_pageChanged), std::end(m_pageChanged), 0);
    std::fill(std::begin(m_pageBounds), std::end(m_pageBounds), 1);
    RefreshAddressTable();
    return 1;
}

int32_t CNetLayer::DiscoveryTick()
{
    const uint32_t now = Client::GetTickCount();
    // Unsigned subtraction gives the elapsed time even across a wrap of the tick count.
    if (now - m_lastDiscovery < DiscoveryInterval)
        return 1;
    if (!m_connecting && m_browseMode == 1)
        AddAddress(CNetSocketLayer::Protocol, &m_masterAddress, 0, m_masterPort);
    // The interval restarts even when nothing was added, so a tick that falls into a connect
    // attempt is skipped and not made up for afterwards.
    m_lastDiscovery = now;
    return 1;
}

int32_t CNetLayer::RefreshAddressList(int32_t kind)
{
    // Kind 1 is the history, 2 the favorites and 3 the buddies. An unknown kind or an empty list
    // answers 0, while a list passed over because a connect attempt is running answers 1.
    const AddressList* list = kind == 1 ? &m_history : kind == 2 ? &m_favorites : kind == 3 ? &m_buddies : nullptr;
    if (!list || list->count == 0)
        return 0;
    if (m_connecting || !list->texts)
        return 1;
    for (uint16_t i = 0; i < list->count; ++i)
    {
        int32_t protocol = 0;
        uint32_t address = 0;
        uint16_t port = 0;
        // A text that does not parse is passed over and the rest of the list still goes in.
        if (ParseAddress(list->texts[i], &protocol, &address, 0, &port))
            AddAddress(protocol, &address, 0, port);
    }
    return 1;
}

int32_t CNetLayer::HasServerEntries() const
{
    return !m_entries.empty() && !m_entries.front().IsEmpty() ? 1 : 0;
}

int32_t CNetLayer::StopBrowsing()
{
    if (!m_browsing)
        return 0;
    m_browsing = false;
    m_entries.clear();
    m_entryCount = 0;
    return 1;
}

void CNetLayer::ClearServerEntries()
{
    m_entries.clear();
    m_entryCount = 0;
    // Unlike StopBrowsing this leaves m_browsing set, but with mode 0 DiscoveryTick no longer adds
    // the master address.
    m_browseMode = 0;
}

CNetServerEntry* CNetLayer::GetServerEntry(int32_t index)
{
    if (index < 0 || index >= m_entryCount || static_cast<size_t>(index) >= m_entries.size())
        return nullptr;
    CNetServerEntry& entry = m_entries[static_cast<size_t>(index)];
    // An unused slot answers null just like an index outside the list. The pointer goes stale when
    // StartBrowsing, StopBrowsing or ClearServerEntries empties m_entries, so it should not be
    // kept across them.
    return entry.IsEmpty() ? nullptr : &entry;
}

int32_t CNetLayer::GetServerEntryName(int32_t index, YDBase::YDString& name)
{
    const CNetServerEntry* entry = GetServerEntry(index);
    if (!entry)
        return 0;
    name.Format(u"%ls", entry->name);
    return 1;
}

int32_t CNetLayer::GetServerEntryPort(int32_t index)
{
    if (index < 0 || index >= m_entryCount || static_cast<size_t>(index) >= m_entries.size() || !m_socketLayer)
        return -1;
    return m_socketLayer->GetAddressPort(m_entries[static_cast<size_t>(index)].secondAddress);
}

int32_t CNetLayer::PingServerEntry(int32_t index)
{
    if (!m_browsing || index < 0 || static_cast<size_t>(index) >= m_entries.size())
        return 0;
    CNetServerEntry& entry = m_entries[static_cast<size_t>(index)];
    if (!entry.pingInProgress)
    {
        entry.pingInProgress = 1;
        std::fill(std::begin(entry.pingSent), std::end(entry.pingSent), -1);
        std::fill(std::begin(entry.pingReplied), std::end(entry.pingReplied), -1);
        // -1 is read as unsigned below, which makes it 0xFFFFFFFF: a round whose deadline has not
        // been set yet never counts as overdue.
        entry.pingDeadline = -1;
        return 1;
    }
    if (static_cast<uint32_t>(entry.pingDeadline) < Client::GetTickCount())
    {
        // An overdue round must add nothing to the ping total. With the replies wiped, FinishPing
        // sees missing ones, skips the sums and clears pingInProgress, so the call after it starts
        // a new round and goes no deeper.
        std::fill(std::begin(entry.pingReplied), std::end(entry.pingReplied), -1);
        FinishPing(index);
        PingServerEntry(index);
    }
    return 1;
}

int32_t CNetLayer::FinishPing(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size())
        return 1;
    CNetServerEntry& entry = m_entries[static_cast<size_t>(index)];
    // A round counts only when each of its pings was answered. One missing reply discards the
    // whole round, and the slots are still made ready for the next.
    const bool allReplied = std::none_of(std::begin(entry.pingReplied), std::end(entry.pingReplied), [](int32_t t) { return t == -1; });
    if (allReplied)
    {
        for (int32_t ping = 0; ping < CNetServerEntry::PingCount; ++ping)
        {
            const int32_t sent = entry.pingSent[ping];
            const int32_t replied = entry.pingReplied[ping];
            // A ping sent at 1000 and answered at 1045 adds 45. A reply time before the send time
            // would add a negative number, so a flat 10 is added instead.
            entry.pingSum += replied < sent ? 10 : replied - sent;
            ++entry.pingSamples;
            MarkServerEntry(index, 1);
        }
    }
    std::fill(std::begin(entry.pingSent), std::end(entry.pingSent), -1);
    std::fill(std::begin(entry.pingReplied), std::end(entry.pingReplied), -1);
    entry.pingDeadline = -1;
    entry.pingInProgress = 0;
    return 1;
}

void CNetLayer::MarkServerEntry(int32_t index, int32_t flag)
{
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size())
        return;
    m_entries[static_cast<size_t>(index)].updated = flag;
    // Flag 1 also marks the page that holds the entry: with 20 per page, index 45 gives page 2.
    // Any other flag leaves the page mark alone. The test for a positive page size also keeps the
    // division from dividing by zero.
    if (flag == 1 && m_entriesPerPage > 0)
    {
        const int32_t page = index / m_entriesPerPage;
        if (page >= 0 && page < 4)
            m_pageChanged[page] = 1;
    }
}

int32_t CNetLayer::IsPageChanged(int32_t page) const
{
    return page >= 0 && page < 4 ? m_pageChanged[page] : 0;
}

void CNetLayer::ClearPage(int32_t page)
{
    if (page < 0 || page >= 4)
        return;
    const int64_t first = static_cast<int64_t>(page) * m_entriesPerPage;
    // The bound is an inclusive index, cut to the last entry. The size is made signed before 1 is
    // taken off, so an empty list gives -1 and the loop does not run, where an unsigned 0 - 1
    // would be a huge number.
    const int64_t last = std::min<int64_t>(m_pageBounds[page], static_cast<int64_t>(m_entries.size()) - 1);
    for (int64_t index = first; index <= last; ++index)
    {
        if (index >= 0 && !m_entries[static_cast<size_t>(index)].IsEmpty())
            m_entries[static_cast<size_t>(index)].updated = 0;
    }
    m_pageChanged[page] = 0;
}

// --- connecting to a server ---

int32_t CNetLayer::ConnectToServer(int32_t entry, int32_t, int32_t, int32_t, const YDBase::YDString& text,
                                   int32_t seconds, int32_t value, int32_t)
{
    // Starts only one attempt at a time. The call records the attempt and its deadline and sends
    // nothing itself; CheckConnectProgress reads the outcome, and CancelConnect has to end this
    // attempt before another can begin.
    if (m_connecting || entry < 0 || entry >= m_entryCount || static_cast<size_t>(entry) >= m_entries.size())
        return 0;
    m_connecting = true;
    m_connected = false;
    m_serverValue16 = 0;
    m_serverValue32 = 0;
    m_connectText = text;
    m_connectValue = value;
    m_resultKnown = false;
    m_result = 0;
    m_failureCause = 0;
    const CNetServerEntry& chosen = m_entries[static_cast<size_t>(entry)];
    m_serverAddress = chosen.firstAddress;
    m_connectDeadline = Client::GetTickCount() + static_cast<uint32_t>(seconds) * 1000u;
    if (!m_currentServer)
        m_currentServer = std::make_unique<CNetServerInfo>();
    // Copied because the entry may be destroyed by StopBrowsing while the attempt goes on.
    if (chosen.server)
        *m_currentServer = *chosen.server;
    return 1;
}

int32_t CNetLayer::CheckConnectProgress()
{
    if (!m_connecting)
        return 0;
    if (m_resultKnown)
        return m_result;
    // 2 means still waiting. The signed difference keeps the comparison right when the deadline
    // has wrapped past zero.
    if (static_cast<int32_t>(m_connectDeadline - Client::GetTickCount()) > 0)
        return 2;
    m_resultKnown = false;
    m_result = 0;
    // The cause outlives the attempt. Update answers this 0 with CancelConnect, which leaves
    // m_failureCause alone, and from then on GetConnectFailure can report the timeout.
    m_failureCause = TimedOut;
    return 0;
}

int32_t CNetLayer::CancelConnect()
{
    if (!m_connecting)
        return 0;
    m_connected = false;
    m_connecting = false;
    m_resultKnown = false;
    m_result = 0;
    m_serverAddress = -3;
    m_connectDeadline = 0;
    return 1;
}

int32_t CNetLayer::GetConnectFailure() const
{
    // The cause is hidden while an attempt is running; it has a meaning only once the attempt has
    // ended.
    return m_connected || m_connecting ? 0 : m_failureCause;
}

int32_t CNetLayer::IsConnected() const
{
    // Nothing in the layer sets the connected flag, so no server connection counts as connected.
    return m_serverConnection != -1 && m_connected ? 1 : 0;
}

int32_t CNetLayer::Disconnect()
{
    if (IsConnected())
    {
        if (IsConnectionKey(m_serverConnection))
            m_connections[m_serverConnection].Close();
        m_serverConnection = -1;
    }
    return 1;
}

int32_t CNetLayer::DisconnectIfConnected()
{
    if (!IsConnected())
        return 0;
    Disconnect();
    return 1;
}

int32_t CNetLayer::IsServerLocal()
{
    if (!IsConnectionKey(m_serverConnection) || !m_socketLayer)
        return 0;
    return m_socketLayer->IsAddressLocal(m_connections[m_serverConnection].GetSendAddress());
}

int32_t CNetLayer::GetServerValue(int32_t kind) const
{
    return kind == 32 ? m_serverValue32 : kind == 16 ? m_serverValue16 : 0;
}

const YDBase::YDString& CNetLayer::GetServerAddressText()
{
    if (!IsConnectionKey(m_serverConnection) || !m_socketLayer)
        return YDBase::EmptyString;
    const CNetConnection& connection = m_connections[m_serverConnection];
    if (!connection.IsActive() || connection.GetReceiveAddress() == CNetSocketLayer::NoAddress)
        return YDBase::EmptyString;
    const int32_t index = connection.GetReceiveAddress();
    const YDBase::YDString address = m_socketLayer->GetAddressText(index);
    m_serverAddressText.Format(u"%ls:%u", address, static_cast<uint32_t>(m_socketLayer->GetAddressPort(index)));
    return m_serverAddressText;
}

// --- addresses ---

int32_t CNetLayer::AddAddress(int32_t protocol, const uint32_t* address, int32_t ignored, uint16_t port)
{
    if (!m_socketLayer)
        return CNetSocketLayer::NoAddress;
    int32_t index = m_socketLayer->FindOrAddAddress(protocol, address, ignored, port);
    // A failed add is treated as a full table: stale addresses are expired and the add is tried
    // once more. The second try may fail too, so callers must still expect NoAddress.
    if (index == CNetSocketLayer::NoAddress)
    {
        RefreshAddressTable();
        index = m_socketLayer->FindOrAddAddress(protocol, address, ignored, port);
    }
    return index;
}

int32_t CNetLayer::GetAddressEntry(int32_t index, int32_t* protocol, uint32_t* address, int32_t ignored, uint16_t* port)
{
    return m_socketLayer ? m_socketLayer->GetAddressEntry(index, protocol, address, ignored, port) : 0;
}

int32_t CNetLayer::ParseAddress(const YDBase::YDString& text, int32_t* protocol, uint32_t* address, int32_t ignored, uint16_t* port)
{
    return CNetSocketLayer::ParseAddress(text, protocol, address, ignored, port);
}

int32_t CNetLayer::GetLocalAddressCount(int32_t protocol)
{
    return m_socketLayer ? m_socketLayer->GetLocalAddressCount(protocol) : 0;
}

const YDBase::YDString& CNetLayer::GetLocalAddressText(int32_t protocol, int32_t index)
{
    return m_socketLayer ? m_socketLayer->GetLocalAddressText(protocol, index) : YDBase::EmptyString;
}

const YDBase::YDString& CNetLayer::GetHostAddressText()
{
    return m_socketLayer ? m_socketLayer->GetHostAddressText() : YDBase::EmptyString;
}

void CNetLayer::RefreshAddressTable()
{
    if (!m_socketLayer)
        return;
    // Works by mark and sweep: drop all keep flags, set them for both addresses of each active
    // connection, then expire. The flags must be set before ExpireAddresses runs, since
    // connections hold their addresses as indexes into this table.
    m_socketLayer->ClearKeepFlags();
    for (const CNetConnection& connection : m_connections)
    {
        if (!connection.IsActive())
            continue;
        m_socketLayer->SetKeepFlag(connection.GetReceiveAddress(), 1);
        m_socketLayer->SetKeepFlag(connection.GetSendAddress(), 1);
    }
    // The interval is compared with the tick count in milliseconds, while the expiry takes
    // seconds, hence the division.
    m_socketLayer->ExpireAddresses(AddressRefreshInterval / 1000);
}

// --- the per-frame work ---

int32_t CNetLayer::Update(int32_t role)
{
    const uint32_t now = Client::GetTickCount();
    if (role == ClientRole)
    {
        if (m_browsing)
        {
            DiscoveryTick();
            if (now - m_lastListRefresh >= ListRefreshInterval)
            {
                m_lastListRefresh = now;
                for (const auto& [kind, list] : {std::pair{1, &m_history}, std::pair{2, &m_favorites}, std::pair{3, &m_buddies}})
                {
                    if (list->count > 0 && list->texts)
                        RefreshAddressList(kind);
                }
            }
        }
        // Only 0 ends the attempt; 2 means that it is still waiting for its outcome.
        if (m_connecting && CheckConnectProgress() == 0)
            CancelConnect();
    }
    // Only a host refreshes the table on a timer. Other roles reach it through StartBrowsing or
    // when AddAddress finds no room.
    if (role == HostRole && now - m_lastAddressRefresh >= AddressRefreshInterval)
    {
        m_lastAddressRefresh = now;
        RefreshAddressTable();
    }
    m_pendingSends = 0;
    if (!m_frames)
        return 1;
    for (int32_t key = 0; key <= m_highestConnection && key < ConnectionCount; ++key)
    {
        CNetConnection& connection = m_connections[key];
        if (!connection.IsActive())
            continue;
        // Read before the connection's own Update, so m_pendingSends tells whether anything was
        // waiting when this pass began.
        if (connection.HasPendingSends())
            m_pendingSends = 1;
        connection.Update(role);
    }
    return 1;
}

void CNetLayer::ProcessIncoming(int32_t deliver)
{
    if (!IsInitialized() || !m_socketLayer || !m_frames)
        return;
    m_socketLayer->BeginIncoming();
    int32_t sender = 0;
    const uint8_t* data = nullptr;
    int32_t length = 0;
    while (m_socketLayer->NextIncoming(sender, data, length))
    {
        ++m_counters.framesReceived;
        CNetConnection* connection = FindConnectionByReceiveAddress(sender);
        // Both conditions must hold. A datagram from a connected peer that is not a valid frame
        // therefore takes the unconnected path too, and the application has to be ready for
        // arbitrary bytes there.
        if (connection && IsFrameValid(data, length))
            connection->ReceiveFrame(data, length);
        else
            HandleUnconnectedDatagram(sender, data, length);
        // Comes after the handlers, because `data` belongs to the incoming store. Whoever needs
        // the bytes later must have copied them by now.
        m_socketLayer->ReleaseIncoming();
    }
    m_socketLayer->EndIncoming();
    // Delivery starts only when all waiting datagrams have been sorted, so a message whose last
    // fragment came in this pass can still go out in the same call.
    for (int32_t key = 0; key <= m_highestConnection && key < ConnectionCount; ++key)
    {
        CNetConnection& connection = m_connections[key];
        if (!connection.IsActive())
            continue;
        if (deliver == 1 && connection.HasMessagesWaiting())
        {
            // The first queue is emptied before the second is touched. Activity is tested again
            // before each message, because delivering one can close the connection: InflateInto
            // does so when the stream fails, and a handler may call DropConnection.
            while (connection.IsActive() && connection.DeliverNext(1))
            {
            }
            while (connection.IsActive() && connection.DeliverNext(0))
            {
            }
            connection.ClearMessagesWaiting();
        }
        // Runs once per connection, after delivery, so one acknowledgement serves all the frames
        // taken in this pass. It does not depend on `deliver`, and it is skipped if delivery has
        // closed the connection.
        if (connection.IsActive() && connection.OwesAcknowledgement())
        {
            connection.Transmit(NetFrame::Acknowledgement, 0, 0);
            connection.ClearAcknowledgementOwed();
        }
    }
}

void CNetLayer::HandleUnconnectedDatagram(int32_t sender, const uint8_t* data, int32_t length)
{
    // The last argument tells the application how to read the first: 1 here, where it is an
    // address index, and 0 in DeliverMessage, where it is a connection key. Without an application
    // the datagram is dropped.
    if (m_application)
        m_application->HandleNetMessage(sender, data, length, 1);
}

void CNetLayer::ReturnToMainMenu(int32_t cause)
{
    // Stored before the call, so that the application can already read it while it handles the
    // return to the menu.
    m_disconnectCause = cause;
    if (m_application)
        m_application->ReturnToMainMenu(cause);
}

// --- frames ---

int32_t CNetLayer::SendFrameTo(int32_t index, const uint8_t* frame, int32_t length, int32_t broadcast, uint16_t port)
{
    if (index == -1 || !m_socketLayer)
        return 0;
    // Counts attempts: a frame that the socket layer then fails to send is included.
    ++m_counters.framesSent;
    return m_socketLayer->SendDatagram(index, frame, length, broadcast, port);
}

void CNetLayer::StampChecksum(uint8_t* frame, int32_t length)
{
    if (!frame || length < NetFrame::HeaderBytes)
        return;
    // The sum runs from SequenceOffset to the end of the frame, so the sequence number and
    // everything after it must be final before the stamp. Only the low 16 bits are kept:
    // 0x12345678 is stored as 0x5678.
    const uint32_t checksum = NetFrame::Checksum(frame + NetFrame::SequenceOffset, static_cast<uint32_t>(length - NetFrame::SequenceOffset));
    NetFrame::Write16(frame + 1, static_cast<uint16_t>(checksum));
}

int32_t CNetLayer::IsFrameValid(const uint8_t* frame, int32_t length)
{
    // The length is tested before the marker byte is read and before SequenceOffset is taken from
    // it, as the difference would otherwise become a huge unsigned count.
    if (!frame || length < NetFrame::HeaderBytes || frame[0] != NetFrame::Marker)
        return 0;
    const uint32_t checksum = NetFrame::Checksum(frame + NetFrame::SequenceOffset, static_cast<uint32_t>(length - NetFrame::SequenceOffset));
    return NetFrame::Read16(frame + 1) == static_cast<uint16_t>(checksum) ? 1 : 0;
}

int32_t CNetLayer::QueueFrame(int32_t key, bool high, const uint8_t* data, int32_t length)
{
    if (length <= 0 || !m_frames || !IsConnectionKey(key))
        return 0;
    // Passing true takes no lock, so queueing and the other work on this store must stay on one
    // thread. Allocate reserves nothing until AddRef, so no other allocation may come between the
    // two.
    const uint16_t handle = m_frames->Allocate(true);
    if (handle == CNetFrameStore::NoFrame || !m_frames->Store(handle, data, length, 0, 0, true))
        return 0;
    // This reference keeps the frame for the queue that takes the handle next. When Store fails
    // before it, the count is still 0 and nothing has to be given back.
    m_frames->AddRef(handle, 1, true);
    if (high)
        m_connections[key].QueueHigh(handle);
    else
        m_connections[key].QueueLow(handle);
    return 1;
}

int32_t CNetLayer::BufferMessage(int32_t target, const uint8_t* data, int32_t length, int32_t flags)
{
    if (length < 0 || length > NetFrame::FragmentPayload || (length > 0 && !data))
        return 1;
    const bool high = (flags & LowPriority) == 0;
    for (CNetConnection& connection : m_connections)
    {
        if (!IsSelected(connection, target))
            continue;
        uint8_t* buffer = connection.BuildBuffer(high);
        // Held by reference because a flush changes it: the record address below must be worked
        // out from the fill as it stands after both possible flushes.
        int32_t& fill = connection.BuildFill(high);
        bool flushed = false;
        // What was already waiting leaves first, so the urgent message starts a frame of its own
        // and the order of messages is kept.
        if ((flags & SendAtOnce) && fill > 0)
        {
            connection.FlushBuildBuffer(high);
            flushed = true;
        }
        // A record that ends exactly at FrameBytes still fits. One that would pass it sends the
        // buffer off first and then starts at the front of the emptied one.
        if (NetFrame::HeaderBytes + length + fill > NetFrame::FrameBytes)
        {
            connection.FlushBuildBuffer(high);
            flushed = true;
        }
        uint8_t* record = buffer + fill;
        std::memset(record, 0, NetFrame::HeaderBytes);
        uint8_t bits = NetFrame::FirstPart;
        if (flags & OneShotCompressed)
            bits |= NetFrame::Compressed;
        if (flags & StreamCompressed)
            bits |= NetFrame::StreamCompressed;
        if (high)
            bits |= NetFrame::HighPriority;
        record[NetFrame::FlagsOffset] = bits;
        // Each record has a full header and counts as a complete message of one part. The length
        // field marks where it ends, which is needed because several records can share a frame.
        NetFrame::Write16(record + NetFrame::CountOffset, 1);
        NetFrame::Write16(record + NetFrame::LengthOffset, static_cast<uint16_t>(length));
        if (length > 0)
            std::memcpy(record + NetFrame::HeaderBytes, data, static_cast<size_t>(length));
        fill += NetFrame::HeaderBytes + length;
        if ((flags & SendAtOnce) || fill >= CNetConnection::FlushThreshold)
        {
            connection.FlushBuildBuffer(high);
            connection.ArmFlushTimer();
        }
        else if (flushed)
            connection.ArmFlushTimer();
    }
    return 1;
}

int32_t CNetLayer::SendFragmented(int32_t target, const uint8_t* data, int32_t length, int32_t flags)
{
    if (length < 0 || (length > 0 && !data))
        return 0;
    // Rounds up: a message of two payloads and one byte takes three frames, the last with a single
    // byte. An empty message still takes one frame, a bare header.
    const int32_t frames = length <= NetFrame::FragmentPayload ? 1 : (length + NetFrame::FragmentPayload - 1) / NetFrame::FragmentPayload;
    if (frames == 1)
        return BufferMessage(target, data, length, flags);
    // A receiver takes no more fragments than this, and the count must fit its 16 bits.
    if (frames > CNetConnection::MaxFragments)
        return 0;
    const bool high = (flags & LowPriority) == 0;
    int32_t offset = 0;
    for (int32_t part = 0; part < frames; ++part)
    {
        std::memset(m_fragmentFrame, 0, NetFrame::HeaderBytes);
        uint8_t bits = high ? NetFrame::HighPriority : 0;
        // The part count and the compression bits travel in the first fragment alone, while the
        // priority bit is in each one. The length field stays zero, since a fragment has its frame
        // to itself.
        if (part == 0)
        {
            bits |= NetFrame::FirstPart;
            if (flags & OneShotCompressed)
                bits |= NetFrame::Compressed;
            if (flags & StreamCompressed)
                bits |= NetFrame::StreamCompressed;
            NetFrame::Write16(m_fragmentFrame + NetFrame::CountOffset, static_cast<uint16_t>(frames));
        }
        m_fragmentFrame[NetFrame::FlagsOffset] = bits;
        const int32_t chunk = std::min(NetFrame::FragmentPayload, length - offset);
        std::memcpy(m_fragmentFrame + NetFrame::HeaderBytes, data + offset, static_cast<size_t>(chunk));
        // The connections are looped inside the parts, so each fragment is built once; QueueFrame
        // then stores a separate copy for each selected connection.
        for (CNetConnection& connection : m_connections)
        {
            if (!IsSelected(connection, target))
                continue;
            if (part == 0)
            {
                // What waits in the build buffer was sent before this message.
                connection.FlushBuildBuffer(high);
                connection.ArmFlushTimer();
            }
            QueueFrame(connection.GetKey(), high, m_fragmentFrame, NetFrame::HeaderBytes + chunk);
        }
        std::memset(m_fragmentFrame, 0, sizeof m_fragmentFrame);
        offset += chunk;
    }
    return 1;
}

uLongf CNetLayer::Compress(uint8_t* out, size_t capacity, const uint8_t* data, int32_t length, CNetConnection* connection)
{
    // The first four bytes of the output are left for the uncompressed length, which SendMessage
    // writes later. The returned count leaves them out, and 0 means failure.
    if (!out || capacity <= 4)
        return 0;
    if (!connection)
    {
        uLongf produced = static_cast<uLongf>(capacity - 4);
        return compress2(out + 4, &produced, data, static_cast<uLong>(length), CompressionLevel) == Z_OK ? produced : 0;
    }
    z_stream* stream = connection->GetDeflateStream();
    stream->next_in = const_cast<Bytef*>(data);
    stream->avail_in = static_cast<uInt>(length);
    stream->next_out = out + 4;
    stream->avail_out = static_cast<uInt>(capacity - 4);
    // A sync flush pushes out all the input so far and ends on a byte boundary. The peer can then
    // inflate this message completely without waiting for the next, while the dictionary carries
    // on.
    const int result = deflate(stream, Z_SYNC_FLUSH);
    const uLongf produced = static_cast<uLongf>(capacity - 4 - stream->avail_out);
    // With no room left the flush may not be complete: the peer's stream could no longer follow,
    // so the connection goes.
    if (result != Z_OK || stream->avail_out == 0 || stream->avail_in != 0)
    {
        connection->Close();
        return 0;
    }
    return produced;
}

int32_t CNetLayer::SendMessage(int32_t target, const void* data, int32_t length, int32_t flags)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (length < 0 || (length > 0 && !bytes))
        return 0;
    // Keeps the target as the caller gave it: the choice of a stream below tests this value and
    // not the key put in for ServerConnection.
    const int32_t named = target;
    if (target == ServerConnection)
    {
        if (m_serverConnection == -1)
            return 0;
        target = m_serverConnection;
    }
    if ((flags & DoNotCompress) || length < UncompressedBelow)
        return SendFragmented(target, bytes, length, flags);

    // The per-connection stream keeps its dictionary across messages, but it serves only the
    // high-priority messages of one named connection: those are delivered in the order they were
    // compressed, while a low-priority one may be delivered after later high-priority ones.
    CNetConnection* stream = nullptr;
    if (IsConnectionKey(named) && (flags & LowPriority) == 0 && m_connections[named].IsActive() &&
        m_connections[named].GetDeflateStream())
        stream = &m_connections[named];

    // Four of the 16 spare bytes go to the length prefix, which leaves 12 for zlib's overhead:
    // 1000 bytes get 1012 bytes of output room. A large message that does not shrink can need
    // more, and that is what the second try is for.
    size_t capacity = static_cast<size_t>(length) + 16;
    // Sized from zlib's own bound with room on top, because Compress takes a completely filled
    // output as a failure and closes the connection.
    if (stream)
        capacity = static_cast<size_t>(deflateBound(stream->GetDeflateStream(), static_cast<uLong>(length))) + 16 + 4;
    NetScratch first(m_sendBuffer.get(), capacity);
    uLongf produced = Compress(first.Data(), capacity, bytes, length, stream);
    uint8_t* out = first.Data();
    // Declared outside the block because `out` points into it until SendFragmented has copied the
    // bytes. It may use the same fixed buffer as `first`, whose contents are no longer needed by
    // then.
    std::unique_ptr<NetScratch> second;
    if (produced == 0)
    {
        // A stream cannot take a message twice; only the one-shot form tries again, with room to
        // spare.
        if (stream)
            return 0;
        capacity *= 2;
        second = std::make_unique<NetScratch>(m_sendBuffer.get(), capacity);
        produced = Compress(second->Data(), capacity, bytes, length, nullptr);
        out = second->Data();
        if (produced == 0)
            return 0;
    }
    // DeliverMessage reads this number back and drops the message unless it inflates to exactly
    // this size.
    NetFrame::WriteLittle32(out, static_cast<uint32_t>(length));
    const int32_t compressed = stream ? StreamCompressed : 0;
    // The 4 counts the length prefix in. The general compression bit goes along with the stream
    // bit, because DeliverMessage tests the general one first and looks at the stream bit only
    // when it is set.
    return SendFragmented(target, out, static_cast<int32_t>(produced + 4), flags | OneShotCompressed | compressed);
}

int32_t CNetLayer::InflateInto(CNetConnection& connection, const uint8_t* data, int32_t length, uint8_t* target, uint32_t size)
{
    z_stream* stream = connection.GetInflateStream();
    stream->next_in = const_cast<Bytef*>(data);
    stream->avail_in = static_cast<uInt>(length);
    stream->next_out = target;
    stream->avail_out = size;
    int result = inflate(stream, Z_SYNC_FLUSH);
    const uint32_t produced = size - stream->avail_out;
    // Z_BUF_ERROR with no input left only says that there was nothing more to do, so it is not a
    // failure.
    bool failed = !(result == Z_OK || (result == Z_BUF_ERROR && stream->avail_in == 0));
    // With the announced size filled, what input is left must be the end of the flush and give
    // no further byte.
    while (!failed && stream->avail_in != 0)
    {
        uint8_t beyond = 0;
        stream->next_out = &beyond;
        stream->avail_out = 1;
        const uInt before = stream->avail_in;
        result = inflate(stream, Z_SYNC_FLUSH);
        // A pass that uses up no input counts as failed as well, which also guarantees that the
        // loop ends.
        failed = stream->avail_out == 0 || (result != Z_OK && result != Z_BUF_ERROR) || stream->avail_in == before;
    }
    if (failed)
    {
        // A stream that failed, or whose message went on past its announced size, is out of step
        // with its peer for good: every later message of the connection would be garbage.
        connection.Close();
        return -1;
    }
    // May be less than `size`; the caller compares the two and drops a message that came out
    // short.
    return static_cast<int32_t>(produced);
}

int32_t CNetLayer::DeliverMessage(int32_t key, const uint8_t* data, int32_t length)
{
    if (!data || length < NetFrame::HeaderBytes)
        return 0;
    const uint8_t flags = data[NetFrame::FlagsOffset];
    // An uncompressed message is handed on where it lies, without a copy, so the handler may use
    // the bytes only during the call.
    if ((flags & NetFrame::Compressed) == 0)
        return m_application ? m_application->HandleNetMessage(key, data + NetFrame::HeaderBytes, length - NetFrame::HeaderBytes, 0) : 0;
    if (length < NetFrame::HeaderBytes + 4)
    {
        ++m_counters.messagesDropped;
        return 0;
    }
    const uint32_t size = NetFrame::ReadLittle32(data + NetFrame::HeaderBytes);
    // The size comes from the peer, so it is limited before any memory is set aside for it.
    if (size > MaxAnnouncedSize)
    {
        ++m_counters.messagesDropped;
        return 0;
    }
    // Room for the announced size and never more: a body that inflates to anything else is not
    // the message it announced.
    NetScratch target(m_receiveBuffer.get(), std::max<size_t>(size, 1));
    if (!target.Data())
    {
        ++m_counters.messagesDropped;
        return 0;
    }
    const uint8_t* body = data + NetFrame::HeaderBytes + 4;
    const int32_t bodyLength = length - NetFrame::HeaderBytes - 4;
    // -1 can equal no announced size, so each path below that produces nothing ends in the drop.
    // The type is 64 bits wide so that it holds any 32-bit size and -1 as well.
    int64_t produced = -1;
    if (flags & NetFrame::StreamCompressed)
    {
        CNetConnection* connection = IsConnectionKey(key) ? &m_connections[key] : nullptr;
        if (connection && connection->IsActive() && connection->GetKey() == key && connection->GetInflateStream())
            produced = InflateInto(*connection, body, bodyLength, target.Data(), size);
    }
    else
    {
        // Goes in as the room available and comes back as the bytes written; uncompress fails when
        // the data would need more.
        uLongf out = size;
        if (uncompress(target.Data(), &out, body, static_cast<uLong>(bodyLength)) == Z_OK)
            produced = static_cast<int64_t>(out);
    }
    // Both forms must give exactly the announced size: 480 bytes from a message that announced 500
    // are dropped, not passed on short.
    if (produced != static_cast<int64_t>(size))
    {
        ++m_counters.messagesDropped;
        return 0;
    }
    // The bytes lie in the shared receive buffer or in a scratch that ends with this call, so the
    // handler must copy what it wants to keep.
    return m_application ? m_application->HandleNetMessage(key, target.Data(), static_cast<int32_t>(size), 0) : 0;
}

// --- TCP links ---

int32_t CNetLayer::ConnectTCP(int32_t slot, const YDBase::YDString& host, uint16_t port)
{
    // The narrow text is a temporary that lives only until this statement ends, so the pointer is
    // good for the duration of the call and no longer.
    return m_socketLayer ? m_socketLayer->ConnectTCP(slot, host.ToNarrow().c_str(), port) : 0;
}

int32_t CNetLayer::ReceiveTCP(const int32_t* slot, uint8_t** buffer, int32_t* size)
{
    return m_socketLayer ? m_socketLayer->ReceiveTCP(slot, buffer, size) : -1;
}

int32_t CNetLayer::SendTCP(int32_t slot, const uint8_t* data, int32_t length)
{
    return m_socketLayer ? m_socketLayer->SendTCP(slot, data, length) : 0;
}

int32_t CNetLayer::CloseTCP(int32_t slot)
{
    return m_socketLayer ? m_socketLayer->CloseTCP(slot) : 0;
}

int32_t CNetLayer::ConnectToHost(int32_t slot, const char* host, uint16_t port)
{
    return m_socketLayer ? m_socketLayer->ConnectTCP(slot, host, port) : 0;
}

int32_t CNetLayer::Send(int32_t slot, const uint8_t* bytes, int32_t length)
{
    return SendTCP(slot, bytes, length);
}

int32_t CNetLayer::Receive(int32_t slot, uint8_t* buffer, int32_t& length)
{
    if (!m_socketLayer || slot < 0 || slot >= SlotCount)
        return -1;
    // The addresses passed are those of the local parameters. `length` is a reference and carries
    // its new value back to the caller, but a change to the `buffer` pointer itself would stay
    // here.
    return m_socketLayer->ReceiveTCP(&slot, &buffer, &length);
}

// Closes a TCP slot. The overload without a parameter is a different operation: it ends the server
// connection over UDP.
int32_t CNetLayer::Disconnect(int32_t slot)
{
    return CloseTCP(slot);
}
