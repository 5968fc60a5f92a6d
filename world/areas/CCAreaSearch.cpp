/*
 * Answers spatial questions about an area: which objects are nearest or inside a sphere, where
 * hostiles cluster, where a body can stand, which creatures block a way and which zones hold a
 * point. Objects are kept as ids and resolved when needed, and ids that no longer resolve are
 * skipped. The nearest-object searches pick a starting index in the list ordered by x and let
 * WalkNearest collect hits from there. The free-position searches generate candidates in square
 * rings, rows or a fan and put them through IsPositionFree. The creature tests share a list sorted
 * by x, which CreaturesByX rebuilds once it has been marked stale.
 */
#include "world/areas/CCAreaSearch.h"

#include "base/log/Log.h"
#include "base/math/Angles.h"
#include "base/math/CrtRandom.h"
#include "base/math/GroundDistance.h"
#include "base/math/Intersection2D.h"
#include "world/IPhysicsScene.h"
#include "world/areas/CCArea.h"
#include "world/areas/PathAgent.h"
#include "world/areas/PathfindingSystem.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Gives null for the invalid id and for a failed look-up, so callers have to test the result
// before using it.
CCObject* Placed(ObjectId id)
{
    CGameObject* object = nullptr;
    if (id == InvalidObjectId || ObjectRegistry::Lookup(id, object) != 0)
        return nullptr;
    return object->AsCCObject();
}

char16_t FoldLatin(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Tags written by hand in scripts differ from the toolset's in the case of plain letters only;
// other letters are compared as they are.
bool TagMatches(const YDBase::YDString& tag, const YDBase::YDString& wanted)
{
    const size_t length = tag.Length();
    if (length != wanted.Length())
        return false;
    const char16_t* a = tag.c_str();
    const char16_t* b = wanted.c_str();
    for (size_t i = 0; i < length; ++i)
        if (FoldLatin(a[i]) != FoldLatin(b[i]))
            return false;
    return true;
}

// The position of a listed id, for the walk; false when it no longer resolves. The walk asks for
// an entry's position and then whether it passes the filter: the object resolved for the first
// is kept for the second, so each candidate costs one registry look-up.
struct ListedPosition
{
    const std::vector<ObjectId>& ids;
    // The largest size_t is no index of a real entry, so the first call always resolves. A null
    // result is cached too. The object is kept as a raw pointer, so an instance should serve one
    // search and then be dropped.
    mutable size_t resolvedIndex = static_cast<size_t>(-1);
    mutable CCObject* resolved = nullptr;
    CCObject* At(size_t i) const
    {
        if (i != resolvedIndex)
        {
            resolved = Placed(ids[i]);
            resolvedIndex = i;
        }
        return resolved;
    }
    bool operator()(size_t i, Math::Vector3f& out) const
    {
        CCObject* object = At(i);
        if (!object)
            return false;
        out = object->GetPositionValue();
        return true;
    }
};

// Hits carry indices, not ids, so `ids` has to be the same unchanged list that was walked. The
// order of the hits is kept.
void CollectIds(const std::vector<ObjectId>& ids, const std::vector<AreaSearch::NearestHit>& hits,
                std::vector<ObjectId>& out)
{
    out.clear();
    out.reserve(hits.size());
    for (const AreaSearch::NearestHit& hit : hits)
        out.push_back(ids[hit.index]);
}
}

