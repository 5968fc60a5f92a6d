/*
 * Serves blocks of varying size from a single memory range. Blocks lie end to end from
 * m_firstBlock to End(), each with its size in both header and footer, so neighbours can be
 * reached in either direction. Format starts with one free block, Allocate finds a block through
 * bitmaps over size-sorted free lists and splits it, and FreeBlock merges a block with its free
 * neighbours, which keeps the rule that two free blocks never touch. The state is guarded by
 * m_lock, which must be recursive because locked methods call each other.
 */
#include "base/memory/Pool.h"

#include "base/log/Log.h"
#include "base/memory/Allocation.h"
#include "base/memory/DumpPrint.h"
#include "base/memory/Poison.h"
#include "base/memory/PoolSet.h"
#include "base/memory/ThreadCache.h"
#include "base/threads/ScopedLock.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace YDPrivate
{
Pool::Pool()
{
    ResetFields();
}

Pool::~Pool() = default;

// The bitmaps have to be cleared with the heads: FindFit follows a set bit to a list head without
// testing it for NoBlock.
void Pool::ClearFreeLists()
{
    for (auto& range : m_freeHeads)
        for (uint32_t& head : range)
            head = NoBlock;
    m_rangeMap = 0;
    for (uint32_t& map : m_listMaps)
        map = 0;
}

// Only forgets the memory, which is not released here. m_owner and m_front are left as they are.
void Pool::ResetFields()
{
    ClearFreeLists();
    m_name[0] = 0;
    m_id = PoolIdNone;
    m_memory = nullptr;
    m_firstBlock = nullptr;
    m_size = 0;
    m_usableSize = 0;
    m_defaultAlignmentExponent = 4;
    m_minimumBlockSize = DefaultMinimumBlockSize;
    m_fallbackKind = 0;
}

void Pool::Reset()
{
    Multithreading::ScopedLock lock(m_lock);
    ResetFields();
}

// The class is the bit width of the size, capped at the last class: 100 has width 7 and 128 has
// width 8.
uint32_t Pool::SizeClass(uint64_t size)
{
    if (size == 0)
        return 0;
    return std::min<uint32_t>(static_cast<uint32_t>(std::bit_width(size)), SizeClassCount - 1);
}

bool Pool::Init(int32_t id, const char16_t* name, void* memory, uint32_t size, uint32_t defaultAlignmentExponent,
                uint32_t fallbackKind)
{
    if (!name || !memory || size == 0 || id == PoolIdNone)
        return false;
    Multithreading::ScopedLock lock(m_lock);
    uint32_t n = 0;
    for (; n < NameLength - 1 && name[n]; ++n)
        m_name[n] = name[n];
    m_name[n] = 0;
    m_memory = static_cast<char*>(memory);
    m_defaultAlignmentExponent = defaultAlignmentExponent;
    m_fallbackKind = fallbackKind;
    m_id = id;
    m_size = size;
    // Virtual, so a BlockPool builds its sub-pool table here as well. It reads m_memory and
    // m_size, which must be set by now.
    Format();
    return true;
}

QM_POOL_TAGS bool Pool::Format()
{
    Multithreading::ScopedLock lock(m_lock);
    ClearFreeLists();
    m_firstBlock = nullptr;
    m_usableSize = 0;
    if (!m_memory)
        return false;
    // Everything starts out poisoned, and Allocate opens just the bytes a caller asked for.
    PoisonBytes(m_memory, m_size);

    // The first payload starts on a 64 KiB boundary.
    const uintptr_t memory = reinterpret_cast<uintptr_t>(m_memory);
    // Adding 15 before masking keeps the result from falling below the start of the memory: memory
    // at 0x1FFF0 is used from its first byte, memory at 0x20000 from 0x2FFF0. Up to 65535 bytes
    // are skipped this way.
    const uintptr_t first = ((memory + 15) & ~uintptr_t(0xFFFF)) + 0xFFF0;
    const uint64_t offset = first - memory;
    if (offset >= m_size)
        return false;
    // Block sizes are multiples of 4, so the end is too.
    const uint32_t usable = static_cast<uint32_t>((m_size - offset) & ~uint64_t(3));
    if (usable < m_minimumBlockSize)
        return false;

    m_firstBlock = reinterpret_cast<char*>(first);
    m_usableSize = usable;
    BlockHeader* block = At(0);
    SetBlock(block, usable, 0, 0);
    block->alignmentExponent = 8;
    InsertFree(block);
    return true;
}

// Writes the tags at both ends of a block, the size first because the footer is located through
// it. alignmentExponent is left alone, and so are category and key of a used block, so callers
// fill those in.
QM_POOL_TAGS void Pool::SetBlock(BlockHeader* block, uint32_t size, uint8_t flags, uint32_t requested)
{
    block->size = size;
    block->flags = flags;
    if (!(flags & FlagUsed))
    {
        block->category = 0;
        block->key = 255;
    }
    block->nextFree = NoBlock;
    block->previousFree = NoBlock;
    BlockFooter* footer = FooterOf(block);
    footer->size = size;
    footer->requested = requested;
}

namespace
{
struct PoolFreeList
{
    uint32_t range;
    uint32_t list;
};

// The list that a free block of `size` bytes sits in.
PoolFreeList PoolFreeListOf(uint32_t size)
{
    if (size < Pool::LinearLimit)
        return {0, size >> 2};
    const uint32_t top = static_cast<uint32_t>(std::bit_width(size)) - 1;
    // Each further range covers one power of two, cut into equal lists. With a ListShift of 5 and
    // 32 lists, 1000 bytes have their top bit at 9 and go to range 3, list (1000 >> 4) - 32 = 30,
    // which holds 992 to 1007.
    return {top - (Pool::ListShift + 2) + 1, (size >> (top - Pool::ListShift)) - Pool::ListsPerRange};
}
}

// The newest block becomes the head and is tried first. Links are offsets from m_firstBlock, and
// the list is chosen by block->size, which must already be final.
QM_POOL_TAGS void Pool::InsertFree(BlockHeader* block)
{
    const PoolFreeList at = PoolFreeListOf(block->size);
    uint32_t& head = m_freeHeads[at.range][at.list];
    const uint32_t offset = OffsetOf(block);
    block->previousFree = NoBlock;
    block->nextFree = head;
    if (head != NoBlock)
        At(head)->previousFree = offset;
    head = offset;
    m_listMaps[at.range] |= 1u << at.list;
    m_rangeMap |= 1u << at.range;
}

// Must run before the block's size changes, because the list is worked out from it again. Emptied
// lists and ranges lose their bits, so that a set bit means a block is there.
QM_POOL_TAGS void Pool::UnlinkFree(BlockHeader* block)
{
    const PoolFreeList at = PoolFreeListOf(block->size);
    uint32_t& head = m_freeHeads[at.range][at.list];
    if (block->previousFree != NoBlock)
        At(block->previousFree)->nextFree = block->nextFree;
    else if (head == OffsetOf(block))
        head = block->nextFree;
    if (block->nextFree != NoBlock)
        At(block->nextFree)->previousFree = block->previousFree;
    block->nextFree = NoBlock;
    block->previousFree = NoBlock;
    if (head == NoBlock)
    {
        m_listMaps[at.range] &= ~(1u << at.list);
        if (m_listMaps[at.range] == 0)
            m_rangeMap &= ~(1u << at.range);
    }
}

Pool::BlockHeader* Pool::FreeHead(uint32_t blockSize) const
{
    const PoolFreeList at = PoolFreeListOf(blockSize);
    const uint32_t head = m_freeHeads[at.range][at.list];
    return head == NoBlock ? nullptr : At(head);
}

// An exponent of 2 gives 4, 4 gives 16 and 8 still 16. Capping it at 31 keeps the shift within 32
// bits.
uint32_t Pool::Granule() const
{
    return std::clamp<uint32_t>(1u << std::min<uint32_t>(m_defaultAlignmentExponent, 31), 4, 16);
}

uint64_t Pool::BlockSizeFor(uint64_t size) const
{
    // Block sizes are whole granules, so that a payload of the default alignment needs no gap, and
    // never below the minimum, whatever the request.
    const uint64_t granule = Granule();
    const uint64_t minimum = (uint64_t(m_minimumBlockSize) + granule - 1) & ~(granule - 1);
    // With a granule of 16 and an Overhead of 24, 100 bytes need 124, rounded up to a block of 128
    // unless the minimum is larger.
    return std::max<uint64_t>((((size + 3) & ~uint64_t(3)) + Overhead + granule - 1) & ~(granule - 1), minimum);
}

uint32_t Pool::CachedBlockSize(size_t size) const
{
    return static_cast<uint32_t>(BlockSizeFor(size));
}

// Allocate splits off a rest only from m_minimumBlockSize up, so a block can exceed what its
// request needs by less than that. In whole granules, a minimum of 64 and a granule of 16 give 48.
uint32_t Pool::CachedBlockSlack() const
{
    const uint32_t granule = Granule();
    return m_minimumBlockSize == 0 ? 0 : (m_minimumBlockSize - 1) / granule * granule;
}

// Bytes to skip so that the payload lands on the alignment. For 256, a payload at 0x10010 needs
// 240. One at 0x100F0 would need 16; with a minimum block of 64 that becomes 272, which still ends
// on a multiple of 256.
uint64_t Pool::GapFor(const BlockHeader* block, uint32_t alignment) const
{
    const uintptr_t payload = reinterpret_cast<uintptr_t>(block) + HeaderSize;
    uint64_t gap = ((payload + alignment - 1) & ~uintptr_t(alignment - 1)) - payload;
    // A gap must hold a free block: the block before is used (two free blocks never touch) and
    // may not grow (see Allocate), and the first block has no block before it.
    if (gap != 0 && gap < m_minimumBlockSize)
        gap += (m_minimumBlockSize - gap + alignment - 1) & ~uint64_t(alignment - 1);
    return gap;
}

// Tries the head of the list for the exact size, then the first list whose blocks are all large
// enough, then the lists between. Each trial writes `gap`, so it belongs to the returned block and
// means nothing after a null.
QM_POOL_TAGS Pool::BlockHeader* Pool::FindFit(uint64_t needed, uint32_t alignment, uint64_t& gap) const
{
    const auto fits = [&](const BlockHeader* block) QM_POOL_TAGS {
        gap = GapFor(block, alignment);
        return block->size >= gap + needed;
    };
    // A block freed at this size is usually the one wanted again.
    if (needed <= 0xFFFFFFFFu)
    {
        if (BlockHeader* head = FreeHead(static_cast<uint32_t>(needed)); head && fits(head))
            return head;
    }

    // Payloads lie on granule boundaries, so an alignment up to the granule needs no gap, and a
    // larger one a gap of less than the alignment, raised by whole alignments to hold a block.
    const uint64_t allowance = alignment <= Granule() ? 0 : 2 * uint64_t(alignment) + m_minimumBlockSize;
    const uint64_t search = needed + allowance;
    // Rounded up to the next list's first size, every block from that list on fits.
    uint64_t rounded = search;
    // With a ListShift of 5, 1000 becomes 1015, which falls in the list of 1008 to 1023; the list
    // of 992 to 1007 could hold a block that is too small. Linear lists hold one size each and
    // need no rounding.
    if (rounded >= LinearLimit)
        rounded += (uint64_t(1) << (std::bit_width(rounded) - 1 - ListShift)) - 1;
    if (rounded <= 0xFFFFFFFFu)
    {
        const PoolFreeList from = PoolFreeListOf(static_cast<uint32_t>(rounded));
        uint32_t range = from.range;
        uint32_t lists = m_listMaps[range] & (~0u << from.list);
        if (lists == 0 && range + 1 < RangeCount)
        {
            const uint32_t ranges = m_rangeMap & (~0u << (range + 1));
            if (ranges != 0)
            {
                range = static_cast<uint32_t>(std::countr_zero(ranges));
                lists = m_listMaps[range];
            }
        }
        if (lists != 0)
        {
            // The head is enough, since the list's blocks cover the size and the worst gap; the
            // call of `fits` also sets `gap`.
            BlockHeader* block = At(m_freeHeads[range][std::countr_zero(lists)]);
            if (fits(block))
                return block;
        }
    }

    // Near exhaustion: the lists between the size and its rounding may still hold a fitting block.
    const PoolFreeList first = PoolFreeListOf(static_cast<uint32_t>(std::min<uint64_t>(needed, 0xFFFFFFFFu)));
    const PoolFreeList last = PoolFreeListOf(static_cast<uint32_t>(std::min<uint64_t>(search, 0xFFFFFFFFu)));
    for (uint32_t range = first.range; range <= last.range; ++range)
    {
        const uint32_t begin = range == first.range ? first.list : 0;
        const uint32_t end = range == last.range ? last.list : ListsPerRange - 1;
        for (uint32_t list = begin; list <= end; ++list)
        {
            for (uint32_t at = m_freeHeads[range][list]; at != NoBlock; at = At(at)->nextFree)
                if (fits(At(at)))
                    return At(at);
        }
    }
    return nullptr;
}

QM_POOL_TAGS void* Pool::Allocate(size_t size, uint8_t category, uint8_t key, int32_t alignmentExponent)
{
    Multithreading::ScopedLock lock(m_lock);
    // A size above m_size can never fit, and refusing it here lets the later cast to 32 bits keep
    // the value.
    if (!m_firstBlock || size == 0 || size > m_size)
        return nullptr;
    if (alignmentExponent == AlignDefault)
        alignmentExponent = static_cast<int32_t>(m_defaultAlignmentExponent);
    if (alignmentExponent < 0 || alignmentExponent > MaxAlignmentExponent)
        return nullptr;
    const uint32_t alignment = 1u << alignmentExponent;
    const uint64_t needed = BlockSizeFor(size);

    uint64_t bestGap = 0;
    BlockHeader* best = FindFit(needed, alignment, bestGap);
    if (!best)
        return nullptr;

    UnlinkFree(best);
    BlockHeader* block = best;
    uint32_t blockSize = best->size;
    if (bestGap != 0)
    {
        // The gap holds a free block of its own (GapFor made it large enough): the block before a
        // free block is never free, and a used one is never grown here, because its owner may be
        // using it through a thread cache without this lock.
        const uint32_t gap = static_cast<uint32_t>(bestGap);
        SetBlock(block, gap, 0, 0);
        InsertFree(block);
        block = reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(block) + gap);
        blockSize -= gap;
    }

    uint32_t taken = blockSize;
    // A rest smaller than a minimum block stays in the allocation. A larger one needs no merging:
    // whatever block follows it is in use, because two free blocks never touch.
    if (blockSize >= needed + m_minimumBlockSize)
    {
        taken = static_cast<uint32_t>(needed);
        BlockHeader* rest = reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(block) + taken);
        SetBlock(rest, blockSize - taken, 0, 0);
        rest->alignmentExponent = 8;
        InsertFree(rest);
    }
    SetBlock(block, taken, FlagUsed, static_cast<uint32_t>(size));
    block->category = category;
    block->key = key;
    block->alignmentExponent = static_cast<uint8_t>(alignmentExponent);
    UnpoisonBytes(PayloadOf(block), size);
    return PayloadOf(block);
}

