/*
 * Makes body bags as placeable objects in an area and hands out their ids instead of pointers.
 * Activate looks the id up again, so a bag that has gone in the meantime is simply not found.
 */
#include "world/items/PlaceableBodyBags.h"

#include "world/areas/CCArea.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCPlaceable.h"

ObjectId PlaceableBodyBags::CreateBodyBag(ObjectId areaId, const YDBase::YDString& templateName,
                                          const Math::Vector3f& position)
{
    CGameObject* object = nullptr;
    // Lookup answers 0 on success; an unknown id or an object that is no area ends in null, and
    // then nothing is created.
    CCArea* area = ObjectRegistry::Lookup(areaId, object) == 0 && object ? object->AsArea() : nullptr;
    CCObject* made = area ? area->CreateObject(static_cast<int32_t>(GameObjectType::Placeable), templateName, position)
                          : nullptr;
    CCPlaceable* bag = made ? made->AsPlaceable() : nullptr;
    if (!bag)
        return InvalidObjectId;
    bag->SetIsBodyBag(true);
    return bag->GetId();
}

void PlaceableBodyBags::Activate(ObjectId bag, bool active)
{
    // An id that names no placeable is ignored.
    if (CCPlaceable* placeable = FindBag(bag))
        placeable->SetActive(active);
}

CCPlaceable* PlaceableBodyBags::FindBag(ObjectId bag)
{
    CGameObject* object = nullptr;
    return ObjectRegistry::Lookup(bag, object) == 0 && object ? object->AsPlaceable() : nullptr;
}
