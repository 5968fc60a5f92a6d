/*
 * Turns a start and a goal into a list of points, one piece of work per Step call, with the
 * progress kept in the PathRequest. Step first tries a straight line; failing that, PlanAbstract
 * searches super regions and then regions, and RefineLeg turns the region route into grid cells
 * leg by leg. Each leg is thinned as it is added, and later steps straighten windows and cut
 * corners. The request's indices mark how far each stage has come, so code that adds or removes
 * points must shift them too. Working and RouteFound mean that another Step is needed.
 */
#include "world/pathfinding/PathPlanner.h"

#include "world/areas/PathGrid.h"
#include "world/pathfinding/PathRegionAbstraction.h"
#include "world/pathfinding/PathRequest.h"
#include "world/pathfinding/SearchEnvironment.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float PlannerLineTolerance = 0.25f;
// How far a corner is cut back along its sides, and how far short of a corner the two eased
// points stand.
constexpr float PlannerCornerReach = 1.5f;
constexpr float PlannerCornerInset = 0.5f;
// Compared with the angle between the way back and the way on: under 60 degrees the route nearly
// doubles back, while going straight on measures 180.
constexpr float PlannerSharpTurnDegrees = 60.0f;

float PlannerFlatDistance(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}
// Length of the shortest walk in straight and diagonal steps. For dx 3 and dy 1 that is two
// straight steps and one diagonal, about 3.414.
float PlannerOctile(const Math::Vector3f& a, const Math::Vector3f& b)
{
    const float dx = std::fabs(b.x - a.x);
    const float dy = std::fabs(b.y - a.y);
    return std::fabs(dx - dy) + 1.41421356f * std::min(dx, dy);
}
float PlannerPolyline(const PathRequest& request, int32_t a, int32_t e)
{
    float length = 0.0f;
    for (int32_t i = a + 1; i <= e; ++i)
        length += PlannerFlatDistance(request.GetPoint(i - 1), request.GetPoint(i));
    return length;
}
// Each half must fit in 16 bits. High 3 and low 2 give 0x00030002, which PlannerHigh and
// PlannerLow split again.
uint32_t PlannerNode(int32_t high, int32_t low)
{
    return (static_cast<uint32_t>(high) << 16) | (static_cast<uint32_t>(low) & 0xFFFFu);
}
int32_t PlannerHigh(uint32_t node)
{
    return static_cast<int32_t>(node >> 16);
}
int32_t PlannerLow(uint32_t node)
{
    return static_cast<int32_t>(node & 0xFFFFu);
}
}

// Grid cell ids carry the column in the high half and the row in the low half; region ids use the
// same packing for sector and region.
Math::Vector3f PathPlanner::CellPoint(uint32_t node) const
{
    return m_grid->GetCellPoint(PlannerLow(node), PlannerHigh(node));
}

// --- the straight line ------------------------------------------------------------------------------