namespace AreaSearch
{
// Tests a body of the given radius, not just its centre. For a circle, p1 is the radius of the
// shape and touching counts: with radius 0.5 and p1 3, a centre 3.5 away is still inside. Facing
// and p2 matter only for the sector, and an unknown shape value matches nothing.
bool InShape(int32_t shape, const Math::Vector3f& position, float radius, const Math::Vector3f& centre,
             const Math::Vector3f& facing, float p1, float p2)
{
    switch (static_cast<Shape>(shape))
    {
    case Shape::Circle:
    {
        return Distance2D(position, centre) <= radius + p1;
    }
    case Shape::Sector:
        return Math::CircleInSector2D(position, radius, centre, facing, p1, p2);
    }
    return false;
}

// The largest squared distance whose float square root is no more than `radius`: since the
// root is correctly rounded and never falls as its argument grows, sqrt(x) > radius exactly when
// x > this bound, and the cluster search compares squares without taking a single root. A
// negative radius gives -1 (every distance is beyond it) and NaN stays NaN (none is).
static float SquaredReachOf(float radius)
{
    // Written as a negated comparison so that NaN enters this branch along with the negative
    // values.
    if (!(radius >= 0.0f))
        return radius < 0.0f ? -1.0f : radius;
    const float infinity = std::numeric_limits<float>::infinity();
    float bound = radius * radius;
    // The product is itself rounded, so it may lie slightly to either side of the true bound. The
    // first loop steps down until the root fits, the second climbs to the last value that still
    // fits. If the product overflows to infinity for a finite radius, the first loop brings it
    // back to the largest finite float.
    while (std::sqrt(bound) > radius)
        bound = std::nextafter(bound, 0.0f);
    while (bound < infinity && std::sqrt(std::nextafter(bound, infinity)) <= radius)
        bound = std::nextafter(bound, infinity);
    return bound;
}

// Tries each living hostile as a seed, grows a group around it and scores the group as hostiles
// minus friendlies. The result is the average position of the hostiles in the winning group;
// friendlies affect the choice but not the centre. `centre` is left untouched when the function
// returns false.
bool FindClusterCentre(std::span<const ClusterCandidate> candidates, float radius, int32_t minHostiles,
                       int32_t friendlyPenalty, const std::function<uint32_t()>& draw, Math::Vector3f& centre)
{
    const size_t n = candidates.size();
    const float reach = SquaredReachOf(radius);
    // The whole table of squared distances, each pair computed once and mirrored, so that a
    // seed's row and a member's row are plain arrays. A distance is 0 exactly when its square is.
    std::vector<float> distances(n * n, 0.0f);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            distances[i * n + j] = distances[j * n + i] = DistanceSquared(candidates[i].position, candidates[j].position);

    // Living candidates as 0 or 1, so that those within a seed's reach are gathered without a
    // branch per candidate: most are out of reach, and a branch on each is often mispredicted.
    std::vector<uint8_t> living(n);
    for (size_t i = 0; i < n; ++i)
        living[i] = candidates[i].dead ? 0 : 1;
    std::vector<size_t> inReach(n);
    std::vector<size_t> members;
    std::vector<size_t> best;
    members.reserve(n);
    // Starting at -1 lets a group through that has one friendly more than it has hostiles, such as
    // one hostile with two friendlies, provided minHostiles allows it. Anything lower is rejected.
    int32_t bestScore = -1;
    bool found = false;
    for (size_t seed = 0; seed < n; ++seed)
    {
        if (!candidates[seed].hostile || candidates[seed].dead)
            continue;
        const float* fromSeed = distances.data() + seed * n;
        // The living candidates within reach of the seed, in the candidates' order.
        size_t reachCount = 0;
        for (size_t i = 0; i < n; ++i)
        {
            // The index is written every time, but the count moves on only for a living candidate
            // in reach, so a rejected entry is overwritten by the next one. The count never
            // exceeds i, which keeps the write inside the array. The negated comparison lets a NaN
            // reach accept every distance.
            inReach[reachCount] = i;
            reachCount += static_cast<size_t>(living[i] & static_cast<uint8_t>(!(fromSeed[i] > reach)));
        }
        members.clear();
        int32_t friendlies = 0;
        for (size_t k = 0; k < reachCount; ++k)
        {
            const size_t i = inReach[k];
            const float* fromI = distances.data() + i * n;
            // A candidate joins only if it is in reach of every member so far, so the order of the
            // candidates decides the group. With radius 5, a seed at 0 and others at 4 and then -4
            // on a line, 4 joins and -4 stays out, because it is 8 away from 4. Candidates exactly
            // on the seed's spot skip the test, so the seed itself cannot be shut out by earlier
            // members.
            if (fromSeed[i] != 0.0f &&
                std::any_of(members.begin(), members.end(), [&](size_t m) { return fromI[m] > reach; }))
                continue;
            members.push_back(i);
            if (!candidates[i].hostile)
                ++friendlies;
        }
        const int32_t hostiles = static_cast<int32_t>(members.size()) - friendlies;
        const int32_t score = hostiles - friendlies;
        // Only a lower score is dropped, so on a tie the later seed replaces the earlier one if it
        // also passes the draw below.
        if (hostiles < minHostiles || score < bestScore)
            continue;
        // Each friendly adds friendlyPenalty percent to the chance of dropping the group: two
        // friendlies at 30 give 60, so draws of 0 to 59 reject it. A number is drawn even without
        // friendlies, so moving this test ahead of the score check would change how many numbers
        // are used. A rejected group does not raise bestScore, so a weaker one can still win. The
        // product is taken in 64 bits to avoid overflow.
        if (static_cast<int64_t>(draw() % 100) < static_cast<int64_t>(friendlies) * friendlyPenalty)
            continue;
        bestScore = score;
        best = members;
        found = true;
    }
    if (!found)
        return false;

    Math::Vector3f sum(0.0f, 0.0f, 0.0f);
    int32_t count = 0;
    for (size_t m : best)
    {
        if (!candidates[m].hostile)
            continue;
        sum.x += candidates[m].position.x;
        sum.y += candidates[m].position.y;
        sum.z += candidates[m].position.z;
        ++count;
    }
    // With a radius of zero or more, the seed is a member of its own group and is hostile, which
    // keeps the count above zero here.
    const float scale = 1.0f / static_cast<float>(count);
    centre = Math::Vector3f(sum.x * scale, sum.y * scale, sum.z * scale);
    return true;
}
}

