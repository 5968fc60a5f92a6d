/*
 * Combines the slots into one weight and passes it to the owner after each accepted SetSlot,
 * through StartLayer until that succeeds and through SetLayerWeight from then on.
 */
#include "animation/AnimationLayerWeight.h"

#include "world/objects/IAnimatedModel.h"

#include <algorithm>
#include <cmath>

void AnimationLayerWeight::SetSlot(int32_t index, int32_t kind, float value, float time)
{
    if (index < 0)
        return;
    const auto slot = static_cast<size_t>(index);
    if (slot >= m_slots.size())
        m_slots.resize(slot + 1);
    m_slots[slot] = Slot{value, kind};
    Recompute(time);
}

// Levels 0.4 and 0.8 with a factor of 0.5 give 0.8 * 0.5 = 0.4; without a level slot the weight is
// 0.
float AnimationLayerWeight::ComputeWeight() const
{
    float level = 0.0f;
    float factor = 1.0f;
    for (const Slot& slot : m_slots)
    {
        if (slot.kind == KindLevel)
            level = std::max(level, slot.value);
        else if (slot.kind == KindFactor)
            factor *= slot.value > 0.0f ? slot.value : 0.0f;
    }
    const float weight = factor * level;
    // A NaN from a requester must not reach the model's blend.
    if (!(weight > 0.0f))
        return 0.0f;
    return std::min(weight, 1.0f);
}

void AnimationLayerWeight::Recompute(float time)
{
    if (!m_owner)
        return;
    const float weight = ComputeWeight();
    if (m_started)
    {
        m_owner->SetLayerWeight(m_animation, weight, time, {});
        return;
    }
    // A failed start leaves m_started false, so the next change tries again.
    m_started = m_owner->StartLayer(m_animation, 1.0f, 0.0f, 1.0f, weight, 0.0f, time);
}
