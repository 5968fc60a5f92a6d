/*
 * Answers walkability questions, runs path searches and writes obstacle stamps on grids held in a
 * map by area id. Queries look the area up through FindGrid and take a null result as an area
 * without a grid, for which each method has its own fixed answer. Searches and line tests share a
 * single planner, so grid, radius, time limit and agent group are state that one call leaves
 * behind for the next. A walker's plan goes from Plan to the agent and is repeated by PlanToEnd
 * until it ends. Stamps change cell types and counts in place, and must be taken off with the same
 * arguments that put them on.
 */
#include "world/areas/PathfindingSystem.h"

#include "world/areas/PathAgent.h"
#include "world/areas/PathGrid.h"
#include "world/pathfinding/PathRegionAbstraction.h"

#include "base/log/Log.h"
#include "base/math/Quaternion.h"
#include "resources/gff4/GFF4StructView.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Owning raw pointer: the object is freed by Release, not by a static destructor at program exit.
PathfindingSystem* g_instance = nullptr;
}

PathfindingSystem* PathfindingSystem::GetInstance()
{
    // There is no lock around the test and the creation, so two threads arriving together could
    // each make an instance.
    if (!g_instance)
        g_instance = new PathfindingSystem();
    return g_instance;
}

PathfindingSystem* PathfindingSystem::GetExisting()
{
    return g_instance;
}

void PathfindingSystem::Release()
{
    // The pointer is cleared before the delete, so GetExisting gives null while the destructor
    // runs and a later GetInstance builds a new object instead of returning a dead one.
    if (g_instance == this)
        g_instance = nullptr;
    delete this;
}

void PathfindingSystem::DestroyInstance()
{
    if (g_instance)
        g_instance->Release();
}

// Defined here rather than in the header because the map entries own a PathGrid through
// unique_ptr, and destroying one needs the complete type, which the header only forward-declares.
PathfindingSystem::~PathfindingSystem() = default;

bool PathfindingSystem::AddAreaGrid(ObjectId area, ObjectId secondKey, const GFF4StructView& layout,
                                    const YDBase::YDString& resourceName)
{
    // The first registration wins: a second layout for the same area is not even read. To replace
    // a grid, call RemoveAreaGrid first.
    if (m_grids.count(area) != 0)
        return true;
    PathGridEntry entry;
    entry.grid = std::make_unique<PathGrid>();
    entry.area = area;
    entry.secondKey = secondKey;
    // The entry is stored whatever the load gives. FindGrid filters out a grid that is not
    // present, while FindEntry still shows that the area was registered.
    entry.grid->LoadFromLayout(layout, true, resourceName);
    m_grids.emplace(area, std::move(entry));
    return true;
}

bool PathfindingSystem::RemoveAreaGrid(ObjectId area)
{
    // Erasing the entry destroys its PathGrid, so pointers obtained earlier from FindGrid or
    // FindEntry for this area must not be used afterwards. The planner is handed its grid again
    // before each step and line test made here.
    m_grids.erase(area);
    return true;
}

const PathGridEntry* PathfindingSystem::FindEntry(ObjectId area) const
{
    const auto found = m_grids.find(area);
    return found == m_grids.end() ? nullptr : &found->second;
}

// Gives null for three cases alike: no entry, an entry without a grid object, and a grid that
// reports itself not present. Callers therefore need a single null test to recognise open ground.
// The method is const but the grid it returns is writable, which the stamps rely on.
PathGrid* PathfindingSystem::FindGrid(ObjectId area) const
{
    const PathGridEntry* entry = FindEntry(area);
    return entry && entry->grid && entry->grid->IsPresent() ? entry->grid.get() : nullptr;
}

float PathfindingSystem::GetStepHeight(ObjectId area) const
{
    const PathGrid* grid = FindGrid(area);
    return grid ? grid->GetStepHeight() : 1.0f;
}

float PathfindingSystem::GetGroundHeight(ObjectId area, const Math::Vector3f& position) const
{
    const PathGrid* grid = FindGrid(area);
    return grid ? grid->GetHeight(grid->GetRow(position), grid->GetColumn(position)) : 0.0f;
}

