#pragma once
// Stands in for the Windows socket library as the engine's network layer and the network kit call
// it: the library start with a requested version (WSAStartup: the version 2.0 is the one served),
// IPv4 stream and datagram sockets (connect, listen, accept, send and receive, sendto and
// recvfrom, non-blocking modes, the options SO_BROADCAST, SO_REUSEADDR, TCP_NODELAY and IP_TTL,
// the local and peer addresses), a wait over up to 64 sockets with a wake object in place of the
// overlapped receives, host look-ups, the route query and the adapter's hardware address. Built
// on POSIX sockets.
//  - Addresses are IPv4 numbers in host order. Names are resolved now, but only through this
//    layer's resolver (getaddrinfo, IPv4) and under the guard below; tests map, fail or hold
//    look-ups (StandIn.h).
//  - The guard: every destination outside 127.0.0.0/8 (a connect, a send to an address, a route
//    query, a name to resolve) is refused unless the environment setting QM_NET_ALLOW allows it
//    (a comma-separated list of dotted addresses, a.b.c.d/bits ranges, host names, or "*" for
//    every destination). "localhost" is 127.0.0.1 without a look-up. Each refusal is counted and
//    written to the platform trace as "network guard: refused <what>"; nothing is sent.
//  - Failures come back as the kit's error codes (TranslateError): would-block and in-progress
//    give 0, EINVAL -11, ENETUNREACH and EHOSTUNREACH -5, ENOTCONN -2, ECONNREFUSED -6,
//    ECONNRESET and EPIPE -13, every other error -7.
//  - Each failed call also leaves the socket library's own error number for the calling thread
//    (GetLastSocketError, as WSAGetLastError gives it): 10035 would-block, 10040 a datagram too
//    long, 10048 the address in use, 10051 the network unreachable (also a destination the guard
//    refused), 10054 a connection reset, 10060 a time-out, 10061 a refused connection, 11001 a
//    name that did not resolve, and the other numbers of the same family (SocketErrorNumber).
//  - The library start and its cleanup are written to the platform trace ("sockets: started
//    2.0", "sockets: cleaned up"), so that a test of the program sees every start undone.
//  - A wait for a readable socket has no time limit, but every wait ends at once when the program
//    is asked to close (InterruptWaits, safe to call from a signal handler). The request is
//    sticky: a program that is closing never blocks on a peer again.
//  - Sends of the blocking calls are whole: Send returns true only when every byte went out.
//    SIGPIPE is never raised.
//  - The route query connects a datagram socket and reads its local address: no packet is sent.
//  - The adapter address is the hardware address of the first interface that is not loopback
//    (six zero bytes when there is none).
// Also: a datagram read that leaves it queued (PeekFrom), the dotted text of an address
// (DottedText, as inet_ntoa gives it) and the machine's own host name (GetHostName).
// Left out: IPv6, raw sockets beyond what the system grants (opening one usually fails without
// the right to), overlapped I/O.
#include <climits>
#include <cstdint>
#include <string>

