// The search environments and the two A* searches: step rules and costs on small maps, the turn
// rule, partial paths and gate cuts, and both searches checked on seeded maps against plain
// breadth-first and Dijkstra searches over the same graphs.
#include "tests/support/PathGridFixture.h"
#include "world/areas/PathGrid.h"
#include "world/pathfinding/GridSearch.h"
#include "world/pathfinding/NodeSearch.h"
#include "world/pathfinding/PathRegionAbstraction.h"
#include "world/pathfinding/SearchEnvironment.h"

#include "base/time/ITimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <queue>
#include <random>
#include <set>

namespace PathSearchTestLocal
{
using PathGridFixture::GridSpec;
using namespace Pathfinding;

// Time stands still for the searches: two readings of this clock are always 0 apart, so no result
// here depends on how fast the machine runs.
int64_t FrozenClock(void*)
{
    return 0;
}

using Map = PathGridFixture::LoadedGrid;

// Row comes first, as in the map texts: Cell(1, 2) is the third character of the second string.
uint32_t Cell(int32_t row, int32_t column)
{
    return PathGrid::NodeId(row, column);
}

// Every node reachable from the start by the environment's steps.
std::set<uint32_t> Reachable(const SearchEnvironment& environment, uint32_t start)
{
    // The start counts as reached even when no step leaves it, so a search whose start is its goal
    // is expected to succeed.
    std::set<uint32_t> seen{start};
    std::deque<uint32_t> queue{start};
    std::vector<uint32_t> next;
    while (!queue.empty())
    {
        const uint32_t node = queue.front();
        queue.pop_front();
        // The buffer is shared by all nodes, so it is emptied before each call; steps left from
        // the previous node must not pass for steps of this one.
        next.clear();
        environment.GetSuccessors(node, next);
        // Only a first insertion queues a node. Each one is therefore expanded at most once, and
        // the loop ends although steps lead back and forth.
        for (const uint32_t n : next)
            if (seen.insert(n).second)
                queue.push_back(n);
    }
    return seen;
}

// The cheapest cost from start to goal by the environment's own costs; -1 when unreachable.
float Dijkstra(const SearchEnvironment& environment, uint32_t start, uint32_t goal)
{
    std::map<uint32_t, float> best{{start, 0.0f}};
    using Entry = std::pair<float, uint32_t>;
    // std::greater turns the queue into a min-heap: the cheapest entry is on top, and equal costs
    // are ordered by node id.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    open.push({0.0f, start});
    std::vector<uint32_t> next;
    while (!open.empty())
    {
        const auto [cost, node] = open.top();
        open.pop();
        // A cheaper way pushes a second entry and leaves the old one queued. If a node was pushed
        // at 3.0 and then at 2.5, the 2.5 is popped first and the 3.0 is dropped here as outdated.
        if (cost > best[node])
            continue;
        // The goal is settled when popped, not when first seen: a dearer way may have found it
        // first, and as no step has a negative cost, nothing still queued can beat the popped one.
        if (node == goal)
            return cost;
        next.clear();
        environment.GetSuccessors(node, next);
        for (const uint32_t n : next)
        {
            // The goal goes into every step's cost because the step that enters it is free of the
            // cell penalties.
            const float c = cost + environment.GetCost(node, n, goal);
            const auto found = best.find(n);
            if (found == best.end() || c < found->second)
            {
                best[n] = c;
                open.push({c, n});
            }
        }
    }
    return -1.0f;
}

// The checks share one map and one environment and change both as they go, so later ones see what
// earlier ones set.
TEST(PathSearchTest, GridStepsAndCosts)
{
    Map map({".....", "..G..", ".....", "..#..", "....."});
    MapSearchEnvironment environment(map.grid, nullptr);
    // Beside the gate at (1, 2): from (1, 1) no diagonal passes to column 2.
    std::vector<uint32_t> next;
    environment.GetSuccessors(Cell(1, 1), next);
    // Comparing whole vectors fixes the order as well: the four straight steps come before the
    // diagonals. (0, 2) and (2, 2) are missing, while the straight step into the gate stays.
    EXPECT_EQ(next, (std::vector<uint32_t>{Cell(1, 2), Cell(1, 0), Cell(2, 1), Cell(0, 1), Cell(0, 0), Cell(2, 0)}));
    // A blocked cell is never entered; both diagonals beside it go too.
    next.clear();
    environment.GetSuccessors(Cell(3, 1), next);
    EXPECT_EQ(std::count(next.begin(), next.end(), Cell(3, 2)), 0);
    // Cell (2, 2) is open itself; the step is refused because it would cut the corner of the
    // blocked (3, 2).
    EXPECT_EQ(std::count(next.begin(), next.end(), Cell(2, 2)), 0);
    EXPECT_TRUE(environment.IsGate(Cell(1, 2)));
    EXPECT_FALSE(environment.IsGate(Cell(1, 1)));

    struct Case
    {
        const char* name;
        uint32_t from, to, goal;
        bool distanceOnly;
        float cost;
    };
    // A straight step costs 1 and a diagonal 1.5; penalties depend on the target cell. For (2, 1)
    // the gate at (1, 2) and the wall at (3, 2) touch its corners and add 1 each, giving 3.
    const Case cases[] = {
        {"a diagonal run of three steps costs 1.5 each", Cell(0, 0), Cell(3, 3), Cell(3, 3), false, 4.5f},
        {"with bare distances", Cell(0, 4), Cell(4, 0), Cell(0, 0), true, 6.0f},
        {"into the gate: 8, and a blocked corner", Cell(1, 1), Cell(1, 2), Cell(4, 4), false, 1.0f + 8.0f},
        {"a gate and a wall at its corners", Cell(2, 0), Cell(2, 1), Cell(4, 4), false, 1.0f + 1.0f + 1.0f},
        {"the same step as the goal pays nothing", Cell(1, 1), Cell(1, 2), Cell(1, 2), false, 1.0f},
        {"no step, no cost", Cell(2, 2), Cell(2, 2), Cell(4, 4), false, 0.0f},
    };
    for (const Case& c : cases)
    {
        environment.distanceOnly = c.distanceOnly;
        EXPECT_FLOAT_EQ(environment.GetCost(c.from, c.to, c.goal), c.cost) << c.name;
    }
    // Set outright, so that the penalty checks below do not depend on which case stands last in
    // the table.
    environment.distanceOnly = false;
    // Stamps, crowds and avoidance on the target cell; corners off the grid count as blocked.
    map.grid.SetCellType(4, 4, 6);
    // Of the four corners of (4, 4) only (3, 3) is on the grid, so the other three add 3; the
    // stamp accounts for the 7.
    EXPECT_FLOAT_EQ(environment.GetCost(Cell(4, 3), Cell(4, 4), Cell(0, 0)), 1.0f + 7.0f + 3.0f);
    EXPECT_FLOAT_EQ(environment.GetCost(Cell(4, 3), Cell(4, 4), Cell(4, 4)), 1.0f) << "no penalty into the goal";
    map.grid.AddCrowd(4, 0);
    map.grid.AddAvoidance(4, 0);
    // Again three corners are off the grid and add 3; the crowd and the avoidance together add the
    // remaining 5.
    EXPECT_FLOAT_EQ(environment.GetCost(Cell(4, 1), Cell(4, 0), Cell(0, 0)), 1.0f + 3.0f + 2.0f + 3.0f);
    environment.avoidCrowd = true;
    next.clear();
    // The crowded cell was merely dearer above; with avoidCrowd set it is no step at all.
    environment.GetSuccessors(Cell(4, 1), next);
    EXPECT_EQ(std::count(next.begin(), next.end(), Cell(4, 0)), 0);
}

TEST(PathSearchTest, GridSearchTurnsPartialPathsAndGates)
{
    YD::ITimer timer(&FrozenClock, nullptr);
    GridSearch search;
    std::vector<uint32_t> path;
    {
        Map map({"....", "....", "....", "...."});
        MapSearchEnvironment environment(map.grid, nullptr);
        // The first step pays the turn from the start's code, except the step to column - 1,
        // row - 1, whose code 0 counts as no direction.
        struct Case
        {
            uint32_t from, to;
            float cost;
        };
        // To (1, 2) it is 1 for the step and 1 for the turn. To (1, 3) it is 2 + 1, not 2 + 2,
        // since going straight on pays no second turn. To (0, 0) the bare 1.5 remains.
        for (const Case& c : {Case{Cell(1, 1), Cell(1, 2), 2.0f}, Case{Cell(1, 1), Cell(2, 2), 2.5f},
                              Case{Cell(1, 1), Cell(0, 0), 1.5f}, Case{Cell(1, 1), Cell(1, 3), 3.0f}})
        {
            // The last argument is the map's column count, here and in the calls below.
            ASSERT_TRUE(search.Search(environment, c.from, c.to, path, timer, 1.0f, 4));
            EXPECT_FLOAT_EQ(search.GetEndCost(), c.cost) << c.to;
            // Paths are stored end first, so front() is the goal and back() the start.
            EXPECT_EQ(path.front(), c.to);
            EXPECT_EQ(path.back(), c.from);
        }
    }
    {
        // The goal is walled in: the path leads to the explored cell nearest it.
        Map map({".....", "...##", "...#.", "...##"});
        MapSearchEnvironment environment(map.grid, nullptr);
        // A false result still leaves a usable path, so callers cannot take a filled path as proof
        // that the goal was reached.
        EXPECT_FALSE(search.Search(environment, Cell(0, 0), Cell(2, 4), path, timer, 1.0f, 5));
        ASSERT_FALSE(path.empty());
        // (0, 4) is two cells from the goal as well, so this end also depends on how the search
        // settles ties; a new order of expansion may move it.
        EXPECT_EQ(path.front(), Cell(2, 2));
        EXPECT_EQ(path.back(), Cell(0, 0));
    }
    {
        // Two gates on a corridor: the path is cut to the one nearer its end.
        Map map({"#######", "..G.G..", "#######"});
        MapSearchEnvironment environment(map.grid, nullptr);
        EXPECT_TRUE(search.Search(environment, Cell(1, 0), Cell(1, 6), path, timer, 1.0f, 7));
        // The gate's cell is all that remains: neither the start nor the goal is in a cut path,
        // yet the search reports success.
        EXPECT_EQ(path, std::vector<uint32_t>{Cell(1, 4)});
    }
}

// Seeded maps of open, blocked and outright blocked cells with a few heights.
std::vector<std::string> SeededMap(std::mt19937& random, int32_t columns, int32_t rows)
{
    std::vector<std::string> map(static_cast<size_t>(rows), std::string(static_cast<size_t>(columns), '.'));
    // The engine's numbers are fixed by the standard but the distribution's method is not, so
    // another standard library may build other maps from the same seed.
    std::uniform_int_distribution<int32_t> pick(0, 99);
    for (std::string& line : map)
        for (char& c : line)
        {
            const int32_t p = pick(random);
            // About 22% '#', 8% 'X', 3% '1' and 67% open. No gates are drawn, as a gate would cut
            // the path and the checks for its start would fail.
            c = p < 22 ? '#' : p < 30 ? 'X' : p < 33 ? '1' : '.';
        }
    return map;
}

TEST(PathSearchTest, GridSearchAgreesWithPlainSearchesOnSeededMaps)
{
    YD::ITimer timer(&FrozenClock, nullptr);
    // One object serves all rounds, so anything kept from an earlier map of another size would
    // show up as a wrong result.
    GridSearch search;
    std::vector<uint32_t> path;
    std::mt19937 random(7301);
    int32_t reached = 0;
    for (int32_t round = 0; round < 300; ++round)
    {
        const int32_t columns = 8 + static_cast<int32_t>(random() % 40);
        const int32_t rows = 8 + static_cast<int32_t>(random() % 40);
        Map map(SeededMap(random, columns, rows));
        MapSearchEnvironment environment(map.grid, nullptr);
        // Bare distances leave out the cell penalties, so the bounds below compare path lengths
        // alone.
        environment.distanceOnly = true;
        // Neither cell is looked at before it is picked: start and goal may be blocked or the
        // same, and the searches have to agree then too.
        const uint32_t start = Cell(static_cast<int32_t>(random() % rows), static_cast<int32_t>(random() % columns));
        const uint32_t goal = Cell(static_cast<int32_t>(random() % rows), static_cast<int32_t>(random() % columns));
        const bool found = search.Search(environment, start, goal, path, timer, 1.0f, columns);
        const std::set<uint32_t> reachable = Reachable(environment, start);
        ASSERT_EQ(found, reachable.count(goal) != 0) << "round " << round;
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.back(), start);
        // A chain of allowed steps, end first.
        float distance = 0.0f;
        std::vector<uint32_t> next;
        // Runs from the start towards the end, so each step is tested in the direction of travel.
        // The path must not be empty here, or size() - 1 would wrap around; a single cell means no
        // steps.
        for (size_t i = path.size() - 1; i > 0; --i)
        {
            next.clear();
            environment.GetSuccessors(path[i], next);
            ASSERT_NE(std::find(next.begin(), next.end(), path[i - 1]), next.end()) << "round " << round;
            distance += environment.GetCost(path[i], path[i - 1], goal);
        }
        // A partial path has had its steps checked, but there is no optimum to hold it against:
        // Dijkstra would return -1.
        if (!found)
            continue;
        ++reached;
        const float optimum = Dijkstra(environment, start, goal);
        // The small margin absorbs rounding, since both sums are built from floats.
        EXPECT_GE(distance + 1e-4f, optimum) << "round " << round;
        // The search also weighs turns, which this distance leaves out, so it may prefer a longer
        // way with fewer bends. For an optimum of 20 up to 27 is accepted.
        EXPECT_LE(distance, 1.25f * optimum + 2.0f) << "round " << round;
    }
    // Rounds without a route skip the length checks; this keeps the test from passing with hardly
    // any of them made.
    EXPECT_GT(reached, 50);
}

