/*
 * Runs the program's IPv4 sockets over Linux calls, turning errno values into a small set of
 * result codes and a per-thread last error. Outgoing destinations and name look-ups pass a guard
 * first: loopback is let through, the rest must match an allow list. One mutex-guarded state,
 * reached through Calls(), holds the open sockets with their byte counts, the allow list and the
 * injected failures, which the Control functions at the end set and read. Functions ending in
 * Locked expect that mutex to be held. It is not recursive, so it is dropped before a refusal is
 * noted or bytes are counted.
 */
#include "platform/sockets/SocketsState.h"
#include "platform/sockets/StandIn.h"
#include "platform/win32/Trace.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace Sockets
{
namespace
{
struct SocketCounts
{
    uint64_t sent = 0;
    uint64_t received = 0;
    // SO_TYPE, asked once: a socket's type never changes, and a receive would otherwise ask it
    // again on every try.
    int type = 0;
};

// An allow-list entry: an address range, or a host name (the resolver's).
struct AllowEntry
{
    // With an empty name the entry is a range in host byte order, matched by address and mask.
    // With a name, address and mask stay 0 and only the name counts.
    uint32_t address = 0;
    uint32_t mask = 0;
    std::string name;
};

struct SocketCallsState
{
    std::mutex lock;
    std::condition_variable lookupSignal;
    std::map<Socket, SocketCounts> open;
    int32_t refusals = 0;
    int32_t cutDatagrams = 0;
    std::map<std::string, uint32_t> mappedNames;
    std::vector<std::string> failedNames;
    bool holdLookups = false;
    // Raised to let the look-ups waiting at that moment go while holdLookups stays set; each
    // waiter compares it with the value it saw on arrival.
    uint64_t releaseGeneration = 0;
    int32_t heldLookups = 0;
    int nextError[3] = {0, 0, 0};
    int32_t nextShortSend = -1;
    bool adapterSet = false;
    uint8_t adapter[6] = {};
    bool interfaceSet = false;
    uint32_t interfaceAddress = 0;
    bool allowListSet = false;
    std::string allowListText;
    bool allowAll = false;
    std::vector<AllowEntry> allow;
    bool allowParsed = false;
};

// Built on first use, so a call made while other statics are still being set up finds it ready.
SocketCallsState& Calls()
{
    static SocketCallsState state;
    return state;
}

sockaddr_in SocketCallsAddress(Address a)
{
    sockaddr_in s = {};
    s.sin_family = AF_INET;
    s.sin_port = htons(a.port);
    s.sin_addr.s_addr = htonl(a.address);
    return s;
}

Address SocketCallsFrom(const sockaddr_in& s)
{
    return Address{ntohl(s.sin_addr.s_addr), ntohs(s.sin_port)};
}

bool IsLoopback(uint32_t address)
{
    return (address >> 24) == 127;
}

// Parses the allow list once (under the state lock).
void ParseAllowList(SocketCallsState& state)
{
    if (state.allowParsed)
        return;
    state.allowParsed = true;
    state.allowAll = false;
    state.allow.clear();
    std::string text = state.allowListText;
    // A list given through SetAllowList wins over the environment variable, even when it is empty.
    // With neither, the list has no entries and only loopback addresses pass.
    if (!state.allowListSet)
    {
        const char* setting = std::getenv("QM_NET_ALLOW");
        text = setting ? setting : "";
    }
    size_t start = 0;
    // The <= lets an empty text or a trailing comma run one more round with an empty item, which
    // is skipped. For "a,b" the rounds start at 0 and 2; then start is 4, past the size of 3.
    while (start <= text.size())
    {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(start, end - start);
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        start = end + 1;
        if (item.empty())
            continue;
        if (item == "*")
        {
            state.allowAll = true;
            continue;
        }
        AllowEntry entry;
        const size_t slash = item.find('/');
        uint32_t address = 0;
        int bits = 32;
        if (slash != std::string::npos)
        {
            char* endOfBits = nullptr;
            const long parsed = std::strtol(item.c_str() + slash + 1, &endOfBits, 10);
            bits = (*endOfBits == 0 && parsed >= 0 && parsed <= 32) ? static_cast<int>(parsed) : -1;
        }
        if (bits >= 0 && ParseAddress(item.substr(0, slash).c_str(), address))
        {
            // Shifting a 32-bit value by 32 is undefined, hence the separate case for 0 bits. 8
            // bits shift by 24 and give 0xFF000000. The host bits of the address are cleared next,
            // as the check compares the masked destination with it.
            entry.mask = bits == 0 ? 0 : 0xFFFFFFFFu << (32 - bits);
            entry.address = address & entry.mask;
        }
        else
        {
            std::transform(item.begin(), item.end(), item.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            entry.name = item;
        }
        state.allow.push_back(entry);
    }
}

bool AddressAllowedLocked(SocketCallsState& state, uint32_t address)
{
    if (IsLoopback(address))
        return true;
    ParseAllowList(state);
    if (state.allowAll)
        return true;
    for (const AllowEntry& entry : state.allow)
    {
        // The name test matters: a name entry has mask 0 and address 0, which would match every
        // destination.
        if (entry.name.empty() && (address & entry.mask) == entry.address)
            return true;
    }
    return false;
}

bool NameAllowedLocked(SocketCallsState& state, const std::string& lowerName)
{
    ParseAllowList(state);
    if (state.allowAll)
        return true;
    for (const AllowEntry& entry : state.allow)
    {
        if (!entry.name.empty() && entry.name == lowerName)
            return true;
    }
    return false;
}

// Checks a destination, counting and tracing a refusal.
bool GuardDestination(Address destination, const char* call)
{
    SocketCallsState& state = Calls();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (AddressAllowedLocked(state, destination.address))
            return true;
    }
    Internal::NoteRefusal(std::string(call) + " " + DottedText(destination.address) + ":" +
                          std::to_string(destination.port));
    // Callers answer a refusal with -5, the code TranslateError gives for ENETUNREACH, so it looks
    // like an unreachable network.
    SetLastSocketError(SocketErrorNumber(ENETUNREACH));
    return false;
}

// The injected error of the next call of that kind (0 for none), taken once.
int TakeNextErrorLocked(SocketCallsState& state, SocketsStandIn::Call call)
{
    int& slot = state.nextError[static_cast<int>(call)];
    const int error = slot;
    slot = 0;
    return error;
}

int TakeNextError(SocketsStandIn::Call call)
{
    SocketCallsState& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    return TakeNextErrorLocked(state, call);
}

void CountBytes(Socket socket, int64_t sent, int64_t received)
{
    SocketCallsState& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    auto it = state.open.find(socket);
    // A socket closed meanwhile is skipped; indexing the map would add it back and raise the
    // OpenSockets count.
    if (it == state.open.end())
        return;
    it->second.sent += static_cast<uint64_t>(sent);
    it->second.received += static_cast<uint64_t>(received);
}

// Keeps the exact error for GetLastSocketError and returns the coarse code, which is 0 for a call
// that merely would block.
int32_t LastError()
{
    const int error = errno;
    Internal::NoteSystemError(error);
    return TranslateError(error);
}

bool LowerEquals(const char* name, const char* lower)
{
    for (; *name && *lower; ++name, ++lower)
    {
        if (std::tolower(static_cast<unsigned char>(*name)) != *lower)
            return false;
    }
    return *name == 0 && *lower == 0;
}

bool IsLocalhostName(const char* name)
{
    const size_t length = std::strlen(name);
    // The suffix is 10 characters long and the length must exceed it, so at least one character
    // stands before the dot: "a.localhost" has 11 and passes, ".localhost" does not.
    return LowerEquals(name, "localhost") ||
           (length > 10 && LowerEquals(name + length - 10, ".localhost"));
}
}

namespace Internal
{
void NoteOpened(Socket socket)
{
    SocketCallsState& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    // Linux hands out a closed descriptor's number again, so the entry is replaced: counts start
    // at 0 and the cached type is forgotten.
    state.open[socket] = SocketCounts{};
}

void NoteClosed(Socket socket)
{
    SocketCallsState& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    state.open.erase(socket);
}

void NoteRefusal(const std::string& what)
{
    {
        SocketCallsState& state = Calls();
        std::lock_guard<std::mutex> guard(state.lock);
        ++state.refusals;
    }
    Win32::TraceEvent("network guard", "refused " + what);
}

void NoteSystemError(int systemError)
{
    SetLastSocketError(SocketErrorNumber(systemError));
}
}

namespace
{
// One per thread, so a failure on one thread does not replace the number another thread is about
// to read.
thread_local int32_t t_lastSocketError = 0;
}

std::string DottedText(uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
           std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

int32_t GetLastSocketError()
{
    return t_lastSocketError;
}

void SetLastSocketError(int32_t error)
{
    t_lastSocketError = error;
}

int32_t SocketErrorNumber(int systemError)
{
    switch (systemError)
    {
    case 0:
        return 0;
    case EINTR:
        return 10004;
    case EBADF:
        return 10009;
    case EACCES:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
        return 10024;
    case EWOULDBLOCK:
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
        return 10035;
    case EINPROGRESS:
        return 10036;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return 10040;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
    case EOPNOTSUPP:
        return 10045;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ENETRESET:
        return 10052;
    case ECONNABORTED:
        return 10053;
    case ECONNRESET:
    case EPIPE:
        return 10054;
    case ENOBUFS:
        return 10055;
    case EISCONN:
        return 10056;
    case ENOTCONN:
        return 10057;
    case ESHUTDOWN:
        return 10058;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    case EHOSTDOWN:
        return 10064;
    case EHOSTUNREACH:
        return 10065;
    default:
        return 10107;
    }
}

bool GetHostName(std::string& name)
{
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
    {
        Internal::NoteSystemError(errno);
        name.clear();
        return false;
    }
    name = buffer;
    return !name.empty();
}

// 0 covers success and also a call that has merely not finished yet, so callers that must tell
// these apart need another sign: the receive path turns it into kNothingYet, and after ConnectTo
// one asks ConnectState.
int32_t TranslateError(int systemError)
{
    switch (systemError)
    {
    case 0:
        return 0;
    case EWOULDBLOCK:
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
    case EINPROGRESS:
        return 0;
    case EINVAL:
        return -11;
    case ENETUNREACH:
    case EHOSTUNREACH:
        return -5;
    case ENOTCONN:
        return -2;
    case ECONNREFUSED:
        return -6;
    case ECONNRESET:
    case EPIPE:
        return -13;
    default:
        return -7;
    }
}

bool IsDestinationAllowed(uint32_t address)
{
    SocketCallsState& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    return AddressAllowedLocked(state, address);
}

Socket OpenSocket(SocketType type, int32_t protocol, int32_t& error)
{
    const int kind = type == SocketType::Stream ? SOCK_STREAM : type == SocketType::Datagram ? SOCK_DGRAM : SOCK_RAW;
    // Non-blocking from the start, so a send, receive or accept that cannot go on fails with
    // EWOULDBLOCK. Close-on-exec keeps the descriptor out of programs the process starts.
    const int fd = ::socket(AF_INET, kind | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd < 0)
    {
        error = LastError();
        return kInvalidSocket;
    }
    error = 0;
    Internal::NoteOpened(fd);
    return fd;
}

int32_t SetOption(Socket socket, SocketOption option, int32_t value)
{
    int level = SOL_SOCKET;
    int name = SO_BROADCAST;
    switch (option)
    {
    case SocketOption::Broadcast:
        break;
    case SocketOption::ReuseAddress:
        name = SO_REUSEADDR;
        break;
    case SocketOption::NoDelay:
        level = IPPROTO_TCP;
        name = TCP_NODELAY;
        break;
    case SocketOption::TimeToLive:
        level = IPPROTO_IP;
        name = IP_TTL;
        break;
    }
    const int v = value;
    return ::setsockopt(socket, level, name, &v, sizeof v) == 0 ? 0 : LastError();
}

int32_t BindTo(Socket socket, Address local)
{
    const sockaddr_in a = SocketCallsAddress(local);
    return ::bind(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 ? 0 : LastError();
}

int32_t ConnectTo(Socket socket, Address destination)
{
    if (!GuardDestination(destination, "connect"))
        return -5;
    // Taken only after the guard, so a refused destination leaves the injected error for the next
    // call. When one is taken, the real connect is not made.
    if (const int error = TakeNextError(SocketsStandIn::Call::Connect))
    {
        Internal::NoteSystemError(error);
        return TranslateError(error);
    }
    const sockaddr_in a = SocketCallsAddress(destination);
    int rc;
    do
        rc = ::connect(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    while (rc != 0 && errno == EINTR);
    // 0 means connected or under way: a non-blocking connect normally fails with EINPROGRESS,
    // which becomes 0.
    return rc == 0 ? 0 : LastError();
}

int32_t ListenOn(Socket socket, int32_t backlog)
{
    return ::listen(socket, backlog) == 0 ? 0 : LastError();
}

Socket AcceptFrom(Socket listener, Address* peer, int32_t& error)
{
    sockaddr_in a = {};
    socklen_t size = sizeof a;
    int fd;
    do
        fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&a), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        // With nobody waiting, error becomes 0 beside kInvalidSocket, which tells an empty queue
        // from a failure.
        error = LastError();
        return kInvalidSocket;
    }
    error = 0;
    if (peer)
        *peer = SocketCallsFrom(a);
    Internal::NoteOpened(fd);
    return fd;
}

namespace
{
int32_t SendWithFlags(Socket socket, const void* bytes, int32_t length, const Address* destination, int flags)
{
    if (length < 0 || (length > 0 && !bytes))
        return -11;
    // Without a destination nothing is checked here: the peer of an outgoing connection was
    // checked by ConnectTo.
    if (destination && !GuardDestination(*destination, "send to"))
        return -5;
    size_t size = static_cast<size_t>(length);
    int error = 0;
    {
        SocketCallsState& state = Calls();
        std::lock_guard<std::mutex> guard(state.lock);
        error = TakeNextErrorLocked(state, SocketsStandIn::Call::Send);
        // An injected error leaves the short send for a later call. With a limit of 10, a send of
        // 100 bytes passes 10 to the kernel and returns at most 10; the limit is then used up.
        if (!error && state.nextShortSend >= 0)
        {
            size = std::min(size, static_cast<size_t>(state.nextShortSend));
            state.nextShortSend = -1;
        }
    }
    if (error)
    {
        Internal::NoteSystemError(error);
        return TranslateError(error);
    }
    ssize_t n;
    do
    {
        if (destination)
        {
            const sockaddr_in a = SocketCallsAddress(*destination);
            n = ::sendto(socket, bytes, size, flags, reinterpret_cast<const sockaddr*>(&a), sizeof a);
        }
        else
            n = ::send(socket, bytes, size, flags);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return LastError();
    CountBytes(socket, n, 0);
    return static_cast<int32_t>(n);
}
}

int32_t SendTo(Socket socket, const void* bytes, int32_t length, const Address* destination)
{
    // Without MSG_NOSIGNAL, writing to a stream whose peer has gone would raise SIGPIPE and by
    // default end the process; with it the call fails with EPIPE, which becomes -13.
    return SendWithFlags(socket, bytes, length, destination, MSG_NOSIGNAL);
}

int32_t SendMore(Socket socket, const void* bytes, int32_t length)
{
    // MSG_MORE lets the kernel hold back a partial packet until more data comes, so the last piece
    // of a message should go through SendTo.
    return SendWithFlags(socket, bytes, length, nullptr, MSG_NOSIGNAL | MSG_MORE);
}

namespace
{
int32_t ReceiveDatagramFrom(Socket socket, void* buffer, int32_t capacity, Address* source, bool* cut, int extraFlags)
{
    if (cut)
        *cut = false;
    if (capacity < 0 || (capacity > 0 && !buffer))
        return -11;
    int type = 0;
    int error = 0;
    {
        SocketCallsState& state = Calls();
        std::lock_guard<std::mutex> guard(state.lock);
        error = TakeNextErrorLocked(state, SocketsStandIn::Call::Receive);
        const auto it = state.open.find(socket);
        if (!error && it != state.open.end())
        {
            // 0 is no socket type, so it marks one not asked yet; should the query fail, it stays
            // 0 and the next receive asks again.
            if (it->second.type == 0)
            {
                socklen_t typeSize = sizeof it->second.type;
                ::getsockopt(socket, SOL_SOCKET, SO_TYPE, &it->second.type, &typeSize);
            }
            type = it->second.type;
        }
    }
    if (error)
    {
        Internal::NoteSystemError(error);
        // 0 would read as an empty datagram or the end of a stream, so an injected would-block
        // becomes kNothingYet.
        return TranslateError(error) == 0 ? kNothingYet : TranslateError(error);
    }
    if (type == 0)
    {
        socklen_t typeSize = sizeof type;
        ::getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &typeSize);
    }
    sockaddr_in a = {};
    socklen_t size = sizeof a;
    // MSG_TRUNC makes a datagram socket answer the datagram's whole length, so a cut is seen.
    const int flags = (type == SOCK_STREAM ? 0 : MSG_TRUNC) | extraFlags;
    // The flag is left off for streams because on TCP MSG_TRUNC throws the bytes away instead of
    // copying them.
    ssize_t n;
    do
        n = ::recvfrom(socket, buffer, static_cast<size_t>(capacity), flags, reinterpret_cast<sockaddr*>(&a), &size);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? kNothingYet : LastError();
    // A datagram of 1500 bytes read into 512 gives n = 1500: the caller gets 512 and cut is set.
    if (n > capacity)
    {
        n = capacity;
        if (cut)
            *cut = true;
        SocketCallsState& state = Calls();
        std::lock_guard<std::mutex> guard(state.lock);
        ++state.cutDatagrams;
    }
    // A stream receive fills in no address, and size then comes back too small; the source is
    // reported as a default Address.
    if (source)
        *source = size >= sizeof a ? SocketCallsFrom(a) : Address{};
    CountBytes(socket, 0, n);
    return static_cast<int32_t>(n);
}
}

int32_t ReceiveFrom(Socket socket, void* buffer, int32_t capacity, Address* source, bool* cut)
{
    return ReceiveDatagramFrom(socket, buffer, capacity, source, cut, 0);
}

int32_t PeekFrom(Socket socket, void* buffer, int32_t capacity, Address* source, bool* cut)
{
    return ReceiveDatagramFrom(socket, buffer, capacity, source, cut, MSG_PEEK);
}

int32_t GetLocalAddress(Socket socket, Address& address)
{
    sockaddr_in a = {};
    socklen_t size = sizeof a;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&a), &size) != 0)
        return LastError();
    address = SocketCallsFrom(a);
    return 0;
}