bool PathPlanner::TestStraightLine(const Math::Vector3f& from, const Math::Vector3f& to, bool allowOwnType,
                                   bool ignoreAvoidance) const
{
    if (!m_grid || !m_grid->IsPresent())
        return false;
    const float cellSize = m_grid->GetCellSize();
    // A walker wider than a cell accepts no stopping cell in the 3 by 3 block around its line. A
    // narrower one needs its own cells free and has the sides judged together at the end.
    const bool wide = cellSize < m_radius;
    const float length = Math::Vector3f::Distance(from, to);
    if (!std::isfinite(length))
        return false;
    const float flat = PlannerFlatDistance(from, to);
    // Samples stand half a cell apart so that the walk does not jump over a row or column. On
    // level ground with cell size 1 and length 4, dt is 0.125 and samples 0 to 8 are tested.
    const float half = cellSize * 0.5f;
    const float stepX = flat > 0.0f ? (to.x - from.x) / flat * half : 0.0f;
    const float stepY = flat > 0.0f ? (to.y - from.y) / flat * half : 0.0f;
    // A line of no length tests its one cell: the sample step would divide by zero.
    const float dt = length < 1e-6f ? 2.0f : half / length;
    // Of types 5 and 6 only one stops a given walker, and allowOwnType lifts even that. Types from
    // 7 up stop everyone.
    const uint8_t ownType = m_agentGroup ? 5 : 6;

    const PathGrid& grid = *m_grid;
    const int32_t width = grid.GetColumnCount();
    const int32_t height = grid.GetRowCount();
    // Whether a cell type stops this walker; outside the grid every cell reads as type 9.
    uint32_t stopsType[16];
    for (uint32_t type = 0; type < 16; ++type)
        stopsType[type] = type >= 7 || (type == ownType && !allowOwnType) ? 1u : 0u;
    const auto stops = [&stopsType](uint8_t cell) { return stopsType[cell & 0x0F]; };
    // Bit 3 * (di + 1) + (dj + 1) set: some sample had a stopping cell at that place beside it.
    uint32_t hits = 0;
    // The walker's own cell has di and dj 0, which gives bit 3 * 1 + 1 = 4.
    constexpr uint32_t CentreBit = 1u << 4;
    int32_t previousRow = -1;
    int32_t previousColumn = -1;
    const uint8_t* previousHeights = nullptr;
    const float originX = grid.GetOrigin().x;
    const float originY = grid.GetOrigin().y;
    const float offset = grid.GetOffset();
    // The samples are placed and their cells found a block at a time, arithmetic that compiles to
    // vector code; then each cell is tested once, however many samples fall in it.
    constexpr int32_t Block = 32;
    // The rows around the cell, kept while the walk stays in one row.
    int32_t rowsOf = -1;
    const uint8_t* rows[3] = {};
    const uint8_t* heights = nullptr;
    int32_t blockRows[Block];
    int32_t blockColumns[Block];
    bool lastBlock = false;
    for (int32_t first = 0; !lastBlock; first += Block)
    {
        int32_t count = 0;
        while (count < Block)
        {
            const int32_t sample = first + count;
            const float t = sample == 0 ? 0.0f : static_cast<float>(sample) * dt;
            if (!(t <= 1.0f))
            {
                lastBlock = true;
                break;
            }
            ++count;
        }
        // The whole block is computed even when the line ends inside it; the loop below reads only
        // the first count entries.
        for (int32_t k = 0; k < Block; ++k)
        {
            const float sample = static_cast<float>(first + k);
            blockRows[k] = PathGrid::CellIndexAt(from.y + stepY * sample, originY, offset, cellSize);
            blockColumns[k] = PathGrid::CellIndexAt(from.x + stepX * sample, originX, offset, cellSize);
        }
        for (int32_t k = 0; k < count; ++k)
        {
            const int32_t row = blockRows[k];
            const int32_t column = blockColumns[k];
            if (row < 0 || column < 0)
                return false;
            // Several samples fall in each cell; a cell tested once answers the same again.
            if (row == previousRow && column == previousColumn)
                continue;
            if (row != rowsOf)
            {
                rowsOf = row;
                rows[0] = grid.GetRowCells(row - 1);
                rows[1] = grid.GetRowCells(row);
                rows[2] = grid.GetRowCells(row + 1);
                heights = grid.GetRowHeights(row);
            }
            if (!rows[1] || column >= width)
                return false;
            // The low four bits of a cell are its type and bits 4 and 5 a separate mark. A cell
            // 0x23 is type 3 with mark 2, and ends the test here unless avoidance is ignored.
            if (!ignoreAvoidance && ((rows[1][column] >> 4) & 0x03) != 0)
                return false;
            uint32_t stopping = 0;
            // Away from the rim all nine cells exist and need no bounds checks. On the rim each
            // neighbour is checked, and a missing one reads as 9, which stops.
            if (row > 0 && row + 1 < height && column > 0 && column + 1 < width)
            {
                for (int32_t di = 0; di < 3; ++di)
                {
                    const uint8_t* cells = rows[di] + column - 1;
                    stopping |= (stops(cells[0]) | stops(cells[1]) << 1 | stops(cells[2]) << 2) << (3 * di);
                }
            }
            else
            {
                for (int32_t di = 0; di < 3; ++di)
                    for (int32_t dj = 0; dj < 3; ++dj)
                    {
                        const int32_t c = column + dj - 1;
                        const uint8_t cell = rows[di] && c >= 0 && c < width ? rows[di][c] : uint8_t{9};
                        stopping |= stops(cell) << (3 * di + dj);
                    }
            }
            if (stopping != 0)
            {
                if (wide || (stopping & CentreBit) != 0)
                    return false;
                // Hits are merged over the whole line, so the ring test below sees every side
                // position that was blocked at some sample.
                hits |= stopping;
            }
            // Heights are compared between successive different cells, so a climb may be long but
            // no single change may exceed 0.5. The first cell has no predecessor and skips the
            // test.
            if (previousRow >= 0 &&
                PathGrid::HeightDifferenceOf(previousHeights, previousColumn, heights, column) > 0.5f)
                return false;
            previousRow = row;
            previousColumn = column;
            previousHeights = heights;
        }
    }
    if (hits == 0)
        return true;
    // A blocked cell beside the line is passed by a narrow walker, a wall along it is not: more
    // than three neighbouring ring positions without a hit means the blocked side is long.
    static constexpr int32_t Ring[12] = {0, 1, 2, 5, 8, 7, 6, 3, 0, 1, 2, 5};
    // The ring goes once round the centre and then repeats its first four positions, so that a run
    // of empties across the join, such as 6, 3, 0, 1, is still counted.
    int32_t empty = 0;
    for (const int32_t position : Ring)
    {
        if ((hits >> position & 1u) == 0)
        {
            if (++empty > 3)
                return false;
        }
        else
            empty = 0;
    }
    return true;
}

