/*
 * Copies one effect's ability, timing and hostility into attributes that the constructor declares
 * by name, with the timing kept apart so that it can be refreshed alone.
 */
#include "world/objects/EffectGUIInfo.h"

EffectGUIInfo::EffectGUIInfo()
{
    DeclareAttribute(u"AbilityID", m_abilityId);
    DeclareAttribute(u"RemainingPercent", m_remainingPercent);
    DeclareAttribute(u"RemainingTime", m_remainingTime);
    DeclareAttribute(u"IsConsideredHostile", m_isConsideredHostile);
}

EffectGUIInfo::~EffectGUIInfo() = default;

void EffectGUIInfo::Fill(uint32_t abilityId, int32_t duration, int32_t elapsed, bool hostile)
{
    m_abilityId.SetValue(abilityId);
    FillTiming(duration, elapsed);
    m_isConsideredHostile.SetValue(hostile);
}

void EffectGUIInfo::FillTiming(int32_t duration, int32_t elapsed)
{
    const int32_t remaining = duration - elapsed;
    m_remainingTime.SetValue(remaining);
    // A duration of 8000 with 2000 elapsed stores 0.75, a fraction of 1.
    m_remainingPercent.SetValue(duration != 0 ? static_cast<float>(remaining) / static_cast<float>(duration) : 0.0f);
}
