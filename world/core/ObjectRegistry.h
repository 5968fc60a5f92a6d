#pragma once
// ObjectRegistry: the game layer's handle on the object registry (CGameObjectArray). It keeps no
// state of its own; every operation forwards to the process's registry and does nothing while
// there is none. The registry never owns an object: its entry only points at it.

#include "base/objects/ObjectId.h"

#include <cstdint>

class CGameObject;

class ObjectRegistry
{
public:
    // Whether the process's registry exists.
    static bool IsAvailable();

    // Enters the object under the requested id when the registry accepts it, else under a fresh
    // one, hands the issued id to the object (CGameObject::SetObjectId) and returns it; callers
    // store it in the object's id attribute. -1 for a null object or without a registry.
    static ObjectId Register(ObjectId requested, CGameObject* object);

    // 0 when an object was found, 1 when not (the invalid id, an id never issued, an entry whose
    // object was detached); `object` is null in the second case.
    static uint8_t Lookup(ObjectId id, CGameObject*& object);
    // The object of the id, or null (also without a registry).
    static CGameObject* Find(ObjectId id)
    {
        CGameObject* object = nullptr;
        return Lookup(id, object) == 0 ? object : nullptr;
    }

    // Detaches the entry's object (reported in `object`) and removes the id. Always false.
    static bool Unregister(ObjectId id, CGameObject*& object);
    static void UnregisterId(ObjectId id);
};
