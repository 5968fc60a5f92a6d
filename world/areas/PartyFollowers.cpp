#include "world/areas/PartyFollowers.h"

#include <algorithm>

namespace
{
template <class List, class Key>
auto FindIn(List& list, Key key)
{
    return std::find(list.begin(), list.end(), key);
}
}

bool PartyFollowers::IsActiveMember(ObjectId creature) const
{
    return FindIn(m_active, creature) != m_active.end();
}

void PartyFollowers::AddToActiveParty(ObjectId creature)
{
    if (creature == InvalidObjectId || IsActiveMember(creature))
        return;
    const int32_t type = m_charType ? m_charType(creature) : 0;
    auto at = m_active.end();
    if (type == 1 || creature == m_leader)
        at = m_active.begin();
    else if (type != 0)
        at = std::find_if(m_active.begin(), m_active.end(), [&](ObjectId member) {
            const int32_t memberType = m_charType ? m_charType(member) : 0;
            return memberType > type || memberType == 0;
        });
    m_active.insert(at, creature);
    if (m_active.size() == 1)
    {
        m_leader = creature;
        m_controlled = creature;
    }
}

bool PartyFollowers::RemoveFromActiveParty(ObjectId creature)
{
    const auto found = FindIn(m_active, creature);
    if (found == m_active.end())
        return true;
    if (m_active.size() == 1)
        return false;
    m_active.erase(found);
    return true;
}

bool PartyFollowers::MoveToFront(ObjectId creature)
{
    const auto found = FindIn(m_active, creature);
    if (found == m_active.end())
        return false;
    std::rotate(m_active.begin(), found, found + 1);
    return true;
}

PartyFollowers::Status* PartyFollowers::FindStatus(ObjectId creature)
{
    for (Status& s : m_followers)
        if (s.creature == creature)
            return &s;
    return nullptr;
}

const PartyFollowers::Status* PartyFollowers::FindStatus(ObjectId creature) const
{
    return const_cast<PartyFollowers*>(this)->FindStatus(creature);
}

void PartyFollowers::SetFollowerState(ObjectId creature, int32_t state)
{
    Status* status = FindStatus(creature);
    if (!status)
    {
        m_followers.push_back(Status{creature});
        status = &m_followers.back();
    }
    status->state = state;
}

bool PartyFollowers::RemoveFollower(ObjectId creature)
{
    const auto found = std::find_if(m_followers.begin(), m_followers.end(),
                                    [&](const Status& s) { return s.creature == creature; });
    if (found == m_followers.end())
        return true;
    if (m_followers.size() == 1 || (m_charType && m_charType(creature) == 1))
        return false;
    m_followers.erase(found);
    return true;
}

void PartyFollowers::ApplyFollowerState(ObjectId creature, int32_t state)
{
    switch (state)
    {
    case 0:
        if (RemoveFromActiveParty(creature))
            RemoveFollower(creature);
        break;
    case 1:
    case 7:
        SetFollowerState(creature, state);
        if (!IsNonPartyFollower(creature))
            AddToActiveParty(creature);
        break;
    case 2:
    case 3:
    case 5:
        if (RemoveFromActiveParty(creature))
            SetFollowerState(creature, state);
        break;
    default:
        break;
    }
}

bool PartyFollowers::IsControllable(ObjectId creature) const
{
    return creature != InvalidObjectId && FindIn(m_controllable, creature) != m_controllable.end();
}

void PartyFollowers::SetControllable(ObjectId creature, bool controllable)
{
    const auto found = FindIn(m_controllable, creature);
    if (controllable && found == m_controllable.end() && creature != InvalidObjectId)
        m_controllable.push_back(creature);
    else if (!controllable && found != m_controllable.end())
        m_controllable.erase(found);
}

bool PartyFollowers::IsNonPartyFollower(ObjectId creature) const
{
    return FindIn(m_nonPartyFollowers, creature) != m_nonPartyFollowers.end();
}

bool PartyFollowers::AddNonPartyFollower(ObjectId creature)
{
    if (creature == InvalidObjectId || IsNonPartyFollower(creature) || IsFollower(creature))
        return false;
    m_nonPartyFollowers.push_back(creature);
    return true;
}

bool PartyFollowers::RemoveNonPartyFollower(ObjectId creature)
{
    const auto found = FindIn(m_nonPartyFollowers, creature);
    if (found == m_nonPartyFollowers.end())
        return false;
    m_nonPartyFollowers.erase(found);
    return true;
}

PartyFollowers::Approval* PartyFollowers::FindApproval(ObjectId creature)
{
    for (Approval& a : m_approvals)
        if (a.creature == creature)
            return &a;
    return nullptr;
}

PartyFollowers::Approval& PartyFollowers::EnsureApproval(ObjectId creature)
{
    if (Approval* found = FindApproval(creature))
        return *found;
    m_approvals.push_back(Approval{creature});
    return m_approvals.back();
}

std::vector<ObjectId> PartyFollowers::GetPoolMembers() const
{
    std::vector<ObjectId> members;
    members.reserve(m_followers.size());
    for (const Status& status : m_followers)
        members.push_back(status.creature);
    return members;
}
