#pragma once
// YDBase::NameEntryPool: where the entries of the name tables come from. Entries are handed out
// from blocks that double in size (1024, then 1024 more, 2048, ...) and are never given back one by
// one: an interned name lives until the process ends, and its entry never moves, so pointers to it
// stay valid for the whole run.

#include "base/containers/YDDynArray.h"
#include "base/globals/EntryObjects.h"

#include <cstdint>
#include <memory>

namespace Multithreading
{
class Mutex;
}

namespace YDBase
{
struct NameEntry;

class NameEntryPool
{
public:
    static constexpr uint32_t FirstBlockEntries = Globals::StringIdEntryPoolBlockSize;

    explicit NameEntryPool(uint32_t firstBlockEntries = FirstBlockEntries);
    ~NameEntryPool();

    NameEntryPool(const NameEntryPool&) = delete;
    NameEntryPool& operator=(const NameEntryPool&) = delete;

    // The process-wide pool behind every name table.
    static NameEntryPool& Global();

    // Hands out the next unused entry, growing by a block as large as the pool when all are used.
    NameEntry* Take();
    // Take, with the entry's name emptied.
    NameEntry* TakeEmpty();

    uint32_t GetEntryCount() const;
    uint32_t GetUsedCount() const;

private:
    void AddBlock(uint32_t count);

    YDDynArray<NameEntry*> m_blocks;
    YDDynArray<NameEntry*> m_entries;
    uint32_t m_usedCount = 0;
    std::unique_ptr<Multithreading::Mutex> m_lock;
};
}
