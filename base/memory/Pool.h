#pragma once
// YDPrivate::Pool: a boundary-tag allocator with segregated free lists over one block of memory
// that it is given (it never asks the system for more). StringPool and BlockPool derive from it.
//
// Blocks lie end to end from the first block header to the end of the pool; each block's size
// counts its header and footer:
//
//   header (16 bytes)   u32 size         whole block size in bytes
//                       u8  category     0; the dumps can filter on it
//                       u8  key          255; the dumps can filter on it
//                       u8  alignment    exponent of the payload's alignment
//                       u8  flags        bit 0 used, bit 1 marked (dump snapshots); 0 when free
//                       u32 next free    next block in the same free list
//                       u32 previous free
//   payload             starts right after the header, aligned to 2^alignment
//   footer (8 bytes)    u32 size         the block size again
//                       u32 requested    the size the caller asked for (0 for a free block)
//
// The pools were laid out for a 32-bit host, where the two free-list links were pointers and the
// header 16 bytes. On a 64-bit host the links are kept as 32-bit offsets from the pool's first
// block header (NoBlock for none) so that the header stays 16 bytes and a payload of an allocation
// aligned to 16 stays 16-aligned; pool sizes are 32-bit anyway, so an offset always reaches.
//
// The first block header sits 16 bytes below a 64 KiB boundary so that the first payload is
// aligned to 64 KiB. Block sizes are whole granules (the default alignment, from 4 to 16 bytes), so
// every payload of the default alignment starts where its block does; a stricter alignment leaves
// a gap in front that becomes a free block of its own. Freed blocks merge with free neighbours at
// once, so two free blocks are never adjacent. The pool never changes a used block that it was not
// asked to change: a used block may sit in a thread cache, whose owner writes its tags without the
// lock.
//
// Free blocks are indexed by a two-level segregated fit: sizes below LinearLimit fall into lists
// 4 bytes apart, and each larger power-of-two range is split into ListsPerRange lists of equal
// width. One bit per range and one per list say which lists hold blocks, so both allocation and
// free take constant time however many blocks are live or free (the engine replaces the global
// operator new, so every standard container pays for this path). An allocation first tries the
// head of the list its size falls in (a block just freed at that size is taken again), then the
// head of the first non-empty list whose every block is large enough; only when neither serves does
// it search the lists its size straddles, so that memory is never refused while a fitting block
// exists. Within a list the last freed block is found first. The size classes of the dumps (the
// bit width of a size, at most 19) are only a way of counting blocks.
//
// Every operation holds the pool's recursive lock, so a pool can be used from any thread. A pool
// is unset (id -1, no memory) until Init. A pool may have a front of per-thread caches
// (ThreadCaches) that takes and gives back small blocks without the lock; whatever reads the pool
// whole (walks, figures, dumps) first brings the cached blocks back, so that they count as free.
//
// In an AddressSanitizer build only the bytes that callers own are addressable (Poison.h).

#include "base/memory/Poison.h"
#include "base/threads/Mutex.h"

#include <cstddef>
#include <cstdint>

namespace YDPrivate
{
class PoolSet;
class ThreadCaches;

// Where dump text goes (one formatted piece at a time). The default writes to the standard error
// stream, which is what a developer watching the process sees; tests and the console redirect it.
using DumpOutput = void (*)(const char16_t* text);
void SetDumpOutput(DumpOutput output);
DumpOutput GetDumpOutput();

class Pool
{
public:
    // Size classes of the dumps' histogram.
    static constexpr uint32_t SizeClassCount = 20;
    // The free-block index: ListsPerRange lists per power-of-two range of sizes above LinearLimit,
    // one range of lists 4 bytes apart below it.
    static constexpr uint32_t ListShift = 5;
    static constexpr uint32_t ListsPerRange = 1u << ListShift;
    static constexpr uint32_t LinearLimit = ListsPerRange * 4;
    static constexpr uint32_t RangeCount = 32 - (ListShift + 2) + 1;
    static constexpr uint32_t HeaderSize = 16;
    static constexpr uint32_t FooterSize = 8;
    static constexpr uint32_t Overhead = HeaderSize + FooterSize;
    static constexpr uint32_t DefaultMinimumBlockSize = 40;
    static constexpr uint32_t NameLength = 64;
    static constexpr uint32_t NoBlock = 0xFFFFFFFFu;
    // The previous-free link of a used block that sits in a thread cache. Any other used block has
    // NoBlock there, so a second free of a cached block is told from a live one.
    static constexpr uint32_t CachedBlock = 0xFFFFFFFEu;
    // Matches any category or key in a dump filter.
    static constexpr uint32_t AnyTag = 0x7FFFFFFF;
    // Alignments above 2^24 cannot be served by a pool of 32-bit size in any useful way.
    static constexpr int32_t MaxAlignmentExponent = 24;