// --- the step ----------------------------------------------------------------------------------

int32_t PathPlanner::Step(const Math::Vector3f& start, const Math::Vector3f& goal, PathRequest& request)
{
    ++request.steps;
    // CutCorners starts after followIndex, so keeping that index at or beyond progress leaves the
    // points up to progress out of corner cutting.
    request.followIndex = std::max(request.followIndex, request.progress);
    // A complete path is smoothed to its end whether or not the walker moves on: smoothing held
    // behind a walker that waits for the finished path would never finish.
    if (request.complete)
        request.followIndex = std::max(request.followIndex, std::min(request.cornerIndex, request.windowStart));
    int32_t n = request.GetPointCount();
    // Low detail has no smoothing to wait for, so it finishes as soon as the path is complete.
    // Otherwise both indices must stand on the last point: with 12 points, at 11 or beyond.
    if (request.complete && (request.lowDetail || (request.windowStart >= n - 1 && request.cornerIndex >= n - 1)))
        return Finished;

    if (!request.refining)
    {
        // The direct line is tried again on each step until refining is set, and a success
        // replaces whatever was planned so far with two points.
        if (TestStraightLine(start, goal, false, false))
        {
            request.Reset();
            request.AppendPoint(start);
            request.AppendPoint(goal);
            request.reachedGoal = true;
            return Finished;
        }
        request.followIndex = 0;
        // SameRegion carries on to the first leg within this step. After a super region search
        // refining is still unset, so the next step comes back here and plans regions with
        // superRoute filled.
        const int32_t code = PlanAbstract(start, goal, request);
        if (code != SameRegion)
            return code;
    }

    // The step count is matched exactly, so the rest of a long route is planned on one particular
    // step and not on each step after it.
    if (request.steps == ExtensionStep && request.superRoute.size() > LongSuperRoute && !request.route.empty())
        return ExtendRoute(request);

    n = request.GetPointCount();
    // With at most one point left from followIndex on, new points matter more than smoothing, so a
    // leg is added whatever the parity of the step.
    if (!request.complete && n - request.followIndex <= 1)
        return RefineLeg(request);
    // The unsmoothed part begins within two points of followIndex, so it is simplified before
    // another leg is considered.
    if (!request.lowDetail && request.windowStart - request.followIndex <= 2 && request.windowStart < n - 1)
        return SimplifyWindow(request);
    // Odd steps may smooth and even steps add legs, so neither holds up the other. A complete path
    // has no legs left and smooths on every step.
    if ((request.steps % 2) == 1 || request.complete)
    {
        if (!request.lowDetail)
        {
            if (request.cornerIndex - request.followIndex <= 5 && request.cornerIndex != request.windowStart)
                return CutCorners(request);
            if (WindowNeedsStraightening(request))
                return StraightenWindow(request);
        }
        if (request.complete)
            return Working;
    }
    return RefineLeg(request);
}

// --- abstract planning ----------------------------------------------------------------------------

