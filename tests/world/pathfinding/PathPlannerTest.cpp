// The path planner step by step and the path-finding service's requests, line tests and free-spot
// tests: open ground in one call, one region refined at once, gates, walls along a line, low
// detail, unreachable goals, and whole requests on seeded room-and-corridor maps checked against
// the best octile path.
#include "tests/support/PathGridFixture.h"
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"
#include "world/pathfinding/PathPlanner.h"
#include "world/pathfinding/PathRegionAbstraction.h"
#include "world/pathfinding/PathRequest.h"
#include "world/pathfinding/SearchEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <queue>
#include <random>

namespace PathPlannerTestLocal
{
using PathGridFixture::GridSpec;

// A clock that stands still: time measured with it comes out as zero, so the number of steps a
// test sees does not depend on how fast the machine runs.
int64_t FrozenClock(void*)
{
    return 0;
}

using Map = PathGridFixture::LoadedGrid;

// Bundles a planner with the timer it uses. The planner is handed the addresses of the grid and of
// the sibling timer, so keep this object where it was built and let the grid outlive it. The timer
// is declared first and is therefore destroyed after the planner.
struct Planner
{
    YD::ITimer timer{&FrozenClock, nullptr};
    PathPlanner planner;
    explicit Planner(const PathGrid& grid, float radius = 0.3f)
    {
        planner.SetGrid(&grid);
        planner.SetTimer(&timer);
        planner.SetTimeLimit(1.0f);
        planner.SetRadius(radius);
    }
    // Steps until a final code; the codes seen on the way.
    std::vector<int32_t> Run(const Math::Vector3f& start, const Math::Vector3f& goal, PathRequest& request,
                             int32_t limit = 500)
    {
        std::vector<int32_t> codes;
        for (int32_t i = 0; i < limit; ++i)
        {
            codes.push_back(planner.Step(start, goal, request));
            // Codes 3 and 4 ask for another step; the rest end the run. When the limit runs out
            // first, the last code is still 3 or 4, so a test that expects a final code fails
            // instead of hanging. The limit must be at least 1, because callers read codes.back().
            if (codes.back() != 3 && codes.back() != 4)
                break;
        }
        return codes;
    }
};

// Takes the row first, like the indices of the map strings, while the abstraction's GetSectorIndex
// takes the column first. The x coordinate follows the column and y the row.
Math::Vector3f At(const PathGrid& grid, int32_t row, int32_t column)
{
    return grid.GetCellPoint(row, column);
}

TEST(PathPlannerTest, StraightLineTest)
{
    // A wall one cell beside the line on one side; a corridor one cell wide. Off the grid counts
    // as blocked, so the lines keep a cell from its edges.
    Map map({"............", "............", "............", "############", "............", "############",
             "............", "......1.....", "............"});
    Planner p(map.grid);
    struct Case
    {
        const char* name;
        Math::Vector3f from, to;
        bool result;
    };
    // The expected answers follow the ring rule written out in SampledStraightLine. Along row 2
    // the wall in row 3 blocks one side and leaves the other open, which is refused. In the
    // corridor of row 4 both sides are blocked and just the cells ahead and behind stay free,
    // which is accepted. The line without length is judged by its one starting cell.
    const Case cases[] = {
        {"open", At(map.grid, 1, 1), At(map.grid, 1, 10), true},
        {"along a wall on one side", At(map.grid, 2, 1), At(map.grid, 2, 10), false},
        {"along a one-cell corridor", At(map.grid, 4, 1), At(map.grid, 4, 10), true},
        {"through a wall", At(map.grid, 1, 1), At(map.grid, 6, 1), false},
        {"up a step of a whole unit", At(map.grid, 7, 1), At(map.grid, 7, 10), false},
        {"no length", At(map.grid, 1, 4), At(map.grid, 1, 4), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.planner.TestStraightLine(c.from, c.to, false, false), c.result) << c.name;
    // A walker wider than a cell may not pass even one blocked cell beside it.
    p.planner.SetRadius(2.0f);
    EXPECT_FALSE(p.planner.TestStraightLine(At(map.grid, 4, 1), At(map.grid, 4, 10), false, false));
    // Its own group's stamps block unless allowed; avoided cells unless ignored.
    p.planner.SetRadius(0.3f);
    const Math::Vector3f from = At(map.grid, 1, 1);
    const Math::Vector3f to = At(map.grid, 1, 10);
    // The order of these steps matters. With the agent group off, type 6 is the walker's own stamp
    // and blocks until it is allowed. Once the group is on, the own type becomes 5 and the 6 no
    // longer counts, so in the last two checks the avoided cell is the one thing left that can
    // refuse the line.
    map.grid.SetCellType(1, 5, 6);
    EXPECT_FALSE(p.planner.TestStraightLine(from, to, false, false));
    EXPECT_TRUE(p.planner.TestStraightLine(from, to, true, false));
    p.planner.SetAgentGroup(true);
    EXPECT_TRUE(p.planner.TestStraightLine(from, to, false, false));
    map.grid.AddAvoidance(1, 3);
    EXPECT_FALSE(p.planner.TestStraightLine(from, to, false, false));
    EXPECT_TRUE(p.planner.TestStraightLine(from, to, false, true));
}

// The straight-line test sample by sample through the grid's cell queries, each cell asked anew.
bool SampledStraightLine(const PathGrid& grid, float radius, bool agentGroup, const Math::Vector3f& from,
                         const Math::Vector3f& to, bool allowOwnType, bool ignoreAvoidance)
{
    const float cellSize = grid.GetCellSize();
    const float length = Math::Vector3f::Distance(from, to);
    // The direction of a step comes from the flat distance, the share of the line it covers from
    // the full one. The two agree for the lines this function is given, whose ends both have z 0.
    const float flat = std::hypot(to.x - from.x, to.y - from.y);
    const float half = cellSize * 0.5f;
    const float stepX = flat > 0.0f ? (to.x - from.x) / flat * half : 0.0f;
    const float stepY = flat > 0.0f ? (to.y - from.y) / flat * half : 0.0f;
    // A line of no length gets a share of 2, so the loop looks at the start, finds t past 1 and
    // stops; this also avoids dividing by zero. Otherwise samples lie half a cell apart: with
    // cells of 0.5 and a length of 2 the share is 0.125, which makes nine samples with both ends
    // included.
    const float dt = length < 1e-6f ? 2.0f : half / length;
    const uint8_t ownType = agentGroup ? 5 : 6;
    // Blocked neighbours are counted by their offset from the sample's cell, not by their place on
    // the grid, and the counts add up over the whole line. A wall that runs beside the line thus
    // fills the same side again and again.
    int32_t hits[3][3] = {};
    bool anyHit = false;
    int32_t previousRow = -1, previousColumn = -1, sample = 0;
    // t is worked out anew from the sample number instead of being summed up, so rounding errors
    // do not pile up along a long line.
    for (float t = 0.0f; t <= 1.0f; t = static_cast<float>(++sample) * dt)
    {
        const Math::Vector3f point(from.x + stepX * static_cast<float>(sample),
                                   from.y + stepY * static_cast<float>(sample), from.z);
        const int32_t row = grid.GetRow(point), column = grid.GetColumn(point);
        // Avoidance is asked of the sample's own cell alone; an avoided cell beside the line does
        // not refuse it.
        if (row < 0 || column < 0 || (!ignoreAvoidance && grid.GetAvoidanceCount(row, column) != 0))
            return false;
        for (int32_t di = -1; di <= 1; ++di)
            for (int32_t dj = -1; dj <= 1; ++dj)
            {
                const uint8_t type = grid.GetCellType(row + di, column + dj);
                // Types below 7 let the line pass, except the walker's own stamp while that is not
                // allowed. With the group off, a 6 is a hit and a 5 is not; with it on, the two
                // change places. From 7 upwards a cell is a hit whatever the flags say.
                if (type < 7 && (type != ownType || allowOwnType))
                    continue;
                // A hit under the line itself ends the test, and so does a hit beside it when the
                // walker's radius exceeds the cell size. For a narrower walker the neighbour is
                // noted and judged after the last sample.
                if (cellSize < radius || (di == 0 && dj == 0))
                    return false;
                ++hits[di + 1][dj + 1];
                anyHit = true;
            }
        // Skipped at the first sample, which has no cell before it. Samples half a cell apart lie
        // in the same cell or in adjacent ones, so the difference is that of a single step.
        if (previousRow >= 0 && grid.GetHeightDifference(previousRow, previousColumn, row, column) > 0.5f)
            return false;
        previousRow = row;
        previousColumn = column;
    }
    if (!anyHit)
        return true;
    // The eight neighbours in a circle, with the first four repeated so that a free run crossing
    // the starting point is counted whole. A wall that fills column 2 leaves (2,1), (2,0), (1,0),
    // (0,0) and (0,1) free; that run reaches four only at the repeated (0,0).
    const int32_t ring[12][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1},
                                 {2, 0}, {1, 0}, {0, 0}, {0, 1}, {0, 2}, {1, 2}};
    int32_t empty = 0;
    for (const auto& at : ring)
    {
        empty = hits[at[0]][at[1]] == 0 ? empty + 1 : 0;
        // Four free neighbours in a row mean one side is open while something else was hit, which
        // is a line along a wall or past a lone obstacle. A corridor one cell wide passes, since
        // its free runs are one cell long.
        if (empty > 3)
            return false;
    }
    return true;
}

TEST(PathPlannerTest, TheStraightLineAnswersAsTheCellQueriesOnSeededGridsUpToTheirEdges)
{
    std::mt19937 random(2024);
    for (const bool heights : {true, false})
    {
        GridSpec spec;
        spec.map = PathGridFixture::OpenMap(24, 18);
        spec.cellSize = 0.5f;
        spec.heights = heights;
        std::vector<uint8_t> cells(24 * 18);
        for (uint8_t& cell : cells)
        {
            const uint32_t roll = random() % 100;
            // About 80 cells in 100 are open; the rest spread over types 5, 6, 7, 8 and 12, on
            // both sides of the limit of 7 and including both group stamps. The types stay below
            // 16, so the 0x10 added next does not change them.
            const uint8_t type = roll < 80 ? 0 : roll < 85 ? 5 : roll < 90 ? 6 : roll < 93 ? 7 : roll < 97 ? 8 : 12;
            cell = static_cast<uint8_t>(type | (random() % 12 == 0 ? 0x10 : 0));
        }
        spec.cells = cells;
        // The loop runs in the pass with heights and leaves rawHeights empty in the other. The
        // generator is not seeded again between the passes, so the second one also gets different
        // cells and lines.
        for (size_t i = 0; heights && i < cells.size(); ++i)
            spec.rawHeights.push_back(static_cast<int16_t>(random() % 12));
        Map map(spec);
        // The ranges begin below zero, so some lines start or end off the grid, where the sampler
        // answers false and the planner has to agree.
        std::uniform_real_distribution<float> x(-1.0f, 10.0f), y(-1.0f, 13.0f);
        for (int32_t i = 0; i < 3000; ++i)
        {
            const Math::Vector3f from(x(random), y(random), 0.0f);
            const Math::Vector3f to = i % 5 == 0 ? from : Math::Vector3f(x(random), y(random), 0.0f);
            // The cells measure 0.5, so a radius of 0.7 brings in the rule for wide walkers and
            // 0.3 does not. The flags follow different divisors of the line number, and a new
            // planner for each line keeps settings from carrying over.
            const float radius = i % 3 == 0 ? 0.7f : 0.3f;
            const bool group = i % 4 == 0, allowOwn = i % 6 == 0, ignoreAvoidance = i % 7 == 0;
            Planner p(map.grid, radius);
            p.planner.SetAgentGroup(group);
            ASSERT_EQ(p.planner.TestStraightLine(from, to, allowOwn, ignoreAvoidance),
                      SampledStraightLine(map.grid, radius, group, from, to, allowOwn, ignoreAvoidance))
                << "line " << i << " heights " << heights;
        }
    }
}

TEST(PathPlannerTest, FirstStepsByCase)
{
    {
        Map map(PathGridFixture::OpenMap(20, 20));
        Planner p(map.grid);
        PathRequest request;
        EXPECT_EQ(p.planner.Step(At(map.grid, 1, 1), At(map.grid, 18, 15), request), 1) << "open ground";
        EXPECT_EQ(request.GetPointCount(), 2);
        EXPECT_TRUE(request.reachedGoal);
    }
    {
        // One region: the first call refines the leg at once (no 4), and the path goes round.
        Map map({"........", "........", "......#.", "......#.", "......#.", "........", "........", "........"});
        Planner p(map.grid);
        PathRequest request;
        // Start and goal lie in the same row on either side of the wall in column 6, so the
        // straight line is out and the path needs at least one point between its ends.
        const std::vector<int32_t> codes = p.Run(At(map.grid, 3, 5), At(map.grid, 3, 7), request);
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.front(), 3);
        EXPECT_EQ(codes.back(), 1);
        EXPECT_TRUE(request.reachedGoal);
        EXPECT_GT(request.GetPointCount(), 2);
    }
    {
        // Unreachable across an outright wall: no route.
        std::vector<std::string> rows = PathGridFixture::OpenMap(40, 20);
        for (std::string& row : rows)
            row[20] = 'X';
        Map map(rows);
        Planner p(map.grid);
        PathRequest request;
        // With a limit of 10, a planner that fails to give up is caught by its last code, 3 or 4,
        // without going through the default 500 steps.
        const std::vector<int32_t> codes = p.Run(At(map.grid, 5, 2), At(map.grid, 5, 37), request, 10);
        ASSERT_LE(codes.size(), 10u);
        EXPECT_TRUE(codes.back() == 5 || codes.back() == 8);
        // A goal on a blocked cell lies in no region.
        PathRequest second;
        EXPECT_EQ(p.Run(At(map.grid, 5, 2), At(map.grid, 5, 20), second).back(), 8);
    }
}

