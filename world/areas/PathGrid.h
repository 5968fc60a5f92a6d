#pragma once
// The path grid of an area as the world's queries read it: which connected region a point lies
// in, whether a point's cell is blocked, whether a body of a radius may stand at a point, whether
// two points are joined by a straight walkable line, the walkable height at a point, and the
// static boxes (walls, pillars) that stand on it.
//
// CellGrid is the plain form: square cells over a rectangle, each with a height and a cell byte.
// The byte keeps the cell type in bits 0-3 (0 to 4 walkable alike, 1 being what a cleared stamp
// writes back; 5 and 6 stamped by creatures; 7 a gate; 8 and above blocked, 9 also what any query
// outside the grid answers), an avoidance count in bits 4-5 and a crowd count in bits 6-7, both
// saturating at 3. Placeables stamp their footprints into the types; areas of effect raise the
// avoidance counts. Regions are the 4-connected groups of cells below type 8, found again after
// a change. The navigation meshes of the areas build their grids on the same queries.
//
// Update thread only.

#include "base/math/Vector3f.h"

#include <cstdint>
#include <vector>

class IPathGrid
{
public:
    virtual ~IPathGrid() = default;
    // The region that holds the point; -1 off the grid or in a blocked cell.
    virtual int32_t GetRegion(const Math::Vector3f& point) const = 0;
    // Off the grid counts as blocked.
    virtual bool IsBlocked(const Math::Vector3f& point) const = 0;
    // True when every cell along the straight line between the points is open.
    virtual bool AreConnected(const Math::Vector3f& a, const Math::Vector3f& b) const = 0;
    // False (height unchanged) off the grid.
    virtual bool GetHeight(const Math::Vector3f& point, float& height) const = 0;
    // The side of a cell; the free-position searches step by half of it.
    virtual float GetCellSize() const = 0;
    // True when every cell that a body of the radius around the point touches is open.
    virtual bool CanStand(const Math::Vector3f& point, float radius) const = 0;
    // True when the box (corners min and max) overlaps static geometry standing on the grid.
    virtual bool OverlapsStaticBox(const Math::Vector3f& min, const Math::Vector3f& max) const = 0;
};

class CellGrid final : public IPathGrid
{
public:
    // Columns along +x and rows along +y from the origin corner; every cell open at height 0.
    CellGrid(const Math::Vector3f& origin, float cellSize, int32_t columns, int32_t rows);

    // Blocked is cell type 8, open is type 0; the counts stay.
    void SetBlocked(int32_t column, int32_t row, bool blocked);
    void SetCellHeight(int32_t column, int32_t row, float height);
    // Any size is kept as given; a size that is 0, negative or not finite puts every point off
    // the grid, which is how a broken navigation mesh reads.
    void SetCellSize(float cellSize) { m_cellSize = cellSize; }
    // A static box standing on the grid; its cells stay as they are.
    void AddStaticBox(const Math::Vector3f& min, const Math::Vector3f& max);
    // The cell under the point; false off the grid.
    bool FindCell(const Math::Vector3f& point, int32_t& column, int32_t& row) const;

    // Cell access by (row, column), as the stamps and searches address cells. Every query answers
    // its neutral value outside the grid (type 9, counts 0, the origin for a point); setters do
    // nothing there.
    int32_t GetColumnCount() const { return m_columns; }
    int32_t GetRowCount() const { return m_rows; }
    bool IsInside(int32_t row, int32_t column) const
    {
        return row >= 0 && column >= 0 && row < m_rows && column < m_columns;
    }
    uint8_t GetCellType(int32_t row, int32_t column) const;
    // Replaces the type and keeps both counts; types above 15 are cut to their low four bits.
    void SetCellType(int32_t row, int32_t column, uint8_t type);
    bool IsWalkable(int32_t row, int32_t column) const { return GetCellType(row, column) < 8; }
    int32_t GetAvoidanceCount(int32_t row, int32_t column) const;
    void AddAvoidance(int32_t row, int32_t column);
    void RemoveAvoidance(int32_t row, int32_t column);
    bool IsCrowded(int32_t row, int32_t column) const;
    void AddCrowd(int32_t row, int32_t column);
    void RemoveCrowd(int32_t row, int32_t column);
    // The cell index of a world position: the row or column whose centre is nearest below half a
    // cell, 0 for a position before the grid's corner and -1 when the position or the cell size is
    // not finite. There is no upper clamp: callers test the result against the counts.
    int32_t GetRow(const Math::Vector3f& point) const;
    int32_t GetColumn(const Math::Vector3f& point) const;
    // The centre of a cell with z 0, and with z the cell's height; the origin outside the grid.
    Math::Vector3f GetCellCentre(int32_t row, int32_t column) const;
    Math::Vector3f GetCellPoint(int32_t row, int32_t column) const;

    int32_t GetRegion(const Math::Vector3f& point) const override;
    bool IsBlocked(const Math::Vector3f& point) const override;
    bool AreConnected(const Math::Vector3f& a, const Math::Vector3f& b) const override;
    bool GetHeight(const Math::Vector3f& point, float& height) const override;
    float GetCellSize() const override { return m_cellSize; }
    bool CanStand(const Math::Vector3f& point, float radius) const override;
    bool OverlapsStaticBox(const Math::Vector3f& min, const Math::Vector3f& max) const override;

private:
    struct StaticBox
    {
        Math::Vector3f min;
        Math::Vector3f max;
    };
    size_t Index(int32_t column, int32_t row) const
    {
        return static_cast<size_t>(row) * static_cast<size_t>(m_columns) + static_cast<size_t>(column);
    }
    void FindRegions() const;
    bool CellBlocked(size_t index) const { return (m_cells[index] & 0x0F) >= 8; }
    int32_t CellIndexOf(float value, float origin) const;
    void ChangeCount(int32_t row, int32_t column, int shift, int step);

    Math::Vector3f m_origin;
    float m_cellSize;
    int32_t m_columns;
    int32_t m_rows;
    std::vector<uint8_t> m_cells;
    std::vector<float> m_heights;
    std::vector<StaticBox> m_boxes;
    mutable std::vector<int32_t> m_regions;
    mutable bool m_regionsStale = true;
};
