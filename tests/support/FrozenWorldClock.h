#pragma once
// Microsecond clocks that never move: the world time changes only when a test sets it, so what a
// test reads back is exactly what it set or restored; and a master's time budget is never spent, so
// how many due events one step runs does not depend on how busy the machine is.

#include <cstdint>

namespace QmTest
{
inline int64_t FrozenWorldClock(void*)
{
    return 1000000;
}

inline uint64_t FrozenBudgetClock(void*)
{
    return 1000000;
}
}