bool PathfindingSystem::GetCellInfo(ObjectId area, const Math::Vector3f& position, int32_t* tag, int32_t* zone) const
{
    const PathGrid* grid = FindGrid(area);
    if (!grid)
        return false;
    const int32_t row = grid->GetRow(position);
    const int32_t column = grid->GetColumn(position);
    // Either output may be null when the caller wants just the other one. When the area has no
    // grid, neither is written.
    if (tag)
        *tag = grid->GetCellTag(row, column);
    if (zone)
        *zone = grid->GetZoneId(row, column);
    return true;
}

// Packs sector and region into one number, the sector in the upper 16 bits. Sector 2 and region 5
// give (2 << 16) | 5 = 131077. A region number has to stay below 65536, or it would run into the
// sector bits. Sector 0 with region 0 packs to 0, the same value as OpenRegion.
int32_t PathfindingSystem::CanReach(ObjectId area, const Math::Vector3f& point) const
{
    const PathGrid* grid = FindGrid(area);
    if (!grid)
        return OpenRegion;
    const PathRegionAbstraction* abstraction = grid->GetAbstraction();
    const int32_t row = grid->GetRow(point);
    const int32_t column = grid->GetColumn(point);
    if (!abstraction || !grid->IsOnGrid(row, column))
        return -1;
    // The abstraction takes column before row, the reverse of the grid's own methods. Swapping
    // them would compile silently and look up another cell.
    const int32_t region = abstraction->FindRegion(column, row);
    if (region < 0)
        return -1;
    return static_cast<int32_t>((static_cast<uint32_t>(abstraction->GetSectorIndex(column, row)) << 16) |
                                static_cast<uint32_t>(region));
}

bool PathfindingSystem::IsBlocked(ObjectId area, const Math::Vector3f& point) const
{
    const PathGrid* grid = FindGrid(area);
    return grid && grid->IsBlocked(point);
}

float PathfindingSystem::GetCellSize(ObjectId area) const
{
    const PathGrid* grid = FindGrid(area);
    return grid ? grid->GetCellSize() : OpenGroundCellSize;
}

bool PathfindingSystem::CanStand(ObjectId area, const Math::Vector3f& point, float radius) const
{
    const PathGrid* grid = FindGrid(area);
    return !grid || grid->CanStand(point, radius);
}

bool PathfindingSystem::OverlapsStaticBox(ObjectId area, const Math::Vector3f& min, const Math::Vector3f& max) const
{
    const PathGrid* grid = FindGrid(area);
    return grid && grid->OverlapsStaticBox(min, max);
}

// --- path requests and line tests ----------------------------------------------------------------

PathfindingSystem::PathfindingSystem() : m_timer(std::make_unique<YD::ITimer>()) {}

void PathfindingSystem::SetClock(YD::MicrosecondClock clock, void* context)
{
    // The old timer is destroyed here, so references taken from GetTimer before this call are no
    // longer valid. StepPath passes the current timer to the planner on each step, which is how
    // the new clock reaches the next search.
    m_timer = std::make_unique<YD::ITimer>(clock, context);
}

int32_t PathfindingSystem::RequestPath(const PathLocation& start, const Math::Vector3f& goal, ObjectId owner,
                                       PathRequest* request, float budgetSeconds)
{
    if (!request || !request->GetState())
        return PlanNothing;
    // A request that already has points skips this reset, so its search state carries over from
    // call to call.
    if (request->GetPointCount() == 0)
    {
        // Just the fields of the search itself are reset. The radius in the same state is left
        // alone, because StepPath reads it a moment later.
        PathRequestState& state = *request->GetState();
        state.expansions = 0;
        state.agentData = nullptr;
        state.agentListA.clear();
        state.agentListB.clear();
        state.agentValueA = 0;
    }
    return StepPath(start, goal, owner, *request, budgetSeconds);
}

int32_t PathfindingSystem::StepPath(const PathLocation& start, const Math::Vector3f& goal, ObjectId,
                                    PathRequest& request, float budgetSeconds)
{
    const PathGrid* grid = FindGrid(start.area);
    // The state is tested again because StepPath is public and can be called without going through
    // RequestPath.
    if (!grid || !request.GetState())
        return PlanNothing;
    // The planner is shared by all requests, so its limit, timer, radius and grid are written
    // before each step; otherwise it would go on with the values of whichever request or line test
    // ran last. The agent group is not written here and stays as the caller left it.
    m_planner.SetTimeLimit(budgetSeconds);
    m_planner.SetTimer(m_timer.get());
    m_planner.SetRadius(request.GetState()->radius);
    m_planner.SetGrid(grid);
    return m_planner.Step(start.position, goal, request);
}

