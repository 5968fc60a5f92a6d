/*
 * Seed and Next share one thread-local state, which Step advances in place.
 */
#include "base/math/CrtRandom.h"

namespace YDBase
{
namespace
{
thread_local uint32_t t_state = 1;
}

void CrtRandom::Seed(uint32_t seed)
{
    t_state = seed;
}

int CrtRandom::Next()
{
    return Step(t_state);
}
}
