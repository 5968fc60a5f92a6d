#pragma once
// The TCP connection slots of the engine's network layer, as the engine below the network layer
// reaches them (the script debugger link). The network layer registers itself here while it is
// initialised; without it every connect fails. Slots are numbered 0 to 7.
//
// Registered and used on the update thread; the pointer itself is published atomically so that
// a late reader on another thread sees either the layer or null.

#include <atomic>
#include <cstdint>

namespace Ydrin
{
class INetConnections
{
public:
    static constexpr int32_t SlotCount = 8;

    virtual ~INetConnections() = default;
    // Opens a TCP connection into the slot: 1, or 0 when the slot is in use, the host is not one
    // the layer connects to, or the connection failed.
    virtual int32_t ConnectToHost(int32_t slot, const char* host, uint16_t port) = 0;
    // 1 when the slot is connected and every byte was sent.
    virtual int32_t Send(int32_t slot, const uint8_t* bytes, int32_t length) = 0;
    // Waits until the slot is readable, then receives at most `length` bytes: 1 with the count in
    // `length`, 0 when nothing was read, -1 when the connection closed or failed, or the program is
    // being closed.
    virtual int32_t Receive(int32_t slot, uint8_t* buffer, int32_t& length) = 0;
    // Closes the slot: 1, or 0 when it was not connected.
    virtual int32_t Disconnect(int32_t slot) = 0;
};

inline std::atomic<INetConnections*>& NetConnectionsSlot()
{
    static std::atomic<INetConnections*> connections{nullptr};
    return connections;
}

inline void RegisterNetConnections(INetConnections* connections)
{
    NetConnectionsSlot().store(connections, std::memory_order_release);
}

// The registered layer, or null.
inline INetConnections* GetNetConnections()
{
    return NetConnectionsSlot().load(std::memory_order_acquire);
}
}