bool CCArea::MatchesObjectFilter(CCObject& candidate, CCObject& origin, const NearestFilter& filter) const
{
    // Inactive objects and those due for destruction are hidden only from searches without a tag;
    // naming a tag finds them as well.
    if (filter.tag.IsEmpty() && (!candidate.IsActive() || candidate.IsDestroyScheduled()))
        return false;
    if (!candidate.IsOfTypeMask(static_cast<uint32_t>(filter.typeMask)))
        return false;
    if (!filter.tag.IsEmpty() && !TagMatches(candidate.GetTag(), filter.tag))
        return false;
    if (filter.group != -1 && candidate.GetGroupId() != filter.group)
        return false;
    // Hostility is judged from the origin's side, and both objects have to be creatures. An origin
    // that is not a creature therefore matches nothing.
    if (filter.hostile)
    {
        CCCreature* self = origin.AsCreature();
        if (!self || !candidate.AsCreature() || !self->IsHostileTo(candidate.GetId()))
            return false;
    }
    if (filter.living && candidate.IsDead())
        return false;
    // Uses the origin's own perception, so here too an origin that is not a creature finds
    // nothing.
    if (filter.perceived)
    {
        CCCreature* self = origin.AsCreature();
        if (!self || self->GetPerceivedCreatures().count(candidate.GetId()) == 0)
            return false;
    }
    return true;
}

void CCArea::FindNearestObjects(CCObject& origin, const NearestFilter& filter, int32_t count,
                                std::vector<ObjectId>& out) const
{
    out.clear();
    // The walk starts from the origin's own entry. An origin that is not listed in this area gives
    // an empty result, not a search from its position.
    const auto found = std::find(m_objectsByX.begin(), m_objectsByX.end(), origin.GetId());
    if (found == m_objectsByX.end())
        return;
    const size_t start = static_cast<size_t>(found - m_objectsByX.begin());
    const ListedPosition positionOf{m_objectsByX.Ids()};
    const auto accept = [&](size_t i) {
        CCObject* candidate = positionOf.At(i);
        return candidate && MatchesObjectFilter(*candidate, origin, filter);
    };
    std::vector<AreaSearch::NearestHit> hits;
    AreaSearch::WalkNearest(m_objectsByX.size(), start, filter.includeSelf, origin.GetPositionValue(), count,
                            positionOf, accept, hits);
    CollectIds(m_objectsByX.Ids(), hits, out);
}

// Unlike FindNearestObjects, this filters by type alone, so inactive or dead objects can be
// returned. The entry at the starting index is a candidate too, since no origin object has to be
// left out.
void CCArea::FindNearestObjectsToPosition(const Math::Vector3f& position, int32_t typeMask, int32_t count,
                                          std::vector<ObjectId>& out) const
{
    out.clear();
    if (m_objectsByX.empty())
        return;
    const ListedPosition positionOf{m_objectsByX.Ids()};
    // The first object not left of the position by binary search; the last one when every
    // object lies left of it, so that a point beyond them all still finds the nearest. An id
    // that no longer resolves stops the binary search: then the list is walked instead.
    size_t start = m_objectsByX.size() - 1;
    if (!FindSortedObjectIndex(start, position.x))
    {
        // Set again so that the fallback does not depend on what the failed binary search left in
        // `start`. If no entry at or right of the position turns up, the last index stands.
        start = m_objectsByX.size() - 1;
        Math::Vector3f p;
        for (size_t i = 0; i < m_objectsByX.size(); ++i)
        {
            if (positionOf(i, p) && p.x >= position.x)
            {
                start = i;
                break;
            }
        }
    }
    const auto accept = [&](size_t i) {
        CCObject* candidate = positionOf.At(i);
        return candidate && candidate->IsOfTypeMask(static_cast<uint32_t>(typeMask));
    };
    std::vector<AreaSearch::NearestHit> hits;
    AreaSearch::WalkNearest(m_objectsByX.size(), start, true, position, count, positionOf, accept, hits);
    CollectIds(m_objectsByX.Ids(), hits, out);
}

