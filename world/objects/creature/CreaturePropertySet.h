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
    // Reads run many times a frame (every rule that asks for a stat): the slot is found by index
    // in the header, so a read costs the range test, one index and, for a property whose total
    // is stored, no call at all.
    float GetPropertyValue(int32_t id) const
    {
        const CreatureProperty* property = Find(id);
        return property ? property->ReadTotal() : 0.0f;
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
    std::vector<CreatureProperty*>& GetOwnProperties() { return m_own; }
    const std::vector<CreatureProperty*>& GetOwnProperties() const { return m_own; }
    std::vector<CreatureProperty*>& GetSecondProperties() { return m_second; }
    const std::vector<CreatureProperty*>& GetSecondProperties() const { return m_second; }
    static std::vector<CreatureProperty*>& GetSharedProperties() { return s_shared; }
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
    static CreatureProperty* SlotOf(const std::vector<CreatureProperty*>& array, int32_t index)
    {
        return static_cast<size_t>(index) < array.size() ? array[static_cast<size_t>(index)] : nullptr;
    }

    // Constant-initialised, so that a set made during static initialisation finds it ready.
    static inline std::vector<CreatureProperty*> s_shared;

    std::vector<CreatureProperty*> m_own;
    std::vector<CreatureProperty*> m_second;
    bool m_dirty = true;
};
