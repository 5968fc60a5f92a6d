#pragma once
// The rand() and srand() that the game's content was tuned with, reproduced bit for bit: a seed
// stored in a cutscene must keep giving the same shake, and the C library here has a different
// generator. Each thread has its own state, starting at 1 as the runtime's does.

#include <cstdint>

namespace YDBase
{
class CrtRandom
{
public:
    static constexpr int Max = 0x7FFF;

    // Sets the calling thread's state.
    static void Seed(uint32_t seed);
    // The next value of the calling thread's sequence, 0 to Max.
    static int Next();
    // One step of the same generator on a state of the caller's own.
    static int Step(uint32_t& state)
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFFu);
    }
};
}
