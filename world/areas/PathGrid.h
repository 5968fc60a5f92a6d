#pragma once
// The path grid of an area: square cells over a rectangle of the ground plane, read from the
// area's layout file when the area registers with the path-finding system, searched by the path
// searches, summarised by its region abstraction and changed at run time by stamps.
//
// A cell is addressed by (row along y, column along x). Each cell has one byte: the cell type in
// bits 0-3, an avoidance count in bits 4-5 and a crowd count in bits 6-7, both saturating at 3.
// Types 0 to 4 are walkable alike (1 is what a cleared stamp writes back); 5 and 6 are stamped by
// creatures of agent group 1 and 0; 7 is a gate; 8 is blocked but may be stepped out of; 9 to 15
// are blocked outright, and 9 is also what every query outside the grid answers. Beside the bytes
// a cell may have a height (sixteenths of a unit), a tag byte and an entry of the coarse zone map.
//
// The cell bytes are copied into the grid when it loads, so stamps never reach the resource
// manager's copy of the layout: a second holder or a reload of the same file starts unstamped.
// Heights, tags and zone ids are only read and stay in the file's bytes, which the area keeps
// loaded while its grid is registered (footprint grids copy them too, as their file goes at once).
//
// The point queries (region, blocked, stand, straight line, height at a point) are the world's:
// a point counts as off the grid when it lies before the grid's corner or past its far edge.
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/text/YDString.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class GFF4StructView;
class PathRegionAbstraction;
namespace Graphics
{
class ISceneInstance;
}

class PathGrid
{
public:
    // The labels of the grid struct (field 3110 of the layout's struct 3020) and of a placeable's
    // footprint structs, which use the same fields.
    static constexpr uint32_t LayoutPathField = 3020;
    static constexpr uint32_t LayoutGridField = 3110;
    static constexpr uint32_t WidthField = 3086;
    static constexpr uint32_t HeightField = 3087;
    static constexpr uint32_t CellSizeField = 3088;
    static constexpr uint32_t StepHeightField = 3089;
    static constexpr uint32_t OriginField = 3090;
    static constexpr uint32_t UpField = 3091;
    static constexpr uint32_t CellsField = 3092;
    static constexpr uint32_t HeightsField = 3093;
    static constexpr uint32_t TagsField = 3114;
    static constexpr uint32_t Zones8Field = 3117;
    static constexpr uint32_t Zones16Field = 3118;
    static constexpr uint32_t OffsetField = 3120;
    // Node ids keep the column and the row in 16 bits each: larger grids are refused.
    static constexpr int32_t MaxSide = 65535;
    // The ground ray's query flags and length; hits with the first flag are always used.
    static constexpr uint32_t GroundRayFlags = 0x2000024;
    static constexpr uint32_t GroundRayAlwaysUsed = 0x2000000;
    static constexpr float GroundRayLength = 1000000.0f;

    PathGrid();
    ~PathGrid();
    PathGrid(const PathGrid&) = delete;
    PathGrid& operator=(const PathGrid&) = delete;

    // Reads field 3110 of the layout's struct 3020. A missing grid struct, a side of 0 or less,
    // or a side too large for node ids leaves an empty grid (logged, except the missing struct).
    // With `withAbstraction` the stored regions are read, or built when absent or unusable.
    bool LoadFromLayout(const GFF4StructView& layout, bool withAbstraction, const YDBase::YDString& source);
    // Reads a grid struct itself. `copyArrays` copies heights, tags and zones as well, for grids
    // whose file is released after the read. False (logged) when the grid is empty.
    bool Load(const GFF4StructView& grid, bool withAbstraction, bool copyArrays, const YDBase::YDString& source);

    // Installs the arrays of a grid whose sides are set: the cell bytes are copied; the others
    // are kept in place (or copied with `copyArrays`). Null leaves an array absent: without cells
    // every cell reads as type 9. The zone count fixes the zone shift (or drops the zone map).
    void SetData(const uint8_t* cells, const uint8_t* heights, const uint8_t* tags, const uint8_t* zoneIds8,
                 const uint8_t* zoneIds16, uint32_t zoneCount, bool copyArrays = false);
    void SetAbstraction(std::unique_ptr<PathRegionAbstraction> abstraction);
    const PathRegionAbstraction* GetAbstraction() const { return m_abstraction.get(); }
    PathRegionAbstraction* GetAbstraction() { return m_abstraction.get(); }
    // How the abstraction came to be: "stored", "built" (none stored) or "rebuilt" (the stored one
    // was refused, `GetAbstractionNote` says why).
    const char* GetAbstractionSource() const { return m_abstractionSource; }
    const std::string& GetAbstractionNote() const { return m_abstractionNote; }

