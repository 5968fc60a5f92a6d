#pragma once
// The body bags of dead creatures as placeables: the area makes the bag from its template with
// the world's object maker and marked as a body bag; the base's SetOwner records whose loot it
// holds, and its activation is the placed object's own. The program installs it over BodyBagServices' default.
//
// Update thread only.

#include "world/items/BodyBagServices.h"

class CCPlaceable;

class PlaceableBodyBags final : public BodyBagServices
{
public:
    ObjectId CreateBodyBag(ObjectId area, const YDBase::YDString& templateName, const Math::Vector3f& position) override;
    void Activate(ObjectId bag, bool active) override;

private:
    static CCPlaceable* FindBag(ObjectId bag);
};
