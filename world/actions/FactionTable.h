#pragma once
// FactionTable: the faction groups of the running game, owned by the game client. Every placed
// object carries a group id; the table records which pairs of groups are hostile. A new table
// holds the one group 0 and no hostility; the module's description replaces it with its own groups
// ("GroupMasterlist"), the module's save keeps it (field 16450, one "GMG1" per group) and scripts
// change it. Update thread only.
//
// Each hostile pair {a, b} is stored once, in the group with the larger id (ids ordered as
// unsigned 32-bit values), whose hostile list holds the smaller. Groups are kept in ascending id
// order and every lookup is a binary search; loading therefore puts each group at its sorted place
// and merges a repeated id into the group already there, whatever order the data lists them in.

#include "client/GameLayerServices.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCObject;

class FactionGroup
{
public:
    explicit FactionGroup(int32_t id = -1) : m_id(id) {}

    int32_t GetId() const { return m_id; }
    // 1 when inserted at its sorted place, 0 when listed already.
    int32_t AddHostileGroup(int32_t group);
    // 1 when removed, 0 when not listed.
    int32_t RemoveHostileGroup(int32_t group);
    bool IsHostileTo(int32_t group) const;
    void ClearHostileGroups() { m_hostile.clear(); }
    const std::vector<int32_t>& GetHostileGroups() const { return m_hostile; }

private:
    int32_t m_id;
    std::vector<int32_t> m_hostile;
};

class FactionTable final : public Client::IFactionTable
{
public:
    FactionTable();

    // --- Client::IFactionTable ---
    int32_t GetGroupCount() const override { return static_cast<int32_t>(m_groups.size()); }
    int32_t GetGroupHostility(int32_t group1, int32_t group2) const override;
    // A changed pair notifies the creatures of both groups (NotifyHostilityChanged); a missing
    // group is made.
    int32_t SetHostility(int32_t group1, int32_t group2, int32_t hostile) override;
    int32_t AreCreaturesHostile(ObjectId first, ObjectId second) const override;
    int32_t IsGroupHostileToObject(int32_t group, ObjectId object) const override;
    int32_t LoadFromGff(const CResGFF& gff, const CResStruct& top) override;
    void DeclareGffStructs(GFF4StructDefinition& owner, GFF4Document& document) override;
    void SaveToGff(GFF4Struct& owner) const override;
    void LoadFromSave(const GFF4Struct& owner) override;

    // The group, or null.
    FactionGroup* FindGroup(int32_t group) const;
    // The group, made at its sorted place when missing.
    FactionGroup& AddGroup(int32_t group);
    // Deletes every group, group 0 included.
    void Clear() { m_groups.clear(); }
    const std::vector<std::unique_ptr<FactionGroup>>& GetGroups() const { return m_groups; }

    // Whether two objects are hostile. While either has its group overridden and their groups
    // differ, only the forced-hostile flags count; otherwise the table decides, and two objects
    // of one group are hostile only when the data lists the group as hostile to itself.
    int32_t AreHostile(const CCObject* first, const CCObject* second) const;
    // Every creature of the player's area in group a or b re-judges the other group.
    void NotifyHostilityChanged(int32_t group1, int32_t group2) const;

    // The save field holding the groups, and the fields of one group's struct.
    static constexpr uint32_t GroupListField = 16450;
    static constexpr uint32_t GroupIdField = 16451;
    static constexpr uint32_t HostileListField = 16452;

private:
    // Whether the group with the larger id lists the smaller one (a group may list itself).
    bool LookUp(int32_t group1, int32_t group2) const;

    std::vector<std::unique_ptr<FactionGroup>> m_groups;
};