// The message is written on destruction. Callers declare this object before their ScopedLock, so
// that lock is released before the log, which may need memory itself, is called.
Pool::IgnoredAddress::~IgnoredAddress()
{
    if (address)
        QM_LOG(Memory, u"%hs of %p ignored: not the start of a live block of \"%ls\"", operation, address,
               pool->GetName());
}

// Expects m_lock held. Each step reads only what the step before has shown to lie in the pool: the
// header, then the footer found through the header's size, then the tags of the block before. An
// address outside the pool gives null with no message; any other failure fills `ignored`.
QM_POOL_TAGS Pool::BlockHeader* Pool::FindLiveBlock(const void* pointer, IgnoredAddress& ignored)
{
    const char* p = static_cast<const char*>(pointer);
    if (!InRange(p))
        return nullptr;
    bool good = p >= m_firstBlock + HeaderSize && (reinterpret_cast<uintptr_t>(p) & 3) == 0;
    BlockHeader* block = HeaderOf(pointer);
    char* const at = reinterpret_cast<char*>(block);
    if (good)
    {
        good = (block->flags & FlagUsed) && block->size >= m_minimumBlockSize && block->size % 4 == 0 &&
               block->size <= static_cast<uint64_t>(End() - at) && block->alignmentExponent <= MaxAlignmentExponent &&
               (reinterpret_cast<uintptr_t>(p) & ((uintptr_t(1) << block->alignmentExponent) - 1)) == 0;
    }
    if (good)
    {
        // A live block was asked for at least one byte; a block in a thread cache is not live.
        const BlockFooter* footer = FooterOf(block);
        good = footer->size == block->size && footer->requested != 0 &&
               footer->requested <= block->size - Overhead && block->previousFree != CachedBlock;
    }
    if (good && at != m_firstBlock)
    {
        // The block before must end exactly here.
        const uint32_t previousSize = reinterpret_cast<const BlockFooter*>(at - FooterSize)->size;
        good = previousSize >= m_minimumBlockSize && previousSize <= static_cast<uint64_t>(at - m_firstBlock) &&
               reinterpret_cast<const BlockHeader*>(at - previousSize)->size == previousSize;
    }
    if (!good)
    {
        ignored.address = pointer;
        return nullptr;
    }
    return block;
}

