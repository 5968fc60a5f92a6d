#pragma once
// AbilityCooldown: the cooldown of one ability of a creature (with the tag of the item that grants
// it, empty for the creature's own), kept by the creature's AbilityCooldowns. An instance bound to
// it publishes its two attributes as its own, so the interface follows the cooldown without a
// copy; the entry knows every instance bound to it and unbinds them all before it goes, so no
// instance is left publishing attributes of a deleted entry.
//
// Update thread only.

#include "base/text/YDString.h"
#include "messages/smartdata/AttributeTypes.h"

#include <cstdint>
#include <vector>

class AbilityInstance;

class AbilityCooldown
{
public:
    AbilityCooldown() = default;
    AbilityCooldown(int32_t abilityId, const YDBase::YDString& source) : m_abilityId(abilityId), m_source(source) {}
    // Unbinds every instance still bound to the entry.
    ~AbilityCooldown();
    AbilityCooldown(const AbilityCooldown&) = delete;
    AbilityCooldown& operator=(const AbilityCooldown&) = delete;

    int32_t GetAbilityId() const { return m_abilityId; }
    const YDBase::YDString& GetSource() const { return m_source; }
    float GetDuration() const { return m_duration; }
    void SetDuration(float seconds) { m_duration = seconds; }

    // Seconds left.
    SmartData::FloatAttribute& RemainingTime() { return m_remainingTime; }
    // The share of the cooldown still to run, 0 to 1.
    SmartData::FloatAttribute& Fraction() { return m_fraction; }

    // Kept by AbilityInstance::BindCooldown only.
    void AddBinder(AbilityInstance* instance);
    void RemoveBinder(AbilityInstance* instance);
    size_t GetBinderCount() const { return m_binders.size(); }

private:
    int32_t m_abilityId = 0;
    YDBase::YDString m_source;
    float m_duration = 0.0f;
    SmartData::FloatAttribute m_remainingTime{0.0f};
    SmartData::FloatAttribute m_fraction{0.0f};
    std::vector<AbilityInstance*> m_binders;
};
