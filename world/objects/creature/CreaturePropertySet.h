#pragma once
// CreaturePropertySet: a creature's properties by 32-bit id. Ids 0 to 999 index the creature's own
// array, 1000 to 1999 its second array, 2000 and above the one array that every creature shares.
// A slot may be empty; an id beyond its array, an empty slot and a negative id are all "missing",
// and a missing id of the first two ranges never falls through to the shared array.
//
// CreatureProperty is the base of the property kinds (attributes, simple, depletable and derived
// values); the kinds themselves live with the stats. The set does not own the properties.
//
// Update thread only; the shared array is filled once when the rules are loaded.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

class CreaturePropertySet;

// The description of a property kind, shared by every property of the kind: 1 attribute, 2 and 3
// depletable values, others derived.
struct CreaturePropertyKind
{
    int32_t id = 0;
};

class CreatureProperty
{
public:
    virtual ~CreatureProperty() = default;

    virtual const CreaturePropertyKind* GetKind() const = 0;
    // Base plus modifier, as the kind computes it.
    virtual float GetTotal() const = 0;
    // A property that changes its base marks the owning set dirty itself.
    virtual void SetBase(float value) = 0;
    virtual float GetBase() const = 0;
    virtual float GetModifier() const = 0;
    virtual float GetCurrent() const = 0;
    virtual void SetCurrent(float value) = 0;
    // The value a reset gives the property, and the most it can hold; the property kinds of the
    // stats say them.
    virtual float GetDefaultValue() const { return 0.0f; }
    virtual float GetMaximum() const { return std::numeric_limits<float>::max(); }

    // --- the flags that the creature's plot and immortal switches pass on (health) ---
    // 1.0 sets the limit that keeps the current value above its minimum, 0.0 clears it.
    virtual void SetLimitFlag(float /*value*/) {}
    virtual void SetFlag(int32_t /*index*/, bool /*value*/) {}
};

class CreaturePropertySet
{
public:
    static constexpr int32_t SecondRangeStart = 1000;
    static constexpr int32_t SharedRangeStart = 2000;

    // Missing ids read 0.
    float GetPropertyValue(int32_t id) const;
    float GetPropertyBaseValue(int32_t id) const;
    float GetPropertyCurrent(int32_t id) const;
    float GetPropertyModifier(int32_t id) const;
    // The kind of the property, or null when the id is missing.
    const CreaturePropertyKind* GetPropertyKind(int32_t id) const;
    // A missing id only marks the set dirty; an existing property marks it when its base changes.
    void SetPropertyBase(int32_t id, float value);
    // Marks the set dirty in every case, after the write when the property exists.
    void SetPropertyCurrent(int32_t id, float value);

    // The property of the id, or null.
    CreatureProperty* Find(int32_t id) const;

    std::vector<CreatureProperty*>& GetOwnProperties() { return m_own; }
    // Every own property's base and current value become its default, held to 0 .. its maximum.
    void ResetOwnProperties();
    std::vector<CreatureProperty*>& GetSecondProperties() { return m_second; }
    static std::vector<CreatureProperty*>& GetSharedProperties();

    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }

private:
    std::vector<CreatureProperty*> m_own;
    std::vector<CreatureProperty*> m_second;
    bool m_dirty = false;
};
