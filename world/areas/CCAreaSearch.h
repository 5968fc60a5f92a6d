#pragma once
// The geometry behind the area's object searches, kept apart from the objects so that the walk can
// be measured and checked against a direct sort on plain positions.
//
// Nearest search: an area keeps its objects sorted by x. From a start index the walk goes outward,
// alternately up and down (start + 1, start - 1, start + 2, ...). Once `count` results are held, a
// direction stops at the first candidate whose squared x distance alone exceeds the squared
// distance of the count-th result: nothing beyond it can come nearer. Each accepted candidate is
// inserted after every result at an equal or smaller squared distance, so ties keep the order in
// which the walk met them. Only what is found is stored, never `count` slots up front, so a script
// asking for two billion results costs what the area holds.

#include "base/math/Vector3f.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace AreaSearch
{
struct NearestHit
{
    float distanceSquared = 0.0f;
    size_t index = 0;
};

inline float DistanceSquared(const Math::Vector3f& a, const Math::Vector3f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Inserts a hit by distance, after its equals, keeping at most `count` (at least 1).
inline void InsertNearest(std::vector<NearestHit>& hits, const NearestHit& hit, size_t count)
{
    auto at = hits.end();
    while (at != hits.begin() && (at - 1)->distanceSquared > hit.distanceSquared)
        --at;
    if (static_cast<size_t>(at - hits.begin()) >= count)
        return;
    hits.insert(at, hit);
    if (hits.size() > count)
        hits.pop_back();
}

// The outward walk over `size` entries from `start` (which is offered first when `offerStart`).
// `position(i, out)` gives entry i's position, false when the entry cannot be placed (it is
// skipped and never stops a direction); `accept(i)` filters. A count of 0 or less counts as 1.
template <class Position, class Accept>
void WalkNearest(size_t size, size_t start, bool offerStart, const Math::Vector3f& from, int32_t count,
                 Position&& position, Accept&& accept, std::vector<NearestHit>& hits)
{
    hits.clear();
    if (start >= size)
        return;
    const size_t wanted = count < 1 ? 1u : static_cast<size_t>(count);
    Math::Vector3f p;
    if (offerStart && position(start, p) && accept(start))
        InsertNearest(hits, {DistanceSquared(p, from), start}, wanted);

    // One step in a direction; false once that direction has stopped.
    const auto step = [&](size_t i) {
        if (!position(i, p))
            return true;
        const float dx = p.x - from.x;
        if (hits.size() >= wanted && dx * dx > hits[wanted - 1].distanceSquared)
            return false;
        if (accept(i))
            InsertNearest(hits, {DistanceSquared(p, from), i}, wanted);
        return true;
    };
    size_t up = start + 1;
    size_t down = start;
    bool upOpen = up < size;
    bool downOpen = down > 0;
    while (upOpen || downOpen)
    {
        if (upOpen)
        {
            upOpen = step(up) && ++up < size;
        }
        if (downOpen)
        {
            --down;
            downOpen = step(down) && down > 0;
        }
    }
}

// Two ends closer than this in both x and y make no segment.
constexpr float SegmentEpsilon = 0.000001f;

// Whether a circle of radius `reach` around (cx, cy) touches the segment: for a slanted segment the
// centre lies closer than `reach` to its line and the chord the circle cuts from the line overlaps
// the segment's x range; for an upright one the centre lies beside it within `reach` or within
// `reach` of its nearer end.
bool CircleTouchesSegment(float x0, float y0, float x1, float y1, float cx, float cy, float reach);

// Shapes of the shape searches around a location.
enum class Shape : int32_t
{
    Circle = 1,
    Sector = 2,
};

// Whether a candidate circle (position, radius) lies in the shape at `centre` facing `facing`:
// a circle of horizontal radius p1 (grown by the candidate's radius), or a sector p1 degrees wide
// (0 to 180) and p2 long. Any other shape holds nothing.
bool InShape(int32_t shape, const Math::Vector3f& position, float radius, const Math::Vector3f& centre,
             const Math::Vector3f& facing, float p1, float p2);

// A candidate of a cluster search, in the order the area reported it.
struct ClusterCandidate
{
    Math::Vector3f position;
    bool hostile = false;
    bool dead = false;
};

// The best cluster of hostile candidates for an area of radius `radius`: each living hostile
// candidate seeds a cluster of the candidates within the radius of it and of every member taken
// before; a cluster qualifies with at least `minHostiles` hostiles and a score (hostiles minus
// friendlies) no lower than the best so far, and then only when `draw() % 100` is at least
// friendlies x friendlyPenalty. A later cluster with an equal score wins. Each pairwise distance
// is computed once. The centre is the mean position of the winner's hostile members; false when
// no cluster qualifies.
bool FindClusterCentre(std::span<const ClusterCandidate> candidates, float radius, int32_t minHostiles,
                       int32_t friendlyPenalty, const std::function<uint32_t()>& draw, Math::Vector3f& centre);
}
