#pragma once
// A creature property: one number the rules work with (an attribute, health, mana or stamina, the
// class, a resistance, a bonus), of one of four kinds:
//   attribute (1)  base, modifier, derived bonus, range;
//   simple (2)     base, derived bonus, range;
//   depletable (3) as an attribute, plus a current value that never stays above the total, its
//                  minimum, and the ids of the properties whose totals it regenerates by;
//   derived (4)    only a derived value and the range.
// The derived bonus is one of the functions of DerivedFunctionTable over the owning set's other
// properties; properties that belong to no set (the templates of rules table 98 and the shared
// ones of table 270) have none.
//
// Each property remembers what it held at the last CommitChanges, so that a save writes only the
// properties that differ from their template.
//
// Update thread only.

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

class CreaturePropertySet;
struct CreaturePropertyMirror;
class GFF4Struct;

namespace YDBase
{
class YDString;
}

// The kind numbers and the rules tables' keywords for them.
struct CreaturePropertyKind
{
    static constexpr int32_t Attribute = 1;
    static constexpr int32_t Simple = 2;
    static constexpr int32_t Depletable = 3;
    static constexpr int32_t Derived = 4;

    // "ATTRIBUTE", "SIMPLE", "DEPLETABLE", "DERIVED" in any case; anything else is simple.
    static int32_t FromKeyword(const YDBase::YDString& keyword);
};

// min(upper, max(value, lower)): a range whose lower bound exceeds its upper one gives the upper.
// Inline because every read of a stored total ends in it.
inline float ClampToRange(float value, float upper, float lower)
{
    const float raised = value < lower ? lower : value;
    return raised < upper ? raised : upper;
}

class CreatureProperty
{
public:
    static constexpr size_t NameCapacity = 20;
    // The rules tables of the templates and of the second and shared arrays.
    static constexpr int32_t TemplateTable = 98;
    static constexpr int32_t SecondTable = 269;
    static constexpr int32_t SharedTable = 270;
    // The save structs of the kinds that save themselves ("SMPL", "ATTR", "DPLT") and their fields.
    static const uint32_t SimpleStructType;
    static const uint32_t AttributeStructType;
    static const uint32_t DepletableStructType;
    static constexpr uint32_t IndexField = 16353;
    static constexpr uint32_t BaseField = 16300;
    static constexpr uint32_t ModifierField = 16301;
    static constexpr uint32_t CurrentField = 16302;
    static constexpr uint32_t CombatRegenerationField = 16303;
    static constexpr uint32_t NonCombatRegenerationField = 16304;
    // What SetRegenParameter sets.
    static constexpr int32_t NonCombatRegeneration = 0;
    static constexpr int32_t CombatRegeneration = 1;
    static constexpr int32_t RegenerationDisabled = 2;

    virtual ~CreatureProperty() = default;

    virtual int32_t GetKind() const = 0;
    // A copy of every field, bound to `owner` (null: to the copied property's owner).
    virtual CreatureProperty* Clone(CreaturePropertySet* owner) const = 0;
    virtual float GetTotal() const = 0;
    // GetTotal without the call where the total is the stored base and modifier in range: rules
    // ask for totals many times a frame, and most rows of the rules tables derive nothing.
    float ReadTotal() const { return m_totalIsStored ? m_storedTotal : GetTotal(); }
    // What a set's mirror holds for this property: the stored total, or NaN where a read has to
    // call GetTotal (a stored total that is itself NaN included, so that NaN alone means "call").
    float MirroredTotal() const
    {
        return m_totalIsStored && m_storedTotal == m_storedTotal ? m_storedTotal : MirrorCallMarker;
    }
    static constexpr float MirrorCallMarker = std::numeric_limits<float>::quiet_NaN();
    // Binds the property to slot `index` of a set's mirror, which it keeps current from then on,
    // and writes its value there. The set and its mirrors do the binding.
    void MirrorAt(CreaturePropertyMirror* mirror, uint32_t index)
    {
        m_mirror.mirror = mirror;
        m_mirror.index = index;
        PublishTotal();
    }
    virtual void SetBase(float) {}
    virtual float GetBase() const { return 0.0f; }
    virtual float GetModifier() const { return 0.0f; }
    virtual void AddModifier(float) {}
    virtual void SetModifier(float) {}
    // -1 for the kinds without a current value.
    virtual float GetCurrent() const { return -1.0f; }
    virtual void AddCurrent(float) {}
    virtual void SetCurrent(float) {}
    virtual void SetMinimum(float) {}
    // 0 out of combat, 1 in combat.
    virtual void Regenerate(int32_t) {}
    virtual void SetRegenParameter(int32_t, int32_t) {}
    // 0 for a kind that does not save itself.
    virtual uint32_t GetGffStructType() const = 0;
    virtual bool IsChanged() const { return m_lower != m_committedLower || m_upper != m_committedUpper; }
    virtual void SaveToGff(GFF4Struct&) const {}
    virtual void LoadFromGff(const GFF4Struct&) {}
    virtual void CommitChanges()
    {
        m_committedLower = m_lower;
        m_committedUpper = m_upper;
    }

