#include "world/actions/EngagementRing.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float Pi = 3.14159265f;
constexpr float RingDegreesToRadians = Pi / 180.0f;
constexpr int32_t MinSlots = 4;
constexpr int32_t MaxSlots = 64;
}

void EngagementRing::Rebuild()
{
    m_radius = baseDistance + RadiusGrowth;
    const float circumference = 2.0f * Pi * m_radius;
    int32_t count = std::isfinite(circumference) ? static_cast<int32_t>(circumference / SlotWidth) : MinSlots;
    count = count < MinSlots ? MinSlots : (count > MaxSlots ? MaxSlots : count);
    m_slots.assign(static_cast<size_t>(count), EngagementSlot{});
    for (int32_t i = 0; i < count; ++i)
        m_slots[static_cast<size_t>(i)].angle = 360.0f * static_cast<float>(i) / static_cast<float>(count);
}

void EngagementRing::Clear()
{
    for (EngagementSlot& slot : m_slots)
    {
        slot.blocked = false;
        slot.occupant = InvalidObjectId;
    }
}

void EngagementRing::MarkBlocked()
{
    for (EngagementSlot& slot : m_slots)
        slot.blocked = true;
}

bool EngagementRing::HasOccupant() const
{
    for (const EngagementSlot& slot : m_slots)
    {
        if (slot.InUse())
            return true;
    }
    return false;
}

Math::Vector3f EngagementRing::SlotPoint(const Math::Vector3f& centre, size_t slot) const
{
    // Angle 0 points along +y, as headings do.
    const float angle = (m_slots[slot].angle + m_orientation) * RingDegreesToRadians;
    return Math::Vector3f(centre.x - std::sin(angle) * m_radius, centre.y + std::cos(angle) * m_radius, centre.z);
}

Math::Vector3f EngagementRing::SlotPointAt(size_t slot, float radius) const
{
    const float angle = (m_slots[slot].angle + m_orientation) * RingDegreesToRadians;
    return Math::Vector3f(m_centre.x - std::sin(angle) * radius, m_centre.y + std::cos(angle) * radius, m_centre.z);
}

int32_t EngagementRing::FindSlotOf(ObjectId approacher) const
{
    if (approacher == InvalidObjectId)
        return -1;
    for (size_t i = 0; i < m_slots.size(); ++i)
    {
        if (m_slots[i].occupant == approacher)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void EngagementRing::ReleaseSlot(ObjectId approacher)
{
    if (approacher == InvalidObjectId)
        return;
    for (EngagementSlot& slot : m_slots)
    {
        if (slot.occupant == approacher)
            slot.occupant = InvalidObjectId;
    }
}

int32_t EngagementRing::FindApproachSlot(ObjectId approacher, const Math::Vector3f& from, bool keep)
{
    if (approacher == InvalidObjectId)
        return -1;
    const int32_t held = FindSlotOf(approacher);
    if (keep && held >= 0)
        return held;
    ReleaseSlot(approacher);
    int32_t best = -1;
    float bestDistance = 0.0f;
    for (size_t i = 0; i < m_slots.size(); ++i)
    {
        if (m_slots[i].blocked || m_slots[i].InUse())
            continue;
        const Math::Vector3f point = GetSlotPoint(i);
        const float dx = point.x - from.x;
        const float dy = point.y - from.y;
        const float distance = dx * dx + dy * dy;
        if (best < 0 || distance < bestDistance)
        {
            best = static_cast<int32_t>(i);
            bestDistance = distance;
        }
    }
    if (best >= 0)
        m_slots[static_cast<size_t>(best)].occupant = approacher;
    return best;
}

void EngagementRing::AddOccupant(ObjectId id, const Math::Vector3f& centre, const Math::Vector3f& position, float radius)
{
    for (size_t i = 0; i < m_slots.size(); ++i)
    {
        const Math::Vector3f point = SlotPoint(centre, i);
        const float dx = point.x - position.x;
        const float dy = point.y - position.y;
        if (dx * dx + dy * dy <= radius * radius)
            m_slots[i].occupant = id;
    }
}

void EngagementRing::ListCreaturesInSector(float from, float to, std::vector<ObjectId>& out) const
{
    const float span = to - from;
    if (span < 0.0f)
        return;
    const size_t first = out.size();
    for (const EngagementSlot& slot : m_slots)
    {
        if (!slot.InUse())
            continue;
        float offset = std::fmod(slot.angle + m_orientation - from, 360.0f);
        if (offset < 0.0f)
            offset += 360.0f;
        if (span < 360.0f && offset > span)
            continue;
        // A wide creature covers several slots: it is listed once.
        if (std::find(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), slot.occupant) == out.end())
            out.push_back(slot.occupant);
    }
}
