/*
 * Moves creatures between the recruited pool, the active party and the non-party followers, and
 * keeps the selection and the approval entries beside them. SetFollowerState turns a state number
 * into calls on the pool and active-party operations, whose results can stop the next step. The
 * lists are plain vectors searched from the front. The pool and the approvals are also copied into
 * attributes, so a change to who is in either has to be followed by its publish call. Hooks run in
 * the middle of an operation and see the lists as they stand at that step.
 */
#include "world/areas/PartyFollowers.h"

#include <algorithm>

namespace
{
// Deduces the list type, so const methods get a const iterator and the others one they can erase
// or rotate with.
template <class List, class Key>
auto FindInFollowerList(List& list, Key key)
{
    return std::find(list.begin(), list.end(), key);
}
}

bool PartyFollowers::Resolves(ObjectId creature) const
{
    if (creature == InvalidObjectId)
        return false;
    return !m_hooks || m_hooks->Resolves(creature);
}

void PartyFollowers::PublishPool()
{
    // The id list is rebuilt whole from the records. A state change alone needs no publishing,
    // because only ids are listed.
    YDBase::YDDynArray<uint32_t> ids;
    ids.Reserve(static_cast<int32_t>(m_records.size()));
    for (const PartyFollowerRecord& record : m_records)
        ids.Add(static_cast<uint32_t>(record.creature));
    m_pool.SetValue(ids);
}

void PartyFollowers::SetFollowerState(ObjectId creature, int32_t state)
{
    switch (state)
    {
    case 0:
        // Removal also succeeds for a creature that is not active, so one waiting in the pool can
        // leave it too. The last active member is refused here and therefore keeps its pool record
        // as well.
        if (RemoveActiveMember(creature, false))
            RemoveFromPool(creature, false);
        break;
    case 1:
    case 7:
        // The record comes first, so the creature is already a follower when the active party's
        // hooks run. For a member that is already active, going from 1 to 7 only rewrites the
        // state.
        AddToPool(creature, state);
        AddActiveMember(creature);
        break;
    case 2:
    case 3:
    case 5:
        // When the last active member is refused, its state stays as it was. A creature in neither
        // list passes this test and joins the pool directly.
        if (RemoveActiveMember(creature, false))
            AddToPool(creature, state);
        break;
    default:
        break;
    }
}

bool PartyFollowers::AddToPool(ObjectId creature, int32_t state)
{
    // A known record is rewritten before the creature check, so this works even while the id names
    // no creature.
    if (PartyFollowerRecord* record = FindStatus(creature))
    {
        record->state = state;
        return true;
    }
    if (!Resolves(creature))
        return false;
    m_records.push_back(PartyFollowerRecord{creature, state});
    PublishPool();
    // The hero is set before the hook runs, so OnJoinedPool can already read it.
    if (CharTypeOf(creature) == 1)
        SetHero(creature);
    if (m_hooks)
        m_hooks->OnJoinedPool(creature);
    return true;
}

bool PartyFollowers::RemoveFromPool(ObjectId creature, bool force)
{
    const auto found = std::find_if(m_records.begin(), m_records.end(),
                                    [&](const PartyFollowerRecord& r) { return r.creature == creature; });
    if (found == m_records.end())
        return false;
    // The hero's kind is protected only while its id still names a creature; a stale record can go
    // without force, as long as another record remains.
    if (!force && (m_records.size() < 2 || (Resolves(creature) && CharTypeOf(creature) == 1)))
        return false;
    m_records.erase(found);
    PublishPool();
    if (m_hooks)
        m_hooks->OnLeftPool(creature);
    // Cleared after the hook, so OnLeftPool still sees the departing creature as the hero.
    if (GetHero() == creature)
        SetHero(InvalidObjectId);
    return true;
}

int32_t PartyFollowers::IndexOfActiveMember(ObjectId creature) const
{
    const auto found = FindInFollowerList(m_active, creature);
    return found == m_active.end() ? -1 : static_cast<int32_t>(found - m_active.begin());
}