TEST(PathPlannerTest, GateStopsTheLegAndLowDetailSkipsSmoothing)
{
    std::vector<std::string> rows = PathGridFixture::OpenMap(40, 12);
    // The wall fills column 20 except for the gate in row 6, the row of start and goal, so the leg
    // has to meet the gate. The run must then end with code 6 and leave the gate's cell in the
    // request.
    for (size_t r = 0; r < rows.size(); ++r)
        rows[r][20] = r == 6 ? 'G' : 'X';
    Map map(rows);
    Planner p(map.grid);
    PathRequest request;
    const std::vector<int32_t> codes = p.Run(At(map.grid, 6, 2), At(map.grid, 6, 37), request);
    EXPECT_EQ(codes.back(), 6);
    ASSERT_TRUE(request.HasBlockedAt());
    const Math::Vector3f gate = At(map.grid, 6, 20);
    EXPECT_FLOAT_EQ(request.GetBlockedAt().x, gate.x);
    EXPECT_FLOAT_EQ(request.GetBlockedAt().y, gate.y);
    EXPECT_FALSE(request.refining);

    // Low detail: finished as soon as the last leg is in.
    map.grid.SetCellType(6, 20, 0);
    // Both settings have to reach the goal through the cell opened above; the corner index is
    // pinned for low detail alone.
    for (const bool low : {true, false})
    {
        PathRequest walk;
        walk.lowDetail = low;
        const std::vector<int32_t> steps = p.Run(At(map.grid, 1, 2), At(map.grid, 10, 37), walk);
        EXPECT_EQ(steps.back(), 1);
        EXPECT_TRUE(walk.reachedGoal);
        if (low)
        {
            EXPECT_EQ(walk.cornerIndex, 0) << "no corner was cut";
        }
    }
}

