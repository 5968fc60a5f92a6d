#include "world/areas/IPlacementArea.h"

#include "world/core/CGameObject.h"
#include "world/core/ObjectRegistry.h"

IPlacementArea* AsPlacementArea(CGameObject* object)
{
    // The game-object base knows no placement; the area class carries it as a second base, so
    // this is the one cross-cast between the two.
    if (!object || object->GetObjectType() != GameObjectType::Area)
        return nullptr;
    return dynamic_cast<IPlacementArea*>(object);
}

IPlacementArea* FindPlacementArea(ObjectId areaId)
{
    CGameObject* object = nullptr;
    if (areaId == InvalidObjectId || ObjectRegistry::Lookup(areaId, object) != 0)
        return nullptr;
    return AsPlacementArea(object);
}
