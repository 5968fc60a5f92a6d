#pragma once
// The project's own test peers for the network code, on 127.0.0.1 only, on ports the system picks
// (bound to 0 and read back). Every wait is bounded: a peer that hears nothing gives up after
// its time-out instead of holding a test.

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace TestPeers
{
constexpr uint32_t Loopback = 0x7F000001u;

// A socket of that type (SOCK_STREAM, SOCK_DGRAM) bound to 127.0.0.1 on a port the system picks,
// and that port; -1 when none can be had.
int BindLoopback(int type, uint16_t& port);
// A loopback port of that type that nothing is bound to now (found by a bind, closed again).
uint16_t FreeLoopbackPort(int type);

// A TCP listener that serves one connection at a time on its own thread.
class TcpPeer
{
public:
    enum class Mode
    {
        Echo,  // sends back what it receives until the client closes
        Reset, // on the first bytes received, closes with a reset (linger 0)
        Close, // closes at once after the accept
    };
    explicit TcpPeer(Mode mode, int32_t timeoutMilliseconds = 5000);
    ~TcpPeer();
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    uint16_t Port() const { return m_port; }
    // Waits for the served connection to end; the bytes it received.
    std::string Finish();

private:
    void Serve();

    Mode m_mode;
    int32_t m_timeout;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::string m_received;
    std::thread m_thread;
};

// A bound UDP socket for the tests to send from and receive on.
class UdpPeer
{
public:
    UdpPeer();
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    uint16_t Port() const { return m_port; }
    bool SendTo(uint16_t port, const void* bytes, size_t length);
    // One datagram within the time-out: true with its bytes and source port.
    bool Receive(std::vector<uint8_t>& bytes, uint16_t& sourcePort, int32_t timeoutMilliseconds = 5000);

private:
    int m_socket = -1;
    uint16_t m_port = 0;
};

// A loopback TCP port that is bound but never listens, held for the peer's life so that no other
// program can take it: a connect to it is refused.
class RefusingTcpPort
{
public:
    RefusingTcpPort();
    ~RefusingTcpPort();
    RefusingTcpPort(const RefusingTcpPort&) = delete;
    RefusingTcpPort& operator=(const RefusingTcpPort&) = delete;

    uint16_t Port() const { return m_port; }

private:
    int m_socket = -1;
    uint16_t m_port = 0;
};
}
