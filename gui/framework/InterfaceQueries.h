#pragma once
// The questions the game's interface movies ask of the game: tactic lists, item and ability data,
// requirement texts, names, genders and achievements, as 16 text and 5 call commands of the movie
// command table. None keeps state: each reads its arguments, asks the owner of the data and answers
// the calling movie ("_root.fsc_retval", "_root.fsc_retval2", the result arrays or the call's
// value). Like every movie command they fail silently.
//
// The owners are reached through an InterfaceQueryHost; the default one asks the live game (the
// client's objects, the creatures' stats, the party's tactics, the online features), tests install
// their own. Update thread only, like the movies that call them.

#include "base/app/services/InstalledService.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <vector>

namespace GUI
{
class MovieCommandTable;

// What the interface's item commands read of one item.
struct InterfaceItemData
{
    ObjectId id = InvalidObjectId;
    YDBase::YDString tag;
    YDBase::YDString name;
    YDBase::YDString description;
    YDBase::YDString icon;
    int32_t baseItem = 0;
    // The base item's mask of the creature kinds that may equip it; 0 for an item anyone may.
    int32_t equipMask = 0;
    int32_t stackSize = 0;
    uint32_t abilityId = 0;
    int32_t cost = 0;
    uint32_t storeFlag = 0;
    bool damaged = false;
    int32_t runeSlotCount = 0;
    uint32_t runeSlotMask = 0;
    bool newlyAcquired = false;
    bool irremovable = false;
    bool indestructible = false;
    // The item carries the property that waives its requirements.
    bool waivesRequirements = false;
    int32_t requirementCount = 0;
    // The ids of its property list, in order (rows of the item-property table 107).
    std::vector<int32_t> properties;
};

// Installed by tests; the default instance asks the live game.
class InterfaceQueryHost : public InstalledService<InterfaceQueryHost>
{
public:
    virtual ~InterfaceQueryHost() = default;

    // --- the party's tactics; an unknown creature or row gives an empty list
    virtual void ListTacticTargets(ObjectId creature, std::vector<int32_t>& rows, std::vector<int32_t>& members) const;
    virtual void ListTacticBaseConditions(int32_t target, std::vector<int32_t>& rows) const;
    virtual void ListTacticConditions(int32_t baseCondition, int32_t target, std::vector<int32_t>& rows,
                                      std::vector<int32_t>& members) const;
    virtual void ListTacticActions(ObjectId creature, int32_t target, int32_t baseCondition,
                                   std::vector<int32_t>& rows) const;
    virtual void ListTacticAbilities(ObjectId creature, int32_t target, int32_t baseCondition,
                                     std::vector<int32_t>& abilities) const;
    virtual void ListTacticModalAbilities(ObjectId creature, std::vector<int32_t>& abilities) const;
    virtual void ListTacticItems(int32_t target, std::vector<int32_t>& items) const;

    // --- creatures; each creature question is only asked of a creature that exists
    virtual bool CreatureExists(ObjectId creature) const;
    // The item's requirements and property scripts let the creature use it.
    virtual bool CanUseItem(ObjectId creature, ObjectId item) const;
    virtual bool MeetsItemRequirement(ObjectId creature, ObjectId item, int32_t index) const;
    virtual bool PassesItemPropertyScript(ObjectId creature, ObjectId item, int32_t index) const;
    // The creature's kind shares a bit with the item's equip mask.
    virtual bool CanEquipItem(ObjectId creature, ObjectId item) const;
    virtual bool HasAbility(ObjectId creature, int32_t ability) const;
    virtual bool IsModalAbilityActive(ObjectId creature, int32_t ability) const;
    virtual bool MeetsAbilityPrerequisites(ObjectId creature, int32_t ability) const;
    virtual bool HasPointsToSpend(ObjectId creature) const;
    virtual int32_t GetGender(ObjectId creature) const;

    // --- items and objects
    // False, and `data` unread, when no item has the id.
    virtual bool GetItem(ObjectId item, InterfaceItemData& data) const;
    virtual float GetItemStat(ObjectId item, int32_t stat) const;
    // Requirement 0 or 1 as it holds for the creature (invalid: for nobody in particular).
    virtual void GetItemRequirement(ObjectId item, int32_t index, ObjectId creature, int32_t& attribute,
                                    float& value) const;
    // False when no placed object has the id.
    virtual bool GetObjectName(ObjectId object, YDBase::YDString& name) const;

    // --- abilities, texts, achievements
    // The ability `steps` prerequisite links up its chain, or the last one before the chain ends.
    virtual uint32_t GetPrereqAncestor(uint32_t ability, int32_t steps) const;
    virtual YDBase::YDString GetTalkText(uint32_t stringId) const;
    virtual bool HasAchievement(const YDBase::YDString& name) const;
};

// Adds the 21 query commands to the table; a name already there takes the new handler.
void RegisterInterfaceQueryFunctions(MovieCommandTable& table);

// The names the query commands are registered under, text commands first.
const std::vector<const char*>& InterfaceQueryTextCommandNames();
const std::vector<const char*>& InterfaceQueryCallCommandNames();
}
