#include "world/actions/ThreatList.h"

#include <algorithm>

namespace
{
CombatRecords* s_records = nullptr;

float Floored(float threat)
{
    return threat < 0.0f ? 0.0f : threat;
}
}

const ThreatList::Entry* ThreatList::Find(ObjectId enemy) const
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.enemy == enemy; });
    return found == m_entries.end() ? nullptr : &*found;
}

void ThreatList::AddThreat(ObjectId enemy, float amount)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.enemy == enemy; });
    if (found != m_entries.end())
    {
        found->threat = Floored(found->threat + amount);
        return;
    }
    m_entries.push_back({enemy, Floored(amount), 0.0f});
}

void ThreatList::RemoveEnemy(ObjectId enemy)
{
    std::erase_if(m_entries, [&](const Entry& e) { return e.enemy == enemy; });
}

ObjectId ThreatList::GetEnemy(int32_t index) const
{
    return index >= 0 && index < GetSize() ? m_entries[static_cast<size_t>(index)].enemy : InvalidObjectId;
}

float ThreatList::GetThreatByIndex(int32_t index) const
{
    return index >= 0 && index < GetSize() ? m_entries[static_cast<size_t>(index)].threat : 0.0f;
}

float ThreatList::GetThreat(ObjectId enemy) const
{
    const Entry* entry = Find(enemy);
    return entry ? entry->threat : 0.0f;
}

void ThreatList::Update(float delta, const Math::Vector3f&)
{
    for (Entry& entry : m_entries)
        entry.threat = Floored(entry.threat + delta);
}

CombatRecords* CombatRecords::Get()
{
    return s_records;
}

CombatRecords* CombatRecords::Install(CombatRecords* records)
{
    CombatRecords* previous = s_records;
    s_records = records;
    return previous;
}

CombatRecord* CombatRecords::Of(ObjectId creature)
{
    return s_records ? s_records->Find(creature) : nullptr;
}