TEST(PathPlannerTest, ALongSuperRouteIsPlannedToItsMiddleAndExtendedAtTheTenthStep)
{
    // A long hall of super sectors in one row; one blocked cell keeps the straight line out.
    std::vector<std::string> rows = PathGridFixture::OpenMap(480, 16);
    rows[8][240] = 'X';
    Map map(rows);
    const PathRegionAbstraction& abstraction = *map.grid.GetAbstraction();
    Planner p(map.grid);
    PathRequest request;
    const Math::Vector3f start = At(map.grid, 8, 2);
    const Math::Vector3f goal = At(map.grid, 8, 477);
    ASSERT_EQ(p.planner.Step(start, goal, request), 4);
    ASSERT_GT(request.superRoute.size(), 25u);
    // Taken before the next step, which builds the region route. In a super route of 30 nodes this
    // would be node 15.
    const uint32_t middle = request.superRoute[request.superRoute.size() / 2];
    ASSERT_EQ(p.planner.Step(start, goal, request), 4);
    // Both routes pack an index into the upper 16 bits of a node: a sector in the region route, a
    // super sector in the super route. The sector has to be converted before the two can be
    // compared.
    const auto superSectorOf = [&](uint32_t node) {
        return static_cast<uint32_t>(abstraction.GetSuperSectorIndex(static_cast<int32_t>(node >> 16)));
    };
    EXPECT_EQ(superSectorOf(request.route.back()), middle >> 16) << "the region route ends mid-way";
    // The loop relies on request.steps growing with the calls; were the counter to stand still,
    // the test would not end.
    while (request.steps < 9)
        EXPECT_EQ(p.planner.Step(start, goal, request), 3);
    EXPECT_EQ(p.planner.Step(start, goal, request), 4) << "extended at the tenth step";
    const uint32_t goalSector = static_cast<uint32_t>(abstraction.GetSectorIndex(477, 8));
    EXPECT_EQ(request.route.back() >> 16, goalSector);
    EXPECT_EQ(p.Run(start, goal, request).back(), 1);
    EXPECT_TRUE(request.reachedGoal);
    EXPECT_EQ(request.points.back(), goal);
}

