#pragma once
// What combat asks of projectiles and placeables: the ability and target of a projectile in flight
// and the material a weapon strikes. Projectiles and placeables answer for themselves; an item's
// on-hit properties are the item's own (CCItem::SignalOnHitProperties).
//
// Update thread only.

#include "base/app/services/InstalledService.h"
#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"

#include <cstdint>

class CCItem;

// The attack an item's on-hit properties answer to.
struct OnHitAttack
{
    int32_t kind = 0;
    int32_t value = 0;
    ObjectId targetId = InvalidObjectId;
};

class ItemCombatServices : public InstalledService<ItemCombatServices>
{
public:
    virtual ~ItemCombatServices() = default;

    // The material value of a placeable that a weapon strikes; false for anything else.
    virtual bool GetPlaceableMaterial(ObjectId placeable, int32_t& out);
    // The ability and the target point of the projectile; false when it does not exist or holds
    // no ability.
    virtual bool GetProjectileAbility(ObjectId projectile, int32_t& abilityId, Math::Vector3f& target);
    // What the projectile flies at: its target object, or -1 and the point it aims at; false when
    // it does not exist.
    virtual bool GetProjectileTarget(ObjectId projectile, ObjectId& target, Math::Vector3f& point);
};
