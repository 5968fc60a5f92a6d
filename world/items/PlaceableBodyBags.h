#pragma once
// The body bags of dead creatures as placeables: the area makes the bag from its template with
// the world's object maker, the bag is marked as a body bag holding the creature's loot, and its
// activation is the placed object's own. The program installs it over BodyBagServices' default.
//
// Update thread only.

#include "world/items/BodyBagServices.h"

class CCPlaceable;

class PlaceableBodyBags final : public BodyBagServices
{
public:
    ObjectId CreateBodyBag(ObjectId area, const YDBase::YDString& templateName, const Math::Vector3f& position) override;
    void SetOwner(ObjectId bag, ObjectId owner) override;
    void Activate(ObjectId bag, bool active) override;

private:
    static CCPlaceable* FindBag(ObjectId bag);
};
