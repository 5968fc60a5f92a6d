/*
 * Splits the circle around a centre into SlotCount equal arcs and keeps who stands in each arc and
 * who has reserved it, so that creatures approaching the centre spread out around it. Rebuild
 * sizes the ring and makes the arcs, and has to run before the marking and searching methods do
 * anything useful. MarkBlockedArc and RegisterOccupant then mark arcs, and ReserveArc looks for a
 * free run of arcs with ground to stand on. FindApproachSlot runs that search over the rings of a
 * set, nearest ring first. Slot indices may run below zero or past the end while being computed,
 * and pass through Wrap before they index the arcs.
 */
#include "world/actions/EngagementRing.h"

#include "base/math/Angles.h"
#include "base/math/GroundDistance.h"
#include "base/math/Intersection2D.h"
#include "world/areas/PathfindingSystem.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float RingRadiansPerDegree = 3.14159265f / 180.0f;
// The place test moves a standing point inwards in tenths of the way, never by less than this.
constexpr float MinInwardStep = 0.01f;
// Only an upper bound: each step is at least a tenth of the way, so the distance check in
// ReserveArc ends the loop after about ten tries.
constexpr int32_t MaxInwardSteps = 64;

// Whether p lies within `reach` of the triangle (either winding), in the ground plane.
bool NearTriangle(const Math::Vector3f& p, const Math::Vector3f& a, const Math::Vector3f& b, const Math::Vector3f& c,
                  float reach)
{
    if (Math::PointInTriangle2D(p, a, b, c) || Math::PointInTriangle2D(p, a, c, b))
        return true;
    // The edge tests catch a circle whose middle lies outside the triangle but whose rim reaches
    // into it.
    return Math::CircleTouchesSegment2D(a, b, p, reach) || Math::CircleTouchesSegment2D(b, c, p, reach) ||
           Math::CircleTouchesSegment2D(c, a, p, reach);
}

// Heading of the way from the centre to the point, 0 to 360.
float BearingFrom(const Math::Vector3f& centre, const Math::Vector3f& point)
{
    const float dx = point.x - centre.x;
    const float dy = point.y - centre.y;
    // A point exactly on the centre has no heading, so it counts as heading 0.
    if (dx == 0.0f && dy == 0.0f)
        return 0.0f;
    float bearing = Math::HeadingDegrees(Math::Vector3f(dx, dy, 0.0f));
    bearing = std::fmod(bearing, 360.0f);
    return bearing < 0.0f ? bearing + 360.0f : bearing;
}
}

// --- segments --------------------------------------------------------------------------------------

bool RingSegment::IsFreeFor(ObjectId approacher, bool inside) const
{
    // An approacher's own marks do not stand in its way, so it can choose again among the arcs it
    // already holds.
    const auto mineOrNone = [approacher](ObjectId id) { return id == InvalidObjectId || id == approacher; };
    // An unreachable arc is still open to an approacher inside its standing distance, while a
    // blocked arc is closed to everyone.
    return !blocked && (!unreachable || inside) && mineOrNone(occupant) && mineOrNone(occupantMargin) &&
           mineOrNone(reservation) && mineOrNone(reservationMargin);
}

void RingSegment::Free()
{
    // The slot numbers stay, but the blocked mark goes too, so MarkBlockedArc has to run again
    // before the blocked arc counts.
    unreachable = false;
    blocked = false;
    occupant = InvalidObjectId;
    occupantDistance = EngagementRing::NoOccupantDistance;
    occupantMargin = InvalidObjectId;
    reservation = InvalidObjectId;
    reservationMargin = InvalidObjectId;
}

// --- indices and angles ----------------------------------------------------------------------------

int32_t EngagementRing::Wrap(int32_t slot)
{
    // The remainder keeps the sign of a negative slot: -1 gives -1, which becomes SlotCount - 1.
    const int32_t wrapped = slot % SlotCount;
    return wrapped < 0 ? wrapped + SlotCount : wrapped;
}

