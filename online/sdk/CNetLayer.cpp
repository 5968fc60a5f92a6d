/*
 * Keeps a fixed set of TCP connections and serves them to the engine as its INetConnections.
 * Initialize starts the socket library and registers the layer; ConnectToHost then fills a slot,
 * which Send and Receive use until Disconnect empties it. The lock guards the slot table, while
 * connecting, sending and waiting run outside it on a copied socket number.
 */
#include "online/sdk/CNetLayer.h"

#include "base/log/Log.h"
#include "platform/win32/Signals.h"

namespace
{
constexpr uint16_t RequestedSocketVersion = 0x0002;

bool IsSlot(int32_t slot)
{
    return slot >= 0 && slot < Ydrin::INetConnections::SlotCount;
}
}

CNetLayer::~CNetLayer()
{
    Unregister();
    for (int32_t slot = 0; slot < SlotCount; ++slot)
        Disconnect(slot);
}

bool CNetLayer::Initialize()
{
    uint16_t served = 0;
    m_available = Sockets::Startup(RequestedSocketVersion, served);
    if (m_available && served != RequestedSocketVersion)
    {
        Sockets::Cleanup();
        m_available = false;
    }
    // A close request wakes whatever waits on a peer, so that the game can go down.
    Win32::SetCloseRequestHook(&Sockets::InterruptWaits);
    Ydrin::RegisterNetConnections(this);
    m_registered = true;
    m_state = State::Initialized;
    // Also true when no usable socket library was found: the layer is registered all the same, and
    // ConnectToHost then refuses with 0.
    return true;
}

void CNetLayer::Disconnect()
{
    // The lock is taken slot by slot inside the call; holding it around this loop would deadlock,
    // as std::mutex is not recursive.
    for (int32_t slot = 0; slot < SlotCount; ++slot)
        Disconnect(slot);
    m_state = State::Disconnected;
}

void CNetLayer::Close()
{
    Unregister();
    if (m_available)
        Sockets::Cleanup();
    m_available = false;
    m_state = State::Closed;
}

void CNetLayer::Unregister()
{
    if (!m_registered)
        return;
    // Another object may have registered itself since, and it must stay in place.
    if (Ydrin::GetNetConnections() == this)
        Ydrin::RegisterNetConnections(nullptr);
    m_registered = false;
}

bool CNetLayer::IsConnected(int32_t slot) const
{
    return ConnectedSocket(slot) != Sockets::kInvalidSocket;
}

Sockets::Socket CNetLayer::ConnectedSocket(int32_t slot) const
{
    if (!IsSlot(slot))
        return Sockets::kInvalidSocket;
    std::lock_guard<std::mutex> guard(m_lock);
    return m_slots[slot].connected ? m_slots[slot].socket : Sockets::kInvalidSocket;
}

int32_t CNetLayer::ConnectToHost(int32_t slot, const char* host, uint16_t port)
{
    if (!IsSlot(slot) || !m_available)
        return 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_slots[slot].connected)
            return 0;
    }
    uint32_t address = 0;
    if (!Sockets::ParseAddress(host, address))
    {
        QM_LOG(Network, u"Not connecting to \"%hs\": only numeric IPv4 addresses are used", host ? host : "");
        return 0;
    }
    const Sockets::Socket socket = Sockets::ConnectTcp(address, port);
    if (socket == Sockets::kInvalidSocket)
        return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    // Connecting ran without the lock, so the slot may have been filled meanwhile. The earlier
    // connection stays, and the new socket is closed here or it would leak.
    if (m_slots[slot].connected)
    {
        Sockets::Close(socket);
        return 0;
    }
    m_slots[slot].socket = socket;
    m_slots[slot].connected = true;
    return 1;
}

int32_t CNetLayer::Send(int32_t slot, const uint8_t* bytes, int32_t length)
{
    const Sockets::Socket socket = ConnectedSocket(slot);
    if (socket == Sockets::kInvalidSocket)
        return 0;
    return Sockets::Send(socket, bytes, length) ? 1 : 0;
}

int32_t CNetLayer::Receive(int32_t slot, uint8_t* buffer, int32_t& length)
{
    const Sockets::Socket socket = ConnectedSocket(slot);
    if (socket == Sockets::kInvalidSocket || !buffer || length <= 0)
        return -1;
    if (Sockets::WaitReadable(socket) != Sockets::WaitResult::Readable)
        return -1;
    const int32_t received = Sockets::Receive(socket, buffer, length);
    if (received <= 0)
        return -1;
    // length comes in as the buffer's capacity and goes out as the bytes read. TCP keeps no
    // message bounds, so 100 bytes may arrive where 512 were asked for.
    length = received;
    return 1;
}

int32_t CNetLayer::Disconnect(int32_t slot)
{
    if (!IsSlot(slot))
        return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    TcpSlot& s = m_slots[slot];
    if (!s.connected)
        return 0;
    Sockets::Close(s.socket);
    s.socket = Sockets::kInvalidSocket;
    s.connected = false;
    return 1;
}
