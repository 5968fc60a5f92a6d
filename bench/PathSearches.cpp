// The path searches beside textbook baselines on the same graphs and costs: the grid search on
// 256 x 256 maps (random, rooms, maze) against A* with std::priority_queue and flat arrays; the
// region search on the abstraction of a 1024 x 1024 map against Dijkstra over the same region
// graph; 100 long requests stepped through the planner against one flat grid search each (with
// the worst single call and the path length ratio as counters, beside the 0.003 s per search and
// 0.006 s per call budgets); and the planner's straight-line test on 100k lines against an
// Amanatides-Woo traversal of the same lines. The traversal is a floor: it visits each cell once and
// reads only that cell, where the test samples every half cell and reads the eight cells around each
// one too, their avoidance count and the step in height.
#include "FigureReporter.h"

#include "tests/support/PathGridFixture.h"
#include "world/areas/PathGrid.h"
#include "world/pathfinding/GridSearch.h"
#include "world/pathfinding/NodeSearch.h"
#include "world/pathfinding/PathPlanner.h"
#include "world/pathfinding/PathRegionAbstraction.h"
#include "world/pathfinding/PathRequest.h"
#include "world/pathfinding/SearchEnvironment.h"

#include "base/time/ITimer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <queue>
#include <random>
#include <vector>

