#include "world/areas/PathfindingSystem.h"

#include "world/areas/PathGrid.h"

#include "base/log/Log.h"
#include "base/math/Quaternion.h"
#include "resources/gff4/GFF4StructView.h"

#include <algorithm>
#include <cmath>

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

// --- placeable walkmeshes ------------------------------------------------------------------------

void PathfindingSystem::SetCellGrid(ObjectId area, CellGrid* grid)
{
    SetGrid(area, grid);
    if (grid)
        m_cellGrids[area] = grid;
}

CellGrid* PathfindingSystem::FindCellGrid(ObjectId area) const
{
    const auto found = m_cellGrids.find(area);
    return found == m_cellGrids.end() ? nullptr : found->second;
}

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
