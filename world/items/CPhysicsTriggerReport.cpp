/*
 * Routes contacts between physics shapes to the placeables and objects that own them, and holds
 * the process-wide pointer through which the report is reached. OnTrigger sorts a contact by the
 * flags and order of its two shapes, wakes both actors, resolves the owners and calls the matching
 * handler. A contact whose owners cannot be resolved ends there.
 */
#include "world/items/CPhysicsTriggerReport.h"

#include "world/core/ObjectRegistry.h"
#include "world/items/CCPlaceable.h"

namespace
{
// Borrowed: nothing here deletes the report, so it must be replaced or set to null before the
// report dies.
Physics::IPhysicsTriggerReport* g_triggerReport = nullptr;
}

Physics::IPhysicsTriggerReport* Physics::GetTriggerReport()
{
    return g_triggerReport;
}

void Physics::SetTriggerReport(IPhysicsTriggerReport* report)
{
    g_triggerReport = report;
}

CGameObject* CPhysicsTriggerReport::OwnerObject(const Physics::TriggerShape& shape)
{
    return shape.ownerKind == Physics::TriggerShape::GameObjectOwner ? shape.object : nullptr;
}

CCPlaceable* CPhysicsTriggerReport::OwnerPlaceable(const Physics::TriggerShape& shape)
{
    if (CGameObject* owner = OwnerObject(shape))
        return owner->AsPlaceable();
    CGameObject* object = ObjectRegistry::Find(shape.ownerId);
    return object ? object->AsPlaceable() : nullptr;
}

void CPhysicsTriggerReport::Wake(const Physics::TriggerShape& a, const Physics::TriggerShape& b)
{
    if (a.actor)
        a.actor->WakeUp();
    if (b.actor)
        b.actor->WakeUp();
}

void CPhysicsTriggerReport::OnTrigger(const Physics::TriggerShape& a, uint32_t flagsA, const Physics::TriggerShape& b,
                                      uint32_t flagsB, uint32_t status)
{
    if ((flagsA & GameObjectFlag) != 0 && (flagsB & PlaceableTriggerFlag) != 0)
    {
        // When both status bits are set, the beginning is handled and the end is not.
        if ((status & ContactBegins) != 0)
        {
            Wake(a, b);
            CCPlaceable* placeable = OwnerPlaceable(b);
            CGameObject* other = OwnerObject(a);
            if (placeable && other)
                placeable->OnTriggerShapeEntered(other->GetId(), b.position);
        }
        else if ((status & ContactEnds) != 0)
        {
            Wake(a, b);
            CGameObject* other = OwnerObject(a);
            CCObject* mover = other ? other->AsCCObject() : nullptr;
            CCPlaceable* placeable = mover ? OwnerPlaceable(b) : nullptr;
            if (placeable && placeable->IsPhysicallyPlaced())
                mover->OnPositionChanged(mover->GetPositionValue(), true);
        }
        // Returning here keeps a pair whose shapes both carry both flags from also being handled
        // as a touch below.
        return;
    }
    if ((flagsA & PlaceableTriggerFlag) != 0 && (flagsB & GameObjectFlag) != 0 && (status & ContactBegins) != 0)
    {
        Wake(a, b);
        CCPlaceable* placeable = OwnerPlaceable(a);
        CGameObject* other = OwnerObject(b);
        if (placeable && other)
            placeable->OnPlayerTouched(other->GetId());
    }
}
