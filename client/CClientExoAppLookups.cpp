// Object lookups by id: one registry probe, one type-byte comparison and one virtual cast, with no
// allocation, since every subsystem calls them many times a frame.
#include "client/CClientExoApp.h"

#include "world/core/CGameObject.h"
#include "base/objects/CGameObjectArray.h"
#include "client/CCPlayer.h"
#include "client/module/CCModule.h"
#include "client/module/ModuleJournal.h"
#include "client/GameLayerServices.h"
#include "client/IGameArea.h"

namespace
{
// Gives null alike for a registry that is switched off, one that has no instance and an id it does
// not know, so callers need a single null test.
CGameObject* Find(bool registryAccessor, ObjectId id)
{
    // With the accessor off Instance() is not called at all.
    CGameObjectArray* registry = registryAccessor ? CGameObjectArray::Instance() : nullptr;
    CGameObject* object = nullptr;
    // Lookup reports through its result and fills object by reference; on failure the result
    // decides and object is not looked at.
    if (!registry || !registry->Lookup(id, object))
        return nullptr;
    return object;
}

// Result is deduced from the cast alone, so the compiler cannot tell whether type and cast belong
// together. A caller has to name the same kind of object in both.
template <class Result>
Result* FindTyped(bool registryAccessor, ObjectId id, GameObjectType type, Result* (CGameObject::*cast)())
{
    CGameObject* object = Find(registryAccessor, id);
    // The condition of the ?: is the whole &&, so the cast runs only on an object that exists and
    // has the wanted type. Called through the member pointer, a virtual cast still reaches the
    // object's own override.
    return object && object->GetObjectType() == type ? (object->*cast)() : nullptr;
}

// Compares no type: the object's own cast decides, and a null from it goes straight to the caller.
template <class Result>
Result* FindCast(bool registryAccessor, ObjectId id, Result* (CGameObject::*cast)())
{
    CGameObject* object = Find(registryAccessor, id);
    return object ? (object->*cast)() : nullptr;
}
}

namespace
{
// The ids first: an object's refresh may create or delete others.
void ForEachGameObject(bool registryAccessor, void (CGameObject::*step)())
{
    CGameObjectArray* registry = registryAccessor ? CGameObjectArray::Instance() : nullptr;
    // A copy of the ids, not of pointers: a pointer kept here could dangle once a step has deleted
    // its object.
    YDBase::YDDynArray<ObjectId> ids;
    if (!registry || !registry->GetAllIds(ids))
        return;
    for (int32_t i = 0; i < ids.Size(); ++i)
    {
        // Looked up again right before its step. With ids {5, 6}, if the step on 5 deletes 6, the
        // second lookup gives null and 6 is skipped; an object created meanwhile is not in the
        // list and is not visited.
        if (CGameObject* object = Find(registryAccessor, ids[i]))
            (object->*step)();
    }
}
}

// There is no filter by type here: the notice goes to whatever is registered, and the object
// decides whether it concerns it.
void CClientExoApp::RefreshCreatureAppearances()
{
    ForEachGameObject(m_objectRegistryAccessor, &CGameObject::OnShowGoreChanged);
}

// The journal's plot-giver and destination lists follow with the journal.
void CClientExoApp::RefreshPlotMarkers()
{
    ForEachGameObject(m_objectRegistryAccessor, &CGameObject::OnPlotAssistChanged);
    // The journal's marker lists follow the option too.
    CCModule* module = GetModule();
    // No module and a module without a journal both end here, after the objects have had their
    // notice.
    if (Client::IModuleJournal* journal = module ? module->GetJournal() : nullptr)
        journal->RefreshMarkers();
}

CGameObject* CClientExoApp::GetGameObject(ObjectId id) const
{
    return Find(m_objectRegistryAccessor, id);
}

// Null means either an unknown id or an object that is not placed; DescribeObject uses this as its
// test for placed.
CCObject* CClientExoApp::GetCCObjectByObjectId(ObjectId id) const
{
    return FindCast(m_objectRegistryAccessor, id, &CGameObject::AsCCObject);
}

CCModule* CClientExoApp::GetModuleByObjectId(ObjectId id) const
{
    return FindTyped(m_objectRegistryAccessor, id, GameObjectType::Module, &CGameObject::AsModule);
}

CCArea* CClientExoApp::GetAreaByObjectId(ObjectId id) const
{
    return FindTyped(m_objectRegistryAccessor, id, GameObjectType::Area, &CGameObject::AsArea);
}

CCCreature* CClientExoApp::GetCreatureByObjectId(ObjectId id) const
{
    return FindTyped(m_objectRegistryAccessor, id, GameObjectType::Creature, &CGameObject::AsCreature);
}

CCItem* CClientExoApp::GetItemByObjectId(ObjectId id) const
{
    return FindTyped(m_objectRegistryAccessor, id, GameObjectType::Item, &CGameObject::AsItem);
}

