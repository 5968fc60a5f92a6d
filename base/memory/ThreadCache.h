#pragma once
// YDPrivate::ThreadCaches: the fast path in front of a pool (the process's Main Pool, and the
// Strings pool with a front and thread-local caches of its own). Each
// thread keeps the small blocks it frees in a cache of its own, one list per requested size, and
// hands them out again to requests of the same size without taking the pool's lock. A cached block
// keeps its place, size and tags in the pool: it is flagged used there and marked as cached in its
// free link, so neighbours never merge with it and a second free of it is refused like any other.
// A block freed on another thread than the one that took it goes to the freeing thread's cache,
// and from there back to the same pool.
//
// The lists are keyed by the requested size rather than the block size because a taken block then
// needs no new footer: the pool may grow a used block (cached ones included) under its lock at any
// time, and a footer written by the owner without that lock could be lost.
//
// A cache holds at most CacheBytes. It goes back to the pool when its thread ends, and every cache
// goes back (and stays shut) while the pool is read whole: walks, figures and dumps then see a
// cached block as the free block it is.
//
// The owner's way into its cache is a flag it sets and clears with plain stores; a thread that
// must shut the caches raises their hold flags and issues one process-wide memory barrier
// (membarrier) before it reads the owners' flags, so the owners pay for no atomic instruction.
// Where the system has no such barrier, and under ThreadSanitizer (which cannot see it), the owner
// uses sequentially consistent operations instead.
//
// TakeOpen and PutOpen are the hot path, inlined into the engine allocator's entry points: they
// use the calling thread's cache only when it is already open and never call out. Take and Put
// also open the cache on a thread's first use.

