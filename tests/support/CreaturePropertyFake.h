#pragma once
// A creature property held in plain fields, for tests that want a value in a slot without the
// rules tables behind the real kinds: its total is base plus modifier and its current value is
// kept between 0 and the total, as a pool keeps it. Sets own their properties, so a test places
// one with PlaceProperty, which hands the set (or the shared array) a new one and returns it.

#include "world/objects/creature/CreaturePropertySet.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace QmTest
{
struct CreaturePropertyFake : CreatureProperty
{
    CreaturePropertyFake(int32_t kindId, float base, float current = 0.0f, float modifier = 0.0f)
        : kind(kindId), base(base), modifier(modifier), current(current)
    {
    }
    int32_t GetKind() const override { return kind; }
    CreatureProperty* Clone(CreaturePropertySet*) const override { return new CreaturePropertyFake(*this); }
    float GetTotal() const override { return base + modifier; }
    uint32_t GetGffStructType() const override { return 0; }
    void SetBase(float value) override { base = value; }
    float GetBase() const override { return base; }
    float GetModifier() const override { return modifier; }
    void AddModifier(float delta) override { modifier += delta; }
    void SetModifier(float value) override { modifier = value; }
    float GetCurrent() const override { return current; }
    void AddCurrent(float delta) override { SetCurrent(current + delta); }
    void SetCurrent(float value) override { current = std::clamp(value, minimum, std::max(minimum, GetTotal())); }
    void SetMinimum(float value) override { minimum = value; }
    void SetRegenParameter(int32_t index, int32_t value) override
    {
        if (index == RegenerationDisabled)
            regenerationDisabled = value != 0;
    }

    int32_t kind;
    float base;
    float modifier;
    float current;
    float minimum = 0.0f;
    bool regenerationDisabled = false;
};

// Puts a new property into slot `index` of the array (growing it, deleting what was there) and
// returns it; the array's owner deletes it.
template <class Property = CreaturePropertyFake, class... Args>
Property& PlaceProperty(std::vector<CreatureProperty*>& array, size_t index, Args&&... args)
{
    if (array.size() <= index)
        array.resize(index + 1, nullptr);
    delete array[index];
    auto* property = new Property(std::forward<Args>(args)...);
    array[index] = property;
    return *property;
}

// By id, into the set's own, second or the shared array.
template <class Property = CreaturePropertyFake, class... Args>
Property& PlaceProperty(CreaturePropertySet& set, int32_t id, Args&&... args)
{
    if (id >= CreaturePropertySet::SharedRangeStart)
        return PlaceProperty<Property>(CreaturePropertySet::GetSharedProperties(),
                                       static_cast<size_t>(id - CreaturePropertySet::SharedRangeStart),
                                       std::forward<Args>(args)...);
    if (id >= CreaturePropertySet::SecondRangeStart)
        return PlaceProperty<Property>(set.GetSecondProperties(),
                                       static_cast<size_t>(id - CreaturePropertySet::SecondRangeStart),
                                       std::forward<Args>(args)...);
    return PlaceProperty<Property>(set.GetOwnProperties(), static_cast<size_t>(id), std::forward<Args>(args)...);
}

// Deletes the array's properties (the shared array outlives a test's sets otherwise).
inline void ClearProperties(std::vector<CreatureProperty*>& array)
{
    for (CreatureProperty* property : array)
        delete property;
    array.clear();
}
}
