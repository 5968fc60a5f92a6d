#pragma once
// The engagement rings around a creature: ten rings of attack slots at growing distances where
// other creatures stand to fight it. Each ring has a base distance, its extents, a float and an
// integer parameter and a flag from the rules tables, an orientation that follows the owner's
// heading, and its angular slots, each free, blocked or in use by an occupant.
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"

#include <array>
#include <cstdint>
#include <vector>

struct EngagementSlot
{
    // Degrees around the ring, before its orientation.
    float angle = 0.0f;
    bool blocked = false;
    ObjectId occupant = InvalidObjectId;

    bool InUse() const { return occupant != InvalidObjectId; }
};

class EngagementRing
{
public:
    // Slots are spaced so that a creature of this width fits each.
    static constexpr float SlotWidth = 1.0f;
    static constexpr float RadiusGrowth = 0.1f;

    // The ring's radius grows past its base distance and its slots are laid out again, free.
    void Rebuild();
    // Drops the slots' blocks and occupants.
    void Clear();
    void SetOrientation(float degrees) { m_orientation = degrees; }
    float GetOrientation() const { return m_orientation; }
    void MarkBlocked();
    // Enters a creature: the slots that its circle covers become its own.
    void AddOccupant(ObjectId id, const Math::Vector3f& centre, const Math::Vector3f& position, float radius);
    bool HasOccupant() const;
    // Where a slot lies around the centre.
    Math::Vector3f SlotPoint(const Math::Vector3f& centre, size_t slot) const;

    // --- approach slots ---
    // The point the ring is laid around: the owner's attachment point for this ring.
    void SetCentre(const Math::Vector3f& centre) { m_centre = centre; }
    const Math::Vector3f& GetCentre() const { return m_centre; }
    // How far from its point a slot still counts as reached.
    float GetSlotDistance() const { return SlotWidth * 0.5f; }
    // Where a slot lies around the ring's own centre.
    Math::Vector3f GetSlotPoint(size_t slot) const { return SlotPoint(m_centre, slot); }
    // The ends of a slot across the ring, half a slot width inside and outside its point.
    Math::Vector3f SlotInnerPoint(size_t slot) const { return SlotPointAt(slot, m_radius - SlotWidth * 0.5f); }
    Math::Vector3f SlotOuterPoint(size_t slot) const { return SlotPointAt(slot, m_radius + SlotWidth * 0.5f); }
    // Reserves the free, unblocked slot nearest to the approacher and returns it; -1 when every
    // slot is taken. With `keep` a slot the approacher holds already is kept as it is; without it
    // that slot is given up and the choice made again from where the approacher stands.
    int32_t FindApproachSlot(ObjectId approacher, const Math::Vector3f& from, bool keep);
    // The slot the approacher holds, or -1.
    int32_t FindSlotOf(ObjectId approacher) const;
    void ReleaseSlot(ObjectId approacher);

    // Appends each creature that holds a slot between the two angles in degrees (counted from
    // `from` round to `to`, after the ring's orientation), once, in slot order.
    void ListCreaturesInSector(float from, float to, std::vector<ObjectId>& out) const;

    std::vector<EngagementSlot>& GetSlots() { return m_slots; }
    const std::vector<EngagementSlot>& GetSlots() const { return m_slots; }
    float GetRadius() const { return m_radius; }

    float baseDistance = 0.0f;
    int32_t resetWord = 0;
    float extentA = 0.0f;
    float extentB = 0.0f;
    float floatParameter = 0.0f;
    bool flag = false;
    int32_t intParameter = 0;

private:
    Math::Vector3f SlotPointAt(size_t slot, float radius) const;

    Math::Vector3f m_centre{0.0f, 0.0f, 0.0f};
    float m_radius = 0.0f;
    float m_orientation = 0.0f;
    std::vector<EngagementSlot> m_slots;
};

class EngagementRingSet
{
public:
    static constexpr int32_t RingCount = 10;

    void Reset() { m_rings = {}; }
    EngagementRing& operator[](int32_t i) { return m_rings[static_cast<size_t>(i)]; }
    const EngagementRing& operator[](int32_t i) const { return m_rings[static_cast<size_t>(i)]; }

private:
    std::array<EngagementRing, RingCount> m_rings{};
};
