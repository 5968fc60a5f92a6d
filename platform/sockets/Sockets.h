#pragma once
// Stands in for the Windows socket library as the engine's network layer calls it: the library
// start with a requested version (WSAStartup: the version 2.0 is the one served), TCP stream
// sockets to and from IPv4 addresses (connect, listen, accept, send, receive, close), and a wait
// until a socket is readable. Built on POSIX sockets.
//  - Addresses are IPv4 numbers in host order; no name is ever resolved, so that nothing here can
//    be pointed at another machine by a name in data or settings.
//  - A wait for a readable socket has no time limit, but every wait ends at once when the program
//    is asked to close (InterruptWaits, safe to call from a signal handler). The request is
//    sticky: a program that is closing never blocks on a peer again.
//  - Sends are whole: Send returns true only when every byte went out. SIGPIPE is never raised.
// Left out: datagram sockets, non-blocking modes, socket options, name resolution, IPv6.

#include <cstdint>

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

void Close(Socket socket);

// Ends every wait, now and later (async-signal-safe).
void InterruptWaits();
bool AreWaitsInterrupted();
// Lets waits block again (tests only; a closing program never takes it back).
void ClearWaitInterrupt();
}
