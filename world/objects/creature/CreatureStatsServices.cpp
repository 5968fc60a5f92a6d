#include "world/objects/creature/CreatureStatsServices.h"

#include "world/items/CCAreaOfEffectObject.h"
#include "world/items/CCPlaceable.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>

bool CreatureStatsServices::GetAbilityType(int32_t ability, int32_t& type)
{
    const int32_t found = ::GetAbilityType(static_cast<uint32_t>(ability), 0);
    if (found == 0)
        return false;
    type = found;
    return true;
}

bool CreatureStatsServices::HasAbility(CCCreatureStats& stats, int32_t ability, int32_t type)
{
    AbilitySet& set = stats.GetAbilitySet();
    return set.FindInstance(static_cast<uint32_t>(ability), set.GetList(type), YDBase::YDString()) != nullptr;
}

void CreatureStatsServices::AddAbility(CCCreatureStats& stats, int32_t ability, int32_t type)
{
    stats.AddAbility(ability, type, InvalidObjectId);
}

void CreatureStatsServices::RemoveAbility(CCCreatureStats& stats, int32_t ability, int32_t type)
{
    stats.RemoveAbility(ability, type, YDBase::YDString(), 0);
}

void CreatureStatsServices::GetAbilities(CCCreatureStats& stats, int32_t type, std::vector<int32_t>& out)
{
    const YDBase::YDDynArray<AbilityInstance*> instances = stats.GetAbilitySet().GetList(type).Value();
    for (const AbilityInstance* instance : instances)
    {
        if (instance && instance->GetAbilityId() >= 0)
            out.push_back(instance->GetAbilityId());
    }
}

void CreatureStatsServices::SetModalAbility(CCCreatureStats& stats, int32_t ability, bool active)
{
    std::vector<int32_t>& list = stats.GetActiveAbilities();
    const auto found = std::find(list.begin(), list.end(), ability);
    if (active && found == list.end())
        list.push_back(ability);
    else if (!active && found != list.end())
        list.erase(found);
}

void CreatureStatsServices::SetCooldown(CCCreatureStats&, int32_t, float, const YDBase::YDString&)
{
}

float CreatureStatsServices::GetRemainingCooldown(CCCreatureStats&, int32_t, const YDBase::YDString&)
{
    return 0.0f;
}

int32_t CreatureStatsServices::CheckAbilityConditions(CCCreatureStats&, int32_t, int32_t)
{
    return 1;
}

bool CreatureStatsServices::IsAbilityUsable(CCCreatureStats&, int32_t)
{
    return true;
}

bool CreatureStatsServices::IsAbilityAvailable(CCCreatureStats& stats, int32_t ability)
{
    int32_t type = 0;
    return ability > 0 && GetAbilityType(ability, type) && HasAbility(stats, ability, type);
}

void CreatureStatsServices::AssignQuickSlot(CCCreatureStats& stats, int32_t slot, int32_t ability,
                                            const YDBase::YDString& item)
{
    int32_t type = 0;
    if (GetAbilityType(ability, type) && type == AbilitySet::Skill)
        return;
    if (!item.IsEmpty() && !stats.GetCreature().FindItemByTag(item))
        return;
    AbilitySet& set = stats.GetAbilitySet();
    if (slot == -1)
    {
        if (set.IsOnQuickbar(static_cast<uint32_t>(ability), item))
            return;
        // The first slots are kept for abilities; items look from the tenth on.
        slot = set.FindFreeSlot(item.IsEmpty() ? 0 : 9);
    }
    if (slot < 0 || slot >= AbilitySet::QuickSlotCount)
        return;
    set.SetEntry(slot, static_cast<uint32_t>(ability), item, YDBase::YDString());
}

void CreatureStatsServices::LoadSoundSet(CCCreature& creature, const YDBase::YDString& soundSet)
{
    creature.LoadSoundSet(soundSet, true);
}

void CreatureStatsServices::PlaySoundSetEntry(CCCreature& creature, int32_t entry, float probability)
{
    creature.PlaySoundSetEntry(entry, probability, false);
}

CCCreature* CreatureStatsServices::GetPreviewCopy(ObjectId)
{
    return nullptr;
}

bool CreatureStatsServices::IsModelBuilt(CCCreature& creature)
{
    return creature.GetAnimatedModel() != nullptr;
}

void CreatureStatsServices::ApplyAppearance(CCCreature& creature, const CAppearance& appearance)
{
    // The model loads in the background; the appearance is the creature's once it has.
    creature.SetAppearance(appearance, true, false, false);
}

int32_t CreatureStatsServices::GetModelTypeCode(const CAppearance& appearance)
{
    return appearance.GetModelTypeCode();
}

bool CreatureStatsServices::GetAppearanceRestriction(CCCreature&, uint8_t&)
{
    return false;
}

int32_t CreatureStatsServices::GetPlaceableAppearance(CGameObject& object)
{
    const CCPlaceable* placeable = object.AsPlaceable();
    return placeable ? placeable->GetAppearance() : -1;
}

int32_t CreatureStatsServices::GetAreaOfEffectAbility(ObjectId areaOfEffect)
{
    const CCAreaOfEffectObject* object = CCAreaOfEffectObject::Find(areaOfEffect);
    return object ? object->GetAbility() : 0;
}

bool CreatureStatsServices::IsPartyFollower(ObjectId creature)
{
    return CreatureServices::Get().IsInPlayerParty(creature);
}

int32_t CreatureStatsServices::GetPartyMaxLevel()
{
    return 0;
}
