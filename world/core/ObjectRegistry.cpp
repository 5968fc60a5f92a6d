/*
 * Fetches the process's registry anew in each operation and tests it for null before use, so a
 * call made while there is none ends early. Registering finishes by telling the object its issued
 * id. Leaving takes two steps: the proxy is emptied first, then the id is removed.
 */
#include "world/core/ObjectRegistry.h"

#include "base/objects/CGameObjectArray.h"
#include "base/objects/WDObject.h"
#include "world/core/CGameObject.h"

bool ObjectRegistry::IsAvailable()
{
    return CGameObjectArray::Instance() != nullptr;
}

ObjectId ObjectRegistry::Register(ObjectId requested, CGameObject* object)
{
    CGameObjectArray* registry = CGameObjectArray::Instance();
    if (!object || !registry)
        return InvalidObjectId;
    const ObjectId id = registry->RegisterObject(requested, object);
    object->SetObjectId(id);
    return id;
}

uint8_t ObjectRegistry::Lookup(ObjectId id, CGameObject*& object)
{
    object = nullptr;
    const CGameObjectArray* registry = CGameObjectArray::Instance();
    if (id == InvalidObjectId || !registry)
        return 1;
    registry->Lookup(id, object);
    // The pointer decides, not the registry's own answer, so an entry emptied by Unregister counts
    // as not found.
    return object ? 0 : 1;
}

bool ObjectRegistry::Unregister(ObjectId id, CGameObject*& object)
{
    object = nullptr;
    CGameObjectArray* registry = CGameObjectArray::Instance();
    if (!registry)
        return false;
    YD::WDObject* entry = registry->GetProxy(id);
    if (entry)
    {
        if (YD::GameObjectProxy* proxy = entry->AsGameObjectProxy(); proxy && proxy->GetGameObject())
        {
            // Read out before the proxy is emptied; afterwards the caller could no longer be given
            // the object.
            object = proxy->GetGameObject();
            proxy->SetGameObject(nullptr);
        }
        registry->ReleaseAndClear(entry);
    }
    // Also reached when the id had no entry or its entry held no object.
    registry->UnregisterId(id);
    return false;
}

void ObjectRegistry::UnregisterId(ObjectId id)
{
    CGameObject* dropped = nullptr;
    Unregister(id, dropped);
}
