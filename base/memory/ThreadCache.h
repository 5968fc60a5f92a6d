#pragma once
// YDPrivate::ThreadCaches: the fast path in front of a pool (the process's Main Pool, and the
// Strings pool with a front and thread-local caches of its own). Each thread keeps the small
// blocks it frees in a cache of its own, one list per block size, and hands them out again, without
// taking the pool's lock, to requests that the pool would serve with a block of that size (the
// pool says which: Pool::CachedBlockSize). A cached block keeps its place, size and tags in the
// pool: it is flagged used there and marked as cached in its free link, so neighbours never merge
// with it and a second free of it is refused like any other. A block freed on another thread than
// the one that took it goes to the freeing thread's cache, and from there back to the same pool.
//
// Keying the lists by block size lets requests of different sizes share blocks (a world of many
// object sizes finds its blocks cached as often as one of few), and the taker records its own
// requested size in the footer. It may, because the pool never changes a used block's tags under
// its own lock: only the block's owner does, and only this thread owns a cached block.
//
// A cache holds at most CacheBytes; when a free finds it full, the older half of every list goes
// back to the pool at once. A cache goes back to the pool when its thread ends, and every cache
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
    // Requests of 1 to MaxRequest bytes with the pool's default alignment are cached, in blocks of
    // at most MaxBlock bytes.
    static constexpr uint32_t MaxRequest = 1024;
    static constexpr uint32_t MaxBlock = 2048;
    // One list per block size; block sizes are multiples of 4.
    static constexpr uint32_t ListCount = MaxBlock / 4 + 1;
    // What one thread's cache may hold, counted in block sizes.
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
        // Sizes of the blocks held.
        uint32_t bytes;
        uint32_t minimumBlockSize;
        // The largest block that a cached request takes: larger blocks are not kept, since no
        // request would take them again.
        uint32_t largestBlock;
        // A request that finds its list empty also tries the next `slackLists` lists, `listStep`
        // apart: blocks that kept a remainder too small to split off.
        uint16_t slackLists;
        uint16_t listStep;
        // The pool's first block header and the bytes of blocks from there while the cache is
        // open, 0 before and after, so that every free is then refused. The blocks never move.
        char* first;
        uint32_t usable;
        Cache* previous;
        Cache* next;
        // The front the cache is open with.
        ThreadCaches* front;
        // The list that serves each requested size (its block size / 4; 0 for none), copied from
        // the pool when the cache opens.
        uint16_t listOf[MaxRequest + 1];
        // The cached blocks of each block size, linked through their next-free offsets.
        Pool::BlockHeader* lists[ListCount];
    };

    // The calling thread's cache of one front; each front has a thread-local cache of its own.
    using LocalCache = Cache& (*)();
    static Cache& MainCache();

    // One front per pool and thread-local cache: the caches reached through `local` serve this
    // pool only. The Main Pool's is MainCache, which the allocator's inlined hot path uses.
    explicit ThreadCaches(Pool& pool, LocalCache local = &MainCache);
    ThreadCaches(const ThreadCaches&) = delete;
    ThreadCaches& operator=(const ThreadCaches&) = delete;

    // A cached block for a request of `size` (1 to MaxRequest) bytes from the calling thread's open
    // cache, with `size` recorded as its requested size; or null.
    static void* TakeOpen(size_t size);
    // Keeps a freed block of the pool in the calling thread's open cache. `requested` is the size
    // the caller asked for, when it knows it (0 otherwise); it must match the block's record.
    // False when the block is not one to cache (not a live block of default alignment and
    // cacheable size, a size that does not match, a block marked by a dump) or the cache is full
    // or not open: the pool frees it then, with its checks.
    static bool PutOpen(void* pointer, size_t requested);
    // The same over a given thread's cache.
    static void* TakeOpenIn(Cache& cache, size_t size);
    static bool PutOpenIn(Cache& cache, void* pointer, size_t requested)
    {
        return Keep(cache, pointer, requested) == Kept;
    }

    // TakeOpen and PutOpen that open the calling thread's cache on its first use; Put also makes
    // room in a full cache (the older half of every list goes back to the pool).
    void* Take(size_t size);
    bool Put(void* pointer);

    // Gives every cache's blocks back to the pool and keeps the caches shut until ReleaseAll. Under
    // the pool's lock (Pool::CachesHeld).
    void HoldAll();
    void ReleaseAll();

