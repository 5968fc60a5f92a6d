/*
 * Serves the kit's memory through three replaceable allocators, with the C heap behind each role
 * until a host sets its own. Every allocation made through the KitMemory functions is preceded by
 * a 16-byte header naming the allocator that served it, and the matching free steps back over that
 * header to find it. The three pairs must not be mixed, since their headers and the way they free
 * differ. Kit objects made with new arrive here through KitNewOverride::Allocate.
 */
#include "platform/flash/KitMemory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// The C heap in every role. Aligned blocks keep the start of the underlying block just before the
// aligned address, so that FreeAligned finds it.
class KitHeapAllocator final : public KitAllocator
{
public:
    // malloc may answer null for size 0; asking for one byte keeps null as a sign of failure only.
    void* Alloc(size_t size) override { return std::malloc(size ? size : 1); }
    void Free(void* block) override { std::free(block); }
    void* Realloc(void* block, size_t size) override
    {
        if (size == 0)
        {
            std::free(block);
            return nullptr;
        }
        return std::realloc(block, size);
    }
    void* AllocAligned(size_t size, size_t alignment, size_t extra) override
    {
        // The slot just before the aligned address holds a pointer, so the address must be aligned
        // for one at least.
        if (alignment < alignof(void*))
            alignment = alignof(void*);
        const size_t total = size + extra + alignment + sizeof(void*);
        // A total smaller than size means the sum wrapped around.
        if (total < size)
            return nullptr;
        auto* raw = static_cast<unsigned char*>(std::malloc(total));
        if (!raw)
            return nullptr;
        // Room for the saved pointer is skipped first, then the address is rounded up. With 8-byte
        // pointers and alignment 16, raw 0x1010 gives 0x1018, rounded to 0x1020, and raw is stored
        // at 0x1018.
        uintptr_t start = reinterpret_cast<uintptr_t>(raw + sizeof(void*));
        start = (start + alignment - 1) & ~(uintptr_t(alignment) - 1);
        reinterpret_cast<void**>(start)[-1] = raw;
        return reinterpret_cast<void*>(start);
    }
    void FreeAligned(void* block) override
    {
        if (block)
            std::free(static_cast<void**>(block)[-1]);
    }
};

class KitHeapDebugAllocator final : public KitDebugAllocator
{
public:
    void Free(void* block, const KitDebugInfo&) override { heap.Free(block); }
    void* Alloc(size_t size, const KitDebugInfo&) override { return heap.Alloc(size); }
    void* Realloc(void* block, size_t size, const KitDebugInfo&) override { return heap.Realloc(block, size); }
    void FreeAligned(void* block, const KitDebugInfo&) override { heap.FreeAligned(block); }
    void* AllocAligned(size_t size, size_t alignment, const KitDebugInfo&) override
    {
        return heap.AllocAligned(size, alignment, 0);
    }

private:
    KitHeapAllocator heap;
};

KitHeapAllocator g_kitHeap;
KitHeapDebugAllocator g_kitHeapDebug;
std::atomic<KitAllocator*> g_kitGlobal{&g_kitHeap};
std::atomic<KitAllocator*> g_kitBlock{&g_kitHeap};
std::atomic<KitDebugAllocator*> g_kitDebug{&g_kitHeapDebug};

// Each object block starts with the allocator that served it, so that a block allocated before a
// setter call still goes back where it came from. The header is 16 bytes to keep the alignment.
struct alignas(16) KitObjectHeader
{
    KitDebugAllocator* allocator;
};
struct alignas(16) KitBlockHeader
{
    KitAllocator* allocator;
};
}

namespace KitMemory
{
void SetGlobalAllocator(KitAllocator* allocator) { g_kitGlobal = allocator ? allocator : &g_kitHeap; }
void SetBlockAllocator(KitAllocator* allocator) { g_kitBlock = allocator ? allocator : &g_kitHeap; }
void SetDebugAllocator(KitDebugAllocator* allocator) { g_kitDebug = allocator ? allocator : &g_kitHeapDebug; }
KitAllocator* GetGlobalAllocator() { return g_kitGlobal.load(); }
KitAllocator* GetBlockAllocator() { return g_kitBlock.load(); }
KitDebugAllocator* GetDebugAllocator() { return g_kitDebug.load(); }

void* Alloc(size_t size)
{
    // Loaded once, so the allocator that serves the block and the one written in its header are
    // the same even if a setter runs in between.
    KitAllocator* allocator = g_kitGlobal.load();
    auto* header = static_cast<KitBlockHeader*>(allocator->Alloc(sizeof(KitBlockHeader) + size));
    if (!header)
        return nullptr;
    header->allocator = allocator;
    return header + 1;
}

void Free(void* block)
{
    if (!block)
        return;
    auto* header = static_cast<KitBlockHeader*>(block) - 1;
    header->allocator->Free(header);
}

void* AllocBlock(size_t size)
{
    KitAllocator* allocator = g_kitBlock.load();
    auto* header = static_cast<KitBlockHeader*>(allocator->AllocAligned(sizeof(KitBlockHeader) + size, 16, 0));
    if (!header)
        return nullptr;
    header->allocator = allocator;
    return header + 1;
}

void FreeBlock(void* block)
{
    if (!block)
        return;
    auto* header = static_cast<KitBlockHeader*>(block) - 1;
    // Must be FreeAligned, as AllocBlock took the block with AllocAligned and the address may not
    // be the start of the underlying one.
    header->allocator->FreeAligned(header);
}

void* AllocObject(size_t size, const KitDebugInfo& info)
{
    KitDebugAllocator* allocator = g_kitDebug.load();
    auto* header = static_cast<KitObjectHeader*>(allocator->Alloc(sizeof(KitObjectHeader) + size, info));
    if (!header)
        return nullptr;
    header->allocator = allocator;
    return header + 1;
}

void FreeObject(void* block)
{
    if (!block)
        return;
    auto* header = static_cast<KitObjectHeader*>(block) - 1;
    header->allocator->Free(header, KitDebugInfo{});
}
}

void* KitNewOverride::Allocate(size_t size, KitBlockKind kind)
{
    // The place recorded is this line for every object made with new, not the line of the new
    // expression; the kind is what varies.
    void* block = KitMemory::AllocObject(size, KitDebugInfo{kind, __FILE__, __LINE__});
    // An operator new that may throw must not return null, because the constructor would then run
    // on it.
    if (!block)
        throw std::bad_alloc();
    return block;
}