bool PathfindingSystem::TestStraightLine(const PathLocation& start, const Math::Vector3f& end, bool allowOwnType,
                                         bool ignoreAvoidance)
{
    return TestStraightLineInArea(start.area, start.position, end, allowOwnType, ignoreAvoidance);
}

bool PathfindingSystem::TestStraightLineInArea(ObjectId area, const Math::Vector3f& start, const Math::Vector3f& end,
                                               bool allowOwnType, bool ignoreAvoidance)
{
    const PathGrid* grid = FindGrid(area);
    if (!grid)
        return true;
    // Only the grid is set. Radius and agent group are those last written, and StepPath leaves its
    // own request's radius behind, so a caller must write both again before testing a line for
    // another agent.
    m_planner.SetGrid(grid);
    return m_planner.TestStraightLine(start, end, allowOwnType, ignoreAvoidance);
}

namespace
{
bool PathPointUnbounded(float value)
{
    return std::isnan(value) || std::isinf(value);
}
}

bool PathfindingSystem::IsAreaFree(ObjectId area, const Math::Vector3f& point, float radius, bool countType6,
                                   bool countAvoidance) const
{
    const PathGrid* grid = FindGrid(area);
    if (!grid)
        return false;
    const float low = point.x - radius;
    const float high = point.x + radius;
    // Settles extents that cannot be turned into cells. A low x of NaN or +infinity, or a high x
    // of NaN or -infinity, counts as free. A low of -infinity or a high of +infinity passes on to
    // the index test below.
    if ((PathPointUnbounded(low) && !(low < 0.0f)) || (PathPointUnbounded(high) && !(high > 0.0f)))
        return true;
    // Two opposite corners of the square around the disc bound the scan. With a radius of 0 both
    // corners are the same point, so just the cell under it is looked at.
    const int32_t r0 = grid->GetRow(Math::Vector3f(low, point.y - radius, 0.0f));
    const int32_t c0 = grid->GetColumn(Math::Vector3f(low, point.y - radius, 0.0f));
    const int32_t r1 = grid->GetRow(Math::Vector3f(high, point.y + radius, 0.0f));
    const int32_t c1 = grid->GetColumn(Math::Vector3f(high, point.y + radius, 0.0f));
    if (r0 < 0 || c0 < 0 || r1 < 0 || c1 < 0)
        return true;
    const float cellSize = grid->GetCellSize();
    // Only the cells of the grid can hold obstacles: the scan is clipped to them.
    for (int32_t row = r0; row <= std::min(r1, grid->GetRowCount() - 1); ++row)
    {
        for (int32_t column = c0; column <= std::min(c1, grid->GetColumnCount() - 1); ++column)
        {
            const uint8_t type = grid->GetCellType(row, column);
            const bool obstacle = type >= 7 || (countType6 && type == 6) ||
                                  (countAvoidance && grid->GetAvoidanceCount(row, column) != 0);
            if (!obstacle)
                continue;
            const Math::Vector3f centre = grid->GetCellCentre(row, column);
            const float d = std::hypot(centre.x - point.x, centre.y - point.y);
            // Distance is measured to the cell's centre, not to its nearest edge. The second test
            // matters for small radii: with a radius of 0 and cells of 0.5, a point in the corner
            // of an obstacle cell is about 0.35 from the centre, beyond the radius but below 0.5,
            // so the cell still counts.
            if (d <= radius || d < cellSize)
                return false;
        }
    }
    return true;
}

