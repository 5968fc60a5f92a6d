/*
 * Moves datagrams between two UDP sockets on one thread, applying a script to each direction. Run
 * waits for either socket or the stop pipe, and Take empties the ready socket, choosing an action
 * for each datagram and passing it on through the other socket. While the thread runs it alone
 * touches the directions; the counters and the drop switch are atomic for the test's side.
 */
#include "tests/online/peers/LossyRelay.h"

#include "tests/online/peers/LoopbackPeers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestPeers
{
namespace
{
sockaddr_in RelayAddress(uint16_t port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(Loopback);
    return a;
}

// Non-blocking because Take reads until recv fails; a blocking socket would hold the thread there,
// away from the stop pipe and the other direction.
int RelaySocket(uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_in a = RelayAddress(0);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    sockaddr_in bound = {};
    socklen_t size = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
    port = ntohs(bound.sin_port);
    return fd;
}
}

LossyRelay::Script LossyRelay::Repeated(const Script& pattern, size_t times)
{
    Script out;
    for (size_t i = 0; i < times; ++i)
        out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}

LossyRelay::LossyRelay(uint16_t portA, uint16_t portB, Script aToB, Script bToA, bool repeat) : m_repeat(repeat)
{
    // A sends to the A-side socket; what it sends leaves through the B-side socket, so B hears A
    // from the B side, and the other way round.
    const int sideA = RelaySocket(m_portForA);
    const int sideB = RelaySocket(m_portForB);
    // Each socket is the from of one direction and the to of the other, which is why the
    // destructor closes only the two from descriptors.
    m_aToB = Direction{sideA, sideB, portB, std::move(aToB), 0, {}, false};
    m_bToA = Direction{sideB, sideA, portA, std::move(bToA), 0, {}, false};
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) == 0)
    {
        m_stopRead = fds[0];
        m_stopWrite = fds[1];
    }
    m_thread = std::thread(&LossyRelay::Run, this);
}

LossyRelay::~LossyRelay()
{
    const char stop = 1;
    // The byte wakes poll at once; the sockets are closed only after the join, when the thread no
    // longer uses them.
    [[maybe_unused]] const ssize_t written = ::write(m_stopWrite, &stop, 1);
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_aToB.from);
    ::close(m_bToA.from);
    ::close(m_stopRead);
    ::close(m_stopWrite);
}

void LossyRelay::SendOn(const Direction& direction, const std::vector<uint8_t>& bytes)
{
    const sockaddr_in to = RelayAddress(direction.toPort);
    ::sendto(direction.to, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void LossyRelay::Take(Direction& direction, std::atomic<uint64_t>& received)
{
    std::vector<uint8_t> bytes(65536);
    for (;;)
    {
        bytes.resize(65536);
        const ssize_t n = ::recv(direction.from, bytes.data(), bytes.size(), 0);
        if (n < 0)
            return;
        bytes.resize(static_cast<size_t>(n));
        ++received;
        Action action = Action::Forward;
        // With a repeating script of Forward, Drop, datagram 2 takes entry 2 % 2 = 0 and is
        // forwarded; without repeat, datagram 2 and later ones keep the default Forward.
        if (!direction.script.empty() && (m_repeat || direction.count < direction.script.size()))
            action = direction.script[direction.count % direction.script.size()];
        ++direction.count;
        if (m_dropAll || action == Action::Drop)
        {
            ++m_dropped;
            continue;
        }
        // SwapWithNext, Forward sends datagrams 0 and 1 out as 1, 0. A dropped datagram does not
        // release the held one, and a second swap while one is held is sent at once, followed by
        // the held one.
        if (action == Action::SwapWithNext && !direction.holding)
        {
            direction.held = bytes;
            direction.holding = true;
            continue;
        }
        SendOn(direction, bytes);
        if (action == Action::Duplicate)
            SendOn(direction, bytes);
        if (direction.holding)
        {
            SendOn(direction, direction.held);
            direction.holding = false;
        }
    }
}

void LossyRelay::Run()
{
    for (;;)
    {
        pollfd fds[3] = {{m_aToB.from, POLLIN, 0}, {m_bToA.from, POLLIN, 0}, {m_stopRead, POLLIN, 0}};
        if (::poll(fds, 3, 20) < 0)
            return;
        if (fds[2].revents)
            return;
        if (fds[0].revents)
            Take(m_aToB, m_fromA);
        if (fds[1].revents)
            Take(m_bToA, m_fromB);
    }
}
}
