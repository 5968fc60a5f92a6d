#pragma once
// What a dead creature needs of the area and of placeables to leave its loot behind in a body
// bag. Placeables and the area's object creation install their implementation; until they do, no
// body bag can be made and a creature keeps its loot on its corpse.
//
// Update thread only.

#include "base/app/services/InstalledService.h"
#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"

namespace YDBase
{
class YDString;
}

class BodyBagServices : public InstalledService<BodyBagServices>
{
public:
    virtual ~BodyBagServices() = default;

    // The area makes a placeable (object type 10) from the template at the position; its id, or
    // -1 when it could not.
    virtual ObjectId CreateBodyBag(ObjectId /*area*/, const YDBase::YDString& /*templateName*/,
                                   const Math::Vector3f& /*position*/)
    {
        return InvalidObjectId;
    }
    // The bag holds the loot of that creature: the placeable remembers it as its lootable creature.
    virtual void SetOwner(ObjectId bag, ObjectId owner);
    // The placeable's own activation.
    virtual void Activate(ObjectId /*bag*/, bool /*active*/) {}
    // The corpse's goods are in the bag: the placeable becomes the creature's body bag (its
    // corpse look and space, on the ground where the creature lies).
    virtual void TurnIntoBodyBag(ObjectId bag, ObjectId creature);
};