// Rooms joined by doors one or two cells wide, walls of outright blocked cells.
std::vector<std::string> RoomMap(std::mt19937& random, int32_t roomsAcross, int32_t roomsDown, int32_t side)
{
    // One more line than the rooms need closes the last of them: three rooms with a side of 9 give
    // 28 columns, with walls at 0, 9, 18 and 27 and eight open cells between two walls.
    const int32_t columns = roomsAcross * side + 1;
    const int32_t rows = roomsDown * side + 1;
    std::vector<std::string> map(static_cast<size_t>(rows), std::string(static_cast<size_t>(columns), '.'));
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
            if (r % side == 0 || c % side == 0)
                map[static_cast<size_t>(r)][static_cast<size_t>(c)] = 'X';
    for (int32_t ry = 0; ry < roomsDown; ++ry)
        for (int32_t rx = 0; rx < roomsAcross; ++rx)
        {
            const int32_t width = 1 + static_cast<int32_t>(random() % 2);
            // Keeps the door off the crossings of the walls. With a side of 9, a door of width 2
            // starts at 1 to 6 and ends at 7 at the latest, inside the open cells 1 to 8. The side
            // must be at least 4, or the divisor reaches zero at width 2.
            const int32_t at = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(side - 1 - width));
            // A door is cut in about three of four inner walls, and the outer walls stay closed.
            // Some rooms can therefore end up cut off, which gives the whole-request test its
            // unreachable goals.
            if (rx + 1 < roomsAcross && random() % 4 != 0)
                for (int32_t k = 0; k < width; ++k)
                    map[static_cast<size_t>(ry * side + at + k)][static_cast<size_t>((rx + 1) * side)] = '.';
            if (ry + 1 < roomsDown && random() % 4 != 0)
                for (int32_t k = 0; k < width; ++k)
                    map[static_cast<size_t>((ry + 1) * side)][static_cast<size_t>(rx * side + at + k)] = '.';
        }
    return map;
}

