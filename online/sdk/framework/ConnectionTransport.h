#pragma once
// Vosk::ConnectionTransport: one server connection over a packet channel of the network kit,
// adding the connect time-out, the inactivity time-out and the events its transactor listens to.
// Vosk::ServerAddressBook: the hub's host-name look-ups (four at most, each failed after its
// bound even when the kit's look-up never answers) and what the greeting taught about the
// lobby and messenger hosts and the domain partition.

#include "online/sdk/framework/FrameworkService.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/Transactor.h"
#include "online/sdk/framework/Txn.h"

#include <cstdint>

struct PacketChannel;
struct KitLookup;

namespace Vosk
{
constexpr int32_t TransportConnectFailed = -201;
constexpr int32_t TransportNoChannel = -202;
constexpr int32_t TransportUnresolved = -203;
constexpr int32_t TransportNotConnected = -205;
constexpr int32_t TransportInactive = -206;

class ConnectionTransport final : public PacketTransport
{
public:
    static constexpr uint32_t ConnectTimeout = 16000;
    static constexpr uint32_t DefaultInactivity = 240000;
    static constexpr int32_t LobbyPacketSize = 8096;

    // A channel of packetSize + 128 bytes; Channel() is null when it cannot be made.
    explicit ConnectionTransport(int32_t packetSize);
    ~ConnectionTransport() override;
    ConnectionTransport(const ConnectionTransport&) = delete;
    ConnectionTransport& operator=(const ConnectionTransport&) = delete;

    void SetListener(ConnectionEvents* listener) { m_listener = listener; }
    int32_t Update(uint32_t now) override;
    int32_t Send(uint32_t tag, uint32_t word, const void* body, int32_t length) override;
    // `serverName` is the name the server's certificate must carry.
    int32_t Connect(const NetAddress& address, bool secure, const char* serverName);
    void Disconnect();
    // Pumps the channel until its queued output has left or `milliseconds` have passed: a last
    // packet before a disconnect (the Goodbye) gets its chance to reach the server.
    void Flush(uint32_t milliseconds);
    // 0 arms it with 240000 ms.
    void SetInactivityTimeout(uint32_t milliseconds);
    void RequestDisconnect() { m_disconnectRequested = true; }

    PacketChannel* Channel() const { return m_channel; }
    bool IsConnected() const { return m_connected; }
    uint32_t InactivityTimeout() const { return m_inactivity; }
    bool InactivityArmed() const { return m_inactivityCheck; }

private:
    ConnectionEvents* m_listener = nullptr;
    PacketChannel* m_channel = nullptr;
    uint32_t m_connectStarted = 0;
    uint32_t m_inactivity = DefaultInactivity;
    uint32_t m_lastReceive = 0;
    bool m_connected = false;
    bool m_inactivityCheck = false;
    bool m_disconnectRequested = false;
};

// Called with the port and the resolved IPv4 address (host order), 0 when the look-up failed.
struct LookupCallback
{
    void (*function)(void* target, int32_t port, uint32_t address) = nullptr;
    void* target = nullptr;
    bool Empty() const { return !function; }
};

class ServerAddressBook final : public IdleListener
{
public:
    static constexpr int32_t LookupSlots = 4;
    static constexpr uint32_t LookupTimeout = 10000;
    static constexpr int32_t LookupsFull = -1;
    static constexpr int32_t NameTooLong = -2;

    explicit ServerAddressBook(ServiceHubImpl* hub) : m_hub(hub) {}
    ~ServerAddressBook() override;
    ServerAddressBook(const ServerAddressBook&) = delete;
    ServerAddressBook& operator=(const ServerAddressBook&) = delete;

    // 0, or -1 when four look-ups are pending (the callback is then never called).
    int32_t LookUp(const char* host, int32_t port, const LookupCallback& callback);
    // The default server host of the client string and the environment name; -2 without a
    // look-up when the two together are too long for a host name.
    int32_t LookUpDefaultHost(const char* clientString, const char* locale, const char* environment, int32_t port,
                              const LookupCallback& callback);
    int32_t LookUpMessenger(int32_t port, const LookupCallback& callback);
    int32_t LookUpLobby(int32_t port, const LookupCallback& callback);
    void SetLobbyAddress(const char* host, int32_t port);
    void SetMessengerAddress(const char* host, int32_t port);
    const char* MessengerHost() const { return m_messengerHost; }
    int32_t MessengerPort() const { return m_messengerPort; }
    const char* LobbyHost() const { return m_lobbyHost; }
    int32_t LobbyPort() const { return m_lobbyPort; }
    const DomainPartition& GetDomainPartition() const { return m_partition; }
    void SetDomainPartition(const DomainPartition& partition) { m_partition = partition; }
    int32_t Pending() const { return m_pending; }

    // The default server host: the name the derived hosts end in and the server certificates
    // carry; empty derives no host.
    void SetDefaultServerHost(const char* host);
    const char* DefaultServerHost() const { return m_defaultHost; }
    // "<client string>.<environment>.<default server host>", without the environment when it
    // has no name; false (empty) when it does not fit or there is no default server host.
    bool DeriveDefaultHost(const char* clientString, const char* environment, char (&host)[130]) const;

    void Idle(uint32_t now) override;

private:
    struct Slot
    {
        LookupCallback callback;
        int32_t port = 0;
        KitLookup* lookup = nullptr;
        uint32_t started = 0;
        char host[64] = {};
    };
    void Finish(Slot& slot, uint32_t address);

    Slot m_slots[LookupSlots];
    int32_t m_pending = 0;
    ServiceHubImpl* m_hub;
    char m_lobbyHost[64] = {};
    char m_messengerHost[64] = {};
    int32_t m_lobbyPort = 0;
    int32_t m_messengerPort = 0;
    DomainPartition m_partition;
    char m_defaultHost[64] = {};
};

// Whether a host-order IPv4 address is a loopback address.
bool IsLoopbackAddress(uint32_t address);
}
