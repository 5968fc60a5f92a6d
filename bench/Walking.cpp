// Walking: 100 creatures each running a walk to a point (sub-action 14: plans, steering, creatures
// in the way, arrival and stall checks) over a 200 x 200 grid of cells of 0.5 with 10 % of the
// cells blocked, for 600 frames of 33 ms; a creature that arrives is sent to the next point of its
// list. Against the same walks done the plain way (an A* plan over the same cells, the plan
// followed at running speed, a brute-force test for walkers in the way, arrival and a re-plan when
// kept waiting), and against the floor of the same creatures moved by a plain position add each
// frame. One iteration is the whole 600 frames; the table after the run gives the walk against
// both.

#include "FigureReporter.h"

#include "base/objects/CGameObjectArray.h"
#include "script/data/CDataArrays.h"
#include "world/actions/CSSubActionHandler.h"
#include "world/actions/SubActionNode.h"
#include "world/areas/CCArea.h"
#include "world/areas/PathAgent.h"
#include "tests/support/PathGridFixture.h"
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"
#include "world/objects/CCCreature.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <queue>
#include <random>
#include <vector>

namespace
{
// Times three ways of moving 100 walkers, all fed from one world built once from a fixed seed:
// blocked cells, a start for each walker and 16 destinations each. The walk benchmark dispatches
// one node per walker and frame and swaps in a new node when a walk ends. The plain benchmark
// copies the walkable cells into its own planner and keeps its own positions, taking only starts
// and destinations from the world. Every iteration first puts the walkers back at their starts, so
// iterations begin alike.
constexpr float CellSize = 0.5f;
constexpr int32_t Cells = 200;
constexpr int32_t WalkerCount = 100;
constexpr int32_t Frames = 600;
constexpr uint32_t FrameMs = 33;
constexpr int32_t PointsPerWalker = 16;

struct BenchWalker final : CCCreature
{
    BenchWalker() : CCCreature(InvalidObjectId) {}
    bool IsDead() override { return false; }
    int32_t GetCurrentHealth() override { return 10; }
    float GetRadius() override { return 0.4f; }
};

struct Registry
{
    Registry() { CGameObjectArray::Create(); }
};

struct WalkWorld
{
    WalkWorld()
    {
        subActions.Initialize();
        std::mt19937 random(60);
        std::uniform_int_distribution<int> percent(0, 99);
        // The cells are drawn before any point, because openPoint tests its candidates against the
        // finished grid. Draws of 0 to 9 out of 0 to 99 block a cell, about 4,000 of the 40,000.
        for (int32_t row = 0; row < Cells; ++row)
            for (int32_t column = 0; column < Cells; ++column)
                grid.SetBlocked(column, row, percent(random) < 10);
        std::uniform_real_distribution<float> coordinate(1.0f, Cells * CellSize - 1.0f);
        // Candidates lie between 1 and 99 on both axes, one unit inside the map's edge. The loop
        // has no retry limit, so it relies on the grid having standing room somewhere.
        const auto openPoint = [&] {
            for (;;)
            {
                const Math::Vector3f point(coordinate(random), coordinate(random), 0.0f);
                if (grid->CanStand(point, 0.3f))
                    return point;
            }
        };
        for (int32_t i = 0; i < WalkerCount; ++i)
        {
            walkers.push_back(std::make_unique<BenchWalker>());
            starts.push_back(openPoint());
            std::vector<Math::Vector3f> points;
            for (int32_t k = 0; k < PointsPerWalker; ++k)
                points.push_back(openPoint());
            destinations.push_back(points);
            BenchWalker& walker = *walkers.back();
            walker.AddToArea(&area, starts.back(), false);
            walker.SetInWorld(true);
            walker.GetTimeDelta()->elapsed = FrameMs;
        }
    }
    // The counters are zeroed before the nodes are made, since NewWalk reads and advances them.
    // Nodes are added in walker order, so index i means the same walker in both lists. Callers run
    // this inside their timed loops, so its cost is part of their figures.
    void Restart()
    {
        nodes.clear();
        next.assign(WalkerCount, 0);
        for (int32_t i = 0; i < WalkerCount; ++i)
        {
            BenchWalker& walker = *walkers[static_cast<size_t>(i)];
            walker.SetPosition(starts[static_cast<size_t>(i)], true);
            walker.GetAgent().Reset();
            walker.GetAgent().SetState(PathAgent::StateFree);
            walker.GetMovementController().Stop();
            nodes.push_back(NewWalk(i));
        }
    }
    std::unique_ptr<SubActionNode> NewWalk(int32_t i)
    {
        auto node = std::make_unique<SubActionNode>();
        node->id = 14;
        node->parameters = std::make_unique<CDataArrays>();
        const std::vector<Math::Vector3f>& points = destinations[static_cast<size_t>(i)];
        // The counter advances with each walk and wraps at 16, so a walker's 17th walk heads for
        // its first point again.
        node->parameters->SetVector(0, points[static_cast<size_t>(next[static_cast<size_t>(i)]++ % PointsPerWalker)]);
        node->parameters->SetBool(1, 1);
        return node;
    }

