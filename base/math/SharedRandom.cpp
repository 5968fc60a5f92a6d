/*
 * Draws random numbers by stepping an atomic state. The free functions all forward to one
 * generator, so a draw or reseed by one caller shifts the sequence that the others see.
 */
#include "base/math/SharedRandom.h"

#include "base/math/CrtRandom.h"

namespace GraphicsStructures
{
int32_t RandomGenerator::Raw()
{
    uint32_t current = m_state.load(std::memory_order_relaxed);
    for (;;)
    {
        // Steps a private copy, so a lost exchange discards the draw and nothing is published.
        // From state 0 the first value is 38.
        uint32_t next = current;
        const int32_t value = YDBase::CrtRandom::Step(next);
        // On failure `current` holds the value another thread stored; step from that one.
        if (m_state.compare_exchange_weak(current, next, std::memory_order_relaxed))
            return value;
    }
}

RandomGenerator& SharedRandom()
{
    static RandomGenerator generator;
    return generator;
}

int32_t RandomRaw()
{
    return SharedRandom().Raw();
}

float RandomUnit()
{
    return SharedRandom().Unit();
}

float RandomSigned()
{
    return SharedRandom().Signed();
}

int32_t RandomInt(int32_t n)
{
    return SharedRandom().Int(n);
}

void SeedRandom(uint32_t state)
{
    SharedRandom().Seed(state);
}

uint32_t GetRandomState()
{
    return SharedRandom().GetState();
}
}
