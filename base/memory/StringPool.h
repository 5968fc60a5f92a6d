#pragma once
// YDPrivate::StringPool: the pool of the engine strings. Its memory is cut into preformed blocks
// of two sizes, 80 % of it into small blocks of 96 payload bytes and the rest into large blocks of
// 1536 (a request must be below 1536 to take one), so that the most frequent allocations of the
// engine take a block in constant time, with no splitting and no merging. A request it cannot
// serve (larger, aligned above 8, or none left) returns null, and the pool set retries it in the
// Main Pool.
//
// The blocks are carved on first use, in address order, rather than all at Format: the layout is
// the same, but a process that never fills the pool never touches (and never pays for) the pages
// it does not use.
//
// With a front (the process's pool set gives it one), each thread keeps the blocks it frees in a
// cache of its own and takes them again for texts of the same size without the lock, as the Main
// Pool's threads do: copying and dropping a short text then neither locks nor searches. Whatever
// reads the pool whole gives the cached blocks back first, so its figures see them as free.

#include "base/memory/Pool.h"
#include "base/memory/ThreadCache.h"

namespace YDPrivate
{
class StringPool : public Pool
{
public:
    static constexpr uint32_t SmallPayload = 96;
    static constexpr uint32_t LargePayload = 1536;
    static constexpr uint32_t SmallBlock = SmallPayload + Overhead;
    static constexpr uint32_t LargeBlock = LargePayload + Overhead;
    static constexpr uint32_t SmallClass = 7;
    static constexpr uint32_t LargeClass = 11;
    // Payloads lie 8 bytes apart at least; stricter alignments go to the Main Pool.
    static constexpr int32_t MaxAlignmentExponent = 3;

    bool Format() override;
    void Reset() override;
    void* Allocate(size_t size, uint8_t category, uint8_t key, int32_t alignmentExponent) override;
    void* Reallocate(void* pointer, size_t size) override;
    void Free(void* pointer) override;
    void Dump(int32_t type, uint32_t minimumSize, uint32_t category, uint32_t key) override;
    uint32_t GetLargestFreeBlock() override;
    uint32_t CachedBlockSize(size_t size) const override;
    // Preformed blocks have their two sizes exactly.
    uint32_t CachedBlockSlack() const override { return 0; }
    float GetFragmentation() override { return 0.0f; }
    uint32_t GetFreeBytes() override;
    // Blocks not carved yet are walked as the free blocks they will be.
    void Walk(BlockVisitor visit, void* context) override;

    uint32_t GetSmallBlockCount() const { return m_smallCount; }

    // The calling thread's cache for the front of the Strings pool.
    static ThreadCaches::Cache& LocalCache();
    uint32_t GetLargeBlockCount() const { return m_largeCount; }

protected:
    BlockHeader* FindLiveBlock(const void* pointer, IgnoredAddress& ignored) override;
    // Back into its size's free list: the blocks never merge.
    void FreeBlock(BlockHeader* block) override;

private:
    BlockHeader* Take(bool large);
    void DumpSorted();

    uint32_t m_smallCount = 0;
    uint32_t m_largeCount = 0;
    uint32_t m_smallCarved = 0;
    uint32_t m_largeCarved = 0;
    // Offset of the first large block from the first block.
    uint32_t m_largeBase = 0;
};
}
