#pragma once
// The small linear congruential generators that particles, spawn volumes, the graphics structures
// and the game modes draw random numbers from (the runtime's step: x * 214013 + 2531011, bits 16
// to 30). Each generator has its own state, 0 when the program starts, never re-seeded by the game.
// Emitters draw from worker threads while others draw too: each draw advances the state with one
// compare-and-swap, so no step is lost or torn; which thread gets which value is not ordered.
// Tests put a generator back to a known state with Seed (SeedRandom for the shared one).

#include <atomic>
#include <cstdint>

namespace GraphicsStructures
{
class RandomGenerator
{
public:
    constexpr RandomGenerator() = default;
    RandomGenerator(const RandomGenerator&) = delete;
    RandomGenerator& operator=(const RandomGenerator&) = delete;

    // The next raw value, 0 to 32767.
    int32_t Raw();
    // r / 32767: [0, 1].
    float Unit() { return static_cast<float>(Raw()) / 32767.0f; }
    // r * 2 / 32767 - 1: [-1, 1].
    float Signed() { return static_cast<float>(Raw()) * 2.0f / 32767.0f - 1.0f; }
    // A number in [0, n); 0 when n is not above 0 (the state still advances).
    int32_t Int(int32_t n)
    {
        const int32_t value = Raw();
        return n > 0 ? value % n : 0;
    }
    void Seed(uint32_t state) { m_state.store(state, std::memory_order_relaxed); }
    uint32_t GetState() const { return m_state.load(std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> m_state{0};
};

// The process-wide particle generator that spawn placement, spawn volumes and splats share.
RandomGenerator& SharedRandom();

// The shared generator's draws.
int32_t RandomRaw();
float RandomUnit();
float RandomSigned();
int32_t RandomInt(int32_t n);
void SeedRandom(uint32_t state);
uint32_t GetRandomState();
}
