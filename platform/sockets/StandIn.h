#pragma once
// The test control of the socket layer (Sockets.h): the resolver's names, failed and held
// look-ups, fault hooks for the next connect, send and receive, the adapter and interface
// addresses, the guard's allow list, and what can be observed (open sockets, bytes per socket,
// refusals, cut datagrams). Engine code never uses it. Process-wide and safe from any thread.

#include "platform/sockets/Sockets.h"

#include <cstdint>
#include <string>

namespace SocketsStandIn
{
enum class Call
{
    Connect,
    Send,
    Receive,
};

namespace Control
{
// Forgets every mapping, fault, hold, override and count.
void ResetAll();

// Look-ups of `name` answer `address` (host order) without the system's resolver.
void MapName(const std::string& name, uint32_t address);
// Look-ups of `name` fail.
void FailName(const std::string& name);
// While held, look-ups wait until released (or until the hold is lifted).
void HoldLookups(bool hold);
void ReleaseHeldLookups();
int32_t HeldLookups();

// The next call of that kind fails with the system error number (ECONNREFUSED, ECONNRESET, ...).
void FailNext(Call call, int systemError);
// The next send takes only `bytes` bytes.
void ShortNextSend(int32_t bytes);

// The adapter's hardware address and the interface address; Reset* returns to the system's.
void SetAdapterAddress(const uint8_t address[6]);
void ResetAdapterAddress();
void SetInterfaceAddress(uint32_t address);

// The guard's allow list in place of QM_NET_ALLOW's (same form); ResetAll returns to the setting.
void SetAllowList(const std::string& list);

int32_t OpenSockets();
uint64_t BytesSent(Sockets::Socket socket);
uint64_t BytesReceived(Sockets::Socket socket);
int32_t Refusals();
int32_t CutDatagrams();
}
}