int32_t EngagementRing::SlotOfHeading(float degrees)
{
    // Converting a non-finite value to an integer is undefined, so such a heading counts as slot
    // 0.
    if (!std::isfinite(degrees))
        return 0;
    float normal = std::fmod(degrees, 360.0f);
    if (normal < 0.0f)
        normal += 360.0f;
    // A tiny negative heading can round up to exactly 360 when 360 is added; Wrap brings the index
    // past the end back to 0.
    return Wrap(static_cast<int32_t>(std::floor(normal / SlotDegrees)));
}

float EngagementRing::AngleDifference(float a, float b)
{
    // The turn from a to b in the direction of rising degrees, so the order matters: 350 to 20 is
    // 30, but 20 to 350 is 330. Equal angles give 0, not a full circle.
    return a <= b ? b - a : b + (360.0f - a);
}

// --- building --------------------------------------------------------------------------------------

void EngagementRing::Rebuild()
{
    // Written as a negated comparison so that a NaN radius also falls back to the minimum.
    if (!(radius >= MinRadius))
        radius = MinRadius;
    sizeClass = 0;
    // On entry radius is the ungrown size, and from here on it includes the growth. Set it anew
    // before each call, or the growth is added twice. SlotsNeeded and ReserveArc subtract it again
    // to get the ungrown size.
    radius += RadiusGrowth;
    slotAngle = 360.0f / static_cast<float>(SlotCount);
    m_slotOffsets.resize(SlotCount);
    m_segments.assign(SlotCount, RingSegment{});
    for (int32_t k = 0; k < SlotCount; ++k)
    {
        const Math::Vector3f direction = Math::DirectionFromHeadingDegrees(static_cast<float>(k) * slotAngle);
        // Offsets are relative to the centre, so the centre can move without a rebuild. Offset k
        // is the corner where arc k begins; the arc ends at corner k + 1.
        m_slotOffsets[static_cast<size_t>(k)] = Math::Vector3f(direction.x * radius, direction.y * radius, 0.0f);
        m_segments[static_cast<size_t>(k)].slot = k;
        m_segments[static_cast<size_t>(k)].nextSlot = Wrap(k + 1);
    }
    // The new segments hold no reservations, so the stored approachers and their points have to go
    // with them.
    m_approachers.clear();
    m_reservedPoints.clear();
}

void EngagementRing::Reset()
{
    // While someone approaches, or the ring is always active, all marks stay as they are.
    if (HasApproachers() || alwaysActive)
        return;
    for (RingSegment& segment : m_segments)
        segment.Free();
}

float EngagementRing::GetBlockedArcLength() const
{
    if (!std::isfinite(blockedArcStart) || !std::isfinite(blockedArcEnd))
        return 0.0f;
    if (blockedArcEnd - blockedArcStart >= 360.0f)
        return 360.0f;
    // An arc may cross heading 0: start 300 and end 60 give 60 + (360 - 300) = 120 degrees. Equal
    // start and end mean nothing is blocked.
    return std::min(AngleDifference(blockedArcStart, blockedArcEnd), 360.0f);
}

void EngagementRing::MarkBlockedArc(float ownerHeading)
{
    // Old marks go first, or arcs blocked under an earlier heading would stay blocked after the
    // owner turns.
    for (RingSegment& segment : m_segments)
        segment.blocked = false;
    if (m_segments.empty())
        return;
    const float length = GetBlockedArcLength();
    // Rounded up, so a length of 2.2 slots blocks three whole slots.
    const int32_t count = std::min(static_cast<int32_t>(std::ceil(length / SlotDegrees)), SlotCount);
    // The blocked arc is given relative to the owner's heading, so the two are added to get a
    // world heading.
    const int32_t first = SlotOfHeading(blockedArcStart + (std::isfinite(ownerHeading) ? ownerHeading : 0.0f));
    for (int32_t i = 0; i < count; ++i)
        m_segments[static_cast<size_t>(Wrap(first + i))].blocked = true;
}