bool PathfindingSystem::IsTriangleClear(ObjectId area, const Math::Vector3f& a, const Math::Vector3f& b,
                                        const Math::Vector3f& c) const
{
    const PathGrid* grid = FindGrid(area);
    if (!grid)
        return false;
    const float minX = std::min({a.x, b.x, c.x});
    const float maxX = std::max({a.x, b.x, c.x});
    const float minY = std::min({a.y, b.y, c.y});
    const float maxY = std::max({a.y, b.y, c.y});
    // A triangle with an x extent that is not finite is reported clear before any index is
    // computed from it.
    if (!std::isfinite(minX) || !std::isfinite(maxX))
        return true;
    const int32_t r0 = grid->GetRow(Math::Vector3f(minX, minY, 0.0f));
    const int32_t c0 = grid->GetColumn(Math::Vector3f(minX, minY, 0.0f));
    const int32_t r1 = grid->GetRow(Math::Vector3f(maxX, maxY, 0.0f));
    const int32_t c1 = grid->GetColumn(Math::Vector3f(maxX, maxY, 0.0f));
    if (r0 < 0 || c0 < 0 || r1 < 0 || c1 < 0)
        return true;
    // Right of or on a directed edge (x right, y up): the cross product is not positive.
    const auto rightOf = [](const Math::Vector3f& from, const Math::Vector3f& to, const Math::Vector3f& p) {
        return (to.x - from.x) * (p.y - from.y) - (to.y - from.y) * (p.x - from.x) <= 0.0f;
    };
    for (int32_t row = r0; row <= std::min(r1, grid->GetRowCount() - 1); ++row)
    {
        for (int32_t column = c0; column <= std::min(c1, grid->GetColumnCount() - 1); ++column)
        {
            // Types below 7 never reject a triangle, so cells of type 6, which IsAreaFree can
            // count on request, are passed over here.
            if (grid->GetCellType(row, column) < 7)
                continue;
            const Math::Vector3f p = grid->GetCellPoint(row, column);
            // A point must be right of or on all three edges. For the clockwise triangle (0,0),
            // (0,2), (2,0) the point (0.5,0.5) gives cross products of -1, -2 and -1, so it lies
            // inside. With the order reversed the signs turn positive and the same point is not
            // caught.
            if (rightOf(a, b, p) && rightOf(b, c, p) && rightOf(c, a, p))
                return false;
        }
    }
    return true;
}

// --- plans for walkers ---------------------------------------------------------------------------

bool PathfindingSystem::QuickPlan(PathAgent& agent, const Math::Vector3f& start, const Math::Vector3f& goal)
{
    const ObjectId area = agent.GetAreaId();
    // While scripted results are left for the area, the quick way refuses, so that it cannot
    // answer before the script does.
    if (HasScriptedResults(area))
        return false;
    const PathGrid* grid = FindGrid(area);
    if (grid)
    {
        // Group and radius must be written before the line test, which reads them from the
        // planner. They stay there after this method returns, also when it returns false.
        m_planner.SetAgentGroup(agent.GetAgentGroup());
        m_planner.SetRadius(agent.GetRadius());
        if (!grid->CanStand(goal, agent.GetRadius()) || !TestStraightLineInArea(area, start, goal, false, false))
            return false;
    }
    // Reached without any test when the area has no grid: the straight line is then accepted as it
    // stands.
    agent.Follow({start, goal});
    return true;
}

int32_t PathfindingSystem::Plan(PathAgent& agent, const Math::Vector3f& start, const Math::Vector3f& goal,
                                float budgetSeconds)
{
    // Counts calls, not finished paths: one PlanToEnd can add up to MaxProbeSteps to it.
    ++m_plans;
    const ObjectId area = agent.GetAreaId();
    // The start always faces +y, whatever way the agent looks, while the goal's direction is that
    // of the straight line from start to goal.
    agent.SetStart(area, start, Math::Vector3f(0.0f, 1.0f, 0.0f));
    agent.SetGoal(area, goal, Math::Vector3f::Normalize(goal - start));
    return agent.RequestPathWith(*this, budgetSeconds);
}

bool PathfindingSystem::TakeScriptedResult(ObjectId area, int32_t& result)
{
    const auto scripted = m_scripted.find(area);
    // A used-up script stays in the map as an empty queue, so both a missing entry and an empty
    // one have to be read as no script.
    if (scripted == m_scripted.end() || scripted->second.empty())
        return false;
    result = scripted->second.front();
    scripted->second.pop_front();
    return true;
}

