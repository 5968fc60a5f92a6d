#pragma once
// CreaturePropertySet: a creature's properties by 32-bit id. Ids 0 to 999 index the creature's own
// array (one property per row of rules table 98, cloned from the templates), 1000 to 1999 its
// second array (table 269, filled when the creature's abilities are set up), 2000 and above the
// one array that every creature shares (table 270). A slot may be empty; an id beyond its array,
// an empty slot and a negative id are all "missing", read 0 and change nothing, and a missing id
// of the first two ranges never falls through to the shared array.
//
// The set owns its own and second arrays. The templates and the shared array belong to the live
// sets together: the first set loads the templates, the last one deletes both.
//
// Update thread only.

#include "world/objects/creature/CreatureProperty.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class GFF4Document;
class GFF4Struct;
class GFF4StructDefinition;

// Beside each array, for each slot, what a read by id answers: the total of a property that
// stores it, 0 for an empty slot, NaN where the property has to be asked. Each bound property
// writes its slot whenever its stored total or its flag changes. A mirror shorter than its array
// is rebuilt by the next read that misses it, and handing out an array for writing empties it,
// since slots may then change behind the properties' backs.
struct CreaturePropertyMirror
{
    constexpr CreaturePropertyMirror(const std::vector<CreatureProperty*>* mirrored, uint32_t limit) noexcept
        : array(mirrored), rangeSize(limit)
    {
    }
    // Binds every property of the array to its slot.
    void Rebuild();
    void Clear()
    {
        values.clear();
        data = nullptr;
        count = 0;
    }
    // The property's value into its slot while the property still holds that slot of the array.
    void Publish(uint32_t index, const CreatureProperty& property);

    // What a read tests and loads, beside each other: the values and how many of them belong to
    // the range (the array may be longer than its range of ids).
    const float* data = nullptr;
    uint32_t count = 0;
    std::vector<float> values;
    const std::vector<CreatureProperty*>* array;
    uint32_t rangeSize;
};

class CreaturePropertySet
{
public:
    static constexpr int32_t SecondRangeStart = 1000;
    static constexpr int32_t SharedRangeStart = 2000;
    // The save lists of the own, second and shared arrays.
    static constexpr uint32_t OwnListField = 16350;
    static constexpr uint32_t SecondListField = 16351;
    static constexpr uint32_t SharedListField = 16352;

    CreaturePropertySet();
    ~CreaturePropertySet();
    CreaturePropertySet(const CreaturePropertySet&) = delete;
    CreaturePropertySet& operator=(const CreaturePropertySet&) = delete;

    // --- by id; a missing id reads 0 ---
    // Reads run many times a frame (every rule that asks for a stat), so they come from the mirror
    // beside each array: one range test, one bounds test and one float load. The property itself
    // is asked only for NaN there (a total it derives) and for an id past the mirror (a missing
    // id, or a mirror not yet built or outgrown by its array).
    float GetPropertyValue(int32_t id) const
    {
        // Each mirror's count stops at its range's end, so an id fails the tests of the ranges
        // before its own; a negative one fails them all and is read as missing.
        const auto unsignedId = static_cast<uint32_t>(id);
        const CreaturePropertyMirror* mirror = &m_ownMirror;
        uint32_t index = unsignedId;
        if (index >= mirror->count)
        {
            mirror = &m_secondMirror;
            index = unsignedId - static_cast<uint32_t>(SecondRangeStart);
            if (index >= mirror->count)
            {
                mirror = &s_sharedMirror;
                index = unsignedId - static_cast<uint32_t>(SharedRangeStart);
                if (index >= mirror->count)
                    return ReadWithoutMirror(id);
            }
        }
        const float value = mirror->data[index];
        return value == value ? value : ReadWithoutMirror(id);
    }
    float GetPropertyBaseValue(int32_t id) const
    {
        const CreatureProperty* property = Find(id);
        return property ? property->GetBase() : 0.0f;
    }
    // The current value; -1 for a kind without one.
    float GetValue(int32_t id) const
    {
        const CreatureProperty* property = Find(id);
        return property ? property->GetCurrent() : 0.0f;
    }
    float GetPropertyCurrent(int32_t id) const { return GetValue(id); }
    float GetPropertyModifier(int32_t id) const;
    // The kind number, 0 for a missing id.
    int32_t GetKindById(int32_t id) const;
    // A missing id only marks the set dirty; an existing property marks it when its base changes.
    void SetBaseById(int32_t id, float value);
    // The next four mark the set dirty in every case, after the write when the property exists.
    void SetCurrentById(int32_t id, float value);
    void AddCurrentById(int32_t id, float delta);
    void SetModifierById(int32_t id, float value);
    void AddModifierById(int32_t id, float delta);

