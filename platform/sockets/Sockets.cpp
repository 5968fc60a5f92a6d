/*
 * Opens, uses and closes blocking IPv4 TCP sockets, with waits that another thread or a signal
 * handler can end. Accept and WaitReadable both go through WaitFor, which polls the socket beside
 * one process-wide pipe. InterruptWaits sets a sticky flag and writes to that pipe, so present and
 * later waits give up until ClearWaitInterrupt resets both. Connect, send, receive and mode
 * failures are recorded through the Internal notes, and opened sockets are noted until Close.
 */
#include "platform/sockets/Sockets.h"
#include "platform/sockets/SocketsState.h"
#include "platform/win32/Trace.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>

namespace Sockets
{
namespace
{
// The wake pipe of the waits: once written it stays readable until a test clears it.
std::atomic<bool> g_interrupted{false};
std::atomic<int> g_wakeRead{-1};
std::atomic<int> g_wakeWrite{-1};
std::mutex g_wakeLock;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

// Creates the pipe on first use and returns its read end, or -1 when the system gives none; a
// later wait then tries again.
int WakeDescriptor()
{
    const int existing = g_wakeRead.load(std::memory_order_acquire);
    if (existing >= 0)
        return existing;
    std::lock_guard<std::mutex> guard(g_wakeLock);
    // Checked again under the lock, since another thread may have made the pipe after the first
    // load.
    if (g_wakeRead.load(std::memory_order_relaxed) < 0)
    {
        int fds[2];
        // Non-blocking at both ends: a write to a full pipe must not stall a signal handler, and
        // ClearWaitInterrupt reads until the pipe is empty.
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return -1;
        // The write end is published first, so a thread that sees the read end can count on the
        // write end being there.
        g_wakeWrite.store(fds[1], std::memory_order_release);
        g_wakeRead.store(fds[0], std::memory_order_release);
        // An interrupt requested before the pipe existed had nowhere to write, so it is repeated
        // here. InterruptWaits takes no lock, so calling it with g_wakeLock held cannot deadlock.
        if (g_interrupted.load(std::memory_order_acquire))
            InterruptWaits();
    }
    return g_wakeRead.load(std::memory_order_relaxed);
}

sockaddr_in MakeAddress(uint32_t address, uint16_t port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address);
    return a;
}

// Waits until `fd` is readable or the waits are interrupted.
WaitResult WaitFor(int fd)
{
    const int wake = WakeDescriptor();
    if (g_interrupted.load(std::memory_order_acquire))
        return WaitResult::Interrupted;
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;)
    {
        // Without a pipe only the socket is polled.
        const int n = ::poll(fds, wake >= 0 ? 2 : 1, -1);
        if (n < 0)
        {
            if (errno == EINTR)
            {
                // With no pipe to poll, a signal that breaks off the poll is how an interrupt from
                // its handler gets noticed.
                if (g_interrupted.load(std::memory_order_acquire))
                    return WaitResult::Interrupted;
                continue;
            }
            return WaitResult::Failed;
        }
        // Tested before the socket, so an interrupt wins when both are ready. The byte is left in
        // the pipe to wake every other waiting thread too.
        if (g_interrupted.load(std::memory_order_acquire) || (wake >= 0 && fds[1].revents != 0))
            return WaitResult::Interrupted;
        if (fds[0].revents & POLLNVAL)
            return WaitResult::Failed;
        // A hang-up or socket error also counts as readable; the caller's next receive then
        // reports it.
        if (fds[0].revents != 0)
            return WaitResult::Readable;
    }
}
}

bool Startup(uint16_t requestedVersion, uint16_t& servedVersion)
{
    servedVersion = 0x0002;
    // The major version is the low byte: 0x0202 gives 2 and passes, 0x0101 gives 1 and is refused.
    // The served version is filled in either way.
    if ((requestedVersion & 0xFF) < 2)
    {
        SetLastSocketError(10092);
        return false;
    }
    Win32::TraceEvent("sockets", "started 2.0");
    return true;
}

void Cleanup()
{
    Win32::TraceEvent("sockets", "cleaned up");
}

bool ParseAddress(const char* text, uint32_t& address)
{
    in_addr a = {};
    if (!text || ::inet_pton(AF_INET, text, &a) != 1)
        return false;
    address = ntohl(a.s_addr);
    return true;
}

