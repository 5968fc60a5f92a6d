#include "world/areas/CCAreaSearch.h"

#include "base/math/GroundDistance.h"
#include "base/math/Intersection2D.h"
#include "world/areas/CCArea.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"

#include <algorithm>
#include <cmath>

namespace
{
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

bool PassesNearestFilter(CCObject& origin, CCObject& candidate, const CCArea::NearestFilter& filter)
{
    if (filter.tag.IsEmpty() && (!candidate.IsActive() || candidate.IsDestroyScheduled()))
        return false;
    if (!candidate.IsOfTypeMask(static_cast<uint32_t>(filter.typeMask)))
        return false;
    if (!filter.tag.IsEmpty() && !TagMatches(candidate.GetTag(), filter.tag))
        return false;
    if (filter.group != -1 && candidate.GetGroupId() != filter.group)
        return false;
    if (filter.hostile)
    {
        CCCreature* self = origin.AsCreature();
        if (!self || !candidate.AsCreature() || !self->IsHostileTo(candidate.GetId()))
            return false;
    }
    if (filter.living && candidate.IsDead())
        return false;
    if (filter.perceived)
    {
        CCCreature* self = origin.AsCreature();
        if (!self || self->GetPerceivedCreatures().count(candidate.GetId()) == 0)
            return false;
    }
    return true;
}

// The position of a listed id, for the walk; false when it no longer resolves.
struct ListedPosition
{
    const std::vector<ObjectId>& ids;
    bool operator()(size_t i, Math::Vector3f& out) const
    {
        CCObject* object = Placed(ids[i]);
        if (!object)
            return false;
        out = object->GetPositionValue();
        return true;
    }
};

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

bool FindClusterCentre(std::span<const ClusterCandidate> candidates, float radius, int32_t minHostiles,
                       int32_t friendlyPenalty, const std::function<uint32_t()>& draw, Math::Vector3f& centre)
{
    const size_t n = candidates.size();
    // The whole table, each pairwise distance computed once and mirrored, so that a seed's row
    // and a member's row are plain arrays.
    std::vector<float> distances(n * n, 0.0f);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            distances[i * n + j] = distances[j * n + i] =
                std::sqrt(DistanceSquared(candidates[i].position, candidates[j].position));

    std::vector<size_t> members;
    std::vector<size_t> best;
    members.reserve(n);
    int32_t bestScore = -1;
    bool found = false;
    for (size_t seed = 0; seed < n; ++seed)
    {
        if (!candidates[seed].hostile || candidates[seed].dead)
            continue;
        members.clear();
        int32_t friendlies = 0;
        const float* fromSeed = distances.data() + seed * n;
        for (size_t i = 0; i < n; ++i)
        {
            if (candidates[i].dead)
                continue;
            const float d = fromSeed[i];
            if (d > radius)
                continue;
            const float* fromI = distances.data() + i * n;
            if (d != 0.0f &&
                std::any_of(members.begin(), members.end(), [&](size_t m) { return fromI[m] > radius; }))
                continue;
            members.push_back(i);
            if (!candidates[i].hostile)
                ++friendlies;
        }
        const int32_t hostiles = static_cast<int32_t>(members.size()) - friendlies;
        const int32_t score = hostiles - friendlies;
        if (hostiles < minHostiles || score < bestScore)
            continue;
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
    const float scale = 1.0f / static_cast<float>(count);
    centre = Math::Vector3f(sum.x * scale, sum.y * scale, sum.z * scale);
    return true;
}
}

void CCArea::FindNearestObjects(CCObject& origin, const NearestFilter& filter, int32_t count,
                                std::vector<ObjectId>& out) const
{
    out.clear();
    const auto found = std::find(m_objects.begin(), m_objects.end(), origin.GetId());
    if (found == m_objects.end())
        return;
    const size_t start = static_cast<size_t>(found - m_objects.begin());
    const auto accept = [&](size_t i) {
        CCObject* candidate = Placed(m_objects[i]);
        return candidate && PassesNearestFilter(origin, *candidate, filter);
    };
    std::vector<AreaSearch::NearestHit> hits;
    AreaSearch::WalkNearest(m_objects.size(), start, filter.includeSelf, origin.GetPositionValue(), count,
                            ListedPosition{m_objects}, accept, hits);
    CollectIds(m_objects, hits, out);
}

void CCArea::FindNearestObjectsToPosition(const Math::Vector3f& position, int32_t typeMask, int32_t count,
                                          std::vector<ObjectId>& out) const
{
    out.clear();
    if (m_objects.empty())
        return;
    const ListedPosition positionOf{m_objects};
    // The first object not left of the position; the last one when all are.
    size_t start = m_objects.size() - 1;
    Math::Vector3f p;
    for (size_t i = 0; i < m_objects.size(); ++i)
    {
        if (positionOf(i, p) && p.x >= position.x)
        {
            start = i;
            break;
        }
    }
    const auto accept = [&](size_t i) {
        CCObject* candidate = Placed(m_objects[i]);
        return candidate && candidate->IsOfTypeMask(static_cast<uint32_t>(typeMask));
    };
    std::vector<AreaSearch::NearestHit> hits;
    AreaSearch::WalkNearest(m_objects.size(), start, true, position, count, positionOf, accept, hits);
    CollectIds(m_objects, hits, out);
}

void CCArea::ListObjectsInSphere(const Math::Vector3f& centre, float radius, std::vector<ObjectId>& out) const
{
    out.clear();
    const float limit = radius * radius;
    for (ObjectId id : m_objects)
    {
        CCObject* object = Placed(id);
        if (object && AreaSearch::DistanceSquared(object->GetPositionValue(), centre) <= limit)
            out.push_back(id);
    }
}
