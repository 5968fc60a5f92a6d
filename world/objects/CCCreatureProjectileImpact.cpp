// What a creature does when a projectile reaches it, and the creature's data that goes with the
// impact event of an ability it released (from its own animation or through a projectile).

#include "world/objects/CCCreature.h"

#include "script/data/CScriptEvent.h"
#include "world/objects/creature/CreatureStanceServices.h"

namespace
{
// Abilities of this kind are lent by an item, which the impact event names.
constexpr int32_t ItemLentAbilityKind = 4;
constexpr uint32_t AbilityItemObject = 1;
constexpr uint32_t AbilityHitCountInt = 2;
}

void CCCreature::OnProjectileImpact(int32_t impactType, const Math::Vector3f& point)
{
    // The impact type is the row of the surface sounds; the creature's own material picks the
    // column, as its footsteps do.
    PlaySurfaceSound(impactType, point);
}

void CCCreature::AddAbilityDataToEvent(CScriptEvent& event, int32_t abilityId)
{
    AttackRecord& record = m_hands.target;
    const bool current = abilityId != 0 && record.abilityId == abilityId;
    const int32_t kind = CCCreatureStats::GetAbilityType(abilityId, 0);
    event.SetObjectId(AbilityItemObject, current && kind == ItemLentAbilityKind ? record.itemId : InvalidObjectId);
    if (current)
        event.SetInt(AbilityHitCountInt, record.hitCounter++);
}