int32_t PathPlanner::PlanAbstract(const Math::Vector3f& start, const Math::Vector3f& goal, PathRequest& request)
{
    if (!m_grid || !m_grid->GetAbstraction())
        return NoWay;
    // The overrides below change the abstraction for the length of one search, which is why const
    // is cast away. Each search must be followed by its restore call, or later searches would see
    // this request's cells.
    PathRegionAbstraction& abstraction = const_cast<PathRegionAbstraction&>(*m_grid->GetAbstraction());
    const int32_t startRow = m_grid->GetRow(start);
    const int32_t startColumn = m_grid->GetColumn(start);
    const int32_t goalRow = m_grid->GetRow(goal);
    const int32_t goalColumn = m_grid->GetColumn(goal);
    // A cell blocked outright belongs to no region, even in a sector whose one region the
    // abstraction answers for every cell.
    if (!m_grid->IsOnGrid(startRow, startColumn) || !m_grid->IsOnGrid(goalRow, goalColumn))
        return NoRegion;
    const int32_t startSector = abstraction.GetSectorIndex(startColumn, startRow);
    const int32_t goalSector = abstraction.GetSectorIndex(goalColumn, goalRow);
    const int32_t startRegion = abstraction.FindRegion(startColumn, startRow);
    const int32_t goalRegion = abstraction.FindRegion(goalColumn, goalRow);
    if (startRegion < 0 || goalRegion < 0)
        return NoRegion;
    request.start = start;
    request.goal = goal;
    if (startSector == goalSector && startRegion == goalRegion)
    {
        // An empty route with refining set tells RefineLeg to make one single leg from start to
        // goal.
        request.segment = 0;
        request.route.clear();
        request.refining = true;
        return SameRegion;
    }

    const int32_t startSuper = abstraction.GetSuperSectorIndex(startSector);
    const int32_t goalSuper = abstraction.GetSuperSectorIndex(goalSector);
    const int32_t startSuperRegion = abstraction.GetSuperRegion(startSector, startRegion);
    const int32_t goalSuperRegion = abstraction.GetSuperRegion(goalSector, goalRegion);
    // A super region id that fails this test cannot serve as a search node, so such a request goes
    // straight to the region search.
    const auto knownSuper = [](int32_t id) { return id >= 0 && id != PathRegionAbstraction::NoSuperRegion; };
    // The empty superRoute separates the first visit from the second: once it is filled, this
    // block is skipped and the region search runs.
    if (abstraction.HasUpperLevel() && request.superRoute.empty() && knownSuper(startSuperRegion) &&
        knownSuper(goalSuperRegion) && (startSuper != goalSuper || startSuperRegion != goalSuperRegion))
    {
        abstraction.OverrideSuperRegionCell(startSuper, startSuperRegion, startColumn, startRow);
        abstraction.OverrideSuperRegionCell(goalSuper, goalSuperRegion, goalColumn, goalRow);
        Pathfinding::MapSuperAbstractionSearchEnvironment environment(abstraction, m_grid);
        // The result is kept goal first, as Search writes it. The choice of the middle node and
        // the corridor in ExtendRoute both depend on that order.
        m_nodeSearch.Search(environment, PlannerNode(startSuper, startSuperRegion),
                            PlannerNode(goalSuper, goalSuperRegion), request.superRoute, &Timer(), m_timeLimit);
        abstraction.RestoreSuperRegionCells();
        return request.superRoute.empty() ? NoWay : RouteFound;
    }

    Pathfinding::MapAbstractionSearchEnvironment environment(abstraction, m_grid);
    environment.strict = request.wideAgent;
    if (request.superRoute.size() > CorridorSuperRoute)
        environment.SetCorridor(request.superRoute);
    uint32_t target = PlannerNode(goalSector, goalRegion);
    if (request.superRoute.size() <= LongSuperRoute)
    {
        abstraction.OverrideRegionCell(startSector, startRegion, startColumn, startRow);
        abstraction.OverrideRegionCell(goalSector, goalRegion, goalColumn, goalRow);
    }
    else
    {
        // A long route is planned to the middle of the corridor first and extended later.
        const uint32_t middle = request.superRoute[request.superRoute.size() / 2];
        // The middle is counted from the goal end: of 10 nodes index 5 is taken, with five nodes
        // nearer the goal and four nearer the start.
        const PathRegionAbstraction::Node found =
            abstraction.FindRegionInSuperSector(PlannerHigh(middle), PlannerLow(middle));
        if (found.sector < 0 || found.region < 0)
            return NoWay;
        target = PlannerNode(found.sector, found.region);
    }
    m_nodeSearch.Search(environment, PlannerNode(startSector, startRegion), target, request.route, &Timer(),
                        m_timeLimit);
    abstraction.RestoreRegionCells();
    // Start first from here on, so that segment can count upwards and ExtendRoute can append at
    // the back.
    std::reverse(request.route.begin(), request.route.end());
    if (request.route.empty())
    {
        request.refining = false;
        return NoWay;
    }
    request.segment = 0;
    request.refining = true;
    return RouteFound;
}

