/*
 * Routes each allocation to one of four pools and finds that pool again from the address when the
 * block is resized or freed. Create shares out the budget, side pools first and the Main Pool
 * last, and Get runs it once for the process before publishing the set. Allocate picks the pool
 * from the calling thread's pool stack, trying the per-thread front for Main Pool requests, then
 * the pool itself, then the Main Pool as fallback. Free goes by address range instead. m_lock
 * covers setup, the fallback switch and sub-pools; the allocation path takes no lock of the set.
 */
#include "base/memory/PoolSet.h"

#include "base/memory/Allocation.h"
#include "base/memory/PoolStack.h"
#include "base/threads/ScopedLock.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>
#include <thread>

namespace YDPrivate
{
// The order of m_pools is part of the id scheme: FindById and GetPool use the id as the index, so
// Main must stay at 0 and Strings at 1.
PoolSet::PoolSet(const Layout& layout, ReserveMemory reserve, void* context)
    : m_pools{&m_main, &m_strings, &m_streamingMain, &m_streamingGPU}, m_layout(layout), m_reserve(reserve),
      m_context(context)
{
    for (Pool* pool : m_pools)
        pool->SetOwner(this);
}

bool PoolSet::Create()
{
    Multithreading::ScopedLock lock(m_lock);
    // The counter leaves 0 before memory is asked for, so a second call reserves nothing, even
    // after a failure, and just reports whether the Main Pool has memory.
    if (m_nextToSetUp != 0)
        return m_main.HasMemory();
    m_nextToSetUp = 1;

    uint64_t budget = m_layout.budget;
    struct Setup
    {
        Pool* pool;
        int32_t id;
        const char16_t* name;
        uint32_t bytes;
        uint32_t blockSize;
    };
    const Setup others[] = {
        {&m_strings, PoolIdStrings, u"Strings", m_layout.stringsBytes, 0},
        {&m_streamingMain, PoolIdStreamingMain, u"StreamingMain", m_layout.streamingMainBytes,
         m_layout.streamingMainBlockSize},
        {&m_streamingGPU, PoolIdStreamingGPU, u"StreamingGPU", m_layout.streamingGPUBytes,
         m_layout.streamingGPUBlockSize},
    };
    for (const Setup& setup : others)
    {
        // A pool configured with no bytes stays unset (id -1), so nothing can reach it.
        if (setup.bytes != 0)
        {
            // A refused reservation is not an error here: the pool stays unset and its share stays
            // in the budget for the Main Pool.
            if (void* memory = m_reserve(setup.bytes, m_context))
            {
                // With the default layout, 0x35200000 less 0x3700000 for Strings leaves
                // 0x31B00000. The clamp keeps the unsigned value from wrapping when side pools
                // take more than the budget; at 0 the loop below reserves nothing and Create
                // fails.
                budget = budget > setup.bytes ? budget - setup.bytes : 0;
                if (setup.blockSize != 0)
                    setup.pool->SetBlockSize(setup.blockSize);
                if (!setup.pool->Init(setup.id, setup.name, memory, setup.bytes, 1, 0))
                    return false;
            }
        }
        ++m_nextToSetUp;
    }

    // The Main Pool takes the rest of the budget, or as much of it as can be had.
    budget = std::min<uint64_t>(budget, 0xFFFFFFFCu);
    void* memory = nullptr;
    // Each refusal lowers the request by one step: with a step of 0x100000, 0x280000 is tried,
    // then 0x180000, but not the remaining 0x80000. As the budget must exceed the step, the
    // subtraction cannot wrap.
    while (budget > m_layout.budgetStep)
    {
        memory = m_reserve(static_cast<size_t>(budget), m_context);
        if (memory)
            break;
        budget -= m_layout.budgetStep;
    }
    if (!memory)
        return false;
    return m_main.Init(PoolIdMain, u"Main Pool", memory, static_cast<uint32_t>(budget), 4, 0);
}

namespace
{
void* ReserveAddressSpace(size_t bytes, void*)
{
    // Address space only: no page is backed (or counted against the commit limit) until written.
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null, while Create tests for null.
    return memory == MAP_FAILED ? nullptr : memory;
}

enum : int
{
    SetMissing,
    SetBuilding,
    SetReady,
};
// Constant-initialised, so it already reads SetMissing when a static initialiser in another source
// file allocates first.
std::atomic<int> g_setState{SetMissing};
PoolSet* g_set = nullptr;
// The set never lives on a heap of its own making, and is never destroyed: objects freed by the
// last static destructors still find their pools.
alignas(PoolSet) unsigned char g_setStorage[sizeof(PoolSet)];
alignas(ThreadCaches) unsigned char g_frontStorage[sizeof(ThreadCaches)];
alignas(ThreadCaches) unsigned char g_stringsFrontStorage[sizeof(ThreadCaches)];
}

// Runs before Get publishes the set, so other threads can read m_front without a lock. A set built
// directly through the constructor and Create has no fronts and goes straight to its pools.
void PoolSet::EnableThreadCaches()
{
    if (m_main.HasMemory())
        m_front = ::new (static_cast<void*>(g_frontStorage)) ThreadCaches(m_main);
    // The Strings pool's front lives in the pool itself (it serves its Allocate and Free).
    if (m_strings.HasMemory())
        ::new (static_cast<void*>(g_stringsFrontStorage)) ThreadCaches(m_strings, &StringPool::LocalCache);
}

PoolSet* PoolSet::Get()
{
    if (g_setState.load(std::memory_order_acquire) == SetReady)
        return g_set;
    int expected = SetMissing;
    // One thread wins this exchange, so g_setStorage is constructed once. Its release store of
    // SetReady pairs with the acquire loads: whoever sees SetReady also sees g_set, the pools and
    // the fronts.
    if (g_setState.compare_exchange_strong(expected, SetBuilding, std::memory_order_acq_rel))
    {
        // Building allocates nothing through the engine allocator, so it cannot re-enter here.
        PoolSet* set = ::new (static_cast<void*>(g_setStorage)) PoolSet(Layout{}, &ReserveAddressSpace, nullptr);
        set->Create();
        set->EnableThreadCaches();
        g_set = set;
        g_setState.store(SetReady, std::memory_order_release);
        return set;
    }
    // Another thread is building it; that takes a moment at most.
    while (g_setState.load(std::memory_order_acquire) != SetReady)
        std::this_thread::yield();
    return g_set;
}

// The low 16 bits name the pool, so a sub-pool id such as 0x20001 finds Strings. Masking also
// makes the index non-negative: -1 becomes 0xFFFF and fails the range test.
Pool* PoolSet::FindById(int32_t poolId)
{
    const int32_t low = poolId & 0xFFFF;
    if (low >= PoolCount || m_pools[low]->GetId() != low)
        return nullptr;
    return m_pools[low];
}

Pool* PoolSet::FindOwner(const void* address)
{
    for (Pool* pool : m_pools)
        if (pool->InRange(address))
            return pool;
    return nullptr;
}

void* PoolSet::Allocate(size_t size, int32_t alignmentExponent)
{
    if (size == 0)
        return nullptr;
    const int32_t current = CurrentPoolId();
    // Take receives no alignment, so just requests for the default one, stated or implied, may use
    // the front. When it has nothing to give, the pool is tried next.
    if (m_front && (current & 0xFFFF) == PoolIdMain && size <= ThreadCaches::MaxRequest &&
        (alignmentExponent == AlignDefault ||
         alignmentExponent == static_cast<int32_t>(m_main.GetDefaultAlignmentExponent())))
    {
        if (void* p = m_front->Take(size))
            return p;
    }
    Pool* pool = FindById(current);
    // An id that names no set-up pool ends here, without the fallback below.
    if (!pool)
        return nullptr;
    if (void* p = pool->Allocate(size, 0, 255, alignmentExponent))
        return p;
    // Strings refuses sizes of LargePayload or more, for example, so a long text can land in the
    // Main Pool. A refusal by the Main Pool itself is final.
    if (pool == &m_main || !m_fallback.load(std::memory_order_relaxed) || pool->GetFallbackKind() > 1 ||
        m_main.GetId() != PoolIdMain)
        return nullptr;
    return m_main.Allocate(size, 0, 255, alignmentExponent);
}

void* PoolSet::AllocateIn(int32_t poolId, size_t size, int32_t alignmentExponent)
{
    ScopedPool scope(poolId);
    return Allocate(size, alignmentExponent);
}

void PoolSet::Free(void* pointer)
{
    if (!pointer)
        return;
    // The range test comes first so that a block of another pool is not offered to the Main Pool's
    // front. If Put declines, the owning pool frees the block; an address in no pool is ignored.
    if (m_front && m_main.InRange(pointer) && m_front->Put(pointer))
        return;
    if (Pool* pool = FindOwner(pointer))
        pool->Free(pointer);
}

void* PoolSet::Reallocate(void* pointer, size_t size)
{
    if (!pointer)
        return Allocate(size, AlignDefault);
    Pool* pool = FindOwner(pointer);
    if (!pool)
        return nullptr;
    const uint32_t current = pool->GetAllocationSize(pointer);
    // The test against 0 keeps a pointer whose size is reported as 0 from being returned as a
    // success when size is 0 too.
    if (current != 0 && current == size)
        return pointer;
    return pool->Reallocate(pointer, size);
}

uint32_t PoolSet::GetAllocationSize(const void* pointer)
{
    Pool* pool = pointer ? FindOwner(pointer) : nullptr;
    return pool ? pool->GetAllocationSize(pointer) : 0;
}

void PoolSet::SetFallbackEnabled(bool on)
{
    Multithreading::ScopedLock lock(m_lock);
    m_fallback.store(on, std::memory_order_relaxed);
}

// Index -1 sums the set-up pools and leaves the name empty. Sums are kept in 64 bits and capped,
// so 6 GiB reads as 0xFFFFFFFF. Each output may be null; name needs room for Pool::NameLength
// units. For an unset or unknown index the numbers are 0 and the result is false.
bool PoolSet::GetPoolStatistics(uint32_t* used, uint32_t* size, char16_t* name, int32_t index)
{
    uint64_t usedSum = 0, sizeSum = 0;
    bool any = false;
    if (name)
        name[0] = 0;
    if (index == -1)
    {
        for (Pool* pool : m_pools)
        {
            if (!pool->HasMemory())
                continue;
            usedSum += pool->GetUsedBytes();
            sizeSum += pool->GetSize();
            any = true;
        }
    }
    else if (index >= 0 && index < PoolCount && m_pools[index]->HasMemory())
    {
        usedSum = m_pools[index]->GetUsedBytes();
        sizeSum = m_pools[index]->GetSize();
        any = true;
        if (name)
        {
            const char16_t* source = m_pools[index]->GetName();
            uint32_t n = 0;
            for (; n < Pool::NameLength - 1 && source[n]; ++n)
                name[n] = source[n];
            name[n] = 0;
        }
    }
    if (used)
        *used = static_cast<uint32_t>(std::min<uint64_t>(usedSum, 0xFFFFFFFFu));
    if (size)
        *size = static_cast<uint32_t>(std::min<uint64_t>(sizeSum, 0xFFFFFFFFu));
    return any;
}

int32_t PoolSet::CreateSubPool(int32_t poolIndex, uint32_t size, uint8_t category, uint8_t key, const char16_t* name)
{
    Multithreading::ScopedLock lock(m_lock);
    Pool* pool = GetPool(poolIndex);
    return pool && pool->HasMemory() ? pool->CreateSubPool(size, category, key, name) : PoolIdNone;
}

// Accepts PoolIdNone, so the result of a failed CreateSubPool can be passed in unchecked.
void PoolSet::ReleaseSubPool(int32_t poolId)
{
    if (poolId == PoolIdNone)
        return;
    Multithreading::ScopedLock lock(m_lock);
    if (Pool* pool = GetPool(poolId & 0xFFFF); pool && pool->HasMemory())
        pool->ReleaseSubPool(poolId);
}

void PoolSet::Dump(int32_t index, int32_t type, uint32_t minimumSize)
{
    for (int32_t i = 0; i < PoolCount; ++i)
        if ((index == -1 || index == i) && m_pools[i]->HasMemory())
            m_pools[i]->Dump(type, minimumSize, Pool::AnyTag, Pool::AnyTag);
}
}
