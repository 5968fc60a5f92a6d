#pragma once
// A creature property held in plain fields: its total is base plus modifier and its current value
// is kept between 0 and the total, as the stats' own properties keep it.

#include "world/objects/creature/CreaturePropertySet.h"

#include <algorithm>
#include <cstdint>

namespace QmTest
{
struct CreaturePropertyFake final : CreatureProperty
{
    CreaturePropertyFake(int32_t kindId, float base, float current = 0.0f, float modifier = 0.0f)
        : kind{kindId}, base(base), modifier(modifier), current(current)
    {
    }
    const CreaturePropertyKind* GetKind() const override { return &kind; }
    float GetTotal() const override { return base + modifier; }
    void SetBase(float value) override { base = value; }
    float GetBase() const override { return base; }
    float GetModifier() const override { return modifier; }
    float GetCurrent() const override { return current; }
    void SetCurrent(float value) override { current = std::clamp(value, 0.0f, GetTotal()); }
    float GetDefaultValue() const override { return defaultValue; }
    float GetMaximum() const override { return maximum; }

    CreaturePropertyKind kind;
    float base;
    float modifier;
    float current;
    float defaultValue = 0.0f;
    float maximum = 1000.0f;
};
}
