#include "world/areas/PathfindingSystem.h"

#include "world/areas/PathAgent.h"
#include "world/areas/PathGrid.h"

#include "base/log/Log.h"
#include "base/math/Quaternion.h"
#include "resources/gff4/GFF4StructView.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
PathfindingSystem* g_instance = nullptr;
}

PathfindingSystem* PathfindingSystem::GetInstance()
{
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
    if (g_instance == this)
        g_instance = nullptr;
    delete this;
}

void PathfindingSystem::DestroyInstance()
{
    if (g_instance)
        g_instance->Release();
}

PathfindingSystem::~PathfindingSystem() = default;

bool PathfindingSystem::AddAreaGrid(ObjectId area, ObjectId secondKey, const GFF4StructView& layout,
                                    const YDBase::YDString& resourceName)
{
    if (m_grids.count(area) != 0)
        return true;
    PathGridEntry entry;
    entry.grid = std::make_unique<PathGrid>();
    entry.area = area;
    entry.secondKey = secondKey;
    entry.grid->LoadFromLayout(layout, true, resourceName);
    m_grids.emplace(area, std::move(entry));
    return true;
}

bool PathfindingSystem::RemoveAreaGrid(ObjectId area)
{
    m_grids.erase(area);
    return true;
}

const PathGridEntry* PathfindingSystem::FindEntry(ObjectId area) const
{
    const auto found = m_grids.find(area);
    return found == m_grids.end() ? nullptr : &found->second;
}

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
    if (tag)
        *tag = grid->GetCellTag(row, column);
    if (zone)
        *zone = grid->GetZoneId(row, column);
    return true;
}

int32_t PathfindingSystem::CanReach(ObjectId area, const Math::Vector3f& point) const
{
    const PathGrid* grid = FindGrid(area);
    return grid ? grid->GetRegion(point) : OpenRegion;
}

bool PathfindingSystem::IsBlocked(ObjectId area, const Math::Vector3f& point) const
{
    const PathGrid* grid = FindGrid(area);
    return grid && grid->IsBlocked(point);
}

bool PathfindingSystem::AreConnected(ObjectId area, const Math::Vector3f& a, const Math::Vector3f& b) const
{
    const PathGrid* grid = FindGrid(area);
    return !grid || grid->AreConnected(a, b);
}

