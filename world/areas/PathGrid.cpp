/*
 * Turns a layout's grid struct into one byte per cell plus optional heights, tags and zone ids,
 * and answers movement and position queries from them. Loading runs in a fixed order: the sides
 * and scale are set, SetData installs the arrays by those sides, and only then are the regions
 * read or built from the finished grid. Cell queries take row and column, while point queries
 * first map a world position to a cell through FindCell and then use the same cell data. Run-time
 * stamps alter the cell bytes in place. A stamp that changes whether a cell blocks marks the
 * cached regions stale, and the next region query fills them again.
 */
#include "world/areas/PathGrid.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISceneInstance.h"
#include "base/log/Log.h"
#include "base/math/GroundDistance.h"
#include "resources/gff4/GFF4StructView.h"
#include "world/IPhysicsScene.h"
#include "world/areas/layout/RoomLayout.h"
#include "world/pathfinding/PathRegionAbstraction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Samples per cell along a straight line: fine enough that a line cannot pass a blocked cell's
// corner unseen by more than a quarter cell.
constexpr float GridLineSamplesPerCell = 4.0f;
// Bounds the work of AreConnected and stands in for a sample count that is not finite. At four
// samples per cell, 65536 samples cover a line of 16384 cells.
constexpr int32_t GridMaxLineSamples = 1 << 16;
// Positions are divided by the cell size, so it must stay above zero.
constexpr float GridMinCellSize = 0.01f;
// Heights are stored in sixteenths, so this limit equals a raw difference of 8.
constexpr float GridStepRise = 0.5f;

// The elements of a list field of the element type wanted that cover `needed` elements and lie
// inside the bytes; null otherwise, with the cause logged when the list is there but unusable.
const uint8_t* GridListData(const GFF4StructView& grid, uint32_t label, uint32_t type, uint64_t needed,
                            const char16_t* what, const YDBase::YDString& source, uint32_t* countOut = nullptr)
{
    // A missing or empty list is normal for the optional arrays, so it returns null without a log
    // entry.
    if (!grid.HasField(label))
        return nullptr;
    const GFF4ListView list = grid.GetListByLabel(label);
    if (list.IsEmpty())
        return nullptr;
    // The callers walk the bytes with a fixed element width, so another element type would be read
    // with the wrong stride.
    if (list.GetElementType() != type)
    {
        QM_LOG(Warning, u"Path grid \"%ls\": the %ls list has element type %u; it is not used", source.c_str(), what,
               list.GetElementType());
        return nullptr;
    }
    // GetCount is already cut to the elements inside the bytes.
    const uint32_t count = list.GetCount();
    // Written before the length test, so the caller learns the count even of a list that is then
    // refused as too short. The earlier returns leave it untouched, which is why Load starts its
    // count at 0.
    if (countOut)
        *countOut = count;
    if (static_cast<uint64_t>(count) < needed)
    {
        QM_LOG(Warning, u"Path grid \"%ls\": the %ls list holds %u of %llu entries; it is not used", source.c_str(),
               what, count, static_cast<unsigned long long>(needed));
        return nullptr;
    }
    // The elements begin four bytes past the list's address. The count test matters when `needed`
    // is 0, because an empty list would otherwise pass the length test.
    return count == 0 ? nullptr : list.GetAddress() + 4;
}
}

// Constructor and destructor are defined here because the header only forward-declares
// PathRegionAbstraction, and a unique_ptr can delete its object only where the type is complete.
PathGrid::PathGrid() = default;
PathGrid::~PathGrid() = default;

// Brings the grid to the state in which IsPresent is false and the cell queries give their neutral
// answers. The origin, up axis, cell size and offset keep their last values until Load replaces
// them.
void PathGrid::Clear()
{
    m_width = m_height = m_zoneWidth = m_zoneHeight = 0;
    m_zoneShift = 0;
    m_cells.clear();
    m_heights = m_tags = m_zoneIds8 = m_zoneIds16 = nullptr;
    m_ownsArrays = false;
    m_ownedHeights.clear();
    m_ownedTags.clear();
    m_ownedZones.clear();
    m_abstraction.reset();
    m_abstractionSource = "none";
    m_abstractionNote.clear();
    m_regions.clear();
    m_regionsStale = true;
}