namespace
{
using namespace Pathfinding;

// Times each search against a plain baseline by giving both the same seeded inputs. The row makers
// draw maps as strings of 'X' (blocked) and '.' (open), and this struct turns such rows into
// layout bytes, loads a grid from them and draws the start and goal pairs. Maps sit in
// function-local statics that the benchmarks first touch before their timing loops, so building
// them is not timed. Requests and lines are drawn again by each benchmark from a fixed seed, which
// gives both sides of a pair the same work. The benchmark names registered here must match the
// strings in main.
struct SearchBenchMap
{
    explicit SearchBenchMap(const std::vector<std::string>& rows, float cellSize = 1.0f)
    {
        PathGridFixture::GridSpec spec;
        spec.map = rows;
        spec.cellSize = cellSize;
        // The bytes are a member declared before the grid, so they outlive it whatever the grid
        // keeps of the layout it was loaded from.
        bytes = PathGridFixture::WriteLayout(spec);
        grid.LoadFromLayout(PathGridFixture::LayoutPathStruct(bytes), true, u"bench");
        // A fixed seed with a plain modulo gives the same draws on every standard library, which
        // the standard distributions do not promise.
        std::mt19937 random(7331);
        while (pairs.size() < 20)
        {
            const auto pick = [&] {
                // Draws until a walkable cell turns up, so the map needs at least one. Nothing
                // checks that start and goal are joined or even differ, so a search may have to
                // exhaust what it can reach.
                for (;;)
                {
                    const int32_t r = static_cast<int32_t>(random() % static_cast<uint32_t>(grid.GetRowCount()));
                    const int32_t c = static_cast<int32_t>(random() % static_cast<uint32_t>(grid.GetColumnCount()));
                    if (grid.IsWalkable(r, c))
                        return PathGrid::NodeId(r, c);
                }
            };
            pairs.emplace_back(pick(), pick());
        }
    }
    std::vector<uint8_t> bytes;
    PathGrid grid;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
};

// Each cell is blocked independently: with percent 25, draws 0 to 24 give 'X' and 25 to 99 give
// '.'. At 100 no cell would stay open and the pair drawing above would not end.
std::vector<std::string> SearchBenchRandom(int32_t side, int32_t percent, uint32_t seed)
{
    std::vector<std::string> rows = PathGridFixture::OpenMap(side, side);
    std::mt19937 random(seed);
    for (std::string& row : rows)
        for (char& c : row)
            c = static_cast<int32_t>(random() % 100) < percent ? 'X' : '.';
    return rows;
}

// Walls stand on every row and column that is a multiple of 16, and each room then gets one door
// to the right and one downwards, so all rooms are joined. The bottom and right edges of a 256 map
// have no wall, since 255 % 16 is 15.
std::vector<std::string> SearchBenchRooms(int32_t side, uint32_t seed)
{
    constexpr int32_t room = 16;
    std::vector<std::string> rows = PathGridFixture::OpenMap(side, side);
    std::mt19937 random(seed);
    for (int32_t r = 0; r < side; ++r)
        for (int32_t c = 0; c < side; ++c)
            if (r % room == 0 || c % room == 0)
                rows[static_cast<size_t>(r)][static_cast<size_t>(c)] = 'X';
    for (int32_t r = 0; r < side; r += room)
        for (int32_t c = 0; c < side; c += room)
        {
            // Gives 2 to 12, so a door two cells long ends at offset 13 at most and never touches
            // a wall crossing. The last room must be at least 14 cells deep or the row index below
            // leaves the map; a side that is a multiple of 16 ensures it.
            const int32_t at = 2 + static_cast<int32_t>(random() % (room - 5));
            for (int32_t k = 0; k < 2; ++k)
            {
                // With r = 0, c = 0 and at = 5 this opens (5, 16) and (6, 16), and the branch
                // below opens (16, 5) and (16, 6). Rooms in the last column or row have no
                // neighbour there and skip it.
                if (c + room < side)
                    rows[static_cast<size_t>(r + at + k)][static_cast<size_t>(c + room)] = '.';
                if (r + room < side)
                    rows[static_cast<size_t>(r + room)][static_cast<size_t>(c + at + k)] = '.';
            }
        }
    return rows;
}

// A maze of corridors one cell wide carved by a depth-first walk.
std::vector<std::string> SearchBenchMaze(int32_t side, uint32_t seed)
{
    std::vector<std::string> rows = PathGridFixture::OpenMap(side, side, 'X');
    std::mt19937 random(seed);
    // Maze cell (r, c) lies at map cell (2r + 1, 2c + 1), which leaves a wall between neighbours.
    // A side of 256 gives 127 maze cells, the last at 253, so rows and columns 254 and 255 stay
    // blocked.
    const int32_t cells = (side - 1) / 2;
    std::vector<bool> seen(static_cast<size_t>(cells * cells), false);
    std::vector<std::pair<int32_t, int32_t>> stack{{0, 0}};
    seen[0] = true;
    rows[1][1] = '.';
    // The stack holds the way back to the first cell. Each maze cell is marked when pushed and so
    // pushed once, which ends the loop and leaves exactly one route between any two cells.
    while (!stack.empty())
    {
        const auto [r, c] = stack.back();
        const int32_t steps[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
        std::vector<int32_t> open;
        for (int32_t i = 0; i < 4; ++i)
        {
            const int32_t nr = r + steps[i][0];
            const int32_t nc = c + steps[i][1];
            if (nr >= 0 && nc >= 0 && nr < cells && nc < cells && !seen[static_cast<size_t>(nr * cells + nc)])
                open.push_back(i);
        }
        // A dead end steps back to the cell before it, which may still have unseen neighbours.
        if (open.empty())
        {
            stack.pop_back();
            continue;
        }
        const int32_t i = open[random() % open.size()];
        const int32_t nr = r + steps[i][0];
        const int32_t nc = c + steps[i][1];
        seen[static_cast<size_t>(nr * cells + nc)] = true;
        // Opens the wall between the two maze cells, then the new cell itself: from (0, 0) with
        // step {0, 1} these are map cells (1, 2) and (1, 3).
        rows[static_cast<size_t>(2 * r + 1 + steps[i][0])][static_cast<size_t>(2 * c + 1 + steps[i][1])] = '.';
        rows[static_cast<size_t>(2 * nr + 1)][static_cast<size_t>(2 * nc + 1)] = '.';
        stack.emplace_back(nr, nc);
    }
    return rows;
}

// The first call builds all three maps, whichever kind is asked for. Kind 0 is random, 1 is rooms
// and any other value is the maze.
SearchBenchMap& SearchBenchGridMap(int64_t kind)
{
    static SearchBenchMap random(SearchBenchRandom(256, 25, 11));
    static SearchBenchMap rooms(SearchBenchRooms(256, 12));
    static SearchBenchMap maze(SearchBenchMaze(256, 13));
    return kind == 0 ? random : kind == 1 ? rooms : maze;
}

// One iteration runs all twenty pairs, so the reported time is for the batch and not for a single
// search.
void BM_GridSearch(benchmark::State& state)
{
    SearchBenchMap& map = SearchBenchGridMap(state.range(0));
    MapSearchEnvironment environment(map.grid, nullptr);
    // The search object and the path vector live across iterations, so storage they hold on to is
    // reused instead of being allocated for each pair.
    GridSearch search;
    YD::ITimer timer;
    std::vector<uint32_t> path;
    for (auto _ : state)
        for (const auto& [start, goal] : map.pairs)
        {
            // The result is not looked at: a pair without a route costs time like any other and is
            // timed the same way.
            search.Search(environment, start, goal, path, timer, 1000.0f, map.grid.GetColumnCount());
            benchmark::DoNotOptimize(path.data());
        }
}
BENCHMARK(BM_GridSearch)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A* with a binary heap of (f, cell), stale entries skipped, and flat arrays of g, parents and
// closed flags: on the same successors and costs.
void BM_TextbookAStar(benchmark::State& state)
{
    SearchBenchMap& map = SearchBenchGridMap(state.range(0));
    MapSearchEnvironment environment(map.grid, nullptr);
    const int32_t width = map.grid.GetColumnCount();
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(map.grid.GetRowCount());
    // The arrays are allocated once and refilled for each pair. The parents need no refill,
    // because an entry is written whenever its cell gets a cost.
    std::vector<float> g(cells);
    std::vector<uint32_t> parent(cells);
    std::vector<uint8_t> closed(cells);
    std::vector<uint32_t> next;
    // A node id holds the row in its low 16 bits and the column in its high 16. At width 256, row
    // 3 and column 5 make 0x00050003, which becomes 3 * 256 + 5 = 773.
    const auto index = [width](uint32_t node) {
        return static_cast<size_t>(node & 0xFFFFu) * static_cast<size_t>(width) + (node >> 16);
    };
    for (auto _ : state)
        for (const auto& [start, goal] : map.pairs)
        {
            // Clearing the whole map for each pair is part of the timed work, so even a short
            // route pays for every cell.
            std::fill(g.begin(), g.end(), INFINITY);
            std::fill(closed.begin(), closed.end(), 0);
            using Entry = std::pair<float, uint32_t>;
            // std::greater turns the default max-heap into a min-heap. Pairs compare by f first
            // and by node id on a tie, which keeps the expansion order repeatable.
            std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
            g[index(start)] = 0.0f;
            // The environment's own cost from a node straight to the goal serves as the heuristic,
            // so there is no second distance formula to keep in step.
            open.push({environment.GetCost(start, goal, goal), start});
            while (!open.empty())
            {
                const uint32_t node = open.top().second;
                open.pop();
                // The heap cannot lower an entry in place, so a cell that gets cheaper is pushed
                // again. The cheapest copy comes out first and closes the cell; later copies end
                // here.
                if (closed[index(node)] != 0)
                    continue;
                closed[index(node)] = 1;
                // Stops when the goal is taken from the heap and not when it is first seen, since
                // a cheaper way to it may still be waiting there.
                if (node == goal)
                    break;
                // Clearing keeps the capacity, so the vector soon stops allocating.
                next.clear();
                environment.GetSuccessors(node, next);
                for (const uint32_t n : next)
                {
                    const float cost = g[index(node)] + environment.GetCost(node, n, goal);
                    // A closed cell is never reopened, so its cost is final once it has been taken
                    // from the heap.
                    if (closed[index(n)] == 0 && cost < g[index(n)])
                    {
                        g[index(n)] = cost;
                        parent[index(n)] = node;
                        open.push({cost + environment.GetCost(n, goal, goal), n});
                    }
                }
            }
            // The route is not walked back from the goal; handing over the parents only keeps the
            // compiler from dropping the work.
            benchmark::DoNotOptimize(parent.data());
        }
}
BENCHMARK(BM_TextbookAStar)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// 1024 cells of 0.5 make a map 512 units on a side, with about a fifth of the cells blocked. Four
// benchmarks share this one instance.
SearchBenchMap& SearchBenchLargeMap()
{
    static SearchBenchMap map(SearchBenchRandom(1024, 20, 21), 0.5f);
    return map;
}

// Lists every region of every sector and draws twenty pairs from the list. It needs a grid with an
// abstraction and at least one region, or the dereference and the modulo have nothing to work on.
std::vector<std::pair<uint32_t, uint32_t>> SearchBenchRegionPairs()
{
    const PathRegionAbstraction& abstraction = *SearchBenchLargeMap().grid.GetAbstraction();
    std::vector<uint32_t> nodes;
    // A region's id is its sector in the high 16 bits and its number within the sector in the low
    // 16: sector 2, region 3 is 0x00020003. The number must therefore stay below 65536.
    for (int32_t sector = 0; sector < abstraction.GetSectorCount(); ++sector)
        for (int32_t region = 0; region < abstraction.GetRegionCount(sector); ++region)
            nodes.push_back((static_cast<uint32_t>(sector) << 16) | static_cast<uint32_t>(region));
    std::mt19937 random(31);
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (int32_t i = 0; i < 20; ++i)
        pairs.emplace_back(nodes[random() % nodes.size()], nodes[random() % nodes.size()]);
    return pairs;
}

// As in the grid benchmark, an iteration covers all twenty pairs and the search and path objects
// are kept between them.
void BM_NodeSearch(benchmark::State& state)
{
    const PathGrid& grid = SearchBenchLargeMap().grid;
    MapAbstractionSearchEnvironment environment(*grid.GetAbstraction(), &grid);
    const auto pairs = SearchBenchRegionPairs();
    NodeSearch search;
    std::vector<uint32_t> path;
    for (auto _ : state)
        for (const auto& [start, goal] : pairs)
        {
            search.Search(environment, start, goal, path, nullptr, 0.0f);
            benchmark::DoNotOptimize(path.data());
        }
}
BENCHMARK(BM_NodeSearch)->Unit(benchmark::kMillisecond);

void BM_RegionDijkstra(benchmark::State& state)
{
    const PathGrid& grid = SearchBenchLargeMap().grid;
    MapAbstractionSearchEnvironment environment(*grid.GetAbstraction(), &grid);
    const auto pairs = SearchBenchRegionPairs();
    std::vector<uint32_t> next;
    for (auto _ : state)
        for (const auto& [start, goal] : pairs)
        {
            // Region ids are sparse because the sector sits in the high bits, so costs live in a
            // hash map and not in a flat array. A region missing from it counts as not reached
            // yet.
            std::unordered_map<uint32_t, float> best{{start, 0.0f}};
            using Entry = std::pair<float, uint32_t>;
            std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
            open.push({0.0f, start});
            while (!open.empty())
            {
                // Copies the entry out before the pop, which destroys the one on top of the heap.
                const auto [cost, node] = open.top();
                open.pop();
                // Does the job of a closed flag. If a region was pushed at 9 and later at 7, best
                // holds 7 and the entry with 9 is dropped. The lookup adds nothing, because every
                // pushed node already has a cost.
                if (cost > best[node])
                    continue;
                if (node == goal)
                    break;
                next.clear();
                environment.GetSuccessors(node, next);
                for (const uint32_t n : next)
                {
                    // The entry holds only the cost so far, with no estimate to the goal added, so
                    // regions come out in order of distance from the start.
                    const float c = cost + environment.GetCost(node, n, goal);
                    const auto found = best.find(n);
                    if (found == best.end() || c < found->second)
                    {
                        best[n] = c;
                        open.push({c, n});
                    }
                }
            }
            benchmark::DoNotOptimize(best.size());
        }
}
BENCHMARK(BM_RegionDijkstra)->Unit(benchmark::kMillisecond);

// 100 long requests on the large map: start and goal far apart, both walkable.
std::vector<std::pair<Math::Vector3f, Math::Vector3f>> SearchBenchLongRequests()
{
    const PathGrid& grid = SearchBenchLargeMap().grid;
    std::mt19937 random(41);
    std::vector<std::pair<Math::Vector3f, Math::Vector3f>> requests;
    while (requests.size() < 100)
    {
        // The bound 1024 repeats the side of the large map and must change with it.
        const int32_t r0 = static_cast<int32_t>(random() % 1024), c0 = static_cast<int32_t>(random() % 1024);
        const int32_t r1 = static_cast<int32_t>(random() % 1024), c1 = static_cast<int32_t>(random() % 1024);
        // Far apart means at least 600 rows and columns taken together: (100, 100) to (400, 350)
        // gives 550 and is drawn again, (100, 100) to (450, 400) gives 650 and stays. Whether a
        // route joins the two is not checked.
        if (!grid.IsWalkable(r0, c0) || !grid.IsWalkable(r1, c1) || std::abs(r1 - r0) + std::abs(c1 - c0) < 600)
            continue;
        requests.emplace_back(grid.GetCellPoint(r0, c0), grid.GetCellPoint(r1, c1));
    }
    return requests;
}

// Sums the steps in the ground plane and leaves out z: (0, 0), (3, 4), (3, 10) gives 5 + 6 = 11.
// An empty list or a single point gives 0.
float SearchBenchLength(const std::vector<Math::Vector3f>& points)
{
    float length = 0.0f;
    for (size_t i = 1; i < points.size(); ++i)
        length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    return length;
}

void BM_PlannerRequests(benchmark::State& state)
{
    const PathGrid& grid = SearchBenchLargeMap().grid;
    const auto requests = SearchBenchLongRequests();
    YD::ITimer timer;
    PathPlanner planner;
    planner.SetGrid(&grid);
    planner.SetTimer(&timer);
    planner.SetTimeLimit(0.003f);
    planner.SetRadius(0.3f);
    double worst = 0.0;
    double planned = 0.0;
    double flat = 0.0;
    int32_t finished = 0;
    for (auto _ : state)
        for (const auto& [start, goal] : requests)
        {
            // The request carries a route's progress from one Step to the next, so each route
            // starts with a fresh one.
            PathRequest request;
            // Codes 3 and 4 keep the loop going and any other ends it, so starting at 3 lets the
            // first call happen. The cap of 5000 calls bounds a request that would go on returning
            // them.
            int32_t code = 3;
            for (int32_t call = 0; call < 5000 && (code == 3 || code == 4); ++call)
            {
                // Each call is timed by itself, because the benchmark's own time covers all
                // requests together and would hide one slow call.
                const auto before = std::chrono::steady_clock::now();
                code = planner.Step(start, goal, request);
                worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
            }
            // Only routes that reached the goal count, and each adds to both sums, so the ratio
            // compares the same set of requests. A ratio of 1 would be a straight line.
            if (code == 1 && request.reachedGoal)
            {
                ++finished;
                planned += SearchBenchLength(request.points);
                flat += std::hypot(goal.x - start.x, goal.y - start.y);
            }
        }
    state.counters["worst_call_s"] = worst;
    // With no finished route there is nothing to divide by, and the counter reads 0.
    state.counters["length_over_straight"] = flat > 0.0 ? planned / flat : 0.0;
    state.counters["reached"] = finished;
}
// One iteration keeps the reached counter to a single pass of 100 requests. It also adds
// "/iterations:1" to the benchmark's name, which main has to spell out.
BENCHMARK(BM_PlannerRequests)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FlatGridRequests(benchmark::State& state)
{
    const PathGrid& grid = SearchBenchLargeMap().grid;
    const auto requests = SearchBenchLongRequests();
    MapSearchEnvironment environment(grid, nullptr);
    GridSearch search;
    YD::ITimer timer;
    std::vector<uint32_t> path;
    double length = 0.0;
    double straight = 0.0;
    for (auto _ : state)
        for (const auto& [start, goal] : requests)
        {
            // The requests are world points, so both ends are turned back into cells before the
            // search.
            const bool reached = search.Search(environment, PathGrid::NodeId(grid.GetRow(start), grid.GetColumn(start)),
                                               PathGrid::NodeId(grid.GetRow(goal), grid.GetColumn(goal)), path, timer,
                                               1000.0f, grid.GetColumnCount());
            // Unreached goals stay out of the length ratio, though their time is still counted.
            if (!reached)
                continue;
            std::vector<Math::Vector3f> points;
            for (const uint32_t node : path)
                points.push_back(grid.GetCellPoint(static_cast<int32_t>(node & 0xFFFFu), static_cast<int32_t>(node >> 16)));
            // Unpacks the node id, row from the low half and column from the high half, to measure
            // the route with the same function as the planner's.
            length += SearchBenchLength(points);
            straight += std::hypot(goal.x - start.x, goal.y - start.y);
        }
    state.counters["length_over_straight"] = straight > 0.0 ? length / straight : 0.0;
}
BENCHMARK(BM_FlatGridRequests)->Unit(benchmark::kMillisecond)->Iterations(1);

// Lines start 1 to 127 units along each axis and reach up to 8 further either way, on a map 128
// units wide. The clamp keeps the end half a unit inside: 125 + 6 = 131 becomes 127.5.
std::vector<std::pair<Math::Vector3f, Math::Vector3f>> SearchBenchLines()
{
    std::mt19937 random(51);
    std::uniform_real_distribution<float> coordinate(1.0f, 127.0f);
    std::uniform_real_distribution<float> reach(-8.0f, 8.0f);
    std::vector<std::pair<Math::Vector3f, Math::Vector3f>> lines;
    for (int32_t i = 0; i < 100000; ++i)
    {
        const Math::Vector3f from(coordinate(random), coordinate(random), 0.0f);
        lines.emplace_back(from, Math::Vector3f(std::clamp(from.x + reach(random), 0.5f, 127.5f),
                                                std::clamp(from.y + reach(random), 0.5f, 127.5f), 0.0f));
    }
    return lines;
}

// About 3 cells in 100 are blocked. All three line benchmarks use this map.
SearchBenchMap& SearchBenchLineMap()
{
    static SearchBenchMap map(SearchBenchRandom(256, 3, 61), 0.5f);
    return map;
}

void BM_StraightLineTest(benchmark::State& state)
{
    const auto lines = SearchBenchLines();
    PathPlanner planner;
    planner.SetGrid(&SearchBenchLineMap().grid);
    planner.SetRadius(0.3f);
    int32_t passed = 0;
    for (auto _ : state)
    {
        // Reset in each iteration, so the counter shows the lines passed in one run over the set,
        // however many iterations there are.
        passed = 0;
        for (const auto& [from, to] : lines)
            passed += planner.TestStraightLine(from, to, false, false) ? 1 : 0;
        benchmark::DoNotOptimize(passed);
    }
    state.counters["passed"] = passed;
}
BENCHMARK(BM_StraightLineTest)->Unit(benchmark::kMillisecond);

// The straight-line test's own work written the plain way, on flat copies of the grid's cells and
// heights: a sample every half cell along the line, each new cell's avoidance count, its 3 x 3
// neighbourhood read one cell at a time with its bounds test, and the step in height from the cell
// before; then the ring of blocked neighbours. It answers as the planner does (the counter
// "passed" of both shows it).
void BM_PlainHalfCellNeighbourhood(benchmark::State& state)
{
    const auto lines = SearchBenchLines();
    const PathGrid& grid = SearchBenchLineMap().grid;
    const int32_t width = grid.GetColumnCount();
    const int32_t height = grid.GetRowCount();
    std::vector<uint8_t> cells(static_cast<size_t>(width) * static_cast<size_t>(height));
    std::vector<int32_t> heights(cells.size());
    bool hasHeights = true;
    for (int32_t r = 0; r < height; ++r)
    {
        const uint8_t* row = grid.GetRowCells(r);
        const uint8_t* rowHeights = grid.GetRowHeights(r);
        // One row without heights marks the whole grid as having none, and then any line that
        // enters a second cell is refused further down.
        hasHeights = hasHeights && rowHeights;
        for (int32_t c = 0; c < width; ++c)
        {
            cells[static_cast<size_t>(r * width + c)] = row[c];
            int16_t raw = 0;
            // Heights are 16-bit values behind a byte pointer; copying them out avoids relying on
            // its alignment. A row without heights is filled with 0.
            if (rowHeights)
                std::memcpy(&raw, rowHeights + 2 * c, sizeof(raw));
            heights[static_cast<size_t>(r * width + c)] = raw;
        }
    }
    const float size = grid.GetCellSize();
    const float originX = grid.GetOrigin().x;
    const float originY = grid.GetOrigin().y;
    const float offset = grid.GetOffset();
    // With cells smaller than 0.3, the radius given to the planner above, any blocked neighbour
    // refuses the line at once. The cells here are 0.5, so neighbours are collected and judged at
    // the end.
    const bool wide = size < 0.3f;
    // Only the low four bits decide, and values from 6 up stop the line: 0x16 stops, 0x25 does
    // not.
    const auto stops = [](uint8_t cell) { return (cell & 0x0F) >= 7 || (cell & 0x0F) == 6; };
    const auto cellOf = [size, offset](float value, float origin) {
        // Adding 0.5 before the cast rounds to the nearest index: with size 0.5 and no offset or
        // origin, 3.3 gives 7.1 and so cell 7. Negative indices are raised to 0. Values that are
        // not finite, or too large for the cast to int32_t, give -1, which the bounds test
        // refuses.
        const float index = (value - offset - origin) / size + 0.5f;
        return std::isfinite(index) && index < 2147483520.0f ? static_cast<int32_t>(std::max(index, 0.0f)) : -1;
    };
    int32_t passed = 0;
    for (auto _ : state)
    {
        passed = 0;
        for (const auto& [from, to] : lines)
        {
            const float length = std::sqrt((to.x - from.x) * (to.x - from.x) + (to.y - from.y) * (to.y - from.y) +
                                           (to.z - from.z) * (to.z - from.z));
            const float flat = std::hypot(to.x - from.x, to.y - from.y);
            // Half a cell along the line's direction in the plane. A line without extent in the
            // plane gets a step of 0, which avoids dividing by zero.
            const float stepX = flat > 0.0f ? (to.x - from.x) / flat * size * 0.5f : 0.0f;
            const float stepY = flat > 0.0f ? (to.y - from.y) / flat * size * 0.5f : 0.0f;
            // The share of the line that one sample covers: size 0.5 and length 2 give 0.125, so
            // samples 0 to 8 are taken. A line of almost no length gets 2.0, which ends the loop
            // after its first sample.
            const float dt = length < 1e-6f ? 2.0f : size * 0.5f / length;
            bool open = true;
            // Declared outside the sample loop, so blocked neighbours add up over the whole line
            // and not per cell.
            uint32_t hits = 0;
            int32_t lastRow = -1;
            int32_t lastColumn = -1;
            for (int32_t sample = 0; open && (sample == 0 || static_cast<float>(sample) * dt <= 1.0f); ++sample)
            {
                // The position is worked out from the sample number and not added up step by step,
                // so rounding errors do not pile up along the line.
                const int32_t row = cellOf(from.y + stepY * static_cast<float>(sample), originY);
                const int32_t column = cellOf(from.x + stepX * static_cast<float>(sample), originX);
                if (row < 0 || column < 0 || row >= height || column >= width)
                {
                    open = false;
                    break;
                }
                // Samples half a cell apart often fall in the same cell, which has been judged
                // already.
                if (row == lastRow && column == lastColumn)
                    continue;
                const uint8_t cell = cells[static_cast<size_t>(row * width + column)];
                // Bits 4 and 5 hold the avoidance count; anything but zero refuses the line.
                if ((cell >> 4 & 0x03) != 0)
                {
                    open = false;
                    break;
                }
                // The break below leaves only the inner loop, so the outer one tests open as well.
                for (int32_t di = -1; di <= 1 && open; ++di)
                    for (int32_t dj = -1; dj <= 1; ++dj)
                    {
                        const int32_t r = row + di;
                        const int32_t c = column + dj;
                        // Neighbours beyond the edge of the map count as blocked.
                        const bool inside = r >= 0 && r < height && c >= 0 && c < width;
                        if (inside && !stops(cells[static_cast<size_t>(r * width + c)]))
                            continue;
                        // The line's own cell must be free whatever the cell size; only the eight
                        // around it can be left for later.
                        if (wide || (di == 0 && dj == 0))
                        {
                            open = false;
                            break;
                        }
                        // One bit per place in the 3 x 3 block, row by row: di = -1, dj = -1 is
                        // bit 0 and di = 1, dj = 1 is bit 8. The centre, bit 4, is never set,
                        // because a blocked centre has already ended the line.
                        hits |= 1u << (3 * (di + 1) + dj + 1);
                    }
                // The first cell has none before it, so lastRow is still -1 and no step is
                // measured. After that a difference of more than 8 raw height units refuses the
                // line.
                if (open && lastRow >= 0 &&
                    (!hasHeights || std::abs(heights[static_cast<size_t>(lastRow * width + lastColumn)] -
                                             heights[static_cast<size_t>(row * width + column)]) > 8))
                    open = false;
                lastRow = row;
                lastColumn = column;
            }
            // The eight neighbours in order around the centre, with the first four repeated so
            // that a free run crossing the starting point is seen whole.
            const int32_t ring[12] = {0, 1, 2, 5, 8, 7, 6, 3, 0, 1, 2, 5};
            int32_t empty = 0;
            for (int32_t k = 0; open && hits != 0 && k < 12; ++k)
            {
                // Counts free neighbours in a row, and a fourth one refuses the line. With only
                // bit 1 set, places 2, 5, 8 and 7 bring the count to 4; with bits 1 and 7 set it
                // never passes 3. Without any hits the ring is not walked.
                empty = (hits >> ring[k] & 1u) != 0 ? 0 : empty + 1;
                open = empty <= 3;
            }
            passed += open ? 1 : 0;
        }
        benchmark::DoNotOptimize(passed);
    }
    state.counters["passed"] = passed;
}
BENCHMARK(BM_PlainHalfCellNeighbourhood)->Unit(benchmark::kMillisecond);

// The floor: every cell the segment crosses, visited once in order by stepping to the nearer cell
// border, reading only that cell; it skips the neighbourhood, the avoidance and the heights.
void BM_AmanatidesWoo(benchmark::State& state)
{
    const auto lines = SearchBenchLines();
    const PathGrid& grid = SearchBenchLineMap().grid;
    const float size = grid.GetCellSize();
    for (auto _ : state)
    {
        int32_t passed = 0;
        for (const auto& [from, to] : lines)
        {
            int32_t x = static_cast<int32_t>(std::floor(from.x / size));
            int32_t y = static_cast<int32_t>(std::floor(from.y / size));
            const int32_t endX = static_cast<int32_t>(std::floor(to.x / size));
            const int32_t endY = static_cast<int32_t>(std::floor(to.y / size));
            const float dx = to.x - from.x;
            const float dy = to.y - from.y;
            const int32_t stepX = dx > 0 ? 1 : -1;
            const int32_t stepY = dy > 0 ? 1 : -1;
            // The share of the line needed to cross one cell: size 0.5 and dx 2 give 0.25. An axis
            // without movement gets infinity, so its border is never the nearer one.
            const float deltaX = dx != 0.0f ? std::fabs(size / dx) : INFINITY;
            const float deltaY = dy != 0.0f ? std::fabs(size / dy) : INFINITY;
            // The share of the line at which the first border is met, the far side when moving up
            // and the near side when moving down. From 1.2 with size 0.5 and dx 2, x is 2 and the
            // border 1.5, which gives 0.15.
            float maxX = dx != 0.0f ? ((stepX > 0 ? (x + 1) * size : x * size) - from.x) / dx : INFINITY;
            float maxY = dy != 0.0f ? ((stepY > 0 ? (y + 1) * size : y * size) - from.y) / dy : INFINITY;
            // The starting cell is read here, because the loop reads a cell only after stepping
            // into it. The row comes first, so y is passed before x.
            bool open = grid.IsWalkable(y, x);
            while (open && (x != endX || y != endY))
            {
                if (maxX < maxY)
                {
                    x += stepX;
                    maxX += deltaX;
                }
                else
                {
                    y += stepY;
                    maxY += deltaY;
                }
                // On a slanted line this ends the walk once both borders lie more than one cell
                // beyond the line's end, in case rounding made it miss the end cell.
                if (maxX > 1.0f + deltaX && maxY > 1.0f + deltaY)
                    break;
                open = grid.IsWalkable(y, x);
            }
            passed += open ? 1 : 0;
        }
        benchmark::DoNotOptimize(passed);
    }
}
BENCHMARK(BM_AmanatidesWoo)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    // Each pair names the measured benchmark first and its baseline second. Names include the
    // argument or iteration suffix that the registration adds, so a change to Arg or Iterations
    // must be repeated here.
    BenchSupport::PairReporter reporter({{"BM_GridSearch/0", "BM_TextbookAStar/0"},
                                         {"BM_GridSearch/1", "BM_TextbookAStar/1"},
                                         {"BM_GridSearch/2", "BM_TextbookAStar/2"},
                                         {"BM_NodeSearch", "BM_RegionDijkstra"},
                                         {"BM_PlannerRequests/iterations:1", "BM_FlatGridRequests/iterations:1"},
                                         {"BM_StraightLineTest", "BM_PlainHalfCellNeighbourhood"},
                                         {"BM_StraightLineTest", "BM_AmanatidesWoo"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
