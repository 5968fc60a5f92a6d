/*
 * Splits one memory range into sub-pools. Format allocates a table of Pool descriptors from the
 * block pool's own memory, CreateSubPool takes a stretch of that memory and initialises a free
 * descriptor over it, and Allocate, Reallocate and Free pass requests to a sub-pool found by the
 * thread's current id word or by address. The qualified Pool:: calls work on the block pool's own
 * blocks; unqualified ones would reach the overrides here and land in a sub-pool. The block pool's
 * lock is taken before a sub-pool's.
 */
#include "base/memory/BlockPool.h"

#include "base/memory/Allocation.h"
#include "base/memory/DumpPrint.h"
#include "base/threads/ScopedLock.h"

#include <new>

namespace YDPrivate
{
BlockPool::~BlockPool()
{
    DestroySubPools();
}

// Must run while the pool's memory is still attached, so Format and Reset call it before their
// base versions overwrite or drop the table.
void BlockPool::DestroySubPools()
{
    // The descriptors live in the pool's own memory; only their destructors are owed.
    for (uint32_t i = 0; i < m_subPoolCount; ++i)
        m_subPools[i].~Pool();
    m_subPools = nullptr;
    m_subPoolCount = 0;
}

bool BlockPool::Format()
{
    Multithreading::ScopedLock lock(m_lock);
    DestroySubPools();
    if (!Pool::Format() || m_minimumBlockSize == 0)
        return false;
    // An upper bound, since each sub-pool takes at least one block: 1 MiB in blocks of 64 KiB
    // gives 16 descriptors.
    const uint32_t count = m_size / m_minimumBlockSize;
    if (count == 0)
        return true;
    void* table = Pool::Allocate(size_t(count) * sizeof(Pool), 0, 255, 4);
    if (!table)
        return false;
    m_subPools = static_cast<Pool*>(table);
    for (uint32_t i = 0; i < count; ++i)
        ::new (static_cast<void*>(&m_subPools[i])) Pool();
    m_subPoolCount = count;
    return true;
}

void BlockPool::Reset()
{
    Multithreading::ScopedLock lock(m_lock);
    DestroySubPools();
    Pool::Reset();
}

// Belongs before Init or Format: the descriptor table is sized from this value, and FindLiveBlock
// refuses blocks smaller than it.
bool BlockPool::SetBlockSize(uint32_t size)
{
    if (size == 0)
        return false;
    Multithreading::ScopedLock lock(m_lock);
    m_minimumBlockSize = size;
    return true;
}

Pool* BlockPool::SubPoolContaining(const void* pointer)
{
    for (uint32_t i = 0; i < m_subPoolCount; ++i)
        if (m_subPools[i].HasMemory() && m_subPools[i].Contains(pointer))
            return &m_subPools[i];
    return nullptr;
}

void* BlockPool::Allocate(size_t size, uint8_t category, uint8_t key, int32_t alignmentExponent)
{
    Multithreading::ScopedLock lock(m_lock);
    // The word 0x00030002 selects sub-pool 3, and a plain id without high bits selects sub-pool 0.
    // The other sub-pools are not tried.
    const uint32_t index = static_cast<uint32_t>(GetCurrentPoolId()) >> 16;
    if (index >= m_subPoolCount || !m_subPools[index].HasMemory())
        return nullptr;
    return m_subPools[index].Allocate(size, category, key, alignmentExponent);
}

void* BlockPool::Reallocate(void* pointer, size_t size)
{
    Multithreading::ScopedLock lock(m_lock);
    Pool* sub = SubPoolContaining(pointer);
    return sub ? sub->Reallocate(pointer, size) : nullptr;
}

void BlockPool::Free(void* pointer)
{
    Multithreading::ScopedLock lock(m_lock);
    // An address in none of the sub-pools is dropped without a log line.
    if (Pool* sub = SubPoolContaining(pointer))
        sub->Free(pointer);
}

int32_t BlockPool::CreateSubPool(uint32_t size, uint8_t category, uint8_t key, const char16_t* name)
{
    Multithreading::ScopedLock lock(m_lock);
    if (m_minimumBlockSize == 0 || size == 0)
        return PoolIdNone;
    // Rounded up to whole blocks in 64 bits, so a size near 4 GiB cannot wrap: 100000 bytes in
    // blocks of 65536 become 131072.
    const uint64_t raised = (uint64_t(size) + m_minimumBlockSize - 1) / m_minimumBlockSize * m_minimumBlockSize;
    if (raised > m_size)
        return PoolIdNone;
    void* memory = Pool::Allocate(raised, category, key, AlignDefault);
    if (!memory)
        return PoolIdNone;
    uint32_t index = 0;
    while (index < m_subPoolCount && m_subPools[index].HasMemory())
        ++index;
    if (index == m_subPoolCount)
    {
        Pool::Free(memory);
        return PoolIdNone;
    }
    char16_t subName[129];
    const YDBase::FormatArg withName[] = {YDBase::FormatArg(name), YDBase::FormatArg(index)};
    const YDBase::FormatArg withoutName[] = {YDBase::FormatArg(index)};
    if (name && name[0])
        YDBase::FormatWide(subName, std::size(subName), u"SubPool %ls (%d)", withName, 2);
    else
        YDBase::FormatWide(subName, std::size(subName), u"SubPool %d", withoutName, 1);
    // Index 2 in the pool with id 3 gives 0x00020003, the word to push for allocations from this
    // sub-pool.
    const int32_t id = static_cast<int32_t>((index << 16) | (static_cast<uint32_t>(m_id) & 0xFFFF));
    Pool& sub = m_subPools[index];
    sub.SetOwner(m_owner);
    if (!sub.Init(id, subName, memory, static_cast<uint32_t>(raised), 4, 1))
    {
        Pool::Free(memory);
        return PoolIdNone;
    }
    return id;
}

void BlockPool::ReleaseSubPool(int32_t poolId)
{
    if (poolId == PoolIdNone)
        return;
    Multithreading::ScopedLock lock(m_lock);
    const uint32_t index = static_cast<uint32_t>(poolId) >> 16;
    if (index >= m_subPoolCount || !m_subPools[index].HasMemory())
        return;
    Pool& sub = m_subPools[index];
    if (sub.GetUsedBytes() > 0)
        sub.Dump(DumpUsedBlocks, 0, AnyTag, AnyTag);
    // GetMemory has to be read before Reset clears it; the emptied descriptor then counts as free
    // for CreateSubPool.
    Pool::Free(sub.GetMemory());
    sub.Reset();
}

void BlockPool::Dump(int32_t type, uint32_t minimumSize, uint32_t category, uint32_t key)
{
    Multithreading::ScopedLock lock(m_lock);
    DumpPrint(u"\n-----------------------------------------------\n");
    DumpPrint(u"\nBlockPool: %ls\n\n", m_name);
    DumpPool(type, minimumSize, category, key);
    DumpPrint(u"\n\n-%ls SubPools:-----------------------------\n\n", m_name);
    for (uint32_t i = 0; i < m_subPoolCount; ++i)
        if (m_subPools[i].HasMemory())
            m_subPools[i].Dump(type, minimumSize, category, key);
    DumpPrint(u"\n\n-----------------------------------------------\n\n");
}
}