bool PathGrid::LoadFromLayout(const GFF4StructView& layout, bool withAbstraction, const YDBase::YDString& source)
{
    const GFF4StructView grid = layout.IsEmpty() ? GFF4StructView() : ReadStructField(layout, LayoutGridField);
    if (grid.IsEmpty())
    {
        // Load, which clears by itself, is not reached on this path, so without this call the
        // cells of an earlier layout would stay in use.
        Clear();
        return false;
    }
    return Load(grid, withAbstraction, false, source);
}

bool PathGrid::Load(const GFF4StructView& grid, bool withAbstraction, bool copyArrays, const YDBase::YDString& source)
{
    // Clearing before any check means that each `return false` below leaves an empty grid rather
    // than a mix of old and new data.
    Clear();
    if (grid.IsEmpty())
        return false;
    const int32_t width = grid.GetInt32ByLabel(WidthField, 0);
    const int32_t height = grid.GetInt32ByLabel(HeightField, 0);
    if (width <= 0 || height <= 0)
    {
        QM_LOG(Warning, u"Path grid \"%ls\": %d x %d cells is no grid", source.c_str(), width, height);
        return false;
    }
    // NodeId packs the column and the row into 16 bits each, so a larger index would run into the
    // other half or be cut.
    if (width > MaxSide || height > MaxSide)
    {
        QM_LOG(Error, u"Path grid \"%ls\": %d x %d cells is more than node ids can address; it is not used",
               source.c_str(), width, height);
        return false;
    }
    // The sides must be stored before SetData runs, since it takes the array lengths and the zone
    // shift from them.
    m_width = width;
    m_height = height;
    const float cellSize = grid.GetFloatByLabel(CellSizeField, 0.0f);
    // A NaN fails the comparison and an infinity fails isfinite, so both end at the minimum, as do
    // zero and negative sizes.
    m_cellSize = cellSize >= GridMinCellSize && std::isfinite(cellSize) ? cellSize : GridMinCellSize;
    // NaN as the default marks a missing field, so an explicit offset of 0 is still honoured. A
    // missing offset becomes half a cell, for example 0.375 for cells of 0.75.
    const float offset = grid.GetFloatByLabel(OffsetField, std::numeric_limits<float>::quiet_NaN());
    m_offset = std::isfinite(offset) ? offset : m_cellSize * 0.5f;
    m_stepHeight = grid.GetFloatByLabel(StepHeightField, 0.0f);
    m_origin = grid.GetVector3ByLabel(OriginField, Math::Vector3f{0.0f, 0.0f, 0.0f});
    // ProjectToGround adds this vector to lift its start point, so its length has to be one unit.
    m_up = Math::Vector3f::Normalize(grid.GetVector3ByLabel(UpField, Math::Vector3f{0.0f, 0.0f, 1.0f}));

    // Multiplied in 64 bits because two sides of 65535 give 4294836225 cells, more than a signed
    // 32-bit product can hold.
    const uint64_t cellCount = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const uint8_t* cells = GridListData(grid, CellsField, GFF4::UInt8, cellCount, u"cell", source);
    if (!cells)
        QM_LOG(Warning, u"Path grid \"%ls\": no usable cell bytes; every cell is blocked", source.c_str());
    const uint8_t* heights = GridListData(grid, HeightsField, GFF4::Int16, cellCount, u"height", source);
    const uint8_t* tags = GridListData(grid, TagsField, GFF4::Int8, cellCount, u"tag", source);
    // The zone lists are asked for with a needed length of 0, because their right length depends
    // on the zone shift, which SetData works out from this count.
    uint32_t zoneCount = 0;
    const uint8_t* zones8 = GridListData(grid, Zones8Field, GFF4::UInt8, 0, u"zone", source, &zoneCount);
    const uint8_t* zones16 = nullptr;
    // The 16-bit list is considered only when the 8-bit field is absent. An 8-bit list that is
    // present but unusable leaves the grid without zones.
    if (!zones8 && !grid.HasField(Zones8Field))
        zones16 = GridListData(grid, Zones16Field, GFF4::UInt16, 0, u"zone", source, &zoneCount);
    // Must come before the regions are read or built, as both receive this grid and need its cells
    // in place.
    SetData(cells, heights, tags, zones8, zones16, zoneCount, copyArrays);

    // Without cell bytes every cell is blocked: there are no regions to find, and a file that
    // names huge sides without their bytes costs no sweep over them.
    if (withAbstraction && HasCells())
    {
        std::string refusal;
        std::unique_ptr<PathRegionAbstraction> stored = PathRegionAbstraction::ReadStored(grid, *this, &refusal);
        if (stored)
        {
            SetAbstraction(std::move(stored));
            m_abstractionSource = "stored";
        }
        else
        {
            if (!refusal.empty())
                QM_LOG(Warning, u"Path grid \"%ls\": the stored regions are refused (%hs); they are built again",
                       source.c_str(), refusal.c_str());
            SetAbstraction(PathRegionAbstractionBuilder(*this, -1).Build());
            // An empty refusal means that no reason was given, so the regions count as built for
            // the first time. Otherwise the reason is kept as the note.
            m_abstractionSource = refusal.empty() ? "built" : "rebuilt";
            m_abstractionNote = refusal;
        }
    }
    return true;
}

