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

void PathfindingSystem::SetGrid(ObjectId area, const IPathGrid* grid)
{
    if (grid)
        m_grids[area] = grid;
    else
        m_grids.erase(area);
    // A grid handed in for queries only is no longer the one the stamps wrote to.
    m_cellGrids.erase(area);
}

void PathfindingSystem::SetCellGrid(ObjectId area, CellGrid* grid)
{
    SetGrid(area, grid);
    if (grid)
        m_cellGrids[area] = grid;
    else
        m_cellGrids.erase(area);
}

CellGrid* PathfindingSystem::FindCellGrid(ObjectId area) const
{
    const auto found = m_cellGrids.find(area);
    if (found == m_cellGrids.end() || FindGrid(area) != found->second)
        return nullptr;
    return found->second;
}

const IPathGrid* PathfindingSystem::FindGrid(ObjectId area) const
{
    const auto found = m_grids.find(area);
    return found == m_grids.end() ? nullptr : found->second;
}

int32_t PathfindingSystem::CanReach(ObjectId area, const Math::Vector3f& point) const
{
    const IPathGrid* grid = FindGrid(area);
    return grid ? grid->GetRegion(point) : OpenRegion;
}

bool PathfindingSystem::IsBlocked(ObjectId area, const Math::Vector3f& point) const
{
    const IPathGrid* grid = FindGrid(area);
    return grid && grid->IsBlocked(point);
}

bool PathfindingSystem::AreConnected(ObjectId area, const Math::Vector3f& a, const Math::Vector3f& b) const
{
    const IPathGrid* grid = FindGrid(area);
    return !grid || grid->AreConnected(a, b);
}

bool PathfindingSystem::GetHeight(ObjectId area, const Math::Vector3f& point, float& height) const
{
    const IPathGrid* grid = FindGrid(area);
    return grid && grid->GetHeight(point, height);
}

float PathfindingSystem::GetCellSize(ObjectId area) const
{
    const IPathGrid* grid = FindGrid(area);
    return grid ? grid->GetCellSize() : OpenGroundCellSize;
}

bool PathfindingSystem::CanStand(ObjectId area, const Math::Vector3f& point, float radius) const
{
    const IPathGrid* grid = FindGrid(area);
    return !grid || grid->CanStand(point, radius);
}

bool PathfindingSystem::OverlapsStaticBox(ObjectId area, const Math::Vector3f& min, const Math::Vector3f& max) const
{
    const IPathGrid* grid = FindGrid(area);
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
    const IPathGrid* grid = FindGrid(area);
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
    const IPathGrid* grid = FindGrid(area);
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
    const IPathGrid* grid = FindGrid(area);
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

// --- placeable walkmeshes ------------------------------------------------------------------------

template <class CellStep>
void PathfindingSystem::WalkPlaceableFootprint(ObjectId area, const Math::Vector3f& position,
                                               const Math::Vector3f& facing, const CellGrid& footprint, CellStep step)
{
    CellGrid* grid = FindCellGrid(area);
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
                                                const Math::Vector3f& facing, const CellGrid& footprint, int32_t mode)
{
    if (mode == 0)
    {
        WalkPlaceableFootprint(area, position, facing, footprint,
                               [](CellGrid& grid, int32_t row, int32_t column, uint8_t type) {
                                   if (grid.GetCellType(row, column) < 8)
                                       grid.SetCellType(row, column, type);
                               });
    }
    else if (mode == 1)
    {
        WalkPlaceableFootprint(area, position, facing, footprint, [](CellGrid& grid, int32_t row, int32_t column, uint8_t) {
            const uint8_t type = grid.GetCellType(row, column);
            if (type == 7 || type == 8)
                grid.SetCellType(row, column, 1);
        });
    }
}

void PathfindingSystem::StampPlaceableAvoidance(ObjectId area, const Math::Vector3f& position,
                                                const Math::Vector3f& facing, const CellGrid& footprint, int32_t mode)
{
    if (mode != 0 && mode != 1)
        return;
    WalkPlaceableFootprint(area, position, facing, footprint, [mode](CellGrid& grid, int32_t row, int32_t column, uint8_t) {
        if (mode == 0)
            grid.AddAvoidance(row, column);
        else
            grid.RemoveAvoidance(row, column);
    });
}

std::unique_ptr<CellGrid> PathfindingSystem::ReadFootprintGrid(const GFF4StructView& data, const YDBase::YDString& source)
{
    const int32_t columns = data.GetInt32ByLabel(FootprintColumnsField, 0);
    const int32_t rows = data.GetInt32ByLabel(FootprintRowsField, 0);
    const GFF4ListView cells = data.GetListByLabel(FootprintCellsField);
    const uint32_t bytes = cells.IsEmpty() ? 0u : cells.GetCount();
    // The counts come from a file: a grid that does not match its own cell bytes would be read
    // past them or stamped half empty.
    if (columns <= 0 || rows <= 0 ||
        static_cast<int64_t>(columns) * static_cast<int64_t>(rows) != static_cast<int64_t>(bytes))
    {
        QM_LOG(Error, u"Walkmesh \"%ls\": a grid of %d columns and %d rows has %u cell bytes; it is not used",
               source.c_str(), columns, rows, bytes);
        return nullptr;
    }
    float cellSize = data.GetFloatByLabel(FootprintCellSizeField, 0.0f);
    if (!(cellSize >= 0.01f) || !std::isfinite(cellSize))
        cellSize = 0.01f;
    const Math::Vector3f origin = data.GetVector3ByLabel(FootprintOriginField, Math::Vector3f{0.0f, 0.0f, 0.0f});
    auto grid = std::make_unique<CellGrid>(origin, cellSize, columns, rows);
    for (int32_t row = 0; row < rows; ++row)
    {
        for (int32_t column = 0; column < columns; ++column)
        {
            const GFF4StructView cell = cells.GetValueView(static_cast<uint32_t>(row * columns + column));
            grid->SetCellType(row, column, cell.ReadValue<uint8_t>(0, 0));
        }
    }
    return grid;
}
