#include "online/sdk/kit/KitSocket.h"

#include "online/sdk/kit/KitBase.h"
#include "platform/sockets/Sockets.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

struct KitSocket
{
    KitSocket* next = nullptr;
    KitSocket* nextClosed = nullptr;
    int32_t family = KitAfInet;
    int32_t type = KitSockStream;
    int32_t protocol = 0;
    std::atomic<int8_t> connectionState{0};
    uint8_t isVirtual = 0;
    uint16_t virtualPort = 0;
    std::atomic<Sockets::Socket> handle{Sockets::kInvalidSocket};
    KitLock receiveLock;
    int32_t lastError = 0;
    KitSockAddr source;
    int32_t buffered = 0;
    uint8_t buffer[KitSockBufferSize] = {};
};

namespace
{
constexpr uint32_t KitSocketTag = KitCode("sock");
constexpr uint32_t KitSocketStateTag = KitCode("sktt");
constexpr uint32_t KitLookupTag = KitCode("look");
constexpr int32_t KitSocketTableSize = 32;
constexpr int32_t KitSocketMaxReceivers = Sockets::kMaxWaitSockets - 1;

struct KitSocketState
{
    KitSocket* open = nullptr;
    KitSocket* closed = nullptr;
    KitAddressMapEntry map[KitSocketTableSize] = {};
    KitAddressAlias aliases[KitSocketTableSize] = {};
    uint16_t virtualPorts[KitSocketTableSize] = {};
    void* group = nullptr;
    uint16_t version = 0;
    uint32_t localOverride = 0;
    std::atomic<int32_t> keepRunning{0};
    std::atomic<int32_t> receiveRunning{0};
    int32_t wake = -1;
    KitLock receiveEventLock;
    KitSendHook sendHook = nullptr;
    void* sendReference = nullptr;
    std::thread receiveThread;
};

std::atomic<KitSocketState*> g_kitSocketState{nullptr};

// The look-up threads, each in a record of the kit's memory, joined when it has ended (by the
// maintenance pass) and all at the stop.
struct KitLookupThread
{
    KitLookupThread* next = nullptr;
    std::thread thread;
    std::atomic<bool> ended{false};
};

struct KitSocketLookupThreads
{
    std::mutex lock;
    KitLookupThread* head = nullptr;
    std::atomic<int32_t> running{0};
};

KitSocketLookupThreads& KitSocketLookupPool()
{
    static KitSocketLookupThreads threads;
    return threads;
}

void KitSocketJoinLookups(bool all)
{
    KitSocketLookupThreads& pool = KitSocketLookupPool();
    KitLookupThread* done = nullptr;
    {
        std::lock_guard<std::mutex> guard(pool.lock);
        for (KitLookupThread** link = &pool.head; *link;)
        {
            KitLookupThread* entry = *link;
            if (!all && !entry->ended.load())
            {
                link = &entry->next;
                continue;
            }
            *link = entry->next;
            entry->next = done;
            done = entry;
        }
    }
    while (KitLookupThread* entry = done)
    {
        done = entry->next;
        if (entry->thread.joinable())
            entry->thread.join();
        entry->~KitLookupThread();
        KitFree(KitLookupTag, entry);
    }
}

Sockets::Address KitSocketPlatformAddress(const KitSockAddr& a)
{
    return Sockets::Address{SockAddressHost(a), SockPortHost(a)};
}

void KitSocketStampTick(KitSockAddr& a, uint32_t tick)
{
    a.tail[0] = static_cast<uint8_t>(tick >> 24);
    a.tail[1] = static_cast<uint8_t>(tick >> 16);
    a.tail[2] = static_cast<uint8_t>(tick >> 8);
    a.tail[3] = static_cast<uint8_t>(tick);
}

bool KitSocketIsReceiver(const KitSocket* s)
{
    return s->type == KitSockDatagram || s->type == KitSockRaw;
}

bool KitSocketIsOpen(KitSocketState& state, const KitSocket* socket)
{
    for (KitSocket* s = state.open; s; s = s->next)
    {
        if (s == socket)
            return true;
    }
    return false;
}

void KitSocketFree(KitSocket* socket)
{
    socket->~KitSocket();
    KitFree(KitSocketTag, socket);
}

// Frees the closed sockets (the kit's idle thread every 50 ms, and the stop).
void KitSocketMaintenance(void* reference)
{
    auto* state = static_cast<KitSocketState*>(reference);
    KitLockEnter(nullptr);
    while (KitSocket* s = state->closed)
    {
        state->closed = s->nextClosed;
        KitSocketFree(s);
    }
    KitLockLeave(nullptr);
    KitSocketJoinLookups(false);
}

KitSocket* KitSocketWrap(KitSocketState& state, Sockets::Socket handle, int32_t family, int32_t type, int32_t protocol)
{
    void* memory = KitAlloc(KitSocketTag, sizeof(KitSocket));
    if (!memory)
    {
        Sockets::ShutdownAndClose(handle);
        return nullptr;
    }
    auto* s = new (memory) KitSocket;
    s->family = family;
    s->type = type;
    s->protocol = protocol;
    s->handle.store(handle);
    KitLockInit(&s->receiveLock, "recvthread");
    if (KitSocketIsReceiver(s))
        Sockets::SetOption(handle, Sockets::SocketOption::Broadcast, 1);
    KitLockEnter(nullptr);
    s->next = state.open;
    state.open = s;
    KitLockLeave(nullptr);
    return s;
}

// Reads one datagram into an empty buffer (under the socket's receive lock).
void KitSocketReceiveInto(KitSocket* s)
{
    const Sockets::Socket handle = s->handle.load();
    if (s->buffered != 0 || s->isVirtual || handle == Sockets::kInvalidSocket)
        return;
    Sockets::Address from;
    const int32_t n = Sockets::ReceiveFrom(handle, s->buffer, KitSockBufferSize, &from, nullptr);
    if (n == Sockets::kNothingYet)
        return;
    if (n < 0)
    {
        s->lastError = n;
        s->buffered = n;
        return;
    }
    s->source = SockAddress(from.address, from.port);
    KitSocketStampTick(s->source, KitTick());
    // A datagram of no bytes is still a datagram; it reads as one with nothing in it.
    s->buffered = n == 0 ? INT32_MAX : n;
}

int32_t KitSocketBufferedLength(const KitSocket* s)
{
    return s->buffered == INT32_MAX ? 0 : s->buffered;
}

void KitSocketReceiveThread(KitSocketState* state)
{
    state->receiveRunning.store(1);
    KitSocket* sockets[KitSocketMaxReceivers];
    Sockets::Socket handles[KitSocketMaxReceivers];
    uint8_t ready[KitSocketMaxReceivers];
    while (state->keepRunning.load())
    {
        int32_t count = 0;
        KitLockEnter(nullptr);
        for (KitSocket* s = state->open; s && count < KitSocketMaxReceivers; s = s->next)
        {
            if (!KitSocketIsReceiver(s) || s->isVirtual || s->handle.load() == Sockets::kInvalidSocket)
                continue;
            KitLockEnter(&s->receiveLock);
            const bool empty = s->buffered == 0;
            KitLockLeave(&s->receiveLock);
            if (!empty)
                continue;
            sockets[count] = s;
            handles[count] = s->handle.load();
            ++count;
        }
        KitLockEnter(&state->receiveEventLock);
        KitLockLeave(nullptr);
        const int32_t readyCount = Sockets::WaitSockets(handles, count, state->wake, -1, ready, nullptr);
        KitLockLeave(&state->receiveEventLock);
        if (readyCount <= 0)
            continue;
        KitLockEnter(nullptr);
        for (int32_t i = 0; i < count; ++i)
        {
            if (!ready[i] || !KitSocketIsOpen(*state, sockets[i]))
                continue;
            KitLockEnter(&sockets[i]->receiveLock);
            KitSocketReceiveInto(sockets[i]);
            KitLockLeave(&sockets[i]->receiveLock);
        }
        KitLockLeave(nullptr);
    }
    state->receiveRunning.store(0);
}

// The address map: aliases by dotted text first, then the first matching entry.
KitSockAddr KitSocketMap(const KitSocketState& state, const KitSockAddr& destination)
{
    KitSockAddr result = destination;
    uint32_t address = SockAddressHost(destination);
    const uint16_t port = SockPortHost(destination);
    char text[16];
    SockAddressText(&destination, text);
    const size_t textLength = std::strlen(text);
    for (const KitAddressAlias& alias : state.aliases)
    {
        char pattern[sizeof alias.pattern + 1] = {};
        std::memcpy(pattern, alias.pattern, sizeof alias.pattern);
        const size_t length = std::strlen(pattern);
        if (length == 0)
            continue;
        bool match;
        if (pattern[0] == '*')
            match = textLength >= length - 1 && std::strcmp(text + textLength - (length - 1), pattern + 1) == 0;
        else if (pattern[length - 1] == '*')
            match = std::strncmp(text, pattern, length - 1) == 0;
        else
            match = std::strcmp(text, pattern) == 0;
        if (match)
        {
            if (alias.replacement != 0)
                address = alias.replacement;
            break;
        }
    }
    for (const KitAddressMapEntry& entry : state.map)
    {
        if (entry.newAddress == 0 || (address & entry.matchMask) != entry.matchAddress)
            continue;
        const uint16_t matchPort = static_cast<uint16_t>(entry.ports & 0xFFFF);
        if (matchPort != 0 && port != 0 && matchPort != port)
            continue;
        const uint16_t newPort = static_cast<uint16_t>(entry.ports >> 16);
        result = SockAddress(entry.newAddress, newPort != 0 ? newPort : port);
        KitSocketStampTick(result, entry.tail);
        return result;
    }
    return result;
}

int32_t KitSocketAddTableEntry(void* table, size_t entrySize, const void* entry, bool (*isFree)(const void*))
{
    if (!entry)
        return -1;
    auto* bytes = static_cast<uint8_t*>(table);
    for (int32_t i = 0; i < KitSocketTableSize; ++i)
    {
        if (isFree(bytes + i * entrySize))
        {
            std::memcpy(bytes + i * entrySize, entry, entrySize);
            return i;
        }
    }
    return -1;
}

int32_t KitSocketRemoveTableEntry(void* table, size_t entrySize, const void* entry, int32_t index)
{
    auto* bytes = static_cast<uint8_t*>(table);
    if (!entry)
    {
        if (index < 0 || index >= KitSocketTableSize)
            return -1;
        std::memset(bytes + index * entrySize, 0, entrySize);
        return index;
    }
    for (int32_t i = 0; i < KitSocketTableSize; ++i)
    {
        if (std::memcmp(bytes + i * entrySize, entry, entrySize) == 0)
        {
            std::memset(bytes + i * entrySize, 0, entrySize);
            return i;
        }
    }
    return -1;
}

bool KitSocketMapEntryFree(const void* entry)
{
    return static_cast<const KitAddressMapEntry*>(entry)->newAddress == 0;
}

bool KitSocketAliasFree(const void* entry)
{
    return static_cast<const KitAddressAlias*>(entry)->pattern[0] == 0;
}

void KitLookupRelease(KitLookup* lookup)
{
    // Whichever of the caller's free and the thread's end comes second releases the record.
    if (lookup->handOver.exchange(1) == 0)
        return;
    lookup->~KitLookup();
    KitFree(KitLookupTag, lookup);
}

int32_t KitLookupDone(KitLookup* lookup)
{
    return lookup ? lookup->done.load() : -1;
}

void KitLookupFree(KitLookup* lookup)
{
    if (lookup)
        KitLookupRelease(lookup);
}
}

