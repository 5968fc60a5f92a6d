/*
 * Answers questions about areas by resolving object ids through the object registry on each call
 * and then narrowing the object with AsArea, AsModule or AsCCObject. Nothing is cached here, so an
 * id that does not resolve yields null, InvalidObjectId or false. PlaceCreature is the one call
 * that changes the world.
 */
#include "world/areas/AreaDirectory.h"

#include "client/module/CCModule.h"
#include "client/module/CSAreaList.h"
#include "world/areas/CCArea.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCObject.h"

namespace
{
CGameObject* FindRegistered(ObjectId id)
{
    CGameObject* object = nullptr;
    // Lookup reports success as 0; the invalid id is turned away before asking.
    if (id == InvalidObjectId || ObjectRegistry::Lookup(id, object) != 0)
        return nullptr;
    return object;
}
}

CCArea* AreaDirectory::FindAreaObject(ObjectId areaId)
{
    CGameObject* object = FindRegistered(areaId);
    return object ? object->AsArea() : nullptr;
}

ObjectId AreaDirectory::GetCreatureAreaId(ObjectId creatureId) const
{
    CGameObject* object = FindRegistered(creatureId);
    CCObject* placed = object ? object->AsCCObject() : nullptr;
    return placed ? placed->GetAreaId() : InvalidObjectId;
}

Client::IGameArea* AreaDirectory::FindArea(ObjectId areaId) const
{
    return FindAreaObject(areaId);
}

Client::IGameArea* AreaDirectory::GetModuleLoadedArea(ObjectId moduleId) const
{
    CGameObject* object = FindRegistered(moduleId);
    CCModule* module = object ? object->AsModule() : nullptr;
    CSAreaList* list = module ? module->GetAreaList() : nullptr;
    if (!list)
        return nullptr;
    const YDBase::YDString& entry = module->GetEntryPoint().area;
    for (const CSAreaList::Entry& listed : list->GetEntries())
    {
        // Entries without an area object are passed over and case is ignored. The first match ends
        // the search, even when its id does not resolve in the registry.
        if (listed.area && listed.resourceName.EqualsNoCase(entry))
            return FindAreaObject(listed.area->GetAreaId());
    }
    return nullptr;
}

bool AreaDirectory::PlaceCreature(ObjectId creatureId, ObjectId areaId, const Math::Vector3f& position)
{
    CGameObject* object = FindRegistered(creatureId);
    CCObject* placed = object && object->GetObjectType() == GameObjectType::Creature ? object->AsCCObject() : nullptr;
    CCArea* area = FindAreaObject(areaId);
    // Both ids are checked before anything changes, so a false return leaves the creature
    // untouched.
    if (!placed || !area)
        return false;
    placed->AddToArea(area, position, false);
    // The player's creature is made from its template or its save with no place in a scene: only
    // here does it step into the world, where zones, perception and the update list see it.
    placed->SetActive(true);
    return true;
}