void PathGrid::SetData(const uint8_t* cells, const uint8_t* heights, const uint8_t* tags, const uint8_t* zoneIds8,
                       const uint8_t* zoneIds16, uint32_t zoneCount, bool copyArrays)
{
    // The old copies are dropped before the arguments are read, so the pointers passed in must not
    // point into this grid's own arrays.
    m_ownedHeights.clear();
    m_ownedTags.clear();
    m_ownedZones.clear();
    m_ownsArrays = false;
    m_regionsStale = true;
    // Negative sides are raised to 0 before the conversion, since they would wrap to huge unsigned
    // values.
    const size_t count = static_cast<size_t>(std::max(m_width, 0)) * static_cast<size_t>(std::max(m_height, 0));
    if (cells && count > 0)
        m_cells.assign(cells, cells + count);
    else
        m_cells.clear();
    m_heights = count > 0 ? heights : nullptr;
    m_tags = count > 0 ? tags : nullptr;
    m_zoneIds8 = zoneIds8;
    // At most one zone pointer is kept, and the 8-bit ids win. GetZoneId relies on this to choose
    // the element width.
    m_zoneIds16 = zoneIds8 ? nullptr : zoneIds16;

    // The zone shift is the first whose map has exactly as many entries as the list; a shift that
    // empties the map first, or the 32 bits of a side, ends the search without a zone map.
    m_zoneWidth = m_width;
    m_zoneHeight = m_height;
    m_zoneShift = 0;
    bool zoneMap = false;
    if ((m_zoneIds8 || m_zoneIds16) && m_width > 0 && m_height > 0)
    {
        // A grid 100 wide and 60 high with 375 zone entries is tried as 60 x 100 = 6000, 30 x 50 =
        // 1500 and 15 x 25 = 375, so the shift is 2 and one zone entry covers 4 x 4 cells.
        for (int32_t shift = 0; shift < 31; ++shift)
        {
            const int64_t entries = static_cast<int64_t>(m_height >> shift) * static_cast<int64_t>(m_width >> shift);
            if (entries == 0)
                break;
            if (entries == static_cast<int64_t>(zoneCount))
            {
                m_zoneShift = shift;
                m_zoneWidth = m_width >> shift;
                m_zoneHeight = m_height >> shift;
                zoneMap = true;
                break;
            }
        }
    }
    // Without an exact match the list's row length is unknown, so the ids cannot be indexed.
    // HasZoneMap then answers false.
    if (!zoneMap)
        m_zoneIds8 = m_zoneIds16 = nullptr;

    // Each pointer is moved to its copy, so the caller may release the file bytes afterwards.
    // Without copying, those bytes must outlive the grid's use of them.
    if (copyArrays)
    {
        m_ownsArrays = true;
        if (m_heights)
        {
            m_ownedHeights.assign(m_heights, m_heights + count * 2);
            m_heights = m_ownedHeights.data();
        }
        if (m_tags)
        {
            m_ownedTags.assign(m_tags, m_tags + count);
            m_tags = m_ownedTags.data();
        }
        // A zone pointer that is still set has matched a map of exactly this many entries, so the
        // count is also the length to copy.
        const size_t zones = static_cast<size_t>(zoneCount);
        if (m_zoneIds8)
        {
            m_ownedZones.assign(m_zoneIds8, m_zoneIds8 + zones);
            m_zoneIds8 = m_ownedZones.data();
        }
        else if (m_zoneIds16)
        {
            m_ownedZones.assign(m_zoneIds16, m_zoneIds16 + zones * 2);
            m_zoneIds16 = m_ownedZones.data();
        }
    }
}

