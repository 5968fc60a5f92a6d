#pragma once
// The creature operations that combat scripts drive and whose work lies with the creature's death,
// combat and animation handling: entering and leaving combat, the body bag and the weapon trail.
// The creature's owners install an implementation; the default one does nothing.
//
// Update thread only.

#include "base/app/services/InstalledService.h"
#include "base/objects/ObjectId.h"

#include <cstdint>

class CCCreature;

class CreatureCombatOperations : public InstalledService<CreatureCombatOperations>
{
public:
    virtual ~CreatureCombatOperations() = default;

    virtual void EnterCombat(CCCreature& /*creature*/) {}
    virtual void LeaveCombat(CCCreature& /*creature*/) {}
    // Draws or sheathes the weapons and switches the animation banks to follow the combat state.
    virtual void UpdateCombatPresentation(CCCreature& /*creature*/) {}
    // `force` skips the creature's own checks (dead, lootable, not in the party).
    virtual void SpawnBodyBag(CCCreature& /*creature*/, bool /*force*/) {}
    virtual ObjectId GetBodyBagId(const CCCreature& /*creature*/) { return InvalidObjectId; }
    // Only a creature with its animated model shows a trail.
    virtual void EnableWeaponTrail(CCCreature& /*creature*/, bool /*enable*/) {}
};
