/*
 * Keeps a bounded list of opponents, with the highest total first in the leading m_count entries.
 * Adding threat and the regular update both change entries and then sort again, so an index holds
 * only until the next change, while an id stays usable. Stored threat and bonus never fall below
 * zero.
 */
#include "world/actions/ThreatList.h"

#include "base/math/GroundDistance.h"
#include "world/objects/CCCreature.h"

#include <algorithm>
#include <cmath>

namespace
{
// Not a number and the infinities count as no change.
float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

float NotBelowZero(float value)
{
    return value < 0.0f ? 0.0f : value;
}
}

const ThreatEntry& ThreatList::EmptyEntry()
{
    static const ThreatEntry empty;
    return empty;
}

const ThreatEntry& ThreatList::GetEntry(int32_t index) const
{
    return index >= 0 && index < m_count ? m_entries[static_cast<size_t>(index)] : EmptyEntry();
}

int32_t ThreatList::IndexOf(ObjectId id) const
{
    for (int32_t i = m_count - 1; i >= 0; --i)
    {
        if (m_entries[static_cast<size_t>(i)].objectId == id)
            return i;
    }
    return -1;
}

float ThreatList::GetTotalOf(ObjectId id) const
{
    const int32_t index = IndexOf(id);
    return index < 0 ? 0.0f : GetTotalAt(index);
}

void ThreatList::AddThreat(ObjectId id, float amount)
{
    amount = FiniteOrZero(amount);
    const int32_t index = IndexOf(id);
    if (index < 0)
    {
        // A full list turns a newcomer away if the last total is higher. Otherwise it takes the
        // slot past Capacity, so the array needs one spare, and the cut after sorting drops the
        // lowest.
        if (m_count == Capacity && m_entries[Capacity - 1].GetTotal() > amount)
            return;
        m_entries[static_cast<size_t>(m_count++)] = ThreatEntry{id, NotBelowZero(amount), 0.0f};
    }
    else
    {
        ThreatEntry& entry = m_entries[static_cast<size_t>(index)];
        entry.threat = NotBelowZero(entry.threat + amount);
    }
    Sort();
    if (m_count > Capacity)
        m_count = Capacity;
}

void ThreatList::Remove(ObjectId id)
{
    RemoveAt(IndexOf(id));
}

void ThreatList::RemoveAt(int32_t index)
{
    // Remove passes -1 for an unknown id, which ends here.
    if (index < 0 || index >= m_count)
        return;
    std::copy(m_entries.begin() + index + 1, m_entries.begin() + m_count, m_entries.begin() + index);
    --m_count;
}

void ThreatList::Sort()
{
    std::sort(m_entries.begin(), m_entries.begin() + m_count,
              [](const ThreatEntry& a, const ThreatEntry& b) { return a.GetTotal() > b.GetTotal(); });
}

void ThreatList::Update(float delta, const Math::Vector3f& position)
{
    delta = FiniteOrZero(delta);
    for (int32_t i = 0; i < m_count; ++i)
    {
        ThreatEntry& entry = m_entries[static_cast<size_t>(i)];
        // A negative delta lets threat fade; entries that reach zero stay listed.
        entry.threat = NotBelowZero(entry.threat + delta);
        float bonus = 0.0f;
        if (const CCCreature* enemy = CCCreature::Find(entry.objectId))
        {
            const float distance = Distance2D(position, enemy->GetPositionValue());
            if (distance < ProximityRange)
                bonus = (ProximityRange - distance) / ProximityRange * ProximityScale;
        }
        entry.proximityBonus = NotBelowZero(bonus);
    }
    Sort();
}
