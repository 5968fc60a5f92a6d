#pragma once
// PartyFollowers: who belongs to the player's party and how. The active party is who plays now,
// in display order; followers are every companion the story has recruited (the active ones
// among them), each with a status entry; controllable creatures are the ones the player may take
// over; non-party followers walk with the party without joining it. Approval records keep each
// companion's regard for the player.
//
// The party keeps the lists; creature data it needs (CharType) comes from a lookup it is given,
// so the lists can be held and checked without the creatures themselves.
//
// Update thread only.

#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class PartyFollowers
{
public:
    struct Status
    {
        ObjectId creature = InvalidObjectId;
        int32_t state = 0;
        int32_t subState = 0;
        bool locked = false;
        bool followLeader = true;
    };
    struct Approval
    {
        ObjectId creature = InvalidObjectId;
        int32_t value = 0;
        bool enabled = false;
        uint32_t description = 0;
    };
    using CharTypeLookup = std::function<int32_t(ObjectId)>;

    explicit PartyFollowers(CharTypeLookup charType) : m_charType(std::move(charType)) {}

    const std::vector<ObjectId>& GetActiveParty() const { return m_active; }
    bool IsActiveMember(ObjectId creature) const;
    // Joins in CharType order: CharType 1 or the leader first, another non-zero CharType before
    // the first member with a greater one, 0 last. The first to join leads and is controlled.
    void AddToActiveParty(ObjectId creature);
    // Refused (false) for the only member: a party is never empty.
    bool RemoveFromActiveParty(ObjectId creature);
    // The party itself is gone with its last member: nobody plays, leads or is controlled.
    void ClearActiveParty()
    {
        m_active.clear();
        m_leader = InvalidObjectId;
        m_controlled = InvalidObjectId;
    }
    // Moves a member to the front; false when it is not a member.
    bool MoveToFront(ObjectId creature);

    bool IsFollower(ObjectId creature) const { return FindStatus(creature) != nullptr; }
    // Every recruited companion (the party's pool), in the order they were recruited.
    std::vector<ObjectId> GetPoolMembers() const;
    Status* FindStatus(ObjectId creature);
    const Status* FindStatus(ObjectId creature) const;
    bool HasStatusEntries() const { return !m_followers.empty(); }
    // Makes the creature a follower (a new entry follows the leader) and sets its state.
    void SetFollowerState(ObjectId creature, int32_t state);
    // Refused for the last follower and for the hero's kind (CharType 1).
    bool RemoveFollower(ObjectId creature);

    // The follower states of scripts: 0 leaves the party, 1 and 7 play, 2, 3 and 5 wait outside
    // the active party; any other state changes nothing.
    void ApplyFollowerState(ObjectId creature, int32_t state);

    bool IsControllable(ObjectId creature) const;
    void SetControllable(ObjectId creature, bool controllable);
    ObjectId GetControlled() const { return m_controlled; }
    void SetControlled(ObjectId creature) { m_controlled = creature; }

    bool IsNonPartyFollower(ObjectId creature) const;
    // False when already one, or a follower.
    bool AddNonPartyFollower(ObjectId creature);
    bool RemoveNonPartyFollower(ObjectId creature);
    const std::vector<ObjectId>& GetNonPartyFollowers() const { return m_nonPartyFollowers; }

    Approval* FindApproval(ObjectId creature);
    // Creates the record when needed.
    Approval& EnsureApproval(ObjectId creature);

    ObjectId GetLeader() const { return m_leader; }
    void SetLeader(ObjectId creature) { m_leader = creature; }
    ObjectId GetHero() const { return m_hero; }
    void SetHero(ObjectId creature) { m_hero = creature; }
    int32_t GetPartyPickerStatus() const { return m_pickerStatus; }
    void SetPartyPickerStatus(int32_t status) { m_pickerStatus = status; }
    bool GetAutoLevelDefault() const { return m_autoLevel; }
    void SetAutoLevelDefault(bool value) { m_autoLevel = value; }
    bool GetCapturedOnDeath() const { return m_capturedOnDeath; }
    void SetCapturedOnDeath(bool value) { m_capturedOnDeath = value; }

    // The members the player has selected, whom orders to move and act go to; the game is not
    // ready to play while nobody is selected.
    const std::vector<ObjectId>& GetSelected() const { return m_selected; }
    void SetSelected(std::vector<ObjectId> creatures) { m_selected = std::move(creatures); }

private:
    CharTypeLookup m_charType;
    std::vector<ObjectId> m_active;
    std::vector<Status> m_followers;
    std::vector<ObjectId> m_controllable;
    std::vector<ObjectId> m_nonPartyFollowers;
    std::vector<Approval> m_approvals;
    std::vector<ObjectId> m_selected;
    ObjectId m_leader = InvalidObjectId;
    ObjectId m_hero = InvalidObjectId;
    ObjectId m_controlled = InvalidObjectId;
    int32_t m_pickerStatus = 0;
    bool m_autoLevel = false;
    bool m_capturedOnDeath = false;
};
