#pragma once
// The calling thread's stack of pool ids, seen by the allocator's hot path without a call. It is
// plain thread-local data with no constructor, so it exists, empty, for every thread from its
// first instruction (static initialisers and threads the engine did not create included) and
// needs no lock.

#include "base/memory/Allocation.h"

#include <cstdint>

namespace YDPrivate
{
struct PoolStack
{
    static constexpr uint32_t Depth = 32;
    int32_t ids[Depth];
    uint32_t count;
};
extern thread_local constinit PoolStack t_poolStack;

// The id on top of the calling thread's stack; the Main Pool when the stack is empty.
inline int32_t CurrentPoolId()
{
    const PoolStack& stack = t_poolStack;
    return stack.count ? stack.ids[stack.count - 1] : PoolIdMain;
}
}
