#pragma once
// What combat asks of items and projectiles: an item's on-hit properties applied for an attack,
// and the ability and target of a projectile in flight. The item layer installs an implementation;
// until it does, no item has on-hit properties. Projectiles answer for themselves.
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

    // The item applies its on-hit properties for the attack on behalf of the holder.
    virtual void ApplyOnHitProperties(CCItem& /*item*/, const OnHitAttack& /*attack*/, ObjectId /*holder*/) {}
    // The material value of a placeable that a weapon strikes; false for anything else.
    virtual bool GetPlaceableMaterial(ObjectId placeable, int32_t& out);
    // The ability and the target point of the projectile; false when it does not exist or holds
    // no ability.
    virtual bool GetProjectileAbility(ObjectId projectile, int32_t& abilityId, Math::Vector3f& target);
    // What the projectile flies at: its target object, or -1 and the point it aims at; false when
    // it does not exist.
    virtual bool GetProjectileTarget(ObjectId projectile, ObjectId& target, Math::Vector3f& point);
};