void Pool::Free(void* pointer)
{
    if (!pointer)
        return;
    IgnoredAddress ignored("Free", this);
    Multithreading::ScopedLock lock(m_lock);
    if (BlockHeader* block = FindLiveBlock(pointer, ignored))
        FreeBlock(block);
}

// Expects a used block, with m_lock held. One look at each side is enough, since free blocks never
// touch: 128 bytes between free blocks of 64 and 256 become one free block of 448.
QM_POOL_TAGS void Pool::FreeBlock(BlockHeader* block)
{
    PoisonBytes(block, block->size);
    uint32_t size = block->size;
    char* const next = reinterpret_cast<char*>(block) + size;
    if (next < End())
    {
        BlockHeader* following = reinterpret_cast<BlockHeader*>(next);
        if (!(following->flags & FlagUsed))
        {
            UnlinkFree(following);
            size += following->size;
        }
    }
    if (reinterpret_cast<char*>(block) != m_firstBlock)
    {
        const uint32_t previousSize = reinterpret_cast<const BlockFooter*>(reinterpret_cast<char*>(block) - FooterSize)->size;
        BlockHeader* previous = reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(block) - previousSize);
        if (!(previous->flags & FlagUsed))
        {
            // The absorbed header stays in the merged block's payload: marked free, so that a
            // second free of the same address is refused by its header alone.
            block->flags = 0;
            UnlinkFree(previous);
            size += previous->size;
            block = previous;
        }
    }
    const uint8_t alignment = block->alignmentExponent;
    SetBlock(block, size, 0, 0);
    block->alignmentExponent = alignment;
    InsertFree(block);
}

