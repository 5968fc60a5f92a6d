/*
 * Keeps the online framework's process-wide state in one struct and brings that state up and down.
 * Allocations pass through the hook kept there, with the C library as the fallback while no
 * allocator is installed. Init sets up allocator, logger, hub, trust settings and connection
 * manager in that order and notes what it made itself; Shutdown works backwards and uses those
 * notes to leave the title's own logger and allocator alone. While running, GlobalIdle drives the
 * connection manager and then the hub. The rest are thin platform wrappers and a bounded text
 * copy.
 */
#include "online/sdk/framework/VoskFrame.h"

#include "client/GameLayerServices.h"
#include "online/sdk/framework/ConnectionManager.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitLink.h"
#include "online/sdk/kit/SslConn.h"
#include "platform/win32/Trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// The initMade flags record ownership: Shutdown deletes the hub, logger or allocator only when the
// matching flag says that Init made it.
struct VoskFrameState
{
    Vosk::Allocator* allocator = nullptr;
    bool initMadeAllocator = false;
    Vosk::Debug* debug = nullptr;
    bool initMadeDebug = false;
    ServiceHubImpl* hub = nullptr;
    bool initMadeHub = false;
    bool initialised = false;
    bool inGlobalIdle = false;
};

VoskFrameState& VoskFrame()
{
    static VoskFrameState state;
    return state;
}

void* VoskFrameMalloc(size_t size, const char*, int32_t)
{
    return std::malloc(size);
}

void VoskFrameFree(void* block, int32_t)
{
    std::free(block);
}

// The network kit's blocks go through the framework's hook, so that one hook sees every online
// allocation.
void* VoskFrameKitAllocate(void*, uint32_t, size_t size)
{
    return Vosk::Alloc(size, "NetworkKit", Vosk::KitMemoryCategory);
}

void VoskFrameKitRelease(void*, uint32_t, void* block)
{
    Vosk::Free(block, Vosk::KitMemoryCategory);
}

void VoskFrameNoAllocator()
{
    std::fputs("no VOSK allocator defined\n", stdout);
}

KitLock& VoskFrameGlobalLock()
{
    static KitLock lock;
    // The static's initialiser runs once, at the first call, so the lock is initialised before any
    // caller can receive it.
    static const bool named = (KitLockInit(&lock, "TirrelGlobalCrit"), true);
    (void)named;
    return lock;
}

Vosk::DebugHooks g_voskInertHooks;
}

// --- Allocation ---

Vosk::Allocator* AllocatorImpl::Init(Vosk::AllocFunction allocate, Vosk::FreeFunction release)
{
    VoskFrameState& frame = VoskFrame();
    if (frame.allocator)
        return frame.allocator;
    // The two functions are a pair: if either is missing both are replaced, so a block is never
    // allocated by one heap and released to another.
    if (!allocate || !release)
    {
        allocate = &VoskFrameMalloc;
        release = &VoskFrameFree;
    }
    // The allocator object lives in memory from its own function; ReleaseAllocator gives it back
    // through the matching release function.
    void* memory = allocate(sizeof(Vosk::Allocator), "AllocatorImpl::Init", 0);
    if (!memory)
        return nullptr;
    frame.allocator = new (memory) Vosk::Allocator(allocate, release);
    KitSetAllocator(&VoskFrameKitAllocate, &VoskFrameKitRelease);
    return frame.allocator;
}

