#include "world/areas/PathfindingSystem.h"

#include "world/areas/PathGrid.h"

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