// Repeats Plan while it answers 2, 3 or 4, and hands back 5, 6 or 8 at once. A found path that
// stops short of the goal is turned into PlanNoPath, so PlanFound from here means that the goal is
// reached, which it does not mean when it comes from Plan.
int32_t PathfindingSystem::PlanToEnd(PathAgent& agent, const Math::Vector3f& start, const Math::Vector3f& goal,
                                     float budgetSeconds)
{
    for (int32_t call = 0; call < MaxProbeSteps; ++call)
    {
        const int32_t result = Plan(agent, start, goal, budgetSeconds);
        if (result == PlanFound)
            return agent.ReachesGoal() ? PlanFound : PlanNoPath;
        if (result != PlanPending && result != PlanWorking && result != PlanRouteFound)
            return result;
    }
    // Gives up the unfinished request, so that the agent does not keep a half-done search after
    // being told there is no path.
    agent.ClearPathRequest();
    return PlanNoPath;
}

// Samples the line at most one cell size apart, up to the sample cap, and compares the ground
// height of each sample with the one before. The planner is not involved, so its shared state
// stays untouched.
bool PathfindingSystem::SweepStraight(ObjectId area, const Math::Vector3f& start, const Math::Vector3f& goal,
                                      float radius, float stepHeight) const
{
    const PathGrid* grid = FindGrid(area);
    if (!grid)
        return true;
    if (!grid->AreConnected(start, goal) || !grid->CanStand(goal, radius))
        return false;
    const float step = grid->GetCellSize();
    const float length = std::hypot(goal.x - start.x, goal.y - start.y);
    // Written as a negated comparison so that a NaN cell size is refused along with zero and
    // negative ones, before the division below.
    if (!(step > 0.0f))
        return false;
    // The extra sample keeps the spacing from exceeding a cell: a length of 2.2 with cells of 0.5
    // gives 4 + 1 = 5 samples, 0.44 apart. When start and goal coincide, one sample remains, at
    // the goal. Past the cap of 100000 the spacing grows instead.
    const int32_t count = std::min(100000, static_cast<int32_t>(length / step) + 1);
    float previous = start.z;
    // Seeds the first comparison with the ground under the start. The result is not tested, so a
    // start without a height of its own does not end the sweep, whereas a later sample without one
    // does.
    grid->GetHeight(start, previous);
    for (int32_t i = 1; i <= count; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(count);
        const Math::Vector3f point(start.x + (goal.x - start.x) * t, start.y + (goal.y - start.y) * t, start.z);
        float height = previous;
        // The limit applies between neighbouring samples, not to the whole climb. With a step
        // height of 0.5, heights of 0, 0.4 and 0.8 pass, while 0 followed by 0.6 fails.
        if (!grid->CanStand(point, radius) || !grid->GetHeight(point, height) || std::fabs(height - previous) > stepHeight)
            return false;
        previous = height;
    }
    return true;
}

void PathfindingSystem::ScriptPlanResults(ObjectId area, std::vector<int32_t> results)
{
    // Replaces whatever was left of an earlier script; the new results are not appended to it.
    m_scripted[area] = std::deque<int32_t>(results.begin(), results.end());
}

bool PathfindingSystem::HasScriptedResults(ObjectId area) const
{
    const auto found = m_scripted.find(area);
    return found != m_scripted.end() && !found->second.empty();
}

// --- stamps ------------------------------------------------------------------------------------

int32_t PathfindingSystem::GetFootprintMaskBytes(ObjectId area, float reach) const
{
    const PathGrid* grid = FindGrid(area);
    if (!grid)
        return -1;
    // A reach of 1.5 on cells of 0.5 gives a side of 6, so 36 cells, which round up to 5 bytes.
    const float side = std::ceil(2.0f * reach / grid->GetCellSize());
    // A reach that is not finite or no cell could hold records nothing.
    if (!(side > 0.0f) || side > 46340.0f)
        return 0;
    // 46340 is the largest whole number whose square fits a signed 32-bit integer. The 64-bit
    // product also leaves room for the 7 that rounds up to whole bytes.
    const int64_t cells = static_cast<int64_t>(side) * static_cast<int64_t>(side);
    return static_cast<int32_t>((cells + 7) / 8);
}

