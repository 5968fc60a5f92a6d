#pragma once
// A microsecond clock for the world timer that never moves: the world time changes only when a test
// sets it, so what a test reads back is exactly what it set or restored.

#include <cstdint>

namespace QmTest
{
inline int64_t FrozenWorldClock(void*)
{
    return 1000000;
}
}