KitSockAddr SockAddress(uint32_t address, uint16_t port)
{
    KitSockAddr a;
    a.family = KitAfInet;
    a.port = SockSwap16(port);
    a.address = SockSwap32(address);
    return a;
}

uint32_t SockAddressHost(const KitSockAddr& address)
{
    return SockSwap32(address.address);
}

uint16_t SockPortHost(const KitSockAddr& address)
{
    return SockSwap16(address.port);
}

uint32_t SockAddressTail(const KitSockAddr& address)
{
    return (uint32_t(address.tail[0]) << 24) | (uint32_t(address.tail[1]) << 16) | (uint32_t(address.tail[2]) << 8) |
           address.tail[3];
}

uint16_t SockSwap16(uint16_t value)
{
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

uint32_t SockSwap32(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

int32_t SockStart(int32_t threadPriority)
{
    if (g_kitSocketState.load())
        return -1;
    void* memory = KitAlloc(KitSocketStateTag, sizeof(KitSocketState));
    if (!memory)
        return -2;
    auto* state = new (memory) KitSocketState;
    state->group = KitMemGroupCurrent();
    if (KitStart(threadPriority) != 0 && !KitIsStarted())
    {
        state->~KitSocketState();
        KitFree(KitSocketStateTag, memory);
        return -2;
    }
    KitIdleAdd(&KitSocketMaintenance, state);
    Sockets::Startup(0x0002, state->version);
    state->wake = Sockets::CreateWake();
    KitLockInit(&state->receiveEventLock, "recv-event-crit");
    state->keepRunning.store(1);
    state->receiveRunning.store(1);
    g_kitSocketState.store(state);
    state->receiveThread = std::thread(&KitSocketReceiveThread, state);
    return 0;
}

int32_t SockStop(int32_t keepWinsock)
{
    KitSocketState* state = g_kitSocketState.load();
    if (!state)
        return -1;
    KitIdleRemove(&KitSocketMaintenance, state);
    KitIdleSync();
    state->keepRunning.store(0);
    Sockets::SetWake(state->wake);
    if (state->receiveThread.joinable())
        state->receiveThread.join();
    while (state->open)
        SockClose(state->open);
    KitSocketMaintenance(state);
    KitSocketJoinLookups(true);
    g_kitSocketState.store(nullptr);
    KitLockDestroy(&state->receiveEventLock);
    Sockets::CloseWake(state->wake);
    state->~KitSocketState();
    KitFree(KitSocketStateTag, state);
    KitStop();
    if (!keepWinsock)
        Sockets::Cleanup();
    return 0;
}

bool SockIsStarted()
{
    return g_kitSocketState.load() != nullptr;
}

int32_t SockReceiveThreadState()
{
    KitSocketState* state = g_kitSocketState.load();
    return state ? state->receiveRunning.load() : 0;
}

int32_t SockLookupThreads()
{
    return KitSocketLookupPool().running.load();
}

KitSocket* SockOpen(int32_t family, int32_t type, int32_t protocol)
{
    KitSocketState* state = g_kitSocketState.load();
    if (!state || family != KitAfInet || type < KitSockStream || type > KitSockRaw)
        return nullptr;
    int32_t error = 0;
    const Sockets::Socket handle = Sockets::OpenSocket(static_cast<Sockets::SocketType>(type), protocol, error);
    if (handle == Sockets::kInvalidSocket)
        return nullptr;
    return KitSocketWrap(*state, handle, family, type, protocol);
}

int32_t SockListen(KitSocket* socket, int32_t backlog)
{
    if (!socket || socket->handle.load() == Sockets::kInvalidSocket)
        return -11;
    return Sockets::ListenOn(socket->handle.load(), backlog);
}

KitSocket* SockAccept(KitSocket* socket, KitSockAddr* address, int32_t* length)
{
    KitSocketState* state = g_kitSocketState.load();
    if (!state || !socket || socket->family != KitAfInet || socket->handle.load() == Sockets::kInvalidSocket)
        return nullptr;
    if (address && (!length || *length < static_cast<int32_t>(sizeof(KitSockAddr))))
        return nullptr;
    Sockets::Address peer;
    int32_t error = 0;
    const Sockets::Socket handle = Sockets::AcceptFrom(socket->handle.load(), &peer, error);
    if (handle == Sockets::kInvalidSocket)
        return nullptr;
    if (address)
    {
        *address = SockAddress(peer.address, peer.port);
        *length = sizeof(KitSockAddr);
    }
    KitSocket* accepted = KitSocketWrap(*state, handle, socket->family, socket->type, socket->protocol);
    if (accepted)
        accepted->connectionState.store(1);
    return accepted;
}

int32_t SockClose(KitSocket* socket)
{
    KitSocketState* state = g_kitSocketState.load();
    if (!state || !socket)
        return -1;
    KitLockEnter(nullptr);
    KitSocket** link = &state->open;
    while (*link && *link != socket)
        link = &(*link)->next;
    if (!*link)
    {
        KitLockLeave(nullptr);
        return -1;
    }
    *link = socket->next;
    KitLockLeave(nullptr);
    KitIdleSync();
    KitLockEnter(nullptr);
    Sockets::SetWake(state->wake);
    // The receive thread holds this lock while it waits: once it is ours, nothing waits on the
    // socket any more.
    KitLockEnter(&state->receiveEventLock);
    KitLockDestroy(&socket->receiveLock);
    const Sockets::Socket handle = socket->handle.exchange(Sockets::kInvalidSocket);
    Sockets::ShutdownAndClose(handle);
    socket->connectionState.store(0);
    socket->nextClosed = state->closed;
    state->closed = socket;
    KitLockLeave(&state->receiveEventLock);
    KitLockLeave(nullptr);
    return 0;
}

int32_t SockBind(KitSocket* socket, const KitSockAddr* address, int32_t length)
{
    KitSocketState* state = g_kitSocketState.load();
    if (!state || !socket || !address || length < static_cast<int32_t>(sizeof(KitSockAddr)))
        return -11;
    KitSockAddr local = *address;
    if (local.address == 0 && state->localOverride != 0)
        local.address = SockSwap32(state->localOverride);
    const uint16_t port = SockPortHost(local);
    if (socket->type == KitSockDatagram && port != 0)
    {
        for (uint16_t virtualPort : state->virtualPorts)
        {
            if (virtualPort != port)
                continue;
            // As at a close: the receive thread must be out of its wait before the handle goes.
            KitLockEnter(nullptr);
            Sockets::SetWake(state->wake);
            KitLockEnter(&state->receiveEventLock);
            Sockets::ShutdownAndClose(socket->handle.exchange(Sockets::kInvalidSocket));
            socket->isVirtual = 1;
            socket->virtualPort = port;
            KitLockLeave(&state->receiveEventLock);
            KitLockLeave(nullptr);
            return 0;
        }
    }
    const Sockets::Socket handle = socket->handle.load();
    if (handle == Sockets::kInvalidSocket)
        return -11;
    const int32_t result = Sockets::BindTo(handle, KitSocketPlatformAddress(local));
    if (result == 0 && KitSocketIsReceiver(socket))
        Sockets::SetWake(state->wake);
    return result;
}

int32_t SockConnect(KitSocket* socket, const KitSockAddr* address, int32_t length)
{
    KitSocketState* state = g_kitSocketState.load();
    if (!state || !socket || !address || length < static_cast<int32_t>(sizeof(KitSockAddr)))
        return -11;
    socket->connectionState.store(0);
    const Sockets::Socket handle = socket->handle.load();
    if (handle == Sockets::kInvalidSocket)
        return -11;
    Sockets::Address local;
    const bool bound = Sockets::GetLocalAddress(handle, local) == 0 && local.port != 0;
    if (!bound)
    {
        const int32_t result = Sockets::BindTo(handle, Sockets::Address{});
        if (result != 0 && result != -11)
            return result;
    }
    KitLockEnter(nullptr);
    const KitSockAddr mapped = KitSocketMap(*state, *address);
    KitLockLeave(nullptr);
    const int32_t result = Sockets::ConnectTo(handle, KitSocketPlatformAddress(mapped));
    if (KitSocketIsReceiver(socket))
        Sockets::SetWake(state->wake);
    return result;
}

namespace
{
int32_t KitSocketSend(KitSocket* socket, const void* data, int32_t length, const KitSockAddr* address,
                      int32_t addressLength, bool more)
{
    KitSocketState* state = g_kitSocketState.load();
    if (!state || !socket)
        return -11;
    if (KitSendHook hook = state->sendHook)
    {
        const int32_t answer = hook(socket, socket->type, data, length, address, state->sendReference);
        if (answer > 0)
            return answer;
    }
    const Sockets::Socket handle = socket->handle.load();
    if (handle == Sockets::kInvalidSocket || socket->isVirtual)
        return -11;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (socket->type == KitSockRaw)
    {
        // The data begins with an IPv4 header: its time to live is applied, the header not sent.
        if (length < 20 || !bytes)
            return -11;
        const int32_t headerLength = (bytes[0] & 0x0F) * 4;
        if (headerLength < 20 || headerLength > length)
            return -11;
        Sockets::SetOption(handle, Sockets::SocketOption::TimeToLive, bytes[8]);
        bytes += headerLength;
        length -= headerLength;
    }
    if (address)
    {
        if (addressLength < static_cast<int32_t>(sizeof(KitSockAddr)))
            return -11;
        KitLockEnter(nullptr);
        const KitSockAddr mapped = KitSocketMap(*state, *address);
        KitLockLeave(nullptr);
        const Sockets::Address destination = KitSocketPlatformAddress(mapped);
        return Sockets::SendTo(handle, bytes, length, &destination);
    }
    if (more && socket->type == KitSockStream)
        return Sockets::SendMore(handle, bytes, length);
    return Sockets::SendTo(handle, bytes, length, nullptr);
}
}

int32_t SockSend(KitSocket* socket, const void* data, int32_t length, int32_t reserved, const KitSockAddr* address,
                 int32_t addressLength)
{
    (void)reserved;
    return KitSocketSend(socket, data, length, address, addressLength, false);
}

int32_t SockSendMore(KitSocket* socket, const void* data, int32_t length)
{
    return KitSocketSend(socket, data, length, nullptr, 0, true);
}

int32_t SockRecv(KitSocket* socket, void* buffer, int32_t size, int32_t reserved, KitSockAddr* address,
                 int32_t* addressLength)
{
    (void)reserved;
    KitSocketState* state = g_kitSocketState.load();
    if (!state || !socket)
        return -11;
    if (KitSocketIsReceiver(socket))
    {
        int32_t result = -1;
        KitLockEnter(&socket->receiveLock);
        if (socket->buffered != 0 && size > 0)
        {
            if (socket->buffered < 0)
                result = socket->buffered;
            else
            {
                if (address)
                    *address = socket->source;
                if (addressLength)
                    *addressLength = sizeof(KitSockAddr);
                result = KitSocketBufferedLength(socket);
                if (result > size)
                    result = size;
                if (buffer)
                    std::memcpy(buffer, socket->buffer, static_cast<size_t>(result));
            }
            socket->buffered = 0;
            socket->lastError = 0;
            Sockets::SetWake(state->wake);
        }
        KitLockLeave(&socket->receiveLock);
        return result;
    }
    const Sockets::Socket handle = socket->handle.load();
    if (handle == Sockets::kInvalidSocket)
        return -11;
    Sockets::Address from;
    const int32_t n = Sockets::ReceiveFrom(handle, buffer, size, &from, nullptr);
    if (n == Sockets::kNothingYet)
        return 0;
    if (n == 0 && size > 0)
        return -1;
    if (n >= 0 && address)
    {
        *address = SockAddress(from.address, from.port);
        KitSocketStampTick(*address, KitTick());
        if (addressLength)
            *addressLength = sizeof(KitSockAddr);
    }
    return n;
}

int32_t SockQuery(KitSocket* socket, uint32_t selector, int32_t value, void* buffer, int32_t size)
{
    KitSocketState* state = g_kitSocketState.load();
    if (buffer && size > 0)
        std::memset(buffer, 0, static_cast<size_t>(size));
    if (!state)
        return -1;
    if (!socket)
    {
        switch (selector)
        {
        case KitCode("bind"):
        {
            int32_t result = -1;
            KitLockEnter(nullptr);
            for (KitSocket* s = state->open; s; s = s->next)
            {
                Sockets::Address local;
                const bool match = s->isVirtual ? s->virtualPort == value
                                                : (s->handle.load() != Sockets::kInvalidSocket &&
                                                   Sockets::GetLocalAddress(s->handle.load(), local) == 0 &&
                                                   local.port == value);
                if (match)
                {
                    if (buffer && size >= static_cast<int32_t>(sizeof(KitSocket*)))
                        std::memcpy(buffer, &s, sizeof s);
                    result = 0;
                    break;
                }
            }
            KitLockLeave(nullptr);
            return result;
        }
        case KitCode("maxp"):
            return KitSockBufferSize;
        case KitCode("xmap"):
        case KitCode("xnam"):
        {
            const bool map = selector == KitCode("xmap");
            const int32_t total = map ? int32_t(sizeof state->map) : int32_t(sizeof state->aliases);
            const int32_t copied = buffer ? (size < total ? size : total) : 0;
            KitLockEnter(nullptr);
            if (copied > 0)
                std::memcpy(buffer, map ? static_cast<const void*>(state->map) : static_cast<const void*>(state->aliases),
                            static_cast<size_t>(copied));
            KitLockLeave(nullptr);
            return copied;
        }
        default:
            return -1;
        }
    }
    if (selector == KitCode("bind"))
    {
        if (socket->isVirtual)
        {
            if (buffer && size >= static_cast<int32_t>(sizeof(KitSockAddr)))
            {
                const KitSockAddr a = SockAddress(0, socket->virtualPort);
                std::memcpy(buffer, &a, sizeof a);
            }
            return 0;
        }
    }
    if (selector == KitCode("prot"))
        return socket->protocol;
    const Sockets::Socket handle = socket->handle.load();
    if (handle == Sockets::kInvalidSocket)
        return -7;
    switch (selector)
    {
    case KitCode("bind"):
    case KitCode("conn"):
    case KitCode("peer"):
    {
        Sockets::Address a;
        const int32_t result = selector == KitCode("bind") ? Sockets::GetLocalAddress(handle, a)
                                                           : Sockets::GetPeerAddress(handle, a);
        if (result == 0 && buffer && size >= static_cast<int32_t>(sizeof(KitSockAddr)))
        {
            const KitSockAddr out = SockAddress(a.address, a.port);
            std::memcpy(buffer, &out, sizeof out);
        }
        return result;
    }
    case KitCode("stat"):
    {
        int8_t current = socket->connectionState.load();
        if (current == 0)
        {
            current = static_cast<int8_t>(Sockets::ConnectState(handle));
            socket->connectionState.store(current);
        }
        else if (current == 1)
        {
            Sockets::Address peer;
            if (socket->type == KitSockStream && Sockets::GetPeerAddress(handle, peer) == -2)
            {
                current = -1;
                socket->connectionState.store(current);
            }
        }
        return current;
    }
    default:
        return -1;
    }
}

int32_t SockSetting(KitSocket* socket, uint32_t selector, int32_t value, void* pointer, void* pointer2)
{
    KitSocketState* state = g_kitSocketState.load();
    if (!state)
        return -1;
    switch (selector)
    {
    case KitCode("ladr"):
        state->localOverride = static_cast<uint32_t>(value);
        return 0;
    case KitCode("madr"):
    {
        if (!pointer || !pointer2)
            return -1;
        KitLockEnter(nullptr);
        const KitSockAddr mapped = KitSocketMap(*state, *static_cast<const KitSockAddr*>(pointer));
        KitLockLeave(nullptr);
        std::memcpy(pointer2, &mapped, sizeof mapped);
        return 0;
    }
    case KitCode("ndly"):
        if (!socket || socket->type != KitSockStream || socket->handle.load() == Sockets::kInvalidSocket)
            return -1;
        return Sockets::SetOption(socket->handle.load(), Sockets::SocketOption::NoDelay, value);
    case KitCode("radr"):
        if (!socket || socket->handle.load() == Sockets::kInvalidSocket)
            return -1;
        return Sockets::SetOption(socket->handle.load(), Sockets::SocketOption::ReuseAddress, value);
    case KitCode("poll"):
    {
        KitSocket* list[Sockets::kMaxWaitSockets];
        int32_t count = 0;
        KitLockEnter(nullptr);
        if (pointer)
        {
            for (KitSocket** given = static_cast<KitSocket**>(pointer); *given && count < Sockets::kMaxWaitSockets; ++given)
                list[count++] = *given;
        }
        else
        {
            for (KitSocket* s = state->open; s && count < Sockets::kMaxWaitSockets; s = s->next)
                list[count++] = s;
        }
        KitLockLeave(nullptr);
        // The receive thread takes the datagrams off their system sockets, so a datagram socket
        // counts as ready when its buffer holds one; the wait is cut into short slices to see them.
        // The wait is the system's, so it is measured on the system's clock: a test clock that
        // stands still must not make it endless.
        const auto start = std::chrono::steady_clock::now();
        for (;;)
        {
            Sockets::Socket handles[Sockets::kMaxWaitSockets];
            uint8_t ready[Sockets::kMaxWaitSockets];
            int32_t handleCount = 0;
            int32_t buffered = 0;
            bool receivers = false;
            for (int32_t i = 0; i < count; ++i)
            {
                KitSocket* s = list[i];
                if (KitSocketIsReceiver(s))
                {
                    receivers = true;
                    KitLockEnter(&s->receiveLock);
                    buffered += s->buffered != 0 ? 1 : 0;
                    KitLockLeave(&s->receiveLock);
                }
                else if (s->handle.load() != Sockets::kInvalidSocket)
                    handles[handleCount++] = s->handle.load();
            }
            if (buffered > 0)
                return buffered;
            const int32_t elapsed = static_cast<int32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
            const int32_t left = value > elapsed ? value - elapsed : 0;
            const int32_t slice = receivers && left > 5 ? 5 : left;
            const int32_t result = Sockets::WaitSockets(handles, handleCount, -1, slice, ready, nullptr);
            if (result != 0 || left <= slice)
                return result;
        }
    }
    case KitCode("push"):
    {
        if (!socket || value < 0 || value > KitSockBufferSize || (value > 0 && !pointer))
            return -1;
        KitLockEnter(&socket->receiveLock);
        if (value > 0)
            std::memcpy(socket->buffer, pointer, static_cast<size_t>(value));
        socket->source = pointer2 ? *static_cast<const KitSockAddr*>(pointer2) : KitSockAddr{};
        KitSocketStampTick(socket->source, KitTick());
        socket->buffered = value == 0 ? INT32_MAX : value;
        KitLockLeave(&socket->receiveLock);
        return 0;
    }
    case KitCode("sdcb"):
        state->sendHook = reinterpret_cast<KitSendHook>(pointer);
        state->sendReference = pointer2;
        return 0;
    case KitCode("vadd"):
        for (uint16_t& port : state->virtualPorts)
        {
            if (port == 0)
            {
                port = static_cast<uint16_t>(value);
                return 0;
            }
        }
        return -1;
    case KitCode("vdel"):
        for (uint16_t& port : state->virtualPorts)
        {
            if (port == static_cast<uint16_t>(value) && value != 0)
            {
                port = 0;
                return 0;
            }
        }
        return -1;
    case KitCode("max+"):
    case KitCode("mnx+"):
    case KitCode("max-"):
    case KitCode("mnx-"):
    {
        const bool map = selector == KitCode("max+") || selector == KitCode("max-");
        const bool add = selector == KitCode("max+") || selector == KitCode("mnx+");
        void* table = map ? static_cast<void*>(state->map) : static_cast<void*>(state->aliases);
        const size_t entrySize = map ? sizeof(KitAddressMapEntry) : sizeof(KitAddressAlias);
        KitLockEnter(nullptr);
        const int32_t result =
            add ? KitSocketAddTableEntry(table, entrySize, pointer, map ? &KitSocketMapEntryFree : &KitSocketAliasFree)
                : KitSocketRemoveTableEntry(table, entrySize, pointer, value);
        KitLockLeave(nullptr);
        return result;
    }
    case KitCode("xmap"):
    case KitCode("xnam"):
    {
        if (value < 0 || (value > 0 && !pointer))
            return -1;
        const int32_t count = value < KitSocketTableSize ? value : KitSocketTableSize;
        KitLockEnter(nullptr);
        if (selector == KitCode("xmap"))
        {
            for (KitAddressMapEntry& entry : state->map)
                entry = {};
            if (count > 0)
                std::memcpy(state->map, pointer, size_t(count) * sizeof(KitAddressMapEntry));
        }
        else
        {
            for (KitAddressAlias& alias : state->aliases)
                alias = {};
            if (count > 0)
                std::memcpy(state->aliases, pointer, size_t(count) * sizeof(KitAddressAlias));
        }
        KitLockLeave(nullptr);
        return 0;
    }
    default:
        return -1;
    }
}

KitLookup* SockLookup(const char* name, int32_t timeout)
{
    if (timeout < 0 || !name)
        return nullptr;
    void* memory = KitAlloc(KitLookupTag, sizeof(KitLookup));
    if (!memory)
        return nullptr;
    auto* lookup = new (memory) KitLookup;
    lookup->Done = &KitLookupDone;
    lookup->Free = &KitLookupFree;
    KitCopy(lookup->name, name, sizeof lookup->name);
    bool dotted = *name != 0;
    for (const char* p = name; *p; ++p)
        dotted = dotted && ((*p >= '0' && *p <= '9') || *p == '.');
    if (dotted)
    {
        // Dotted numbers need no thread: four parts, each below 256.
        KitSockAddr a;
        const bool parsed = SockTextAddress(name, &a) == 0;
        lookup->address = parsed ? SockAddressHost(a) : 0;
        lookup->done.store(parsed ? 1 : -2);
        lookup->handOver.store(1);
        return lookup;
    }
    void* record = KitAlloc(KitLookupTag, sizeof(KitLookupThread));
    if (!record)
    {
        // A look-up whose thread cannot start stays pending; the caller's time-out decides.
        lookup->handOver.store(1);
        return lookup;
    }
    auto* entry = new (record) KitLookupThread;
    KitSocketLookupThreads& pool = KitSocketLookupPool();
    std::lock_guard<std::mutex> guard(pool.lock);
    pool.running.fetch_add(1);
    try
    {
        entry->thread = std::thread([lookup, entry] {
            uint32_t address = 0;
            const int32_t result = Sockets::Resolve(lookup->name, address);
            lookup->address = address;
            lookup->done.store(result == 0 ? 1 : -1);
            KitLookupRelease(lookup);
            KitSocketLookupPool().running.fetch_sub(1);
            entry->ended.store(true);
        });
    }
    catch (const std::system_error&)
    {
        pool.running.fetch_sub(1);
        entry->~KitLookupThread();
        KitFree(KitLookupTag, entry);
        lookup->handOver.store(1);
        return lookup;
    }
    entry->next = pool.head;
    pool.head = entry;
    return lookup;
}

int32_t SockRouteAddress(KitSockAddr* local, int32_t localLength, const KitSockAddr* destination,
                         int32_t destinationLength)
{
    if (!local || !destination || localLength != destinationLength)
        return -1;
    if (destination->family != KitAfInet || destinationLength < static_cast<int32_t>(sizeof(KitSockAddr)))
    {
        *local = KitSockAddr{};
        return -3;
    }
    *local = *destination;
    KitSocketState* state = g_kitSocketState.load();
    if (state && state->localOverride != 0)
    {
        local->address = SockSwap32(state->localOverride);
        return 0;
    }
    uint32_t found = 0;
    if (Sockets::RouteAddress(KitSocketPlatformAddress(*destination), found) == 0 && found != 0)
    {
        // A loopback answer is the destination's own address.
        if (found != Sockets::kLoopbackAddress)
            local->address = SockSwap32(found);
        return 0;
    }
    // Still unknown: the first address of this machine's interfaces (no name is looked up).
    if (const uint32_t own = Sockets::InterfaceAddress())
        local->address = SockSwap32(own);
    return 0;
}

void SockAddressText(const KitSockAddr* address, char* text)
{
    if (!text)
        return;
    const uint32_t a = address ? SockAddressHost(*address) : 0;
    std::snprintf(text, 16, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
}

int32_t SockTextAddress(const char* text, KitSockAddr* address)
{
    if (!address)
        return -1;
    *address = KitSockAddr{};
    if (!text)
        return -1;
    uint32_t value = 0;
    const char* p = text;
    for (int part = 0; part < 4; ++part)
    {
        if (*p < '0' || *p > '9')
            return *address = KitSockAddr{}, -1;
        uint32_t number = 0;
        while (*p >= '0' && *p <= '9')
        {
            number = number * 10 + uint32_t(*p - '0');
            if (number > 255)
                return *address = KitSockAddr{}, -1;
            ++p;
        }
        value = (value << 8) | number;
        if (part < 3)
        {
            if (*p != '.')
                return *address = KitSockAddr{}, -1;
            ++p;
        }
    }
    if (*p != 0)
        return *address = KitSockAddr{}, -1;
    *address = SockAddress(value, 0);
    return 0;
}

const char* SockHostText(uint32_t address)
{
    thread_local char text[16];
    const KitSockAddr a = SockAddress(address, 0);
    SockAddressText(&a, text);
    return text;
}

const char* SockNumberText(int32_t number)
{
    thread_local char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    return text;
}
