// The area's free-position search on a 200 x 200 grid of cells of 0.5 with 30 % of the cells
// blocked and 100 creatures standing on it, with radius 5 and 20: the typical case (random wanted
// points) and the worst (a wanted point in a blocked cell amid open ground, so that every
// candidate is tested in full), each against the same search done the plain way (candidates
// nearest first, open cells, brute-force creature tests, a stepped way back) and against the
// floor of a loop over as many candidates doing only a cell lookup. The creature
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

#include <algorithm>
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

// The same search the plain way, over a copy of the grid's open cells and a vector of the
// creatures' positions: candidates a quarter cell apart within the radius, nearest first (their
// offsets sorted once), each tested for open cells under the agent's box, for room among the
// creatures (a brute-force distance test), and for a straight way back to the wanted point (its
// cells in quarter-cell steps, then every creature's distance to it); the first that passes is
// the answer.
class PlainFreePositionSearch
{
public:
    explicit PlainFreePositionSearch(const World& world) : m_positions(world.positions)
    {
        m_open.resize(static_cast<size_t>(Cells) * Cells);
        for (int32_t row = 0; row < Cells; ++row)
            for (int32_t column = 0; column < Cells; ++column)
                m_open[static_cast<size_t>(row) * Cells + column] =
                    world.grid->IsWalkable(row, column) ? 1 : 0;
    }

    void SetRadius(float radius)
    {
        m_offsets.clear();
        const float step = CellSize * 0.5f;
        const auto steps = static_cast<int32_t>(radius / step);
        for (int32_t y = -steps; y <= steps; ++y)
            for (int32_t x = -steps; x <= steps; ++x)
                if (x * x + y * y <= steps * steps)
                    m_offsets.emplace_back(static_cast<float>(x) * step, static_cast<float>(y) * step, 0.0f);
        std::stable_sort(m_offsets.begin(), m_offsets.end(), [](const Math::Vector3f& a, const Math::Vector3f& b) {
            return a.x * a.x + a.y * a.y < b.x * b.x + b.y * b.y;
        });
    }

    bool Find(const Math::Vector3f& wanted, Math::Vector3f& out) const
    {
        constexpr float agentRadius = 0.25f;
        constexpr float room = 0.25f + 0.3f;
        for (const Math::Vector3f& offset : m_offsets)
        {
            const Math::Vector3f at(wanted.x + offset.x, wanted.y + offset.y, 0.0f);
            if (!Open(at.x - agentRadius, at.y - agentRadius) || !Open(at.x + agentRadius, at.y - agentRadius) ||
                !Open(at.x - agentRadius, at.y + agentRadius) || !Open(at.x + agentRadius, at.y + agentRadius))
                continue;
            bool crowded = false;
            for (const Math::Vector3f& other : m_positions)
            {
                const float dx = other.x - at.x;
                const float dy = other.y - at.y;
                if (dx * dx + dy * dy < room * room)
                {
                    crowded = true;
                    break;
                }
            }
            if (crowded)
                continue;
            const float length = std::sqrt(offset.x * offset.x + offset.y * offset.y);
            const auto steps = static_cast<int32_t>(length / (CellSize * 0.5f)) + 1;
            bool clear = true;
            for (int32_t i = 0; i <= steps && clear; ++i)
            {
                const float t = static_cast<float>(i) / static_cast<float>(steps);
                clear = Open(at.x - offset.x * t, at.y - offset.y * t);
            }
            for (size_t k = 0; k < m_positions.size() && clear; ++k)
                clear = !SegmentPassesNear(at, wanted, m_positions[k], room);
            if (clear)
            {
                out = at;
                return true;
            }
        }
        return false;
    }

private:
    static bool SegmentPassesNear(const Math::Vector3f& from, const Math::Vector3f& to, const Math::Vector3f& point,
                                  float reach)
    {
        const float dx = to.x - from.x;
        const float dy = to.y - from.y;
        const float lengthSquared = dx * dx + dy * dy;
        float t = lengthSquared > 0.0f ? ((point.x - from.x) * dx + (point.y - from.y) * dy) / lengthSquared : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const float ex = from.x + dx * t - point.x;
        const float ey = from.y + dy * t - point.y;
        return ex * ex + ey * ey < reach * reach;
    }

    bool Open(float x, float y) const
    {
        const auto column = static_cast<int32_t>(x / CellSize);
        const auto row = static_cast<int32_t>(y / CellSize);
        return x >= 0.0f && y >= 0.0f && row < Cells && column < Cells &&
               m_open[static_cast<size_t>(row) * Cells + column] != 0;
    }

    std::vector<uint8_t> m_open;
    std::vector<Math::Vector3f> m_positions;
    std::vector<Math::Vector3f> m_offsets;
};

void BM_PlainFindFreeTypical(benchmark::State& state, float radius)
{
    World& world = TheWorld();
    PlainFreePositionSearch search(world);
    search.SetRadius(radius);
    size_t next = 0;
    Math::Vector3f out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(search.Find(world.wanted[next++ % world.wanted.size()], out));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK_CAPTURE(BM_PlainFindFreeTypical, r5, 5.0f);
BENCHMARK_CAPTURE(BM_PlainFindFreeTypical, r20, 20.0f);

void BM_PlainFindFreeWorst(benchmark::State& state, float radius)
{
    PlainFreePositionSearch search(TheWorld());
    search.SetRadius(radius);
    Math::Vector3f out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(search.Find({25.0f, 25.0f, 0.0f}, out));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK_CAPTURE(BM_PlainFindFreeWorst, r5, 5.0f);
BENCHMARK_CAPTURE(BM_PlainFindFreeWorst, r20, 20.0f);

// Kept as the floor under any search of the radius: one cell lookup per candidate it may test.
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
        {"BM_FindFreeTypical/r5", "BM_PlainFindFreeTypical/r5"},
        {"BM_FindFreeWorst/r5", "BM_PlainFindFreeWorst/r5"},
        {"BM_FindFreeTypical/r20", "BM_PlainFindFreeTypical/r20"},
        {"BM_FindFreeWorst/r20", "BM_PlainFindFreeWorst/r20"},
        {"BM_FindFreeTypical/r5", "BM_CellLookups/r5"},
        {"BM_FindFreeWorst/r5", "BM_CellLookups/r5"},
        {"BM_FindFreeTypical/r20", "BM_CellLookups/r20"},
        {"BM_FindFreeWorst/r20", "BM_CellLookups/r20"},
        {"BM_SegmentClearSorted", "BM_SegmentClearLinear"},
        {"BM_RingFrame", "BM_TrivialSlotTests"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