// The best path over cell centres with side steps of 1 and diagonals of the square root of 2;
// -1 when there is none.
float OctileOptimum(const PathGrid& grid, int32_t r0, int32_t c0, int32_t r1, int32_t c1)
{
    std::map<std::pair<int32_t, int32_t>, float> best{{{r0, c0}, 0.0f}};
    using Entry = std::pair<float, std::pair<int32_t, int32_t>>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    open.push({0.0f, {r0, c0}});
    while (!open.empty())
    {
        // Copies the entry, because pop destroys the one in the queue.
        const auto [cost, cell] = open.top();
        open.pop();
        // A cell is queued again when a cheaper way to it turns up, and its older entries stay
        // behind. They are recognised here by a cost above the best one known and are dropped.
        if (cost > best[cell])
            continue;
        if (cell == std::make_pair(r1, c1))
            return cost;
        for (int32_t dr = -1; dr <= 1; ++dr)
            for (int32_t dc = -1; dc <= 1; ++dc)
            {
                const int32_t r = cell.first + dr;
                const int32_t c = cell.second + dc;
                if ((dr == 0 && dc == 0) || !grid.CanStep(cell.first, cell.second, r, c))
                    continue;
                // A diagonal counts only if both side steps next to it are open too, so the
                // reference path does not squeeze past the corner of a wall.
                if (dr != 0 && dc != 0 &&
                    (!grid.CanStep(cell.first, cell.second, r, cell.second) || !grid.CanStep(cell.first, cell.second, cell.first, c)))
                    continue;
                const float next = cost + (dr != 0 && dc != 0 ? 1.41421356f : 1.0f);
                const auto found = best.find({r, c});
                if (found == best.end() || next < found->second)
                {
                    best[{r, c}] = next;
                    open.push({next, {r, c}});
                }
            }
    }
    return -1.0f;
}

