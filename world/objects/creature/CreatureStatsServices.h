#pragma once
// What the script commands on creatures need of the creature's rules data, abilities, sound sets
// and appearance, and of neighbours (the party, placeables, areas of effect, the effects holder
// and the preview screen), where the owning classes do not offer it yet. Their owners install an
// implementation; until they do, the default one below answers from what the creature already
// holds, and leaves alone what it cannot do.
//
// Update thread only.

#include "base/app/services/InstalledService.h"
#include "base/objects/ObjectId.h"

#include <cstdint>
#include <vector>

namespace YDBase
{
class YDString;
}
class CAppearance;
class CCCreature;
class CCCreatureStats;
class CGameObject;

class CreatureStatsServices : public InstalledService<CreatureStatsServices>
{
public:
    virtual ~CreatureStatsServices() = default;

    // --- rules ---
    // The ability's type from its rules row; false when the row, its cell or a type is missing.
    virtual bool GetAbilityType(int32_t ability, int32_t& type);

    // --- abilities, by type (1 talents, 2 spells, 3 skills, 4 item abilities) ---
    virtual bool HasAbility(CCCreatureStats& stats, int32_t ability, int32_t type);
    virtual void AddAbility(CCCreatureStats& stats, int32_t ability, int32_t type);
    virtual void RemoveAbility(CCCreatureStats& stats, int32_t ability, int32_t type);
    // Appends the ids of the abilities of the type, in list order.
    virtual void GetAbilities(CCCreatureStats& stats, int32_t type, std::vector<int32_t>& out);
    virtual void SetModalAbility(CCCreatureStats& stats, int32_t ability, bool active);
    // `item` empty: the ability's own cooldown.
    virtual void SetCooldown(CCCreatureStats& stats, int32_t ability, float seconds, const YDBase::YDString& item);
    // 0 when none runs.
    virtual float GetRemainingCooldown(CCCreatureStats& stats, int32_t ability, const YDBase::YDString& item);
    // 1 when the conditions of the ability within the mask are met or none apply.
    virtual int32_t CheckAbilityConditions(CCCreatureStats& stats, int32_t ability, int32_t conditionMask);
    // False when the ability's value in the stats' records is 0 or less.
    virtual bool IsAbilityUsable(CCCreatureStats& stats, int32_t ability);
    // Whether the creature may use the ability now; until the rules of availability come, one the
    // creature has is available.
    virtual bool IsAbilityAvailable(CCCreatureStats& stats, int32_t ability);
    // Slot 0 to 49 of the current bar, or -1 for the first free one.
    virtual void AssignQuickSlot(CCCreatureStats& stats, int32_t slot, int32_t ability, const YDBase::YDString& item);

    // --- sound sets ---
    virtual void LoadSoundSet(CCCreature& creature, const YDBase::YDString& soundSet);
    // A probability of 0 takes the entry's own.
    virtual void PlaySoundSetEntry(CCCreature& creature, int32_t entry, float probability);
    // The copy of the creature that the shown creature preview screen holds; null when none.
    virtual CCCreature* GetPreviewCopy(ObjectId creature);

    // --- appearance ---
    virtual bool IsModelBuilt(CCCreature& creature);
    // Applies the appearance to a creature with a model, rebuilding it when type or gender change.
    virtual void ApplyAppearance(CCCreature& creature, const CAppearance& appearance);
    virtual int32_t GetModelTypeCode(const CAppearance& appearance);
    // The mask byte of an appearance restriction among the creature's effects; false when none.
    virtual bool GetAppearanceRestriction(CCCreature& creature, uint8_t& mask);

    // --- neighbours ---
    // A placeable's "Appearance"; -1 for anything else.
    virtual int32_t GetPlaceableAppearance(CGameObject& object);
    // The ability that made an area-of-effect object; 0 for none.
    virtual int32_t GetAreaOfEffectAbility(ObjectId areaOfEffect);
    // Whether the creature is in the player party's follower list.
    virtual bool IsPartyFollower(ObjectId creature);
    // The player party's maximum level.
    virtual int32_t GetPartyMaxLevel();
};