namespace Vosk
{
Allocator* GetAllocator()
{
    return VoskFrame().allocator;
}

void* Alloc(size_t size, const char* tag, int32_t category)
{
    if (Allocator* allocator = VoskFrame().allocator)
        return allocator->AllocateFunction()(size, tag ? tag : "", category);
    VoskFrameNoAllocator();
    return std::malloc(size);
}

void Free(void* block, int32_t category)
{
    // Null returns before the allocator is looked up, so releasing nothing prints no message.
    if (!block)
        return;
    if (Allocator* allocator = VoskFrame().allocator)
    {
        allocator->Free(block, category);
        return;
    }
    VoskFrameNoAllocator();
    std::free(block);
}

void ReleaseAllocator()
{
    VoskFrameState& frame = VoskFrame();
    if (!frame.allocator)
        return;
    // The title parameters go first, while the hook that Free uses is still installed.
    TitleParameters::Destroy();
    KitSetAllocator(nullptr, nullptr);
    Allocator* allocator = frame.allocator;
    // The release function is copied out because the object that holds it is destroyed before its
    // memory is released.
    const FreeFunction release = allocator->ReleaseFunction();
    allocator->~Allocator();
    frame.allocator = nullptr;
    frame.initMadeAllocator = false;
    release(allocator, 0);
}

DebugHooks& GetDebugHooks()
{
    return g_voskInertHooks;
}

// --- Start and stop ---

int32_t Init(TitleParameters* parameters, ServiceHubImpl* hub, const NetworkSettings& network)
{
    VoskFrameState& frame = VoskFrame();
    if (!parameters || parameters != TitleParameters::Get())
        return InitWrongParameters;
    // A repeated call succeeds without looking at its hub or network arguments; the running setup
    // stays as it is.
    if (frame.initialised)
        return 0;
    if (!frame.allocator)
    {
        AllocatorImpl::Init(nullptr, nullptr);
        frame.initMadeAllocator = true;
    }
    if (!Debug::Get())
    {
        Debug::Init();
        frame.initMadeDebug = true;
    }
    if (hub)
        frame.hub = hub;
    else if (!frame.hub)
    {
        frame.hub = New<ServiceHubImpl>("ServiceHubImpl");
        frame.initMadeHub = frame.hub != nullptr;
    }
    if (!frame.hub)
    {
        // Shutdown also serves to undo a partial start: it checks what exists, and since
        // initialised is still false it does not print the stopped line.
        Shutdown();
        return InitNoConnectionManager;
    }
    // The connection manager's start: the kit's trust settings and the link. The trust settings
    // come from the options alone; a CA that does not load keeps the system's store.
    SslSettings ssl;
    ssl.caFile = network.caFile ? network.caFile : "";
    ssl.caDirectory = network.caDirectory ? network.caDirectory : "";
    ssl.systemTrust = network.systemTrust;
    if (SslConfigure(ssl) != 0)
    {
        Printf("Vosk::Init: the certificate authority \"%s\" \"%s\" did not load; the system's store is used\n",
               ssl.caFile.c_str(), ssl.caDirectory.c_str());
        SslConfigure(SslSettings{});
    }
    // The connection manager starts the network link (unless the options keep it to the title).
    if (CreateConnectionManager(frame.hub, parameters->framework.options) != 0)
    {
        Shutdown();
        return InitNoConnectionManager;
    }
    frame.initialised = true;
    Printf("Vosk::Init: online framework started (client \"%s\", version \"%s\")\n",
           parameters->serverInfo.clientString.Get(), parameters->titleInfo.clientVersion.Get());
    return 0;
}

void Shutdown()
{
    VoskFrameState& frame = VoskFrame();
    // The manager says goodbye on a live connection, closes the connections while the kit that
    // carries them still runs and stops the link it started.
    DestroyConnectionManager();
    if (frame.hub)
        frame.hub->CloseConnections();
    if (frame.initialised)
        Printf("Vosk::Shutdown: online framework stopped\n");
    frame.initialised = false;
    // The shared pointer is cleared before the hub goes, so GetHub returns null to code that runs
    // during its destruction.
    if (ServiceHubImpl* hub = frame.hub)
    {
        frame.hub = nullptr;
        // A hub made by Init came from New and goes back through Delete; a hub handed in by the
        // title is only released.
        if (frame.initMadeHub)
            Delete(hub);
        else
            hub->Release();
        frame.initMadeHub = false;
    }
    TitleParameters::Destroy();
    // The logger outlives the manager, the hub and the title parameters, so that their teardown
    // can still print.
    if (frame.initMadeDebug)
    {
        Debug::Destroy();
        frame.initMadeDebug = false;
    }
    // The allocator goes last. Were it released earlier, Free would hand the remaining blocks to
    // the C library although another function may have allocated them.
    if (frame.initMadeAllocator)
        ReleaseAllocator();
}

bool IsInitialised()
{
    return VoskFrame().initialised;
}

ServiceHubImpl* GetHub()
{
    return VoskFrame().hub;
}

void GlobalIdle()
{
    VoskFrameState& frame = VoskFrame();
    // Raised for the whole of both idles, so code called from within them can find out through
    // InGlobalIdle.
    frame.inGlobalIdle = true;
    // The manager pumps the network kit (unless option 2 says otherwise) and runs its state.
    IdleConnectionManager();
    if (frame.hub)
        frame.hub->Idle();
    frame.inGlobalIdle = false;
}

bool InGlobalIdle()
{
    return VoskFrame().inGlobalIdle;
}

void CopyField(char (&field)[64], const char* source)
{
    if (source == field)
        return;
    if (!source)
    {
        field[0] = 0;
        return;
    }
    // At most 63 characters are taken, which leaves the last byte for the zero: a source of 70
    // characters ends with field[63] = 0. The move also copes with a source that overlaps the
    // field.
    const size_t n = strnlen(source, sizeof field - 1);
    std::memmove(field, source, n);
    field[n] = 0;
}

// --- Platform ---

namespace Platform
{
void Sleep(uint32_t milliseconds)
{
    KitSleep(milliseconds);
}

uint32_t GetTickCount()
{
    return KitTick();
}

void EnterGlobalLock()
{
    KitLockEnter(&VoskFrameGlobalLock());
}

bool TryEnterGlobalLock()
{
    return KitLockTry(&VoskFrameGlobalLock()) == 1;
}

void LeaveGlobalLock()
{
    KitLockLeave(&VoskFrameGlobalLock());
}

void LocalTimeOfDay(char (&text)[10])
{
    const Client::LocalTime now = Client::GetLocalTime();
    // The remainders keep each number to two digits, so the text fills the ten bytes exactly:
    // three pairs, two colons, a blank and the zero.
    YDBase::FormatNarrowText(text, sizeof text, "%02d:%02d:%02d ", now.hour % 100, now.minute % 100, now.second % 100);
}

void DebuggerOutput(const char* text)
{
    Win32::TraceEvent("online framework", text ? text : "");
}
}
}
