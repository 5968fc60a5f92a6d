#pragma once
// What a creature needs of the party, the AI master's levels and the faction table, beyond what
// every placed object needs (WorldObjectServices). Their owners install an implementation; until
// they do, the default one below answers from what the game layer already offers.

#include "base/app/services/InstalledService.h"
#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"

#include <cstdint>
#include <vector>

namespace AI
{
class IAIObject;
}
namespace YDBase
{
class YDString;
}
class CGameEffect;
class GFF4Struct;

// What the player's party keeps of a follower; a creature without an entry saves these defaults.
struct FollowerStatus
{
    int32_t state = 0;
    int32_t subState = 0;
    uint8_t locked = 0;
    uint8_t followPartyLeader = 1;
};

class CreatureServices : public InstalledService<CreatureServices>
{
public:
    virtual ~CreatureServices() = default;

    // --- the player's party ---
    virtual bool HasPlayerParty();
    virtual bool IsInPlayerParty(ObjectId creature);
    // Whether a member of the player's party perceives a creature hostile to it; false without a
    // party.
    virtual bool IsPartyPerceivingHostile();
    // Whether the party's pool of possible members (its second list) holds the creature; the
    // party keeps no pool yet.
    virtual bool IsInPartyPool(ObjectId /*creature*/) { return false; }
    // The player party's members in their order; empty without a party.
    virtual std::vector<ObjectId> GetPlayerPartyMembers();
    // Takes the creature's id out of every list of the party.
    virtual void RemoveFromParty(ObjectId creature);
    // The party hears of a creature that turned into a party creature (event 1) unless it lists
    // it already; the party then refreshes its lists.
    virtual void AnnounceToParty(ObjectId creature, int32_t event);

    // --- the party's follower records, as creatures save and restore them ---
    // Whether the party's follower list holds the creature.
    virtual bool IsPartyFollower(ObjectId /*creature*/) { return false; }
    // The creature's entry of the follower status table; false without one.
    virtual bool GetFollowerStatus(ObjectId /*creature*/, FollowerStatus& /*out*/) { return false; }
    virtual bool IsNonPartyFollower(ObjectId /*creature*/) { return false; }
    // A restored creature hands back its membership state (when not 0), its follower values and
    // its mark as a non-party follower.
    virtual void RestoreFollowerState(ObjectId /*creature*/, int32_t /*state*/) {}
    virtual void RestoreFollowerValues(ObjectId /*creature*/, const FollowerStatus& /*values*/) {}
    virtual void RestoreNonPartyFollower(ObjectId /*creature*/) {}
    // Whether the game is starting up or changing area, when timed events keep their own state.
    virtual bool IsStartupOrAreaTransitionLoad() { return false; }

    // --- the AI master ---
    // Takes the object out of the AI master's levels.
    virtual void RemoveFromAILevels(AI::IAIObject& object);

    // --- factions ---
    // The relation of the player party's group to the group (1: hostile); 0 without a faction
    // table or a party.
    virtual int32_t GetPartyRelation(int32_t group);

    // --- game events, AI levels and messages of the creature's own steps ---
    // Queues a game event on the main AI master; 1 when it took the payload.
    virtual int32_t AddEventDelayed(int32_t days, int32_t ms, ObjectId caller, ObjectId target, int32_t eventId,
                                    void* payload);
    virtual void SetAILevel(AI::IAIObject& object, int32_t level);
    // The message display shows talk-table string `stringId` with the creature's message.
    virtual void ShowMessage(uint32_t /*stringId*/, uint32_t /*messageStringId*/) {}
    // The party checks a creature that stopped being controllable and, without a player creature,
    // makes its first living controllable member the controlled one.
    virtual void OnControllableCleared(ObjectId /*creature*/) {}
    // The player's party places its followers again (a member turned far round).
    virtual void RefreshPartyFormation() {}
    // The follower's place in the formation behind the leader: 1 for the party member listed
    // first after the leader, and so on; 0 when either is not a member of the player's party.
    virtual int32_t GetFormationOrder(ObjectId creature, ObjectId leader);

    // --- loot ---
    // The temporary container with the id leaves its area and is deleted; other objects stay.
    virtual void DestroyTemporaryContainer(ObjectId container);