int32_t GetPeerAddress(Socket socket, Address& address)
{
    sockaddr_in a = {};
    socklen_t size = sizeof a;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&a), &size) != 0)
        return LastError();
    address = SocketCallsFrom(a);
    return 0;
}

int32_t ConnectState(Socket socket)
{
    // A zero timeout only looks. A socket becomes writable when its connect has ended, well or
    // badly, so 0 means still under way and the error must be asked for afterwards.
    pollfd p = {socket, POLLOUT, 0};
    const int n = ::poll(&p, 1, 0);
    if (n < 0)
        return -1;
    if (n == 0)
        return 0;
    int error = 0;
    socklen_t size = sizeof error;
    if ((p.revents & (POLLERR | POLLNVAL)) != 0 ||
        ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return -1;
    // Linux reports a stream socket that was never connected as writable and hung up with no
    // error, and this catches it.
    if ((p.revents & POLLHUP) != 0)
        return -1;
    return 1;
}

// shutdown ends the connection even while another descriptor refers to it; close alone would not.
// Its result is ignored, since it fails on an unconnected socket, which still has to be closed.
void ShutdownAndClose(Socket socket)
{
    if (socket < 0)
        return;
    ::shutdown(socket, SHUT_RDWR);
    Close(socket);
}

int32_t CreateWake()
{
    // The counter adds up the writes and one read clears it, so several SetWake calls before a
    // wait give one wake.
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd < 0 ? -1 : fd;
}

void SetWake(int32_t wake)
{
    if (wake < 0)
        return;
    const uint64_t one = 1;
    // A full counter is already set: the write may fail without harm.
    [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
}

void CloseWake(int32_t wake)
{
    if (wake >= 0)
        ::close(wake);
}

int32_t WaitSockets(const Socket* sockets, int32_t count, int32_t wake, int32_t timeoutMilliseconds,
                    uint8_t* ready, bool* woken)
{
    if (woken)
        *woken = false;
    if (count < 0 || count > kMaxWaitSockets || (count > 0 && !sockets))
        return -11;
    pollfd fds[kMaxWaitSockets + 1];
    for (int32_t i = 0; i < count; ++i)
    {
        fds[i] = {sockets[i], POLLIN, 0};
        if (ready)
            ready[i] = 0;
    }
    int used = count;
    if (wake >= 0)
        fds[used++] = {wake, POLLIN, 0};
    // A signal may interrupt poll, so the wait is measured against a fixed end: of 100 ms with a
    // signal after 30, the next round waits about 70. A negative timeout waits without end and
    // leaves the deadline unused.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMilliseconds));
    int n;
    for (;;)
    {
        int wait = timeoutMilliseconds;
        if (timeoutMilliseconds >= 0)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait = static_cast<int>(std::max<int64_t>(0, left.count()));
        }
        n = ::poll(fds, static_cast<nfds_t>(used), wait);
        if (n >= 0 || errno != EINTR)
            break;
    }
    if (n < 0)
        return LastError();
    int32_t readyCount = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // poll also reports errors and hang-ups that were not asked for. They count as ready, so
        // the caller's next receive meets them. A negative descriptor is ignored by poll and stays
        // not ready.
        if (fds[i].revents != 0)
        {
            ++readyCount;
            if (ready)
                ready[i] = 1;
        }
    }
    if (wake >= 0 && fds[count].revents != 0)
    {
        // Reading clears the counter; otherwise the next wait would return at once. The wake is
        // not part of readyCount, so 0 with woken set is a normal answer.
        uint64_t value = 0;
        [[maybe_unused]] const ssize_t read = ::read(wake, &value, sizeof value);
        if (woken)
            *woken = true;
    }
    return readyCount;
}