// Finds the new place for Reallocate. With an owner, the request goes there under this pool's id;
// without one, this pool serves it. The old block's category and key are not passed on.
void* Pool::AllocateForMove(size_t size, int32_t alignmentExponent)
{
    if (m_owner)
        return m_owner->AllocateIn(m_id, size, alignmentExponent);
    return Allocate(size, 0, 255, alignmentExponent);
}

// Grows over the free space behind the block, moves it, splits off its tail, or changes just the
// recorded size. A size of 0 or a failed move returns null and keeps the old block.
QM_POOL_TAGS void* Pool::Reallocate(void* pointer, size_t size)
{
    if (!pointer || size == 0)
        return nullptr;
    IgnoredAddress ignored("Reallocate", this);
    Multithreading::ScopedLock lock(m_lock);
    BlockHeader* block = FindLiveBlock(pointer, ignored);
    if (!block)
        return nullptr;
    const uint32_t capacity = block->size - Overhead;
    const uint32_t oldRequested = FooterOf(block)->requested;
    const uint64_t adjusted = (uint64_t(size) + 3) & ~uint64_t(3);
    // The bytes the caller owns change from the old requested size to the new one.
    const auto resized = [&] {
        if (size < oldRequested)
            PoisonBytes(static_cast<char*>(pointer) + size, oldRequested - size);
        else
            UnpoisonBytes(pointer, size);
    };

    if (adjusted > capacity)
    {
        // Grow in place over the free blocks that follow, or move.
        uint64_t room = capacity;
        // Counts first and changes nothing, so that a shortfall leaves lists and tags intact for
        // the move. End() is tested before the next header is read.
        for (char* next = reinterpret_cast<char*>(block) + block->size; room < adjusted; )
        {
            BlockHeader* following = reinterpret_cast<BlockHeader*>(next);
            if (next >= End() || (following->flags & FlagUsed))
                break;
            room += following->size;
            next += following->size;
        }
        if (room < adjusted)
        {
            void* moved = AllocateForMove(size, block->alignmentExponent);
            if (!moved)
                return nullptr;
            // Only the bytes the caller asked for hold its data.
            std::memcpy(moved, pointer, std::min<uint64_t>(oldRequested, size));
            // Comes after the copy, since it poisons the block and may merge it.
            Free(pointer);
            return moved;
        }
        uint32_t blockSize = block->size;
        // Takes the blocks just counted. With an Overhead of 24 and a granule of 16, a block of
        // 128 growing to 200 bytes over a free one of 256 reaches 384; 224 are needed, and 160
        // become a free block if the minimum allows.
        while (blockSize - Overhead < adjusted)
        {
            BlockHeader* following = reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(block) + blockSize);
            UnlinkFree(following);
            blockSize += following->size;
        }
        const uint32_t needed = static_cast<uint32_t>(BlockSizeFor(size));
        if (blockSize >= needed + m_minimumBlockSize)
        {
            BlockHeader* rest = reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(block) + needed);
            SetBlock(rest, blockSize - needed, 0, 0);
            rest->alignmentExponent = 8;
            InsertFree(rest);
            blockSize = needed;
        }
        const uint8_t category = block->category, key = block->key, alignment = block->alignmentExponent;
        SetBlock(block, blockSize, FlagUsed | (block->flags & FlagMarked), static_cast<uint32_t>(size));
        block->category = category;
        block->key = key;
        block->alignmentExponent = alignment;
        resized();
        return pointer;
    }

    if (adjusted < capacity)
    {
        const uint32_t needed = static_cast<uint32_t>(BlockSizeFor(size));
        if (block->size >= needed + m_minimumBlockSize)
        {
            uint32_t restSize = block->size - needed;
            char* const restAt = reinterpret_cast<char*>(block) + needed;
            char* const next = reinterpret_cast<char*>(block) + block->size;
            // The tail has to absorb a free block behind it, or two free blocks would touch and
            // FreeBlock's single look at each side would miss one.
            if (next < End() && !(reinterpret_cast<BlockHeader*>(next)->flags & FlagUsed))
            {
                BlockHeader* following = reinterpret_cast<BlockHeader*>(next);
                UnlinkFree(following);
                restSize += following->size;
            }
            const uint8_t category = block->category, key = block->key, alignment = block->alignmentExponent;
            SetBlock(block, needed, FlagUsed | (block->flags & FlagMarked), static_cast<uint32_t>(size));
            block->category = category;
            block->key = key;
            block->alignmentExponent = alignment;
            BlockHeader* rest = reinterpret_cast<BlockHeader*>(restAt);
            SetBlock(rest, restSize, 0, 0);
            rest->alignmentExponent = 8;
            InsertFree(rest);
            resized();
            return pointer;
        }
    }
    // The block keeps its extent here: the size either rounds to the same capacity or leaves too
    // little to split off.
    FooterOf(block)->requested = static_cast<uint32_t>(size);
    resized();
    return pointer;
}