int32_t PathPlanner::ExtendRoute(PathRequest& request)
{
    PathRegionAbstraction& abstraction = const_cast<PathRegionAbstraction&>(*m_grid->GetAbstraction());
    const int32_t goalRow = m_grid->GetRow(request.goal);
    const int32_t goalColumn = m_grid->GetColumn(request.goal);
    const int32_t goalRegion =
        m_grid->IsInside(goalRow, goalColumn) ? abstraction.FindRegion(goalColumn, goalRow) : -1;
    if (goalRegion < 0)
        return NoRegion;
    const int32_t goalSector = abstraction.GetSectorIndex(goalColumn, goalRow);
    const uint32_t last = request.route.back();
    const int32_t lastSuper = abstraction.GetSuperSectorIndex(PlannerHigh(last));
    const int32_t lastSuperRegion = abstraction.GetSuperRegion(PlannerHigh(last), PlannerLow(last));
    const uint32_t lastSuperNode = PlannerNode(lastSuper, lastSuperRegion);
    std::vector<uint32_t> corridor;
    // Copying starts at the goal end and stops at the super region where the present route ends,
    // so the corridor covers just the stretch still to be planned.
    for (const uint32_t node : request.superRoute)
    {
        corridor.push_back(node);
        if (node == lastSuperNode)
            break;
    }
    Pathfinding::MapAbstractionSearchEnvironment environment(abstraction, m_grid);
    environment.SetCorridor(corridor);
    abstraction.OverrideRegionCell(goalSector, goalRegion, goalColumn, goalRow);
    m_nodeSearch.Search(environment, last, PlannerNode(goalSector, goalRegion), m_nodes, &Timer(), m_timeLimit);
    abstraction.RestoreRegionCells();
    // The search result is goal first and is read backwards to continue the route. Its first node
    // is the route's present end, which the comparison keeps from being added twice.
    for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it)
        if (*it != request.route.back())
            request.route.push_back(*it);
    return RouteFound;
}

// --- legs ------------------------------------------------------------------------------------------

