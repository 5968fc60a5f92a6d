/*
 * Receives datagrams from a socket into a fixed ring and hands them out one at a time, each with
 * its source address. UdpPortPump fills the ring and UdpPortRecv empties it, each moving its own
 * position under the lock, while UdpPortSend goes straight to the socket. UdpPortBind must come
 * first, since pump, send and receive do no work without a socket.
 */
#include "online/sdk/kit/UdpPort.h"

#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitSocket.h"

#include <cstring>
#include <new>

namespace
{
constexpr uint32_t UdpPortTag = KitCode("udpp");
// Each slot: the datagram length, its source address, then the datagram.
constexpr int32_t UdpPortSlotHeader = 4 + static_cast<int32_t>(sizeof(KitSockAddr));
}

struct UdpPort
{
    KitSocket* socket = nullptr;
    KitLock lock;
    void* group = nullptr;
    uint8_t* base = nullptr;
    int32_t packetSize = 0;
    int32_t slotSize = 0;
    int32_t ringSize = 0;
    // Byte offsets of slots, not counts. readPosition is the slot before the oldest datagram and
    // writePosition the next one to fill, so one slot stays unused: 4 slots hold 3 datagrams.
    int32_t readPosition = 0;
    int32_t writePosition = 0;
};

namespace
{
int32_t UdpPortNext(const UdpPort* udp, int32_t position)
{
    return (position + udp->slotSize) % udp->ringSize;
}
}

UdpPort* UdpPortCreate(int32_t packetSize, int32_t slots)
{
    // With a single slot the starting write position would already lie past the ring.
    if (packetSize <= 0 || slots < 2)
        return nullptr;
    // Rounds the data up to a multiple of 4, so 1190 bytes take 1192 plus the header.
    const int32_t slotSize = ((packetSize + 3) & ~3) + UdpPortSlotHeader;
    const size_t ring = static_cast<size_t>(slotSize) * static_cast<size_t>(slots);
    void* memory = KitAlloc(UdpPortTag, sizeof(UdpPort) + ring);
    if (!memory)
        return nullptr;
    UdpPort* udp = new (memory) UdpPort;
    KitLockInit(&udp->lock, "trellanudp");
    udp->group = KitMemGroupCurrent();
    udp->base = reinterpret_cast<uint8_t*>(udp + 1);
    udp->packetSize = packetSize;
    udp->slotSize = slotSize;
    udp->ringSize = static_cast<int32_t>(ring);
    udp->readPosition = 0;
    udp->writePosition = slotSize;
    return udp;
}

int32_t UdpPortBind(UdpPort* udp, uint16_t port)
{
    if (!udp)
        return -1;
    // A second bind replaces the socket; datagrams already received stay in the ring.
    if (udp->socket)
        SockClose(udp->socket);
    udp->socket = SockOpen(KitAfInet, KitSockDatagram, 0);
    if (!udp->socket)
        return -1;
    const KitSockAddr local = SockAddress(0, port);
    return SockBind(udp->socket, &local, sizeof local);
}

int32_t UdpPortSend(UdpPort* udp, const void* data, int32_t length, const KitSockAddr* address)
{
    if (!udp || !udp->socket)
        return -1;
    return SockSend(udp->socket, data, length, 0, address, sizeof(KitSockAddr));
}

void UdpPortPump(UdpPort* udp)
{
    // Gives up at once when the lock is held, leaving the reading to a later pump.
    if (!udp || !udp->socket || !KitLockTry(&udp->lock))
        return;
    while (udp->writePosition != udp->readPosition)
    {
        uint8_t* slot = udp->base + udp->writePosition;
        KitSockAddr source;
        int32_t sourceLength = sizeof source;
        const int32_t n = SockRecv(udp->socket, slot + UdpPortSlotHeader, udp->packetSize, 0, &source, &sourceLength);
        // Only positive lengths are stored, so a result of 0 from UdpPortRecv means the ring is
        // empty.
        if (n <= 0)
            break;
        std::memcpy(slot, &n, 4);
        std::memcpy(slot + 4, &source, sizeof source);
        udp->writePosition = UdpPortNext(udp, udp->writePosition);
    }
    KitLockLeave(&udp->lock);
}

int32_t UdpPortRecv(UdpPort* udp, void* buffer, int32_t size, KitSockAddr* source)
{
    if (!udp || !udp->socket)
        return -1;
    KitLockEnter(&udp->lock);
    int32_t result = 0;
    const int32_t next = UdpPortNext(udp, udp->readPosition);
    if (next != udp->writePosition)
    {
        const uint8_t* slot = udp->base + next;
        int32_t length = 0;
        std::memcpy(&length, slot, 4);
        // A datagram too large for the caller stays queued, so the call can be repeated with more
        // room.
        if (size < length)
            result = -1;
        else
        {
            if (source)
                std::memcpy(source, slot + 4, sizeof(KitSockAddr));
            if (buffer && length > 0)
                std::memcpy(buffer, slot + UdpPortSlotHeader, static_cast<size_t>(length));
            udp->readPosition = next;
            result = length;
        }
    }
    KitLockLeave(&udp->lock);
    return result;
}

void UdpPortDestroy(UdpPort* udp)
{
    if (!udp)
        return;
    if (udp->socket)
        SockClose(udp->socket);
    KitLockDestroy(&udp->lock);
    udp->~UdpPort();
    KitFree(UdpPortTag, udp);
}

// The port keeps ownership: a later bind or destroy closes this socket.
KitSocket* UdpPortSocket(UdpPort* udp)
{
    return udp ? udp->socket : nullptr;
}

int32_t UdpPortCount(UdpPort* udp)
{
    if (!udp)
        return 0;
    KitLockEnter(&udp->lock);
    // Counted in slots, with 4 slots, read at 3 and write at 1, the distance is (1 - 3 + 4) % 4 =
    // 2, thus 1 datagram.
    const int32_t distance = (udp->writePosition - udp->readPosition + udp->ringSize) % udp->ringSize;
    KitLockLeave(&udp->lock);
    // The write position stands one slot past the last datagram; equal positions mean full.
    return (distance == 0 ? udp->ringSize : distance) / udp->slotSize - 1;
}
