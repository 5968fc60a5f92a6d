#pragma once
// EffectGUIInfo: the effects of one ability on a creature, as the interface shows them. The
// creature keeps one per distinct ability id among its effects, filled from the first effect of
// that ability.
//
// Update thread only.

#include "messages/smartdata/AttributeTypes.h"

#include <cstdint>

class EffectGUIInfo final : public SmartData::SmartObject
{
public:
    EffectGUIInfo();
    ~EffectGUIInfo() override;

    uint32_t GetAbilityId() const { return m_abilityId.Value(); }
    // Takes the ability, the timing and the hostility of one effect. An effect without a duration
    // shows 0 percent left; its remaining time then runs negative with the elapsed time.
    void Fill(uint32_t abilityId, int32_t duration, int32_t elapsed, bool hostile);
    // Only the timing, for the refresh between rebuilds.
    void FillTiming(int32_t duration, int32_t elapsed);

    SmartData::UIntAttribute& AbilityId() { return m_abilityId; }
    SmartData::FloatAttribute& RemainingPercent() { return m_remainingPercent; }
    SmartData::IntAttribute& RemainingTime() { return m_remainingTime; }
    SmartData::BoolAttribute& IsConsideredHostile() { return m_isConsideredHostile; }

private:
    SmartData::UIntAttribute m_abilityId{0u};
    SmartData::FloatAttribute m_remainingPercent{0.0f};
    SmartData::IntAttribute m_remainingTime{0};
    SmartData::BoolAttribute m_isConsideredHostile{false};
};
