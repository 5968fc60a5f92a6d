// The engagement ring on its own: its radius once built, blocked arcs (wrapping past slot 0 and
// closing the ring), the slots an approacher needs and where it is placed, occupants standing at
// or inside the ring, the reset, the search over several rings and the occupant sectors.
#include "world/actions/EngagementRing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace EngagementRingTestLocal
{
namespace
{
constexpr float Pi = 3.14159265f;
constexpr ObjectId Approacher = 7;

// A ring around the origin for a creature of radius 0.5: 0.5 + 1.2, grown to 1.8 when built.
EngagementRing MakeRing(float radius = 1.7f)
{
    EngagementRing ring;
    ring.radius = radius;
    ring.Rebuild();
    return ring;
}

// A point `distance` out on the heading (degrees, 0 along +y, growing towards -x).
Math::Vector3f At(float heading, float distance)
{
    const float a = heading * Pi / 180.0f;
    return Math::Vector3f(-std::sin(a) * distance, std::cos(a) * distance, 0.0f);
}

std::vector<int32_t> SlotsWhere(const EngagementRing& ring, bool (*test)(const RingSegment&))
{
    std::vector<int32_t> slots;
    for (const RingSegment& segment : ring.GetSegments())
        if (test(segment))
            slots.push_back(segment.slot);
    return slots;
}

std::vector<int32_t> Reserved(const EngagementRing& ring, ObjectId id)
{
    std::vector<int32_t> slots;
    for (const RingSegment& segment : ring.GetSegments())
        if (segment.reservation == id)
            slots.push_back(segment.slot);
    return slots;
}

TEST(EngagementRing, RebuildGrowsTheRadiusAndLaysOutFortyFreeSlots)
{
    const EngagementRing ring = MakeRing();
    EXPECT_FLOAT_EQ(ring.radius, 1.8f);
    EXPECT_FLOAT_EQ(ring.slotAngle, 9.0f);
    ASSERT_EQ(ring.GetSegments().size(), 40u);
    EXPECT_EQ(ring.GetSegments()[39].nextSlot, 0);
    for (const RingSegment& segment : ring.GetSegments())
    {
        EXPECT_TRUE(segment.IsFreeFor(InvalidObjectId, false));
        EXPECT_EQ(segment.occupantDistance, 65505.0f);
    }
    // Slot 10 faces a quarter turn round, towards -x.
    EXPECT_NEAR(ring.GetSlotPoint(10).x, -1.8f, 1e-5f);
    // A radius of 0, negative or not finite is clamped before it grows.
    for (const float bad : {0.0f, -3.0f, NAN})
        EXPECT_NEAR(MakeRing(bad).radius, 0.1f + 0.000001f, 1e-7f) << bad;
}

TEST(EngagementRing, BlockedArcsTurnWithTheHeadingAndWrapPastSlotZero)
{
    struct Case
    {
        float start;
        float end;
        float heading;
        std::vector<int32_t> blocked;
    };
    const Case cases[] = {
        // 20 degrees from 350 take three slots from slot 38 round through 0.
        {350.0f, 10.0f, 0.0f, {0, 38, 39}},
        // The heading turns the arc; a negative sum wraps by a true modulo.
        {0.0f, 18.0f, -18.0f, {38, 39}},
        {0.0f, 18.0f, 90.0f, {10, 11}},
        {90.0f, 90.0f, 0.0f, {}},
    };
    for (const Case& c : cases)
    {
        EngagementRing ring = MakeRing();
        ring.blockedArcStart = c.start;
        ring.blockedArcEnd = c.end;
        ring.MarkBlockedArc(c.heading);
        EXPECT_EQ(SlotsWhere(ring, [](const RingSegment& s) { return s.blocked; }), c.blocked)
            << c.start << ".." << c.end << " at " << c.heading;
    }

    // A 360-degree arc closes the ring: every approacher is refused at once.
    EngagementRing closed = MakeRing();
    closed.blockedArcStart = 0.0f;
    closed.blockedArcEnd = 360.0f;
    closed.MarkBlockedArc(0.0f);
    EXPECT_EQ(SlotsWhere(closed, [](const RingSegment& s) { return s.blocked; }).size(), 40u);
    Math::Vector3f out(9.0f, 9.0f, 9.0f);
    EXPECT_FALSE(closed.ReserveArc(out, Approacher, InvalidObjectId, At(0.0f, 5.0f), 0.1f, 0.0f, true));
    EXPECT_EQ(out, Math::Vector3f(9.0f, 9.0f, 9.0f));
}

TEST(EngagementRing, ApproachersNeedSlotsForTheirBodyAndTakeTheNearestRun)
{
    const EngagementRing ring = MakeRing();
    // Radius 0.4 stands 2.1 out; only the first neighbouring arc lies within 0.34 of its point.
    EXPECT_EQ(ring.SlotsNeeded(0.4f, 0.0f), 3);
    EXPECT_EQ(ring.SlotsNeeded(0.05f, 0.0f), 1);
    EXPECT_EQ(ring.SlotsNeeded(1.5f, 0.0f) % 2, 1);

    // Bearing in slot 12, slot 12 taken, 11 and 13 free: the lower neighbour comes first.
    EngagementRing taken = MakeRing();
    taken.GetSegments()[12].occupant = 99;
    Math::Vector3f out;
    ASSERT_TRUE(taken.ReserveArc(out, Approacher, InvalidObjectId, At(12.5f * 9.0f, 6.0f), 0.05f, 0.0f, true));
    EXPECT_EQ(Reserved(taken, Approacher), std::vector<int32_t>{11});
    // The standing point lies at the arc's middle, ring radius - 0.1 + body + offset out.
    const Math::Vector3f expected = At(11.5f * 9.0f, 1.8f - 0.1f + 0.05f + 0.2f);
    ASSERT_TRUE(taken.ReserveArc(out, Approacher, InvalidObjectId, At(12.5f * 9.0f, 6.0f), 0.05f, 0.2f, false));
    EXPECT_NEAR(out.x, expected.x, 1e-4f);
    EXPECT_NEAR(out.y, expected.y, 1e-4f);

    // A three-slot approacher reserves its run and marks two slots beyond each end.
    EngagementRing wide = MakeRing();
    ASSERT_TRUE(wide.ReserveArc(out, Approacher, InvalidObjectId, At(4.5f, 6.0f), 0.4f, 0.0f, true));
    EXPECT_EQ(Reserved(wide, Approacher), (std::vector<int32_t>{0, 1, 39}));
    EXPECT_EQ(SlotsWhere(wide, [](const RingSegment& s) { return s.reservationMargin == Approacher; }),
              (std::vector<int32_t>{2, 3, 37, 38}));
    Math::Vector3f held;
    ASSERT_TRUE(wide.GetReservedPoint(Approacher, held));
    EXPECT_EQ(held, out);
    // Without `reserve` nothing is written.
    EXPECT_TRUE(wide.ReserveArc(out, 8, InvalidObjectId, At(180.0f, 6.0f), 0.4f, 0.0f, false));
    EXPECT_TRUE(Reserved(wide, 8).empty());
    EXPECT_EQ(wide.GetApproachers(), std::vector<ObjectId>{Approacher});

    // Released, its slots free again; an unreachable arc stays open only to those inside.
    wide.ReleaseApproacher(Approacher);
    EXPECT_TRUE(Reserved(wide, Approacher).empty());
    EXPECT_FALSE(wide.HasApproachers());
    EXPECT_FALSE(wide.GetReservedPoint(Approacher, held));
    wide.GetSegments()[20].unreachable = true;
    EXPECT_FALSE(wide.GetSegments()[20].IsFreeFor(Approacher, false));
    EXPECT_TRUE(wide.GetSegments()[20].IsFreeFor(Approacher, true));
}

TEST(EngagementRing, OccupantsTakeTheSlotsTheirBodyCoversAndTheNearerOneWins)
{
    EngagementRing ring = MakeRing();
    // Standing inside the ring, on slot 5's bearing: registered at its projected point.
    ring.RegisterOccupant(31, At(5.5f * 9.0f, 0.5f), 0.1f);
    EXPECT_EQ(SlotsWhere(ring, [](const RingSegment& s) { return s.occupant == 31; }), std::vector<int32_t>{5});
    EXPECT_FLOAT_EQ(ring.GetSegments()[5].occupantDistance, 0.5f);
    EXPECT_EQ(SlotsWhere(ring, [](const RingSegment& s) { return s.occupantMargin == 31; }),
              (std::vector<int32_t>{3, 4, 6, 7}));

    // A broad body on slot 20's boundary covers slots on both sides.
    ring.RegisterOccupant(32, At(180.0f, 1.8f), 0.5f);
    const std::vector<int32_t> broad = SlotsWhere(ring, [](const RingSegment& s) { return s.occupant == 32; });
    EXPECT_EQ(broad, (std::vector<int32_t>{18, 19, 20, 21}));

    // A nearer creature takes a slot over; a farther one does not.
    ring.RegisterOccupant(33, At(5.5f * 9.0f, 3.0f), 0.1f);
    EXPECT_EQ(ring.GetSegments()[5].occupant, 31);
    ring.RegisterOccupant(34, At(5.5f * 9.0f, 0.2f), 0.1f);
    EXPECT_EQ(ring.GetSegments()[5].occupant, 34);

    // Registering again moves the creature; releasing clears its marks.
    ring.RegisterOccupant(32, At(90.0f, 2.0f), 0.1f);
    EXPECT_EQ(SlotsWhere(ring, [](const RingSegment& s) { return s.occupant == 32; }), std::vector<int32_t>{10});
    ring.ReleaseOccupant(32);
    EXPECT_TRUE(SlotsWhere(ring, [](const RingSegment& s) { return s.occupant == 32 || s.occupantMargin == 32; })
                    .empty());
    EXPECT_EQ(ring.GetSegments()[10].occupantDistance, 65505.0f);

    // An occupant clears the reservations under it.
    ring.GetSegments()[30].reservation = Approacher;
    ring.RegisterOccupant(35, At(30.5f * 9.0f, 1.8f), 0.05f);
    EXPECT_EQ(ring.GetSegments()[30].reservation, InvalidObjectId);
}

TEST(EngagementRing, ResetFreesTheRingOnlyWhenNobodyApproachesIt)
{
    EngagementRing ring = MakeRing();
    ring.RegisterOccupant(31, At(0.0f, 2.0f), 0.3f);
    Math::Vector3f out;
    ASSERT_TRUE(ring.ReserveArc(out, Approacher, InvalidObjectId, At(180.0f, 5.0f), 0.1f, 0.0f, true));
    const auto marked = [](const RingSegment& s) { return s.occupant != InvalidObjectId || s.reservation != InvalidObjectId; };
    ring.Reset();
    EXPECT_FALSE(SlotsWhere(ring, marked).empty());
    ring.ReleaseApproacher(Approacher);
    ring.alwaysActive = true;
    ring.Reset();
    EXPECT_FALSE(SlotsWhere(ring, marked).empty());
    ring.alwaysActive = false;
    ring.Reset();
    EXPECT_TRUE(SlotsWhere(ring, marked).empty());
}

TEST(EngagementRing, TheNearestRingWithRoomIsSearchedFirst)
{
    EngagementRingSet rings;
    rings[0].radius = 1.7f;
    rings[0].Rebuild();
    rings[2].radius = 4.9f;
    rings[2].Rebuild();
    // Ring 1 is not built: it takes no part.
    Math::Vector3f out;
    // From 6 out, ring 2 (radius 5.0) is nearer than ring 0.
    ASSERT_TRUE(EngagementRing::FindApproachSlot(rings, out, Approacher, InvalidObjectId, At(0.0f, 6.0f), 0.05f, 0.0f,
                                                 true));
    EXPECT_FALSE(Reserved(rings[2], Approacher).empty());
    EXPECT_TRUE(Reserved(rings[0], Approacher).empty());
    EXPECT_EQ(EngagementRing::FindNearestOpenRing(rings, At(0.0f, 6.0f)), &rings[2]);

    // Ring 2 closed: the search moves to ring 0 and gives up its old reservation first.
    rings[2].blockedArcEnd = 360.0f;
    ASSERT_TRUE(EngagementRing::FindApproachSlot(rings, out, Approacher, InvalidObjectId, At(0.0f, 6.0f), 0.05f, 0.0f,
                                                 true));
    EXPECT_TRUE(Reserved(rings[2], Approacher).empty());
    EXPECT_FALSE(Reserved(rings[0], Approacher).empty());
    EXPECT_EQ(EngagementRing::FindNearestOpenRing(rings, At(0.0f, 6.0f)), &rings[0]);
    rings[0].blockedArcEnd = 360.0f;
    EXPECT_EQ(EngagementRing::FindNearestOpenRing(rings, At(0.0f, 6.0f)), nullptr);
}

TEST(EngagementRing, SlotIndicesWrapByATrueModulo)
{
    struct Case
    {
        float heading;
        int32_t slot;
    };
    for (const Case c : {Case{0.0f, 0}, Case{8.99f, 0}, Case{9.0f, 1}, Case{359.0f, 39}, Case{-1.0f, 39},
                         Case{-360.0f, 0}, Case{-369.0f, 39}, Case{725.0f, 0}, Case{NAN, 0}})
        EXPECT_EQ(EngagementRing::SlotOfHeading(c.heading), c.slot) << c.heading;
    for (const auto& [in, out] : {std::pair{-1, 39}, {-41, 39}, {40, 0}, {81, 1}})
        EXPECT_EQ(EngagementRing::Wrap(in), out) << in;
}
}
}