// --- points ----------------------------------------------------------------------------------------

Math::Vector3f EngagementRing::GetSlotPoint(int32_t slot) const
{
    // A ring that was never built has no corners and answers with its centre.
    if (m_slotOffsets.empty())
        return centre;
    const Math::Vector3f& offset = m_slotOffsets[static_cast<size_t>(Wrap(slot))];
    return Math::Vector3f(centre.x + offset.x, centre.y + offset.y, centre.z);
}

Math::Vector3f EngagementRing::GetArcPoint(int32_t slot, float distance) const
{
    // The half slot aims at the middle of the arc, where an approacher stands, while GetSlotPoint
    // gives its first corner.
    const Math::Vector3f direction =
        Math::DirectionFromHeadingDegrees((static_cast<float>(Wrap(slot)) + 0.5f) * SlotDegrees);
    return Math::Vector3f(centre.x + direction.x * distance, centre.y + direction.y * distance, centre.z);
}

// How many arcs in a row an approacher of this size takes up. The result is odd, so that
// ReserveArc can lay the run evenly around a middle arc.
int32_t EngagementRing::SlotsNeeded(float approacherRadius, float offset) const
{
    const float standing = radius - RadiusGrowth + approacherRadius + offset;
    if (!(standing > 0.0f) || !(approacherRadius > 0.0f))
        return 1;
    // Scales the approacher's radius from its standing distance to the ring's circle: radius 1
    // standing at 6 around a ring of radius 3 reaches 1 * 3 / 6 = 0.5 there.
    const float reach = approacherRadius * radius / standing;
    const Math::Vector3f probe = GetArcPoint(0, radius);
    int32_t width = 1;
    for (int32_t k = 1; k < SlotCount; ++k)
    {
        if (!NearTriangle(probe, centre, GetSlotPoint(k), GetSlotPoint(k + 1), reach))
            break;
        // Only one side is tested and each arc touched there counts for both sides: if arcs 1 and
        // 2 are touched and 3 is not, the width is 1 + 2 + 2 = 5.
        width += 2;
    }
    // With an even slot count the cap is one less, which keeps the width odd.
    return std::min(width, SlotCount - (SlotCount % 2 == 0 ? 1 : 0));
}

// --- occupants -------------------------------------------------------------------------------------

void EngagementRing::ReleaseOccupant(ObjectId id)
{
    if (id == InvalidObjectId)
        return;
    for (RingSegment& segment : m_segments)
    {
        if (segment.occupant == id)
        {
            segment.occupant = InvalidObjectId;
            // The distance is reset with the occupant, so an empty arc keeps no trace of how near
            // the last one stood.
            segment.occupantDistance = NoOccupantDistance;
        }
        if (segment.occupantMargin == id)
            segment.occupantMargin = InvalidObjectId;
    }
}