    // The name from the rules table, at most NameCapacity characters.
    std::u16string_view GetName() const { return {m_name, m_nameLength}; }
    float GetLower() const { return m_lower; }
    float GetUpper() const { return m_upper; }
    void SetRange(float lower, float upper)
    {
        m_lower = lower;
        m_upper = upper;
        RefreshStoredTotal();
    }

    // The property of the keyword's kind, empty, with the name cut to NameCapacity characters,
    // appended to `array` (which owns it from then on).
    static CreatureProperty* Create(const YDBase::YDString& type, const YDBase::YDString& name,
                                    std::vector<CreatureProperty*>& array, CreaturePropertySet* owner,
                                    int32_t derivedIndex);
    // One property per row of rules table 98, then the rows' regeneration ids; nothing without
    // the table.
    static void LoadPropertyTable(std::vector<CreatureProperty*>& templates);
    // Appends one property per row of the table ("type", "stat", "enginelink", "min", "max");
    // false without the table.
    static bool LoadRows(int32_t table, std::vector<CreatureProperty*>& array, CreaturePropertySet* owner);
    // "max" becomes the upper bound and "min" the lower one. A cell that cannot be read leaves
    // that side unbounded; `reported` keeps the table to one log line.
    void ReadRangeFromTable(int32_t table, int32_t row, bool& reported);

protected:
    CreatureProperty() = default;
    CreatureProperty(const CreatureProperty&) = default;
    CreatureProperty& operator=(const CreatureProperty&) = default;

    // The simple and attribute kinds keep their base and modifier here, beside the range, and
    // every write goes through StoreBase, StoreModifier or SetRange, which keep the stored total
    // ClampToRange((base + 0) + modifier). A kind that marks its total stored promises that this is
    // exactly its GetTotal (SetTotalIsStored); base and modifier stay 0 in a kind without them.
    float StoredBase() const { return m_base; }
    float StoredModifier() const { return m_modifier; }
    void StoreBase(float value)
    {
        m_base = value;
        RefreshStoredTotal();
    }
    void StoreModifier(float value)
    {
        m_modifier = value;
        RefreshStoredTotal();
    }
    void SetTotalIsStored(bool stored)
    {
        m_totalIsStored = stored;
        PublishTotal();
    }

private:
    // The mirror slot a property keeps current. A copy (a clone) starts unbound: the clone's set
    // binds it when it mirrors its array.
    struct MirrorLink
    {
        MirrorLink() = default;
        MirrorLink(const MirrorLink&) noexcept {}
        MirrorLink& operator=(const MirrorLink&) noexcept { return *this; }
        CreaturePropertyMirror* mirror = nullptr;
        uint32_t index = 0;
    };

    void SetName(const YDBase::YDString& name);
    void RefreshStoredTotal()
    {
        m_storedTotal = ClampToRange((m_base + 0.0f) + m_modifier, m_upper, m_lower);
        PublishTotal();
    }
    void PublishTotal()
    {
        if (m_mirror.mirror)
            PublishToMirror();
    }
    void PublishToMirror();

    // First, so that a read by id finds both in the object's first cache line.
    float m_storedTotal = 0.0f;
    bool m_totalIsStored = false;
    char16_t m_name[NameCapacity] = {};
    uint8_t m_nameLength = 0;
    float m_lower = 0.0f;
    float m_committedLower = 0.0f;
    float m_upper = 0.0f;
    float m_committedUpper = 0.0f;
    float m_base = 0.0f;
    float m_modifier = 0.0f;
    MirrorLink m_mirror;
};

// The functions a property's derived bonus comes from, by the "enginelink" of its row. An entry
// that reads the property's own total gets 0 for that inner read.
class DerivedFunctionality
{
public:
    static constexpr int32_t FunctionCount = 12;
    using Function = float (*)(const CreaturePropertySet& owner);

    // 0 without an owner, for an index outside the table, an empty entry, or while the function
    // already runs for this property.
    float Compute() const;

    int32_t GetDerivedIndex() const { return m_derivedIndex; }
    CreaturePropertySet* GetOwner() const { return m_owner; }
    // True when Compute gives 0 whatever the owner holds: an index that names no function, or
    // the function that derives nothing.
    static bool DerivesNothing(int32_t index);