QM_POOL_TAGS uint32_t Pool::GetAllocationSize(const void* pointer)
{
    if (!pointer)
        return 0;
    IgnoredAddress ignored("GetAllocationSize", this);
    Multithreading::ScopedLock lock(m_lock);
    BlockHeader* block = FindLiveBlock(pointer, ignored);
    return block ? FooterOf(block)->requested : 0;
}

QM_POOL_TAGS void Pool::Walk(BlockVisitor visit, void* context)
{
    Multithreading::ScopedLock lock(m_lock);
    CachesHeld held(*this);
    if (!m_firstBlock)
        return;
    for (char* at = m_firstBlock; at < End();)
    {
        BlockHeader* block = reinterpret_cast<BlockHeader*>(at);
        const BlockInfo info{block,           PayloadOf(block), block->size, FooterOf(block)->requested,
                             (block->flags & FlagUsed) != 0, block->category, block->key, block->flags};
        // Advanced before the visit, so the step does not read the header after the visitor has
        // run.
        at += block->size;
        visit(info, context);
    }
}

QM_POOL_TAGS uint32_t Pool::GetLargestFreeBlock()
{
    Multithreading::ScopedLock lock(m_lock);
    CachesHeld held(*this);
    if (m_rangeMap == 0)
        return 0;
    // The highest non-empty list holds the largest block.
    const uint32_t range = static_cast<uint32_t>(std::bit_width(m_rangeMap)) - 1;
    const uint32_t list = static_cast<uint32_t>(std::bit_width(m_listMaps[range])) - 1;
    uint32_t largest = 0;
    // Compared here rather than through std::max, whose reference arguments would read the
    // poisoned tags in a function built with the address checks.
    for (uint32_t at = m_freeHeads[range][list]; at != NoBlock; at = At(at)->nextFree)
    {
        const uint32_t size = At(at)->size;
        if (size > largest)
            largest = size;
    }
    return largest;
}