// Visits the cells around the position row by row and gives each one that passes the distance test
// the next bit of the mask. Nothing else ties a bit to its cell, so removal must retrace the same
// walk: another position, radius, group or occupancy would shift the bits onto other cells.
void PathfindingSystem::StampFootprint(bool remove, ObjectId area, const Math::Vector3f& position, float radius,
                                       bool group, bool occupancy, uint8_t* mask, size_t maskBytes)
{
    PathGrid* grid = FindGrid(area);
    if (!grid || !mask)
        return;
    const float reach = radius + (occupancy ? 0.5f : 1.0f);
    const Math::Vector3f low(position.x - reach, position.y - reach, position.z);
    const Math::Vector3f high(position.x + reach, position.y + reach, position.z);
    const int32_t r0 = grid->GetRow(low);
    const int32_t c0 = grid->GetColumn(low);
    const int32_t r1 = grid->GetRow(high);
    const int32_t c1 = grid->GetColumn(high);
    // A position no cell can hold (not finite, or beyond any index) stamps nothing.
    if (r0 < 0 || c0 < 0 || r1 < 0 || c1 < 0)
        return;
    const int32_t ownRow = grid->GetRow(position);
    const int32_t ownColumn = grid->GetColumn(position);
    const float cellSize = grid->GetCellSize();
    const size_t maskBits = maskBytes * 8;
    // Cell centres computed here rather than per cell: the stamps run for every agent every frame.
    const Math::Vector3f& origin = grid->GetOrigin();
    const float firstX = origin.x + grid->GetOffset() - position.x;
    const float firstY = origin.y + grid->GetOffset() - position.y;
    size_t bit = 0;
    for (int32_t row = r0; row <= r1; ++row)
    {
        const float dy = firstY + static_cast<float>(row) * cellSize;
        for (int32_t column = c0; column <= c1; ++column)
        {
            // The cell under the position counts as inner whatever its distance, so even an agent
            // much smaller than a cell marks something.
            bool inner = row == ownRow && column == ownColumn;
            if (!inner)
            {
                const float dx = firstX + static_cast<float>(column) * cellSize;
                const float d2 = dx * dx + dy * dy;
                // The inner area reaches a little past the radius, by half a cell's area in
                // squared distance. With a radius of 0.5 and cells of 0.5 the limit is 0.25 +
                // 0.125 = 0.375, so centres closer than about 0.61 are inner.
                inner = d2 <= radius * radius || d2 - radius * radius < cellSize * cellSize * 0.5f;
                // A cell skipped here uses no bit. With the group set, the outer ring is left out
                // altogether, so the group flag alters the numbering of the bits.
                if (!inner && (d2 > reach * reach || group))
                    continue;
            }
            // Stops stamping and removal at the same cell, so no cell is changed without a bit to
            // undo it by.
            if (bit >= maskBits)
                return;
            uint8_t& byte = mask[bit / 8];
            const uint8_t flag = static_cast<uint8_t>(1u << (bit % 8));
            // The bit is used up before the grid is consulted, so cells off the grid or refused
            // for their type take one too. The numbering must not depend on cell types, since
            // these may have changed by the time of removal.
            ++bit;
            if (!grid->IsInside(row, column))
                continue;
            const bool crowd = !inner || occupancy;
            if (!remove)
            {
                const uint8_t type = grid->GetCellType(row, column);
                if (type >= 7 || type == 6)
                {
                    // Clears the bit explicitly, because the mask may still hold one from an
                    // earlier stamp and removal would then undo something this stamp never did.
                    byte = static_cast<uint8_t>(byte & ~flag);
                    continue;
                }
                byte = static_cast<uint8_t>(byte | flag);
                if (crowd)
                    grid->AddCrowd(row, column);
                else
                    grid->SetCellType(row, column, group ? 5 : 6);
            }
            else if ((byte & flag) != 0)
            {
                if (crowd)
                    grid->RemoveCrowd(row, column);
                else
                {
                    // Only a cell still showing an agent's type is given back. If something else
                    // was written over it meanwhile, such as a placeable's 7, that stays. The mask
                    // does not hold the former type, so the cell returns to 1.
                    const uint8_t type = grid->GetCellType(row, column);
                    if (type == 5 || type == 6)
                        grid->SetCellType(row, column, 1);
                }
            }
        }
    }
}