// The cells under samples half a cell apart from the segment's start are walkable (a line may
// clip the corner of a blocked cell between two samples).
bool CentresOpen(const PathGrid& grid, const Math::Vector3f& a, const Math::Vector3f& b)
{
    const float length = std::hypot(b.x - a.x, b.y - a.y);
    const float half = grid.GetCellSize() * 0.5f;
    // The end of a segment need not be sampled: with half a cell at 0.5 and a length of 1.2, the
    // samples lie at 0, 0.5 and 1.0. In a path the end is checked as the start of the next
    // segment, and the last point is a goal chosen to be walkable.
    for (int32_t i = 0; static_cast<float>(i) * half <= length; ++i)
    {
        const float t = length > 0.0f ? static_cast<float>(i) * half / length : 0.0f;
        const Math::Vector3f point(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z);
        if (!grid.IsWalkable(grid.GetRow(point), grid.GetColumn(point)))
            return false;
    }
    return true;
}

TEST(PathPlannerTest, WholeRequestsOnSeededRoomMaps)
{
    std::mt19937 random(7303);
    int32_t walked = 0;
    for (int32_t round = 0; round < 40; ++round)
    {
        Map map(RoomMap(random, 3 + static_cast<int32_t>(random() % 4), 3 + static_cast<int32_t>(random() % 4), 9));
        Planner p(map.grid);
        const auto randomCell = [&](int32_t& r, int32_t& c) {
            // Draws until a walkable cell comes up; this ends because the rooms' interiors are
            // left open.
            do
            {
                r = static_cast<int32_t>(random() % static_cast<uint32_t>(map.grid.GetRowCount()));
                c = static_cast<int32_t>(random() % static_cast<uint32_t>(map.grid.GetColumnCount()));
            } while (!map.grid.IsWalkable(r, c));
        };
        int32_t r0 = 0, c0 = 0, r1 = 0, c1 = 0;
        randomCell(r0, c0);
        randomCell(r1, c1);
        const float optimum = OctileOptimum(map.grid, r0, c0, r1, c1);
        PathRequest request;
        const std::vector<int32_t> codes = p.Run(At(map.grid, r0, c0), At(map.grid, r1, c1), request);
        // With no path in the reference search, the planner must give up too, within ten codes.
        // Such rounds do not count as walked.
        if (optimum < 0.0f)
        {
            EXPECT_TRUE(codes.back() == 5 || codes.back() == 8) << "round " << round;
            EXPECT_LE(codes.size(), 10u) << "round " << round;
            continue;
        }
        ASSERT_EQ(codes.back(), 1) << "round " << round;
        ASSERT_TRUE(request.reachedGoal) << "round " << round;
        ASSERT_GE(request.GetPointCount(), 2);
        EXPECT_EQ(request.GetPoint(0), At(map.grid, r0, c0));
        EXPECT_EQ(request.points.back(), At(map.grid, r1, c1));
        float length = 0.0f;
        for (int32_t i = 1; i < request.GetPointCount(); ++i)
        {
            // No segment leads through a blocked cell at the walk test's samples. (Its wall
            // rule refuses lines along a wall, which grid steps beside one may be.)
            EXPECT_TRUE(CentresOpen(map.grid, request.GetPoint(i - 1), request.GetPoint(i)))
                << "round " << round << " segment " << i << " " << request.GetPoint(i - 1).x << ","
                << request.GetPoint(i - 1).y << " -> " << request.GetPoint(i).x << "," << request.GetPoint(i).y;
            length += std::hypot(request.GetPoint(i).x - request.GetPoint(i - 1).x,
                                 request.GetPoint(i).y - request.GetPoint(i - 1).y);
        }
        // The optimum is counted in cells and the path in world units, hence the cell size. The
        // path may be half as long again as the optimum: 20 cells of size 1 allow 30, plus a
        // little for rounding.
        EXPECT_LE(length, 1.5f * optimum * map.grid.GetCellSize() + 1e-3f) << "round " << round;
        ++walked;
    }
    // Keeps the test from passing on unreachable pairs alone: at least 11 of the 40 rounds must
    // have gone through the path checks.
    EXPECT_GT(walked, 10);
}

