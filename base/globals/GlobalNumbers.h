#pragma once
// Numeric constants shared across subsystems. Those computed from other constants are computed
// in one place (GlobalNumbers.cpp) from the values they derive from, so the derived value can
// never drift from its source.

#include "base/math/MathConstants.h"

#include <cstdint>
#include <limits>

namespace Globals
{
// The unbounded limit: an empty bounding box has its minimum corner here and its maximum at
// minus this.
inline constexpr float UnboundedLimit = std::numeric_limits<float>::infinity();

// World map: the base constant and the travel constant derived from it (36.0 times 0.95).
inline constexpr float WorldMapBase = 36.0f;
extern const float WorldMapTravel;

// Renderer core: level-of-detail distance factor, the square root of 3.5525.
extern const float LodDistanceFactor;

// Party-picker game mode: the colour (120, 100, 50) on a 0 to 1 scale, red, green, blue.
inline constexpr float PartyPickerColour[3] = {120.0f / 255.0f, 100.0f / 255.0f, 50.0f / 255.0f};

// Scene graph: the first value of a four-float vector that the scene code recomputes later.
inline constexpr float SceneVectorInitial[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// Game client: a constant 1 copied into its state.
inline constexpr int32_t GameClientOne = 1;

// Math: the unit axes and the unit scale of the transform builders.
inline constexpr float UnitAxisX[3] = {1.0f, 0.0f, 0.0f};
inline constexpr float UnitAxisY[3] = {0.0f, 1.0f, 0.0f};
inline constexpr float UnitAxisZ[3] = {0.0f, 0.0f, 1.0f};
inline constexpr float UnitScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Game objects: the rotation global is built from these Euler angles, in degrees, converted with
// the math library's factor.
inline constexpr float GameObjectRotationDegrees[3] = {-180.0f, 0.0f, -90.0f};
inline constexpr float DegreesToRadians = Math::RadiansPerDegree;
}
