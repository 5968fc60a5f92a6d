#pragma once
// CNetLayer: the engine's network layer as the game layer owns it. It is made and initialised at
// start-up and closed in three steps (shutdown, disconnect, close) before it is deleted.
//
// Initialising starts the socket library, asking for version 2.0; the network counts as
// available only when exactly that version is served (another one is undone at once). The layer
// then keeps eight TCP connection slots, 0 to 7, each a socket and a connected flag, and registers
// itself as the engine's INetConnections until it is closed. Hosts are dotted IPv4 numbers; no
// name is ever resolved.
//
// A receive waits without time limit for its peer, except that it ends, reading as a closed
// connection, once the program is asked to close (Ctrl+C, SIGTERM, the window's close): a peer
// that holds the update thread never keeps the game from quitting.
//
// The slots are used from the update thread; the lock guards them against a late close from
// another thread.

#include "base/app/services/INetConnections.h"
#include "client/GameLayerServices.h"
#include "platform/sockets/Sockets.h"

#include <mutex>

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

    bool Initialize() override;
    void Shutdown() override { m_state = State::ShutDown; }
    // Closes every TCP slot.
    void Disconnect() override;
    // Stops serving as the engine's connections and ends the socket library.
    void Close() override;

    int32_t ConnectToHost(int32_t slot, const char* host, uint16_t port) override;
    int32_t Send(int32_t slot, const uint8_t* bytes, int32_t length) override;
    int32_t Receive(int32_t slot, uint8_t* buffer, int32_t& length) override;
    int32_t Disconnect(int32_t slot) override;

    State GetState() const { return m_state; }
    bool IsNetworkAvailable() const { return m_available; }
    bool IsConnected(int32_t slot) const;

private:
    struct TcpSlot
    {
        Sockets::Socket socket = Sockets::kInvalidSocket;
        bool connected = false;
    };

    // The slot's socket when it is connected, else kInvalidSocket.
    Sockets::Socket ConnectedSocket(int32_t slot) const;
    void Unregister();

    State m_state = State::Created;
    bool m_available = false;
    bool m_registered = false;
    mutable std::mutex m_lock;
    TcpSlot m_slots[SlotCount];
};
