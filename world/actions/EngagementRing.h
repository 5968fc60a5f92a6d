#pragma once
// The engagement rings around a creature: circles of 40 slots where other creatures stand to fight
// it, so that attackers closing in on one target spread round it instead of piling onto one spot.
//
// Every frame the owner marks, ring by ring, the slots nobody may stand on (the closed arc of its
// body, walls, steep ground) and the creatures standing there already. An approacher asks for a
// place: the rings are tried nearest first, and on each ring the search starts at the slot of the
// approacher's own bearing and moves alternately to either side until it finds a run of free slots
// wide enough for the approacher's body; the run is reserved and its standing point handed back.
//
// Slots are laid out in the world's frame: slot k faces the heading k x 9 degrees (heading 0 along
// +y, growing towards -x, as Math::HeadingDegrees measures). The owner's blocked arc is given in
// its own frame and turned by its heading when marked.
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"

#include <array>
#include <cstdint>
#include <vector>

// One slot and the arc from it to the next slot.
struct RingSegment
{
    int32_t slot = 0;
    int32_t nextSlot = 0;
    // The way from the centre across this arc is blocked or too steep.
    bool unreachable = false;
    // The slot lies in the owner's blocked arc.
    bool blocked = false;
    ObjectId occupant = InvalidObjectId;
    float occupantDistance = 65505.0f;
    // A creature standing next to this slot, beyond its own run.
    ObjectId occupantMargin = InvalidObjectId;
    ObjectId reservation = InvalidObjectId;
    // An approacher whose reserved run ends next to this slot.
    ObjectId reservationMargin = InvalidObjectId;

    // Free for the approacher: not blocked, reachable (or the approacher already stands inside the
    // ring), and every id on it is none or the approacher's own.
    bool IsFreeFor(ObjectId approacher, bool inside) const;
    // Back to free: flags cleared, every id none.
    void Free();
};

class EngagementRingSet;

class EngagementRing
{
public:
    static constexpr int32_t SlotCount = 40;
    static constexpr float SlotDegrees = 9.0f;
    static constexpr float NoOccupantDistance = 65505.0f;
    static constexpr float MinRadius = 0.000001f;
    static constexpr float RadiusGrowth = 0.1f;
    // A standing point more than this far up or down, seen from the centre, is no place to fight.
    static constexpr float MaxSlopeDegrees = 60.0f;

    // --- the ring's state (the owner fills it from its appearance's rules rows) ---
    // The owner's position when the ring was placed.
    Math::Vector3f centre{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    float slotAngle = SlotDegrees;
    // An index into the ring table; reset to 0 before every use.
    int32_t sizeClass = 0;
    // The arc, in degrees of the owner's frame, where nobody may stand; 360 closes the ring.
    float blockedArcStart = 0.0f;
    float blockedArcEnd = 0.0f;
    // The extra standing distance this creature adds when it approaches others (ring 0's counts).
    float approachOffset = 0.0f;
    // Kept up to date even while nobody approaches.
    bool alwaysActive = false;
    // Rings 1 to 9: the value of the column through which the ring's rules row was found.
    int32_t levelTag = 0;

    // True once Rebuild laid the slots out.
    bool IsBuilt() const { return !m_segments.empty(); }

    // Radius at least MinRadius, then grown by RadiusGrowth; 40 slots of 9 degrees, all free.
    void Rebuild();
    // Frees every slot, unless approachers hold reservations or the ring is always active.
    void Reset();
    // Clears every blocked flag, then blocks the slots of the blocked arc turned by the heading.
    void MarkBlockedArc(float ownerHeading);
    // Enters a creature standing at the ring: it takes the slots its body covers.
    void RegisterOccupant(ObjectId id, const Math::Vector3f& position, float bodyRadius);
    void ReleaseOccupant(ObjectId id);
    // Drops the approacher's reservations and its place in the approachers list.
    void ReleaseApproacher(ObjectId id);
    // Finds a run of free slots for the approacher on this ring: true and the standing point in
    // `out`; with `reserve` the run is taken too.
    bool ReserveArc(Math::Vector3f& out, ObjectId approacher, ObjectId areaId, const Math::Vector3f& approacherPosition,
                    float approacherRadius, float approachOffsetOfApproacher, bool reserve);
    // Appends, once each, the occupants of the slots between the angles (heading degrees, counted
    // from `from` round to `to`); a span of 360 or more covers the whole ring.
    void CollectOccupants(float from, float to, std::vector<ObjectId>& out) const;

    // With `reserve` the approacher first gives up what it holds on every ring; then the rings are
    // tried nearest first (distance to the centre minus the radius) with ReserveArc.
    static bool FindApproachSlot(EngagementRingSet& rings, Math::Vector3f& out, ObjectId approacher, ObjectId areaId,
                                 const Math::Vector3f& approacherPosition, float approacherRadius,
                                 float approachOffsetOfApproacher, bool reserve);
    // The nearest ring in that order whose blocked arc leaves an opening; null when none.
    static EngagementRing* FindNearestOpenRing(EngagementRingSet& rings, const Math::Vector3f& position);

    // --- reading the ring ---
    const std::vector<RingSegment>& GetSegments() const { return m_segments; }
    std::vector<RingSegment>& GetSegments() { return m_segments; }
    const std::vector<ObjectId>& GetApproachers() const { return m_approachers; }
    bool HasApproachers() const { return !m_approachers.empty(); }
    // The standing point the approacher's reservation on this ring gave; false when it holds none.
    bool GetReservedPoint(ObjectId approacher, Math::Vector3f& out) const;
    // The slot's point on the ring, at the centre's height.
    Math::Vector3f GetSlotPoint(int32_t slot) const;
    // The point at the middle of the arc from the slot to the next, `distance` from the centre.
    Math::Vector3f GetArcPoint(int32_t slot, float distance) const;
    // The length of the blocked arc in degrees (0 to 360).
    float GetBlockedArcLength() const;
    // How many slots a body of the radius needs, standing `offset` beyond the ring (odd, at least 1).
    int32_t SlotsNeeded(float approacherRadius, float offset) const;

    // The slot index of a heading, and an index wrapped onto the ring, both by a true modulo.
    static int32_t SlotOfHeading(float degrees);
    static int32_t Wrap(int32_t slot);
    // The angle from a round to b, 0 to 360.
    static float AngleDifference(float a, float b);

private:
    bool PlaceTest(ObjectId areaId, float distance, int32_t slot, float approacherRadius, Math::Vector3f& point) const;
    void ForgetReservedPoint(ObjectId approacher);

    std::vector<Math::Vector3f> m_slotOffsets;
    std::vector<RingSegment> m_segments;
    std::vector<ObjectId> m_approachers;
    // The standing point handed to each approacher, parallel to m_approachers.
    std::vector<Math::Vector3f> m_reservedPoints;
};

// The rings of one creature: ring 0 always, rings 1 to 9 as the rules tables define them (a ring
// that is not built takes no part in a search).
class EngagementRingSet
{
public:
    static constexpr int32_t RingCount = 10;

    // Every ring back to unbuilt.
    void Reset() { m_rings = {}; }
    EngagementRing& operator[](int32_t i) { return m_rings[static_cast<size_t>(i)]; }
    const EngagementRing& operator[](int32_t i) const { return m_rings[static_cast<size_t>(i)]; }

private:
    std::array<EngagementRing, RingCount> m_rings{};
};
