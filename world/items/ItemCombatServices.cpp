/*
 * Default answers to combat's lookups: each resolves an object id at the moment of the call,
 * checks that it names the right kind of object, and copies the answer into the caller's
 * variables.
 */
#include "world/items/ItemCombatServices.h"

#include "world/core/ObjectRegistry.h"
#include "world/items/CCPlaceable.h"
#include "world/items/CProjectile.h"

bool ItemCombatServices::GetProjectileAbility(ObjectId id, int32_t& abilityId, Math::Vector3f& target)
{
    CProjectile* projectile = CProjectile::Find(id);
    // Neither output is written on this path, so the caller must test the result before reading
    // them.
    if (!projectile || !projectile->IsFromAbility())
        return false;
    abilityId = projectile->GetAbilityAttack().abilityId;
    target = projectile->GetTargetPoint();
    return true;
}

bool ItemCombatServices::GetProjectileTarget(ObjectId id, ObjectId& target, Math::Vector3f& point)
{
    CProjectile* projectile = CProjectile::Find(id);
    if (!projectile)
        return false;
    target = projectile->GetTarget();
    point = projectile->GetTargetPoint();
    return true;
}

bool ItemCombatServices::GetPlaceableMaterial(ObjectId placeable, int32_t& out)
{
    CGameObject* object = ObjectRegistry::Find(placeable);
    // An unknown id and an object of another kind both end as null here.
    const CCPlaceable* found = object ? object->AsPlaceable() : nullptr;
    return found && found->GetMaterial(out);
}