    static constexpr uint8_t FlagUsed = 1;
    static constexpr uint8_t FlagMarked = 2;

    // The dump types of Dump.
    enum DumpType : int32_t
    {
        DumpBlocks = 0,
        DumpLargestFree = 1,
        DumpUsedBlocks = 2,
        DumpTracking = 3,
        DumpUsage = 4,
        DumpMap = 5,
        DumpMark = 6,
        DumpClearMarks = 7,
        DumpSinceMark = 8,
        DumpStringsSorted = 9,
        DumpSinceMarkToo = 10,
        DumpFragmentation = 11,
        DumpHistogram = 13,
    };

    struct BlockHeader
    {
        uint32_t size;
        uint8_t category;
        uint8_t key;
        uint8_t alignmentExponent;
        uint8_t flags;
        uint32_t nextFree;
        uint32_t previousFree;
    };
    static_assert(sizeof(BlockHeader) == HeaderSize);

    struct BlockFooter
    {
        uint32_t size;
        uint32_t requested;
    };
    static_assert(sizeof(BlockFooter) == FooterSize);

    // One block as the walk and the dumps see it: the tags are copied out, since the header itself
    // is not addressable in an AddressSanitizer build.
    struct BlockInfo
    {
        BlockHeader* header;
        void* payload;
        uint32_t size;
        uint32_t requested;
        bool used;
        uint8_t category;
        uint8_t key;
        uint8_t flags;
    };
    using BlockVisitor = void (*)(const BlockInfo& block, void* context);

    Pool();
    virtual ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Takes `memory` of `size` bytes (owned by the caller, which keeps it alive) and lays it out.
    // False when the name, the memory or the size is missing or the id is -1. True even when the
    // memory is too small for a single block: such a pool then fails every allocation.
    bool Init(int32_t id, const char16_t* name, void* memory, uint32_t size, uint32_t defaultAlignmentExponent,
              uint32_t fallbackKind);

    virtual bool Format();
    virtual void Reset();

    // Null when the pool cannot serve: out of memory, a size above the pool's size, an alignment it
    // refuses. An alignment exponent of -1 takes the pool's default.
    virtual void* Allocate(size_t size, uint8_t category, uint8_t key, int32_t alignmentExponent);
    // Null (the block unchanged) for a null pointer, a size of 0, a foreign address or when the
    // block can neither grow in place nor move.
    virtual void* Reallocate(void* pointer, size_t size);
    // Null, a foreign address and anything that is not the start of a live block are ignored.
    virtual void Free(void* pointer);

    virtual void Dump(int32_t type, uint32_t minimumSize, uint32_t category, uint32_t key);

    virtual uint32_t GetLargestFreeBlock();
    // Percentage of the free memory that lies outside the largest free block; 0 with no free memory.
    virtual float GetFragmentation();
    virtual uint32_t GetUsedBytes();
    virtual uint32_t GetFreeBytes();
    virtual bool Contains(const void* address) const;
    // Contains without the virtual call, for the allocator's hot paths (no pool narrows Contains).
    bool InRange(const void* address) const
    {
        const char* p = static_cast<const char*>(address);
        return m_firstBlock && p >= m_firstBlock && p < m_firstBlock + m_usableSize;
    }
    // Adds each used block's size to table[category] (a table of 256 entries).
    virtual void AddUsedByCategory(uint64_t* table);
    virtual bool SetBlockSize(uint32_t size);
    virtual int32_t CreateSubPool(uint32_t size, uint8_t category, uint8_t key, const char16_t* name);
    virtual void ReleaseSubPool(int32_t poolId);

    // Calls `visit` for every block in address order, under the pool's lock.
    virtual void Walk(BlockVisitor visit, void* context);
    // Sets or clears the dump snapshot mark of a used block met in a walk.
    static void SetMarked(BlockHeader* block, bool marked);

    // The size recorded for a live block of this pool; 0 for anything else.
    uint32_t GetAllocationSize(const void* pointer);

    int32_t GetId() const { return m_id; }
    const char16_t* GetName() const { return m_name; }
    void* GetMemory() const { return m_memory; }
    uint32_t GetSize() const { return m_size; }
    uint32_t GetUsableSize() const { return m_usableSize; }
    bool HasMemory() const { return m_memory != nullptr; }
    uint32_t GetFallbackKind() const { return m_fallbackKind; }
    uint32_t GetMinimumBlockSize() const { return m_minimumBlockSize; }
    uint32_t GetDefaultAlignmentExponent() const { return m_defaultAlignmentExponent; }

    // The set whose allocation path a block takes when Reallocate must move it (with its retry in
    // the Main Pool). Without one the pool moves blocks within itself.
    void SetOwner(PoolSet* owner) { m_owner = owner; }
    // The per-thread caches in front of this pool, or null.
    void SetFront(ThreadCaches* front) { m_front = front; }

