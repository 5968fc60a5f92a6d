#pragma once
// What the combat scripts report back to the combat code: the result of each of a creature's two
// attack slots and the result of its current ability. The impact effects of its recent attacks
// are kept by its combat state (CombatState::AddAttackResult).
//
// Update thread only.

#include "base/math/Vector4f.h"
#include "base/objects/ObjectId.h"

#include <cstdint>

struct AttackResult
{
    int32_t result = 0;
    ObjectId targetId = InvalidObjectId;
    int32_t impactEffectId = 0;
};

struct AbilityResult
{
    int32_t abilityId = 0;
    ObjectId targetId = InvalidObjectId;
    int32_t result = 0;
    Math::Vector4f targetPosition{0.0f, 0.0f, 0.0f, 0.0f};
    ObjectId secondObjectId = InvalidObjectId;
    int32_t extra = 0;
};
