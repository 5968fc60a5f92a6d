// The area's creature KD tree: 300 creatures in 40 rooms, a rebuild and 300 gathers of radius 10,
// against a brute-force scan with the same filters (dead, inactive and unseen rooms left out) and
// against std::sort of the two coordinate lists alone (the floor under any rebuild); and the
// area's nearest-object search over 5,000 placed objects, 10,000 queries of count 5 per
// iteration, against std::partial_sort of every object by distance. The table after the run gives
// each figure against its baseline.

#include "FigureReporter.h"

#include "base/objects/CGameObjectArray.h"
#include "world/areas/CCArea.h"
#include "world/areas/CreatureKDTree.h"
#include "world/items/CCWayPoint.h"
#include "world/objects/CCCreature.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Two shared worlds feed the benchmarks: a crowd of creatures with room masks and flags, and a
// field of waypoints in one area. The first three benchmarks read the same crowd inputs, through
// the tree, by testing every pair, or only by sorting; the last two answer the same stored queries
// through the area or by ranking every point. The worlds are fetched before the timed loops and
// come from fixed seeds, so the competitors see equal data. Results are only kept alive, not
// compared with each other.
constexpr int Creatures = 300;
constexpr int Rooms = 40;
constexpr float GatherRadius = 10.0f;

struct Crowd
{
    Crowd()
    {
        // Has to come before the first game object is made; Field relies on this call too.
        CGameObjectArray::Create();
        std::mt19937 random(85);
        std::uniform_real_distribution<float> coordinate(0.0f, 120.0f);
        // Rooms in a row, each seeing its neighbours within three.
        for (int r = 0; r < Rooms; ++r)
        {
            // Clamped at both ends of the row: room 0 sees 0 to 3, room 16 sees 13 to 19.
            RoomSightMask mask = RoomSightMask::ForRoom(r);
            for (int other = std::max(0, r - 3); other <= std::min(Rooms - 1, r + 3); ++other)
                mask.AddVisible(other);
            masks.push_back(mask);
        }
        for (int i = 0; i < Creatures; ++i)
        {
            creatures.push_back(std::make_unique<CCCreature>(InvalidObjectId));
            const Math::Vector3f at(coordinate(random), coordinate(random), 0.0f);
            creatures.back()->SetPosition(at, true);
            uint32_t flags = KDCreatureNode::Active;
            // Marks 18 creatures dead and, below, 14 inactive; creature 0 is both, which leaves
            // 269 that pass the flag filter. All 300 still ask as gatherers.
            if (i % 17 == 0)
                flags |= KDCreatureNode::Dead;
            if (i % 23 == 0)
                flags &= ~KDCreatureNode::Active;
            // Rooms are strips 3 units wide along x, so x = 50 falls in room 16; the modulo keeps
            // the index in range should x come out as 120 itself. The input points into masks,
            // which must therefore be complete before this loop and not grow afterwards.
            inputs.push_back({creatures.back().get(), at, flags, &masks[static_cast<size_t>(at.x / 3.0f) % Rooms]});
        }
    }
    std::vector<RoomSightMask> masks;
    std::vector<std::unique_ptr<CCCreature>> creatures;
    std::vector<CreatureKDTree::Input> inputs;
};

Crowd& TheCrowd()
{
    return BenchSupport::SharedWorld<Crowd>();
}

