/*
 * Keeps strings in blocks of two fixed sizes, small ones at the start of the pool and large ones
 * after them. Format only works out how many of each fit; Take reuses a freed block or carves the
 * next one, so memory is first written when it is needed. Allocate and Free try the per-thread
 * front before taking m_lock, and FindLiveBlock vets an address before Free or Reallocate touches
 * its block. Walk shows carved and uncarved blocks alike to the dumps. Several methods lock m_lock
 * again while holding it, so it must be recursive.
 */
#include "base/memory/StringPool.h"

#include "base/memory/Allocation.h"
#include "base/memory/DumpPrint.h"
#include "base/memory/Poison.h"
#include "base/threads/ScopedLock.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace YDPrivate
{
namespace
{
// Constant-initialised, so a thread's first string allocation needs no constructor to run.
thread_local constinit ThreadCaches::Cache t_stringCache{};
}

// PoolSet::EnableThreadCaches passes this function to the Strings front, which is how that front
// reaches a cache of its own for the calling thread.
ThreadCaches::Cache& StringPool::LocalCache()
{
    return t_stringCache;
}

bool StringPool::Format()
{
    Multithreading::ScopedLock lock(m_lock);
    // Zeroed before the base call, so that if it fails the counts are equal and Take has nothing
    // to carve.
    m_smallCount = m_largeCount = m_smallCarved = m_largeCarved = m_largeBase = 0;
    if (!Pool::Format())
        return false;
    // The one free block that Format laid out is not used as such: the memory is cut into the two
    // block sizes instead, and what is left at the end stays unused.
    ClearFreeLists();
    // Four fifths of the pool, plus one block, go to small blocks: an m_size of 57,671,680 gives
    // 46,137,344 bytes to divide by SmallBlock. The product is 64-bit because m_size * 8 overflows
    // 32 bits from 0x20000000 up.
    const uint64_t planned = (uint64_t(m_size) * 8 / 10) / SmallBlock + 1;
    m_smallCount = static_cast<uint32_t>(std::min<uint64_t>(planned, m_usableSize / SmallBlock));
    m_largeBase = m_smallCount * SmallBlock;
    // Large blocks exist only when the whole small plan fits. If 10 small blocks are planned and 9
    // fit, the pool has 9 small and no large ones.
    if (m_smallCount == planned)
        m_largeCount = (m_usableSize - m_largeBase) / LargeBlock;
    return true;
}

void StringPool::Reset()
{
    Multithreading::ScopedLock lock(m_lock);
    Pool::Reset();
    m_smallCount = m_largeCount = m_smallCarved = m_largeCarved = m_largeBase = 0;
}

// Call with m_lock held. Freed blocks go first, which leaves untouched memory untouched for
// longer. Otherwise the next block is carved: with 3 large ones carved, it starts at m_largeBase +
// 3 * LargeBlock. Null means that this size is used up; the caller decides whether to try the
// other.
QM_POOL_TAGS Pool::BlockHeader* StringPool::Take(bool large)
{
    if (BlockHeader* block = FreeHead(large ? LargeBlock : SmallBlock))
    {
        UnlinkFree(block);
        return block;
    }
    uint32_t& carved = large ? m_largeCarved : m_smallCarved;
    if (carved == (large ? m_largeCount : m_smallCount))
        return nullptr;
    const uint32_t size = large ? LargeBlock : SmallBlock;
    BlockHeader* block = At((large ? m_largeBase : 0) + carved * size);
    ++carved;
    SetBlock(block, size, 0, 0);
    block->alignmentExponent = static_cast<uint8_t>(m_defaultAlignmentExponent);
    return block;
}

QM_POOL_TAGS void* StringPool::Allocate(size_t size, uint8_t category, uint8_t key, int32_t alignmentExponent)
{
    if (alignmentExponent == AlignDefault)
        alignmentExponent = static_cast<int32_t>(m_defaultAlignmentExponent);
    // The limit is exclusive: a request of exactly LargePayload bytes is refused too.
    if (size == 0 || size >= LargePayload || alignmentExponent < 0 || alignmentExponent > MaxAlignmentExponent)
        return nullptr;
    // A cached block keeps the tags it had; the engine's strings all come untagged.
    if (m_front && size <= ThreadCaches::MaxRequest && category == 0 && key == 255 &&
        alignmentExponent == static_cast<int32_t>(m_defaultAlignmentExponent))
    {
        if (void* p = m_front->Take(size))
            return p;
    }
    Multithreading::ScopedLock lock(m_lock);
    if (!m_firstBlock)
        return nullptr;
    // A small text spills into a large block once the small ones are gone, but a large text has no
    // second choice.
    BlockHeader* block = size <= SmallPayload ? Take(false) : nullptr;
    if (!block)
        block = Take(true);
    if (!block)
        return nullptr;
    // Uses the block's own size, not the one the request called for, since a small text may be
    // sitting in a large block.
    SetBlock(block, block->size, FlagUsed, static_cast<uint32_t>(size));
    block->category = category;
    block->key = key;
    block->alignmentExponent = static_cast<uint8_t>(alignmentExponent);
    UnpoisonBytes(PayloadOf(block), size);
    return PayloadOf(block);
}

// Returns the block only if the pointer is the payload of one in use; otherwise it records the
// address in ignored and returns null. The range test comes first because the header may be read
// only inside the pool, and it also keeps offset from going negative.
QM_POOL_TAGS Pool::BlockHeader* StringPool::FindLiveBlock(const void* pointer, IgnoredAddress& ignored)
{
    const char* p = static_cast<const char*>(pointer);
    bool good = m_firstBlock && p >= m_firstBlock + HeaderSize && p < End();
    BlockHeader* block = HeaderOf(pointer);
    if (good)
    {
        // A block start is a whole number of blocks into its region, and already carved.
        const uint64_t offset = static_cast<uint64_t>(reinterpret_cast<char*>(block) - m_firstBlock);
        uint32_t size;
        if (offset < m_largeBase)
        {
            size = SmallBlock;
            // With 3 small blocks carved, offsets 0, SmallBlock and 2 * SmallBlock pass, while 3 *
            // SmallBlock fails because no header has been written there yet. The remainder test
            // rejects pointers into the middle of a block.
            good = offset % SmallBlock == 0 && offset / SmallBlock < m_smallCarved;
        }
        else
        {
            size = LargeBlock;
            good = (offset - m_largeBase) % LargeBlock == 0 && (offset - m_largeBase) / LargeBlock < m_largeCarved;
        }
        // Short-circuiting matters: the header is read only after the offset has passed, and the
        // footer only after the header's size is confirmed. A block marked CachedBlock does not
        // count as live, so freeing it again is ignored.
        good = good && block->size == size && (block->flags & FlagUsed) && FooterOf(block)->size == size &&
               FooterOf(block)->requested != 0 && FooterOf(block)->requested <= size - Overhead &&
               block->previousFree != CachedBlock;
    }
    if (!good)
    {
        ignored.address = pointer;
        return nullptr;
    }
    return block;
}

QM_POOL_TAGS void StringPool::Free(void* pointer)
{
    if (!pointer)
        return;
    if (m_front && m_front->Put(pointer))
        return;
    // Declared before the lock, so it is destroyed after the lock is released.
    IgnoredAddress ignored("Free", this);
    Multithreading::ScopedLock lock(m_lock);
    if (BlockHeader* block = FindLiveBlock(pointer, ignored))
        FreeBlock(block);
}

QM_POOL_TAGS void StringPool::FreeBlock(BlockHeader* block)
{
    PoisonBytes(block, block->size);
    // Saved and put back around SetBlock, so the freed block keeps its exponent whatever SetBlock
    // writes.
    const uint8_t alignment = block->alignmentExponent;
    SetBlock(block, block->size, 0, 0);
    block->alignmentExponent = alignment;
    // Neighbours are not merged. Block starts must stay at whole multiples of their size, or the
    // offset tests in FindLiveBlock would stop working.
    InsertFree(block);
}

// A null pointer or a size of 0 gives null and leaves the block as it was; PoolSet::Reallocate
// handles the null pointer itself. A block that shrinks stays where it is, even if a small one
// would now do.
QM_POOL_TAGS void* StringPool::Reallocate(void* pointer, size_t size)
{
    if (!pointer || size == 0)
        return nullptr;
    IgnoredAddress ignored("Reallocate", this);
    Multithreading::ScopedLock lock(m_lock);
    BlockHeader* block = FindLiveBlock(pointer, ignored);
    if (!block)
        return nullptr;
    if (size <= block->size - Overhead)
    {
        // Needed to tell which way the size changes: going from 40 to 24 bytes poisons the 16
        // bytes from offset 24, while growing opens the first size bytes.
        const uint32_t oldRequested = FooterOf(block)->requested;
        FooterOf(block)->requested = static_cast<uint32_t>(size);
        if (size < oldRequested)
            PoisonBytes(static_cast<char*>(pointer) + size, oldRequested - size);
        else
            UnpoisonBytes(pointer, size);
        return pointer;
    }
    // Through the set's path when there is one, so that a text outgrowing the large blocks moves
    // to the Main Pool instead of failing.
    void* moved = AllocateForMove(size, block->alignmentExponent);
    // The old block is still intact here, so the caller keeps its text when the move fails.
    if (!moved)
        return nullptr;
    // The old requested size is the right length: it fits the old block, and the new size is
    // larger than that block's capacity.
    std::memcpy(moved, pointer, FooterOf(block)->requested);
    Free(pointer);
    return moved;
}

// Must use the same limits as Allocate: SmallPayload bytes map to SmallBlock, one more to
// LargeBlock, and 0 marks a size this pool does not serve.
uint32_t StringPool::CachedBlockSize(size_t size) const
{
    if (size == 0 || size >= LargePayload)
        return 0;
    return size <= SmallPayload ? SmallBlock : LargeBlock;
}

// Blocks not yet carved count as free. The result is a whole block size, overhead included, not
// the longest text that fits.
uint32_t StringPool::GetLargestFreeBlock()
{
    Multithreading::ScopedLock lock(m_lock);
    CachesHeld held(*this);
    if (FreeHead(LargeBlock) || m_largeCarved < m_largeCount)
        return LargeBlock;
    if (FreeHead(SmallBlock) || m_smallCarved < m_smallCount)
        return SmallBlock;
    return 0;
}

uint32_t StringPool::GetFreeBytes()
{
    Multithreading::ScopedLock lock(m_lock);
    CachesHeld held(*this);
    // Blocks not yet carved are on no free list, so they are added here: 100 small blocks with 30
    // carved add 70 * SmallBlock.
    return Pool::GetFreeBytes() + (m_smallCount - m_smallCarved) * SmallBlock +
           (m_largeCount - m_largeCarved) * LargeBlock;
}

// Visits blocks in address order with m_lock held. The visitor must not keep the header pointer,
// because blocks without a header of their own share the local one.
QM_POOL_TAGS void StringPool::Walk(BlockVisitor visit, void* context)
{
    Multithreading::ScopedLock lock(m_lock);
    CachesHeld held(*this);
    if (!m_firstBlock)
        return;
    BlockHeader pending{0, 0, 255, static_cast<uint8_t>(m_defaultAlignmentExponent), 0, NoBlock, NoBlock};
    const auto region = [&](uint32_t base, uint32_t size, uint32_t carved, uint32_t count) QM_POOL_TAGS {
        for (uint32_t i = 0; i < count; ++i)
        {
            BlockHeader* block = At(base + i * size);
            if (i < carved)
            {
                visit(BlockInfo{block, PayloadOf(block), size, FooterOf(block)->requested,
                                (block->flags & FlagUsed) != 0, block->category, block->key, block->flags},
                      context);
            }
            else
            {
                pending.size = size;
                visit(BlockInfo{&pending, PayloadOf(block), size, 0, false, 0, 255, 0}, context);
            }
        }
    };
    region(0, SmallBlock, m_smallCarved, m_smallCount);
    region(m_largeBase, LargeBlock, m_largeCarved, m_largeCount);
    const uint32_t end = m_largeBase + m_largeCount * LargeBlock;
    // The leftover is reported as one unused piece, so the visited sizes add up to m_usableSize.
    if (end < m_usableSize)
    {
        pending.size = m_usableSize - end;
        visit(BlockInfo{&pending, PayloadOf(At(end)), m_usableSize - end, 0, false, 0, 255, 0}, context);
    }
}

namespace
{
// The text of a string block: its payload read as UTF-16 up to the terminator or the recorded size.
void BlockText(const Pool::BlockInfo& block, char16_t* out, size_t outLength)
{
    // Sizes are in bytes and a unit takes two, so 11 bytes give 5 units. outLength must be at
    // least 1, as one unit is kept for the closing zero.
    const size_t units = std::min<size_t>(block.requested / 2, outLength - 1);
    std::memcpy(out, block.payload, units * 2);
    out[units] = 0;
}
}

void StringPool::Dump(int32_t type, uint32_t minimumSize, uint32_t category, uint32_t key)
{
    const bool listing = type == DumpBlocks || type == DumpUsedBlocks || type == DumpUsage ||
                         type == DumpSinceMark || type == DumpSinceMarkToo;
    if (type == DumpStringsSorted)
    {
        DumpSorted();
        return;
    }
    if (!listing)
    {
        DumpPool(type, minimumSize, category, key);
        return;
    }
    // Held over both passes, so the small and large totals describe the same moment.
    Multithreading::ScopedLock lock(m_lock);
    DumpPrint(u"\nString Pool: %ls\n", m_name);
    struct Counts
    {
        int32_t type;
        bool large;
        uint32_t used = 0;
        uint32_t free = 0;
    };
    for (const bool large : {false, true})
    {
        Counts counts{type, large};
        Walk([](const BlockInfo& block, void* context) {
                Counts& c = *static_cast<Counts*>(context);
                const bool isLarge = block.size >= LargePayload + Overhead;
                if (isLarge != c.large)
                    return;
                if (!block.used)
                {
                    ++c.free;
                    return;
                }
                ++c.used;
                // The block is counted before this and the next test, so totals include blocks
                // that are not listed. DumpUsage prints totals alone.
                if (c.type == DumpUsage)
                    return;
                if ((c.type == DumpSinceMark || c.type == DumpSinceMarkToo) && (block.flags & FlagMarked))
                    return;
                // Large enough for the longest payload, LargePayload / 2 units, plus the closing
                // zero.
                char16_t text[LargePayload / 2 + 1];
                BlockText(block, text, std::size(text));
                const char16_t* line = c.large ? u"%p (L) : %ls, %ls\n" : u"%p (S) : %ls, %ls\n";
                DumpPrint(line, block.payload, text,
                          static_cast<const char16_t*>(nullptr));
            }, &counts);
        const char16_t* total = large ? u"\n Total %d large strings allocated, %d are free. \n\n"
                                      : u"\n Total %d small strings allocated, %d are free. \n\n";
        DumpPrint(total, counts.used, counts.free);
    }
    const uint32_t used = GetUsedBytes();
    DumpPrint(u"Memory Used: %d / %d (%.1f%%)\n\n", used, m_size, m_size ? 100.0 * used / m_size : 0.0);
}

void StringPool::DumpSorted()
{
    // The grouping needs a table; it comes from the Main Pool, never from this pool under its own
    // walk.
    ScopedPool mainPool(PoolIdMain);
    // Kept to the end because the entries point into the blocks instead of copying the texts; a
    // block freed in between would leave a dangling pointer.
    Multithreading::ScopedLock lock(m_lock);
    struct Entry
    {
        const char16_t* text;
        uint32_t length;
        uint32_t blockSize;
    };
    std::vector<Entry> entries;
    Walk([](const BlockInfo& block, void* context) {
            if (!block.used)
                return;
            const char16_t* text = static_cast<const char16_t*>(block.payload);
            uint32_t length = 0;
            // A text may fill its block without a terminator, so the recorded size bounds the scan
            // as well.
            while (length < block.requested / 2 && text[length])
                ++length;
            static_cast<std::vector<Entry>*>(context)->push_back(Entry{text, length, block.size});
        }, &entries);
    const auto less = [](const Entry& a, const Entry& b) {
        return std::lexicographical_compare(a.text, a.text + a.length, b.text, b.text + b.length);
    };
    std::sort(entries.begin(), entries.end(), less);

    DumpPrint(u"\nString Pool: %ls (sorted by contents)\r\n", m_name);
    uint64_t characters = 0;
    for (size_t i = 0; i < entries.size();)
    {
        size_t j = i;
        uint64_t bytes = 0;
        // After sorting, equal texts are adjacent and "not less" means equal. For "a", "a", "b"
        // the first group has count 2 and the bytes of both blocks. An entry is not less than
        // itself, so each round advances by at least one.
        while (j < entries.size() && !less(entries[i], entries[j]))
            bytes += entries[j++].blockSize;
        char16_t text[LargePayload / 2 + 1];
        const uint32_t length = std::min<uint32_t>(entries[i].length, LargePayload / 2);
        std::memcpy(text, entries[i].text, length * 2);
        text[length] = 0;
        DumpPrint(u"%d, %d, %ls\r\n", static_cast<uint32_t>(j - i), static_cast<uint32_t>(bytes), text);
        for (size_t k = i; k < j; ++k)
            characters += entries[k].length;
        i = j;
    }
    const uint32_t used = GetUsedBytes();
    DumpPrint(u"\n Total %d strings allocated.\r\n\r\n", static_cast<uint32_t>(entries.size()));
    DumpPrint(u"Memory Used: %d / %d (%.1f%%)\n", used, m_size, m_size ? 100.0 * used / m_size : 0.0);
    // Lengths leave out the terminator and the division rounds down: 3, 3 and 5 units average 3.
    // An empty pool gives 0 instead of dividing by zero.
    DumpPrint(u"Average string length: %d\n\n",
              static_cast<uint32_t>(entries.empty() ? 0 : characters / entries.size()));
}
}
