/*
 * Keeps a flat index of pointers into separately allocated blocks, so the index can regrow without
 * moving an entry, and a counter guarded by the lock picks the next one.
 */
#include "base/names/NameEntryPool.h"

#include "base/names/NameTable.h"
#include "base/threads/Mutex.h"
#include "base/threads/ScopedLock.h"

namespace YDBase
{
NameEntryPool::NameEntryPool(uint32_t firstBlockEntries)
    : m_lock(std::make_unique<Multithreading::Mutex>(false))
{
    // At least one entry, since Take grows by the current count and zero would add nothing.
    AddBlock(firstBlockEntries ? firstBlockEntries : 1);
}

NameEntryPool::~NameEntryPool()
{
    for (NameEntry* block : m_blocks)
        delete[] block;
}

NameEntryPool& NameEntryPool::Global()
{
    static NameEntryPool pool;
    return pool;
}

// Takes no lock itself; Take calls it with the lock already held.
void NameEntryPool::AddBlock(uint32_t count)
{
    NameEntry* block = new NameEntry[count];
    m_blocks.Add(block);
    m_entries.Reserve(m_entries.Size() + static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i)
        m_entries.Add(block + i);
}

NameEntry* NameEntryPool::Take()
{
    Multithreading::ScopedLock lock(*m_lock);
    // With 1024 entries, the 1025th call finds the count at 1024 and adds 1024 more before reading
    // index 1024.
    if (m_usedCount >= static_cast<uint32_t>(m_entries.Size()))
        AddBlock(static_cast<uint32_t>(m_entries.Size()));
    return m_entries[m_usedCount++];
}

NameEntry* NameEntryPool::TakeEmpty()
{
    NameEntry* entry = Take();
    // Needs no lock, as Take has already moved the count past this entry.
    entry->name.clear();
    return entry;
}

uint32_t NameEntryPool::GetEntryCount() const
{
    Multithreading::ScopedLock lock(*m_lock);
    return static_cast<uint32_t>(m_entries.Size());
}

uint32_t NameEntryPool::GetUsedCount() const
{
    Multithreading::ScopedLock lock(*m_lock);
    return m_usedCount;
}
}
