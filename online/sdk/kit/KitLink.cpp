#include "online/sdk/kit/KitLink.h"

#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitSocket.h"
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
    LinkPortMapper* mapper = nullptr;
};

struct KitLinkPumpSlot
{
    LinkPumpFunction function = nullptr;
    void* reference = nullptr;
};

KitLinkState* g_link = nullptr;
KitLinkPumpSlot g_pumpSlots[KitLinkPumpSlots];
bool g_pumpStarted = false;
uint32_t g_pumpLastTick = 0;
char g_macText[14] = {};
LinkPortMapperFactory g_mapperFactory = nullptr;
}

void LinkSetPortMapperFactory(LinkPortMapperFactory factory)
{
    g_mapperFactory = factory;
}

int32_t LinkStart()
{
    if (g_link)
        return -1;
    void* memory = KitAlloc(KitLinkTag, sizeof(KitLinkState));
    if (!memory)
        return -2;
    g_link = new (memory) KitLinkState;
    g_link->group = KitMemGroupCurrent();
    SockStart(KitLinkThreadPriority);
    g_link->mapper = g_mapperFactory ? g_mapperFactory() : nullptr;
    return 0;
}

int32_t LinkStop()
{
    if (!g_link)
        return -1;
    delete g_link->mapper;
    g_link->mapper = nullptr;
    LinkPumpClear();
    g_link->connected = 0;
    SockStop(0);
    g_link->~KitLinkState();
    KitFree(KitLinkTag, g_link);
    g_link = nullptr;
    g_pumpStarted = false;
    g_macText[0] = 0;
    return 0;
}

int32_t LinkConnect()
{
    if (!g_link)
        return -1;
    if (g_link->connected)
        return 0;
    g_link->connected = 1;
    if (g_link->mapper)
        g_link->mapper->Control(KitCode("macr"), KitCode("dscg"));
    return 0;
}

int32_t LinkDisconnect()
{
    if (g_link)
        g_link->connected = 0;
    return 0;
}

int32_t LinkQuery(uint32_t selector, int32_t value, void* buffer, int32_t size)
{
    (void)value;
    if (selector == KitCode("open"))
        return g_link ? 1 : 0;
    if (!g_link)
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
        return static_cast<int32_t>(g_link->connected ? KitCode("+onl") : KitCode("-dsc"));
    case KitCode("macx"):
    {
        uint8_t address[6];
        Sockets::AdapterAddress(address);
        if (buffer && size > 0)
            std::memcpy(buffer, address, static_cast<size_t>(size < 6 ? size : 6));
        return 1;
    }
    case KitCode("onln"):
        return g_link->connected ? 1 : 0;
    case KitCode("type"):
        return 4;
    default:
        return -1;
    }
}

const char* LinkMacText()
{
    if (g_macText[0] == 0)
    {
        uint8_t address[6] = {};
        if (LinkQuery(KitCode("macx"), 0, address, sizeof address) == 1)
            KitFormat(g_macText, sizeof g_macText, "$%02x%02x%02x%02x%02x%02x", address[0], address[1], address[2],
                      address[3], address[4], address[5]);
    }
    return g_macText;
}

int32_t LinkPumpAdd(LinkPumpFunction function, void* reference)
{
    for (KitLinkPumpSlot& slot : g_pumpSlots)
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
    for (KitLinkPumpSlot& slot : g_pumpSlots)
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
    for (KitLinkPumpSlot& slot : g_pumpSlots)
        slot = {};
}

int32_t LinkPump()
{
    if (!g_link)
        return 0;
    const uint32_t now = KitTick();
    if (!g_pumpStarted)
    {
        g_pumpStarted = true;
        g_pumpLastTick = now - 5;
    }
    if (now - g_pumpLastTick < 5)
        return 0;
    g_pumpLastTick = now;
    for (KitLinkPumpSlot& slot : g_pumpSlots)
    {
        const KitLinkPumpSlot current = slot;
        if (current.function)
            current.function(current.reference, now);
    }
    return 0;
}