    // Must stay the first member: members are built in declaration order, so the object array
    // exists before the area and the walkers. The area likewise precedes the grid, which needs its
    // id, and on destruction the walkers go before the area they were added to.
    Registry registry;
    CSSubActionHandler subActions;
    CCArea area{YDBase::YDString(u"bench"), InvalidObjectId};
    PathGridFixture::AreaGrid grid{area.GetId(), PathGridFixture::OpenGrid({0.0f, 0.0f, 0.0f}, CellSize, Cells, Cells)};
    std::vector<std::unique_ptr<BenchWalker>> walkers;
    std::vector<Math::Vector3f> starts;
    std::vector<std::vector<Math::Vector3f>> destinations;
    std::vector<std::unique_ptr<SubActionNode>> nodes;
    std::vector<int32_t> next;
};

WalkWorld& World()
{
    static WalkWorld world;
    return world;
}

void BM_WalkToPoints(benchmark::State& state)
{
    WalkWorld& world = World();
    int64_t arrivals = 0;
    for (auto _ : state)
    {
        world.Restart();
        for (int32_t frame = 0; frame < Frames; ++frame)
        {
            for (int32_t i = 0; i < WalkerCount; ++i)
            {
                std::unique_ptr<SubActionNode>& node = world.nodes[static_cast<size_t>(i)];
                const int32_t result = world.subActions.Dispatch(world.walkers[static_cast<size_t>(i)].get(), node.get());
                // Zero means the walk is still under way. Any other result ends it, but only 1
                // counts as an arrival. The new node frees the finished one and is first
                // dispatched in the next frame.
                if (result != 0)
                {
                    arrivals += result == 1 ? 1 : 0;
                    node = world.NewWalk(i);
                }
            }
        }
    }
    state.counters["arrivals per run"] =
        benchmark::Counter(static_cast<double>(arrivals), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WalkToPoints)->Unit(benchmark::kMillisecond);

// The same walks the plain way, over a copy of the grid's walkable cells: a plan by A* over the
// cells (eight neighbours, a diagonal only past two open sides, the octile distance as the guess,
// a std::priority_queue and stamped cost arrays), the plan followed cell centre by cell centre at
// running speed, a walker waiting while another stands within a stride ahead, and arrival within
// 0.2 m of the point; a walker kept waiting for a second plans again. Each walker moves its own
// position, so the figure has no registry or area of its own.
class PlainWalkPlanner
{
public:
    explicit PlainWalkPlanner(const PathGrid& grid) : m_open(static_cast<size_t>(Cells) * Cells)
    {
        for (int32_t row = 0; row < Cells; ++row)
            for (int32_t column = 0; column < Cells; ++column)
                m_open[Index(row, column)] = grid.IsWalkable(row, column) ? 1 : 0;
        m_cost.assign(m_open.size(), 0.0f);
        m_from.assign(m_open.size(), -1);
        m_stamp.assign(m_open.size(), 0);
    }

    // Cell centres from the first step to the goal; empty when the goal cannot be reached.
    void Plan(const Math::Vector3f& from, const Math::Vector3f& to, std::vector<Math::Vector3f>& out)
    {
        out.clear();
        const int32_t start = Cell(from);
        const int32_t goal = Cell(to);
        if (start < 0 || goal < 0 || !m_open[static_cast<size_t>(goal)])
            return;
        // One increment makes the stamps of earlier plans stale, so the cost and origin arrays
        // need no clearing of 40,000 entries per plan.
        ++m_generation;
        using Entry = std::pair<float, int32_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
        Visit(start, 0.0f, -1);
        open.push({Guess(start, goal), start});
        while (!open.empty())
        {
            const auto [estimate, at] = open.top();
            open.pop();
            if (at == goal)
                break;
            const float cost = m_cost[static_cast<size_t>(at)];
            // The queue cannot change an entry's priority, so a cell reached more cheaply is
            // pushed again and its old entry stays behind. Such an entry has an estimate above the
            // cell's present cost plus guess and is skipped; the 1e-4 keeps rounding from
            // discarding a current one.
            if (estimate > cost + Guess(at, goal) + 1e-4f)
                continue;
            const int32_t row = at / Cells;
            const int32_t column = at % Cells;
            for (int32_t dr = -1; dr <= 1; ++dr)
            {
                for (int32_t dc = -1; dc <= 1; ++dc)
                {
                    const int32_t r = row + dr;
                    const int32_t c = column + dc;
                    if ((dr == 0 && dc == 0) || !Open(r, c))
                        continue;
                    // Both side cells must be open, so a diagonal cannot cut the corner of a
                    // blocked cell: going from row 5, column 5 to row 6, column 6 needs (6, 5) and
                    // (5, 6).
                    if (dr != 0 && dc != 0 && (!Open(row + dr, column) || !Open(row, column + dc)))
                        continue;
                    const int32_t next = r * Cells + c;
                    const float step = (dr != 0 && dc != 0 ? 1.41421356f : 1.0f) * CellSize;
                    if (m_stamp[static_cast<size_t>(next)] == m_generation &&
                        m_cost[static_cast<size_t>(next)] <= cost + step)
                        continue;
                    Visit(next, cost + step, at);
                    open.push({cost + step + Guess(next, goal), next});
                }
            }
        }
        if (m_stamp[static_cast<size_t>(goal)] != m_generation)
            return;
        // Follows the origins back from the goal, so the centres come out last first. Cell 403 is
        // row 2, column 3, with its centre at x 1.75, y 1.25.
        for (int32_t at = goal; at != start; at = m_from[static_cast<size_t>(at)])
            out.emplace_back((static_cast<float>(at % Cells) + 0.5f) * CellSize,
                             (static_cast<float>(at / Cells) + 0.5f) * CellSize, 0.0f);
        std::reverse(out.begin(), out.end());
        out.back() = to;
    }

private:
    static size_t Index(int32_t row, int32_t column) { return static_cast<size_t>(row) * Cells + column; }
    // Row comes from y and column from x: the point (1.7, 0.6) is in row 1, column 3, which is
    // cell 203. A row or column outside 0 to 199 gives -1.
    static int32_t Cell(const Math::Vector3f& p)
    {
        const auto row = static_cast<int32_t>(p.y / CellSize);
        const auto column = static_cast<int32_t>(p.x / CellSize);
        return row < 0 || column < 0 || row >= Cells || column >= Cells ? -1 : row * Cells + column;
    }
    bool Open(int32_t row, int32_t column) const
    {
        return row >= 0 && column >= 0 && row < Cells && column < Cells && m_open[Index(row, column)] != 0;
    }
    // Diagonals cover the shorter difference and straight steps the rest: 3 rows and 5 columns
    // give 5 + 0.414 * 3 = 6.24 cells, or 3.12 units. Rounding aside, this never exceeds the real
    // cost, so the search can stop when the goal is first popped.
    static float Guess(int32_t from, int32_t to)
    {
        const auto dr = static_cast<float>(std::abs(from / Cells - to / Cells));
        const auto dc = static_cast<float>(std::abs(from % Cells - to % Cells));
        return (std::max(dr, dc) + 0.41421356f * std::min(dr, dc)) * CellSize;
    }
    // Cost and origin mean something only where the stamp equals m_generation, so the three are
    // written together.
    void Visit(int32_t cell, float cost, int32_t from)
    {
        m_stamp[static_cast<size_t>(cell)] = m_generation;
        m_cost[static_cast<size_t>(cell)] = cost;
        m_from[static_cast<size_t>(cell)] = from;
    }

    std::vector<uint8_t> m_open;
    std::vector<float> m_cost;
    std::vector<int32_t> m_from;
    std::vector<uint32_t> m_stamp;
    uint32_t m_generation = 0;
};

// step indexes plan, so it goes back to 0 whenever the plan is replaced; next counts the points
// already finished or given up, and waited is in seconds.
struct PlainWalker
{
    Math::Vector3f position;
    std::vector<Math::Vector3f> plan;
    size_t step = 0;
    int32_t next = 0;
    float waited = 0.0f;
};

void BM_PlainPlanAndSteer(benchmark::State& state)
{
    WalkWorld& world = World();
    PlainWalkPlanner planner(world.grid.Get());
    constexpr float speed = 4.0f;
    constexpr float seconds = static_cast<float>(FrameMs) / 1000.0f;
    constexpr float stride = 0.8f;
    std::vector<PlainWalker> walkers(WalkerCount);
    int64_t arrivals = 0;
    const auto target = [&](int32_t i) -> const Math::Vector3f& {
        const std::vector<Math::Vector3f>& points = world.destinations[static_cast<size_t>(i)];
        return points[static_cast<size_t>(walkers[static_cast<size_t>(i)].next % PointsPerWalker)];
    };
    for (auto _ : state)
    {
        for (int32_t i = 0; i < WalkerCount; ++i)
        {
            PlainWalker& walker = walkers[static_cast<size_t>(i)];
            walker = PlainWalker();
            walker.position = world.starts[static_cast<size_t>(i)];
            planner.Plan(walker.position, target(i), walker.plan);
        }
        for (int32_t frame = 0; frame < Frames; ++frame)
        {
            for (int32_t i = 0; i < WalkerCount; ++i)
            {
                PlainWalker& walker = walkers[static_cast<size_t>(i)];
                const Math::Vector3f goal = target(i);
                // An empty plan is taken as a point out of reach: the walker turns to its next
                // point without counting an arrival. Either way this frame goes to planning and
                // the walker does not move.
                if (walker.plan.empty() || (walker.position - goal).Length() < 0.2f)
                {
                    arrivals += walker.plan.empty() ? 0 : 1;
                    ++walker.next;
                    walker.step = 0;
                    walker.waited = 0.0f;
                    planner.Plan(walker.position, target(i), walker.plan);
                    continue;
                }
                Math::Vector3f toward = walker.plan[walker.step] - walker.position;
                float distance = toward.Length();
                // At most one step is passed per frame, and the last is never passed, so the index
                // stays inside the plan.
                if (distance < 0.05f && walker.step + 1 < walker.plan.size())
                {
                    ++walker.step;
                    toward = walker.plan[walker.step] - walker.position;
                    distance = toward.Length();
                }
                // At distance 0 the vector is already zero and the division would yield NaN. A
                // zero direction also finds nobody ahead.
                const Math::Vector3f direction = distance > 0.0f ? toward * (1.0f / distance) : toward;
                bool blocked = false;
                for (int32_t k = 0; k < WalkerCount && !blocked; ++k)
                {
                    if (k == i)
                        continue;
                    const Math::Vector3f apart = walkers[static_cast<size_t>(k)].position - walker.position;
                    // The positive dot product picks out walkers ahead, and squared lengths save a
                    // root. With the walker heading along +x, another 0.5 in front blocks it,
                    // while one 0.5 behind does not. Walkers earlier in the list have already
                    // moved this frame.
                    blocked = apart.x * direction.x + apart.y * direction.y > 0.0f &&
                              apart.x * apart.x + apart.y * apart.y < stride * stride;
                }
                if (blocked)
                {
                    // At 0.033 s a frame, the 31st blocked frame brings the sum to 1.023 and past
                    // the limit. Frames that move do not clear it; only an arrival, a given-up
                    // point or a re-plan does.
                    walker.waited += seconds;
                    if (walker.waited > 1.0f)
                    {
                        walker.waited = 0.0f;
                        walker.step = 0;
                        planner.Plan(walker.position, goal, walker.plan);
                    }
                    continue;
                }
                // Moves 0.132 a frame at 4 units a second, or just the distance left when that is
                // shorter, so the step's point is not overshot.
                walker.position = walker.position + direction * std::min(distance, speed * seconds);
            }
        }
        benchmark::DoNotOptimize(walkers.data());
    }
    state.counters["arrivals per run"] =
        benchmark::Counter(static_cast<double>(arrivals), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlainPlanAndSteer)->Unit(benchmark::kMillisecond);

// Kept as the floor: the same creatures moved by a position add, no walk at all.
void BM_PlainPositionAdd(benchmark::State& state)
{
    WalkWorld& world = World();
    const Math::Vector3f step(0.05f, 0.03f, 0.0f);
    for (auto _ : state)
    {
        // Makes walk nodes here too, though none is dispatched, so the floor carries the same
        // reset cost as the walk. The 600 adds shift each creature by about 30 and 18, which would
        // otherwise build up over the iterations.
        world.Restart();
        for (int32_t frame = 0; frame < Frames; ++frame)
        {
            for (const std::unique_ptr<BenchWalker>& walker : world.walkers)
                walker->SetPosition(walker->GetPositionValue() + step, false);
        }
        benchmark::DoNotOptimize(world.walkers.front()->GetPositionValue());
    }
}
BENCHMARK(BM_PlainPositionAdd)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter(
        {{"BM_WalkToPoints", "BM_PlainPlanAndSteer"}, {"BM_WalkToPoints", "BM_PlainPositionAdd"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
