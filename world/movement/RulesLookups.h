#pragma once
// Small lookups into the rules tables that game objects, creatures, commands, animation and
// movement share: single cells of the animation table (0) and of tables 102 and 103, and a
// placement computed from four cells of any table. Each answers its default when the table or the
// cell is missing. They read through ItemRules, so tests install tables of their own.
//
// Update thread only.

#include "base/math/Vector3f.h"

#include <cstdint>

struct AnimationEvent;

namespace RulesLookups
{
// The animation table, whose row ids are the ids models play animations by.
inline constexpr int32_t AnimationTable = 0;

// False for row 0; else whether the row's flags cell has any bit of the mask.
bool HasTable0Flags(int32_t row, int32_t mask);
// The row's byte cell; 0 for row 0 or a missing cell.
uint8_t GetTable0Byte(int32_t row);
// The fallback animation of an animation (0 when none).
int32_t GetTable0ValueA(int32_t row);
int32_t GetTable0ValueB(int32_t row);
// The animation's state: 1 for one that takes the whole body; -1 when missing.
int32_t GetTable0ValueC(int32_t row);
// The cell of table 102 (103 with `secondTable`), in the alternate column when asked; a missing or
// zero cell answers 250, and 0 without the table.
int32_t GetTable102Value(int32_t row, bool secondTable, bool alternateColumn);

// Where an offset placement puts a thing: `gate` must be above 0 for the row to place anything.
struct OffsetPlacement
{
    float gate = 0.0f;
    float angleB = 0.0f;
    float angleC = 0.0f;
    float distance = 0.0f;
};
bool ReadOffsetPlacement(int32_t table, int32_t row, OffsetPlacement& out);
// The placed position lies `distance` along the facing turned by -C about the vertical; the
// placed facing is the facing turned by 180 - B. False (outputs unchanged) when the row places
// nothing.
bool ComputeOffsetPlacement(int32_t table, int32_t row, const Math::Vector3f& position, const Math::Vector3f& facing,
                            Math::Vector3f& placedPosition, Math::Vector3f& placedFacing);

// Whether the row names of the animation table hold the row (the names are not built for it).
bool HasRowName(int32_t row);
// The animation id that the name an animation event carries stands for; 0 when unknown.
uint32_t GetEventAnimationId(const AnimationEvent& event);
}
