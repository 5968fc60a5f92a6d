#pragma once
// The network kit's socket layer: IPv4 stream, datagram and raw sockets over the platform's
// socket layer (platform/sockets), non-blocking throughout. Datagram and raw sockets are read by
// one receive thread, which keeps one datagram per socket, stamped with the tick of its arrival;
// host names are looked up on short-lived threads. Virtual ports give datagram sockets without a
// system socket, fed by 'push' and sending through the send hook. The address map and its
// aliases rewrite destinations before connect and send (tests point multicast discovery at
// loopback this way); the platform's guard then refuses every destination outside loopback that
// QM_NET_ALLOW does not allow.
//
// Locks: the kit's global lock guards the open and closed socket lists; each socket's receive lock
// its buffered datagram; the receive-event lock is held by the receive thread while it waits, so
// that a close never takes a socket away under the wait. Order: the global lock first, then a
// socket's receive lock or the receive-event lock.
//
// Results: counts, or the kit's error codes (0 would-block or in progress, -2 not connected,
// -5 unreachable or refused by the guard, -6 connection refused, -7 other, -11 invalid or closed
// handle, -13 reset).

#include <atomic>
#include <cstdint>

struct KitSocket;

// The IPv4 socket address as the system lays it out: port and address in network order; the
// first four tail bytes carry a receive tick (big-endian) or a map entry's tail word.
struct KitSockAddr
{
    uint16_t family = 0;
    uint16_t port = 0;
    uint32_t address = 0;
    uint8_t tail[8] = {};
};
static_assert(sizeof(KitSockAddr) == 16);
constexpr int32_t KitAfInet = 2;
constexpr int32_t KitSockStream = 1;
constexpr int32_t KitSockDatagram = 2;
constexpr int32_t KitSockRaw = 3;
constexpr int32_t KitSockBufferSize = 1264;

// Host-order address and port into a socket address, and back.
KitSockAddr SockAddress(uint32_t address, uint16_t port);
uint32_t SockAddressHost(const KitSockAddr& address);
uint16_t SockPortHost(const KitSockAddr& address);
uint32_t SockAddressTail(const KitSockAddr& address);

// An address map entry (host order): a destination whose address under `matchMask` equals
// `matchAddress` and whose port matches (low 16 bits of `ports`, 0 any) goes to `newAddress`
// (0: the entry is free) and the new port (high 16 bits, 0 keeps it); `tail` lands in the tail.
struct KitAddressMapEntry
{
    uint32_t matchAddress = 0;
    uint32_t matchMask = 0;
    uint32_t newAddress = 0;
    uint32_t tail = 0;
    uint32_t ports = 0;
};
static_assert(sizeof(KitAddressMapEntry) == 20);
// An alias: a dotted-text pattern ("*.255" ends with, "239.*" begins with, else equal) and the
// address (host order) used for the map search instead.
struct KitAddressAlias
{
    char pattern[96] = {};
    uint32_t replacement = 0;
    uint8_t reserved[8] = {};
};
static_assert(sizeof(KitAddressAlias) == 108);

// -1 when already started, -2 when the state cannot be made.
int32_t SockStart(int32_t threadPriority);
// -1 when not started. Joins the receive thread and every look-up thread.
int32_t SockStop(int32_t keepWinsock);
bool SockIsStarted();

KitSocket* SockOpen(int32_t family, int32_t type, int32_t protocol);
int32_t SockListen(KitSocket* socket, int32_t backlog);
KitSocket* SockAccept(KitSocket* socket, KitSockAddr* address, int32_t* length);
int32_t SockClose(KitSocket* socket);
int32_t SockBind(KitSocket* socket, const KitSockAddr* address, int32_t length);
int32_t SockConnect(KitSocket* socket, const KitSockAddr* address, int32_t length);
int32_t SockSend(KitSocket* socket, const void* data, int32_t length, int32_t reserved, const KitSockAddr* address,
                 int32_t addressLength);
// SockSend to the connected peer of a stream socket, telling the system that more bytes follow at
// once: it may hold them to join the next send's into one segment, so the caller's last send must
// be SockSend, which pushes everything out.
int32_t SockSendMore(KitSocket* socket, const void* data, int32_t length);
int32_t SockRecv(KitSocket* socket, void* buffer, int32_t size, int32_t reserved, KitSockAddr* address,
                 int32_t* addressLength);
int32_t SockQuery(KitSocket* socket, uint32_t selector, int32_t value, void* buffer, int32_t size);
int32_t SockSetting(KitSocket* socket, uint32_t selector, int32_t value, void* pointer, void* pointer2);

// The send hook: a positive answer is the send's result.
using KitSendHook = int32_t (*)(KitSocket* socket, int32_t type, const void* data, int32_t length,
                                const KitSockAddr* address, void* reference);

// A host look-up: poll Done (0 pending, 1 resolved, -1 failed, -2 malformed address), then call
// Free once.
struct KitLookup
{
    std::atomic<int32_t> done{0};
    uint32_t address = 0;
    int32_t (*Done)(KitLookup* lookup) = nullptr;
    void (*Free)(KitLookup* lookup) = nullptr;
    char name[64] = {};
    std::atomic<int32_t> handOver{0};
};
// Null for a negative time-out (the address book enforces the time-out itself).
KitLookup* SockLookup(const char* name, int32_t timeout);

// The local address that would reach `destination`: 0, -1 when the lengths differ, -3 (zeroed) for
// a destination that is not IPv4.
int32_t SockRouteAddress(KitSockAddr* local, int32_t localLength, const KitSockAddr* destination,
                         int32_t destinationLength);

// Text helpers: dotted text of an address (room for 16), dotted text into an address (0, or -1
// with the address zeroed), and the per-thread texts of a host-order address and of a number.
void SockAddressText(const KitSockAddr* address, char* text);
int32_t SockTextAddress(const char* text, KitSockAddr* address);
const char* SockHostText(uint32_t address);
const char* SockNumberText(int32_t number);
uint16_t SockSwap16(uint16_t value);
uint32_t SockSwap32(uint32_t value);

// What tests observe: the receive thread's state (1 running, 0 stopped) and running look-ups.
int32_t SockReceiveThreadState();
int32_t SockLookupThreads();
