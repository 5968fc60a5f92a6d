#pragma once
// Fader: an eased fade of a level between 0 and 1 over a duration. Rooms and exterior chunks fade
// their opacity with it, and the game-mode controller fades the scene. The step eases in and out,
// s = (sin(pi * fraction - pi / 2) + 1) / 2, so a fade starts and ends slowly. `saved` is a level
// that an owner keeps beside the fade (the scene fade's level before a conversation); the step
// leaves it alone.

#include "base/math/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace Math
{
struct Fader
{
    float start = 1.0f;
    float target = 1.0f;
    float duration = 0.0f;
    float current = 1.0f;
    float saved = 0.0f;
    float elapsed = 0.0f;
    float fraction = 0.0f;
    bool active = false;

    // Fades from the current level to the target; a duration of zero or less jumps there at once.
    void Start(float to, float seconds)
    {
        start = current;
        target = to;
        duration = seconds;
        elapsed = 0.0f;
        fraction = 0.0f;
        active = seconds > 0.0f;
        if (!active)
            current = to;
    }

    // Puts the level at once, with no fade under way.
    void Set(float level)
    {
        start = current;
        target = level;
        duration = 0.0f;
        elapsed = 0.0f;
        active = false;
        current = level;
    }

    void Advance(float seconds)
    {
        if (!(duration > 0.0f) || elapsed >= duration)
            return;
        elapsed = std::min(elapsed + seconds, duration);
        fraction = elapsed / duration;
        if (fraction >= 1.0f)
        {
            fraction = 1.0f;
            active = false;
        }
        const float ease = (std::sin(fraction * Pi - Pi / 2.0f) + 1.0f) / 2.0f;
        current = start + ease * (target - start);
    }
};
}