bool PartyFollowers::AddActiveMember(ObjectId creature)
{
    if (!Resolves(creature) || IsActiveMember(creature) || IsNonPartyFollower(creature))
        return false;
    // Runs before the insert position is looked up, so no iterator is held across the hook.
    if (m_hooks)
        m_hooks->OnJoiningActive(creature);
    // CharType is compared unsigned; members that are no creature any more keep their places.
    const uint32_t type = static_cast<uint32_t>(CharTypeOf(creature));
    // With members of types 1, 2 and 4, a joining type 3 goes before the 4. If no member has a
    // greater type, the search yields the end and the creature goes last.
    auto at = m_active.end();
    if (type == 1 || creature == GetLeader())
        at = m_active.begin();
    else if (type != 0)
        at = std::find_if(m_active.begin(), m_active.end(), [&](ObjectId member) {
            return Resolves(member) && static_cast<uint32_t>(CharTypeOf(member)) > type;
        });
    m_active.insert(at, creature);
    // Also true when a forced removal had emptied the party: the next to join becomes leader
    // again.
    if (m_active.size() == 1)
    {
        SetLeader(creature);
        if (m_hooks)
            m_hooks->SelectOnly(creature);
        else
            m_selected = {creature};
    }
    if (m_hooks)
        m_hooks->OnJoinedActive(creature);
    return true;
}

bool PartyFollowers::RemoveActiveMember(ObjectId creature, bool force)
{
    const auto found = FindInFollowerList(m_active, creature);
    // Not being active counts as success, which SetFollowerState relies on for creatures that only
    // wait in the pool.
    if (found == m_active.end())
        return true;
    if (!force && m_active.size() < 2)
        return false;
    m_active.erase(found);
    if (m_hooks)
        m_hooks->OnLeavingActive(creature);
    // Asked before anything is reselected; without hooks, the first selected member stands for the
    // player's creature.
    const ObjectId player = m_hooks ? m_hooks->GetPlayerCreature() : GetControlled();
    if (creature == player)
    {
        // The list has already lost the creature, so the front is the first remaining member. It
        // is empty only after a forced removal of the last one.
        const ObjectId next = m_active.empty() ? InvalidObjectId : m_active.front();
        if (m_hooks)
            m_hooks->SelectOnly(next);
        else
            m_selected = next == InvalidObjectId ? std::vector<ObjectId>() : std::vector<ObjectId>{next};
    }
    // Without hooks, this drops a member that was selected behind the first one; a replaced first
    // member is already gone from the selection.
    if (m_hooks)
        m_hooks->OnLeftActive(creature);
    else if (const auto selected = FindInFollowerList(m_selected, creature); selected != m_selected.end())
        m_selected.erase(selected);
    return true;
}

bool PartyFollowers::MoveToFront(ObjectId creature)
{
    const auto found = FindInFollowerList(m_active, creature);
    if (found == m_active.end())
        return false;
    // The members ahead of the creature move back one place and keep their order: moving C in A,
    // B, C gives C, A, B.
    std::rotate(m_active.begin(), found, found + 1);
    return true;
}

// The pointer leads into the record vector, so it must not be kept across a call that adds or
// removes pool members.
PartyFollowers::PartyFollowerRecord* PartyFollowers::FindStatus(ObjectId creature)
{
    for (PartyFollowerRecord& record : m_records)
        if (record.creature == creature)
            return &record;
    return nullptr;
}

const PartyFollowers::PartyFollowerRecord* PartyFollowers::FindStatus(ObjectId creature) const
{
    return const_cast<PartyFollowers*>(this)->FindStatus(creature);
}

bool PartyFollowers::IsControllable(ObjectId creature) const
{
    return creature != InvalidObjectId && FindInFollowerList(m_controllable, creature) != m_controllable.end();
}

