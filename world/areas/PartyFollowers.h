#pragma once
// PartyFollowers: who belongs to the player's party and how. The pool is every companion the story
// has recruited (the hero included), each with a follower record; the active party is the pool
// members who travel with the player now, in party order; non-party followers walk with the party
// without joining it; the selected members are the ones the player controls, the first of them
// the player's creature. Controllable creatures are the ones the player may take over; approval
// records keep each companion's regard for the player.
//
// These are the party's only member lists: the party object (CCParty) publishes them and does
// what joining and leaving mean for the creatures through the Hooks it installs. Without hooks the
// lists keep their own rules, every id counts as a creature, and creature data (CharType) comes
// from the lookup given, so the lists can be held and checked without the creatures themselves.
//
// Update thread only.

#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "messages/smartdata/AttributeTypes.h"
#include "world/areas/PartyApproval.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class PartyFollowers
{
public:
    // One pool member's follower record.
    struct PartyFollowerRecord
    {
        ObjectId creature = InvalidObjectId;
        int32_t state = 0;
        int32_t subState = 0;
        bool locked = false;
        bool followLeader = true;
    };
    using Approval = PartyMemberApproval;
    using CharTypeLookup = std::function<int32_t(ObjectId)>;

    // What the owner of the lists does with the creatures as they join and leave, in the order the
    // membership operations call it.
    class Hooks
    {
    public:
        virtual ~Hooks() = default;
        // Whether the id names a creature now.
        virtual bool Resolves(ObjectId creature) = 0;
        // The creature the player controls; -1 when none.
        virtual ObjectId GetPlayerCreature() = 0;
        // Makes the creature the only selected one (-1: nobody).
        virtual void SelectOnly(ObjectId creature) = 0;
        virtual void OnJoinedPool(ObjectId /*creature*/) {}
        virtual void OnLeftPool(ObjectId /*creature*/) {}
        // Before the creature takes its place in the active party.
        virtual void OnJoiningActive(ObjectId /*creature*/) {}
        virtual void OnJoinedActive(ObjectId /*creature*/) {}
        // Right after the id left the active list, before the player's creature is replaced.
        virtual void OnLeavingActive(ObjectId /*creature*/) {}
        virtual void OnLeftActive(ObjectId /*creature*/) {}
        virtual void OnNonPartyFollowerJoined(ObjectId /*creature*/) {}
        virtual void OnNonPartyFollowerLeft(ObjectId /*creature*/) {}
    };

    explicit PartyFollowers(CharTypeLookup charType) : m_charType(std::move(charType)) {}
    PartyFollowers(const PartyFollowers&) = delete;
    PartyFollowers& operator=(const PartyFollowers&) = delete;

    void SetHooks(Hooks* hooks) { m_hooks = hooks; }

    // --- follower states and the pool ---
    // The follower states of scripts: 0 leaves the party and the pool, 1 and 7 join the pool and
    // the active party, 2, 3 and 5 wait in the pool outside the active party; any other state
    // changes nothing.
    void SetFollowerState(ObjectId creature, int32_t state);
    // A pool member only has its state rewritten; otherwise the creature joins the pool with a new
    // record. False when it is no creature.
    bool AddToPool(ObjectId creature, int32_t state);
    // Unless forced, the last pool member and the hero's kind (CharType 1) stay. False when refused
    // or not in the pool.
    bool RemoveFromPool(ObjectId creature, bool force);
    bool IsFollower(ObjectId creature) const { return FindStatus(creature) != nullptr; }
    bool IsInPool(ObjectId creature) const { return IsFollower(creature); }
    // Every recruited companion, in the order they were recruited.
    std::vector<ObjectId> GetPoolMembers() const;
    int32_t GetPoolSize() const { return static_cast<int32_t>(m_records.size()); }
    SmartData::ObjectIdArrayAttribute& GetPoolAttribute() { return m_pool; }
    PartyFollowerRecord* FindStatus(ObjectId creature);
    const PartyFollowerRecord* FindStatus(ObjectId creature) const;
    bool HasStatusEntries() const { return !m_records.empty(); }

    // --- the active party ---
    const std::vector<ObjectId>& GetActiveParty() const { return m_active; }
    bool IsActiveMember(ObjectId creature) const { return IndexOfActiveMember(creature) >= 0; }
    // -1 when not active.
    int32_t IndexOfActiveMember(ObjectId creature) const;
    // Takes its place by CharType: 1 or the leader first, 0 last, another kind before the first
    // member of a greater kind. The first to join leads and is selected. False when it is no
    // creature, already active or a non-party follower.
    bool AddActiveMember(ObjectId creature);
    // True at once when the creature is not active; unless forced, the last member stays (false).
    bool RemoveActiveMember(ObjectId creature, bool force);
    // Moves a member to the front; false when it is not a member.
    bool MoveToFront(ObjectId creature);

    bool IsControllable(ObjectId creature) const;
    void SetControllable(ObjectId creature, bool controllable);

    bool IsNonPartyFollower(ObjectId creature) const;
    // False when it is no creature, already one, or a pool member.
    bool AddNonPartyFollower(ObjectId creature);
    bool RemoveNonPartyFollower(ObjectId creature);
    const std::vector<ObjectId>& GetNonPartyFollowers() const { return m_nonPartyFollowers; }

    // --- approvals: at most one entry per id; an entry outlives the companion's leaving the pool ---
    // The first entry of the id; null when none.
    Approval* FindApproval(ObjectId creature);
    // Enabling makes the entry when there is none, disabling deletes it; the interface hears of
    // it either way.
    void SetApprovalEnabled(ObjectId creature, bool enabled);
    // The entry's value moves by `delta` within [-100, 100]; an id without an entry changes nothing.
    void AdjustApproval(ObjectId creature, int64_t delta);
    void SetApprovalDescription(ObjectId creature, const TlkString& text);
    // 0 without an entry.
    int32_t GetApproval(ObjectId creature) const;
    // The entries in the order they were made, as "Approval" lists them.
    const std::vector<std::unique_ptr<Approval>>& GetApprovals() const { return m_approvals; }
    SmartData::SmartObjectArrayAttribute& GetApprovalAttribute() { return m_approvalList; }

    ObjectId GetLeader() const { return static_cast<ObjectId>(m_leader.Value()); }
    void SetLeader(ObjectId creature) { m_leader.SetValue(static_cast<uint32_t>(creature)); }
    ObjectId GetHero() const { return static_cast<ObjectId>(m_hero.Value()); }
    void SetHero(ObjectId creature) { m_hero.SetValue(static_cast<uint32_t>(creature)); }
    SmartData::ObjectIdAttribute& GetLeaderAttribute() { return m_leader; }
    SmartData::ObjectIdAttribute& GetHeroAttribute() { return m_hero; }
    int32_t GetPartyPickerStatus() const { return static_cast<int32_t>(m_pickerStatus.Value()); }
    void SetPartyPickerStatus(int32_t status) { m_pickerStatus.SetValue(static_cast<uint32_t>(status)); }
    SmartData::UIntAttribute& GetPartyPickerStatusAttribute() { return m_pickerStatus; }
    bool GetAutoLevelDefault() const { return m_autoLevel.Value(); }
    void SetAutoLevelDefault(bool value) { m_autoLevel.SetValue(value); }
    SmartData::BoolAttribute& GetAutoLevelDefaultAttribute() { return m_autoLevel; }
    bool GetCapturedOnDeath() const { return m_capturedOnDeath.Value(); }
    void SetCapturedOnDeath(bool value) { m_capturedOnDeath.SetValue(value); }
    SmartData::BoolAttribute& GetCapturedOnDeathAttribute() { return m_capturedOnDeath; }

    // --- the selection ---
    // The members the player has selected, in selection order; the first is the player's creature.
    // The party object keeps it through its selection operations; the game is not ready to play
    // while nobody is selected.
    const std::vector<ObjectId>& GetSelected() const { return m_selected; }
    void SetSelected(std::vector<ObjectId> creatures) { m_selected = std::move(creatures); }
    bool IsSelected(ObjectId creature) const;
    // The first selected member; -1 when nobody is selected.
    ObjectId GetControlled() const { return m_selected.empty() ? InvalidObjectId : m_selected.front(); }

private:
    bool Resolves(ObjectId creature) const;
    int32_t CharTypeOf(ObjectId creature) const { return m_charType ? m_charType(creature) : 0; }
    void PublishPool();
    void PublishApprovals();

    CharTypeLookup m_charType;
    Hooks* m_hooks = nullptr;
    std::vector<ObjectId> m_active;
    std::vector<PartyFollowerRecord> m_records;
    std::vector<ObjectId> m_controllable;
    std::vector<ObjectId> m_nonPartyFollowers;
    std::vector<std::unique_ptr<Approval>> m_approvals;
    SmartData::SmartObjectArrayAttribute m_approvalList;
    std::vector<ObjectId> m_selected;
    SmartData::ObjectIdArrayAttribute m_pool;
    SmartData::ObjectIdAttribute m_leader{static_cast<uint32_t>(InvalidObjectId)};
    SmartData::ObjectIdAttribute m_hero{static_cast<uint32_t>(InvalidObjectId)};
    SmartData::UIntAttribute m_pickerStatus{0u};
    SmartData::BoolAttribute m_autoLevel{false};
    SmartData::BoolAttribute m_capturedOnDeath{false};
};
