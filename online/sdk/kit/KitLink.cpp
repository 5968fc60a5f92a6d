#include "online/sdk/kit/KitLink.h"

#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitSocket.h"
#include "online/sdk/kit/PortMapper.h"
#include "platform/sockets/Sockets.h"

#include <cstring>
#include <new>

namespace
{
constexpr uint32_t KitLinkTag = KitCode("link");
constexpr int32_t KitLinkPumpSlots = 32;
// THREAD_PRIORITY_HIGHEST for the socket layer's threads (they run at the default here).
constexpr int32_t KitLinkThreadPriority = 2;

struct KitLinkState
{
    void* group = nullptr;
    int32_t connected = 0;
    PortMapper* mapper = nullptr;
};

struct KitLinkPumpSlot
{
    LinkPumpFunction function = nullptr;
    void* reference = nullptr;
};

KitLinkState* g_kitLink = nullptr;
KitLinkPumpSlot g_kitLinkPumpSlots[KitLinkPumpSlots];
bool g_kitLinkPumpStarted = false;
uint32_t g_kitLinkPumpLastTick = 0;
char g_kitLinkMacText[14] = {};
}

int32_t LinkStart()
{
    if (g_kitLink)
        return -1;
    void* memory = KitAlloc(KitLinkTag, sizeof(KitLinkState));
    if (!memory)
        return -2;
    g_kitLink = new (memory) KitLinkState;
    g_kitLink->group = KitMemGroupCurrent();
    SockStart(KitLinkThreadPriority);
    // Without a mapper (it could not be made) the link runs on without gateway discovery.
    g_kitLink->mapper = PortMapperAcquire();
    return 0;
}

int32_t LinkStop()
{
    if (!g_kitLink)
        return -1;
    PortMapperRelease(g_kitLink->mapper);
    g_kitLink->mapper = nullptr;
    LinkPumpClear();
    g_kitLink->connected = 0;
    SockStop(0);
    g_kitLink->~KitLinkState();
    KitFree(KitLinkTag, g_kitLink);
    g_kitLink = nullptr;
    g_kitLinkPumpStarted = false;
    g_kitLinkMacText[0] = 0;
    return 0;
}

int32_t LinkConnect()
{
    if (!g_kitLink)
        return -1;
    if (g_kitLink->connected)
        return 0;
    g_kitLink->connected = 1;
    if (g_kitLink->mapper)
        PortMapperControl(g_kitLink->mapper, KitCode("macr"), static_cast<int32_t>(KitCode("dscg")), 0, nullptr);
    return 0;
}

int32_t LinkDisconnect()
{
    if (g_kitLink)
        g_kitLink->connected = 0;
    return 0;
}

int32_t LinkQuery(uint32_t selector, int32_t value, void* buffer, int32_t size)
{
    (void)value;
    if (selector == KitCode("open"))
        return g_kitLink ? 1 : 0;
    if (!g_kitLink)
        return -1;
    switch (selector)
    {
    case KitCode("addr"):
    {
        // The route to a private address tells which local address faces the network.
        const KitSockAddr probe = SockAddress(0xC0A80101u, 79);
        KitSockAddr local;
        if (SockRouteAddress(&local, sizeof local, &probe, sizeof probe) != 0)
            return 0;
        return static_cast<int32_t>(SockAddressHost(local));
    }
    case KitCode("bbnd"):
        return 1;
    case KitCode("conn"):
        return static_cast<int32_t>(g_kitLink->connected ? KitCode("+onl") : KitCode("-dsc"));
    case KitCode("macx"):
    {
        uint8_t address[6];
        Sockets::AdapterAddress(address);
        if (buffer && size > 0)
            std::memcpy(buffer, address, static_cast<size_t>(size < 6 ? size : 6));
        return 1;
    }
    case KitCode("onln"):
        return g_kitLink->connected ? 1 : 0;
    case KitCode("type"):
        return 4;
    default:
        return -1;
    }
}

const char* LinkMacText()
{
    if (g_kitLinkMacText[0] == 0)
    {
        uint8_t address[6] = {};
        if (LinkQuery(KitCode("macx"), 0, address, sizeof address) == 1)
            KitFormat(g_kitLinkMacText, sizeof g_kitLinkMacText, "$%02x%02x%02x%02x%02x%02x", address[0], address[1], address[2],
                      address[3], address[4], address[5]);
    }
    return g_kitLinkMacText;
}

int32_t LinkPumpAdd(LinkPumpFunction function, void* reference)
{
    for (KitLinkPumpSlot& slot : g_kitLinkPumpSlots)
    {
        if (!slot.function)
        {
            slot.function = function;
            slot.reference = reference;
            return 0;
        }
        if (slot.function == function && slot.reference == reference)
            return -1;
    }
    return -2;
}

int32_t LinkPumpRemove(LinkPumpFunction function, void* reference)
{
    for (KitLinkPumpSlot& slot : g_kitLinkPumpSlots)
    {
        if (slot.function && slot.function == function && slot.reference == reference)
        {
            slot = {};
            return 0;
        }
    }
    return -1;
}

void LinkPumpClear()
{
    for (KitLinkPumpSlot& slot : g_kitLinkPumpSlots)
        slot = {};
}

int32_t LinkPump()
{
    if (!g_kitLink)
        return 0;
    const uint32_t now = KitTick();
    if (!g_kitLinkPumpStarted)
    {
        g_kitLinkPumpStarted = true;
        g_kitLinkPumpLastTick = now - 5;
    }
    if (now - g_kitLinkPumpLastTick < 5)
        return 0;
    g_kitLinkPumpLastTick = now;
    for (KitLinkPumpSlot& slot : g_kitLinkPumpSlots)
    {
        const KitLinkPumpSlot current = slot;
        if (current.function)
            current.function(current.reference, now);
    }
    return 0;
}