TEST(PathPlannerTest, RequestPointOperations)
{
    PathRequest request;
    const Math::Vector3f a(1, 0, 0), b(2, 0, 0), c(3, 0, 0);
    request.AppendPoint(a);
    // An index past the end appends, so c lands at 1 and b then pushes it to 2. Reading past the
    // end gives the zero vector, setting the last point at index 1 drops what followed it, and
    // removing more points than there are empties the list.
    request.InsertPoint(c, 5);
    request.InsertPoint(b, 1);
    EXPECT_EQ(request.points, (std::vector<Math::Vector3f>{a, b, c}));
    EXPECT_EQ(request.GetPoint(7), Math::Vector3f(0, 0, 0));
    request.SetLastPoint(c, 1);
    EXPECT_EQ(request.points, (std::vector<Math::Vector3f>{a, c}));
    request.RemovePoints(0, 9);
    EXPECT_TRUE(request.points.empty());
    request.GetState()->agentValueA = 4;
    request.GetState()->radius = 1.0f;
    request.AppendPoint(a);
    request.Reset();
    EXPECT_EQ(request.GetState()->agentValueA, -1);
    EXPECT_EQ(request.GetState()->radius, 0.0f);
    EXPECT_TRUE(request.points.empty());
    request.GetBlockedAt() = b;
    // Release takes the state away, whereas Reset above puts its defaults back. Afterwards the
    // state is null and the question about a blocked point must still answer.
    request.Release();
    EXPECT_EQ(request.GetState(), nullptr);
    EXPECT_FALSE(request.HasBlockedAt());
}

