#pragma once
// The detail and distance tests that creatures, objects and path agents ask of the game modes:
// how finely a model is drawn, what a creature may afford at that detail, whether it is near the
// listener or far from the camera, and the size limit that the graphics detail option sets. The
// screen and camera-distance tests themselves are in OnScreenTests.h.
//
// Update thread only.

#include <cstdint>

class CCObject;
class PathAgent;

namespace Math
{
class Vector3f;
}

namespace DetailTests
{
// Size classes of the appearance rows whose animation a coarse model may skip.
inline constexpr uint32_t MediumSizeClassHash = 0x0D0ED12Au;
inline constexpr uint32_t SmallSizeClassHash = 0xCE0A5368u;

// The level of detail the object's model reports, 0 (finest) without a model.
int32_t GetModelDetailLevel(const CCObject& object);
// True without an object, or when its model is drawn at level 2 or finer.
bool IsModelDetailed(const CCObject* object);
bool IsModelDetailLevelBelow3(const CCObject& object);
// The creature's update priority from a base: one lower when it is dead, two higher at the finest
// level and one higher at level 2; within 0 to 4.
int32_t GetDetailPriority(CCObject& creature, int32_t base);
// An effect whose flag word is 1 is left out on a model coarser than level 2.
bool EffectAllowedAtDetail(uint32_t effectFlags, const CCObject& object);
// A medium or small creature drawn at the coarsest level skips its animation, except in a
// conversation or a cutscene, where it is watched closely.
bool IsAnimationAllowedAtDetail(const CCObject& creature, uint32_t sizeClassHash);
// The same for a model's level and a game mode.
bool IsAnimationAllowedAtDetail(uint32_t sizeClassHash, int32_t detailLevel, int32_t gameMode);
// Active, (a creature) present, and within 50 units of the listener point of the player's area
// layout.
bool IsNearAreaListener(CCObject& creature);
// Active, (a creature) present, and within 50 units of the point.
bool IsNearListener(CCObject& creature, const Math::Vector3f& listener);
// A coarse agent more than 29 units (in the ground plane) from the explore camera's focus.
bool IsAgentFarFromCamera(const PathAgent& agent);
// The list limit of the "GraphicsDetailLevel" option: 5, 10, 15 or 20 for 0 to 3, 0 otherwise.
int32_t GetOptionLimit(int32_t detailOption);
// The live option's limit; 0 without the options.
int32_t GetOptionLimit();
// The live "GraphicsDetailLevel" option, -1 without the options.
int32_t GetGraphicsDetailOption();
}
