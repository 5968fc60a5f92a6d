/*
 * Answers whether two faction groups, or the objects carrying them, are enemies, and lets
 * hostility be changed, loaded and saved. Questions about objects first resolve ids and group
 * overrides, then come down to one lookup in the sorted groups. SetHostility edits a single pair
 * and then tells the creatures in the player's area. Both loaders replace the whole table without
 * telling anyone. All searches rely on the same unsigned id order, so anything that inserts must
 * keep to it.
 */
#include "world/actions/FactionTable.h"

#include "client/CClientExoApp.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/areas/CCArea.h"
#include "world/core/CGameObject.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/ItemSaveValues.h"
#include "world/objects/CCCreature.h"

#include <algorithm>

namespace
{
// Stamped on the struct definition and checked again in LoadFromSave, so changing it makes the
// groups of existing saves be skipped.
constexpr uint32_t FactionGroupStructType = YDBase::FourCC("GMG1");

// Group ids order as unsigned values: -1 and other negative ids come after every positive one.
bool GroupIdLess(int32_t a, int32_t b)
{
    return static_cast<uint32_t>(a) < static_cast<uint32_t>(b);
}

const CCObject* PlacedObjectById(ObjectId id)
{
    // A Lookup result other than 0 counts as not found, just like an invalid id.
    CGameObject* object = nullptr;
    if (id == InvalidObjectId || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    return object->AsCCObject();
}
}

// --- FactionGroup ------------------------------------------------------------------------------

int32_t FactionGroup::AddHostileGroup(int32_t group)
{
    const auto at = std::lower_bound(m_hostile.begin(), m_hostile.end(), group, GroupIdLess);
    // The search stops at the first id not below the new one, which is either a duplicate or the
    // place to insert. With {2, 7}, adding 5 stops at 7 and gives {2, 5, 7}.
    if (at != m_hostile.end() && *at == group)
        return 0;
    m_hostile.insert(at, group);
    return 1;
}

int32_t FactionGroup::RemoveHostileGroup(int32_t group)
{
    const auto at = std::lower_bound(m_hostile.begin(), m_hostile.end(), group, GroupIdLess);
    // The equality test matters because the search may stop at a neighbour: removing 5 from {2, 7}
    // stops at 7, which must stay.
    if (at == m_hostile.end() || *at != group)
        return 0;
    m_hostile.erase(at);
    return 1;
}

bool FactionGroup::IsHostileTo(int32_t group) const
{
    return std::binary_search(m_hostile.begin(), m_hostile.end(), group, GroupIdLess);
}

// --- FactionTable ------------------------------------------------------------------------------

FactionTable::FactionTable()
{
    AddGroup(0);
}

FactionGroup* FactionTable::FindGroup(int32_t group) const
{
    const auto at = std::lower_bound(m_groups.begin(), m_groups.end(), group,
                                     [](const std::unique_ptr<FactionGroup>& g, int32_t id) { return GroupIdLess(g->GetId(), id); });
    return at != m_groups.end() && (*at)->GetId() == group ? at->get() : nullptr;
}

FactionGroup& FactionTable::AddGroup(int32_t group)
{
    const auto at = std::lower_bound(m_groups.begin(), m_groups.end(), group,
                                     [](const std::unique_ptr<FactionGroup>& g, int32_t id) { return GroupIdLess(g->GetId(), id); });
    if (at != m_groups.end() && (*at)->GetId() == group)
        return **at;
    // Groups live behind pointers, so the returned reference survives later insertions that shift
    // the vector, but not Clear.
    return **m_groups.insert(at, std::make_unique<FactionGroup>(group));
}

bool FactionTable::LookUp(int32_t group1, int32_t group2) const
{
    // For groups 3 and 8 in either order, group 8 is fetched and asked about 3. Equal ids make the
    // group look for itself, and a missing larger group means not hostile.
    const bool firstLarger = GroupIdLess(group2, group1);
    const FactionGroup* larger = FindGroup(firstLarger ? group1 : group2);
    return larger && larger->IsHostileTo(firstLarger ? group2 : group1);
}

int32_t FactionTable::GetGroupHostility(int32_t group1, int32_t group2) const
{
    // Equal ids give 0 here even when the group lists itself; AreHostile differs on this point.
    return group1 != group2 && LookUp(group1, group2) ? 1 : 0;
}

int32_t FactionTable::SetHostility(int32_t group1, int32_t group2, int32_t hostile)
{
    // Only 1 makes a pair hostile; comparing the wish, not the raw value, keeps a call that
    // changes nothing from notifying anyone.
    const int32_t wanted = hostile == 1 ? 1 : 0;
    if (group1 == group2 || wanted == GetGroupHostility(group1, group2))
        return 0;
    const bool firstLarger = GroupIdLess(group2, group1);
    // The smaller group is not created. A removal gets here only for a pair that is hostile now,
    // so its larger group already exists.
    FactionGroup& larger = AddGroup(firstLarger ? group1 : group2);
    const int32_t smaller = firstLarger ? group2 : group1;
    if (wanted == 1)
        larger.AddHostileGroup(smaller);
    else
        larger.RemoveHostileGroup(smaller);
    // Comes after the edit, so a hostility question asked during the notification gets the new
    // answer.
    NotifyHostilityChanged(group1, group2);
    return 1;
}

int32_t FactionTable::AreHostile(const CCObject* first, const CCObject* second) const
{
    if (!first || !second)
        return 0;
    const int32_t group1 = first->GetGroupId();
    const int32_t group2 = second->GetGroupId();
    // An override without a forced-hostile flag makes peace even where the table says hostile, and
    // one forced flag on either side is enough for both.
    if ((first->IsGroupOverridden() || second->IsGroupOverridden()) && group1 != group2)
        return first->IsGroupForcedHostile() || second->IsGroupForcedHostile() ? 1 : 0;
    // Calls LookUp directly because GetGroupHostility would answer 0 for a group that lists
    // itself.
    return LookUp(group1, group2) ? 1 : 0;
}

int32_t FactionTable::AreCreaturesHostile(ObjectId first, ObjectId second) const
{
    const CCCreature* a = CCCreature::Find(first);
    const CCCreature* b = CCCreature::Find(second);
    return a && b ? AreHostile(a, b) : 0;
}

int32_t FactionTable::IsGroupHostileToObject(int32_t group, ObjectId objectId) const
{
    const CCObject* object = PlacedObjectById(objectId);
    // The same group ends the question before any override is considered, so a forced-hostile
    // object is still no enemy of its own group.
    if (!object || object->GetGroupId() == group)
        return 0;
    if (object->IsGroupOverridden())
        return object->IsGroupForcedHostile() ? 1 : 0;
    return GetGroupHostility(group, object->GetGroupId());
}

void FactionTable::NotifyHostilityChanged(int32_t group1, int32_t group2) const
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCCreature* player = app ? app->GetPlayerCreature() : nullptr;
    // Without a player creature or its area nobody is notified, but the table change stands.
    const CCArea* area = player ? app->GetAreaByObjectId(player->GetAreaId()) : nullptr;
    if (!area)
        return;
    // The ids first: a creature told of the change may change the area's lists.
    YDBase::YDDynArray<ObjectId> ids;
    area->GetCreatureIds(ids);
    for (int32_t i = 0; i < ids.Size(); ++i)
    {
        // Each id is resolved only when its turn comes, so a creature that an earlier notification
        // removed is skipped.
        CCCreature* creature = CCCreature::Find(ids[i]);
        if (!creature)
            continue;
        if (creature->GetGroupId() == group1)
            creature->RequeueGroupPerception(group2);
        else if (creature->GetGroupId() == group2)
            creature->RequeueGroupPerception(group1);
    }
}