TEST(PathSearchTest, NodeSearchAgreesWithDijkstraOverRegions)
{
    YD::ITimer timer(&FrozenClock, nullptr);
    NodeSearch search;
    std::vector<uint32_t> path;
    std::mt19937 random(7302);
    int32_t routes = 0;
    for (int32_t round = 0; round < 150; ++round)
    {
        const int32_t columns = 24 + static_cast<int32_t>(random() % 60);
        const int32_t rows = 24 + static_cast<int32_t>(random() % 60);
        Map map(SeededMap(random, columns, rows));
        const PathRegionAbstraction* abstraction = map.grid.GetAbstraction();
        ASSERT_NE(abstraction, nullptr);
        std::vector<uint32_t> nodes;
        // A node id holds the sector in the upper 16 bits and the region within it in the lower
        // 16: sector 3, region 1 is 0x30001.
        for (int32_t sector = 0; sector < abstraction->GetSectorCount(); ++sector)
            for (int32_t region = 0; region < abstraction->GetRegionCount(sector); ++region)
                nodes.push_back((static_cast<uint32_t>(sector) << 16) | static_cast<uint32_t>(region));
        // Also keeps the modulo below from dividing by zero when a map yields no region.
        if (nodes.size() < 2)
            continue;
        MapAbstractionSearchEnvironment environment(*abstraction, &map.grid);
        // Alternating covers both settings; the plain searches use the same environment and so
        // follow the same rule.
        environment.strict = (round % 2) == 1;
        const uint32_t start = nodes[random() % nodes.size()];
        const uint32_t goal = nodes[random() % nodes.size()];
        // Success is read from the path: unlike the grid search, this one must leave it empty when
        // the goal cannot be reached.
        search.Search(environment, start, goal, path, &timer, 1.0f);
        const bool connected = Reachable(environment, start).count(goal) != 0;
        ASSERT_EQ(!path.empty(), connected) << "round " << round;
        if (path.empty())
            continue;
        ++routes;
        EXPECT_EQ(path.front(), goal);
        EXPECT_EQ(path.back(), start);
        float cost = 0.0f;
        for (size_t i = path.size() - 1; i > 0; --i)
            cost += environment.GetCost(path[i], path[i - 1], goal);
        EXPECT_LE(cost, 1.2f * Dijkstra(environment, start, goal) + 0.01f) << "round " << round;
    }
    EXPECT_GT(routes, 30);
}