void EngagementRing::RegisterOccupant(ObjectId id, const Math::Vector3f& position, float bodyRadius)
{
    if (id == InvalidObjectId || m_segments.empty())
        return;
    // Marks from the creature's earlier position go first. This happens before the position is
    // checked, so a creature with a non-finite position ends up with no marks.
    ReleaseOccupant(id);
    Math::Vector3f point(position.x, position.y, centre.z);
    const float distance = Distance2D(point, centre);
    if (!std::isfinite(distance))
        return;
    const float bearing = BearingFrom(centre, point);
    // A creature inside the ring is moved out along its bearing to the circle, because near the
    // centre all the triangles meet and it would seem to cover far too many arcs. The true
    // distance is kept for the contest below.
    if (distance < radius)
    {
        const Math::Vector3f direction = Math::DirectionFromHeadingDegrees(bearing);
        point = Math::Vector3f(centre.x + direction.x * radius, centre.y + direction.y * radius, centre.z);
    }
    const float reach = std::isfinite(bodyRadius) ? std::max(bodyRadius, 0.0f) : 0.0f;
    const Math::Vector3f pointDirection = Math::DirectionFromHeadingDegrees(bearing);
    // An arc further round than a quarter turn points away from the creature: it never covers it.
    const auto covers = [&](int32_t k) {
        const RingSegment& segment = m_segments[static_cast<size_t>(k)];
        if (segment.unreachable)
            return false;
        // All triangles share the centre as a corner, so a body large enough to touch the centre
        // would otherwise cover every arc.
        const Math::Vector3f arc = Math::DirectionFromHeadingDegrees((static_cast<float>(k) + 0.5f) * SlotDegrees);
        if (arc.x * pointDirection.x + arc.y * pointDirection.y < 0.0f)
            return false;
        return NearTriangle(point, centre, GetSlotPoint(k), GetSlotPoint(k + 1), reach);
    };

    // The arc at the creature's own bearing is taken without a test; the run then grows from it in
    // both directions until an arc is not covered. The ends are left unwrapped so a run can cross
    // slot 0: own slot 0 with lower -2 and upper 1 is four arcs, and the covered count keeps the
    // ends from overlapping.
    const int32_t own = SlotOfHeading(bearing);
    int32_t upper = own;
    int32_t lower = own;
    int32_t covered = 1;
    while (covered < SlotCount && covers(Wrap(upper + 1)))
    {
        ++upper;
        ++covered;
    }
    while (covered < SlotCount && covers(Wrap(lower - 1)))
    {
        --lower;
        ++covered;
    }
    for (int32_t k = lower; k <= upper; ++k)
    {
        RingSegment& segment = m_segments[static_cast<size_t>(Wrap(k))];
        // The creature nearest the centre holds the arc; at equal distance the earlier one keeps
        // it.
        if (segment.occupant == InvalidObjectId || distance < segment.occupantDistance)
        {
            segment.occupant = id;
            segment.occupantDistance = distance;
        }
        // A body standing here ends any reservation, even when a nearer occupant keeps the arc.
        // The approacher's stored point is not touched, so GetReservedPoint still returns it.
        segment.reservation = InvalidObjectId;
        segment.occupantMargin = InvalidObjectId;
        segment.reservationMargin = InvalidObjectId;
    }
    if (covered >= SlotCount)
        return;
    // Two arcs on each side become margin, which keeps other approachers from squeezing in beside
    // the body.
    for (const int32_t k : {upper + 1, upper + 2, lower - 1, lower - 2})
    {
        RingSegment& segment = m_segments[static_cast<size_t>(Wrap(k))];
        // A run that nearly closes the ring must not mark its own slots as its margin.
        if (segment.occupant != id)
            segment.occupantMargin = id;
    }
}

// --- approachers -----------------------------------------------------------------------------------

