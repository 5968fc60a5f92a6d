#include "world/areas/IPlacementArea.h"

#include "world/areas/CCArea.h"
#include "world/core/CGameObject.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCObject.h"

IPlacementArea* AsPlacementArea(CGameObject* object)
{
    // The game-object base knows no placement; the area class carries it as a second base, so
    // this is the one cross-cast between the two.
    if (!object || object->GetObjectType() != GameObjectType::Area)
        return nullptr;
    // Every move asks for its area: the common case goes without the cross-cast's type search.
    if (CCArea* area = object->AsArea())
        return area;
    return dynamic_cast<IPlacementArea*>(object);
}

IPlacementArea* FindPlacementArea(ObjectId areaId)
{
    CGameObject* object = nullptr;
    if (areaId == InvalidObjectId || ObjectRegistry::Lookup(areaId, object) != 0)
        return nullptr;
    return AsPlacementArea(object);
}

void IPlacementArea::ListObjectsInSphere(const Math::Vector3f& centre, float radius, std::vector<ObjectId>& out) const
{
    out.clear();
    std::vector<ObjectId> objects;
    ListObjects(objects);
    const float limit = radius * radius;
    for (const ObjectId id : objects)
    {
        CGameObject* object = nullptr;
        if (ObjectRegistry::Lookup(id, object) != 0 || !object)
            continue;
        const CCObject* placed = object->AsCCObject();
        if (!placed)
            continue;
        const Math::Vector3f offset = placed->GetPositionValue() - centre;
        if (offset.x * offset.x + offset.y * offset.y + offset.z * offset.z <= limit)
            out.push_back(id);
    }
}
