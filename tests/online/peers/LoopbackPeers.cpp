/*
 * Opens loopback sockets on ports the system picks and runs small peers on them. Each peer binds
 * its socket to port 0 and reads the real number back with getsockname. TcpPeer serves one
 * connection on its own thread and hands over the bytes through a join, while UdpPeer works on the
 * caller's thread.
 */
#include "tests/online/peers/LoopbackPeers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestPeers
{
namespace
{
sockaddr_in PeerAddress(uint16_t port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(Loopback);
    return a;
}

uint16_t BoundPort(int fd)
{
    sockaddr_in a = {};
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    return ntohs(a.sin_port);
}

// A closed or broken connection counts as readable too, so the recv that follows reports it; false
// means silence until the time-out or a failed poll.
bool WaitReadable(int fd, int32_t timeout)
{
    pollfd p = {fd, POLLIN, 0};
    return ::poll(&p, 1, timeout) == 1;
}
}

int BindLoopback(int type, uint16_t& port)
{
    port = 0;
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sockaddr_in a = PeerAddress(0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
    {
        ::close(fd);
        return -1;
    }
    port = BoundPort(fd);
    return fd;
}

// Gives 0 when no socket could be bound. The port is no longer held on return, so another program
// may take it before the caller does.
uint16_t FreeLoopbackPort(int type)
{
    uint16_t port = 0;
    const int fd = BindLoopback(type, port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

TcpPeer::TcpPeer(Mode mode, int32_t timeoutMilliseconds) : m_mode(mode), m_timeout(timeoutMilliseconds)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = PeerAddress(0);
    ::bind(m_listener, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    ::listen(m_listener, 4);
    m_port = BoundPort(m_listener);
    // Started last: Serve reads the members set above, and a client can connect as soon as the
    // constructor returns.
    m_thread = std::thread(&TcpPeer::Serve, this);
}

TcpPeer::~TcpPeer()
{
    Finish();
    ::close(m_listener);
}

std::string TcpPeer::Finish()
{
    // The join makes m_received complete and readable without a lock; a later call finds nothing
    // to join and returns the same bytes.
    if (m_thread.joinable())
        m_thread.join();
    return m_received;
}

void TcpPeer::Serve()
{
    if (!WaitReadable(m_listener, m_timeout))
        return;
    const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    if (m_mode != Mode::Close)
    {
        char bytes[4096];
        // The time-out starts afresh for each wait, so it bounds a silence and not the whole
        // connection.
        while (WaitReadable(fd, m_timeout))
        {
            const ssize_t n = ::recv(fd, bytes, sizeof bytes, 0);
            if (n <= 0)
                break;
            m_received.append(bytes, static_cast<size_t>(n));
            if (m_mode == Mode::Reset)
            {
                const linger hard = {1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                break;
            }
            ::send(fd, bytes, static_cast<size_t>(n), MSG_NOSIGNAL);
        }
    }
    ::close(fd);
}

UdpPeer::UdpPeer()
{
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = PeerAddress(0);
    ::bind(m_socket, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    m_port = BoundPort(m_socket);
}

UdpPeer::~UdpPeer()
{
    ::close(m_socket);
}

bool UdpPeer::SendTo(uint16_t port, const void* bytes, size_t length)
{
    const sockaddr_in a = PeerAddress(port);
    return ::sendto(m_socket, bytes, length, 0, reinterpret_cast<const sockaddr*>(&a), sizeof a) ==
           static_cast<ssize_t>(length);
}

bool UdpPeer::Receive(std::vector<uint8_t>& bytes, uint16_t& sourcePort, int32_t timeoutMilliseconds)
{
    if (!WaitReadable(m_socket, timeoutMilliseconds))
        return false;
    // Larger than any UDP payload over IPv4, so no datagram is cut; an empty one still gives true,
    // with no bytes.
    bytes.resize(65536);
    sockaddr_in from = {};
    socklen_t size = sizeof from;
    const ssize_t n = ::recvfrom(m_socket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
    if (n < 0)
        return false;
    bytes.resize(static_cast<size_t>(n));
    sourcePort = ntohs(from.sin_port);
    return true;
}

RefusingTcpPort::RefusingTcpPort()
{
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = PeerAddress(0);
    ::bind(m_socket, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    m_port = BoundPort(m_socket);
}

RefusingTcpPort::~RefusingTcpPort()
{
    ::close(m_socket);
}
}