void BM_KDRebuildAndGathers(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    CreatureKDTree tree;
    for (auto _ : state)
    {
        // Part of the timed work: one iteration is a rebuild followed by 300 gathers, as in a
        // frame where everything has moved.
        tree.Rebuild(crowd.inputs);
        size_t found = 0;
        for (const CreatureKDTree::Input& asker : crowd.inputs)
            found += tree.Gather(*asker.room, asker.position, GatherRadius).size();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_KDRebuildAndGathers);

void BM_BruteForceGathers(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    std::vector<CreatureKDTree::Entry> results;
    for (auto _ : state)
    {
        size_t found = 0;
        for (const CreatureKDTree::Input& asker : crowd.inputs)
        {
            results.clear();
            for (const CreatureKDTree::Input& input : crowd.inputs)
            {
                // The asker itself is not left out, so one that passes these filters is counted
                // among its own results.
                if (!(input.flags & KDCreatureNode::Active) || (input.flags & KDCreatureNode::Dead) ||
                    !input.room->IntersectsVisible(*asker.room))
                    continue;
                // Compares squared lengths to spare the root; a creature at exactly the radius
                // counts as found. One iteration goes through 300 * 300 = 90,000 pairs.
                const Math::Vector3f d = input.creature->GetPositionValue() - asker.position;
                if (d.LengthSquared() <= GatherRadius * GatherRadius)
                    results.push_back({input.creature, input.flags});
            }
            found += results.size();
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_BruteForceGathers);

void BM_SortTwoLists(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    std::vector<const CreatureKDTree::Input*> byX;
    std::vector<const CreatureKDTree::Input*> byY;
    for (auto _ : state)
    {
        // Refilled in input order each time, since sorting the lists left by the last iteration
        // would time input that is already sorted. The refill is part of the figure.
        byX.clear();
        byY.clear();
        for (const CreatureKDTree::Input& input : crowd.inputs)
        {
            byX.push_back(&input);
            byY.push_back(&input);
        }
        std::sort(byX.begin(), byX.end(), [](const auto* a, const auto* b) { return a->position.x < b->position.x; });
        std::sort(byY.begin(), byY.end(), [](const auto* a, const auto* b) { return a->position.y < b->position.y; });
        benchmark::DoNotOptimize(byX.data());
        benchmark::DoNotOptimize(byY.data());
    }
}
BENCHMARK(BM_SortTwoLists);

// --- nearest objects ---------------------------------------------------------------------------------

constexpr int PlacedObjects = 5000;
constexpr int Queries = 10000;
constexpr int32_t Wanted = 5;

struct Field
{
    Field()
    {
        // The result is dropped on purpose: the call is here for its side effect, creating the
        // object array before the area and its waypoints are made.
        TheCrowd();
        std::mt19937 random(1234);
        std::uniform_real_distribution<float> coordinate(0.0f, 300.0f);
        area = std::make_unique<CCArea>(u"bench", InvalidObjectId);
        for (int i = 0; i < PlacedObjects; ++i)
        {
            points.push_back(std::make_unique<CCWayPoint>(InvalidObjectId));
            points.back()->AddToArea(area.get(), {coordinate(random), coordinate(random), 0.0f}, false);
        }
        for (int i = 0; i < Queries; ++i)
            queries.emplace_back(coordinate(random), coordinate(random), 0.0f);
    }
    // Declared ahead of points, so that on destruction the waypoints go first and the area they
    // were added to is still there.
    std::unique_ptr<CCArea> area;
    std::vector<std::unique_ptr<CCWayPoint>> points;
    std::vector<Math::Vector3f> queries;
};

Field& TheField()
{
    return BenchSupport::SharedWorld<Field>();
}

void BM_FindNearestObjects(benchmark::State& state)
{
    Field& field = TheField();
    // One vector serves all queries, so its storage can be reused from call to call.
    std::vector<ObjectId> found;
    for (auto _ : state)
    {
        for (const Math::Vector3f& at : field.queries)
        {
            field.area->FindNearestObjectsToPosition(at, -1, Wanted, found);
            benchmark::DoNotOptimize(found.data());
        }
    }
}
BENCHMARK(BM_FindNearestObjects)->Unit(benchmark::kMillisecond);

void BM_PartialSortNearest(benchmark::State& state)
{
    Field& field = TheField();
    std::vector<std::pair<float, ObjectId>> all;
    std::vector<Math::Vector3f> positions;
    // Copied out before timing, so the baseline pays for distances and ranking but not for
    // reaching the objects.
    for (const auto& point : field.points)
        positions.push_back(point->GetPositionValue());
    for (auto _ : state)
    {
        for (const Math::Vector3f& at : field.queries)
        {
            // Has to be rebuilt for each query, as the distances change with the position and
            // partial_sort has shuffled the list. The second member is the index in positions, not
            // the waypoint's real id.
            all.clear();
            for (size_t i = 0; i < positions.size(); ++i)
                all.emplace_back((positions[i] - at).LengthSquared(), static_cast<ObjectId>(i));
            // Only the first five places end up in order. Squared distances rank the same as true
            // ones, and the range is valid as long as Wanted does not exceed PlacedObjects.
            std::partial_sort(all.begin(), all.begin() + Wanted, all.end(),
                              [](const auto& a, const auto& b) { return a.first < b.first; });
            benchmark::DoNotOptimize(all.data());
        }
    }
}
BENCHMARK(BM_PartialSortNearest)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    // The tree figure stands in two pairs, once against the full scan and once against sorting
    // alone.
    BenchSupport::PairReporter reporter({
        {"BM_KDRebuildAndGathers", "BM_BruteForceGathers"},
        {"BM_KDRebuildAndGathers", "BM_SortTwoLists"},
        {"BM_FindNearestObjects", "BM_PartialSortNearest"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
