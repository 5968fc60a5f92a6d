#pragma once
// The one linear congruential generator that the graphics structures and the game modes draw
// small random numbers from (the runtime's step: x * 214013 + 2531011, bits 16 to 30). It is
// process-wide and not locked: only the update thread draws from it. Tests put it back to a known
// state with SeedRandom.

#include <cstdint>

namespace GraphicsStructures
{
// A number in [0, n); 0 when n is not above 0.
int32_t RandomInt(int32_t n);
void SeedRandom(uint32_t state);
}