void EngagementRing::ForgetReservedPoint(ObjectId approacher)
{
    // The two lists run in parallel, so both lose the same index. After an erase the next entry
    // has moved into position i, so i stays.
    for (size_t i = 0; i < m_approachers.size();)
    {
        if (m_approachers[i] == approacher)
        {
            m_approachers.erase(m_approachers.begin() + static_cast<std::ptrdiff_t>(i));
            m_reservedPoints.erase(m_reservedPoints.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
            ++i;
    }
}

void EngagementRing::ReleaseApproacher(ObjectId id)
{
    if (id == InvalidObjectId)
        return;
    for (RingSegment& segment : m_segments)
    {
        if (segment.reservation == id)
            segment.reservation = InvalidObjectId;
        if (segment.reservationMargin == id)
            segment.reservationMargin = InvalidObjectId;
    }
    ForgetReservedPoint(id);
}

bool EngagementRing::GetReservedPoint(ObjectId approacher, Math::Vector3f& out) const
{
    for (size_t i = 0; i < m_approachers.size(); ++i)
    {
        if (m_approachers[i] == approacher)
        {
            out = m_reservedPoints[i];
            return true;
        }
    }
    // out is left untouched when the approacher has no stored point.
    return false;
}

bool EngagementRing::PlaceTest(ObjectId areaId, float distance, int32_t slot, float approacherRadius,
                               Math::Vector3f& point) const
{
    // The point is written even when the test then fails, so callers must use it only on success.
    point = GetArcPoint(slot, distance);
    const PathfindingSystem* paths = PathfindingSystem::GetExisting();
    // Without a pathfinding system there is nothing to test against, and every point passes at the
    // centre's height.
    if (!paths)
        return true;
    if (paths->FindGrid(areaId))
        point.z = paths->GetGroundHeight(areaId, point);
    const float across = Distance2D(point, centre);
    // The height difference allowed grows with the distance from the centre, so the limit is a
    // slope rather than a fixed step.
    if (std::fabs(point.z - centre.z) > across * std::tan(MaxSlopeDegrees * RingRadiansPerDegree))
        return false;
    return paths->CanStand(areaId, point, approacherRadius);
}

// Finds the free run of arcs nearest the approacher's bearing that has ground to stand on. With
// reserve it also marks the run and stores the point. Earlier arc marks of the same approacher are
// not cleared here, so ReleaseApproacher has to come first, as FindApproachSlot does.
bool EngagementRing::ReserveArc(Math::Vector3f& out, ObjectId approacher, ObjectId areaId,
                                const Math::Vector3f& approacherPosition, float approacherRadius,
                                float approachOffsetOfApproacher, bool reserve)
{
    if (m_segments.empty() || GetBlockedArcLength() >= 360.0f)
        return false;
    if (!std::isfinite(approacherRadius) || !std::isfinite(approachOffsetOfApproacher))
        return false;
    const Math::Vector3f projected(approacherPosition.x, approacherPosition.y, centre.z);
    const float m = Distance2D(projected, centre);
    if (!std::isfinite(m))
        return false;
    const float standing = radius - RadiusGrowth + approacherRadius + approachOffsetOfApproacher;
    const bool inside = m < standing;
    const int32_t width = SlotsNeeded(approacherRadius, approachOffsetOfApproacher);
    const int32_t half = (width - 1) / 2;
    const int32_t start = SlotOfHeading(BearingFrom(centre, projected));

    // SlotCount + 1 tries reach every slot; the last one only repeats a slot already tried.
    for (int32_t i = 0; i <= SlotCount; ++i)
    {
        // f, f - 1, f + 1, f - 2, f + 2, ...
        const int32_t step = (i + 1) / 2;
        const int32_t t = Wrap(i % 2 == 1 ? start - step : start + step);
        bool free = true;
        for (int32_t k = -half; k <= half && free; ++k)
            free = m_segments[static_cast<size_t>(Wrap(t + k))].IsFreeFor(approacher, inside);
        if (!free)
            continue;
        Math::Vector3f point;
        bool placed = PlaceTest(areaId, standing, t, approacherRadius, point);
        // Moving inwards is tried only for a real reservation, so a query without reserve can fail
        // where a reservation would succeed.
        if (!placed && reserve)
        {
            // With standing distance 8 and the approacher at 3, the step is 0.5 and the tries go
            // 7.5, 7.0 and so on down to 3.5. An approacher at or beyond the standing distance
            // gets no inward try, since the first one is already not farther out than it is.
            const float inward = std::max(MinInwardStep, (standing - m) * 0.1f);
            for (int32_t n = 1; n <= MaxInwardSteps && !placed; ++n)
            {
                const float distance = standing - inward * static_cast<float>(n);
                if (!(distance > m))
                    break;
                placed = PlaceTest(areaId, distance, t, approacherRadius, point);
            }
        }
        if (!placed)
            continue;
        out = point;
        if (!reserve)
            return true;
        for (int32_t k = -half; k <= half; ++k)
            m_segments[static_cast<size_t>(Wrap(t + k))].reservation = approacher;
        // The margins need two more arcs on each side; on a ring too small for them they would
        // wrap round onto the run itself, so they are left out.
        if (width + 4 <= SlotCount)
        {
            for (const int32_t k : {t + half + 1, t + half + 2, t - half - 1, t - half - 2})
                m_segments[static_cast<size_t>(Wrap(k))].reservationMargin = approacher;
        }
        // Dropping the old entry first keeps one stored point for each approacher.
        ForgetReservedPoint(approacher);
        m_approachers.push_back(approacher);
        m_reservedPoints.push_back(point);
        return true;
    }
    return false;
}

void EngagementRing::CollectOccupants(float from, float to, std::vector<ObjectId>& out) const
{
    if (m_segments.empty() || !std::isfinite(from) || !std::isfinite(to))
        return;
    int32_t count = 0;
    // A full turn has to be caught before the angles are normalised, because 0 and 360 would both
    // become 0 and give an empty arc.
    if (to - from >= 360.0f)
        count = SlotCount;
    else
    {
        const auto normal = [](float a) {
            const float r = std::fmod(a, 360.0f);
            return r < 0.0f ? r + 360.0f : r;
        };
        // AngleDifference needs both angles in one turn: from 350 to 370 becomes 350 to 10, which
        // is 20 degrees.
        count = std::min(static_cast<int32_t>(std::ceil(AngleDifference(normal(from), normal(to)) / SlotDegrees)),
                         SlotCount);
    }
    const int32_t first = SlotOfHeading(from);
    // Duplicates are looked for only among the ids added by this call; ids the caller already had
    // in the list may appear again.
    const size_t listed = out.size();
    for (int32_t i = 0; i < count; ++i)
    {
        const ObjectId occupant = m_segments[static_cast<size_t>(Wrap(first + i))].occupant;
        if (occupant != InvalidObjectId &&
            std::find(out.begin() + static_cast<std::ptrdiff_t>(listed), out.end(), occupant) == out.end())
            out.push_back(occupant);
    }
}

// --- searches over a creature's rings --------------------------------------------------------------

namespace
{
// The built rings, nearest first by distance to the centre less the radius; ties keep ring order.
std::vector<EngagementRing*> RingsByNearness(EngagementRingSet& rings, const Math::Vector3f& position)
{
    std::vector<std::pair<float, EngagementRing*>> order;
    for (int32_t i = 0; i < EngagementRingSet::RingCount; ++i)
    {
        EngagementRing& ring = rings[i];
        // The key is negative when the position lies inside the ring, so a ring that encloses it
        // deeply sorts before one it stands outside.
        if (ring.IsBuilt())
            order.emplace_back(Distance2D(position, ring.centre) - ring.radius, &ring);
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<EngagementRing*> result;
    result.reserve(order.size());
    for (const auto& entry : order)
        result.push_back(entry.second);
    return result;
}
}

bool EngagementRing::FindApproachSlot(EngagementRingSet& rings, Math::Vector3f& out, ObjectId approacher,
                                      ObjectId areaId, const Math::Vector3f& approacherPosition,
                                      float approacherRadius, float approachOffsetOfApproacher, bool reserve)
{
    if (reserve)
    {
        // Released on every ring, not just the one chosen next, so an approacher holds a place on
        // one ring at most. If no ring has room, its earlier reservation is gone as well.
        for (int32_t i = 0; i < EngagementRingSet::RingCount; ++i)
            rings[i].ReleaseApproacher(approacher);
    }
    for (EngagementRing* ring : RingsByNearness(rings, approacherPosition))
    {
        if (ring->ReserveArc(out, approacher, areaId, approacherPosition, approacherRadius, approachOffsetOfApproacher,
                             reserve))
            return true;
    }
    return false;
}

EngagementRing* EngagementRing::FindNearestOpenRing(EngagementRingSet& rings, const Math::Vector3f& position)
{
    for (EngagementRing* ring : RingsByNearness(rings, position))
    {
        // Only the blocked arc counts here: a ring whose arcs are all occupied or reserved is
        // still returned.
        if (ring->GetBlockedArcLength() < 360.0f)
            return ring;
    }
    return nullptr;
}