CCTrigger* CClientExoApp::GetTriggerByObjectId(ObjectId id) const
{
    return FindTyped(m_objectRegistryAccessor, id, GameObjectType::Trigger, &CGameObject::AsTrigger);
}

CProjectile* CClientExoApp::GetProjectileByObjectId(ObjectId id) const
{
    return FindTyped(m_objectRegistryAccessor, id, GameObjectType::Projectile, &CGameObject::AsProjectile);
}

CCPlaceable* CClientExoApp::GetPlaceableByObjectId(ObjectId id) const
{
    return FindTyped(m_objectRegistryAccessor, id, GameObjectType::Placeable, &CGameObject::AsPlaceable);
}

CCAreaOfEffectObject* CClientExoApp::GetAreaOfEffectByObjectId(ObjectId id) const
{
    return FindTyped(m_objectRegistryAccessor, id, GameObjectType::AreaOfEffect, &CGameObject::AsAreaOfEffectObject);
}

CCSoundObject* CClientExoApp::GetSoundObjectByObjectId(ObjectId id) const
{
    return FindTyped(m_objectRegistryAccessor, id, GameObjectType::SoundObject, &CGameObject::AsSoundObject);
}

MapLocation* CClientExoApp::GetMapLocationByObjectId(ObjectId id) const
{
    return FindTyped(m_objectRegistryAccessor, id, GameObjectType::MapLocation, &CGameObject::AsMapLocation);
}

MapObject* CClientExoApp::GetMapObjectByObjectId(ObjectId id) const
{
    return FindTyped(m_objectRegistryAccessor, id, GameObjectType::MapObject, &CGameObject::AsMapObject);
}

CCWayPoint* CClientExoApp::GetWaypointByObjectId(ObjectId id) const
{
    return FindCast(m_objectRegistryAccessor, id, &CGameObject::AsWayPoint);
}

ItemPossessor* CClientExoApp::GetItemPossessorByObjectId(ObjectId id) const
{
    return FindCast(m_objectRegistryAccessor, id, &CGameObject::AsItemPossessor);
}

// InvalidObjectId in m_moduleId stands for no module, and is answered without probing the
// registry. The getters for journal and world map build on this and pass its null on.
CCModule* CClientExoApp::GetModule() const
{
    if (!m_objectRegistryAccessor || m_moduleId == InvalidObjectId)
        return nullptr;
    return FindCast(m_objectRegistryAccessor, m_moduleId, &CGameObject::AsModule);
}

CCParty* CClientExoApp::GetPlayerParty() const
{
    return m_player ? m_player->GetParty() : nullptr;
}

// Without a player this is InvalidObjectId, never a stale id; GetPlayerAreaId tests for exactly
// that value.
ObjectId CClientExoApp::GetPlayerCreatureId() const
{
    return m_player ? m_player->GetPlayerObjectId() : InvalidObjectId;
}

CCCreature* CClientExoApp::GetPlayerCreature() const
{
    return GetCreatureByObjectId(GetPlayerCreatureId());
}

SmartData::IAttribute* CClientExoApp::FindObjectAttributes(uint32_t objectId)
{
    // Only placed objects publish attributes.
    CGameObject* object = Find(m_objectRegistryAccessor, objectId);
    // AsCCObject serves only as a test here; the attributes are asked of the base object.
    return object && object->AsCCObject() ? object->GetPublishedAttributes() : nullptr;
}

WorldMap* CClientExoApp::GetWorldMap() const
{
    CCModule* module = GetModule();
    Client::IModuleWorldMap* worldMap = module ? module->GetWorldMap() : nullptr;
    return worldMap ? worldMap->AsWorldMap() : nullptr;
}

Journal* CClientExoApp::GetJournal() const
{
    CCModule* module = GetModule();
    Client::IModuleJournal* journal = module ? module->GetJournal() : nullptr;
    return journal ? journal->AsJournal() : nullptr;
}

// The area comes from the area directory, keyed by the player's creature, not from the object
// registry. No player and no directory both give InvalidObjectId.
ObjectId CClientExoApp::GetPlayerAreaId() const
{
    const ObjectId creature = GetPlayerCreatureId();
    Client::IAreaDirectory* areas = Client::GetAreaDirectory();
    if (creature == InvalidObjectId || !areas)
        return InvalidObjectId;
    return areas->GetCreatureAreaId(creature);
}

// Without a player area the answer is false, the same as for an area whose rooms are all there.
bool CClientExoApp::IsPlayerAreaStreaming() const
{
    const Client::IGameArea* area = GetPlayerArea();
    return area && area->HasPendingRooms();
}

// GetPlayerAreaId hands back only an id, so the directory is fetched and tested again before
// FindArea.
Client::IGameArea* CClientExoApp::GetPlayerArea() const
{
    const ObjectId areaId = GetPlayerAreaId();
    Client::IAreaDirectory* areas = Client::GetAreaDirectory();
    if (areaId == InvalidObjectId || !areas)
        return nullptr;
    return areas->FindArea(areaId);
}
