#pragma once
// The engine allocator's hot path: the calling thread's open cache in front of the Main Pool,
// inlined into the global operator new and delete as well as into the allocator's entry points,
// so that a request the cache can serve costs no call beyond the operator itself. Everything else
// (a thread's first use, other pools and alignments, large sizes, a miss, a refused free) goes to
// the entry points of Allocation.h. Not for a QM_SYSTEM_HEAP build, which has no pools.

#include "base/memory/Allocation.h"
#include "base/memory/Poison.h"
#include "base/memory/PoolStack.h"
#include "base/memory/ThreadCache.h"

#include <cstddef>
#include <cstdint>

namespace YDPrivate
{
// A cached block for a request of the default alignment in the Main Pool, or null.
QM_POOL_TAGS inline void* AllocateCached(size_t size, int32_t alignmentExponent)
{
    if (alignmentExponent != AlignDefault || size - 1 >= ThreadCaches::MaxRequest ||
        (CurrentPoolId() & 0xFFFF) != PoolIdMain)
        return nullptr;
    return ThreadCaches::TakeOpen(size);
}

// Whether the calling thread's cache kept the block; `size` as for FreeSized.
QM_POOL_TAGS inline bool FreeCached(void* pointer, size_t size)
{
    return ThreadCaches::PutOpen(pointer, size);
}
}
