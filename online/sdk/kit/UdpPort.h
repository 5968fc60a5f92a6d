#pragma once
// One datagram socket of the kit's socket layer with a small ring of received datagrams, each
// kept with its source address, so that a pumped owner drains them at its own pace. A ring of n
// slots holds at most n - 1 datagrams; further ones wait in the socket. The lock guards the ring
// positions against a second caller; the pump never waits for it.

#include <cstdint>

struct UdpPort;
struct KitSockAddr;

// Null on failure.
UdpPort* UdpPortCreate(int32_t packetSize, int32_t slots);
// Any address, the port in host order (0: the system picks). -1 when no socket opens, else the
// socket layer's bind result.
int32_t UdpPortBind(UdpPort* udp, uint16_t port);
// -1 without a socket, else the socket layer's result.
int32_t UdpPortSend(UdpPort* udp, const void* data, int32_t length, const KitSockAddr* address);
void UdpPortPump(UdpPort* udp);
// The datagram's length, 0 when the ring is empty, -1 without a socket or when `size` is smaller
// than the waiting datagram (which then stays).
int32_t UdpPortRecv(UdpPort* udp, void* buffer, int32_t size, KitSockAddr* source);
void UdpPortDestroy(UdpPort* udp);
// The datagrams held in the ring.
int32_t UdpPortCount(UdpPort* udp);
// The socket, for its queries (null until bound).
struct KitSocket* UdpPortSocket(UdpPort* udp);
