#pragma once
// The C runtime's linear congruential step, which the float draws of both script machines follow
// with states of their own, so that a run of the program always sees the same sequence.

#include <cstdint>

namespace ScriptCommands
{
// Advances the state and gives the next draw, 0 to 32767.
inline int32_t NextRuntimeDraw(uint32_t& state)
{
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7FFFu);
}
}