// Takes ownership and destroys the previous abstraction. The source and note texts are left as
// they were, so Load sets them after this call.
void PathGrid::SetAbstraction(std::unique_ptr<PathRegionAbstraction> abstraction)
{
    m_abstraction = std::move(abstraction);
}

// --- cells ---------------------------------------------------------------------------------------

uint8_t PathGrid::GetCellByte(int32_t row, int32_t column) const
{
    // The answer 9 has both counts at zero and a type that is neither walkable nor on the grid, so
    // callers can probe neighbours past the edge without a test of their own.
    return IsInside(row, column) && !m_cells.empty() ? m_cells[Index(row, column)] : uint8_t{9};
}

uint8_t PathGrid::GetCellType(int32_t row, int32_t column) const
{
    // The low four bits hold the type: a byte of 0x57 is type 7, with an avoidance count of 1 and
    // a crowd count of 1.
    return static_cast<uint8_t>(GetCellByte(row, column) & 0x0F);
}

void PathGrid::SetCellType(int32_t row, int32_t column, uint8_t type)
{
    if (!IsInside(row, column) || m_cells.empty())
        return;
    uint8_t& cell = m_cells[Index(row, column)];
    // The regions depend only on whether a type is below 8. Changing 0 to 5 keeps them valid,
    // while changing 7 to 8 makes them stale.
    const bool wasBlocked = (cell & 0x0F) >= 8;
    cell = static_cast<uint8_t>((cell & 0xF0) | (type & 0x0F));
    if (wasBlocked != ((cell & 0x0F) >= 8))
        m_regionsStale = true;
}

int32_t PathGrid::GetAvoidanceCount(int32_t row, int32_t column) const
{
    return IsInside(row, column) && !m_cells.empty() ? (m_cells[Index(row, column)] >> 4) & 0x03 : 0;
}

bool PathGrid::IsCrowded(int32_t row, int32_t column) const
{
    // The crowd count fills the top two bits of an unsigned byte, so the shift alone isolates it
    // and no mask is needed.
    return IsInside(row, column) && !m_cells.empty() && (m_cells[Index(row, column)] >> 6) != 0;
}

// Shared by the four count changes below: a shift of 4 selects the avoidance count and 6 the crowd
// count. The type and the other count keep their bits, and the regions stay valid because blocking
// does not change.
void PathGrid::ChangeCount(int32_t row, int32_t column, int shift, int step)
{
    if (!IsInside(row, column) || m_cells.empty())
        return;
    uint8_t& cell = m_cells[Index(row, column)];
    // The clamp keeps the result within two bits, so a step cannot carry into neighbouring bits.
    // Adding at 3 leaves 3, and removing at 0 leaves 0.
    const int count = std::clamp(((cell >> shift) & 0x03) + step, 0, 3);
    cell = static_cast<uint8_t>((cell & ~(0x03 << shift)) | (count << shift));
}

void PathGrid::AddAvoidance(int32_t row, int32_t column) { ChangeCount(row, column, 4, 1); }
void PathGrid::RemoveAvoidance(int32_t row, int32_t column) { ChangeCount(row, column, 4, -1); }
void PathGrid::AddCrowd(int32_t row, int32_t column) { ChangeCount(row, column, 6, 1); }
void PathGrid::RemoveCrowd(int32_t row, int32_t column) { ChangeCount(row, column, 6, -1); }

float PathGrid::GetHeight(int32_t row, int32_t column) const
{
    if (!IsInside(row, column) || !m_heights)
        return 0.0f;
    // A raw value of 24 gives a height of 1.5.
    return static_cast<float>(RawHeightAt(GetRowHeights(row), column)) / HeightUnit;
}

bool PathGrid::CanStep(int32_t fromRow, int32_t fromColumn, int32_t toRow, int32_t toColumn) const
{
    // The start may be type 8 but the target may not, so a body can leave such a cell without
    // entering another. A grid without heights gives an infinite difference, which refuses every
    // step.
    return GetCellType(fromRow, fromColumn) < 9 && GetCellType(toRow, toColumn) < 8 &&
           GetHeightDifference(fromRow, fromColumn, toRow, toColumn) <= GridStepRise;
}

bool PathGrid::CanStepLoose(int32_t fromRow, int32_t fromColumn, int32_t toRow, int32_t toColumn) const
{
    return GetCellType(fromRow, fromColumn) < 9 && GetCellType(toRow, toColumn) < 9 &&
           GetHeightDifference(fromRow, fromColumn, toRow, toColumn) <= GridStepRise;
}

