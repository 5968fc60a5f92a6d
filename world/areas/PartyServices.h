#pragma once
// What the party and follower script commands need of the player's party, its creatures and
// their tactics, where the owning classes do not offer it yet. The owners install an
// implementation; until they do, the default one finds the local player's party and creature
// through the game layer and reads what the creatures hold, and changes nothing else.
//
// Update thread only.

#include "base/app/services/InstalledService.h"
#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "world/actions/PartyTactics.h"

#include <cstdint>
#include <vector>

class CCPlaceable;
class PartyFollowers;

class PartyServices : public InstalledService<PartyServices>
{
public:
    // One tactics entry of a creature, as the script commands see it.
    using TacticEntry = PartyTacticEntry;
    // Where an inventory moves.
    enum class ItemPlace
    {
        PartyInventory,
        Equipment,
        Placeable,
    };

    virtual ~PartyServices() = default;

    // --- the party ---
    // The local player's party; null when there is no player or no party.
    virtual PartyFollowers* GetPlayerParty();
    // The creature under the player's control; -1 when none.
    virtual ObjectId GetPlayerCreature();
    // Makes the creature the controlled one, as the party's own switch does.
    virtual void SetControlled(ObjectId /*creature*/) {}
    // The party reorders and redraws its portraits after the order changed.
    virtual void RefreshPartyOrder() {}
    // The talk tables again, in the variant of the new leader's gender.
    virtual void ReloadTalkTables(bool /*female*/) {}
    // The notification list: an approval change of a follower.
    virtual void NotifyApprovalChange(ObjectId /*creature*/, int32_t /*delta*/) {}
    // A creature leaving the non-party followers stops following.
    virtual void ResetNonPartyFollower(ObjectId /*creature*/) {}
    // The selected members set out toward the point (flag 1: as the player ordered it).
    virtual void MoveSelectionTo(const Math::Vector3f& /*target*/, int32_t /*flag*/) {}
    // The position the creature would take beside the player's creature; false when none.
    virtual bool GetWouldBePosition(ObjectId /*creature*/, Math::Vector3f& /*out*/) { return false; }

    // The party's gait: direct steering runs at full input, else walks. Running until the party
    // keeps a walk toggle of its own.
    virtual bool IsPartyRunning() { return true; }

    // --- creatures ---
    virtual int32_t GetCharType(ObjectId creature);
    // Template fields "Package" (ai false) and "PackageAI" (ai true).
    virtual int32_t GetPackage(ObjectId /*creature*/, bool /*ai*/) { return 0; }
    virtual bool IsDead(ObjectId creature);
    // 2 female.
    virtual int32_t GetGender(ObjectId creature);
    virtual Math::Vector3f GetFacing(ObjectId creature);
    virtual ObjectId GetArea(ObjectId creature);
    virtual bool GetRoam(ObjectId /*creature*/, Math::Vector3f& /*position*/) { return false; }
    virtual void SetRoamPosition(ObjectId /*creature*/, const Math::Vector3f& /*position*/) {}
    virtual void SetRoamRadius(ObjectId /*creature*/, float /*radius*/) {}

    // --- tactics: entries from 0; by default the creature's own PartyTactics answer ---
    // False when the creature has no tactics.
    virtual bool GetTacticsEnabled(ObjectId creature, bool& enabled);
    // Null when the creature, its tactics or the entry is missing.
    virtual TacticEntry* GetTacticEntry(ObjectId creature, int32_t index);
    // Whether the command may be used by the creature on that target type under that class of
    // condition; ability (4) and item (7) commands also check the parameter against the creature's
    // lists.
    virtual bool IsTacticAllowed(ObjectId creature, int32_t targetType, int32_t conditionClass, int32_t command,
                                 int32_t parameter);

    // --- items: moves every item from one place to the other ---
    virtual void MoveItems(ItemPlace /*from*/, ObjectId /*fromOwner*/, ItemPlace /*to*/, ObjectId /*toOwner*/) {}

    // --- the player party's stored items and rooms; by default the local player's party answers ---
    // An item left a placeable: a record the party kept for it goes.
    virtual void ForgetStoredItem(ObjectId item);
    // Whether the placeable stands in a room of an active member of the player's party, or is a
    // door onto one.
    virtual bool IsPlaceableNearParty(CCPlaceable& placeable);
    // The same for the members given, the rooms as they last were.
    static bool IsPlaceableNearMembers(const std::vector<ObjectId>& members, CCPlaceable& placeable);

    // --- the interface's share of the party ---
    // The inventory screens read the party's items and abilities again.
    virtual void ForceInventoryRefresh() {}
    // The map's tracked creatures (the player's creature last) with their display kind and the
    // frame time; false when the interface takes no such list.
    virtual bool ShowTrackedCreatures(const std::vector<ObjectId>& /*creatures*/, int32_t /*displayKind*/,
                                      float /*seconds*/)
    {
        return false;
    }
};
