/*
 * Hands out light-sample records through a pointer list split at m_inUse: entries below the mark
 * are out, the rest are free. Get takes the entry at the mark and Release swaps one back across
 * it; Grow adds a block when no free entry is left. Grow takes no lock itself, since its callers
 * already hold m_lock.
 */
#include "graphics/models/LightSamplePool.h"

#include "base/threads/ScopedLock.h"

#include <algorithm>
#include <new>

namespace GraphicsStructures
{
LightSamplePool::LightSamplePool()
{
    Multithreading::ScopedLock lock(m_lock);
    Grow();
}

LightSamplePool::~LightSamplePool()
{
    ReleaseAll();
}

bool LightSamplePool::Grow()
{
    const size_t count = m_records.empty() ? kFirstBlock : m_records.size();
    std::unique_ptr<LightSampleRecord[]> block(new (std::nothrow) LightSampleRecord[count]);
    if (!block)
        return false;
    // The pointers stay valid when m_blocks grows, as moving a unique_ptr leaves its array where
    // it is.
    for (size_t i = 0; i < count; ++i)
        m_records.push_back(&block[i]);
    m_blocks.push_back(std::move(block));
    return true;
}

LightSampleRecord* LightSamplePool::Get()
{
    // Waited for: a build that found the lock taken would leave its object without a record.
    Multithreading::ScopedLock lock(m_lock);
    if (m_inUse == m_records.size() && !Grow())
        return nullptr;
    LightSampleRecord* record = m_records[m_inUse++];
    record->inUse = true;
    record->Reset(1);
    return record;
}

void LightSamplePool::Release(void*& holder)
{
    auto* record = static_cast<LightSampleRecord*>(holder);
    holder = nullptr;
    if (!record)
        return;
    Multithreading::ScopedLock lock(m_lock);
    const auto handedOut = m_records.begin() + m_inUse;
    // Only handed-out entries are searched, so giving back a record that is already free does not
    // lower m_inUse again.
    const auto found = std::find(m_records.begin(), handedOut, record);
    if (found == handedOut)
        return;
    record->inUse = false;
    // With 5 out and entry 1 returned, entry 4 moves to 1 and the returned record becomes entry 4,
    // the next one Get gives.
    --m_inUse;
    *found = m_records[m_inUse];
    m_records[m_inUse] = record;
}

void LightSamplePool::ReleaseAll()
{
    Multithreading::ScopedLock lock(m_lock);
    for (uint32_t i = 0; i < m_inUse; ++i)
        m_records[i]->inUse = false;
    m_inUse = 0;
}

uint32_t LightSamplePool::GetInUse() const
{
    Multithreading::ScopedLock lock(m_lock);
    return m_inUse;
}

uint32_t LightSamplePool::GetRecordCount() const
{
    Multithreading::ScopedLock lock(m_lock);
    return static_cast<uint32_t>(m_records.size());
}

uint32_t LightSamplePool::GetBlockCount() const
{
    Multithreading::ScopedLock lock(m_lock);
    return static_cast<uint32_t>(m_blocks.size());
}
}