// --- the module's groups -------------------------------------------------------------------------

int32_t FactionTable::LoadFromGff(const CResGFF& gff, const CResStruct& top)
{
    CResList groups;
    // A missing list keeps the current table and still returns 1, so the result does not tell
    // whether anything was loaded. A list that is present but has no elements leaves no groups at
    // all, not even group 0.
    if (!gff.GetList(&groups, top, "GroupMasterlist"))
        return 1;
    Clear();
    bool found = false;
    for (uint32_t i = 0, count = gff.GetListCount(groups); i < count; ++i)
    {
        CResStruct element;
        if (!gff.GetListElement(&element, groups, i))
            continue;
        // Ids are read unsigned and kept signed, so 4294967295 becomes -1; GroupIdLess converts
        // back when ordering.
        FactionGroup& group = AddGroup(static_cast<int32_t>(gff.ReadFieldDWORD(element, "GroupID", found, 0)));
        CResList hostile;
        if (!gff.GetList(&hostile, element, "GroupList"))
            continue;
        for (uint32_t k = 0, hostileCount = gff.GetListCount(hostile); k < hostileCount; ++k)
        {
            CResStruct entry;
            if (gff.GetListElement(&entry, hostile, k))
                group.AddHostileGroup(static_cast<int32_t>(gff.ReadFieldDWORD(entry, "GroupHostile", found, 0)));
        }
    }
    return 1;
}