namespace Sockets
{
using Socket = int;
constexpr Socket kInvalidSocket = -1;
constexpr uint32_t kLoopbackAddress = 0x7F000001u;

// The library start: true, with the version served, when the requested major version is 2 or
// more; the served version is 2.0 (0x0002, major in the low byte as WSAStartup gives it).
bool Startup(uint16_t requestedVersion, uint16_t& servedVersion);
void Cleanup();

// A dotted IPv4 number ("127.0.0.1") into an address; false for anything else (no name lookup).
bool ParseAddress(const char* text, uint32_t& address);
// The dotted text of an address ("127.0.0.1").
std::string DottedText(uint32_t address);
// The machine's own host name; false when the system gives none.
bool GetHostName(std::string& name);

// The socket library's error number of the calling thread's last failed call (0 after none).
int32_t GetLastSocketError();
void SetLastSocketError(int32_t error);
// The socket library's error number of a system error number (0 for 0; 10107, a failed system
// call, for one without a counterpart).
int32_t SocketErrorNumber(int systemError);

// A connected TCP socket to address:port, or kInvalidSocket.
Socket ConnectTcp(uint32_t address, uint16_t port);
// A socket listening on address:port (port 0: a free port the system picks), or kInvalidSocket.
Socket ListenTcp(uint32_t address, uint16_t port);
// The local port of a bound socket, 0 when it has none.
uint16_t GetLocalPort(Socket socket);
// The next connection of a listening socket, waiting without limit (ends on InterruptWaits).
Socket Accept(Socket listener);

// True when every byte was sent.
bool Send(Socket socket, const void* bytes, int32_t length);

enum class WaitResult
{
    Readable,
    Interrupted,
    Failed,
};
// Waits until the socket is readable (data, or the peer closed).
WaitResult WaitReadable(Socket socket);
// Receives at most `capacity` bytes: the count, 0 when the peer closed, -1 on failure.
int32_t Receive(Socket socket, void* buffer, int32_t capacity);

// The socket's mode for the kit's calls below (ioctlsocket with FIONBIO); false on failure.
bool SetNonBlocking(Socket socket, bool nonBlocking);
void Close(Socket socket);

// Ends every wait, now and later (async-signal-safe).
void InterruptWaits();
bool AreWaitsInterrupted();
// Lets waits block again (tests only; a closing program never takes it back).
void ClearWaitInterrupt();

// --- The non-blocking calls of the network kit. Counts pass unchanged; failures are negative. ---

// The kit's code of a system error number.
int32_t TranslateError(int systemError);
// ReceiveFrom's answer when nothing is there to read yet.
constexpr int32_t kNothingYet = INT32_MIN;

struct Address
{
    uint32_t address = 0;
    uint16_t port = 0;
};

enum class SocketType : int32_t
{
    Stream = 1,
    Datagram = 2,
    Raw = 3,
};

enum class SocketOption
{
    Broadcast,    // SO_BROADCAST
    ReuseAddress, // SO_REUSEADDR
    NoDelay,      // TCP_NODELAY
    TimeToLive,   // IP_TTL
};

// A non-blocking IPv4 socket, or kInvalidSocket with the code in `error`.
Socket OpenSocket(SocketType type, int32_t protocol, int32_t& error);
int32_t SetOption(Socket socket, SocketOption option, int32_t value);
int32_t BindTo(Socket socket, Address local);
// 0 while the connect is in progress; a destination the guard refuses gives -5.
int32_t ConnectTo(Socket socket, Address destination);
int32_t ListenOn(Socket socket, int32_t backlog);
// A pending connection as a non-blocking socket, or kInvalidSocket (error 0 when none waits).
Socket AcceptFrom(Socket listener, Address* peer, int32_t& error);
// Without `destination` the connected peer. A destination the guard refuses gives -5.
int32_t SendTo(Socket socket, const void* bytes, int32_t length, const Address* destination);
// A stream send to the connected peer that tells the system more bytes follow at once, so it may
// join them with the next send's into one segment instead of sending this one alone.
int32_t SendMore(Socket socket, const void* bytes, int32_t length);
// The count (0 for a stream the peer closed), kNothingYet, or an error. A datagram longer than
// `capacity` is cut to it, counted, and `cut` is set.
int32_t ReceiveFrom(Socket socket, void* buffer, int32_t capacity, Address* source, bool* cut);
// As ReceiveFrom, but the datagram stays queued for the next read.
int32_t PeekFrom(Socket socket, void* buffer, int32_t capacity, Address* source, bool* cut);
int32_t GetLocalAddress(Socket socket, Address& address);
int32_t GetPeerAddress(Socket socket, Address& address);
// A connect in progress: 0 still pending, 1 connected, -1 failed (a zero-time wait).
int32_t ConnectState(Socket socket);
// Shuts both directions down and closes.
void ShutdownAndClose(Socket socket);

// The wake object of the waits below (an event file descriptor, auto-reset by WaitSockets).
int32_t CreateWake();
void SetWake(int32_t wake);
void CloseWake(int32_t wake);
constexpr int32_t kMaxWaitSockets = 64;
// Waits up to `timeoutMilliseconds` (negative: no limit) until one of at most 64 sockets is
// readable or in error, or the wake object (when not -1) is set. `ready[i]` tells which; the wake
// object's flag is `woken`. The number of sockets ready, 0 at the time-out, or an error.
int32_t WaitSockets(const Socket* sockets, int32_t count, int32_t wake, int32_t timeoutMilliseconds,
                    uint8_t* ready, bool* woken);

// A host name to its first IPv4 address (dotted numbers need no look-up). 0, or -1 when the name
// does not resolve or the guard refuses it.
int32_t Resolve(const char* name, uint32_t& address);
// The local address the system would use to reach `destination` (no packet is sent): 0, or an
// error (-5 when the guard refuses the destination).
int32_t RouteAddress(Address destination, uint32_t& local);
// The first IPv4 address of an interface that is not loopback, 0 when there is none.
uint32_t InterfaceAddress();
// The hardware address of the first interface that is not loopback; six zeros when none.
void AdapterAddress(uint8_t address[6]);

// True when the guard lets `address` be reached (loopback, or allowed by QM_NET_ALLOW).
bool IsDestinationAllowed(uint32_t address);
}