    static uint32_t SizeClass(uint64_t size);

    // The size of the block that serves a request of `size` bytes at the default alignment: what a
    // thread cache files such a request under. 0 when the pool cannot serve it.
    virtual uint32_t CachedBlockSize(size_t size) const;
    // How much larger than CachedBlockSize a block for the same request may be: a remainder too
    // small to split off stays with the block.
    virtual uint32_t CachedBlockSlack() const;

protected:
    friend class ThreadCaches;

    // Keeps the thread caches shut, their blocks given back, while the pool is read whole. Taken
    // under the pool's lock; nests.
    class CachesHeld
    {
    public:
        explicit CachesHeld(Pool& pool);
        ~CachesHeld();
        CachesHeld(const CachesHeld&) = delete;
        CachesHeld& operator=(const CachesHeld&) = delete;

    private:
        Pool& m_pool;
    };

    BlockHeader* At(uint32_t offset) const { return reinterpret_cast<BlockHeader*>(m_firstBlock + offset); }
    uint32_t OffsetOf(const BlockHeader* block) const
    {
        return static_cast<uint32_t>(reinterpret_cast<const char*>(block) - m_firstBlock);
    }
    QM_POOL_TAGS static BlockFooter* FooterOf(BlockHeader* block)
    {
        return reinterpret_cast<BlockFooter*>(reinterpret_cast<char*>(block) + block->size - FooterSize);
    }
    static BlockHeader* HeaderOf(const void* payload)
    {
        return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(payload)) - HeaderSize);
    }
    static void* PayloadOf(BlockHeader* block) { return reinterpret_cast<char*>(block) + HeaderSize; }
    char* End() const { return m_firstBlock + m_usableSize; }

    // Writes a block's header and footer.
    static void SetBlock(BlockHeader* block, uint32_t size, uint8_t flags, uint32_t requested);

    void InsertFree(BlockHeader* block);
    void UnlinkFree(BlockHeader* block);
    // The head of the free list that blocks of exactly `blockSize` bytes go to, or null.
    BlockHeader* FreeHead(uint32_t blockSize) const;
    // Frees a live block found by FindLiveBlock (or one a thread cache gives back), merging it with
    // free neighbours. Under the lock.
    virtual void FreeBlock(BlockHeader* block);
    // Logs an address that an operation ignored. It is declared before the pool's lock is taken,
    // so that the line is written after the lock is given back: the log may allocate, and another
    // thread may hold the log's lock while it waits for this pool.
    struct IgnoredAddress
    {
        IgnoredAddress(const char* operation, const Pool* pool) : operation(operation), pool(pool) {}
        ~IgnoredAddress();
        const char* operation;
        const Pool* pool;
        const void* address = nullptr;
    };

    // The live block whose payload starts at `pointer`, or null (noted in `ignored`) when the
    // address is not one: a bad header or footer, a free block, a block whose neighbours disagree.
    virtual BlockHeader* FindLiveBlock(const void* pointer, IgnoredAddress& ignored);

    // Allocates the new home of a block that Reallocate must move.
    void* AllocateForMove(size_t size, int32_t alignmentExponent);

    // The Pool dump, used by the derived dumps for the types they do not handle themselves.
    void DumpPool(int32_t type, uint32_t minimumSize, uint32_t category, uint32_t key);
    void DumpBlockLine(const char16_t* label, const BlockInfo& block);

    // Heads of the free lists (offsets, NoBlock for none), by range and list within the range; bit
    // r of m_rangeMap says that range r has a non-empty list, bit l of m_listMaps[r] that list l
    // of it is non-empty.
    uint32_t m_freeHeads[RangeCount][ListsPerRange];
    uint32_t m_rangeMap;
    uint32_t m_listMaps[RangeCount];
    char16_t m_name[NameLength];
    int32_t m_id;
    char* m_memory;
    char* m_firstBlock;
    uint32_t m_size;
    uint32_t m_usableSize;
    uint32_t m_defaultAlignmentExponent;
    uint32_t m_minimumBlockSize;
    uint32_t m_fallbackKind;
    PoolSet* m_owner = nullptr;
    ThreadCaches* m_front = nullptr;
    uint32_t m_cachesHeld = 0;
    Multithreading::Mutex m_lock{true};

    void ClearFreeLists();

private:
    void ResetFields();
    // Block sizes are multiples of the granule (4 bytes, or the default alignment up to 16).
    uint32_t Granule() const;
    uint64_t BlockSizeFor(uint64_t size) const;
    uint64_t GapFor(const BlockHeader* block, uint32_t alignment) const;
    // The free block that an allocation of `needed` block bytes at `alignment` takes (its
    // alignment gap in `gap`), or null when none fits.
    BlockHeader* FindFit(uint64_t needed, uint32_t alignment, uint64_t& gap) const;
};
}
