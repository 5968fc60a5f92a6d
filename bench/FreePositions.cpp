// The area's free-position search on a 200 x 200 grid of cells of 0.5 with 30 % of the cells
// blocked and 100 creatures standing on it, with radius 5 and 20: the typical case (random wanted
// points) and the worst (a wanted point in a blocked cell amid open ground, so that every
// candidate is tested in full), each against a loop over as many candidates doing only a cell
// lookup. The creature
// corridor test on the x-sorted creature list against a linear scan of every creature. And one
// ring's frame with 20 attackers (blocked arc, occupants, approach slots) against 20 x 40 trivial
// slot tests. The table after the run gives each figure against its baseline.

#include "FigureReporter.h"

#include "base/objects/CGameObjectArray.h"
#include "world/actions/EngagementRing.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCAreaSearch.h"
#include "world/areas/PathAgent.h"
#include "tests/support/PathGridFixture.h"
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"
#include "world/objects/CCCreature.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr float CellSize = 0.5f;
constexpr int32_t Cells = 200;
constexpr int32_t CreatureCount = 100;

struct Standing final : CCCreature
{
    Standing() : CCCreature(InvalidObjectId) {}
    int32_t GetCurrentHealth() override { return 10; }
};

struct Registry
{
    Registry() { CGameObjectArray::Create(); }
};

struct World
{
    World()
    {
        std::mt19937 random(2024);
        std::uniform_int_distribution<int> percent(0, 99);
        for (int32_t row = 0; row < Cells; ++row)
            for (int32_t column = 0; column < Cells; ++column)
                grid.SetBlocked(column, row, percent(random) < 30);
        // The worst case: open ground of 50 x 50 units around (25, 25), whose own cell is blocked.
        // Every candidate passes the stand, box and creature tests and then fails the way back to
        // the wanted point, so the search runs to its bound with the full cost of each candidate.
        for (int32_t row = 0; row < 100; ++row)
            for (int32_t column = 0; column < 100; ++column)
                grid.SetBlocked(column, row, false);
        grid.SetBlocked(50, 50, true);
        agent.SetRadius(0.25f, area.GetId());
        std::uniform_real_distribution<float> coordinate(50.0f, 100.0f);
        for (int32_t i = 0; i < CreatureCount; ++i)
        {
            creatures.push_back(std::make_unique<Standing>());
            Standing& creature = *creatures.back();
            creature.SetPosition({coordinate(random), coordinate(random), 0.0f}, true);
            creature.GetAgent().SetRadius(0.3f, area.GetId());
            creature.GetAgent().SetOwnerId(creature.GetId());
            area.AddObject(creature.GetId(), true);
            positions.push_back(creature.GetPositionValue());
        }
        for (int i = 0; i < 256; ++i)
            wanted.emplace_back(coordinate(random), coordinate(random), 0.0f);
    }

    Registry registry;
    CCArea area{YDBase::YDString(u"bench"), InvalidObjectId};
    PathGridFixture::AreaGrid grid{area.GetId(), PathGridFixture::OpenGrid({0.0f, 0.0f, 0.0f}, CellSize, Cells, Cells)};
    PathAgent agent;
    std::vector<std::unique_ptr<Standing>> creatures;
    std::vector<Math::Vector3f> positions;
    std::vector<Math::Vector3f> wanted;
};

World& TheWorld()
{
    static World world;
    return world;
}

// As many candidates as a search of the radius may test: (2 r / s + 1)^2.
int64_t CandidatesWithin(float radius)
{
    const int64_t side = static_cast<int64_t>(2.0f * radius / (CellSize * 0.5f)) + 1;
    return side * side;
}

