#include "client/ILodRecycler.h"

const std::array<int32_t, ILodRecycler::LevelCount>& ILodRecycler::GetLodFallbackOrder(int32_t level)
{
    // Each row steps away from its level toward the richer data first, since a model shown too fine
    // only costs memory while one shown too coarse is seen.
    static constexpr std::array<std::array<int32_t, LevelCount>, LevelCount> rows = {{
        {0, 1, 2, 3},
        {1, 0, 2, 3},
        {2, 1, 0, 3},
        {3, 2, 1, 0},
    }};
    if (level < 0 || level >= LevelCount)
        level = 0;
    return rows[static_cast<size_t>(level)];
}
