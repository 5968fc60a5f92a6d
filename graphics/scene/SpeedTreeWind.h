#pragma once
// The vegetation wind's oscillation record. A wind holds four: the first two drive its wind
// matrices, the last two its leaf angles. With s the wind strength of a record (0 to 1), the
// amplitude is the angle at no wind + (angle at full wind - angle at no wind) x s, and the phase
// advances by the speed, blended the same way, times the elapsed time; matrix i of n takes
// amplitude x sin(phase + i x 2 pi / n) degrees. A wind read from its resource writes the fields
// directly.

namespace GraphicsStructures
{
class CSpeedTreeWind
{
public:
    struct OscillationParams
    {
        // Degrees.
        float angleAtNoWind = 10.0f;
        float angleAtFullWind = 4.0f;
        // Radians of phase per unit of elapsed time.
        float speedAtNoWind = 0.01f;
        float speedAtFullWind = 0.3f;
    };
};
}
