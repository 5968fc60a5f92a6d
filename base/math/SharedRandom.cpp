#include "base/math/SharedRandom.h"

#include "base/math/CrtRandom.h"

#include <atomic>

namespace GraphicsStructures
{
namespace
{
std::atomic<uint32_t> g_state{0};
}

int32_t RandomRaw()
{
    uint32_t current = g_state.load(std::memory_order_relaxed);
    for (;;)
    {
        uint32_t next = current;
        const int32_t value = YDBase::CrtRandom::Step(next);
        // On failure `current` holds the value another thread stored; step from that one.
        if (g_state.compare_exchange_weak(current, next, std::memory_order_relaxed))
            return value;
    }
}

float RandomUnit()
{
    return static_cast<float>(RandomRaw()) / 32767.0f;
}

float RandomSigned()
{
    return static_cast<float>(RandomRaw()) * 2.0f / 32767.0f - 1.0f;
}

int32_t RandomInt(int32_t n)
{
    const int32_t value = RandomRaw();
    return n > 0 ? value % n : 0;
}

void SeedRandom(uint32_t state)
{
    g_state.store(state, std::memory_order_relaxed);
}

uint32_t GetRandomState()
{
    return g_state.load(std::memory_order_relaxed);
}
}
