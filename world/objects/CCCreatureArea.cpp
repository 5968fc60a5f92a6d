// The creature's area membership and active state. Joining an area tells the creature's script
// once (event 3), brings the areas of effect it owns along, sizes the path agent and lays out the
// engagement rings; leaving stops its ambient dialogues, gives up its ring places and ends its
// commands. A party member is never switched off from outside the party, and a creature that
// really changes state takes or gives up its character controller; joining an area gives it one.

#include "world/objects/CCCreature.h"

#include "script/data/CScriptEvent.h"
#include "world/areas/IPlacementArea.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreatureServices.h"

namespace
{
constexpr int32_t AreaEntrySignalEvent = 10;
}

void CCCreature::AddToArea(IPlacementArea* area, const Math::Vector3f& position, bool rejoin)
{
    const bool joining = area && (rejoin || GetAreaId() != area->GetAreaObjectId());
    CreatureServices& services = CreatureServices::Get();
    if (area && GetAreaId() != area->GetAreaObjectId() && !m_enteredArea && IsEventEnabled(EnteredAreaEventType))
    {
        auto* event = new CScriptEvent();
        event->SetEventType(EnteredAreaEventType);
        event->SetCreator(GetId());
        if (services.AddEventDelayed(0, 0, GetId(), GetId(), AreaEntrySignalEvent, event) == 0)
            delete event;
    }
    if (area)
        m_enteredArea = true;
    // Made before the object joins, so that the model goes into the area's scene with it.
    if (area)
        SetupModel();
    CCObject::AddToArea(area, position, rejoin);
    if (!joining)
        return;
    for (const ObjectId effectArea : m_ownAreaEffects)
        services.MoveAreaOfEffect(effectArea, area->GetAreaObjectId(), position);
    SetupPathAgent();
    SetupEngagementRings();
    // A creature set up in an area stands in its physics from the start: most never change from
    // inactive to active, which is the other time a controller is made. Placing it asks the path
    // agent for a free spot, so the agent comes first.
    CreateCharacterController();
}

void CCCreature::RemoveFromArea()
{
    WorldObjectServices::Get().StopAmbientDialogs(GetId());
    ReleaseRingsInArea();
    if (GetAreaId() != InvalidObjectId)
        ClearAllCommands();
    // The areas of effect the creature carries leave with it; AddToArea brings them back.
    for (const ObjectId effectArea : m_ownAreaEffects)
    {
        CCObject* carried = LookupObject(effectArea);
        if (carried && carried->GetArea())
            carried->RemoveFromArea();
    }
    ReleaseAttachedController();
    CCObject::RemoveFromArea();
}

void CCCreature::SetActive(bool active)
{
    // The party keeps its members in the world: a deactivation only lets go of a pending hold.
    if (!active && CreatureServices::Get().IsInPlayerParty(GetId()))
    {
        SetDeactivateAfterAnimation(false);
        return;
    }
    if (active && IsActive() && GetDeactivateAfterAnimation())
    {
        SetDeactivateAfterAnimation(false);
        return;
    }
    const bool wasActive = IsActive();
    CCObject::SetActive(active);
    m_objectLink.SetRate(0.0f);
    m_objectLink.Release();
    if (wasActive == active)
        return;
    if (active)
        CreateCharacterController();
    else
        ReleaseAttachedController();
}