int32_t PathGrid::GetCellTag(int32_t row, int32_t column) const
{
    if (!IsInside(row, column) || !m_tags)
        return 0;
    // The byte is read as signed, so 0xFF gives -1. A result of 0 can be a stored tag or the
    // answer for no tag.
    return static_cast<int8_t>(m_tags[Index(row, column)]);
}

int32_t PathGrid::GetZoneId(int32_t row, int32_t column) const
{
    if (!IsInside(row, column) || (!m_zoneIds8 && !m_zoneIds16))
        return -1;
    // Sides that are no multiple of the zone's cells leave their last cells beyond the map.
    const int32_t zoneRow = row >> m_zoneShift;
    // With 101 columns and a shift of 2 the map is 25 wide, and column 100 falls on zone column
    // 25, one past its end.
    const int32_t zoneColumn = column >> m_zoneShift;
    if (zoneRow >= m_zoneHeight || zoneColumn >= m_zoneWidth)
        return -1;
    const size_t index = static_cast<size_t>(zoneRow) * static_cast<size_t>(m_zoneWidth) + static_cast<size_t>(zoneColumn);
    int32_t zone = 0;
    if (m_zoneIds8)
        zone = m_zoneIds8[index];
    else
    {
        uint16_t value = 0;
        // Copied bytewise because the ids lie in raw file bytes, which need not be aligned for
        // 16-bit reads.
        std::memcpy(&value, m_zoneIds16 + index * 2, sizeof(value));
        zone = value;
    }
    // The value 255 means no zone in the 16-bit list too, while larger ids there are returned as
    // they are.
    return zone == 255 ? -1 : zone;
}

// --- positions -----------------------------------------------------------------------------------

Math::Vector3f PathGrid::GetCellCentre(int32_t row, int32_t column) const
{
    if (!IsInside(row, column))
        return m_origin;
    return Math::Vector3f(m_origin.x + static_cast<float>(column) * m_cellSize + m_offset,
                          m_origin.y + static_cast<float>(row) * m_cellSize + m_offset, 0.0f);
}

Math::Vector3f PathGrid::GetCellPoint(int32_t row, int32_t column, bool projectToGround,
                                      Graphics::ISceneInstance* scene) const
{
    if (!IsInside(row, column))
        return m_origin;
    Math::Vector3f point = GetCellCentre(row, column);
    if (projectToGround)
    {
        // Sets the height from which the ray starts, and the result when nothing is hit, since
        // ProjectToGround then leaves the point alone.
        point.z = m_origin.z;
        ProjectToGround(point, scene);
    }
    else
        point.z = GetHeight(row, column);
    return point;
}

bool PathGrid::ProjectToGround(Math::Vector3f& point, Graphics::ISceneInstance* scene) const
{
    if (!scene)
        scene = Ydrin::GetGraphics().GetCurrentScene();
    Physics::IPhysicsScene* physics = scene ? scene->GetPhysicsScene() : nullptr;
    if (!physics)
        return false;
    // Starting one unit up along the axis lets the ray find ground that lies level with the point
    // or slightly above it.
    const Math::Vector3f start = point + m_up;
    const Math::Vector3f down(-m_up.x, -m_up.y, -m_up.z);
    std::vector<Physics::RayHit> hits;
    physics->RaycastAll(start, down, GroundRayFlags, hits);
    bool found = false;
    float best = 0.0f;
    for (const Physics::RayHit& hit : hits)
    {
        // The squared distance is compared with the squared limit, which avoids a square root per
        // hit.
        const Math::Vector3f along = hit.point - start;
        // The scene's all-hits ray has no length of its own.
        if (along.x * along.x + along.y * along.y + along.z * along.z > GroundRayLength * GroundRayLength)
            continue;
        if (!found || hit.point.z > best)
            best = hit.point.z;
        found = true;
    }
    // Only z is replaced; x and y stay, even when the up axis is tilted.
    if (found)
        point.z = best;
    return found;
}

