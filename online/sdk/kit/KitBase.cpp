#include "online/sdk/kit/KitBase.h"

#include "client/GameLayerServices.h"
#include "platform/win32/Trace.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <thread>

namespace
{
// Entries are read by the idle thread while the framework's thread clears them.
struct KitIdleEntry
{
    std::atomic<KitIdleFunction> function{nullptr};
    std::atomic<void*> reference{nullptr};

    void Clear()
    {
        function.store(nullptr);
        reference.store(nullptr);
    }
};

// The kit's globals. The global lock lives for the whole process, so that a null lock given
// before KitStart or after KitStop still means a valid lock.
struct KitGlobals
{
    KitLock globalLock;
    KitLock idleLock;
    KitIdleEntry idle[KitIdleCapacity];
    std::atomic<int32_t> idleCount{0};
    std::atomic<int32_t> idleState{0};
    std::atomic<bool> keepRunning{false};
    std::atomic<bool> started{false};
    std::thread idleThread;
    // The idle thread's wait between passes, which KitStop cuts short.
    std::mutex waitLock;
    std::condition_variable waitSignal;
    std::atomic<KitSleepFunction> sleep{nullptr};
    void* groups[17] = {};
    int32_t groupDepth = 0;
    std::atomic<KitAllocFunction> allocate{nullptr};
    std::atomic<KitFreeFunction> release{nullptr};
};

KitGlobals& Kit()
{
    static KitGlobals globals;
    return globals;
}

KitLock* KitLockOrGlobal(KitLock* lock)
{
    return lock ? lock : &Kit().globalLock;
}

void KitIdleThreadMain()
{
    KitGlobals& kit = Kit();
    kit.idleState.store(1);
    while (kit.keepRunning.load())
    {
        KitIdleRunPass();
        if (KitSleepFunction sleep = kit.sleep.load())
        {
            sleep(50);
            continue;
        }
        std::unique_lock<std::mutex> guard(kit.waitLock);
        kit.waitSignal.wait_for(guard, std::chrono::milliseconds(50), [&] { return !kit.keepRunning.load(); });
    }
    kit.idleState.store(0);
}
}

int32_t KitStart(int32_t threadPriority)
{
    // Thread priorities are the system's business here: every kit thread runs at the default.
    (void)threadPriority;
    KitGlobals& kit = Kit();
    if (kit.started.exchange(true))
        return -1;
    for (KitIdleEntry& entry : kit.idle)
        entry.Clear();
    kit.idleCount.store(0);
    kit.idleState.store(-1);
    KitLockInit(&kit.globalLock, "kit-global");
    KitLockInit(&kit.idleLock, "kit-idle");
    kit.keepRunning.store(true);
    kit.idleThread = std::thread(&KitIdleThreadMain);
    Win32::TraceEvent("network kit", "idle thread started");
    return 0;
}

void KitStop()
{
    KitGlobals& kit = Kit();
    if (!kit.started.load())
        return;
    {
        std::lock_guard<std::mutex> guard(kit.waitLock);
        kit.keepRunning.store(false);
    }
    kit.waitSignal.notify_all();
    // Joined rather than waited for by its state word: a thread that had not run yet would
    // otherwise start after the locks were gone.
    if (kit.idleThread.joinable())
        kit.idleThread.join();
    KitLockDestroy(&kit.idleLock);
    kit.started.store(false);
    Win32::TraceEvent("network kit", "idle thread joined");
}

bool KitIsStarted()
{
    return Kit().started.load();
}

int32_t KitIdleThreadState()
{
    return Kit().idleState.load();
}

uint32_t KitTick()
{
    return Client::GetTickCount();
}

