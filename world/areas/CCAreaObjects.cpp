// The area's object lists by kind and by x, its team index, the pools of ready-made creatures,
// the markers its creatures hold, object creation and the one iteration cursor.
#include "world/areas/CCArea.h"

#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "world/areas/CCParty.h"
#include "world/items/CProjectileManager.h"
#include "world/actions/VisualEffectManager.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"
#include "world/objects/WorldObjectServices.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
CCArea::ObjectMaker& Maker()
{
    static CCArea::ObjectMaker maker;
    return maker;
}

CCArea::PreloadQuery& Preloading()
{
    static CCArea::PreloadQuery query;
    return query;
}

bool IsStaticType(GameObjectType type)
{
    switch (type)
    {
    case GameObjectType::Store:
    case GameObjectType::Trigger:
    case GameObjectType::Placeable:
    case GameObjectType::AreaOfEffect:
    case GameObjectType::Waypoint:
    case GameObjectType::SoundObject:
        return true;
    default:
        return false;
    }
}

bool IsMobileType(GameObjectType type)
{
    return type == GameObjectType::Creature || type == GameObjectType::Item || type == GameObjectType::Projectile;
}

// "pool_" with the template's name less its extension and the slot: only a "." among the last
// four characters marks an extension, so a short name without one is kept whole.
YDBase::YDString PoolTag(const YDBase::YDString& templateName, size_t slot)
{
    const std::u16string name(templateName.c_str(), templateName.Length());
    size_t keep = name.size();
    const size_t from = name.size() >= 4 ? name.size() - 4 : 0;
    const size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string::npos && dot >= from)
        keep = dot;
    std::u16string tag = u"pool_" + name.substr(0, keep);
    for (const char c : std::to_string(slot))
        tag.push_back(static_cast<char16_t>(c));
    return YDBase::YDString(tag.c_str());
}
}

int32_t CCArea::s_preloadWaitMilliseconds = 2000;

