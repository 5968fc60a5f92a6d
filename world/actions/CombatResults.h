#pragma once
// What the combat scripts report back to the combat code: the result of each of a creature's two
// attack slots, the result of its current ability, and the impact effects of its recent attacks,
// which the damage step asks for by effect id once the hit lands.
//
// Update thread only.

#include "base/math/Vector4f.h"
#include "base/objects/ObjectId.h"
#include "world/actions/CGameEffect.h"

#include <cstdint>
#include <deque>
#include <memory>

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

// The impact effects in arrival order. Only the last few attacks can still land, so the store
// keeps five and drops the oldest for a sixth.
class StoredImpactEffects
{
public:
    static constexpr size_t Capacity = 5;

    void Store(std::unique_ptr<CGameEffect> effect)
    {
        if (!effect)
            return;
        if (m_effects.size() == Capacity)
            m_effects.pop_front();
        m_effects.push_back(std::move(effect));
    }
    // The stored effect with the id; null when none.
    const CGameEffect* Find(int32_t effectId) const
    {
        for (const auto& effect : m_effects)
        {
            if (effect->GetId() == effectId)
                return effect.get();
        }
        return nullptr;
    }
    size_t Count() const { return m_effects.size(); }

private:
    std::deque<std::unique_ptr<CGameEffect>> m_effects;
};
