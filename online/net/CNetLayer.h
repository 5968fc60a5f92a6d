#pragma once
// CNetLayer: the engine's network layer as the game layer owns it. It is made and initialised at
// start-up and closed in three steps (shutdown, disconnect, close) before it is deleted.
//
// Initialising makes the socket layer (online/net/CNetSocketLayer.h), which starts the socket
// library asking for version 2.0; the network counts as available only when exactly that version
// is served. The layer then registers itself as the engine's INetConnections until it is closed:
// its eight TCP connection slots, 0 to 7, are the socket layer's links.
//
// A receive waits without time limit for its peer, except that it ends, reading as a closed
// connection, once the program is asked to close (Ctrl+C, SIGTERM, the window's close): a peer
// that holds the update thread never keeps the game from quitting.
//
// Everything runs on the update thread except ReceiveDatagram, which the socket layer's receive
// task calls on the Network thread while the UDP socket is open.

#include "base/app/services/INetConnections.h"
#include "client/GameLayerServices.h"
#include "online/net/CNetSocketLayer.h"

#include <atomic>
#include <memory>

class CNetLayer final : public Client::INetLayer, public Ydrin::INetConnections
{
public:
    enum class State
    {
        Created,
        Initialized,
        ShutDown,
        Disconnected,
        Closed,
    };

    CNetLayer() = default;
    ~CNetLayer() override;
    CNetLayer(const CNetLayer&) = delete;
    CNetLayer& operator=(const CNetLayer&) = delete;

    // False when already initialised.
    bool Initialize() override;
    void Shutdown() override { m_state = State::ShutDown; }
    // Closes the UDP socket and every TCP slot.
    void Disconnect() override;
    // Stops serving as the engine's connections and lets the socket layer go, which ends the
    // socket library.
    void Close() override;

    int32_t ConnectToHost(int32_t slot, const char* host, uint16_t port) override;
    int32_t Send(int32_t slot, const uint8_t* bytes, int32_t length) override;
    int32_t Receive(int32_t slot, uint8_t* buffer, int32_t& length) override;
    int32_t Disconnect(int32_t slot) override;

    // The receive task's delivery of one readable datagram: 0. Nothing happens unless initialised.
    int32_t ReceiveDatagram(int32_t protocol, Sockets::Socket socket, int32_t ignored, int32_t consume);

    State GetState() const { return m_state; }
    bool IsNetworkAvailable() const { return m_socketLayer && m_socketLayer->IsStarted(); }
    bool IsConnected(int32_t slot) const { return m_socketLayer && m_socketLayer->IsLinkOpen(slot); }
    // The socket layer while initialised, else null.
    CNetSocketLayer* GetSocketLayer() const { return m_socketLayer.get(); }

private:
    void Unregister();

    State m_state = State::Created;
    std::atomic<bool> m_initialised{false};
    bool m_registered = false;
    std::unique_ptr<CNetSocketLayer> m_socketLayer;
};
