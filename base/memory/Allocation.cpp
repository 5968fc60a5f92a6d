// The engine allocator's entry points. Normally they serve from the process-wide pool set; a
// QM_SYSTEM_HEAP build (on with the sanitizers) routes them to the C heap instead, each block with
// a small header, so that the sanitizers and valgrind see every overflow, leak and double free.
#include "base/memory/Allocation.h"

#include "base/log/Log.h"
#include "base/memory/FastPath.h"
#include "base/memory/PoolSet.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace YDPrivate
{
void OutOfMemory(size_t size)
{
    // The log itself may need memory; a second failure on the way only writes the plain line.
    static thread_local bool reporting = false;
    if (!reporting)
    {
        reporting = true;
        QM_LOG(Error, u"Out of memory: %I64u bytes could not be allocated", static_cast<uint64_t>(size));
    }
    char line[96];
    const int n = std::snprintf(line, sizeof(line), "Out of memory: %zu bytes could not be allocated\n", size);
    if (n > 0)
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, static_cast<size_t>(n));
    std::abort();
}

void* AllocateAligned(int32_t alignmentExponent, size_t size)
{
    return Allocate(size, alignmentExponent);
}

void* AllocateInPool(size_t size, int32_t poolId, const char16_t*, int)
{
    ScopedPool scope(poolId);
    return Allocate(size, AlignDefault);
}

#if QM_SYSTEM_HEAP

namespace
{
// Sits right before every payload. The payload ends exactly where the C heap's block ends, so the
// sanitizers catch the first byte written past it.
struct SystemHeader
{
    uint32_t magic;
    uint32_t requested;
    uint32_t offset;
    uint32_t alignmentExponent;
};
static_assert(sizeof(SystemHeader) == 16);
constexpr uint32_t LiveMagic = 0x59444d4bu;

SystemHeader* HeaderOf(const void* pointer)
{
    return reinterpret_cast<SystemHeader*>(const_cast<char*>(static_cast<const char*>(pointer)) - sizeof(SystemHeader));
}

SystemHeader* LiveHeader(const void* pointer, const char* operation)
{
    SystemHeader* header = HeaderOf(pointer);
    if (header->magic != LiveMagic)
    {
        QM_LOG(Memory, u"%hs of %p ignored: not the start of a live block", operation, pointer);
        return nullptr;
    }
    return header;
}
}

void* Allocate(size_t size, int32_t alignmentExponent)
{
    if (alignmentExponent == AlignDefault)
        alignmentExponent = 4;
    if (size == 0 || size > 0xFFFFFFFFu - 0x10000u || alignmentExponent < 0 || alignmentExponent > 24)
        return nullptr;
    size_t offset = sizeof(SystemHeader);
    void* raw = nullptr;
    if (alignmentExponent <= 4)
    {
        raw = std::malloc(offset + size);
    }
    else
    {
        offset = size_t(1) << alignmentExponent;
        if (posix_memalign(&raw, offset, offset + size) != 0)
            raw = nullptr;
    }
    if (!raw)
        return nullptr;
    char* payload = static_cast<char*>(raw) + offset;
    *HeaderOf(payload) = SystemHeader{LiveMagic, static_cast<uint32_t>(size), static_cast<uint32_t>(offset),
                                      static_cast<uint32_t>(alignmentExponent)};
    return payload;
}

void Free(void* pointer)
{
    if (!pointer)
        return;
    SystemHeader* header = LiveHeader(pointer, "Free");
    if (!header)
        return;
    header->magic = 0;
    std::free(static_cast<char*>(pointer) - header->offset);
}

void FreeSized(void* pointer, size_t)
{
    Free(pointer);
}

void* Reallocate(void* pointer, size_t size)
{
    if (!pointer)
        return Allocate(size, AlignDefault);
    SystemHeader* header = LiveHeader(pointer, "Reallocate");
    if (!header || size == 0)
        return nullptr;
    if (size == header->requested)
        return pointer;
    void* moved = Allocate(size, static_cast<int32_t>(header->alignmentExponent));
    if (!moved)
        return nullptr;
    std::memcpy(moved, pointer, size < header->requested ? size : header->requested);
    Free(pointer);
    return moved;
}

uint32_t GetAllocationSize(const void* pointer)
{
    if (!pointer)
        return 0;
    const SystemHeader* header = LiveHeader(pointer, "GetAllocationSize");
    return header ? header->requested : 0;
}

void SetFallbackEnabled(bool)
{
}

bool GetPoolStatistics(uint32_t* used, uint32_t* size, char16_t* name, int32_t)
{
    // No pools exist in this build.
    if (used)
        *used = 0;
    if (size)
        *size = 0;
    if (name)
        name[0] = 0;
    return false;
}

void ReleaseSubPool(int32_t)
{
}

void DumpPools(int32_t, int32_t, uint32_t)
{
}

#else

namespace
{
// Everything the calling thread's open cache cannot serve: the first use of a thread, other pools
// and alignments, large sizes, a cache miss.
[[gnu::noinline]] void* AllocateFromPools(size_t size, int32_t alignmentExponent)
{
    PoolSet* set = PoolSet::Get();
    return set ? set->Allocate(size, alignmentExponent) : nullptr;
}

[[gnu::noinline]] void FreeToPools(void* pointer)
{
    if (!pointer)
        return;
    if (PoolSet* set = PoolSet::Get())
        set->Free(pointer);
}
}

QM_POOL_TAGS void* Allocate(size_t size, int32_t alignmentExponent)
{
    if (void* p = AllocateCached(size, alignmentExponent))
        return p;
    return AllocateFromPools(size, alignmentExponent);
}

QM_POOL_TAGS void Free(void* pointer)
{
    if (!FreeCached(pointer, 0))
        FreeToPools(pointer);
}

QM_POOL_TAGS void FreeSized(void* pointer, size_t size)
{
    if (!FreeCached(pointer, size))
        FreeToPools(pointer);
}

void* Reallocate(void* pointer, size_t size)
{
    PoolSet* set = PoolSet::Get();
    return set ? set->Reallocate(pointer, size) : nullptr;
}

uint32_t GetAllocationSize(const void* pointer)
{
    PoolSet* set = PoolSet::Get();
    return set ? set->GetAllocationSize(pointer) : 0;
}

void SetFallbackEnabled(bool on)
{
    if (PoolSet* set = PoolSet::Get())
        set->SetFallbackEnabled(on);
}

bool GetPoolStatistics(uint32_t* used, uint32_t* size, char16_t* name, int32_t index)
{
    if (PoolSet* set = PoolSet::Get())
        return set->GetPoolStatistics(used, size, name, index);
    if (used)
        *used = 0;
    if (size)
        *size = 0;
    if (name)
        name[0] = 0;
    return false;
}

void ReleaseSubPool(int32_t poolId)
{
    if (PoolSet* set = PoolSet::Get())
        set->ReleaseSubPool(poolId);
}

void DumpPools(int32_t index, int32_t type, uint32_t minimumSize)
{
    if (PoolSet* set = PoolSet::Get())
        set->Dump(index, type, minimumSize);
}

#endif
}