// Percentage of the free bytes outside the largest free block: 1000 free with a largest block of
// 250 gives 75. The outer lock keeps other threads from changing the free lists between the two
// readings.
float Pool::GetFragmentation()
{
    Multithreading::ScopedLock lock(m_lock);
    const uint32_t total = GetFreeBytes();
    if (total == 0)
        return 0.0f;
    return (1.0f - static_cast<float>(GetLargestFreeBlock()) / static_cast<float>(total)) * 100.0f;
}

// Counts whole blocks with their tags and rounding, so this is not the sum of the requested sizes.
uint32_t Pool::GetUsedBytes()
{
    uint64_t used = 0;
    Walk([](const BlockInfo& block, void* context) {
            if (block.used)
                *static_cast<uint64_t*>(context) += block.size;
        }, &used);
    return static_cast<uint32_t>(used);
}

QM_POOL_TAGS uint32_t Pool::GetFreeBytes()
{
    Multithreading::ScopedLock lock(m_lock);
    CachesHeld held(*this);
    uint64_t total = 0;
    for (const auto& range : m_freeHeads)
        for (uint32_t head : range)
            for (uint32_t at = head; at != NoBlock; at = At(at)->nextFree)
                total += At(at)->size;
    return static_cast<uint32_t>(total);
}