    // The property of the id, or null.
    CreatureProperty* Find(int32_t id) const
    {
        if (id < SecondRangeStart)
            return id < 0 ? nullptr : SlotOf(m_own, id);
        return id < SharedRangeStart ? SlotOf(m_second, id - SecondRangeStart) : SlotOf(s_shared, id - SharedRangeStart);
    }

    // --- the arrays ---
    // An array handed out for writing is mirrored anew from the next read by id on; change it
    // before that read.
    std::vector<CreatureProperty*>& GetOwnProperties()
    {
        m_ownMirror.Clear();
        return m_own;
    }
    const std::vector<CreatureProperty*>& GetOwnProperties() const { return m_own; }
    std::vector<CreatureProperty*>& GetSecondProperties()
    {
        m_secondMirror.Clear();
        return m_second;
    }
    const std::vector<CreatureProperty*>& GetSecondProperties() const { return m_second; }
    static std::vector<CreatureProperty*>& GetSharedProperties()
    {
        s_sharedMirror.Clear();
        return s_shared;
    }
    static std::vector<CreatureProperty*>& GetTemplates();
    static int32_t GetLiveSetCount();
    // Appends a clone of every template, bound to this set.
    void CloneTemplates();
    // Fills the second array from table 269 and, with `includeShared`, the shared array from
    // table 270 while it is still empty.
    void LoadSecondSet(bool includeShared);
    void ClearSecondSet();

    // --- every own property ---
    // Base and current become max(lower, 0), held to the upper bound.
    void ResetToDefaults();
    void CommitAll();
    // 0 out of combat, 1 in combat.
    void RegenerateAll(int32_t kind);

    // --- the save: the lists of the struct, each element a "SMPL", "ATTR" or "DPLT" struct ---
    static void DeclareGffFields(GFF4StructDefinition& definition, GFF4Document& document);
    void SaveToGff(const GFF4Struct& data, bool includeShared) const;
    void LoadFromGff(const GFF4Struct& data, bool includeShared);
    // Updates the element already written for an index; adds elements only for the properties
    // that changed since their commit.
    static void SavePropertyList(const GFF4Struct& data, uint32_t listField,
                                 const std::vector<CreatureProperty*>& array);

    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }

private:
    // The read of an id that its mirror does not answer; rebuilds a mirror that no longer has
    // its array's size.
    float ReadWithoutMirror(int32_t id) const;

    static CreatureProperty* SlotOf(const std::vector<CreatureProperty*>& array, int32_t index)
    {
        return static_cast<size_t>(index) < array.size() ? array[static_cast<size_t>(index)] : nullptr;
    }

    // Constant-initialised, so that a set made during static initialisation finds it ready.
    static inline std::vector<CreatureProperty*> s_shared;
    // The shared properties have no set, so their mirror is as static as their array.
    static inline CreaturePropertyMirror s_sharedMirror{&s_shared, uint32_t{INT32_MAX} - SharedRangeStart + 1};

    std::vector<CreatureProperty*> m_own;
    std::vector<CreatureProperty*> m_second;
    // Rebuilt from const reads.
    mutable CreaturePropertyMirror m_ownMirror{&m_own, SecondRangeStart};
    mutable CreaturePropertyMirror m_secondMirror{&m_second, SharedRangeStart - SecondRangeStart};
    bool m_dirty = true;
};
