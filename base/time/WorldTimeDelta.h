#pragma once
// WorldTimeDelta: the world time at an owner's previous step (day and millisecond) and the game
// milliseconds elapsed between its last two steps. Areas, the module and placed objects each keep
// one and update it once per step of their own, so that what they time (effect durations) follows
// the world clock: paused while the game is, scaled as it is.

#include <cstdint>

namespace YD
{
class WorldTimer;
}

struct WorldTimeDelta
{
    uint32_t day = 0;
    uint32_t millisecond = 0;
    uint32_t elapsed = 0;

    // Reads the world time. The first update (no time stored: day and millisecond 0) only stores
    // it and leaves elapsed at 0; later ones store the time since the stored one (whole days
    // included, at most 2^32 - 1), or 0 when now is earlier (the clock was set back), then store now.
    void Update(const YD::WorldTimer& timer);
    // The same with "now" given.
    void Update(int32_t nowDay, int32_t nowMs, const YD::WorldTimer& timer);
    bool HasTime() const { return day != 0 || millisecond != 0; }
};
