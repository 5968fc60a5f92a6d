// The area of effect's life: creation and linking, the frame step (attach, creation event,
// duration), destruction through its owning effect, and the maker that type-5 effects use.
#include "world/items/CCAreaOfEffectObject.h"

#include "script/data/CScriptEvent.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/EffectsManager.h"
#include "world/areas/CCArea.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/ItemRules.h"
#include "world/objects/CCCreature.h"
#include "world/objects/WorldObjectServices.h"

#include <algorithm>

namespace
{
constexpr int32_t AoeDestroyEvent = 11;
constexpr int32_t AoeLoadingGameMode = 9;

// Narrows an id to a placed object. An object of the registry that does not answer AsCCObject
// gives null, just like an unknown id.
CCObject* FindPlacedForAreaOfEffect(ObjectId id)
{
    CGameObject* object = nullptr;
    if (id == InvalidObjectId || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    return object->AsCCObject();
}

CCCreature* FindCreatureForAreaOfEffect(ObjectId id)
{
    CCObject* object = FindPlacedForAreaOfEffect(id);
    return object ? object->AsCreature() : nullptr;
}

// Keeps the id single in the creature's list: SetLinkedObject and AttachToLinkedObject both come
// here, and calling one after the other must not list the zone twice.
void CarryAreaOfEffect(CCCreature& creature, ObjectId areaOfEffect)
{
    const std::vector<ObjectId>& carried = creature.GetCarriedEffectAreas();
    if (std::find(carried.begin(), carried.end(), areaOfEffect) == carried.end())
        creature.AddCarriedEffectArea(areaOfEffect);
}
}

CCAreaOfEffectObject::CCAreaOfEffectObject(ObjectId requestedId) : CCObject(GameObjectType::AreaOfEffect, requestedId)
{
    SetInWorld(true);
}

CCAreaOfEffectObject::~CCAreaOfEffectObject()
{
    // The link is an id and not a pointer, so a creature that went first is simply not found. One
    // that remains must drop this id from both lists, or it would go on naming a zone that no
    // longer exists.
    if (CCCreature* linked = FindCreatureForAreaOfEffect(m_linkedObject))
    {
        linked->RemoveCarriedEffectArea(GetId());
        linked->RemoveOverlap(GetId());
    }
    // Called here because the virtual call still reaches this class's override; from the base
    // destructor it would run the CCObject version.
    RemoveFromArea();
    WorldObjectServices::Get().RemoveFromAILevels(*this);
}

CCAreaOfEffectObject* CCAreaOfEffectObject::Find(ObjectId id)
{
    CGameObject* object = nullptr;
    if (id == InvalidObjectId || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    return object->AsAreaOfEffectObject();
}

// --- linking -----------------------------------------------------------------------------------

void CCAreaOfEffectObject::SetLinkedObject(ObjectId id)
{
    // The old creature is looked up through m_linkedObject, so the member may change only at the
    // end. Linking the same creature again takes the id off its list and puts it back once.
    if (CCCreature* old = FindCreatureForAreaOfEffect(m_linkedObject))
        old->RemoveCarriedEffectArea(GetId());
    if (CCCreature* linked = FindCreatureForAreaOfEffect(id))
    {
        CarryAreaOfEffect(*linked, GetId());
        // While a loading screen runs nobody may receive an enter event of their own aura.
        if (WorldObjectServices::Get().GetGameMode() == AoeLoadingGameMode)
            linked->AddOverlap(GetId());
    }
    // Stored even when the id is no creature: another placed object has no lists to join here, but
    // its area and position can still be followed.
    m_linkedObject = id;
}

// Needs the link to be set already and does nothing unless it leads to a creature. The overlap is
// added whatever the game mode, so the creature counts as inside before the zone enters its area
// and gets no enter event. The move itself waits for Update.
void CCAreaOfEffectObject::AttachToLinkedObject()
{
    CCCreature* linked = FindCreatureForAreaOfEffect(m_linkedObject);
    if (!linked)
        return;
    CarryAreaOfEffect(*linked, GetId());
    linked->AddOverlap(GetId());
    m_attachPending = true;
}

void CCAreaOfEffectObject::EnterLinkedArea()
{
    CCObject* linked = FindPlacedForAreaOfEffect(m_linkedObject);
    if (!linked)
        return;
    if (IPlacementArea* area = linked->GetArea())
        AddToArea(area, linked->GetPositionValue(), false);
}

// --- frame -------------------------------------------------------------------------------------

void CCAreaOfEffectObject::AITick()
{
    AdvanceTimeDelta();
    const WorldTimeDelta* delta = GetTimeDelta();
    // A missing time delta counts as 0 ms: the duration does not shrink, but pending work, effects
    // and commands still run.
    Update(delta ? delta->elapsed : 0u);
}

bool CCAreaOfEffectObject::Update(uint32_t elapsedMs)
{
    // The request stays pending from update to update until the linked object can be found. It is
    // then spent, even if that object has no area to enter.
    if (m_attachPending && FindPlacedForAreaOfEffect(m_linkedObject))
    {
        EnterLinkedArea();
        m_attachPending = false;
    }
    // Sent at the first update and not from the constructor, because the creator, ability and
    // script are set after construction. The flag is cleared before signalling, so an update made
    // from within the event could not send it again.
    if (m_creationEventPending)
    {
        m_creationEventPending = false;
        auto* event = new CScriptEvent();
        event->SetEventType(CreationEventType);
        event->SetCreator(m_creator);
        event->SetObjectId(0, GetId());
        event->SetInt(0, m_ability);
        SignalEvent(event);
    }
    if (m_durationType == TimedDuration)
    {
        // Comparing before subtracting keeps the unsigned duration from wrapping. With 1000 ms
        // left and steps of 400, it falls to 600, then 200; the third step finds 400 >= 200,
        // schedules the destruction and skips effects and commands.
        if (elapsedMs >= m_duration)
        {
            m_duration = 0;
            ScheduleDestroy(0.0f);
            return false;
        }
        m_duration -= elapsedMs;
    }
    UpdateEffects();
    UpdateCommands();
    return true;
}

// --- events ------------------------------------------------------------------------------------

void CCAreaOfEffectObject::HandleAIEvent(int32_t eventId, ObjectId caller, void* payload, uint32_t day, uint32_t ms)
{
    // An owned zone goes through its effect so that the two end together. Without an owner, or
    // with no linked object and no area to hold the effect, the event passes straight to the base
    // class.
    if (eventId == AoeDestroyEvent && m_owningEffectId >= 0)
    {
        // The effect lives on the object the area of effect is linked to, or on the area when
        // it was cast at a location.
        SEffectsHolder* holder = nullptr;
        if (CCObject* linked = FindPlacedForAreaOfEffect(m_linkedObject))
            holder = linked;
        else if (CCArea* area = GetAreaObject())
            holder = area;
        if (holder)
        {
            // Cleared before the removal, because ReleaseAreaOfEffect calls ScheduleDestroy anew
            // in the course of it.
            ClearDestroyScheduled();
            const ObjectId self = GetId();
            GetEffectsManager()->RemoveEffectById(*holder, m_owningEffectId);
            // The removal released this object, which then goes with its own destroy event. An
            // effect that is no longer there released nothing: the object goes now instead of
            // waiting for an owner that will never come.
            CCAreaOfEffectObject* still = Find(self);
            // The id is looked up again since the removal may have ended this object. The pointer
            // test must stand first: only when it holds may the member be read.
            if (still != this || m_owningEffectId < 0)
                return;
            m_owningEffectId = -1;
        }
    }
    CCObject::HandleAIEvent(eventId, caller, payload, day, ms);
}

void CCAreaOfEffectObject::SignalEventWithObject(bool flag, ObjectId, ObjectId target, int32_t, bool immediate)
{
    CCObject::SignalEventWithObject(flag, m_creator, target, m_ability, immediate);
}

// --- the maker of type-5 effects ---------------------------------------------------------------

namespace
{
// Builds the zone for an effect and returns its id, or the invalid id without an effect or an
// area. The order matters: SetAreaEffectId supplies the shape, which must be known when AddToArea
// places the corners.
ObjectId CreateAreaOfEffectForEffect(const AreaOfEffectServices::Request& request)
{
    if (!request.effect || !request.area)
        return InvalidObjectId;
    const CGameEffect& effect = *request.effect;
    auto* made = new CCAreaOfEffectObject(InvalidObjectId);
    made->SetCreatorId(static_cast<ObjectId>(effect.GetCreatorId()));
    if (!request.ownerIsArea)
        made->SetLinkedObject(request.owner);
    made->SetAreaEffectId(effect.GetInt(0));
    made->SetAbility(effect.GetAbilityId());
    if (const YDBase::YDString script = effect.GetString(0); !script.IsEmpty())
        made->SetEventScript(script);
    // The owner becomes the target even when it is an area, a case in which no link was made
    // above.
    made->SetTarget(request.owner);
    made->SetOrientation(request.orientation);
    made->AddToArea(request.area, request.position, false);
    made->SetOwningEffectId(effect.GetId());
    // A creator id that leads to no placed object is dropped, so later events and
    // CreatorOfAreaOfEffect report the invalid id.
    if (!FindPlacedForAreaOfEffect(made->GetCreatorId()))
        made->SetCreatorId(InvalidObjectId);
    return made->GetId();
}

ObjectId CreatorOfAreaOfEffect(ObjectId id)
{
    const CCAreaOfEffectObject* object = CCAreaOfEffectObject::Find(id);
    return object ? object->GetCreatorId() : InvalidObjectId;
}

void RetargetAreaOfEffect(ObjectId id, ObjectId owner)
{
    // Fills in a missing target only; once a valid owner is stored, later calls change nothing.
    if (CCAreaOfEffectObject* object = CCAreaOfEffectObject::Find(id); object && object->GetTarget() == InvalidObjectId)
        object->SetTarget(owner);
}

void ReleaseAreaOfEffect(ObjectId id)
{
    if (CCAreaOfEffectObject* object = CCAreaOfEffectObject::Find(id))
    {
        // Giving up the effect id first makes the coming destroy event take the base path in
        // HandleAIEvent; with the id still set, it would ask for the same effect to be removed
        // again.
        object->SetOwningEffectId(-1);
        object->ScheduleDestroy(0.0f);
    }
}
}

namespace AreaOfEffects
{
void RegisterEffectFactory()
{
    AreaOfEffectServices services;
    services.create = &CreateAreaOfEffectForEffect;
    services.creatorOf = &CreatorOfAreaOfEffect;
    services.retarget = &RetargetAreaOfEffect;
    services.release = &ReleaseAreaOfEffect;
    RegisterAreaOfEffectServices(services);
}

void UnregisterEffectFactory()
{
    // Registers a default-built table in place of the four functions above.
    RegisterAreaOfEffectServices(AreaOfEffectServices{});
}
}