    static const Function* GetTable();
    // A clone's binding to its new set.
    void Rebind(CreaturePropertySet* owner)
    {
        m_owner = owner;
        m_inCompute = false;
    }

protected:
    DerivedFunctionality(int32_t index, CreaturePropertySet* owner) : m_derivedIndex(index), m_owner(owner) {}
    void MarkOwnerDirty() const;

    int32_t m_derivedIndex = 0;
    CreaturePropertySet* m_owner = nullptr;
    mutable bool m_inCompute = false;
};

class CreaturePropertySimple : public CreatureProperty, public DerivedFunctionality
{
public:
    CreaturePropertySimple(int32_t index, CreaturePropertySet* owner) : DerivedFunctionality(index, owner)
    {
        SetTotalIsStored(DerivesNothing(index));
    }

    int32_t GetKind() const override { return CreaturePropertyKind::Simple; }
    CreatureProperty* Clone(CreaturePropertySet* owner) const override;
    float GetTotal() const override;
    void SetBase(float value) override;
    float GetBase() const override { return StoredBase(); }
    uint32_t GetGffStructType() const override { return SimpleStructType; }
    bool IsChanged() const override { return CreatureProperty::IsChanged() || StoredBase() != m_committedBase; }
    void SaveToGff(GFF4Struct& data) const override;
    void LoadFromGff(const GFF4Struct& data) override;
    void CommitChanges() override;

protected:
    float m_committedBase = 0.0f;
};

class CreaturePropertyAttribute : public CreaturePropertySimple
{
public:
    using CreaturePropertySimple::CreaturePropertySimple;

    int32_t GetKind() const override { return CreaturePropertyKind::Attribute; }
    CreatureProperty* Clone(CreaturePropertySet* owner) const override;
    float GetTotal() const override;
    float GetModifier() const override { return StoredModifier(); }
    void AddModifier(float delta) override { StoreModifier(StoredModifier() + delta); }
    void SetModifier(float value) override { StoreModifier(value); }
    uint32_t GetGffStructType() const override { return AttributeStructType; }
    bool IsChanged() const override
    {
        return CreaturePropertySimple::IsChanged() || StoredModifier() != m_committedModifier;
    }
    void SaveToGff(GFF4Struct& data) const override;
    void LoadFromGff(const GFF4Struct& data) override;
    void CommitChanges() override;

protected:
    float m_committedModifier = 0.0f;
};

class CreaturePropertyDepletable final : public CreaturePropertyAttribute
{
public:
    using CreaturePropertyAttribute::CreaturePropertyAttribute;

    int32_t GetKind() const override { return CreaturePropertyKind::Depletable; }
    CreatureProperty* Clone(CreaturePropertySet* owner) const override;
    // A change of base or modifier holds the current value to the new total.
    void SetBase(float value) override;
    void AddModifier(float delta) override;
    void SetModifier(float value) override;
    float GetCurrent() const override { return m_current; }
    void AddCurrent(float delta) override { SetCurrent(GetCurrent() + delta); }
    // Held between the minimum and the total.
    void SetCurrent(float value) override;
    // Takes effect with the next change of the current value.
    void SetMinimum(float value) override { m_minimum = value; }
    float GetMinimum() const { return m_minimum; }
    // Adds the total of the property that the kind names (0 out of combat, 1 in combat); nothing
    // for a template, while disabled, or when that id is 0 or below.
    void Regenerate(int32_t kind) override;
    void SetRegenParameter(int32_t kind, int32_t value) override;
    int32_t GetRegenerationId(int32_t kind) const
    {
        return kind == CombatRegeneration ? m_combatRegeneration : m_nonCombatRegeneration;
    }
    bool IsRegenerationDisabled() const { return m_regenerationDisabled; }
    uint32_t GetGffStructType() const override { return DepletableStructType; }
    bool IsChanged() const override;
    void SaveToGff(GFF4Struct& data) const override;
    void LoadFromGff(const GFF4Struct& data) override;
    void CommitChanges() override;

private:
    float m_current = 0.0f;
    float m_committedCurrent = 0.0f;
    int32_t m_nonCombatRegeneration = 0;
    int32_t m_committedNonCombatRegeneration = 0;
    int32_t m_combatRegeneration = 0;
    int32_t m_committedCombatRegeneration = 0;
    bool m_regenerationDisabled = false;
    float m_minimum = 0.0f;
};

class CreaturePropertyDerived final : public CreatureProperty, public DerivedFunctionality
{
public:
    CreaturePropertyDerived(int32_t index, CreaturePropertySet* owner) : DerivedFunctionality(index, owner)
    {
        SetTotalIsStored(DerivesNothing(index));
    }

    int32_t GetKind() const override { return CreaturePropertyKind::Derived; }
    CreatureProperty* Clone(CreaturePropertySet* owner) const override;
    float GetTotal() const override;
    uint32_t GetGffStructType() const override { return 0; }
};
