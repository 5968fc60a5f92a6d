#include "world/items/CCSoundObject.h"

CCSoundObject::CCSoundObject(ObjectId requestedId) : CCObject(GameObjectType::SoundObject, requestedId)
{
}