bool PathGrid::HasStandingCell(const Math::Vector3f& min, const Math::Vector3f& max, float radius,
                               float headroom) const
{
    if (!IsPresent())
        return false;
    const Math::Vector3f low(min.x - radius, min.y - radius, min.z);
    const Math::Vector3f high(max.x + radius, max.y + radius, max.z);
    // GetRow and GetColumn raise positions before the corner to 0, so a box that hangs over the
    // near edge is clipped there. A value of -1 means a coordinate that is not finite or is too
    // large.
    const int32_t r0 = GetRow(low);
    const int32_t c0 = GetColumn(low);
    int32_t r1 = GetRow(high);
    int32_t c1 = GetColumn(high);
    if (r0 < 0 || c0 < 0 || r1 < 0 || c1 < 0)
        return false;
    // There is no upper clamp in GetRow, so the far edge is clipped here. A box wholly past it has
    // a first row or column beyond the last, and the loops do not run.
    r1 = std::min(r1, m_height - 1);
    c1 = std::min(c1, m_width - 1);
    for (int32_t row = r0; row <= r1; ++row)
    {
        for (int32_t column = c0; column <= c1; ++column)
        {
            if (!IsWalkable(row, column))
                continue;
            const float h = GetHeight(row, column);
            // For a cell at height 2 and a headroom of 2, a box from z 2.5 to 5 matches because 1
            // < 5 and 2.5 <= 4. A box starting at 4.5 is too high.
            if (h - 1.0f < max.z && min.z <= h + headroom)
                return true;
        }
    }
    return false;
}

// --- point queries -------------------------------------------------------------------------------

bool PathGrid::FindCell(const Math::Vector3f& point, int32_t& column, int32_t& row) const
{
    if (!IsPresent())
        return false;
    // Floor rather than truncation, so a point just before the corner gives -1 and is not taken
    // for cell 0. The offset plays no part: cell 0 spans from the origin to one cell size further.
    const float x = std::floor((point.x - m_origin.x) / m_cellSize);
    const float y = std::floor((point.y - m_origin.y) / m_cellSize);
    // Written as a negated range test so that NaN is refused too, and placed before the casts so
    // that they convert only values within the grid.
    if (!(x >= 0.0f && y >= 0.0f && x < static_cast<float>(m_width) && y < static_cast<float>(m_height)))
        return false;
    // The outputs are written only on success. Their order is column then row, the reverse of the
    // cell queries' parameters.
    column = static_cast<int32_t>(x);
    row = static_cast<int32_t>(y);
    return true;
}

void PathGrid::FindRegions() const
{
    // Flood fill with an explicit stack, which avoids deep recursion on large open areas. It is
    // const but writes the mutable cache, and blocked cells keep -1.
    m_regions.assign(m_cells.size(), -1);
    int32_t next = 0;
    std::vector<size_t> open;
    for (size_t start = 0; start < m_cells.size(); ++start)
    {
        if (CellBlocked(start) || m_regions[start] >= 0)
            continue;
        // Cells are numbered when pushed, not when popped, so no cell enters the stack twice.
        m_regions[start] = next;
        open.push_back(start);
        while (!open.empty())
        {
            const size_t cell = open.back();
            open.pop_back();
            const int32_t column = static_cast<int32_t>(cell % static_cast<size_t>(m_width));
            const int32_t row = static_cast<int32_t>(cell / static_cast<size_t>(m_width));
            // Diagonals are left out, so two open cells that meet only at a corner belong to
            // different regions unless another path joins them.
            const int32_t neighbours[4][2] = {{row, column - 1}, {row, column + 1}, {row - 1, column}, {row + 1, column}};
            for (const auto& [r, c] : neighbours)
            {
                // Must precede Index: column -1 would otherwise address the last cell of the row
                // before.
                if (!IsInside(r, c))
                    continue;
                const size_t index = Index(r, c);
                if (CellBlocked(index) || m_regions[index] >= 0)
                    continue;
                m_regions[index] = next;
                open.push_back(index);
            }
        }
        ++next;
    }
    m_regionsStale = false;
}

int32_t PathGrid::GetRegion(const Math::Vector3f& point) const
{
    int32_t column = 0;
    int32_t row = 0;
    if (!FindCell(point, column, row) || m_cells.empty())
        return -1;
    // Finding the regions on demand lets many stamps in a row cost one sweep. Ids are handed out
    // anew in each sweep, so they should not be kept across a change of blocking.
    if (m_regionsStale)
        FindRegions();
    return m_regions[Index(row, column)];
}

bool PathGrid::IsBlocked(const Math::Vector3f& point) const
{
    int32_t column = 0;
    int32_t row = 0;
    // The order matters, because row and column are meaningful only after FindCell succeeds.
    return !FindCell(point, column, row) || !IsWalkable(row, column);
}