// --- the save ------------------------------------------------------------------------------------

void FactionTable::DeclareGffStructs(GFF4StructDefinition& owner, GFF4Document& document)
{
    GFF4StructDefinition group(FactionGroupStructType);
    group.AddField(GroupIdField, GFF4::UInt32);
    group.AddField(HostileListField, GFF4::ListFlag | GFF4::UInt32);
    // The group struct must be registered first, since its index is packed into the type of the
    // owner's list field. A negative index leaves that field undeclared.
    const int32_t index = document.AddStructDefinition(group);
    if (index >= 0)
        owner.AddField(GroupListField, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(index));
}

void FactionTable::SaveToGff(GFF4Struct& owner) const
{
    if (owner.IsEmpty() || !owner.HasField(GroupListField))
        return;
    GFF4List list = owner.GetList(GroupListField);
    // Shrinking to 0 first drops elements from an earlier save. If either resize fails, no group
    // is written.
    if (list.IsEmpty() || !list.Resize(0) || !list.Resize(static_cast<uint32_t>(m_groups.size())))
        return;
    for (size_t i = 0; i < m_groups.size(); ++i)
    {
        GFF4Struct data = list.GetStructElement(static_cast<uint32_t>(i));
        if (data.IsEmpty())
            continue;
        const FactionGroup& group = *m_groups[i];
        data.SetUInt32Field(GroupIdField, static_cast<uint32_t>(group.GetId()));
        ItemSaveValues::WriteIntList(data, HostileListField, group.GetHostileGroups(), GFF4::UInt32);
    }
}

void FactionTable::LoadFromSave(const GFF4Struct& owner)
{
    if (owner.IsEmpty() || !owner.HasField(GroupListField))
        return;
    const GFF4List list = owner.GetList(GroupListField);
    if (list.IsEmpty())
        return;
    // Cleared only once the save has proved to hold a list; until then the current groups stay.
    Clear();
    int32_t id = 0;
    for (uint32_t i = 0, count = list.GetCount(); i < count; ++i)
    {
        const GFF4Struct data = list.GetStructElement(i);
        if (data.IsEmpty() || data.GetStructType() != FactionGroupStructType)
            continue;
        // The previous id is the fallback, starting at 0: after group 5, a struct without an id
        // adds its enemies to group 5.
        id = static_cast<int32_t>(data.GetUInt32Field(GroupIdField, static_cast<uint32_t>(id)));
        FactionGroup& group = AddGroup(id);
        std::vector<int32_t> hostile;
        ItemSaveValues::ReadIntList(data, HostileListField, hostile, GFF4::UInt32);
        // Added one by one rather than taken over as a whole, which sorts the ids and drops
        // repeats as the binary searches require.
        for (const int32_t other : hostile)
            group.AddHostileGroup(other);
    }
}