// Asks the physics scene if there is one, and otherwise measures distances itself. The two differ:
// `mask` reaches only the physics query, which tests collision shapes, while the fallback compares
// object positions with the radius, limit included.
void CCArea::GatherInSphere(const Math::Vector3f& centre, float radius, uint32_t mask, std::vector<ObjectId>& out) const
{
    out.clear();
    // The scene is the area's own; asking it changes nothing of the area.
    if (Physics::IPhysicsScene* physics = const_cast<CCArea*>(this)->GetPhysicsScene())
    {
        std::vector<Math::CollisionOutputParameter> hits;
        physics->OverlapSphere(centre, radius, mask, hits);
        for (const Math::CollisionOutputParameter& hit : hits)
        {
            const auto id = static_cast<ObjectId>(hit.objectId);
            const CCObject* object = Placed(id);
            // One object can appear in several hits, so ids already collected are skipped. Objects
            // that belong to another area are dropped as well.
            if (object && object->GetAreaId() == GetId() && std::find(out.begin(), out.end(), id) == out.end())
                out.push_back(id);
        }
        return;
    }
    // The grid narrows the list to the objects near the centre, in list order; each is still
    // tested where it stands now.
    const float limit = radius * radius;
    std::vector<ObjectId> near;
    // If the grid cannot answer, the full object list is tested instead, which is slower but
    // passes through the same distance test.
    const std::vector<ObjectId>& candidates = m_objectGrid.Gather(centre, radius, near) ? near : m_objects.Ids();
    for (ObjectId id : candidates)
    {
        CCObject* object = Placed(id);
        if (object && AreaSearch::DistanceSquared(object->GetPositionValue(), centre) <= limit)
            out.push_back(id);
    }
}

bool CCArea::IsObjectGridFiled(const CCObject& object) const
{
    return object.GetAreaId() == GetId();
}

// --- free positions -------------------------------------------------------------------------------

namespace AreaSearch
{
// Cuts the segment's line with the circle and compares the resulting chord with the segment along
// x. For the segment (0,0) to (10,0) and reach 2, a centre at (11,1) gives a chord starting at x =
// 9.27, which touches; a centre at (12,1) gives 10.27, which misses.
bool CircleTouchesSegment(float x0, float y0, float x1, float y1, float cx, float cy, float reach)
{
    const float minX = std::min(x0, x1);
    const float maxX = std::max(x0, x1);
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    // Nearly vertical segments are handled apart, because comparing x ranges says nothing about
    // them. Segments of zero length end here too, which keeps the division by `length` below away
    // from zero.
    if (std::fabs(dx) <= SegmentEpsilon)
    {
        const float minY = std::min(y0, y1);
        const float maxY = std::max(y0, y1);
        if (cy >= minY && cy <= maxY && std::fabs(cx - x0) <= reach)
            return true;
        const float nearY = std::fabs(cy - y0) < std::fabs(cy - y1) ? y0 : y1;
        const float ex = cx - x0;
        const float ey = cy - nearY;
        return ex * ex + ey * ey <= reach * reach;
    }
    const float length = std::sqrt(dx * dx + dy * dy);
    const float ux = dx / length;
    const float uy = dy / length;
    // Distance from the centre to the segment's line, and the chord the circle cuts from it.
    const float along = (cx - x0) * ux + (cy - y0) * uy;
    const float across = (cx - x0) * uy - (cy - y0) * ux;
    // Negated so that NaN counts as no contact. It also keeps the value under the square root from
    // going negative.
    if (!(std::fabs(across) < reach))
        return false;
    const float halfChord = std::sqrt(reach * reach - across * across);
    const float footX = x0 + ux * along;
    const float chordMin = footX - halfChord * std::fabs(ux);
    const float chordMax = footX + halfChord * std::fabs(ux);
    // Comparing x alone is enough: on a line that is not vertical, each x belongs to exactly one
    // point.
    return chordMax >= minX && chordMin <= maxX;
}
}