    // --- interface views ---
    // The party learns whether a member can level up: its alert of members with points to spend.
    virtual void SetPartyCanLevelUp(ObjectId creature, bool canLevelUp);
    // Whether the online features report the achievement unlocked; none is without them.
    virtual bool IsAchievementUnlocked(const YDBase::YDString& name);
    // The header struct of the current save game; null without a save-game model or header.
    virtual const GFF4Struct* GetCurrentSaveHeader();
    // The milliseconds an effect has run, as the effects system keeps them.
    virtual int32_t GetEffectElapsed(const CGameEffect& effect);
    // An effect counts as hostile when its creator stands outside the player's party and the
    // faction table holds its group hostile to the party (GetPartyRelation).
    virtual bool IsEffectConsideredHostile(const CGameEffect& effect);

    // --- perception, volumes and targeting ---
    // Whether the faction table holds the two objects hostile; false without a faction table.
    virtual bool AreHostile(ObjectId /*a*/, ObjectId /*b*/) { return false; }
    // Whether the faction table holds the two groups hostile; false without a faction table.
    virtual bool AreGroupsHostile(int32_t /*group1*/, int32_t /*group2*/) { return false; }
    // Moves an area of effect that a creature carries along to the point of the area.
    virtual void MoveAreaOfEffect(ObjectId effectArea, ObjectId area, const Math::Vector3f& point);
    // Whether the current game mode shows the creatures' status effects.
    virtual bool DoesGameModeShowStatusEffects() { return false; }
    // Whether the current game mode lets the interface mark the creature as selectable.
    virtual bool DoesGameModeShowSelection(ObjectId /*creature*/) { return true; }
    // The body bag placeable: false when there is none; else whether it can be used and whether
    // its item location holds anything.
    virtual bool GetBodyBagState(ObjectId bag, bool& usable, bool& hasItems);
    // Whether the creature still has loot to hand out.
    virtual bool HasLoot(ObjectId /*creature*/) { return false; }
    // --- the creature's frame and AI steps ---
    // The first member of the player's party whose squared ground distance to the point is within
    // `rangeSquared`; -1 for none.
    virtual ObjectId FindPartyMemberNear(const Math::Vector3f& point, float rangeSquared);
    // The corpse-count option (0 to 3) that sets how many decaying corpses are kept.
    virtual int32_t GetCorpseCountOption() { return 3; }
    // The party's perception radius for the creature the player leads (0: the creature's own
    // range), and the party's list of creatures it knows of without perceiving them.
    virtual float GetPartyPerceptionRadius() { return 0.0f; }
    virtual void NoteKnownCreature(ObjectId /*creature*/) {}

    // --- what the party's membership and selection mean for a creature ---
    // The steps the party takes on a creature that joins or leaves it, beyond what the creature
    // offers itself (the party sets groups, activity, model mode, selection marks, portraits and
    // plot markers directly): the party tactics and shared inventory on joining the pool, the
    // controlling player, map state and removed-from-party mark with the active party, the party
    // floaty and the follower data. The party calls them in its own order.
    enum class PartyStep
    {
        JoinedPool,
        LeftPool,
        JoinedActive,
        LeftActive,
        JoinedAsFollower,
        LeftAsFollower,
        // The controlled creature changed: the old one stops its direct-control mover, the new one
        // re-applies its input-blocking states.
        LostControl,
        GainedControl,
    };
    virtual void OnPartyStep(ObjectId /*creature*/, PartyStep /*step*/) {}
    // Whether the creature's attached state record is active (its group moves go five times as
    // fast).
    virtual bool IsStateRecordActive(ObjectId /*creature*/) { return false; }
    // Whether the creature sees the other with its own perception range and its line test.
    virtual bool SeesWithinPerception(ObjectId /*creature*/, ObjectId /*other*/) { return false; }
    // The creature's background (the row of "background_defaults"); 0 without stats.
    virtual int32_t GetBackground(ObjectId /*creature*/) { return 0; }
    // Tells the player's party that a creature's abilities changed or its health crossed zero.
    virtual void NotifyPartyMemberChanged(ObjectId creature);
};
