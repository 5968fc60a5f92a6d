#pragma once
// YDPrivate::PoolSet: the process's pools. All memory lies in "Main Pool" (id 0) and "Strings"
// (id 1); the block pools "StreamingMain" (2) and "StreamingGPU" (3) are configured with 0 bytes
// and never set up, so an allocation with their id on top of the pool stack fails.
//
// The process-wide set (Get) is built by the first allocation, before main() when static
// initialisers allocate, and lives until the process ends. Its memory is reserved from the system
// as address space only: pages cost nothing until a block on them is first written, so the large
// fixed budget is cheap for a process that uses little of it.
//
// A set can also be built over memory of the caller's choosing (tests give each set its own
// buffer), with its own sizes.

#include "base/memory/BlockPool.h"
#include "base/memory/Pool.h"
#include "base/memory/StringPool.h"
#include "base/memory/ThreadCache.h"
#include "base/threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace YDPrivate
{
class PoolSet
{
public:
    static constexpr int32_t PoolCount = 4;

    struct Layout
    {
        // All pools together; the Main Pool takes what the others leave.
        uint64_t budget = 0x35200000;
        // When the whole rest cannot be had, the Main Pool asks for this much less each time.
        uint32_t budgetStep = 0x100000;
        uint32_t stringsBytes = 0x3700000;
        uint32_t streamingMainBytes = 0;
        uint32_t streamingMainBlockSize = 0x10000;
        uint32_t streamingGPUBytes = 0;
        uint32_t streamingGPUBlockSize = 0x80000;
    };

    // Hands out `bytes` of memory for a pool, or null. The memory is never given back.
    using ReserveMemory = void* (*)(size_t bytes, void* context);

    PoolSet(const Layout& layout, ReserveMemory reserve, void* context);
    PoolSet(const PoolSet&) = delete;
    PoolSet& operator=(const PoolSet&) = delete;

    // Gives each pool its memory. False when the Main Pool cannot be set up (or a pool's Init
    // fails); the set is not laid out a second time.
    bool Create();

    // The process-wide set, built on first use; null only while it cannot be reserved at all. Its
    // Main Pool has the per-thread caches in front.
    static PoolSet* Get();

    // Allocates from the pool on top of the calling thread's pool stack and retries in the Main
    // Pool when that pool cannot serve (unless fallback is off or the pool forbids it).
    void* Allocate(size_t size, int32_t alignmentExponent);
    // The same with `poolId` pushed for the call.
    void* AllocateIn(int32_t poolId, size_t size, int32_t alignmentExponent);
    void Free(void* pointer);
    void* Reallocate(void* pointer, size_t size);
    uint32_t GetAllocationSize(const void* pointer);

    void SetFallbackEnabled(bool on);
    bool IsFallbackEnabled() const { return m_fallback.load(std::memory_order_relaxed); }
    bool GetPoolStatistics(uint32_t* used, uint32_t* size, char16_t* name, int32_t index);
    int32_t CreateSubPool(int32_t poolIndex, uint32_t size, uint8_t category, uint8_t key, const char16_t* name);
    void ReleaseSubPool(int32_t poolId);
    void Dump(int32_t index, int32_t type, uint32_t minimumSize);

    // The pool at `index` (0 to 3) whether set up or not; null for any other index.
    Pool* GetPool(int32_t index) { return index >= 0 && index < PoolCount ? m_pools[index] : nullptr; }
    // The set-up pool whose memory holds `address`, or null.
    Pool* FindOwner(const void* address);

private:
    Pool* FindById(int32_t poolId);
    void EnableThreadCaches();

    Multithreading::Mutex m_lock{true};
    Pool m_main;
    StringPool m_strings;
    BlockPool m_streamingMain;
    BlockPool m_streamingGPU;
    Pool* m_pools[PoolCount];
    int32_t m_nextToSetUp = 0;
    std::atomic<bool> m_fallback{true};
    Layout m_layout;
    ReserveMemory m_reserve;
    void* m_context;
    ThreadCaches* m_front = nullptr;
};
}
