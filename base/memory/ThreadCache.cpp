#include "base/memory/ThreadCache.h"

#include "base/memory/Poison.h"
#include "base/threads/ScopedLock.h"

#include <linux/membarrier.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace YDPrivate
{
struct ThreadCaches::Cache
{
    // Raised by the owner while it uses the cache.
    std::atomic<uint32_t> busy;
    // Raised by a thread that keeps the caches shut.
    std::atomic<uint32_t> held;
    uint8_t state;
    // Requested sizes plus overhead of the blocks held.
    uint32_t bytes;
    Cache* previous;
    Cache* next;
    // The cached blocks of each requested size, linked through their next-free offsets.
    Pool::BlockHeader* lists[MaxRequest + 1];
};

namespace
{
enum : uint8_t
{
    CacheUnopened = 0,
    CacheOpen = 1,
    CacheEnded = 2,
};

// Constant-initialised and trivially destroyed, so that reaching it costs no guard; the end of the
// thread is seen through a pthread key instead.
thread_local ThreadCaches::Cache t_cache;

// The owners' flags need no atomic instruction when the system can fence every thread at once.
bool g_asymmetric = false;

void FenceEveryThread()
{
    if (g_asymmetric)
        syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

ThreadCaches* g_front = nullptr;
}

ThreadCaches::ThreadCaches(Pool& pool) : m_pool(pool)
{
#if !QM_POOL_TSAN
    g_asymmetric = syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
#endif
    pthread_key_create(&m_threadEnd, &ThreadEnded);
    g_front = this;
    m_pool.SetFront(this);
}

ThreadCaches::Cache* ThreadCaches::Open()
{
    Cache* cache = &t_cache;
    // Not waited for: the thread that keeps the caches shut holds this lock, and it may allocate
    // (through the pool) while it does. The next use tries again.
    if (pthread_mutex_trylock(&m_registryLock) != 0)
        return nullptr;
    cache->previous = nullptr;
    cache->next = m_first;
    if (m_first)
        m_first->previous = cache;
    m_first = cache;
    cache->state = CacheOpen;
    pthread_mutex_unlock(&m_registryLock);
    pthread_setspecific(m_threadEnd, cache);
    return cache;
}

ThreadCaches::Cache* ThreadCaches::Enter()
{
    Cache* cache = &t_cache;
    if (cache->state != CacheOpen)
    {
        if (cache->state == CacheEnded || !Open())
            return nullptr;
    }
    if (g_asymmetric)
    {
        cache->busy.store(1, std::memory_order_relaxed);
        // The holder's process-wide barrier stands in for a fence here.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (cache->held.load(std::memory_order_acquire) == 0)
            return cache;
    }
    else
    {
        cache->busy.store(1, std::memory_order_seq_cst);
        if (cache->held.load(std::memory_order_seq_cst) == 0)
            return cache;
    }
    cache->busy.store(0, std::memory_order_release);
    return nullptr;
}

void ThreadCaches::Leave(Cache* cache)
{
    cache->busy.store(0, std::memory_order_release);
}

QM_POOL_TAGS void* ThreadCaches::Take(size_t size)
{
    Cache* cache = Enter();
    if (!cache)
        return nullptr;
    Pool::BlockHeader* block = cache->lists[size];
    if (!block)
    {
        Leave(cache);
        return nullptr;
    }
    cache->lists[size] = block->nextFree == Pool::NoBlock ? nullptr : m_pool.At(block->nextFree);
    block->nextFree = Pool::NoBlock;
    block->previousFree = Pool::NoBlock;
    cache->bytes -= static_cast<uint32_t>(size) + Pool::Overhead;
    Leave(cache);
    // The block is the caller's from here on: no other thread can reach it.
    void* payload = Pool::PayloadOf(block);
    UnpoisonBytes(payload, size);
    return payload;
}

QM_POOL_TAGS bool ThreadCaches::Put(void* pointer)
{
    char* const payload = static_cast<char*>(pointer);
    const uintptr_t alignment = uintptr_t(1) << m_pool.m_defaultAlignmentExponent;
    if ((reinterpret_cast<uintptr_t>(payload) & (alignment - 1)) != 0 ||
        payload < m_pool.m_firstBlock + Pool::HeaderSize)
        return false;
    Pool::BlockHeader* block = Pool::HeaderOf(payload);
    Cache* cache = Enter();
    if (!cache)
        return false;
    // The pool may give an alignment gap to this block under its own lock at any time; it writes
    // the new footer before it publishes the new size.
    const uint32_t size = __atomic_load_n(&block->size, __ATOMIC_ACQUIRE);
    const char* const at = reinterpret_cast<const char*>(block);
    bool cacheable = block->flags == Pool::FlagUsed &&
                     block->alignmentExponent == m_pool.m_defaultAlignmentExponent &&
                     block->previousFree != Pool::CachedBlock && size % 4 == 0 &&
                     size >= m_pool.m_minimumBlockSize && size <= static_cast<uint64_t>(m_pool.End() - at);
    uint32_t requested = 0;
    if (cacheable)
    {
        const Pool::BlockFooter* footer = reinterpret_cast<const Pool::BlockFooter*>(at + size - Pool::FooterSize);
        requested = __atomic_load_n(&footer->requested, __ATOMIC_RELAXED);
        cacheable = __atomic_load_n(&footer->size, __ATOMIC_RELAXED) == size && requested != 0 && requested <= MaxRequest &&
                    requested <= size - Pool::Overhead && cache->bytes + requested + Pool::Overhead <= CacheBytes;
    }
    if (!cacheable)
    {
        Leave(cache);
        return false;
    }
    Pool::BlockHeader* head = cache->lists[requested];
    block->nextFree = head ? m_pool.OffsetOf(head) : Pool::NoBlock;
    block->previousFree = Pool::CachedBlock;
    cache->lists[requested] = block;
    cache->bytes += requested + Pool::Overhead;
    PoisonBytes(payload, requested);
    Leave(cache);
    return true;
}

QM_POOL_TAGS void ThreadCaches::GiveBack(Pool::BlockHeader* chain)
{
    Multithreading::ScopedLock lock(m_pool.m_lock);
    while (chain)
    {
        Pool::BlockHeader* next = chain->nextFree == Pool::NoBlock ? nullptr : m_pool.At(chain->nextFree);
        chain->previousFree = Pool::NoBlock;
        m_pool.FreeBlock(chain);
        chain = next;
    }
}

QM_POOL_TAGS Pool::BlockHeader* ThreadCaches::Detach(Cache* cache, Pool::BlockHeader* chain)
{
    if (cache->bytes == 0)
        return chain;
    for (Pool::BlockHeader*& list : cache->lists)
    {
        while (Pool::BlockHeader* block = list)
        {
            list = block->nextFree == Pool::NoBlock ? nullptr : m_pool.At(block->nextFree);
            block->nextFree = chain ? m_pool.OffsetOf(chain) : Pool::NoBlock;
            chain = block;
        }
    }
    cache->bytes = 0;
    return chain;
}

void ThreadCaches::HoldAll()
{
    pthread_mutex_lock(&m_registryLock);
    for (Cache* cache = m_first; cache; cache = cache->next)
        cache->held.store(1, std::memory_order_seq_cst);
    FenceEveryThread();
    Pool::BlockHeader* chain = nullptr;
    for (Cache* cache = m_first; cache; cache = cache->next)
    {
        // An owner inside its cache leaves within a few instructions; it never waits there.
        while (cache->busy.load(std::memory_order_seq_cst) != 0)
            sched_yield();
        chain = Detach(cache, chain);
    }
    GiveBack(chain);
}

void ThreadCaches::ReleaseAll()
{
    for (Cache* cache = m_first; cache; cache = cache->next)
        cache->held.store(0, std::memory_order_release);
    pthread_mutex_unlock(&m_registryLock);
}

void ThreadCaches::ThreadEnded(void* data)
{
    Cache* cache = static_cast<Cache*>(data);
    ThreadCaches* front = g_front;
    pthread_mutex_lock(&front->m_registryLock);
    if (cache->previous)
        cache->previous->next = cache->next;
    else
        front->m_first = cache->next;
    if (cache->next)
        cache->next->previous = cache->previous;
    pthread_mutex_unlock(&front->m_registryLock);
    // Unlinked, the cache is this thread's alone; whatever the thread frees from now on goes
    // straight to the pool.
    cache->state = CacheEnded;
    front->GiveBack(front->Detach(cache, nullptr));
}
}
