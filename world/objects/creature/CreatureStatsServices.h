#pragma once
// What the script commands on creatures need of the creature's sound sets and appearance, and of
// neighbours (the party, placeables, areas of effect, the effects holder and the preview screen),
// where the owning classes do not offer it yet. Their owners install an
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
    // Whether the creature is in the player party's follower list.
    virtual bool IsPartyFollower(ObjectId creature);
    // The player party's maximum level.
    virtual int32_t GetPartyMaxLevel();
};