int32_t PathPlanner::RefineLeg(PathRequest& request)
{
    if (!request.refining)
        return NoWay;
    const int32_t lastIndex = static_cast<int32_t>(request.route.size()) - 1;
    // An empty route gives lastIndex -1, which segment 0 does not match, so a request within one
    // region still gets its leg.
    if (request.segment == lastIndex)
    {
        request.complete = true;
        return Working;
    }
    const PathRegionAbstraction* abstraction = m_grid ? m_grid->GetAbstraction() : nullptr;
    if (!m_grid || !abstraction)
    {
        request.refining = false;
        return NoWay;
    }
    int32_t fromRow = -1;
    int32_t fromColumn = -1;
    if (request.route.empty() || request.segment == 0)
    {
        fromRow = m_grid->GetRow(request.start);
        fromColumn = m_grid->GetColumn(request.start);
    }
    else
    {
        // Later legs start at the cell where the previous one was cut off, which need not be the
        // region cell it was aimed at.
        fromRow = PlannerLow(request.lastNode);
        fromColumn = PlannerHigh(request.lastNode);
    }
    int32_t toRow = -1;
    int32_t toColumn = -1;
    bool lastLeg = request.route.empty();
    while (!lastLeg)
    {
        // Regions whose cell is not walkable are passed over, so one leg may span several of them.
        // Reaching the last index ends the loop, and the leg then aims at the goal's own cell
        // instead of a region cell.
        ++request.segment;
        if (request.segment >= lastIndex)
        {
            request.segment = lastIndex;
            lastLeg = true;
            break;
        }
        const uint32_t node = request.route[static_cast<size_t>(request.segment)];
        int32_t x = -1;
        int32_t y = -1;
        abstraction->GetRegionCell(PlannerHigh(node), PlannerLow(node), x, y);
        if (m_grid->IsWalkable(y, x))
        {
            toRow = y;
            toColumn = x;
            break;
        }
    }
    if (lastLeg)
    {
        toRow = m_grid->GetRow(request.goal);
        toColumn = m_grid->GetColumn(request.goal);
    }
    if (fromRow < 0 || fromColumn < 0 || toRow < 0 || toColumn < 0 || !m_grid->IsInside(fromRow, fromColumn) ||
        !m_grid->IsInside(toRow, toColumn))
    {
        request.refining = false;
        return NoWay;
    }

    Pathfinding::MapSearchEnvironment environment(*m_grid, this);
    // After a missed target the next leg is searched by distance only, and crowd avoidance is
    // switched off with it even for a wide agent.
    environment.distanceOnly = request.failures > 0;
    environment.avoidCrowd = !environment.distanceOnly && request.wideAgent;
    const uint32_t legStart = PathGrid::NodeId(fromRow, fromColumn);
    const uint32_t target = PathGrid::NodeId(toRow, toColumn);
    const bool reached = m_gridSearch.Search(environment, legStart, target, m_nodes, Timer(), m_timeLimit,
                                             m_grid->GetColumnCount());
    // Only an empty result is a failure here. A search that missed its target but returned nodes
    // goes on, and its cells are used like those of a full leg.
    if (m_nodes.empty())
    {
        request.refining = false;
        return NoWay;
    }

    // A leg that turns on at its target leaves its last cells to the next leg, so that the turn is
    // made across the corner rather than through the region's representative.
    size_t trim = 0;
    if (!lastLeg && !request.lowDetail && reached)
    {
        // The index plus one is valid because this is not the last leg, so segment is below
        // lastIndex.
        const uint32_t nextNode = request.route[static_cast<size_t>(request.segment) + 1];
        int32_t nx = -1;
        int32_t ny = -1;
        abstraction->GetRegionCell(PlannerHigh(nextNode), PlannerLow(nextNode), nx, ny);
        const float ax = static_cast<float>(fromColumn - toColumn);
        const float ay = static_cast<float>(fromRow - toRow);
        const float bx = static_cast<float>(nx - toColumn);
        const float by = static_cast<float>(ny - toRow);
        const float la = std::hypot(ax, ay);
        const float lb = std::hypot(bx, by);
        // Both vectors point away from the target: going straight on gives -1, a right angle 0 and
        // turning back 1. A side of no length counts as turning back, so nothing is trimmed.
        const float cosine = la > 0.0f && lb > 0.0f ? (ax * bx + ay * by) / (la * lb) : 1.0f;
        const bool sharp = cosine > std::cos(PlannerSharpTurnDegrees * 3.14159265f / 180.0f);
        if (!sharp)
        {
            const int32_t sector = abstraction->GetSectorIndex(toColumn, toRow);
            size_t inSector = 0;
            // Nodes run from the target backwards, so this counts the cells of the leg's end that
            // lie in the target's sector. Trimming therefore stays within that sector.
            for (size_t i = 1; i < m_nodes.size(); ++i)
            {
                if (abstraction->GetSectorIndex(PlannerHigh(m_nodes[i]), PlannerLow(m_nodes[i])) != sector)
                    break;
                ++inSector;
            }
            // With 8 such cells a right-angled turn gives up 4, and a route going nearly straight
            // on gives up only 2.
            trim = inSector / 2;
            if (cosine < 0.0f)
                trim /= 2;
        }
    }
    if (request.state)
        request.state->expansions += m_gridSearch.GetExpansions();

    // The front node is the far end of the leg. If it is a gate, none of this leg's points are
    // added and the place is reported in the request.
    if (environment.IsGate(m_nodes.front()))
    {
        request.refining = false;
        request.GetBlockedAt() = CellPoint(m_nodes.front());
        return Gate;
    }

    // At least one node remains, so the lookup is valid. The node at trim is where the next leg
    // will start.
    trim = std::min(trim, m_nodes.size() - 1);
    request.lastNode = m_nodes[trim];
    const bool firstLeg = request.points.empty();
    // A negative measuredLength means unknown, and adding to it would turn it into a false length.
    const auto append = [&request](const Math::Vector3f& point) {
        if (!request.points.empty() && request.measuredLength >= 0.0f)
            request.measuredLength += PlannerFlatDistance(request.points.back(), point);
        request.AppendPoint(point);
    };
    if (firstLeg)
    {
        request.AppendPoint(request.start);
        // The exact start stands in for the first cell, and the node at trim is left out. With 6
        // nodes and no trim, nodes 4, 3, 2 and 1 are added.
        for (size_t i = m_nodes.size() - 1; i-- > trim + 1;)
            request.AppendPoint(CellPoint(m_nodes[i]));
        SimplifyRange(request, 0, request.GetPointCount() - 1);
        request.windowStart = request.windowEnd = request.GetPointCount() - 1;
        request.measuredLength = 0.0f;
    }
    else
    {
        const int32_t from = request.GetPointCount() - 1;
        // Here the leg's first cell is included, because the previous leg left out that very node.
        // The range starts at the old last point, so the joint is simplified too.
        for (size_t i = m_nodes.size(); i-- > trim + 1;)
            append(CellPoint(m_nodes[i]));
        SimplifyRange(request, from, request.GetPointCount() - 1);
    }

    if (reached || lastLeg)
    {
        request.failures = 0;
        if (request.route.empty() || lastLeg)
        {
            // The exact goal is added only when the search arrived. Otherwise the path is complete
            // but ends at the last cell found, with reachedGoal false.
            if (reached)
                append(request.goal);
            request.reachedGoal = reached;
            request.complete = true;
        }
        return Working;
    }
    // One miss is tolerated and changes the next search to distance only; a second in a row closes
    // the path with what it has. An arrival sets the count back to zero.
    if (++request.failures >= 2)
        request.complete = true;
    return Working;
}