    bool IsPresent() const { return m_width > 0 && m_height > 0; }
    bool HasCells() const { return !m_cells.empty(); }
    int32_t GetColumnCount() const { return m_width; }
    int32_t GetRowCount() const { return m_height; }
    int32_t GetZoneWidth() const { return m_zoneWidth; }
    int32_t GetZoneHeight() const { return m_zoneHeight; }
    int32_t GetZoneShift() const { return m_zoneShift; }
    bool HasZoneMap() const { return m_zoneIds8 || m_zoneIds16; }
    const Math::Vector3f& GetOrigin() const { return m_origin; }
    const Math::Vector3f& GetUp() const { return m_up; }
    float GetCellSize() const { return m_cellSize; }
    float GetStepHeight() const { return m_stepHeight; }
    float GetOffset() const { return m_offset; }
    bool IsInside(int32_t row, int32_t column) const
    {
        return row >= 0 && column >= 0 && row < m_height && column < m_width;
    }
    // (column << 16) | row.
    static uint32_t NodeId(int32_t row, int32_t column)
    {
        return (static_cast<uint32_t>(column) << 16) | (static_cast<uint32_t>(row) & 0xFFFFu);
    }

    // --- cells; every query answers its neutral value outside the grid, setters do nothing there
    uint8_t GetCellByte(int32_t row, int32_t column) const;
    uint8_t GetCellType(int32_t row, int32_t column) const;
    bool IsWalkable(int32_t row, int32_t column) const { return GetCellType(row, column) < 8; }
    bool IsOnGrid(int32_t row, int32_t column) const { return GetCellType(row, column) < 9; }
    // Replaces the type and keeps both counts; types above 15 are cut to their low four bits.
    void SetCellType(int32_t row, int32_t column, uint8_t type);
    int32_t GetAvoidanceCount(int32_t row, int32_t column) const;
    void AddAvoidance(int32_t row, int32_t column);
    void RemoveAvoidance(int32_t row, int32_t column);
    // Whether the crowd count is not zero (never the count itself).
    bool IsCrowded(int32_t row, int32_t column) const;
    void AddCrowd(int32_t row, int32_t column);
    void RemoveCrowd(int32_t row, int32_t column);
    // Height in units; 0 outside or without heights.
    float GetHeight(int32_t row, int32_t column) const;
    // Absolute difference; infinity when either cell is outside or there are no heights.
    float GetHeightDifference(int32_t row1, int32_t column1, int32_t row2, int32_t column2) const
    {
        if (!IsInside(row1, column1) || !IsInside(row2, column2))
            return std::numeric_limits<float>::infinity();
        return HeightDifferenceOf(GetRowHeights(row1), column1, GetRowHeights(row2), column2);
    }

    // --- whole rows, for walks over many cells: no call and no side test per cell
    // A row's cell bytes; null for a row outside the grid or a grid without cells.
    const uint8_t* GetRowCells(int32_t row) const
    {
        return row >= 0 && row < m_height && !m_cells.empty() ? m_cells.data() + Index(row, 0) : nullptr;
    }
    // A row's heights, two bytes per cell; null for a row outside the grid or without heights.
    const uint8_t* GetRowHeights(int32_t row) const
    {
        return row >= 0 && row < m_height && m_heights ? m_heights + Index(row, 0) * 2 : nullptr;
    }
    // The absolute height difference of two cells of the rows (columns inside the grid);
    // infinity when a row has no heights.
    static float HeightDifferenceOf(const uint8_t* rowHeights1, int32_t column1, const uint8_t* rowHeights2,
                                    int32_t column2)
    {
        if (!rowHeights1 || !rowHeights2)
            return std::numeric_limits<float>::infinity();
        const int32_t difference = RawHeightAt(rowHeights1, column1) - RawHeightAt(rowHeights2, column2);
        return static_cast<float>(difference < 0 ? -difference : difference) / HeightUnit;
    }
    // From a cell below type 9 into one below 8 (loose: below 9), rising or falling at most half a
    // unit.
    bool CanStep(int32_t fromRow, int32_t fromColumn, int32_t toRow, int32_t toColumn) const;
    bool CanStepLoose(int32_t fromRow, int32_t fromColumn, int32_t toRow, int32_t toColumn) const;
    int32_t GetCellTag(int32_t row, int32_t column) const;
    // -1 without a zone map, outside, or for the value 255.
    int32_t GetZoneId(int32_t row, int32_t column) const;

