#include "base/memory/PoolStack.h"

namespace YDPrivate
{
thread_local constinit PoolStack t_poolStack{};

void PushPool(int32_t poolId)
{
    // A push beyond the depth is dropped, so the matching pop removes an older entry: callers
    // nest far less deeply than this.
    if (poolId == PoolIdNone || t_poolStack.count == PoolStack::Depth)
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
    return CurrentPoolId();
}
}