namespace
{
// The order of sources matters: a numeric address is answered at once, then come injected
// failures, mapped names and localhost names, and only then the allow list and the system's
// resolver. A name both failed and mapped therefore fails.
int32_t ResolveName(const char* name, uint32_t& address)
{
    address = 0;
    if (!name || !*name)
        return -1;
    if (ParseAddress(name, address))
        return 0;
    SocketCallsState& state = Calls();
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    {
        std::unique_lock<std::mutex> guard(state.lock);
        if (state.holdLookups)
        {
            // The value on arrival decides: ReleaseHeldLookups raises it and frees this look-up,
            // while one that arrives later waits for the next release. The wait gives up the lock,
            // so other socket calls go on.
            const uint64_t generation = state.releaseGeneration;
            ++state.heldLookups;
            state.lookupSignal.notify_all();
            state.lookupSignal.wait(guard, [&] { return !state.holdLookups || state.releaseGeneration != generation; });
            --state.heldLookups;
        }
        if (std::find(state.failedNames.begin(), state.failedNames.end(), lower) != state.failedNames.end())
            return -1;
        const auto mapped = state.mappedNames.find(lower);
        if (mapped != state.mappedNames.end())
        {
            // A mapped address is not added to the allow list, so a connect to it still has to
            // pass the guard.
            address = mapped->second;
            return 0;
        }
    }
    if (IsLocalhostName(name))
    {
        address = kLoopbackAddress;
        return 0;
    }
    bool allowed;
    {
        // Locked only for the check: getaddrinfo may take seconds and would hold up the other
        // socket calls.
        std::lock_guard<std::mutex> guard(state.lock);
        allowed = NameAllowedLocked(state, lower);
    }
    if (!allowed)
    {
        Internal::NoteRefusal("look-up " + lower);
        return -1;
    }
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
        return -1;
    int32_t result = -1;
    for (addrinfo* a = found; a; a = a->ai_next)
    {
        if (a->ai_family == AF_INET && a->ai_addr)
        {
            address = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
            result = 0;
            break;
        }
    }
    ::freeaddrinfo(found);
    // The addresses of an allowed name are allowed destinations from now on.
    if (result == 0)
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // This check parses a pending list first, so the new entry is not wiped by a later first
        // parse. The full mask admits exactly this address, until the list is parsed anew.
        if (!AddressAllowedLocked(state, address))
            state.allow.push_back(AllowEntry{address, 0xFFFFFFFFu, {}});
    }
    return result;
}
}