TEST(PathSearchTest, AbstractLevelsUseTheTrueDiagonalAndCorridors)
{
    Map map(PathGridFixture::OpenMap(64, 64));
    const PathRegionAbstraction& abstraction = *map.grid.GetAbstraction();
    MapAbstractionSearchEnvironment regions(abstraction, &map.grid);
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const uint32_t first = 0;
    const int32_t across = abstraction.GetSectorsAcross();
    // Sectors are numbered row by row, so across + 1 is the one diagonally next to sector 0; the
    // shift makes it the id of its region 0.
    const uint32_t diagonal = static_cast<uint32_t>(across + 1) << 16;
    abstraction.GetRegionCell(0, 0, x0, y0);
    abstraction.GetRegionCell(across + 1, 0, x1, y1);
    const float steps = static_cast<float>(std::abs(x1 - x0));
    // Only with equal offsets is the way a pure diagonal; otherwise the expected cost would need a
    // straight part too.
    ASSERT_EQ(std::abs(x1 - x0), std::abs(y1 - y0));
    EXPECT_NEAR(regions.GetCost(first, diagonal, diagonal), 1.4142135f * steps, 1e-3f);

    // The map has to be large enough for an upper level, and the test stops here if it is not,
    // before asking for super regions.
    ASSERT_TRUE(abstraction.HasUpperLevel());
    MapSuperAbstractionSearchEnvironment supers(abstraction, &map.grid);
    const uint32_t superDiagonal = static_cast<uint32_t>(abstraction.GetSuperAcross() + 1) << 16;
    abstraction.GetSuperRegionCell(0, 0, x0, y0);
    abstraction.GetSuperRegionCell(abstraction.GetSuperAcross() + 1, 0, x1, y1);
    // The shorter offset is covered diagonally and the rest straight: offsets of 10 and 7 would
    // give 7 * 1.4142 + 3, about 12.9.
    EXPECT_NEAR(supers.GetCost(0, superDiagonal, superDiagonal),
                1.4142135f * static_cast<float>(std::min(std::abs(x1 - x0), std::abs(y1 - y0))) +
                    static_cast<float>(std::abs(std::abs(x1 - x0) - std::abs(y1 - y0))),
                1e-3f);

    // A corridor of the first super sector keeps the steps from its edge inside it.
    const uint32_t edge = 1u << 16;
    std::vector<uint32_t> next;
    regions.GetSuccessors(edge, next);
    const size_t all = next.size();
    regions.SetCorridor({0u});
    next.clear();
    regions.GetSuccessors(edge, next);
    // Shows that the corridor removed at least one step; the loop below alone would also pass if
    // the corridor had no effect on a list already inside it.
    EXPECT_LT(next.size(), all);
    for (const uint32_t n : next)
        EXPECT_EQ(abstraction.GetSuperSectorIndex(static_cast<int32_t>(n >> 16)), 0);
}
}