void KitSleep(uint32_t milliseconds)
{
    if (KitSleepFunction sleep = Kit().sleep.load())
        sleep(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void KitSetSleepFunction(KitSleepFunction function)
{
    Kit().sleep.store(function);
}

uint32_t KitThreadId()
{
    static std::atomic<uint32_t> next{1};
    thread_local const uint32_t id = next.fetch_add(1);
    return id;
}

void KitLockInit(KitLock* lock, const char* name)
{
    lock = KitLockOrGlobal(lock);
    lock->owner.store(0);
    lock->count = 0;
    lock->busy.store(0);
    lock->name = name ? name : "";
}

void KitLockDestroy(KitLock* lock)
{
    KitLockOrGlobal(lock)->busy.store(0);
}

int32_t KitLockTry(KitLock* lock)
{
    lock = KitLockOrGlobal(lock);
    const uint32_t self = KitThreadId();
    if (lock->owner.load(std::memory_order_acquire) == self)
    {
        ++lock->count;
        return 1;
    }
    // The section's own try decides, so that a lock being taken or left this instant never
    // makes the try wait.
    if (!lock->section.try_lock())
        return 0;
    lock->busy.store(1);
    lock->owner.store(self, std::memory_order_release);
    lock->count = 1;
    return 1;
}

void KitLockEnter(KitLock* lock)
{
    lock = KitLockOrGlobal(lock);
    const uint32_t self = KitThreadId();
    if (lock->owner.load(std::memory_order_acquire) == self)
    {
        ++lock->count;
        return;
    }
    lock->section.lock();
    lock->busy.store(1);
    lock->owner.store(self, std::memory_order_release);
    lock->count = 1;
}

void KitLockLeave(KitLock* lock)
{
    lock = KitLockOrGlobal(lock);
    if (lock->owner.load(std::memory_order_acquire) != KitThreadId())
        return;
    if (lock->count < 2)
    {
        lock->owner.store(0, std::memory_order_release);
        lock->count = 0;
        lock->busy.store(0);
        lock->section.unlock();
        return;
    }
    --lock->count;
}

int32_t KitIdleAdd(KitIdleFunction function, void* reference)
{
    KitGlobals& kit = Kit();
    // Under the idle lock, so that an addition never meets a pass compacting the list.
    KitLockEnter(&kit.idleLock);
    const int32_t index = kit.idleCount.load();
    // The list holds 32: a 33rd entry would be written past its end.
    if (index < KitIdleCapacity)
    {
        kit.idle[index].reference.store(reference);
        kit.idle[index].function.store(function);
        kit.idleCount.store(index + 1);
    }
    KitLockLeave(&kit.idleLock);
    return index < KitIdleCapacity ? index : -1;
}

int32_t KitIdleRemove(KitIdleFunction function, void* reference)
{
    KitGlobals& kit = Kit();
    // Under the idle lock too: a pass that is moving entries would otherwise keep a copy of the
    // one being removed alive in another slot.
    KitLockEnter(&kit.idleLock);
    const int32_t count = kit.idleCount.load();
    int32_t index = 0;
    for (; index < count; ++index)
    {
        KitIdleEntry& entry = kit.idle[index];
        if (entry.function.load() == function && entry.reference.load() == reference)
        {
            entry.function.store(nullptr);
            break;
        }
    }
    KitLockLeave(&kit.idleLock);
    return index;
}

void KitIdleSync()
{
    KitGlobals& kit = Kit();
    KitLockEnter(&kit.idleLock);
    KitLockLeave(&kit.idleLock);
}

void KitIdleRunPass()
{
    KitGlobals& kit = Kit();
    if (!KitLockTry(&kit.idleLock))
        return;
    for (int32_t index = 0; index < kit.idleCount.load();)
    {
        KitIdleEntry& entry = kit.idle[index];
        if (KitIdleFunction function = entry.function.load())
        {
            function(entry.reference.load());
            ++index;
            continue;
        }
        // A cleared entry takes the last one's place and the same index is looked at again.
        const int32_t last = kit.idleCount.load() - 1;
        KitIdleEntry& lastEntry = kit.idle[last];
        entry.reference.store(lastEntry.reference.load());
        entry.function.store(lastEntry.function.load());
        lastEntry.Clear();
        kit.idleCount.store(last);
    }
    KitLockLeave(&kit.idleLock);
}

int32_t KitIdleCount()
{
    return Kit().idleCount.load();
}

void KitMemGroupPush(void* group)
{
    KitGlobals& kit = Kit();
    if (kit.groupDepth >= 16)
        return;
    kit.groups[++kit.groupDepth] = group;
}

void KitMemGroupPop()
{
    KitGlobals& kit = Kit();
    if (kit.groupDepth > 0)
        --kit.groupDepth;
}

void* KitMemGroupCurrent()
{
    KitGlobals& kit = Kit();
    return kit.groups[kit.groupDepth];
}

void KitSetAllocator(KitAllocFunction allocate, KitFreeFunction release)
{
    Kit().allocate.store(allocate);
    Kit().release.store(release);
}

void* KitAlloc(uint32_t tag, size_t size)
{
    if (KitAllocFunction allocate = Kit().allocate.load())
        return allocate(KitMemGroupCurrent(), tag, size);
    return std::malloc(size);
}

void KitFree(uint32_t tag, void* block)
{
    if (!block)
        return;
    if (KitFreeFunction release = Kit().release.load())
        release(KitMemGroupCurrent(), tag, block);
    else
        std::free(block);
}