void BM_FindFreeTypical(benchmark::State& state, float radius)
{
    World& world = TheWorld();
    size_t next = 0;
    Math::Vector3f out;
    for (auto _ : state)
    {
        const Math::Vector3f& at = world.wanted[next++ % world.wanted.size()];
        benchmark::DoNotOptimize(world.area.FindFreePosition(at, radius, &world.agent, true, &out, true, true, 0.0f));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK_CAPTURE(BM_FindFreeTypical, r5, 5.0f);
BENCHMARK_CAPTURE(BM_FindFreeTypical, r20, 20.0f);

void BM_FindFreeWorst(benchmark::State& state, float radius)
{
    World& world = TheWorld();
    Math::Vector3f out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            world.area.FindFreePosition({25.0f, 25.0f, 0.0f}, radius, &world.agent, true, &out, true, true, 0.0f));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK_CAPTURE(BM_FindFreeWorst, r5, 5.0f);
BENCHMARK_CAPTURE(BM_FindFreeWorst, r20, 20.0f);

// The floor under any search of the radius: one cell lookup per candidate it may test.
void BM_CellLookups(benchmark::State& state, float radius)
{
    World& world = TheWorld();
    const int64_t count = CandidatesWithin(radius);
    const int64_t side = static_cast<int64_t>(std::sqrt(static_cast<double>(count)));
    for (auto _ : state)
    {
        int32_t blocked = 0;
        for (int64_t i = 0; i < count; ++i)
        {
            const Math::Vector3f point(25.0f - radius + static_cast<float>(i % side) * 0.25f,
                                       25.0f - radius + static_cast<float>(i / side) * 0.25f, 0.0f);
            blocked += world.grid->IsBlocked(point) ? 1 : 0;
        }
        benchmark::DoNotOptimize(blocked);
    }
}
BENCHMARK_CAPTURE(BM_CellLookups, r5, 5.0f);
BENCHMARK_CAPTURE(BM_CellLookups, r20, 20.0f);

void BM_SegmentClearSorted(benchmark::State& state)
{
    World& world = TheWorld();
    size_t next = 0;
    for (auto _ : state)
    {
        const Math::Vector3f& a = world.wanted[next++ % world.wanted.size()];
        benchmark::DoNotOptimize(
            world.area.IsSegmentClearOfCreatures(a.x, a.y, a.x + 2.0f, a.y + 1.0f, &world.agent, false, nullptr, false));
    }
}
BENCHMARK(BM_SegmentClearSorted);

// Every creature's circle against the segment, from a plain list of positions.
void BM_SegmentClearLinear(benchmark::State& state)
{
    World& world = TheWorld();
    size_t next = 0;
    const float reach = 0.3f + world.agent.GetRadius() + 0.01f;
    for (auto _ : state)
    {
        const Math::Vector3f& a = world.wanted[next++ % world.wanted.size()];
        bool clear = true;
        for (const Math::Vector3f& p : world.positions)
        {
            if (AreaSearch::CircleTouchesSegment(a.x, a.y, a.x + 2.0f, a.y + 1.0f, p.x, p.y, reach))
            {
                clear = false;
                break;
            }
        }
        benchmark::DoNotOptimize(clear);
    }
}
BENCHMARK(BM_SegmentClearLinear);

constexpr int32_t Attackers = 20;

std::vector<Math::Vector3f> AttackerPositions()
{
    std::vector<Math::Vector3f> positions;
    for (int32_t i = 0; i < Attackers; ++i)
    {
        const float a = static_cast<float>(i) * 0.31f;
        positions.emplace_back(std::cos(a) * (2.0f + 0.1f * static_cast<float>(i % 5)),
                               std::sin(a) * (2.0f + 0.1f * static_cast<float>(i % 5)), 0.0f);
    }
    return positions;
}

void BM_RingFrame(benchmark::State& state)
{
    EngagementRing ring;
    ring.radius = 1.7f;
    ring.Rebuild();
    ring.blockedArcStart = 150.0f;
    ring.blockedArcEnd = 210.0f;
    const std::vector<Math::Vector3f> positions = AttackerPositions();
    EngagementRingSet rings;
    rings[0] = ring;
    Math::Vector3f out;
    float heading = 0.0f;
    for (auto _ : state)
    {
        EngagementRing& r = rings[0];
        heading = heading >= 350.0f ? 0.0f : heading + 7.0f;
        r.MarkBlockedArc(heading);
        for (int32_t i = 0; i < Attackers; ++i)
            r.RegisterOccupant(100 + i, positions[static_cast<size_t>(i)] * 1.5f, 0.4f);
        for (int32_t i = 0; i < Attackers; ++i)
            benchmark::DoNotOptimize(EngagementRing::FindApproachSlot(rings, out, 200 + i, InvalidObjectId,
                                                                      positions[static_cast<size_t>(i)], 0.4f, 0.0f,
                                                                      true));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RingFrame);

// The floor: each attacker tests each of the 40 slots once with a trivial test.
void BM_TrivialSlotTests(benchmark::State& state)
{
    EngagementRing ring;
    ring.radius = 1.7f;
    ring.Rebuild();
    for (auto _ : state)
    {
        int32_t free = 0;
        for (int32_t i = 0; i < Attackers; ++i)
            for (const RingSegment& segment : ring.GetSegments())
                free += segment.IsFreeFor(200 + i, false) ? 1 : 0;
        benchmark::DoNotOptimize(free);
    }
}
BENCHMARK(BM_TrivialSlotTests);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({
        {"BM_FindFreeTypical/r5", "BM_CellLookups/r5"},
        {"BM_FindFreeWorst/r5", "BM_CellLookups/r5"},
        {"BM_FindFreeTypical/r20", "BM_CellLookups/r20"},
        {"BM_FindFreeWorst/r20", "BM_CellLookups/r20"},
        {"BM_SegmentClearSorted", "BM_SegmentClearLinear"},
        {"BM_RingFrame", "BM_TrivialSlotTests"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