private:
    enum KeepResult : uint8_t
    {
        Kept,
        NotKept,
        // A block to cache, but the cache has no room for it.
        NoRoom,
    };
    static KeepResult Keep(Cache& cache, void* pointer, size_t requested);
    static bool Enter(Cache& cache);
    static void Leave(Cache& cache) { cache.busy.store(0, std::memory_order_release); }
    bool Open(Cache& cache);
    static void ThreadEnded(void* cache);
    Pool::BlockHeader* Detach(Cache* cache, Pool::BlockHeader* chain);
    // Takes the older half of every list out of a cache the caller has entered.
    Pool::BlockHeader* TrimHalf(Cache& cache);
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
    uint32_t list = cache.listOf[size];
    Pool::BlockHeader* block = cache.lists[list];
    for (uint32_t more = cache.slackLists; !block && more != 0; --more)
    {
        list += cache.listStep;
        block = cache.lists[list];
    }
    if (!block)
    {
        Leave(cache);
        return nullptr;
    }
    cache.lists[list] =
        block->nextFree == Pool::NoBlock ? nullptr : reinterpret_cast<Pool::BlockHeader*>(cache.first + block->nextFree);
    block->nextFree = Pool::NoBlock;
    block->previousFree = Pool::NoBlock;
    // Written before the cache is left: a thread that holds the caches shut reads every footer.
    Pool::BlockFooter* footer = reinterpret_cast<Pool::BlockFooter*>(reinterpret_cast<char*>(block) + block->size -
                                                                     Pool::FooterSize);
    footer->requested = static_cast<uint32_t>(size);
    cache.bytes -= block->size;
    Leave(cache);
    // The block is the caller's from here on: no other thread can reach it.
    void* payload = Pool::PayloadOf(block);
    UnpoisonBytes(payload, size);
    return payload;
}

QM_POOL_TAGS inline ThreadCaches::KeepResult ThreadCaches::Keep(Cache& cache, void* pointer, size_t requested)
{
    char* const payload = static_cast<char*>(pointer);
    // Where the block's header lies in the pool; an address below the first payload wraps round.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(payload) - reinterpret_cast<uintptr_t>(cache.first) - Pool::HeaderSize;
    const uintptr_t alignmentMask = (uintptr_t(1) << cache.alignmentExponent) - 1;
    if (offset >= cache.usable || (reinterpret_cast<uintptr_t>(payload) & alignmentMask) != 0 || requested > MaxRequest)
        return NotKept;
    Pool::BlockHeader* block = Pool::HeaderOf(payload);
    if (!Enter(cache))
        return NotKept;
    const uint32_t size = block->size;
    const char* const at = reinterpret_cast<const char*>(block);
    bool cacheable = block->flags == Pool::FlagUsed && block->alignmentExponent == cache.alignmentExponent &&
                     block->previousFree != Pool::CachedBlock && size % 4 == 0 && size >= cache.minimumBlockSize &&
                     size <= cache.largestBlock && size <= cache.usable - offset;
    // A caller that brings the size (a sized delete) spares the read of the footer, which lies on
    // another cache line than the header for all but the smallest blocks; the size only has to
    // fit the block, since the lists go by block size. Without the size, or where the pools
    // poison what callers do not own, the footer is read and must agree.
    uint32_t recorded = static_cast<uint32_t>(requested);
    cacheable = cacheable && recorded <= size - Pool::Overhead;
    if (cacheable && (requested == 0 || PoolPoisoning))
    {
        const Pool::BlockFooter* footer = reinterpret_cast<const Pool::BlockFooter*>(at + size - Pool::FooterSize);
        recorded = footer->requested;
        cacheable = footer->size == size && recorded != 0 && recorded <= size - Pool::Overhead &&
                    (requested == 0 || recorded == requested);
    }
    if (!cacheable || cache.bytes + size > CacheBytes)
    {
        Leave(cache);
        return cacheable ? NoRoom : NotKept;
    }
    Pool::BlockHeader*& list = cache.lists[size / 4];
    block->nextFree = list ? static_cast<uint32_t>(reinterpret_cast<char*>(list) - cache.first) : Pool::NoBlock;
    block->previousFree = Pool::CachedBlock;
    list = block;
    cache.bytes += size;
    PoisonBytes(payload, recorded);
    Leave(cache);
    return Kept;
}
}
