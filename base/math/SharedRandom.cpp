#include "base/math/SharedRandom.h"

#include "base/math/CrtRandom.h"

namespace GraphicsStructures
{
namespace
{
uint32_t& State()
{
    static uint32_t state = 1;
    return state;
}
}

int32_t RandomInt(int32_t n)
{
    const int32_t value = YDBase::CrtRandom::Step(State());
    return n > 0 ? value % n : 0;
}

void SeedRandom(uint32_t state)
{
    State() = state;
}
}