// Turns each footprint cell's point so that +y points along the facing, moves it to the position
// and calls the step for the area cell found there. With a facing of (1,0,0) and a position of
// (10,5), the footprint point (0,1) lands on (11,5). Two footprint cells can fall into one area
// cell, so a step may run more than once for it. Points outside the grid are dropped.
template <class CellStep>
void PathfindingSystem::WalkPlaceableFootprint(ObjectId area, const Math::Vector3f& position,
                                               const Math::Vector3f& facing, const PathGrid& footprint, CellStep step)
{
    PathGrid* grid = FindGrid(area);
    if (!grid)
        return;
    const Math::Quaternion rotation = Math::RotationBetween(Math::Vector3f::UnitY(), facing);
    for (int32_t row = 0; row < footprint.GetRowCount(); ++row)
    {
        for (int32_t column = 0; column < footprint.GetColumnCount(); ++column)
        {
            const Math::Vector3f point =
                Math::QuaternionRotate(rotation, footprint.GetCellPoint(row, column)) + position;
            const int32_t areaRow = grid->GetRow(point);
            const int32_t areaColumn = grid->GetColumn(point);
            if (grid->IsInside(areaRow, areaColumn))
                step(*grid, areaRow, areaColumn, footprint.GetCellType(row, column));
        }
    }
}

void PathfindingSystem::StampPlaceableFootprint(ObjectId area, const Math::Vector3f& position,
                                                const Math::Vector3f& facing, const PathGrid& footprint, int32_t mode)
{
    if (mode == 0)
    {
        WalkPlaceableFootprint(area, position, facing, footprint,
                               [](PathGrid& grid, int32_t row, int32_t column, uint8_t type) {
                                   // Reading the area cell afresh for each footprint cell matters
                                   // where several share one: the last write wins, until a type of
                                   // 8 or more is written, which then holds.
                                   if (grid.GetCellType(row, column) < 8)
                                       grid.SetCellType(row, column, type);
                               });
    }
    else if (mode == 1)
    {
        WalkPlaceableFootprint(area, position, facing, footprint, [](PathGrid& grid, int32_t row, int32_t column, uint8_t) {
            const uint8_t type = grid.GetCellType(row, column);
            // The footprint's own type is ignored on removal. Area cells with other types, such as
            // an agent's 5 or 6, keep them.
            if (type == 7 || type == 8)
                grid.SetCellType(row, column, 1);
        });
    }
}

void PathfindingSystem::StampPlaceableAvoidance(ObjectId area, const Math::Vector3f& position,
                                                const Math::Vector3f& facing, const PathGrid& footprint, int32_t mode)
{
    // Other modes have to leave before the walk, because the step below treats anything but 0 as a
    // removal. Raising and lowering visit the same cells equally often for the same position,
    // facing and footprint.
    if (mode != 0 && mode != 1)
        return;
    WalkPlaceableFootprint(area, position, facing, footprint, [mode](PathGrid& grid, int32_t row, int32_t column, uint8_t) {
        if (mode == 0)
            grid.AddAvoidance(row, column);
        else
            grid.RemoveAvoidance(row, column);
    });
}

std::unique_ptr<PathGrid> PathfindingSystem::ReadFootprintGrid(const GFF4StructView& data, const YDBase::YDString& source)
{
    auto grid = std::make_unique<PathGrid>();
    // A footprint without cell bytes would stamp every cell it covers as blocked; one with more
    // bytes than cells was written for other sides.
    const GFF4ListView cells = data.GetListByLabel(PathGrid::CellsField);
    // Multiplied in 64 bits, as two 32-bit sides read from data could overflow. A missing side
    // reads as 0.
    const int64_t cellCount = static_cast<int64_t>(data.GetInt32ByLabel(PathGrid::WidthField, 0)) *
                              static_cast<int64_t>(data.GetInt32ByLabel(PathGrid::HeightField, 0));
    // Load must run first, since HasCells asks about what it read. A grid of 4 by 3 needs exactly
    // 12 entries in the cell list; 11 or 13 are refused alike.
    if (!grid->Load(data, false, true, source) || !grid->HasCells() || cells.GetCount() != cellCount)
    {
        QM_LOG(Error, u"Walkmesh \"%ls\": a grid of %d columns and %d rows without its cell bytes; it is not used",
               source.c_str(), data.GetInt32ByLabel(PathGrid::WidthField, 0), data.GetInt32ByLabel(PathGrid::HeightField, 0));
        return nullptr;
    }
    return grid;
}
