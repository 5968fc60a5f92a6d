#include "world/actions/EngagementRing.h"

#include <cmath>

namespace
{
constexpr float Pi = 3.14159265f;
constexpr float DegreesToRadians = Pi / 180.0f;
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
    const float angle = (m_slots[slot].angle + m_orientation) * DegreesToRadians;
    return Math::Vector3f(centre.x - std::sin(angle) * m_radius, centre.y + std::cos(angle) * m_radius, centre.z);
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