// --- smoothing ---------------------------------------------------------------------------------

int32_t PathPlanner::Straighten(PathRequest& request, int32_t a, int32_t b)
{
    // Returns how many points the range lost, which is negative when more were inserted than
    // removed. Callers subtract it from their indices, which works for either sign.
    const int32_t k = b - a;
    if (k < 2)
        return 0;
    if (!TestStraightLine(request.GetPoint(a), request.GetPoint(b), false, false))
    {
        // A blocked span is split and each half tried alone. For 0 to 5 the middle is 3; if the
        // first half loses 2 points, the second half is found at 1 to 3.
        const int32_t middle = b - k / 2;
        const int32_t first = Straighten(request, a, middle);
        return first + Straighten(request, middle - first, b - first);
    }
    request.RemovePoints(a + 1, k - 1);
    const Math::Vector3f from = request.GetPoint(a);
    const Math::Vector3f to = request.GetPoint(a + 1);
    const float distance = PlannerFlatDistance(from, to);
    int32_t added = 0;
    if (distance > 2.0f * m_spacing)
    {
        // A long straight span keeps points at `spacing`, so that walkers meeting on it have
        // somewhere to step aside to.
        const int32_t m = static_cast<int32_t>(std::floor(distance / m_spacing));
        for (int32_t i = 1; i <= m; ++i)
        {
            const float t = static_cast<float>(i) / static_cast<float>(m + 1);
            request.InsertPoint(from + (to - from) * t, a + i);
        }
        added = m;
    }
    return (k - 1) - added;
}

int32_t PathPlanner::SimplifyRange(PathRequest& request, int32_t a, int32_t e)
{
    int32_t removed = 0;
    // A walk that is as long as the octile distance has no detour in it. The loop finds the first
    // point where the two lengths part, straightens up to there and goes on from that point.
    while (e - a >= 2)
    {
        float length = 0.0f;
        int32_t bend = -1;
        for (int32_t i = a + 1; i <= e; ++i)
        {
            length += PlannerFlatDistance(request.GetPoint(i - 1), request.GetPoint(i));
            // Cells (0,0), (1,0), (1,1) measure 2 against an octile 1.414, so the third is a bend.
            // With (0,0), (1,1), (2,1) both lengths are 2.414 and the walk continues.
            if (i >= a + 2 && std::fabs(PlannerOctile(request.GetPoint(a), request.GetPoint(i)) - length) >
                                  PlannerLineTolerance)
            {
                bend = i;
                break;
            }
        }
        if (bend < 0)
            break;
        const int32_t r = Straighten(request, a, bend);
        removed += r;
        // Both ends shift by the points lost, so the part still to do is the one from bend to the
        // old end. A bend is at least two points on, so the range shrinks each round.
        e -= r;
        a = bend - r;
    }
    return removed + Straighten(request, a, e);
}

int32_t PathPlanner::SimplifyWindow(PathRequest& request)
{
    // At most ten spans are taken per step, which keeps the line tests of one call limited.
    const int32_t end = std::min(request.windowStart + 10, request.GetPointCount() - 1);
    const int32_t removed = SimplifyRange(request, request.windowStart, end);
    // The points under the stored length have changed, so it is marked unknown until
    // WindowNeedsStraightening measures it again.
    request.measuredLength = -1.0f;
    request.windowStart = request.windowEnd = end - removed;
    request.cornerIndex = std::min(request.cornerIndex, request.windowStart);
    return Working;
}

bool PathPlanner::WindowNeedsStraightening(PathRequest& request) const
{
    const int32_t last = request.GetPointCount() - 1;
    // No more points will arrive on a complete path, so everything left is taken as the last
    // window without a length test.
    if (request.complete && request.windowStart < last)
    {
        request.windowEnd = last;
        return true;
    }
    request.measuredLength = PlannerPolyline(request, request.windowStart, last);
    // While the tail is free of detours, windowEnd follows the last point. When new points break
    // that, windowEnd still holds the earlier end, and the window up to there is straightened.
    if (std::fabs(PlannerOctile(request.GetPoint(request.windowStart), request.GetPoint(last)) -
                  request.measuredLength) > PlannerLineTolerance)
        return true;
    request.windowEnd = last;
    return false;
}

int32_t PathPlanner::StraightenWindow(PathRequest& request)
{
    const int32_t removed = Straighten(request, request.windowStart, request.windowEnd);
    // The end must shift by the removed count before windowStart is moved up to it, otherwise both
    // would point past the straightened part.
    request.windowEnd -= removed;
    request.windowStart = request.windowEnd;
    request.cornerIndex = std::min(request.cornerIndex, request.windowEnd);
    return Working;
}