int32_t Resolve(const char* name, uint32_t& address)
{
    const int32_t result = ResolveName(name, address);
    if (result != 0)
        SetLastSocketError(11001);
    return result;
}

int32_t RouteAddress(Address destination, uint32_t& local)
{
    local = 0;
    if (!GuardDestination(destination, "route query"))
        return -5;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return LastError();
    // Connecting a datagram socket only picks the route: nothing is sent.
    const sockaddr_in a = SocketCallsAddress(destination);
    int32_t result = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
        result = LastError();
    else
    {
        sockaddr_in mine = {};
        socklen_t size = sizeof mine;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &size) != 0)
            result = LastError();
        else
            local = ntohl(mine.sin_addr.s_addr);
    }
    ::close(fd);
    return result;
}

uint32_t InterfaceAddress()
{
    {
        SocketCallsState& state = Calls();
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.interfaceSet)
            return state.interfaceAddress;
    }
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return 0;
    uint32_t found = 0;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next)
    {
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET && (i->ifa_flags & IFF_LOOPBACK) == 0)
            found = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    }
    ::freeifaddrs(list);
    return found;
}

void AdapterAddress(uint8_t address[6])
{
    // Cleared first, so a failed query leaves six zeros rather than the caller's old bytes. The
    // parameter is really a pointer, so the size has to be written out.
    std::memset(address, 0, 6);
    {
        SocketCallsState& state = Calls();
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.adapterSet)
        {
            std::memcpy(address, state.adapter, 6);
            return;
        }
    }
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return;
    for (ifaddrs* i = list; i; i = i->ifa_next)
    {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET || (i->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
        if (link->sll_halen == 6)
        {
            std::memcpy(address, link->sll_addr, 6);
            break;
        }
    }
    ::freeifaddrs(list);
}
}

