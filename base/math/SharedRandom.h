#pragma once
// The one linear congruential generator that particles, spawn volumes, the graphics structures and
// the game modes draw small random numbers from (the runtime's step: x * 214013 + 2531011, bits 16
// to 30). The state is process-wide, 0 when the program starts, and never re-seeded by the game.
// Emitters draw from worker threads while others draw too: each draw advances the state with one
// compare-and-swap, so no step is lost or torn; which thread gets which value is not ordered.
// Tests put it back to a known state with SeedRandom.

#include <cstdint>

namespace GraphicsStructures
{
// The next raw value, 0 to 32767.
int32_t RandomRaw();
// r / 32767: [0, 1].
float RandomUnit();
// r * 2 / 32767 - 1: [-1, 1].
float RandomSigned();
// A number in [0, n); 0 when n is not above 0 (the state still advances).
int32_t RandomInt(int32_t n);
void SeedRandom(uint32_t state);
uint32_t GetRandomState();
}
