#include "online/net/CNetLayer.h"

#include "platform/win32/Signals.h"

CNetLayer::~CNetLayer()
{
    Close();
}

bool CNetLayer::Initialize()
{
    if (m_initialised.load(std::memory_order_acquire))
        return false;
    m_socketLayer = std::make_unique<CNetSocketLayer>(*this);
    // A close request wakes whatever waits on a peer, so that the game can go down.
    Win32::SetCloseRequestHook(&Sockets::InterruptWaits);
    Ydrin::RegisterNetConnections(this);
    m_registered = true;
    m_initialised.store(true, std::memory_order_release);
    m_state = State::Initialized;
    return true;
}

void CNetLayer::Disconnect()
{
    if (m_socketLayer)
    {
        m_socketLayer->CloseUDP(CNetSocketLayer::Protocol);
        for (int32_t slot = 0; slot < SlotCount; ++slot)
            m_socketLayer->CloseTCP(slot);
    }
    m_state = State::Disconnected;
}

void CNetLayer::Close()
{
    Unregister();
    if (m_socketLayer)
    {
        // The receive task is out of the layer once the socket is closed; only then does the
        // socket layer go.
        m_socketLayer->CloseUDP(CNetSocketLayer::Protocol);
        m_initialised.store(false, std::memory_order_release);
        m_socketLayer.reset();
    }
    m_initialised.store(false, std::memory_order_release);
    m_state = State::Closed;
}

void CNetLayer::Unregister()
{
    if (!m_registered)
        return;
    if (Ydrin::GetNetConnections() == this)
        Ydrin::RegisterNetConnections(nullptr);
    m_registered = false;
}

int32_t CNetLayer::ReceiveDatagram(int32_t protocol, Sockets::Socket socket, int32_t ignored, int32_t consume)
{
    if (!m_initialised.load(std::memory_order_acquire) || !m_socketLayer)
        return 0;
    return m_socketLayer->ReceiveDatagram(protocol, socket, ignored, consume);
}

int32_t CNetLayer::ConnectToHost(int32_t slot, const char* host, uint16_t port)
{
    return m_socketLayer ? m_socketLayer->ConnectTCP(slot, host, port) : 0;
}

int32_t CNetLayer::Send(int32_t slot, const uint8_t* bytes, int32_t length)
{
    return m_socketLayer ? m_socketLayer->SendTCP(slot, bytes, length) : 0;
}

int32_t CNetLayer::Receive(int32_t slot, uint8_t* buffer, int32_t& length)
{
    if (!m_socketLayer || slot < 0 || slot >= SlotCount)
        return -1;
    return m_socketLayer->ReceiveTCP(&slot, &buffer, &length);
}

int32_t CNetLayer::Disconnect(int32_t slot)
{
    return m_socketLayer ? m_socketLayer->CloseTCP(slot) : 0;
}
