#pragma once
// The online framework's frame: the one allocation hook through which every framework and network
// kit object is allocated, the debug logger through which every framework text is printed, the
// framework's start and stop with the network kit, the global idle the game calls once per frame,
// and the small platform object (clock, sleep, global lock, local time, debugger output).
//
// Order at start: AllocatorImpl::Init, the logger's callbacks, TitleParameters::Initialise,
// Vosk::Init. Order at stop: Vosk::Shutdown, then Vosk::ReleaseAllocator. Everything runs on the
// game's update thread; the logger's lock serialises its texts for the kit's threads.

#include "base/text/YDFormatArg.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

class ServiceHubImpl;
class TitleParameters;

namespace Vosk
{
// (size, tag text, category) and (block, category); the category (0 to 3) names the kind of
// memory for the game's pools, the C library's functions ignore it.
using AllocFunction = void* (*)(size_t size, const char* tag, int32_t category);
using FreeFunction = void (*)(void* block, int32_t category);

// The framework's memory category of the network kit's blocks.
constexpr int32_t KitMemoryCategory = 1;

class Allocator
{
public:
    Allocator(AllocFunction allocate, FreeFunction release) : m_allocate(allocate), m_release(release) {}
    virtual ~Allocator() = default;
    void* Alloc(size_t size, int32_t category) { return m_allocate(size, "", category); }
    void Free(void* block, int32_t category)
    {
        if (block)
            m_release(block, category);
    }
    AllocFunction AllocateFunction() const { return m_allocate; }
    FreeFunction ReleaseFunction() const { return m_release; }

private:
    AllocFunction m_allocate;
    FreeFunction m_release;
};

Allocator* GetAllocator();
// Every framework allocation: through the allocator, else (after "no VOSK allocator defined" on
// standard output) the C library.
void* Alloc(size_t size, const char* tag, int32_t category = 0);
void Free(void* block, int32_t category = 0);
template <class T, class... Args>
T* New(const char* tag, Args&&... args)
{
    void* memory = Alloc(sizeof(T), tag);
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}
template <class T>
void Delete(T* object)
{
    if (!object)
        return;
    object->~T();
    Free(object);
}
// At exit, after Vosk::Shutdown: deletes the title parameters if they still exist, gives the
// allocator object back through its own release function and takes the hook off the network kit.
void ReleaseAllocator();

// The debugging hooks a debugging build may install; this system's are inert.
class DebugHooks
{
public:
    virtual ~DebugHooks() = default;
    // Kind 6: whether an assertion is to be reported.
    virtual int32_t Query(int32_t /*kind*/) { return 0; }
    virtual void ReportAssertion(int32_t /*line*/, const char* /*text*/, const char* /*file*/, const char* /*expression*/,
                                 const char* /*message*/)
    {
    }
    // A forced error for an outgoing transaction, 0 for none.
    virtual int32_t ForcedError(uint32_t /*command*/) { return 0; }
};
DebugHooks& GetDebugHooks();

class Debug
{
public:
    using PrintCallback = void (*)(void* user, const char* text);
    using AssertCallback = void (*)(const char* expression, const char* file, int32_t line);
    static constexpr int32_t InitialBufferSize = 1024;

    // Makes the logger unless one exists; none without an allocator. The logger or null.
    static Debug* Init();
    static Debug* Get();
    // Deletes the logger (Vosk::Shutdown does when Vosk::Init made it).
    static void Destroy();

    void SetPrintCallback(void* user, PrintCallback callback);
    void SetAssertCallback(AssertCallback callback);
    void Enable() { m_enabled = true; }
    void Disable() { m_enabled = false; }
    void Print(const char* text) { Printf(0, "%s", text); }
    // The hint announces a text longer than usual (256 for warnings); a text longer than the
    // buffer grows it to fit.
    template <class... Args>
    void Printf(int32_t sizeHint, const char* format, const Args&... args)
    {
        const YDBase::FormatArg packed[sizeof...(Args) + 1] = {YDBase::FormatArg(args)..., YDBase::FormatArg(0)};
        PrintfPacked(sizeHint, format, packed, sizeof...(Args));
    }
    void PrintfPacked(int32_t sizeHint, const char* format, const YDBase::FormatArg* args, size_t count);
    void Assert(const char* expression, const char* file, int32_t line);
    void Verify(const char* expression, const char* file, int32_t line);
    void ReportError(int32_t code, const char* expression, const char* file, int32_t line);
    bool HasPrintCallback() const { return m_print != nullptr; }
    void FreeBuffer();
    int32_t BufferSize() const { return m_bufferSize; }

    // Standard output (or the FILE* given as the user value), each line after a line-ended text
    // led by the local time of day ("12:00:00 : ").
    static void DefaultPrint(void* user, const char* text);

    Debug();
    ~Debug();
    Debug(const Debug&) = delete;
    Debug& operator=(const Debug&) = delete;

private:
    PrintCallback m_print = nullptr;
    AssertCallback m_assert = nullptr;
    void* m_user = nullptr;
    char* m_buffer = nullptr;
    int32_t m_bufferSize = 0;
    struct Lock;
    Lock* m_lock = nullptr;
    bool m_enabled = true;
};

// The framework's print: the logger's when one exists, else nothing.
template <class... Args>
void Printf(const char* format, const Args&... args)
{
    if (Debug* debug = Debug::Get())
        debug->Printf(0, format, args...);
}

// Result codes of Vosk::Init.
constexpr int32_t InitWrongParameters = -114;
constexpr int32_t InitNoConnectionManager = -115;

// The trust settings of every secure connection, from the options; nothing is built in. The
// name the login server's certificate carries is the hub's default server host, not one of them.
struct NetworkSettings
{
    const char* caFile = "";
    const char* caDirectory = "";
    bool systemTrust = true;
};

// 0, or -114 when `parameters` is not the title parameters singleton (nothing made). Installs the
// C library allocator and the logger when absent (and notes that it made them); the hub is the
// given one (the caller keeps it) or one made here; starts the network kit with the framework's
// allocator, applies the trust settings and makes the connection manager (-115 when it cannot be
// made or the network link does not start; everything is then stopped again).
int32_t Init(TitleParameters* parameters, ServiceHubImpl* hub = nullptr, const NetworkSettings& network = {});
// Tears the connection manager down (a live connection says goodbye), stops the kit, reports and
// lets go of the hub (deleting it when Init made it), deletes the title
// parameters and what Init made.
void Shutdown();
bool IsInitialised();
ServiceHubImpl* GetHub();
// Once per frame: the connection manager's idle (the network kit's pump unless option 2 says
// otherwise, then its state), then the hub's idle.
void GlobalIdle();
bool InGlobalIdle();

// A 64-byte text field: at most 63 characters, always terminated; null empties it.
void CopyField(char (&field)[64], const char* source);

namespace Platform
{
void Sleep(uint32_t milliseconds);
uint32_t GetTickCount();
void EnterGlobalLock();
bool TryEnterGlobalLock();
void LeaveGlobalLock();
// "hh:mm:ss " of the local time (9 characters and a zero).
void LocalTimeOfDay(char (&text)[10]);
void DebuggerOutput(const char* text);
}
}

class AllocatorImpl
{
public:
    // Nothing when an allocator exists (the first stays). With an allocation function, the object
    // is allocated through it (tag "AllocatorImpl::Init", category 0); without one the C library's
    // malloc and free are used. The network kit allocates through it from now on.
    static Vosk::Allocator* Init(Vosk::AllocFunction allocate, Vosk::FreeFunction release);
};
