/*
 * Default answers for the script commands on creatures. What the creature, the placeable or
 * CreatureServices can answer is passed on to them, and the rest gets a neutral value such as
 * null, false or 0. No state is kept here, so the calls need no order.
 */
#include "world/objects/creature/CreatureStatsServices.h"

#include "world/items/CCPlaceable.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>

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
    // The mask is left unwritten, so a caller may read it only after a true result.
    return false;
}

int32_t CreatureStatsServices::GetPlaceableAppearance(CGameObject& object)
{
    const CCPlaceable* placeable = object.AsPlaceable();
    // An object that is no placeable gives -1, which keeps it apart from appearance 0.
    return placeable ? placeable->GetAppearance() : -1;
}

bool CreatureStatsServices::IsPartyFollower(ObjectId creature)
{
    return CreatureServices::Get().IsInPlayerParty(creature);
}

int32_t CreatureStatsServices::GetPartyMaxLevel()
{
    return 0;
}