namespace SocketsStandIn::Control
{
using Sockets::Calls;

// Puts the injected failures, overrides and counters back. Open sockets keep their entries, and
// heldLookups is left alone because each waiting look-up lowers it itself.
void ResetAll()
{
    auto& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    state.refusals = 0;
    state.cutDatagrams = 0;
    state.mappedNames.clear();
    state.failedNames.clear();
    state.holdLookups = false;
    // Raising the generation frees the waiters even if a new hold is set before they get to run.
    ++state.releaseGeneration;
    state.lookupSignal.notify_all();
    for (int& e : state.nextError)
        e = 0;
    state.nextShortSend = -1;
    state.adapterSet = false;
    state.interfaceSet = false;
    state.allowListSet = false;
    state.allowListText.clear();
    state.allowParsed = false;
}

namespace
{
std::string StandInLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
}

void MapName(const std::string& name, uint32_t address)
{
    auto& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    state.mappedNames[StandInLower(name)] = address;
}

void FailName(const std::string& name)
{
    auto& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    state.failedNames.push_back(StandInLower(name));
}

void HoldLookups(bool hold)
{
    auto& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    state.holdLookups = hold;
    state.lookupSignal.notify_all();
}

void ReleaseHeldLookups()
{
    auto& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    ++state.releaseGeneration;
    state.lookupSignal.notify_all();
}

// A released look-up stays counted until its thread has run again, so the number may drop a little
// after the release.
int32_t HeldLookups()
{
    auto& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.heldLookups;
}

// One place per kind of call: a second request before the first is used replaces it, and 0
// withdraws it.
void FailNext(Call call, int systemError)
{
    auto& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    state.nextError[static_cast<int>(call)] = systemError;
}

void ShortNextSend(int32_t bytes)
{
    auto& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    // Negative numbers become 0, because -1 in this field means that no limit is set.
    state.nextShortSend = std::max(0, bytes);
}

void SetAdapterAddress(const uint8_t address[6])
{
    auto& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    state.adapterSet = true;
    std::memcpy(state.adapter, address, 6);
}

void ResetAdapterAddress()
{
    auto& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    state.adapterSet = false;
}

void SetInterfaceAddress(uint32_t address)
{
    auto& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    state.interfaceSet = true;
    state.interfaceAddress = address;
}

// Also drops the addresses that earlier look-ups added, since the next check clears and rebuilds
// the entries.
void SetAllowList(const std::string& list)
{
    auto& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    state.allowListSet = true;
    state.allowListText = list;
    state.allowParsed = false;
}

int32_t OpenSockets()
{
    auto& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    return static_cast<int32_t>(state.open.size());
}

// Ask before closing: the entry goes with NoteClosed, and an unknown socket gives 0.
uint64_t BytesSent(Sockets::Socket socket)
{
    auto& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    const auto it = state.open.find(socket);
    return it == state.open.end() ? 0 : it->second.sent;
}

uint64_t BytesReceived(Sockets::Socket socket)
{
    auto& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    const auto it = state.open.find(socket);
    return it == state.open.end() ? 0 : it->second.received;
}

int32_t Refusals()
{
    auto& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.refusals;
}

int32_t CutDatagrams()
{
    auto& state = Calls();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.cutDatagrams;
}
}