CCObject* CCArea::ResolveListed(ObjectId id)
{
    CGameObject* object = nullptr;
    if (id == InvalidObjectId || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    return object->AsCCObject();
}

// --- object lists -----------------------------------------------------------------------------------

void CCArea::ClassifyObject(ObjectId id)
{
    CCObject* object = ResolveListed(id);
    if (!object)
        return;
    const GameObjectType type = object->GetObjectType();
    if (IsStaticType(type))
        m_staticObjects.Add(id);
    else if (IsMobileType(type))
        m_mobileObjects.Add(id);
    if (m_objectsByX.Contains(id))
        return;
    size_t at = 0;
    if (FindSortedObjectIndex(at, object->GetPositionValue().x))
        m_objectsByX.Insert(at, id);
    else
        m_objectsByX.Add(id);
}

void CCArea::RemoveFromObjectLists(ObjectId id)
{
    m_objectsByX.Remove(id);
    m_mobileObjects.Remove(id);
    m_staticObjects.Remove(id);
}

// --- pools ----------------------------------------------------------------------------------------

bool CCArea::CreatePool(const YDBase::YDString& templateName, int32_t count)
{
    // Pools are filled while the area loads; later they would stall the frame.
    constexpr int32_t LoadingGameMode = 9;
    if (WorldObjectServices::Get().GetGameMode() != LoadingGameMode || count < 1 || count > MaxPoolSlots ||
        HasPool(templateName))
        return false;
    m_poolSlots[templateName].assign(static_cast<size_t>(count), InvalidObjectId);
    return true;
}

int32_t CCArea::GetPoolSize(const YDBase::YDString& templateName) const
{
    const std::vector<ObjectId>* pool = FindPool(templateName);
    return pool ? static_cast<int32_t>(pool->size()) : 0;
}

const std::vector<ObjectId>* CCArea::FindPool(const YDBase::YDString& templateName) const
{
    const auto found = m_poolSlots.find(templateName);
    return found == m_poolSlots.end() ? nullptr : &found->second;
}

void CCArea::AddToPool(const YDBase::YDString& templateName, ObjectId id)
{
    if (!templateName.IsEmpty())
        m_poolSlots[templateName].push_back(id);
}

CCCreature* CCArea::FillPoolSlot(const YDBase::YDString& name, std::vector<ObjectId>& slots, size_t slot)
{
    CCObject* made = SpawnObject(static_cast<int32_t>(GameObjectType::Creature), name,
                                 Math::Vector3f(PoolParkingCoordinate, PoolParkingCoordinate, 0.0f));
    CCCreature* creature = made ? made->AsCreature() : nullptr;
    if (!creature)
        return nullptr;
    slots[slot] = creature->GetId();
    creature->CreatePoolEntry(name);
    creature->SetTag(PoolTag(name, slot));
    creature->SetActive(false);
    return creature;
}

void CCArea::FillPools()
{
    for (auto& [name, slots] : m_poolSlots)
    {
        for (size_t slot = 0; slot < slots.size(); ++slot)
        {
            if (slots[slot] == InvalidObjectId)
                FillPoolSlot(name, slots, slot);
        }
    }
}

CCArea::PreloadQuery CCArea::InstallPreloadQuery(PreloadQuery query)
{
    PreloadQuery previous = std::move(Preloading());
    Preloading() = std::move(query);
    return previous;
}

CCObject* CCArea::SpawnObject(int32_t type, const YDBase::YDString& templateName, const Math::Vector3f& position)
{
    if (!Maker())
        return nullptr;
    if (type == static_cast<int32_t>(GameObjectType::Creature) && Preloading() && Preloading()(templateName))
    {
        // A creature whose resources are still coming in loads faster once they are there, but
        // a preload that never ends must not hang the game: past the limit the load goes on.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(s_preloadWaitMilliseconds);
        while (Preloading()(templateName))
        {
            if (std::chrono::steady_clock::now() >= limit)
            {
                QM_LOG(Warning, u"Areas: \"%ls\" still preloading after %d ms; loading it anyway",
                       templateName.c_str(), s_preloadWaitMilliseconds);
                break;
            }
            std::this_thread::yield();
        }
    }
    CCObject* object = Maker()(type, templateName);
    if (!object)
        return nullptr;
    object->PrepareForPlacement();
    // On the ground when the area has a collision scene to find it in; as asked otherwise.
    bool found = false;
    Math::Vector3f normal;
    const float ground = GetGroundHeightAt(position, found, normal);
    object->AddToArea(this, Math::Vector3f(position.x, position.y, found ? ground : position.z), false);
    return object;
}

CCArea::ObjectMaker CCArea::InstallObjectMaker(ObjectMaker maker)
{
    ObjectMaker previous = std::move(Maker());
    Maker() = std::move(maker);
    return previous;
}

CCObject* CCArea::CreateObject(int32_t type, const YDBase::YDString& templateName, const Math::Vector3f& position)
{
    const auto pool = m_poolSlots.find(templateName);
    if (pool == m_poolSlots.end())
        return SpawnObject(type, templateName, position);
    std::vector<ObjectId>& slots = pool->second;
    CCCreature* handed = nullptr;
    for (const ObjectId id : slots)
    {
        CCObject* object = ResolveListed(id);
        CCCreature* creature = object ? object->AsCreature() : nullptr;
        if (creature && creature->IsPoolWaiting())
        {
            handed = creature;
            break;
        }
    }
    // A slot no loading step filled (a pool made after the area's objects started) makes its
    // creature now rather than leave the script with nothing.
    for (size_t slot = 0; !handed && slot < slots.size(); ++slot)
    {
        if (slots[slot] == InvalidObjectId)
            handed = FillPoolSlot(templateName, slots, slot);
    }
    if (!handed)
        return nullptr;
    handed->SetPoolWaiting(false);
    handed->SetPosition(position, true);
    return handed;
}

// --- markers ----------------------------------------------------------------------------------------

int32_t CCArea::AcquireMarker(int32_t owner, const Math::Vector3f& position, const Math::Vector3f& facing)
{
    for (Marker& marker : m_markers)
    {
        if (!marker.free)
            continue;
        marker.free = false;
        marker.owner = owner;
        if (CCObject* effect = ResolveListed(static_cast<ObjectId>(marker.effectId)))
        {
            effect->SetPosition(position, true);
            effect->SetOrientation(facing);
            effect->SetEnabled(true);
        }
        return marker.effectId;
    }
    VisualEffectRequest request;
    request.row = MarkerEffectType;
    request.scale = 1.0f;
    request.hasPosition = true;
    request.position = position;
    request.hasOrientation = true;
    request.orientation = facing;
    const int32_t id = VisualEffectManager::GetInstance().CreateEffectFor(request, GetId());
    if (CCObject* effect = ResolveListed(static_cast<ObjectId>(id)))
        effect->SetEnabled(true);
    m_markers.push_back({id, owner, false});
    return id;
}

void CCArea::ReleaseMarker(int32_t owner)
{
    for (Marker& marker : m_markers)
    {
        if (marker.free || marker.owner != owner)
            continue;
        if (CCObject* effect = ResolveListed(static_cast<ObjectId>(marker.effectId)))
            effect->SetEnabled(false);
        marker.free = true;
        marker.owner = -1;
        return;
    }
}

// --- iteration and removal --------------------------------------------------------------------------

bool CCArea::GetFirstObject(ObjectId& id)
{
    if (m_objectsByX.empty())
        return false;
    m_iterationCursor = 0;
    id = m_objectsByX[0];
    return true;
}

bool CCArea::GetNextObject(ObjectId& id)
{
    if (m_iterationCursor >= m_objectsByX.size())
        return false;
    ++m_iterationCursor;
    if (m_iterationCursor >= m_objectsByX.size())
        return false;
    id = m_objectsByX[m_iterationCursor];
    return true;
}

void CCArea::DestroyObjectById(ObjectId id)
{
    if (CCObject* object = ResolveListed(id))
        delete object;
}

void CCArea::RemoveMobileObject(ObjectId id)
{
    DestroyObjectById(id);
    m_mobileObjects.Remove(id);
}

// --- unload ---------------------------------------------------------------------------------------

void CCArea::DestroyObjects()
{
    // Sound objects first: nothing else refers to them.
    while (!m_soundObjects.empty())
    {
        const ObjectId id = m_soundObjects.back();
        m_soundObjects.pop_back();
        RemoveFromObjectLists(id);
        CGameObject* object = nullptr;
        if (ObjectRegistry::Lookup(id, object) == 0 && object && object->AsSoundObject())
            delete object;
    }
    // Projectiles in flight hold the ids of their shooters and targets, and a projectile stuck in
    // an object goes with it: they all go before the objects do.
    if (CProjectileManager* projectiles = CProjectileManager::GetInstance())
        projectiles->DestroyAll();
    // The party travels on: its creatures are placed in the next area, not destroyed with this one.
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    const ObjectId player = WorldObjectServices::Get().GetPlayerCreatureId();
    const auto travels = [&](ObjectId id) {
        return id == player || (party && (party->IsInPool(id) || party->IsActiveMember(id)));
    };
    // Each id leaves its list before its object goes, so that what the object's destruction
    // calls back into never meets it again; an id another's destruction took out is passed over,
    // and what the destructions add is taken in the next round, in list order.
    const auto destroyAll = [&](AreaIdList& list) {
        std::vector<ObjectId> kept;
        while (!list.empty())
        {
            const std::vector<ObjectId> round = list.Ids();
            for (const ObjectId id : round)
            {
                if (!list.Remove(id))
                    continue;
                if (travels(id))
                {
                    kept.push_back(id);
                    continue;
                }
                if (CCObject* object = ResolveListed(id))
                    delete object;
            }
        }
        for (const ObjectId id : kept)
            list.Add(id);
    };
    destroyAll(m_staticObjects);
    destroyAll(m_mobileObjects);
}