#include "base/memory/Poison.h"
#include "base/memory/Pool.h"
#include "base/threads/AsymmetricFence.h"

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace YDPrivate
{
class ThreadCaches
{
public:
    // Requests of 1 to MaxRequest bytes with the pool's default alignment are cached.
    static constexpr uint32_t MaxRequest = 1024;
    // What one thread's cache may hold, counted as requested sizes plus the block overhead.
    static constexpr uint32_t CacheBytes = 64 * 1024;

    enum : uint8_t
    {
        CacheUnopened = 0,
        CacheOpen = 1,
        CacheEnded = 2,
    };

    struct Cache
    {
        // Raised by the owner while it uses the cache.
        std::atomic<uint32_t> busy;
        // Raised by a thread that keeps the caches shut.
        std::atomic<uint32_t> held;
        uint8_t state;
        // The pool's default alignment, copied when the cache opens with the fields below.
        uint8_t alignmentExponent;
        // Requested sizes plus overhead of the blocks held.
        uint32_t bytes;
        uint32_t minimumBlockSize;
        // The pool's first block header and the bytes of blocks from there while the cache is
        // open, 0 before and after, so that every free is then refused. The blocks never move.
        char* first;
        uint32_t usable;
        Cache* previous;
        Cache* next;
        // The front the cache is open with.
        ThreadCaches* front;
        // The cached blocks of each requested size, linked through their next-free offsets.
        Pool::BlockHeader* lists[MaxRequest + 1];
    };

    // The calling thread's cache of one front; each front has a thread-local cache of its own.
    using LocalCache = Cache& (*)();
    static Cache& MainCache();

    // One front per pool and thread-local cache: the caches reached through `local` serve this
    // pool only. The Main Pool's is MainCache, which the allocator's inlined hot path uses.
    explicit ThreadCaches(Pool& pool, LocalCache local = &MainCache);
    ThreadCaches(const ThreadCaches&) = delete;
    ThreadCaches& operator=(const ThreadCaches&) = delete;

    // A cached block of exactly `size` (1 to MaxRequest) requested bytes from the calling thread's
    // open cache, or null.
    static void* TakeOpen(size_t size);
    // Keeps a freed block of the pool in the calling thread's open cache. `requested` is the size
    // the caller asked for, when it knows it (0 otherwise): the block is then filed without
    // waiting for its footer, which is still checked. False when the block is not one to cache
    // (not a live block of default alignment and cacheable size, a size that does not match, a
    // block marked by a dump) or the cache is full or not open: the pool frees it then, with its
    // checks.
    static bool PutOpen(void* pointer, size_t requested);
    // The same over a given thread's cache.
    static void* TakeOpenIn(Cache& cache, size_t size);
    static bool PutOpenIn(Cache& cache, void* pointer, size_t requested);

    // TakeOpen and PutOpen that open the calling thread's cache on its first use.
    void* Take(size_t size);
    bool Put(void* pointer);

    // Gives every cache's blocks back to the pool and keeps the caches shut until ReleaseAll. Under
    // the pool's lock (Pool::CachesHeld).
    void HoldAll();
    void ReleaseAll();

private:
    static bool Enter(Cache& cache);
    static void Leave(Cache& cache) { cache.busy.store(0, std::memory_order_release); }
    bool Open(Cache& cache);
    static void ThreadEnded(void* cache);
    Pool::BlockHeader* Detach(Cache* cache, Pool::BlockHeader* chain);
    void GiveBack(Pool::BlockHeader* chain);

    // Whether the system fences every thread at once, so that the owners need no atomic
    // instruction.
    static bool s_asymmetric;

    Pool& m_pool;
    LocalCache m_local;
    pthread_key_t m_threadEnd;
    pthread_mutex_t m_registryLock = PTHREAD_MUTEX_INITIALIZER;
    Cache* m_first = nullptr;
};

// Constant-initialised and trivially destroyed, so that reaching it costs no guard; the end of the
// thread is seen through a pthread key instead.
extern thread_local constinit ThreadCaches::Cache t_threadCache;

inline bool ThreadCaches::Enter(Cache& cache)
{
    if (cache.state != CacheOpen)
        return false;
    if (s_asymmetric) [[likely]]
    {
        cache.busy.store(1, std::memory_order_relaxed);
        // The holder's process-wide barrier stands in for a fence here.
        Multithreading::AsymmetricFence::Light();
        if (cache.held.load(std::memory_order_acquire) == 0)
            return true;
    }
    else
    {
        cache.busy.store(1, std::memory_order_seq_cst);
        if (cache.held.load(std::memory_order_seq_cst) == 0)
            return true;
    }
    Leave(cache);
    return false;
}

inline ThreadCaches::Cache& ThreadCaches::MainCache()
{
    return t_threadCache;
}

QM_POOL_TAGS inline void* ThreadCaches::TakeOpen(size_t size)
{
    return TakeOpenIn(t_threadCache, size);
}

QM_POOL_TAGS inline bool ThreadCaches::PutOpen(void* pointer, size_t requested)
{
    return PutOpenIn(t_threadCache, pointer, requested);
}

QM_POOL_TAGS inline void* ThreadCaches::TakeOpenIn(Cache& cache, size_t size)
{
    if (!Enter(cache))
        return nullptr;
    Pool::BlockHeader* block = cache.lists[size];
    if (!block)
    {
        Leave(cache);
        return nullptr;
    }
    cache.lists[size] =
        block->nextFree == Pool::NoBlock ? nullptr : reinterpret_cast<Pool::BlockHeader*>(cache.first + block->nextFree);
    block->nextFree = Pool::NoBlock;
    block->previousFree = Pool::NoBlock;
    cache.bytes -= static_cast<uint32_t>(size) + Pool::Overhead;
    Leave(cache);
    // The block is the caller's from here on: no other thread can reach it.
    void* payload = Pool::PayloadOf(block);
    UnpoisonBytes(payload, size);
    return payload;
}

QM_POOL_TAGS inline bool ThreadCaches::PutOpenIn(Cache& cache, void* pointer, size_t requested)
{
    char* const payload = static_cast<char*>(pointer);
    // Where the block's header lies in the pool; an address below the first payload wraps round.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(payload) - reinterpret_cast<uintptr_t>(cache.first) - Pool::HeaderSize;
    const uintptr_t alignmentMask = (uintptr_t(1) << cache.alignmentExponent) - 1;
    if (offset >= cache.usable || (reinterpret_cast<uintptr_t>(payload) & alignmentMask) != 0 || requested > MaxRequest)
        return false;
    Pool::BlockHeader* block = Pool::HeaderOf(payload);
    if (!Enter(cache))
        return false;
    // The pool may give an alignment gap to this block under its own lock at any time; it writes
    // the new footer before it publishes the new size.
    const uint32_t size = __atomic_load_n(&block->size, __ATOMIC_ACQUIRE);
    const char* const at = reinterpret_cast<const char*>(block);
    bool cacheable = block->flags == Pool::FlagUsed && block->alignmentExponent == cache.alignmentExponent &&
                     block->previousFree != Pool::CachedBlock && size % 4 == 0 && size >= cache.minimumBlockSize &&
                     size <= cache.usable - offset;
    if (cacheable)
    {
        const Pool::BlockFooter* footer = reinterpret_cast<const Pool::BlockFooter*>(at + size - Pool::FooterSize);
        const uint32_t recorded = __atomic_load_n(&footer->requested, __ATOMIC_RELAXED);
        // With the size known, filing the block waits for no footer; the footer is only checked.
        if (requested == 0)
            requested = recorded;
        cacheable = __atomic_load_n(&footer->size, __ATOMIC_RELAXED) == size && recorded == requested &&
                    requested != 0 && requested <= MaxRequest && requested <= size - Pool::Overhead &&
                    cache.bytes + requested + Pool::Overhead <= CacheBytes;
    }
    if (!cacheable)
    {
        Leave(cache);
        return false;
    }
    Pool::BlockHeader* head = cache.lists[requested];
    block->nextFree = head ? static_cast<uint32_t>(reinterpret_cast<char*>(head) - cache.first) : Pool::NoBlock;
    block->previousFree = Pool::CachedBlock;
    cache.lists[requested] = block;
    cache.bytes += static_cast<uint32_t>(requested) + Pool::Overhead;
    PoisonBytes(payload, requested);
    Leave(cache);
    return true;
}
}
