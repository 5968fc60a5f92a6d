#pragma once
// YDPrivate::ThreadCaches: the fast path in front of a pool (the process's Main Pool). Each
// thread keeps the small blocks it frees in a cache of its own, one list per requested size, and
// hands them out again to requests of the same size without taking the pool's lock. A cached block
// keeps its place, size and tags in the pool: it is flagged used there and marked as cached in its
// free link, so neighbours never merge with it and a second free of it is refused like any other.
// A block freed on another thread than the one that took it goes to the freeing thread's cache,
// and from there back to the same pool.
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

#include "base/memory/Pool.h"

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

    // One front per process: the thread-local caches serve this pool only.
    explicit ThreadCaches(Pool& pool);
    ThreadCaches(const ThreadCaches&) = delete;
    ThreadCaches& operator=(const ThreadCaches&) = delete;

    // A cached block of exactly `size` requested bytes, or null (the caller asks the pool).
    void* Take(size_t size);
    // Keeps a freed block of the pool in the calling thread's cache. False when the block is not
    // one to cache (not a live block of default alignment and cacheable size, marked by a dump) or
    // the cache is full: the pool frees it then, with its checks.
    bool Put(void* pointer);

    // Gives every cache's blocks back to the pool and keeps the caches shut until ReleaseAll. Under
    // the pool's lock (Pool::CachesHeld).
    void HoldAll();
    void ReleaseAll();

    struct Cache;

private:
    Cache* Enter();
    static void Leave(Cache* cache);
    Cache* Open();
    static void ThreadEnded(void* cache);
    Pool::BlockHeader* Detach(Cache* cache, Pool::BlockHeader* chain);
    void GiveBack(Pool::BlockHeader* chain);

    Pool& m_pool;
    pthread_key_t m_threadEnd;
    pthread_mutex_t m_registryLock = PTHREAD_MUTEX_INITIALIZER;
    Cache* m_first = nullptr;
};
}
