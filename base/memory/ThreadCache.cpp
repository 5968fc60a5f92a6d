#include "base/memory/ThreadCache.h"

#include "base/memory/Poison.h"
#include "base/threads/ScopedLock.h"

#include "base/threads/AsymmetricFence.h"

#include <sched.h>

#include <algorithm>

namespace YDPrivate
{
thread_local constinit ThreadCaches::Cache t_threadCache{};
bool ThreadCaches::s_asymmetric = false;

ThreadCaches::ThreadCaches(Pool& pool, LocalCache local) : m_pool(pool), m_local(local)
{
    s_asymmetric = Multithreading::AsymmetricFence::Available();
    pthread_key_create(&m_threadEnd, &ThreadEnded);
    m_pool.SetFront(this);
}

bool ThreadCaches::Open(Cache& cache)
{
    // Not waited for: the thread that keeps the caches shut holds this lock, and it may allocate
    // (through the pool) while it does. The next use tries again.
    if (pthread_mutex_trylock(&m_registryLock) != 0)
        return false;
    cache.previous = nullptr;
    cache.next = m_first;
    if (m_first)
        m_first->previous = &cache;
    m_first = &cache;
    cache.alignmentExponent = static_cast<uint8_t>(m_pool.m_defaultAlignmentExponent);
    cache.minimumBlockSize = m_pool.m_minimumBlockSize;
    cache.first = m_pool.m_firstBlock;
    cache.usable = m_pool.m_usableSize;
    cache.front = this;
    cache.listStep = static_cast<uint16_t>(m_pool.Granule() / 4);
    cache.slackLists = static_cast<uint16_t>(m_pool.CachedBlockSlack() / m_pool.Granule());
    cache.largestBlock = 0;
    for (uint32_t size = 0; size <= MaxRequest; ++size)
    {
        const uint32_t block = size == 0 ? 0 : m_pool.CachedBlockSize(size);
        const bool kept = block <= MaxBlock;
        cache.listOf[size] = static_cast<uint16_t>(kept ? block / 4 : 0);
        if (kept && block > cache.largestBlock)
            cache.largestBlock = block;
    }
    cache.largestBlock = std::min<uint32_t>(cache.largestBlock + m_pool.CachedBlockSlack(), MaxBlock);
    cache.state = CacheOpen;
    pthread_mutex_unlock(&m_registryLock);
    pthread_setspecific(m_threadEnd, &cache);
    return true;
}

void* ThreadCaches::Take(size_t size)
{
    Cache& cache = m_local();
    if (cache.state == CacheUnopened && !Open(cache))
        return nullptr;
    return TakeOpenIn(cache, size);
}

bool ThreadCaches::Put(void* pointer)
{
    Cache& cache = m_local();
    if (cache.state == CacheUnopened && !Open(cache))
        return false;
    const KeepResult kept = Keep(cache, pointer, 0);
    if (kept != NoRoom)
        return kept == Kept;
    // A full cache may be full of sizes that its thread no longer asks for: half of every list
    // goes back to the pool, the blocks freed longest ago, so that what is not taken again drains
    // away while what is keeps most of its blocks.
    if (!Enter(cache))
        return false;
    Pool::BlockHeader* chain = TrimHalf(cache);
    Leave(cache);
    GiveBack(chain);
    return PutOpenIn(cache, pointer, 0);
}

QM_POOL_TAGS Pool::BlockHeader* ThreadCaches::TrimHalf(Cache& cache)
{
    Pool::BlockHeader* chain = nullptr;
    for (Pool::BlockHeader*& list : cache.lists)
    {
        if (!list)
            continue;
        // The first half stays; `slow` ends on its last block.
        Pool::BlockHeader* slow = list;
        for (Pool::BlockHeader* fast = list; fast->nextFree != Pool::NoBlock;)
        {
            fast = m_pool.At(fast->nextFree);
            if (fast->nextFree == Pool::NoBlock)
                break;
            fast = m_pool.At(fast->nextFree);
            slow = m_pool.At(slow->nextFree);
        }
        uint32_t at = slow->nextFree;
        slow->nextFree = Pool::NoBlock;
        while (at != Pool::NoBlock)
        {
            Pool::BlockHeader* block = m_pool.At(at);
            at = block->nextFree;
            cache.bytes -= block->size;
            block->nextFree = chain ? m_pool.OffsetOf(chain) : Pool::NoBlock;
            chain = block;
        }
    }
    return chain;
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
    Multithreading::AsymmetricFence::Heavy();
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
    ThreadCaches* front = cache->front;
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
    cache->first = nullptr;
    cache->usable = 0;
    front->GiveBack(front->Detach(cache, nullptr));
}
}
