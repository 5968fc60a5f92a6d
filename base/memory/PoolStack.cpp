// The calling thread's stack of pool ids. It is plain thread-local data with no constructor, so
// it exists, empty, for every thread from its first instruction (static initialisers and threads
// the engine did not create included) and needs no lock.
#include "base/memory/Allocation.h"

namespace YDPrivate
{
namespace
{
constexpr uint32_t PoolStackDepth = 32;

struct PoolStack
{
    int32_t ids[PoolStackDepth];
    uint32_t count;
};
thread_local PoolStack t_poolStack;
}

void PushPool(int32_t poolId)
{
    // A push beyond the depth is dropped, so the matching pop removes an older entry: callers
    // nest far less deeply than this.
    if (poolId == PoolIdNone || t_poolStack.count == PoolStackDepth)
        return;
    t_poolStack.ids[t_poolStack.count++] = poolId;
}

void PopPool(int32_t poolId)
{
    if (poolId == PoolIdNone || t_poolStack.count == 0)
        return;
    --t_poolStack.count;
}

int32_t GetCurrentPoolId()
{
    return t_poolStack.count ? t_poolStack.ids[t_poolStack.count - 1] : PoolIdMain;
}
}
