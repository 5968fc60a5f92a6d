#include "world/actions/FactionTable.h"

#include "world/core/CGameObject.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCObject.h"

namespace
{
const CCObject* PlacedObject(ObjectId id)
{
    CGameObject* object = nullptr;
    if (id == InvalidObjectId || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    return object->AsCCObject();
}
}

int32_t FactionTable::GetHostility(int32_t group1, int32_t group2) const
{
    return m_hostile.count({group1, group2}) != 0 ? 1 : 0;
}

void FactionTable::SetHostility(int32_t group1, int32_t group2, int32_t hostile)
{
    // A group is never hostile to itself.
    if (group1 == group2)
        return;
    if (hostile != 0)
        m_hostile.insert({group1, group2});
    else
        m_hostile.erase({group1, group2});
}

int32_t FactionTable::AreHostileById(ObjectId first, ObjectId second) const
{
    const CCObject* a = PlacedObject(first);
    const CCObject* b = PlacedObject(second);
    if (!a || !b)
        return 0;
    return GetHostility(a->GetGroupId(), b->GetGroupId());
}
