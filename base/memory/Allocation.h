#pragma once
// The engine allocator's entry points. Every global operator new and delete of the program ends
// here (base/memory/global_new/GlobalNew.cpp), and so do the engine string's buffers through
// YDSTRINGALLOC.
//
// A pool id word is 32 bits: the low 16 bits name a pool of the pool set (PoolIdMain,
// PoolIdStrings, ...), the high 16 bits a sub-pool of a block pool (0 otherwise); -1 means no pool.
// Each thread carries a small stack of pool ids; an allocation goes to the pool on top of the
// calling thread's stack (the Main Pool when the stack is empty) and falls back to the Main Pool
// when that pool cannot serve it.
//
// Every function here reports failure by its result (null, 0, false) and never throws.

#include <cstddef>
#include <cstdint>

namespace YDPrivate
{
constexpr int32_t PoolIdNone = -1;
constexpr int32_t PoolIdMain = 0;
constexpr int32_t PoolIdStrings = 1;
constexpr int32_t PoolIdStreamingMain = 2;
constexpr int32_t PoolIdStreamingGPU = 3;

// Alignment exponents: an allocation's payload is aligned to 2^exponent bytes; -1 takes the
// pool's default (16 bytes for the Main Pool).
constexpr int32_t AlignDefault = -1;

// Allocates from the current pool, retrying in the Main Pool. Null for a size of 0, for a size
// that no pool can hold (sizes are 32-bit inside the pools) and when memory is exhausted.
void* Allocate(size_t size, int32_t alignmentExponent = AlignDefault);
void* AllocateAligned(int32_t alignmentExponent, size_t size);

// Allocates with `poolId` pushed for the duration of the call. The tag and line name the caller
// for diagnostics only.
void* AllocateInPool(size_t size, int32_t poolId, const char16_t* tag, int line);

// Frees a block of any pool. Null, an address outside every pool and an address that is not the
// start of a live block are ignored (the last with a log line).
void Free(void* pointer);
// Free for a caller that knows the size it asked for (the sized delete forms), which spares the
// fast path a wait for the block's footer. A size that does not match the block's is no fault:
// the block is then freed as by Free. 0 stands for an unknown size.
void FreeSized(void* pointer, size_t size);

// Resizes a block, in place when the pool can, else by moving it. A null pointer allocates; null
// is returned (and the old block kept) when the block cannot grow or the address is not ours.
void* Reallocate(void* pointer, size_t size);

// The size the caller asked for when the block was allocated; 0 for null or a foreign address.
uint32_t GetAllocationSize(const void* pointer);

// The calling thread's pool stack (32 entries; a push beyond that is dropped).
void PushPool(int32_t poolId);
void PopPool(int32_t poolId);
int32_t GetCurrentPoolId();

// Switches the retry in the Main Pool for the whole process.
void SetFallbackEnabled(bool on);

// Index -1: sums over every pool that has memory; 0 to 3: that pool. False when the pool (or every
// pool) has no memory. `name`, when given, receives the pool's name (up to 64 characters with the
// terminator; empty for index -1).
bool GetPoolStatistics(uint32_t* used, uint32_t* size, char16_t* name, int32_t index);

// Releases a sub-pool of a block pool; its live blocks are reported first as leaks.
void ReleaseSubPool(int32_t poolId);

// For callers that cannot report failure (plain operator new, standard containers): logs the size
// that could not be served and ends the process.
[[noreturn]] void OutOfMemory(size_t size);

// Prints a diagnostic dump of a pool (see Pool::Dump for the types); index -1 dumps every pool.
void DumpPools(int32_t index, int32_t type, uint32_t minimumSize = 0);

// Keeps a pool id pushed on the calling thread for a scope.
class ScopedPool
{
public:
    explicit ScopedPool(int32_t poolId) : m_poolId(poolId) { PushPool(poolId); }
    ~ScopedPool() { PopPool(m_poolId); }
    ScopedPool(const ScopedPool&) = delete;
    ScopedPool& operator=(const ScopedPool&) = delete;

private:
    int32_t m_poolId;
};
}