// The mark lives in the header's flags and is lost when the block is freed, since FreeBlock writes
// flags of 0.
QM_POOL_TAGS void Pool::SetMarked(BlockHeader* block, bool marked)
{
    if (marked)
        block->flags |= FlagMarked;
    else
        block->flags &= static_cast<uint8_t>(~FlagMarked);
}

// Holds can nest, as when a visitor of Walk asks for the free bytes: the first calls HoldAll and
// the last ReleaseAll. Construct it after taking m_lock, which guards the count and is then
// released last.
Pool::CachesHeld::CachesHeld(Pool& pool) : m_pool(pool)
{
    if (m_pool.m_front && m_pool.m_cachesHeld++ == 0)
        m_pool.m_front->HoldAll();
}

Pool::CachesHeld::~CachesHeld()
{
    if (m_pool.m_front && --m_pool.m_cachesHeld == 0)
        m_pool.m_front->ReleaseAll();
}

bool Pool::Contains(const void* address) const
{
    return InRange(address);
}

// Adds to the table without clearing it, so totals can run over several pools. The index is the
// 8-bit category, so the table needs 256 entries.
void Pool::AddUsedByCategory(uint64_t* table)
{
    Walk([](const BlockInfo& block, void* context) {
            if (block.used)
                static_cast<uint64_t*>(context)[block.category] += block.size;
        }, table);
}

// A plain pool has no sub-pools, so this and the two methods below refuse or do nothing; BlockPool
// overrides them.
bool Pool::SetBlockSize(uint32_t)
{
    return false;
}

int32_t Pool::CreateSubPool(uint32_t, uint8_t, uint8_t, const char16_t*)
{
    return PoolIdNone;
}

void Pool::ReleaseSubPool(int32_t)
{
}
}
