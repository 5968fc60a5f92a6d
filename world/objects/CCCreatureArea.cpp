// The creature's active state: a party member is never switched off from outside the party, and a
// creature that really changes state takes or gives up its character controller.

#include "world/objects/CCCreature.h"

#include "world/objects/creature/CreatureServices.h"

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