bool PathGrid::AreConnected(const Math::Vector3f& a, const Math::Vector3f& b) const
{
    if (!IsPresent())
        return false;
    const float length = Distance2D(b, a);
    // A line of length 3 over cells of 0.75 wants 16 samples, which tests 17 points including both
    // ends.
    const float wanted = std::ceil(length / m_cellSize * GridLineSamplesPerCell);
    // The range is tested before the cast, and at least one sample is used so that two equal
    // points do not divide by zero below.
    const int32_t samples = std::isfinite(wanted) && wanted < static_cast<float>(GridMaxLineSamples)
                                ? std::max(static_cast<int32_t>(wanted), 1)
                                : GridMaxLineSamples;
    for (int32_t i = 0; i <= samples; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(samples);
        if (IsBlocked(Math::Vector3f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z)))
            return false;
    }
    return true;
}

bool PathGrid::GetHeight(const Math::Vector3f& point, float& height) const
{
    int32_t column = 0;
    int32_t row = 0;
    if (!FindCell(point, column, row))
        return false;
    height = GetHeight(row, column);
    return true;
}

bool PathGrid::CanStand(const Math::Vector3f& point, float radius) const
{
    int32_t column = 0;
    int32_t row = 0;
    if (!FindCell(point, column, row) || !IsWalkable(row, column))
        return false;
    // A negative or non-finite radius becomes 0, which leaves only the cell under the point to
    // decide.
    const float r = std::isfinite(radius) ? std::max(radius, 0.0f) : 0.0f;
    // A body reaching off the grid stands partly on nothing.
    if (point.x - r < m_origin.x || point.y - r < m_origin.y ||
        point.x + r >= m_origin.x + m_cellSize * static_cast<float>(m_width) ||
        point.y + r >= m_origin.y + m_cellSize * static_cast<float>(m_height))
        return false;
    // Only the cells under the body's square, clipped to the grid, so a tiny cell costs no more
    // than the grid holds.
    const auto first = [&](float v, float origin, int32_t count) {
        // The index is clipped while still a float, so the cast receives only values that fit the
        // grid.
        const float index = std::floor((v - origin) / m_cellSize);
        return index <= 0.0f ? 0 : index >= static_cast<float>(count - 1) ? count - 1 : static_cast<int32_t>(index);
    };
    const int32_t c0 = first(point.x - r, m_origin.x, m_width);
    const int32_t c1 = first(point.x + r, m_origin.x, m_width);
    const int32_t r0 = first(point.y - r, m_origin.y, m_height);
    const int32_t r1 = first(point.y + r, m_origin.y, m_height);
    for (int32_t y = r0; y <= r1; ++y)
    {
        for (int32_t x = c0; x <= c1; ++x)
        {
            if (IsWalkable(y, x))
                continue;
            // The nearest point of the blocked cell to the body's centre.
            const float left = m_origin.x + m_cellSize * static_cast<float>(x);
            const float bottom = m_origin.y + m_cellSize * static_cast<float>(y);
            const float nx = std::clamp(point.x, left, left + m_cellSize) - point.x;
            const float ny = std::clamp(point.y, bottom, bottom + m_cellSize) - point.y;
            // The comparison is strict, so a body may just touch a blocked cell. With a radius of
            // 0.5, a cell 0.5 away is accepted and one 0.4 away is refused, since 0.16 < 0.25.
            if (nx * nx + ny * ny < r * r)
                return false;
        }
    }
    return true;
}

// The box is only recorded. Cell types and regions do not change, so walkability queries do not
// see it and callers must ask OverlapsStaticBox as well.
void PathGrid::AddStaticBox(const Math::Vector3f& min, const Math::Vector3f& max)
{
    m_boxes.push_back(StaticBox{min, max});
}

bool PathGrid::OverlapsStaticBox(const Math::Vector3f& min, const Math::Vector3f& max) const
{
    return std::any_of(m_boxes.begin(), m_boxes.end(), [&](const StaticBox& box) {
        // Strict comparisons on all three axes mean that boxes which only share a face do not
        // overlap. Each box needs min not above max on each axis for this to hold.
        return min.x < box.max.x && max.x > box.min.x && min.y < box.max.y && max.y > box.min.y &&
               min.z < box.max.z && max.z > box.min.z;
    });
}