    // The cell index of a world position: the row or column whose centre is nearest below half a
    // cell, 0 for a position before the grid's corner. A position that is not finite, or so far
    // away that no cell could hold it, gives -1 before any conversion to an integer. There is no
    // upper clamp: callers test the result against the sides.
    int32_t GetRow(const Math::Vector3f& point) const { return CellIndexOf(point.y, m_origin.y); }
    int32_t GetColumn(const Math::Vector3f& point) const { return CellIndexOf(point.x, m_origin.x); }
    // The same for one coordinate along an axis whose grid starts at `origin`. Written without
    // branches, so that a loop over many points compiles to vector code.
    static int32_t CellIndexAt(float value, float origin, float offset, float cellSize)
    {
        const float index = (value - offset - origin) / cellSize + 0.5f;
        // NaN, infinities and indices no int can hold are outside, tested before any conversion.
        const bool outside = !(index < 2147483520.0f) || !(index > -std::numeric_limits<float>::infinity());
        const float before = index < 0.0f ? 0.0f : index;
        const int32_t cell = static_cast<int32_t>(outside ? 0.0f : before);
        return outside ? -1 : cell;
    }
    // The centre of a cell with z 0; the origin outside the grid.
    Math::Vector3f GetCellCentre(int32_t row, int32_t column) const;
    // The centre with z the cell's height, or with `projectToGround` the ground under the centre
    // (the origin's z when nothing is hit); the origin outside the grid.
    Math::Vector3f GetCellPoint(int32_t row, int32_t column, bool projectToGround = false,
                                Graphics::ISceneInstance* scene = nullptr) const;
    // Casts the ground ray down the grid's up axis from one unit above the point through the
    // physics of the scene (the front end's current scene without one); the highest used hit
    // replaces the point. False when nothing is hit or there is no physics scene.
    bool ProjectToGround(Math::Vector3f& point, Graphics::ISceneInstance* scene) const;
    // Whether a walkable cell under the box grown by the radius has a height h with
    // h - 1 < max.z and min.z <= h + headroom.
    bool HasStandingCell(const Math::Vector3f& min, const Math::Vector3f& max, float radius, float headroom) const;

    // --- point queries of the world
    // The 4-connected group of cells below type 8 that holds the point; -1 off the grid or in a
    // blocked cell. The groups are found again after a change of blocking.
    int32_t GetRegion(const Math::Vector3f& point) const;
    // Off the grid counts as blocked.
    bool IsBlocked(const Math::Vector3f& point) const;
    // True when every cell along the straight line between the points is open.
    bool AreConnected(const Math::Vector3f& a, const Math::Vector3f& b) const;
    // False (height unchanged) off the grid.
    bool GetHeight(const Math::Vector3f& point, float& height) const;
    // True when every cell that a body of the radius around the point touches is open.
    bool CanStand(const Math::Vector3f& point, float radius) const;
    // The cell under the point; false off the grid.
    bool FindCell(const Math::Vector3f& point, int32_t& column, int32_t& row) const;
    // Static boxes (walls, pillars) standing on the grid, added at run time; their cells stay.
    void AddStaticBox(const Math::Vector3f& min, const Math::Vector3f& max);
    bool OverlapsStaticBox(const Math::Vector3f& min, const Math::Vector3f& max) const;

private:
    // Heights are kept in sixteenths of a unit.
    static constexpr float HeightUnit = 16.0f;
    static int32_t RawHeightAt(const uint8_t* rowHeights, int32_t column)
    {
        int16_t value = 0;
        std::memcpy(&value, rowHeights + static_cast<size_t>(column) * 2, sizeof(value));
        return value;
    }

    struct StaticBox
    {
        Math::Vector3f min;
        Math::Vector3f max;
    };
    size_t Index(int32_t row, int32_t column) const
    {
        return static_cast<size_t>(row) * static_cast<size_t>(m_width) + static_cast<size_t>(column);
    }
    void Clear();
    void FindRegions() const;
    bool CellBlocked(size_t index) const { return (m_cells[index] & 0x0F) >= 8; }
    int32_t CellIndexOf(float value, float origin) const { return CellIndexAt(value, origin, m_offset, m_cellSize); }
    void ChangeCount(int32_t row, int32_t column, int shift, int step);

    Math::Vector3f m_origin{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_up{0.0f, 0.0f, 1.0f};
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_zoneWidth = 0;
    int32_t m_zoneHeight = 0;
    float m_cellSize = 0.75f;
    float m_stepHeight = 1.0f;
    float m_offset = 0.25f;
    int32_t m_zoneShift = 0;
    std::vector<uint8_t> m_cells;
    // In the file's bytes, or in the copies below when the grid owns its arrays.
    const uint8_t* m_heights = nullptr;
    const uint8_t* m_tags = nullptr;
    const uint8_t* m_zoneIds8 = nullptr;
    const uint8_t* m_zoneIds16 = nullptr;
    bool m_ownsArrays = false;
    std::vector<uint8_t> m_ownedHeights;
    std::vector<uint8_t> m_ownedTags;
    std::vector<uint8_t> m_ownedZones;
    std::unique_ptr<PathRegionAbstraction> m_abstraction;
    const char* m_abstractionSource = "none";
    std::string m_abstractionNote;
    std::vector<StaticBox> m_boxes;
    mutable std::vector<int32_t> m_regions;
    mutable bool m_regionsStale = true;
};