// Returns how many points now stand in the place of point j, from 0 to 2, so that CutCorners knows
// how far to move on. Points j - 1 and j + 1 must exist.
int32_t PathPlanner::CutCorner(PathRequest& request, int32_t j, bool& changed)
{
    changed = false;
    const Math::Vector3f a = request.GetPoint(j - 1);
    const Math::Vector3f b = request.GetPoint(j);
    const Math::Vector3f c = request.GetPoint(j + 1);
    if (a == b || c == b || PlannerFlatDistance(a, c) <= 0.5f)
        return 1;
    const float abx = b.x - a.x;
    const float aby = b.y - a.y;
    const float bcx = c.x - b.x;
    const float bcy = c.y - b.y;
    // The cross product is close to zero, so the three points are almost in line. The middle one
    // stays if its neighbours are further apart than the spacing, which protects the points
    // Straighten put there.
    if (std::fabs(abx * bcy - aby * bcx) < 0.01f)
    {
        if (PlannerFlatDistance(a, c) > m_spacing)
            return 1;
        request.RemovePoint(j);
        changed = true;
        return 0;
    }
    // Sides longer than 3 units are cut at their midpoint, shorter ones at their far end. A side
    // of 4 starts the shortcut 2 units before the corner, a side of 2 at its other point.
    const Math::Vector3f a2 = PlannerFlatDistance(a, b) > 2.0f * PlannerCornerReach ? (a + b) * 0.5f : a;
    const Math::Vector3f c2 = PlannerFlatDistance(b, c) > 2.0f * PlannerCornerReach ? (b + c) * 0.5f : c;
    if (TestStraightLine(a2, c2, false, false))
    {
        request.RemovePoint(j);
        // A midpoint is inserted only if it differs from the existing neighbour, which would
        // otherwise appear twice. Two short sides therefore leave no point in the corner's place.
        int32_t placed = 0;
        if (!(a2 == a))
            request.InsertPoint(a2, j + placed++);
        if (!(c2 == c))
            request.InsertPoint(c2, j + placed++);
        changed = true;
        return placed;
    }
    // Obtuse: the corner is gentle enough to walk as it is.
    if (-abx * bcx - aby * bcy < 0.0f)
        return 1;
    const float d1 = PlannerFlatDistance(a2, b);
    const float d2 = PlannerFlatDistance(b, c2);
    // Dividing by these lengths follows, and a side under 0.55 has no room for an inset of 0.5, so
    // such corners stay as they are.
    if (d1 < PlannerCornerInset + 0.05f || d2 < PlannerCornerInset + 0.05f)
        return 1;
    const Math::Vector3f p1 = a2 + (b - a2) * ((d1 - PlannerCornerInset) / d1);
    const Math::Vector3f p2 = b + (c2 - b) * ((d2 - PlannerCornerInset) / d2);
    // The eased corner must itself be walkable, or the path would lead into what it went around.
    if (!TestStraightLine(p1, p2, false, false))
        return 1;
    request.SetPoint(p1, j);
    request.InsertPoint(p2, j + 1);
    changed = true;
    return 2;
}

int32_t PathPlanner::CutCorners(PathRequest& request)
{
    const int32_t before = request.GetPointCount();
    // A pass stays before windowStart and covers a short stretch: with followIndex 0 and
    // windowStart 40, end is 11 and j runs from 1 to 9.
    int32_t end = std::min(before, request.windowStart);
    if (end - request.followIndex - 1 > 10)
        end = request.followIndex + 11;
    bool anyChange = false;
    for (int32_t j = request.followIndex + 1; j < end - 1;)
    {
        bool changed = false;
        const int32_t placed = CutCorner(request, j, changed);
        anyChange = anyChange || changed;
        // Moves past the points now in the corner's place and the one after them. If corner 4
        // became two points, they are 4 and 5, and the pass goes on at 7.
        j += placed + 1;
        end = std::min(end, request.GetPointCount());
    }
    ++request.cornerPasses;
    const int32_t change = request.GetPointCount() - before;
    // The edits lie before the window, so its indices move with the change in point count to stay
    // on the same points.
    request.windowStart += change;
    request.windowEnd += change;
    // Cut corners leave new, gentler corners that could be cut again. The stretch is left after a
    // pass without changes, or after eleven passes at the latest, and cornerIndex moves on by up
    // to five.
    if (!anyChange || request.cornerPasses > 10)
    {
        request.cornerIndex = std::min(request.cornerIndex + 5, request.windowStart);
        request.cornerPasses = 0;
    }
    return Working;
}
