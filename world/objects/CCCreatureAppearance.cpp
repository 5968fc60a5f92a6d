// What the creature's appearance answers: gender, race, whether it fights with humanoid
// animations, and the animation of its current stance.

#include "world/objects/CCCreature.h"

#include "world/items/ItemRules.h"

namespace
{
constexpr uint32_t AnimationSetColumn = 0xde80b418u;
// Animations of the stances.
constexpr uint32_t OneWeaponStance = 336;
constexpr uint32_t TwoHandedStance = 337;
constexpr uint32_t DualWeaponStance = 338;
}

int32_t CCCreature::GetGender() const
{
    return m_appearance ? m_appearance->GetGender() : 0;
}

void CCCreature::SetGender(int32_t gender)
{
    if (m_appearance)
        m_appearance->SetGender(gender);
}

void CCCreature::SetRace(int32_t race)
{
    if (m_appearance)
        m_appearance->SetRace(race);
}

int32_t CCCreature::GetRacialType() const
{
    return m_appearance ? m_appearance->GetRace() : -1;
}

bool CCCreature::HasHumanoidCombatAnimations() const
{
    if (!m_appearance)
        return false;
    const YDBase::YDString set =
        ItemRules::Get().StringOr(ItemRules::AppearanceTable, m_appearance->GetAppearanceType(), AnimationSetColumn);
    return set.Find(u"combat_humanoid") >= 0;
}

uint32_t CCCreature::GetStanceAnimation() const
{
    const int32_t stance = m_combatState ? m_combatState->stance : -1;
    switch (stance)
    {
    case 0:
    case 1:
        return OneWeaponStance;
    case 2:
        return TwoHandedStance;
    case 3:
        return DualWeaponStance;
    default:
        return 0;
    }
}
