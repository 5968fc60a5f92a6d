/*
 * Turns the bag's id into an object through ObjectRegistry at each call and leaves the work to the
 * placeable; a bag that is not found or is no placeable ends the call without effect.
 */
#include "world/items/BodyBagServices.h"

#include "world/core/ObjectRegistry.h"
#include "world/items/CCPlaceable.h"
#include "world/objects/CCCreature.h"

void BodyBagServices::SetOwner(ObjectId bag, ObjectId owner)
{
    CGameObject* object = nullptr;
    if (ObjectRegistry::Lookup(bag, object) != 0 || !object)
        return;
    // The owner's id is passed on without a lookup, so it need not resolve at this point.
    if (CCPlaceable* placeable = object->AsPlaceable())
        placeable->SetLootableObjectId(owner);
}

void BodyBagServices::TurnIntoBodyBag(ObjectId bag, ObjectId creature)
{
    CGameObject* object = nullptr;
    CGameObject* owner = nullptr;
    if (ObjectRegistry::Lookup(bag, object) != 0 || !object || ObjectRegistry::Lookup(creature, owner) != 0 || !owner)
        return;
    CCPlaceable* placeable = object->AsPlaceable();
    CCCreature* body = owner->AsCreature();
    if (placeable && body)
        placeable->TurnIntoBodyBag(*body);
}
