#include "world/actions/ThreatList.h"

#include <algorithm>

namespace
{
float Floored(float threat)
{
    return threat < 0.0f ? 0.0f : threat;
}
}

void ThreatList::AddThreat(ObjectId enemy, float amount)
{
    for (Entry& entry : m_entries)
    {
        if (entry.enemy == enemy)
        {
            entry.threat = Floored(entry.threat + amount);
            return;
        }
    }
    m_entries.push_back({enemy, Floored(amount)});
}

void ThreatList::RemoveEnemy(ObjectId enemy)
{
    std::erase_if(m_entries, [enemy](const Entry& entry) { return entry.enemy == enemy; });
}

ObjectId ThreatList::GetEnemy(int32_t index) const
{
    return index >= 0 && index < Count() ? m_entries[static_cast<size_t>(index)].enemy : InvalidObjectId;
}

float ThreatList::GetThreatByIndex(int32_t index) const
{
    return index >= 0 && index < Count() ? m_entries[static_cast<size_t>(index)].threat : 0.0f;
}

float ThreatList::GetThreat(ObjectId enemy) const
{
    for (const Entry& entry : m_entries)
    {
        if (entry.enemy == enemy)
            return entry.threat;
    }
    return 0.0f;
}

void ThreatList::Update(float delta, const Math::Vector3f&)
{
    for (Entry& entry : m_entries)
        entry.threat = Floored(entry.threat + delta);
}