bool PathfindingSystem::GetHeight(ObjectId area, const Math::Vector3f& point, float& height) const
{
    const PathGrid* grid = FindGrid(area);
    return grid && grid->GetHeight(point, height);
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

// --- plans for walkers ---------------------------------------------------------------------------

namespace
{
int64_t PathSearchKey(int32_t i, int32_t j)
{
    return (static_cast<int64_t>(i) << 32) ^ static_cast<int64_t>(static_cast<uint32_t>(j));
}
int32_t PathSearchColumn(int64_t key)
{
    return static_cast<int32_t>(key >> 32);
}
int32_t PathSearchRow(int64_t key)
{
    return static_cast<int32_t>(static_cast<uint32_t>(key & 0xFFFFFFFF));
}
// The lattice's points are the centres of squares of the cell size laid from the world origin:
// the centres of the grid's own cells wherever its corner lies on a whole number of cells.
Math::Vector3f PathSearchPoint(const PathSearch& search, int64_t key)
{
    return Math::Vector3f(search.step * (static_cast<float>(PathSearchColumn(key)) + 0.5f),
                          search.step * (static_cast<float>(PathSearchRow(key)) + 0.5f), search.start.z);
}
int64_t PathSearchKeyAt(const Math::Vector3f& point, float step)
{
    return PathSearchKey(static_cast<int32_t>(std::floor(point.x / step)), static_cast<int32_t>(std::floor(point.y / step)));
}
float PathSearchEstimate(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}
bool PathSearchFrontierOrder(const std::pair<float, int64_t>& a, const std::pair<float, int64_t>& b)
{
    // A heap keeps the largest on top; the cheapest estimate must come out first, ties by key so
    // that every run expands the same cells.
    return a.first != b.first ? a.first > b.first : a.second > b.second;
}
}

bool PathfindingSystem::QuickPlan(PathAgent& agent, const Math::Vector3f& start, const Math::Vector3f& goal) const
{
    const ObjectId area = agent.GetAreaId();
    if (HasScriptedResults(area))
        return false;
    const PathGrid* grid = FindGrid(area);
    if (grid && (!grid->CanStand(goal, agent.GetRadius()) || !grid->AreConnected(start, goal)))
        return false;
    agent.Follow({start, goal});
    return true;
}

int32_t PathfindingSystem::Plan(PathAgent& agent, const Math::Vector3f& start, const Math::Vector3f& goal,
                                float budgetSeconds)
{
    ++m_plans;
    const ObjectId area = agent.GetAreaId();
    const auto scripted = m_scripted.find(area);
    if (scripted != m_scripted.end() && !scripted->second.empty())
    {
        const int32_t result = scripted->second.front();
        scripted->second.pop_front();
        if (result == PlanFound)
            agent.Follow({start, goal});
        return result;
    }
    const PathGrid* grid = FindGrid(area);
    if (!grid)
    {
        agent.Follow({start, goal});
        return PlanFound;
    }
    const float radius = agent.GetRadius();
    const float step = grid->GetCellSize();
    if (!(step > 0.0f) || grid->GetRegion(start) < 0)
        return PlanNothing;
    if (!grid->CanStand(goal, radius) || grid->GetRegion(goal) < 0)
        return PlanBadGoal;
    if (grid->GetRegion(goal) != grid->GetRegion(start))
        return PlanNoPath;

    PathSearch* search = agent.GetSearch();
    if (!search || search->start != start || search->goal != goal || search->step != step)
    {
        auto fresh = std::make_unique<PathSearch>();
        fresh->start = start;
        fresh->goal = goal;
        fresh->step = step;
        fresh->first = PathSearchKeyAt(start, step);
        fresh->cells[fresh->first] = PathSearch::Cell{0.0f, fresh->first, false};
        fresh->frontier.emplace_back(PathSearchEstimate(start, goal), fresh->first);
        search = fresh.get();
        agent.SetSearch(std::move(fresh));
    }

    static constexpr int32_t Offsets[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    int64_t budget = std::max<int64_t>(1, static_cast<int64_t>(budgetSeconds * 1000.0f * CellsPerMillisecond));
    while (!search->frontier.empty())
    {
        if (budget-- <= 0)
            return PlanPending;
        std::pop_heap(search->frontier.begin(), search->frontier.end(), PathSearchFrontierOrder);
        const int64_t key = search->frontier.back().second;
        search->frontier.pop_back();
        PathSearch::Cell& cell = search->cells[key];
        if (cell.closed)
            continue;
        cell.closed = true;
        const Math::Vector3f point = PathSearchPoint(*search, key);
        if (PathSearchEstimate(point, goal) <= step && grid->AreConnected(point, goal))
        {
            // Back from the goal, then only the turns that a straight line cannot cut.
            std::vector<Math::Vector3f> cells{goal};
            for (int64_t at = key;; at = search->cells[at].parent)
            {
                cells.push_back(PathSearchPoint(*search, at));
                if (at == search->first)
                    break;
            }
            cells.push_back(start);
            std::reverse(cells.begin(), cells.end());
            std::vector<Math::Vector3f> path{start};
            size_t anchor = 0;
            while (anchor + 1 < cells.size())
            {
                size_t next = cells.size() - 1;
                while (next > anchor + 1 && !grid->AreConnected(cells[anchor], cells[next]))
                    --next;
                path.push_back(cells[next]);
                anchor = next;
            }
            agent.Follow(path);
            return PlanFound;
        }
        const float cost = cell.cost;
        for (const auto& offset : Offsets)
        {
            const int64_t next = PathSearchKey(PathSearchColumn(key) + offset[0], PathSearchRow(key) + offset[1]);
            const Math::Vector3f nextPoint = PathSearchPoint(*search, next);
            const float nextCost = cost + step * (offset[0] != 0 && offset[1] != 0 ? 1.41421356f : 1.0f);
            auto found = search->cells.find(next);
            if (found != search->cells.end() && (found->second.closed || found->second.cost <= nextCost))
                continue;
            if (!grid->CanStand(nextPoint, radius) || !grid->AreConnected(point, nextPoint))
                continue;
            search->cells[next] = PathSearch::Cell{nextCost, key, false};
            search->frontier.emplace_back(nextCost + PathSearchEstimate(nextPoint, goal), next);
            std::push_heap(search->frontier.begin(), search->frontier.end(), PathSearchFrontierOrder);
        }
    }
    agent.SetSearch(nullptr);
    return PlanNoPath;
}

bool PathfindingSystem::SweepStraight(ObjectId area, const Math::Vector3f& start, const Math::Vector3f& goal,
                                      float radius, float stepHeight) const
{
    const PathGrid* grid = FindGrid(area);
    if (!grid)
        return true;
    if (!grid->AreConnected(start, goal) || !grid->CanStand(goal, radius))
        return false;
    const float step = grid->GetCellSize();
    const float length = PathSearchEstimate(start, goal);
    if (!(step > 0.0f))
        return false;
    const int32_t count = std::min(100000, static_cast<int32_t>(length / step) + 1);
    float previous = start.z;
    grid->GetHeight(start, previous);
    for (int32_t i = 1; i <= count; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(count);
        const Math::Vector3f point(start.x + (goal.x - start.x) * t, start.y + (goal.y - start.y) * t, start.z);
        float height = previous;
        if (!grid->CanStand(point, radius) || !grid->GetHeight(point, height) || std::fabs(height - previous) > stepHeight)
            return false;
        previous = height;
    }
    return true;
}

void PathfindingSystem::ScriptPlanResults(ObjectId area, std::vector<int32_t> results)
{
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
    const float side = std::ceil(2.0f * reach / grid->GetCellSize());
    // A reach that is not finite or no cell could hold records nothing.
    if (!(side > 0.0f) || side > 46340.0f)
        return 0;
    const int64_t cells = static_cast<int64_t>(side) * static_cast<int64_t>(side);
    return static_cast<int32_t>((cells + 7) / 8);
}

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
            bool inner = row == ownRow && column == ownColumn;
            if (!inner)
            {
                const float dx = firstX + static_cast<float>(column) * cellSize;
                const float d2 = dx * dx + dy * dy;
                inner = d2 <= radius * radius || d2 - radius * radius < cellSize * cellSize * 0.5f;
                if (!inner && (d2 > reach * reach || group))
                    continue;
            }
            if (bit >= maskBits)
                return;
            uint8_t& byte = mask[bit / 8];
            const uint8_t flag = static_cast<uint8_t>(1u << (bit % 8));
            ++bit;
            if (!grid->IsInside(row, column))
                continue;
            const bool crowd = !inner || occupancy;
            if (!remove)
            {
                const uint8_t type = grid->GetCellType(row, column);
                if (type >= 7 || type == 6)
                {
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
                    const uint8_t type = grid->GetCellType(row, column);
                    if (type == 5 || type == 6)
                        grid->SetCellType(row, column, 1);
                }
            }
        }
    }
}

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
                                   if (grid.GetCellType(row, column) < 8)
                                       grid.SetCellType(row, column, type);
                               });
    }
    else if (mode == 1)
    {
        WalkPlaceableFootprint(area, position, facing, footprint, [](PathGrid& grid, int32_t row, int32_t column, uint8_t) {
            const uint8_t type = grid.GetCellType(row, column);
            if (type == 7 || type == 8)
                grid.SetCellType(row, column, 1);
        });
    }
}

void PathfindingSystem::StampPlaceableAvoidance(ObjectId area, const Math::Vector3f& position,
                                                const Math::Vector3f& facing, const PathGrid& footprint, int32_t mode)
{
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
    const int64_t cellCount = static_cast<int64_t>(data.GetInt32ByLabel(PathGrid::WidthField, 0)) *
                              static_cast<int64_t>(data.GetInt32ByLabel(PathGrid::HeightField, 0));
    if (!grid->Load(data, false, true, source) || !grid->HasCells() || cells.GetCount() != cellCount)
    {
        QM_LOG(Error, u"Walkmesh \"%ls\": a grid of %d columns and %d rows without its cell bytes; it is not used",
               source.c_str(), data.GetInt32ByLabel(PathGrid::WidthField, 0), data.GetInt32ByLabel(PathGrid::HeightField, 0));
        return nullptr;
    }
    return grid;
}
