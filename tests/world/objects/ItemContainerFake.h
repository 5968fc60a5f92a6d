#pragma once
// An object that holds loose items in a list, as a chest does: a placeable unless told otherwise.

#include "world/items/ItemLocation.h"
#include "world/items/ItemPossessor.h"
#include "world/objects/CCObject.h"

namespace ObjectFakes
{
struct Container final : CCObject, ItemPossessor
{
    explicit Container(GameObjectType type = GameObjectType::Placeable) : CCObject(type, InvalidObjectId) {}
    void UpdateHostility() override {}
    void AITick() override {}
    ItemPossessor* AsItemPossessor() override { return this; }
    ObjectId GetPossessorId() const override { return GetId(); }
    ItemLocation* GetDefaultItemLocation() override { return &contents; }
    ListItemLocation contents;
};
}