TEST(PathPlannerTest, ServiceRequestsAndFreeSpots)
{
    PathfindingSystem& paths = *PathfindingSystem::GetInstance();
    paths.SetClock(&FrozenClock, nullptr);
    const ObjectId first = 7301;
    const ObjectId second = 7302;
    PathGridFixture::AreaGrid open(first, PathGridFixture::OpenGrid({0, 0, 0}, 1.0f, 12, 12));
    GridSpec walled;
    walled.map = {"......", "..##..", "..##..", "......"};
    PathGridFixture::AreaGrid small(second, walled);

    PathRequest request;
    const PathLocation start{{1.5f, 1.5f, 0.0f}, {0, 1, 0}, first};
    EXPECT_EQ(paths.RequestPath(start, {9.5f, 9.5f, 0.0f}, InvalidObjectId, nullptr, 0.003f), 8);
    request.Release();
    EXPECT_EQ(paths.RequestPath(start, {9.5f, 9.5f, 0.0f}, InvalidObjectId, &request, 0.003f), 8)
        << "a request without state";
    PathRequest fresh;
    // The 9 is a marker: it has to be gone after the call, which shows that even a request
    // answered by a straight line starts from a reset state.
    fresh.GetState()->agentValueA = 9;
    EXPECT_EQ(paths.RequestPath(start, {9.5f, 9.5f, 0.0f}, InvalidObjectId, &fresh, 0.003f), 1);
    EXPECT_EQ(fresh.GetState()->agentValueA, -1) << "straight: the request is reset";
    EXPECT_EQ(paths.RequestPath({{1.5f, 1.5f, 0.0f}, {0, 1, 0}, 7399}, {2, 2, 0}, InvalidObjectId, &fresh, 0.003f), 8)
        << "an area without a grid";

    // Two areas keep their own grids; removing one leaves the other.
    EXPECT_TRUE(paths.TestStraightLineInArea(first, {0.5f, 1.5f, 0}, {11.5f, 1.5f, 0}, false, false));
    EXPECT_FALSE(paths.TestStraightLineInArea(second, {0.5f, 1.5f, 0}, {5.5f, 1.5f, 0}, false, false));
    // Takes the second grid out for the next checks. The Replace below puts it back, and the tests
    // for free spots and triangles depend on that.
    paths.RemoveAreaGrid(second);
    EXPECT_TRUE(paths.TestStraightLineInArea(first, {0.5f, 1.5f, 0}, {11.5f, 1.5f, 0}, false, false));
    EXPECT_EQ(paths.CanReach(first, {1.5f, 1.5f, 0}), 0) << "sector 0, region 0";
    EXPECT_EQ(paths.CanReach(second, {1.5f, 1.5f, 0}), PathfindingSystem::OpenRegion);
    small.Replace(walled);

    struct Case
    {
        const char* name;
        Math::Vector3f point;
        float radius;
        bool free;
    };
    // In the third case the wall begins at x 2, 1.5 away from the point and so within the radius
    // of 2. The last case pins that a coordinate that is not a number counts as free, while an
    // area without a grid, checked after the loop, does not.
    const Case cases[] = {
        {"radius 0 in a blocked cell off its centre", {2.2f, 1.5f, 0}, 0.0f, false},
        {"radius 0 a cell and more away", {0.5f, 3.5f, 0}, 0.0f, true},
        {"a radius reaching the wall", {0.5f, 1.5f, 0}, 2.0f, false},
        {"not a number", {NAN, 0, 0}, 1.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paths.IsAreaFree(second, c.point, c.radius, false, false), c.free) << c.name;
    EXPECT_FALSE(paths.IsAreaFree(7399, {1, 1, 0}, 1.0f, false, false));

    // Only a clockwise triangle rejects the blocked cells inside it.
    const Math::Vector3f p1(1.0f, 0.5f, 0), p2(2.0f, 4.0f, 0), p3(5.0f, 0.5f, 0);
    EXPECT_FALSE(paths.IsTriangleClear(second, p1, p2, p3));
    EXPECT_TRUE(paths.IsTriangleClear(second, p1, p3, p2));
}
}