void PartyFollowers::SetControllable(ObjectId creature, bool controllable)
{
    // An id is held at most once, and repeating a call changes nothing. Whether the id names a
    // creature is not checked.
    const auto found = FindInFollowerList(m_controllable, creature);
    if (controllable && found == m_controllable.end() && creature != InvalidObjectId)
        m_controllable.push_back(creature);
    else if (!controllable && found != m_controllable.end())
        m_controllable.erase(found);
}

bool PartyFollowers::IsNonPartyFollower(ObjectId creature) const
{
    return FindInFollowerList(m_nonPartyFollowers, creature) != m_nonPartyFollowers.end();
}

bool PartyFollowers::AddNonPartyFollower(ObjectId creature)
{
    // AddActiveMember refuses non-party followers in turn, so both sides must keep their checks.
    if (!Resolves(creature) || IsNonPartyFollower(creature) || IsFollower(creature))
        return false;
    m_nonPartyFollowers.push_back(creature);
    if (m_hooks)
        m_hooks->OnNonPartyFollowerJoined(creature);
    return true;
}

bool PartyFollowers::RemoveNonPartyFollower(ObjectId creature)
{
    // Searches by id alone, so a follower whose creature no longer exists can still be removed.
    const auto found = FindInFollowerList(m_nonPartyFollowers, creature);
    if (found == m_nonPartyFollowers.end())
        return false;
    m_nonPartyFollowers.erase(found);
    if (m_hooks)
        m_hooks->OnNonPartyFollowerLeft(creature);
    return true;
}

bool PartyFollowers::IsSelected(ObjectId creature) const
{
    return creature != InvalidObjectId && FindInFollowerList(m_selected, creature) != m_selected.end();
}

PartyFollowers::Approval* PartyFollowers::FindApproval(ObjectId creature)
{
    for (const std::unique_ptr<Approval>& a : m_approvals)
        if (a->GetCreature() == creature)
            return a.get();
    return nullptr;
}

void PartyFollowers::PublishApprovals()
{
    // The attribute receives raw pointers to entries that m_approvals owns, so it must be
    // refreshed whenever an entry is added or removed.
    PublishPartyEntries(m_approvals, m_approvalList);
}

void PartyFollowers::SetApprovalEnabled(ObjectId creature, bool enabled)
{
    // Enabling an id that has an entry keeps its value and text; disabling and enabling again
    // starts over from 0.
    const auto found = std::find_if(m_approvals.begin(), m_approvals.end(),
                                    [&](const std::unique_ptr<Approval>& a) { return a->GetCreature() == creature; });
    if (enabled && found == m_approvals.end())
        m_approvals.push_back(std::make_unique<Approval>(creature));
    else if (!enabled && found != m_approvals.end())
    {
        // The interface lets go of the entry before it is deleted.
        std::unique_ptr<Approval> gone = std::move(*found);
        m_approvals.erase(found);
        PublishApprovals();
        return;
    }
    PublishApprovals();
}

void PartyFollowers::AdjustApproval(ObjectId creature, int64_t delta)
{
    if (Approval* approval = FindApproval(creature))
        approval->Adjust(delta);
    // The entries' addresses are unchanged, so a notification is enough and the list is not
    // rebuilt. It is sent even when the id has no entry.
    m_approvalList.NotifyChanged();
}

void PartyFollowers::SetApprovalDescription(ObjectId creature, const TlkString& text)
{
    if (Approval* approval = FindApproval(creature))
        approval->SetDescription(text);
    m_approvalList.NotifyChanged();
}

int32_t PartyFollowers::GetApproval(ObjectId creature) const
{
    const Approval* approval = const_cast<PartyFollowers*>(this)->FindApproval(creature);
    // A new entry also reads 0, so use FindApproval to tell it from a missing one.
    return approval ? approval->GetValue() : 0;
}

std::vector<ObjectId> PartyFollowers::GetPoolMembers() const
{
    // Returns a copy, so a caller can change the pool while walking the result.
    std::vector<ObjectId> members;
    members.reserve(m_records.size());
    for (const PartyFollowerRecord& record : m_records)
        members.push_back(record.creature);
    return members;
}