Socket ConnectTcp(uint32_t address, uint16_t port)
{
    // The guard is asked before a socket exists, so a refusal has nothing to close.
    if (!IsDestinationAllowed(address))
    {
        Internal::NoteRefusal("connect " + DottedText(address) + ":" + std::to_string(port));
        SetLastSocketError(SocketErrorNumber(ENETUNREACH));
        return kInvalidSocket;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        Internal::NoteSystemError(errno);
        return kInvalidSocket;
    }
    const sockaddr_in a = MakeAddress(address, port);
    int rc;
    do
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
    {
        // Noted before the close, which may overwrite errno.
        Internal::NoteSystemError(errno);
        ::close(fd);
        return kInvalidSocket;
    }
    // Close makes the matching NoteClosed call, so the socket should be closed through it.
    Internal::NoteOpened(fd);
    return fd;
}

Socket ListenTcp(uint32_t address, uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return kInvalidSocket;
    // Lets the port be bound again while old connections on it linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in a = MakeAddress(address, port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0)
    {
        ::close(fd);
        return kInvalidSocket;
    }
    Internal::NoteOpened(fd);
    return fd;
}

uint16_t GetLocalPort(Socket socket)
{
    sockaddr_in a = {};
    socklen_t size = sizeof a;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&a), &size) != 0 || a.sin_family != AF_INET)
        return 0;
    return ntohs(a.sin_port);
}

Socket Accept(Socket listener)
{
    if (WaitFor(listener) != WaitResult::Readable)
        return kInvalidSocket;
    int fd;
    do
        fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return kInvalidSocket;
    Internal::NoteOpened(fd);
    return fd;
}

bool Send(Socket socket, const void* bytes, int32_t length)
{
    // A null buffer is accepted with length 0, which sends nothing and returns true.
    if (socket < 0 || length < 0 || (length > 0 && !bytes))
        return false;
    const auto* p = static_cast<const uint8_t*>(bytes);
    int32_t left = length;
    while (left > 0)
    {
        const ssize_t n = ::send(socket, p, static_cast<size_t>(left), MSG_NOSIGNAL);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            Internal::NoteSystemError(errno);
            return false;
        }
        // The system may take only part: if 600 of 1000 bytes go out, the next round sends the
        // remaining 400.
        p += n;
        left -= static_cast<int32_t>(n);
    }
    return true;
}

WaitResult WaitReadable(Socket socket)
{
    if (socket < 0)
        return WaitResult::Failed;
    return WaitFor(socket);
}

int32_t Receive(Socket socket, void* buffer, int32_t capacity)
{
    // A capacity of 0 is refused because a result of 0 means the peer closed.
    if (socket < 0 || capacity <= 0 || !buffer)
        return -1;
    ssize_t n;
    do
        n = ::recv(socket, buffer, static_cast<size_t>(capacity), 0);
    while (n < 0 && errno == EINTR);
    if (n < 0)
    {
        Internal::NoteSystemError(errno);
        return -1;
    }
    return static_cast<int32_t>(n);
}

bool SetNonBlocking(Socket socket, bool nonBlocking)
{
    const int flags = ::fcntl(socket, F_GETFL);
    // The other status flags are read first and kept; only O_NONBLOCK changes.
    if (flags < 0 || ::fcntl(socket, F_SETFL, nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) != 0)
    {
        Internal::NoteSystemError(errno);
        return false;
    }
    return true;
}

void Close(Socket socket)
{
    if (socket >= 0)
    {
        // Noted while the descriptor is still ours: once closed, its number may be reused at once
        // by another thread.
        Internal::NoteClosed(socket);
        ::close(socket);
    }
}

void InterruptWaits()
{
    // The flag is set before the write, so a wait woken by the byte finds it set.
    g_interrupted.store(true, std::memory_order_release);
    const int fd = g_wakeWrite.load(std::memory_order_acquire);
    if (fd >= 0)
    {
        const char byte = 1;
        // A full pipe is already readable: the write may fail without harm.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
}

bool AreWaitsInterrupted()
{
    return g_interrupted.load(std::memory_order_acquire);
}

void ClearWaitInterrupt()
{
    std::lock_guard<std::mutex> guard(g_wakeLock);
    g_interrupted.store(false, std::memory_order_release);
    const int fd = g_wakeRead.load(std::memory_order_relaxed);
    if (fd < 0)
        return;
    char bytes[64];
    // Ends when the non-blocking read finds the pipe empty and returns -1.
    while (::read(fd, bytes, sizeof bytes) > 0)
    {
    }
}
}
