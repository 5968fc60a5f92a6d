#include "world/items/BodyBagServices.h"

#include "world/core/ObjectRegistry.h"
#include "world/items/CCPlaceable.h"

void BodyBagServices::SetOwner(ObjectId bag, ObjectId owner)
{
    CGameObject* object = nullptr;
    if (ObjectRegistry::Lookup(bag, object) != 0 || !object)
        return;
    if (CCPlaceable* placeable = object->AsPlaceable())
        placeable->SetLootableObjectId(owner);
}