namespace
{
PathfindingSystem& AreaPaths()
{
    return *PathfindingSystem::GetInstance();
}

bool FiniteVector(const Math::Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A creature that takes part in the corridor tests: alive, active, and with its path agent set up
// (an agent without a radius is switched off).
bool CreatureStandsInTheWay(CCCreature& creature)
{
    return !creature.IsDead() && creature.IsActive() && creature.GetAgent().GetRadius() > 0.0f;
}

// Counts the candidates of one search and gives up, once, with a line in the log.
struct CandidateBudget
{
    int32_t used = 0;
    bool Spend(const char16_t* search)
    {
        if (++used <= CCArea::MaxFreePositionCandidates)
            return true;
        if (used == CCArea::MaxFreePositionCandidates + 1)
            QM_LOG(Warning, u"Areas: %ls gave up after %d candidates", search, CCArea::MaxFreePositionCandidates);
        return false;
    }
};

// How many steps of `step` fit into `length`, counted so that float error cannot add or lose one.
int64_t StepsWithin(double length, double step)
{
    // In doubles 0.6 / 0.2 comes out just below 3 and would floor to 2; the small addition makes
    // it 3. The step has to be positive, which callers check beforehand.
    return static_cast<int64_t>(std::floor(length / step + 1e-4));
}
}

// Returns the cached list and rebuilds it only when m_creatureOrderStale is set. The stored x is a
// copy from the last rebuild, so exact tests have to read the creature's current position. A
// rebuild refills the same vector, so no iterator into it may be held across one.
const std::vector<CCArea::CreatureByX>& CCArea::CreaturesByX()
{
    if (!m_creatureOrderStale)
        return m_creaturesByX;
    m_creaturesByX.clear();
    for (const ObjectId id : m_objects)
    {
        CCObject* object = Placed(id);
        if (object && object->AsCreature())
            m_creaturesByX.push_back(CreatureByX{object->GetPositionValue().x, id});
    }
    // A stable sort keeps creatures with equal x in list order, so the same contents give the same
    // search order.
    std::stable_sort(m_creaturesByX.begin(), m_creaturesByX.end(),
                     [](const CreatureByX& a, const CreatureByX& b) { return a.x < b.x; });
    m_creatureOrderStale = false;
    return m_creaturesByX;
}

// Tells whether a body with the agent's radius can pass along the segment without touching a
// creature. The agent's owner and its ignored id do not count. The search stops at the first
// blocker in order of x, which need not be the one nearest the start.
bool CCArea::IsSegmentClearOfCreatures(float x0, float y0, float x1, float y1, const PathAgent* agent,
                                       bool reportFirst, ObjectId* blockerId, bool companionsPass)
{
    // The order of these checks matters: a segment of no length is clear even without an agent,
    // while a missing agent or a coordinate that is not finite counts as blocked.
    if (std::fabs(x1 - x0) <= AreaSearch::SegmentEpsilon && std::fabs(y1 - y0) <= AreaSearch::SegmentEpsilon)
        return true;
    if (!agent)
        return false;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return false;
    const float clearance = agent->GetRadius() + 0.01f;
    // Widened because a creature centred outside the segment's x range can still reach into it,
    // and because the sorted x may lag behind the real position. The margin has to cover the
    // largest reach plus any such lag, or a blocker would be passed over.
    const float minX = std::min(x0, x1) - CreatureSearchMargin;
    const float maxX = std::max(x0, x1) + CreatureSearchMargin;
    const std::vector<CreatureByX>& sorted = CreaturesByX();
    auto it = std::lower_bound(sorted.begin(), sorted.end(), minX,
                               [](const CreatureByX& entry, float x) { return entry.x < x; });
    CCCreature* target = nullptr;
    for (; it != sorted.end() && it->x <= maxX; ++it)
    {
        if (it->id == agent->GetOwnerId() || it->id == agent->GetIgnoredId())
            continue;
        CCCreature* creature = CCCreature::Find(it->id);
        if (!creature || !CreatureStandsInTheWay(*creature))
            continue;
        const Math::Vector3f& at = creature->GetPositionValue();
        // Both radii plus a small gap: an agent of 0.4 and a creature of 0.5 give 0.91.
        const float reach = creature->GetAgent().GetRadius() + clearance;
        if (!AreaSearch::CircleTouchesSegment(x0, y0, x1, y1, at.x, at.y, reach))
            continue;
        // With reportFirst, a creature already touching the start point is passed over, so a mover
        // that begins in contact can still get away.
        if (reportFirst)
        {
            const float sx = at.x - x0;
            const float sy = at.y - y0;
            if (sx * sx + sy * sy <= reach * reach)
                continue;
        }
        // Written before the companion test, so it can hold an id even when the segment turns out
        // clear; the return value decides.
        if (blockerId)
            *blockerId = it->id;
        if (companionsPass)
        {
            if (!target)
                target = CCCreature::Find(agent->GetIgnoredId());
            if (target && target != creature)
            {
                // A creature whose body overlaps that of the agent's ignored creature does not
                // block, so an agent can approach one standing in a crowd.
                const float radii = creature->GetAgent().GetRadius() + target->GetAgent().GetRadius();
                if (radii > Distance2D(at, target->GetPositionValue()))
                    continue;
            }
        }
        return false;
    }
    return true;
}

// Checks the walkable ground, then a static box as wide as the body and two radii high, and
// finally the creatures. A missing agent or a point that is not finite is never free.
bool CCArea::IsPositionFree(const Math::Vector3f& point, const PathAgent* agent, bool checkCreatures)
{
    if (!agent || !FiniteVector(point))
        return false;
    PathfindingSystem& paths = AreaPaths();
    const float r = agent->GetRadius();
    if (!paths.CanStand(GetId(), point, r))
        return false;
    if (paths.OverlapsStaticBox(GetId(), Math::Vector3f(point.x - r, point.y - r, point.z),
                                Math::Vector3f(point.x + r, point.y + r, point.z + 2.0f * r)))
        return false;
    // The creature test runs along the diagonal of the body's square, since a segment with both
    // ends at the point would be reported clear at once.
    return !checkCreatures ||
           IsSegmentClearOfCreatures(point.x - r, point.y - r, point.x + r, point.y + r, agent, false, nullptr, false);
}

// Searches outwards in square rings around the wanted point and returns 1 on the first acceptable
// candidate, 0 otherwise. A startRadius of 0 tries the point itself first; a positive one skips
// the inside and begins with a ring of that half-width. Since `out` may also be written when 0 is
// returned, callers have to go by the return value.
int32_t CCArea::FindFreePosition(const Math::Vector3f& wanted, float maxRadius, const PathAgent* agent, bool checkWay,
                                 Math::Vector3f* out, bool snapWanted, bool checkCreatures, float startRadius)
{
    if (!agent || !out)
        return 0;
    Math::Vector3f c = wanted;
    Math::Vector4f normal;
    if (snapWanted)
        GetGroundHeight(c, c.z, normal);
    if (!FiniteVector(c))
    {
        QM_LOG(Error, u"Areas: a free position was asked for near a point that is not finite");
        return 0;
    }
    if (!std::isfinite(maxRadius) || !std::isfinite(startRadius))
    {
        QM_LOG(Error, u"Areas: a free-position search with a radius that is not finite was refused");
        *out = c;
        return 0;
    }
    if (startRadius == 0.0f && IsPositionFree(c, agent, checkCreatures))
    {
        *out = c;
        return 1;
    }
    if (checkWay)
    {
        if (Physics::IPhysicsScene* physics = GetPhysicsScene())
        {
            // Both capsule ends are the same point, so this is a sphere of at most 0.15 radius
            // whose underside is about 0.5 above the start. If static geometry fills that spot,
            // there is no start for a straight way and the search ends.
            const float r = std::min(agent->GetRadius(), 0.15f);
            const Math::Vector3f raised(c.x, c.y, c.z + r + 0.5f + 0.000001f);
            if (physics->OverlapCapsule(raised, raised, r, StaticGeometryMask, {}))
            {
                *out = c;
                return 0;
            }
        }
    }
    PathfindingSystem& paths = AreaPaths();
    // Candidates lie half a grid cell apart. An area without a usable cell size cannot be
    // searched, and a step of zero would break the divisions below.
    const float s = paths.GetCellSize(GetId()) * 0.5f;
    if (!(s > 0.0f) || !std::isfinite(s))
    {
        *out = c;
        return 0;
    }
    const float firstHalf = startRadius > 0.0f ? startRadius : s;
    if (maxRadius < firstHalf)
        return 0;

    CandidateBudget budget;
    // The path grid supplies the height for the tests when the area has one; the accepted point is
    // then set on the area's ground height. The tests therefore have to run before that last
    // adjustment.
    const auto accept = [&](float x, float y) {
        Math::Vector3f candidate(x, y, c.z);
        if (paths.FindGrid(GetId()))
            candidate.z = paths.GetGroundHeight(GetId(), candidate);
        if (!IsPositionFree(candidate, agent, checkCreatures))
            return false;
        if (checkWay && !paths.TestStraightLineInArea(GetId(), c, candidate, true, true))
            return false;
        GetGroundHeight(candidate, candidate.z, normal);
        *out = candidate;
        return true;
    };
    // With a step of 0.5, startRadius 0 and maxRadius 1.5 there are three rings, with half-widths
    // 0.5, 1.0 and 1.5. The first has two steps per side: three points each on the low and high
    // edge and one each on the left and right, eight in all.
    const int64_t rings = StepsWithin(static_cast<double>(maxRadius) - firstHalf, s) + 1;
    for (int64_t ring = 0; ring < rings; ++ring)
    {
        // Every coordinate from whole steps off the start, so no error builds up across a search.
        const double h = static_cast<double>(firstHalf) + static_cast<double>(s) * static_cast<double>(ring);
        const int64_t across = StepsWithin(2.0 * h, s);
        const float low = static_cast<float>(c.y - h);
        const float high = static_cast<float>(c.y + h);
        for (int64_t i = 0; i <= across; ++i)
        {
            const float x = static_cast<float>(c.x - h + static_cast<double>(s) * static_cast<double>(i));
            // The loop leaves here either on success or with the budget used up. `used` passes the
            // limit only in the second case, which is how the return value tells them apart.
            if (!budget.Spend(u"a free-position search") || accept(x, low))
                return budget.used <= MaxFreePositionCandidates ? 1 : 0;
            if (!budget.Spend(u"a free-position search") || accept(x, high))
                return budget.used <= MaxFreePositionCandidates ? 1 : 0;
        }
        const float left = static_cast<float>(c.x - h);
        const float right = static_cast<float>(c.x + h);
        // Runs from 1 to across - 1 because the low and high edges have already covered the
        // corners.
        for (int64_t i = 1; i < across; ++i)
        {
            const float y = static_cast<float>(c.y - h + static_cast<double>(s) * static_cast<double>(i));
            if (!budget.Spend(u"a free-position search") || accept(left, y))
                return budget.used <= MaxFreePositionCandidates ? 1 : 0;
            if (!budget.Spend(u"a free-position search") || accept(right, y))
                return budget.used <= MaxFreePositionCandidates ? 1 : 0;
        }
    }
    return 0;
}

// Tries a point half a cell ahead, then rows farther along the direction, and at last the ring
// search around the origin. Creatures are ignored throughout, and checkWay applies only to the
// ring search.
int32_t CCArea::FindFreePositionAlongDirection(const Math::Vector3f& origin, const Math::Vector3f& direction,
                                               float maxDistance, const PathAgent* agent, bool checkWay,
                                               Math::Vector3f* out)
{
    if (!agent || !out)
        return 0;
    const float length = Math::HorizontalLength(direction);
    const Math::Vector3f dir = length > 0.0f && std::isfinite(length)
                                   ? Math::Vector3f(direction.x / length, direction.y / length, 0.0f)
                                   : Math::Vector3f(0.0f, 0.0f, 0.0f);
    PathfindingSystem& paths = AreaPaths();
    const float s = paths.GetCellSize(GetId()) * 0.5f;
    Math::Vector4f normal;
    const bool stepped = s > 0.0f && std::isfinite(s);
    Math::Vector3f first(origin.x + dir.x * (stepped ? s : 0.0f), origin.y + dir.y * (stepped ? s : 0.0f), origin.z);
    GetGroundHeight(first, first.z, normal);
    if (!stepped)
    {
        *out = first;
        return 0;
    }
    if (IsPositionFree(first, agent, false))
    {
        *out = first;
        return 1;
    }
    // Without a horizontal direction there is no way to lay rows along, so the search goes
    // straight to the rings.
    if (std::isfinite(maxDistance) && length > 0.0f)
    {
        const Math::Vector3f side(dir.y, -dir.x, 0.0f);
        CandidateBudget budget;
        const int64_t steps = StepsWithin(maxDistance, s);
        for (int64_t k = 1; k <= steps; ++k)
        {
            const double l = static_cast<double>(s) * static_cast<double>(k);
            // The rows widen with distance: with a step of 0.5, row 2 lies 1.0 ahead, n is 2 and
            // five candidates are tried. The added 0.01 stops rounding from losing the outermost
            // one.
            const int64_t n = static_cast<int64_t>(std::floor((l + 0.01) / s));
            for (int64_t i = -n; i <= n; ++i)
            {
                // Running out of budget ends the whole search; the ring search below is not tried
                // then.
                if (!budget.Spend(u"a free-position search along a direction"))
                    return 0;
                Math::Vector3f candidate(static_cast<float>(origin.x + dir.x * l + side.x * static_cast<double>(i)),
                                         static_cast<float>(origin.y + dir.y * l + side.y * static_cast<double>(i)),
                                         origin.z);
                GetGroundHeight(candidate, candidate.z, normal);
                if (IsPositionFree(candidate, agent, false))
                {
                    *out = candidate;
                    return 1;
                }
            }
        }
    }
    return FindFreePosition(origin, maxDistance, agent, checkWay, out, true, false, 0.0f);
}

// Tries points on growing arcs around the heading and requires a straight way from the origin as
// well as a free spot. Creatures are not considered. Without a horizontal direction the heading is
// 0.
bool CCArea::FindFreePositionInFan(const Math::Vector3f& origin, const Math::Vector3f& direction, float maxDistance,
                                   const PathAgent* agent, Math::Vector3f* out)
{
    if (!agent || !out)
        return false;
    PathfindingSystem& paths = AreaPaths();
    const float s = paths.GetCellSize(GetId()) * 0.5f;
    if (!(s > 0.0f) || !std::isfinite(s))
    {
        *out = origin;
        return false;
    }
    if (!std::isfinite(maxDistance) || !FiniteVector(origin))
        return false;
    const float heading = Math::HorizontalLength(direction) > 0.0f
                              ? Math::HeadingDegrees(Math::Vector3f(direction.x, direction.y, 0.0f))
                              : 0.0f;
    // A maxDistance below half a cell still gets one arc, at that shorter distance. Zero or less
    // leaves nothing to try.
    const float firstRadius = std::min(s, maxDistance);
    if (!(firstRadius > 0.0f))
        return false;
    Math::Vector4f normal;
    CandidateBudget budget;
    const auto tryAt = [&](float l, float degrees) {
        const Math::Vector3f way = Math::DirectionFromHeadingDegrees(degrees);
        Math::Vector3f candidate(origin.x + way.x * l, origin.y + way.y * l, origin.z);
        GetGroundHeight(candidate, candidate.z, normal);
        if (!IsPositionFree(candidate, agent, false) || !paths.TestStraightLineInArea(GetId(), origin, candidate, true, true))
            return false;
        *out = candidate;
        return true;
    };
    const int64_t rings = StepsWithin(static_cast<double>(maxDistance) - firstRadius, s) + 1;
    for (int64_t ring = 0; ring < rings; ++ring)
    {
        const float l = firstRadius + s * static_cast<float>(ring);
        // The angle shrinks as the arc grows, keeping neighbouring candidates roughly evenly
        // spaced. At l = s it is 360 / 8 = 45 degrees, at l = 4s it is 11 after rounding down, and
        // far out it stays at 5, which also keeps the loop advancing.
        const int32_t step = static_cast<int32_t>(
            std::clamp(std::floor(static_cast<double>(s) * 360.0 / (8.0 * l)), 5.0, 120.0));
        // One random turn per arc keeps the candidates of successive arcs from lining up. The
        // state belongs to the area and moves on with every arc, so repeated calls can pick
        // different spots.
        const float offset = static_cast<float>(YDBase::CrtRandom::Step(m_fanRandomState) % 60 - 45);
        for (int32_t a = 0; a < 180; a += step)
        {
            // One unit pays for both sides of the heading, so up to two positions are tested for
            // each.
            if (!budget.Spend(u"a free-position search in a fan"))
                return false;
            if (tryAt(l, heading + offset + static_cast<float>(a)))
                return true;
            if (a > 5 && tryAt(l, heading + offset - static_cast<float>(a)))
                return true;
        }
    }
    return false;
}

// --- creatures near self ---------------------------------------------------------------------------

void CCArea::GatherCreaturesInRoomSphere(CCCreature& self, float radius, bool onlyFlagged,
                                         std::vector<CCCreature*>& result)
{
    if (!std::isfinite(radius))
        return;
    const Math::Vector3f& centre = self.GetPositionValue();
    for (const CreatureByX& entry : CreaturesByX())
    {
        if (entry.id == self.GetId())
            continue;
        CCCreature* creature = CCCreature::Find(entry.id);
        if (!creature || (onlyFlagged && !CreatureStandsInTheWay(*creature)))
            continue;
        const float reach = radius + creature->GetRadius();
        if (AreaSearch::DistanceSquared(creature->GetPositionValue(), centre) < reach * reach)
            result.push_back(creature);
    }
}

void CCArea::GatherCreaturesAhead(CCCreature& self, const Math::Vector3f& target, bool onlyFlagged,
                                  std::vector<CCCreature*>& result)
{
    // Marks where this call's entries begin, so that the filter at the end leaves earlier entries
    // of the caller alone.
    const size_t first = result.size();
    const float selfRadius = self.GetRadius();
    GatherCreaturesInRoomSphere(self, selfRadius + 1.0f, onlyFlagged, result);
    const Math::Vector3f& from = self.GetPositionValue();
    const Math::Vector3f way = target - from;
    const auto ahead = [&](CCCreature* creature) {
        const Math::Vector3f& at = creature->GetPositionValue();
        const Math::Vector3f to = at - from;
        // A negative dot product means the creature stands behind the direction of travel. One
        // exactly to the side gives 0 and is still tested.
        if (to.x * way.x + to.y * way.y < 0.0f)
            return false;
        const float otherRadius = creature->GetRadius();
        // The swept body: the centre line, and for wide bodies both side lines too.
        if (Math::CircleTouchesSegment2D(from, target, at, otherRadius + (selfRadius > 0.2f ? 0.0f : selfRadius)))
            return true;
        if (selfRadius > 0.2f)
        {
            const float length = Math::HorizontalLength(way);
            // Without horizontal movement there is no sideways direction, and dividing by the
            // length would fail.
            if (length > 0.0f)
            {
                const Math::Vector3f side(way.y / length * selfRadius, -way.x / length * selfRadius, 0.0f);
                if (Math::CircleTouchesSegment2D(from + side, target + side, at, otherRadius) ||
                    Math::CircleTouchesSegment2D(from - side, target - side, at, otherRadius))
                    return true;
            }
        }
        return Distance2D(at, target) < otherRadius;
    };
    result.erase(std::remove_if(result.begin() + static_cast<std::ptrdiff_t>(first), result.end(),
                                [&](CCCreature* creature) { return !ahead(creature); }),
                 result.end());
}

// --- zones -----------------------------------------------------------------------------------------

void CCArea::AddZone(ObjectId id)
{
    if (id != InvalidObjectId && std::find(m_zones.begin(), m_zones.end(), id) == m_zones.end())
        m_zones.push_back(id);
}

void CCArea::RemoveZone(ObjectId id)
{
    m_zones.erase(std::remove(m_zones.begin(), m_zones.end(), id), m_zones.end());
}

// Adds to what the caller has already gathered and skips ids that are present. False therefore
// means nothing new was added, not that the point lies outside every zone.
bool CCArea::GatherZonesContainingPoint(const Math::Vector3f& point, std::vector<ObjectId>& result) const
{
    bool appended = false;
    for (const ObjectId id : m_zones)
    {
        if (std::find(result.begin(), result.end(), id) != result.end())
            continue;
        CCObject* zone = Placed(id);
        if (zone && zone->ContainsPoint(point))
        {
            result.push_back(id);
            appended = true;
        }
    }
    return appended;
}
