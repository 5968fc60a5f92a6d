#pragma once
// The game's physics trigger report: contacts between a placeable's trigger shape and another
// game object's shape become the placeable's script events (16 when a character walks into its
// trigger shape, 77 when the placeable touches the player's creature); the end of a contact with
// a placeable that lies physically placed makes the other object look again at what it stands on.
// Every other contact is ignored, the shapes' actors left asleep.
//
// Update thread only (see world/IPhysicsTriggerReport.h).

#include "world/IPhysicsTriggerReport.h"

class CCPlaceable;

class CPhysicsTriggerReport final : public Physics::IPhysicsTriggerReport
{
public:
    void OnTrigger(const Physics::TriggerShape& a, uint32_t flagsA, const Physics::TriggerShape& b, uint32_t flagsB,
                   uint32_t status) override;

private:
    // The owner as a game object; null when the shape's owner is not one.
    static CGameObject* OwnerObject(const Physics::TriggerShape& shape);
    // The placeable owning the shape, through its owner record or its owner's id.
    static CCPlaceable* OwnerPlaceable(const Physics::TriggerShape& shape);
    static void Wake(const Physics::TriggerShape& a, const Physics::TriggerShape& b);
};
