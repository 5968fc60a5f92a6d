/*
 * Decodes the two flat arrays of a path grid summary, checks them, and answers lookups on them.
 * Data enters through the constructor, directly or from ReadStored, which hands an abstraction on
 * only after Validate has passed it. PairAt and EdgeRange turn an entry and region into pool
 * positions, and both levels share them, super sectors following the sectors in the entry array.
 * FindRegion ties a grid cell to a region by searching outward inside its sector. The override
 * methods rewrite representatives in the pool itself, so later lookups see the moved cells until
 * the matching restore call.
 */
#include "world/pathfinding/PathRegionAbstraction.h"

#include "world/areas/PathGrid.h"

#include "resources/gff4/GFF4StructView.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

namespace
{
// Returned by PairAt and GetEntryOffset for a bad index; callers must compare against it before
// indexing the pool.
constexpr size_t NoPoolPosition = static_cast<size_t>(-1);

// Row and column steps of the eight edge directions: north, east, south, west, north-east,
// south-east, south-west, north-west.
constexpr int32_t RegionDirectionRow[8] = {-1, 0, 1, 0, -1, 1, 1, -1};
// Indexed by the top three bits of an edge byte, so 0 to 7 always fits. The order must match the
// flat offsets in Neighbours.
constexpr int32_t RegionDirectionColumn[8] = {0, 1, 0, -1, 1, 1, -1, -1};

// Rounds up, so a partly filled last sector still counts: 33 cells in sectors of 16 give 3.
int32_t CeilDivide(int32_t value, int32_t by)
{
    return by > 0 ? (value + by - 1) / by : 0;
}
}

// The grid is kept by reference and must outlive this object.
PathRegionAbstraction::PathRegionAbstraction(const PathGrid& grid, int32_t sectorSize, std::vector<Entry> entries,
                                             std::vector<uint8_t> pool)
    : m_grid(grid), m_sectorSize(sectorSize), m_entries(std::move(entries)), m_pool(std::move(pool))
{
    if (m_sectorSize > 0)
    {
        m_sectorsAcross = CeilDivide(grid.GetColumnCount(), m_sectorSize);
        m_sectorsDown = CeilDivide(grid.GetRowCount(), m_sectorSize);
    }
    // A drop between neighbouring offsets is the only trace of the 16-bit wrap. Offsets 65000,
    // 65530, 40 set the wrap index to 2, and entry 2 then lies at 65576. The loop stops at the
    // first drop; Validate turns down a second.
    for (size_t i = 1; i < m_entries.size(); ++i)
    {
        if (m_entries[i].offset < m_entries[i - 1].offset)
        {
            m_wrapIndex = static_cast<int32_t>(i);
            break;
        }
    }
}

// Null has two meanings here: with the fields absent `refusal` stays untouched, while a stored
// form that was turned down writes its cause there.
std::unique_ptr<PathRegionAbstraction> PathRegionAbstraction::ReadStored(const GFF4StructView& gridStruct,
                                                                         const PathGrid& grid, std::string* refusal)
{
    if (gridStruct.IsEmpty() || !gridStruct.HasField(EntriesField) || !gridStruct.HasField(PoolField))
        return nullptr;
    const auto refuse = [&](std::string why) -> std::unique_ptr<PathRegionAbstraction> {
        if (refusal)
            *refusal = std::move(why);
        return nullptr;
    };
    const int32_t sectorSize = gridStruct.GetInt32ByLabel(SectorSizeField, DefaultStoredSectorSize);
    // Sixteen is the largest size whose local cell number, at most 16 x 16 - 1 = 255, fits the
    // representative's byte.
    if (sectorSize < 1 || sectorSize > 16)
        return refuse("sector size " + std::to_string(sectorSize) + " is not 1 to 16");
    const GFF4ListView entryList = gridStruct.GetListByLabel(EntriesField);
    const GFF4ListView poolList = gridStruct.GetListByLabel(PoolField);
    // The loop below reads raw bytes at a stride of 4, so another element size would be misread.
    // An empty list passes, as nothing is read from it.
    if (!entryList.IsEmpty() && entryList.GetElementSize() != 4)
        return refuse("the entries are not 4 bytes each");
    if (!poolList.IsEmpty() && poolList.GetElementSize() != 1)
        return refuse("the pool is not a list of bytes");
    const uint32_t entryCount = entryList.GetCount();
    const uint32_t poolSize = poolList.GetCount();
    std::vector<Entry> entries(entryCount);
    for (uint32_t i = 0; i < entryCount; ++i)
    {
        // The elements begin four bytes past the list's address. The offset is put together byte
        // by byte, low byte first, so neither alignment nor the host's byte order matters: 0x34,
        // 0x12 gives 0x1234.
        const uint8_t* at = entryList.GetAddress() + 4 + 4 * static_cast<size_t>(i);
        entries[i].offset = static_cast<uint16_t>(at[0] | (at[1] << 8));
        entries[i].count = at[2];
        entries[i].zero = at[3];
    }
    std::vector<uint8_t> pool(poolSize);
    if (poolSize > 0)
        std::memcpy(pool.data(), poolList.GetAddress() + 4, poolSize);
    // The constructor has to run first, because Validate relies on the sector counts and wrap
    // index it works out.
    auto abstraction = std::make_unique<PathRegionAbstraction>(grid, sectorSize, std::move(entries), std::move(pool));
    std::string why = abstraction->Validate();
    if (!why.empty())
        return refuse(std::move(why));
    return abstraction;
}

// The checks build on each other: the sector count before any division by it, the wrap before real
// offsets are used, and block bounds before edges are decoded. The first failure is returned.
std::string PathRegionAbstraction::Validate() const
{
    if (m_sectorSize < 1 || m_sectorSize > 16)
        return "sector size " + std::to_string(m_sectorSize) + " is not 1 to 16";
    const int32_t sectors = GetSectorCount();
    if (sectors <= 0)
        return "the grid has no sectors";
    const size_t entries = m_entries.size();
    // Only two lengths are accepted: one entry per sector, or that plus one per super sector. A
    // grid of 5 x 3 sectors needs 15 entries or 15 + 6 = 21.
    const bool upper = static_cast<int32_t>(entries) > sectors;
    if (static_cast<int32_t>(entries) < sectors ||
        (upper && static_cast<int32_t>(entries) != sectors + GetSuperSectorCount()))
        return std::to_string(entries) + " entries for " + std::to_string(sectors) + " sectors";
    for (size_t i = 1; i < entries; ++i)
    {
        if (m_entries[i].offset < m_entries[i - 1].offset && static_cast<int32_t>(i) != m_wrapIndex)
            return "the offsets wrap twice";
    }
    // Every block inside the pool, its cumulative edge counts rising.
    for (size_t i = 0; i < entries; ++i)
    {
        const size_t offset = GetEntryOffset(static_cast<int32_t>(i));
        const size_t count = m_entries[i].count;
        const bool sectorEntry = static_cast<int32_t>(i) < sectors;
        // A sector's ids lie below its offset, one byte per region, so the offset must be at least
        // the count. Super entries have no ids and skip that test.
        if ((sectorEntry && offset < count) || offset + 2 * count > m_pool.size())
            return "the block of entry " + std::to_string(i) + " lies outside the pool";
        // The second byte of each pair is a running total. Totals 2, 5, 5 mean two edges, then
        // three, then none; a falling total would put a range's end before its start.
        uint8_t previous = 0;
        for (size_t region = 0; region < count; ++region)
        {
            const uint8_t end = m_pool[offset + 2 * region + 1];
            if (end < previous)
                return "the edge counts of entry " + std::to_string(i) + " fall";
            previous = end;
        }
        // After the loop `previous` holds the last total, which is the number of edge bytes in the
        // whole block.
        if (offset + 2 * count + previous > m_pool.size())
            return "the edges of entry " + std::to_string(i) + " lie outside the pool";
    }
    // Every edge names a neighbour inside the grid and a region it has.
    const int32_t superAcross = GetSuperAcross();
    const int32_t superDown = (m_sectorsDown + 1) / 2;
    // Super entries are numbered from 0 within their own level, so `base` leads from a neighbour's
    // number back to its entry.
    for (size_t i = 0; i < entries; ++i)
    {
        const bool sectorEntry = static_cast<int32_t>(i) < sectors;
        const int32_t index = sectorEntry ? static_cast<int32_t>(i) : static_cast<int32_t>(i) - sectors;
        const int32_t across = sectorEntry ? m_sectorsAcross : superAcross;
        const int32_t down = sectorEntry ? m_sectorsDown : superDown;
        const int32_t base = sectorEntry ? 0 : sectors;
        const int32_t levelCount = sectorEntry ? sectors : GetSuperSectorCount();
        for (int32_t region = 0; region < m_entries[i].count; ++region)
        {
            size_t first = 0;
            size_t end = 0;
            EdgeRange(static_cast<int32_t>(i), region, first, end);
            for (size_t at = first; at < end; ++at)
            {
                // For example 0x62 is binary 011 00010: direction 3, west, and region 2 of that
                // neighbour.
                const int32_t direction = m_pool[at] >> 5;
                // Row and column are tested apart because a flat index would hide a step over the
                // side: west from column 0 would look like the last column of the row above.
                const int32_t row = index / across + RegionDirectionRow[direction];
                const int32_t column = index % across + RegionDirectionColumn[direction];
                const int32_t neighbour = row * across + column;
                // The range tests must stay ahead of the region test, which indexes the entries
                // with `neighbour`.
                if (row < 0 || column < 0 || row >= down || column >= across || neighbour >= levelCount ||
                    (m_pool[at] & 0x1F) >= m_entries[static_cast<size_t>(base + neighbour)].count)
                    return "an edge of entry " + std::to_string(i) + " leads outside the grid";
            }
        }
    }
    return {};
}

size_t PathRegionAbstraction::GetEntryOffset(int32_t entry) const
{
    if (entry < 0 || entry >= static_cast<int32_t>(m_entries.size()))
        return NoPoolPosition;
    // Without a wrap the index is the largest int32_t, so no entry gets the extra 65536.
    return static_cast<size_t>(m_entries[static_cast<size_t>(entry)].offset) + (entry >= m_wrapIndex ? 65536u : 0u);
}

// Gives the position of the representative's byte; the running edge total is the byte after it,
// and the final test makes sure both lie in the pool.
size_t PathRegionAbstraction::PairAt(int32_t entry, int32_t region) const
{
    if (entry < 0 || entry >= static_cast<int32_t>(m_entries.size()) || region < 0 ||
        region >= m_entries[static_cast<size_t>(entry)].count)
        return NoPoolPosition;
    const size_t at = GetEntryOffset(entry) + 2 * static_cast<size_t>(region);
    return at + 1 < m_pool.size() ? at : NoPoolPosition;
}

// The edge bytes follow all pairs of the block, and a region's range starts at the total of the
// region before it. With offset 100 and totals 2, 5, 5 the edges begin at 106, so region 1 has
// [108, 111).
bool PathRegionAbstraction::EdgeRange(int32_t entry, int32_t region, size_t& first, size_t& end) const
{
    const size_t pair = PairAt(entry, region);
    if (pair == NoPoolPosition)
        return false;
    const size_t offset = GetEntryOffset(entry);
    const size_t edges = offset + 2 * static_cast<size_t>(m_entries[static_cast<size_t>(entry)].count);
    first = edges + (region > 0 ? m_pool[pair - 1] : 0u);
    end = edges + m_pool[pair + 1];
    // Keeps the range inside the pool even when Validate was not run. `first` is limited before
    // `end`, since std::clamp needs its lower bound not above the upper.
    first = std::min(first, m_pool.size());
    end = std::clamp(end, first, m_pool.size());
    return true;
}

// Takes column before row, whereas the grid's own methods take row first. With sectors of 16, five
// across, column 40 and row 20 fall in sector 1 x 5 + 2 = 7.
int32_t PathRegionAbstraction::GetSectorIndex(int32_t column, int32_t row) const
{
    if (!m_grid.IsInside(row, column) || m_sectorSize <= 0)
        return -1;
    return (row / m_sectorSize) * m_sectorsAcross + column / m_sectorSize;
}

int32_t PathRegionAbstraction::GetRegionCount(int32_t sector) const
{
    // An invalid sector gives -1, distinct from 0 for a sector without regions.
    if (sector < 0 || sector >= GetSectorCount() || sector >= static_cast<int32_t>(m_entries.size()))
        return -1;
    return m_entries[static_cast<size_t>(sector)].count;
}

void PathRegionAbstraction::GetRegionCell(int32_t sector, int32_t region, int32_t& x, int32_t& y) const
{
    x = y = -1;
    if (sector < 0 || sector >= GetSectorCount())
        return;
    const size_t pair = PairAt(sector, region);
    if (pair == NoPoolPosition)
        return;
    // With sectors of 16, five across, local cell 37 of sector 7 is column 2 x 16 + 5 = 37, row 16
    // + 2 = 18.
    const int32_t local = m_pool[pair];
    x = (sector % m_sectorsAcross) * m_sectorSize + local % m_sectorSize;
    y = (sector / m_sectorsAcross) * m_sectorSize + local / m_sectorSize;
}

int32_t PathRegionAbstraction::GetSuperSectorIndex(int32_t sector) const
{
    if (!HasUpperLevel() || sector < 0 || sector >= GetSectorCount())
        return -1;
    // Halves the sector's row and column: of 5 x 3 sectors, sector 13 is at row 2, column 3, hence
    // super sector 1 x 3 + 1 = 4.
    return (sector / m_sectorsAcross / 2) * GetSuperAcross() + (sector % m_sectorsAcross) / 2;
}

int32_t PathRegionAbstraction::GetSuperSectorCount() const
{
    if (m_sectorsAcross <= 0 || m_sectorsDown <= 0 || !HasUpperLevel())
        return 0;
    // The index of the last super sector plus one; 5 x 3 sectors give 1 x 3 + 2 + 1 = 6.
    return ((m_sectorsDown - 1) / 2) * GetSuperAcross() + (m_sectorsAcross - 1) / 2 + 1;
}

int32_t PathRegionAbstraction::GetSuperRegionCount(int32_t superSector) const
{
    const int32_t entry = GetSectorCount() + superSector;
    // A negative super sector must be refused, as the sum would otherwise land on a sector's
    // entry.
    if (!HasUpperLevel() || superSector < 0 || entry >= static_cast<int32_t>(m_entries.size()))
        return -1;
    return m_entries[static_cast<size_t>(entry)].count;
}

int32_t PathRegionAbstraction::GetSuperRegion(int32_t sector, int32_t region) const
{
    if (!HasUpperLevel() || sector < 0 || sector >= GetSectorCount() || PairAt(sector, region) == NoPoolPosition)
        return -1;
    const size_t offset = GetEntryOffset(sector);
    // Ids run backwards from the offset: region 0 at offset - 1, region 1 at offset - 2. The
    // subtraction may wrap around, so the next line checks the offset before using it.
    const size_t at = offset - 1 - static_cast<size_t>(region);
    return offset > static_cast<size_t>(region) ? m_pool[at] : -1;
}

void PathRegionAbstraction::GetSuperRegionCell(int32_t superSector, int32_t superRegion, int32_t& x,
                                               int32_t& y) const
{
    x = y = 0;
    const size_t pair = PairAt(GetSectorCount() + superSector, superRegion);
    if (superSector < 0 || pair == NoPoolPosition)
        return;
    const int32_t size = GetSuperSectorSize();
    const uint8_t cell = m_pool[pair];
    // In a super sector of 32 cells, 0x5C decodes to 5 x 32 / 16 = 10 columns and 12 x 32 / 16 =
    // 24 rows from its corner.
    x = (superSector % GetSuperAcross()) * size + (cell >> 4) * size / 16;
    y = (superSector / GetSuperAcross()) * size + (cell & 0x0F) * size / 16;
}

// `entry` selects the block while `index` is the position within the level. Results are appended,
// so the caller clears `out`.
void PathRegionAbstraction::Neighbours(int32_t entry, int32_t index, int32_t region, int32_t across, int32_t count,
                                       std::vector<Node>& out) const
{
    size_t first = 0;
    size_t end = 0;
    if (!EdgeRange(entry, region, first, end))
        return;
    const int32_t offsets[8] = {-across, 1, across, -1, -across + 1, across + 1, across - 1, -across - 1};
    for (size_t at = first; at < end; ++at)
    {
        const int32_t neighbour = index + offsets[m_pool[at] >> 5];
        // This tests the flat index alone; that no edge crosses the left or right side of the grid
        // is what Validate establishes.
        if (neighbour >= 0 && neighbour < count)
            out.push_back(Node{neighbour, m_pool[at] & 0x1F});
    }
}

void PathRegionAbstraction::GetRegionNeighbours(int32_t sector, int32_t region, std::vector<Node>& out) const
{
    // An index past the sectors would reach a super entry and be decoded with the wrong row width.
    if (sector < 0 || sector >= GetSectorCount())
        return;
    Neighbours(sector, sector, region, m_sectorsAcross, GetSectorCount(), out);
}

void PathRegionAbstraction::GetSuperRegionNeighbours(int32_t superSector, int32_t superRegion,
                                                     std::vector<Node>& out) const
{
    if (superSector < 0 || superSector >= GetSuperSectorCount())
        return;
    Neighbours(GetSectorCount() + superSector, superSector, superRegion, GetSuperAcross(), GetSuperSectorCount(),
               out);
}

int32_t PathRegionAbstraction::GetEdgeCount(int32_t sector, int32_t region) const
{
    size_t first = 0;
    size_t end = 0;
    if (sector < 0 || sector >= GetSectorCount() || !EdgeRange(sector, region, first, end))
        return 0;
    return static_cast<int32_t>(end - first);
}

// Breadth-first search over side steps from the cell, staying in its sector, until it meets a
// representative whose region is linked well enough. A region with no edges is never chosen this
// way.
int32_t PathRegionAbstraction::FindRegion(int32_t column, int32_t row) const
{
    const int32_t sector = GetSectorIndex(column, row);
    const int32_t count = GetRegionCount(sector);
    if (count <= 0)
        return -1;
    // A sole region is returned without looking at the cell or the region's links.
    if (count == 1)
        return 0;
    if (m_grid.GetCellType(row, column) >= 9)
        return -1;
    const int32_t s = m_sectorSize;
    const int32_t top = (sector / m_sectorsAcross) * s;
    const int32_t left = (sector % m_sectorsAcross) * s;
    std::vector<bool> seen(static_cast<size_t>(s * s), false);
    std::deque<int32_t> queue;
    // Numbers cells as the pool's representative bytes do, so the two can be compared directly.
    const auto local = [&](int32_t r, int32_t c) { return (r - top) * s + (c - left); };
    seen[static_cast<size_t>(local(row, column))] = true;
    queue.push_back(local(row, column));
    std::vector<Node> neighbours;
    while (!queue.empty())
    {
        const int32_t cell = queue.front();
        queue.pop_front();
        for (int32_t region = 0; region < count; ++region)
        {
            const size_t pair = PairAt(sector, region);
            if (pair == NoPoolPosition || m_pool[pair] != cell)
                continue;
            // A region reached by one link only, from a region that is itself a dead end, stands
            // for a corridor too thin to plan through.
            const int32_t edges = GetEdgeCount(sector, region);
            if (edges >= 2)
                return region;
            if (edges == 1)
            {
                // Needed because GetRegionNeighbours appends, and element 0 must belong to this
                // region.
                neighbours.clear();
                GetRegionNeighbours(sector, region, neighbours);
                if (!neighbours.empty() && GetEdgeCount(neighbours[0].sector, neighbours[0].region) >= 2)
                    return region;
            }
        }
        const int32_t r = top + cell / s;
        const int32_t c = left + cell % s;
        const int32_t steps[4][2] = {{r + 1, c}, {r - 1, c}, {r, c - 1}, {r, c + 1}};
        for (const auto& [nr, nc] : steps)
        {
            // The sector bounds keep `next` within `seen`; the grid test matters for sectors that
            // hang over the grid's right or bottom side.
            if (nr < top || nc < left || nr >= top + s || nc >= left + s || !m_grid.IsInside(nr, nc))
                continue;
            const int32_t next = local(nr, nc);
            if (seen[static_cast<size_t>(next)] || !m_grid.CanStepLoose(r, c, nr, nc))
                continue;
            // Marked when queued, not when taken out, so a cell enters the queue once.
            seen[static_cast<size_t>(next)] = true;
            queue.push_back(next);
        }
    }
    return -1;
}

void PathRegionAbstraction::GetSuperSectorSectors(int32_t superSector, std::vector<int32_t>& out) const
{
    out.clear();
    const int32_t superAcross = GetSuperAcross();
    if (superSector < 0 || superAcross <= 0)
        return;
    const int32_t row = (superSector / superAcross) * 2;
    const int32_t column = (superSector % superAcross) * 2;
    const int32_t candidates[4][2] = {{row, column}, {row + 1, column}, {row, column + 1}, {row + 1, column + 1}};
    for (const auto& [r, c] : candidates)
    {
        // Of 5 x 3 sectors, super sector 4 starts at row 2, column 2; row 3 does not exist,
        // leaving sectors 12 and 13.
        if (r < m_sectorsDown && c < m_sectorsAcross)
            out.push_back(r * m_sectorsAcross + c);
    }
}

PathRegionAbstraction::Node PathRegionAbstraction::FindRegionInSuperSector(int32_t superSector,
                                                                           int32_t superRegion) const
{
    std::vector<int32_t> sectors;
    GetSuperSectorSectors(superSector, sectors);
    for (const int32_t sector : sectors)
    {
        const int32_t count = GetRegionCount(sector);
        for (int32_t region = 0; region < count; ++region)
        {
            if (GetSuperRegion(sector, region) == superRegion)
                return Node{sector, region};
        }
    }
    return Node{};
}

void PathRegionAbstraction::OverrideRegionCell(int32_t sector, int32_t region, int32_t column, int32_t row)
{
    if (sector < 0 || sector >= GetSectorCount() || column < 0 || row < 0)
        return;
    const size_t pair = PairAt(sector, region);
    if (pair == NoPoolPosition)
        return;
    m_regionRestore.push_back(Restore{pair, m_pool[pair]});
    // Only the position within a sector is stored, so the cell must lie in the given sector: with
    // size 16, columns 40 and 56 both become 8.
    m_pool[pair] = static_cast<uint8_t>((row % m_sectorSize) * m_sectorSize + column % m_sectorSize);
}

void PathRegionAbstraction::RestoreRegionCells()
{
    // Going from the back matters when one region was overridden twice: the oldest saved byte is
    // written last and wins.
    while (!m_regionRestore.empty())
    {
        m_pool[m_regionRestore.back().at] = m_regionRestore.back().saved;
        m_regionRestore.pop_back();
    }
}

void PathRegionAbstraction::OverrideSuperRegionCell(int32_t superSector, int32_t superRegion, int32_t column,
                                                    int32_t row)
{
    const size_t pair = PairAt(GetSectorCount() + superSector, superRegion);
    if (superSector < 0 || pair == NoPoolPosition || column < 0 || row < 0)
        return;
    const int32_t size = GetSuperSectorSize();
    // Precision is a sixteenth of the super sector: in one of 32 cells, column 11 becomes 5 and
    // reads back as 10. Cells outside are held to the nearest edge, so each value fits its nibble.
    const int32_t x = std::clamp((column - (superSector % GetSuperAcross()) * size) * 16 / size, 0, 15);
    const int32_t y = std::clamp((row - (superSector / GetSuperAcross()) * size) * 16 / size, 0, 15);
    m_superRestore.push_back(Restore{pair, m_pool[pair]});
    m_pool[pair] = static_cast<uint8_t>((x << 4) | y);
}

// This level has its own undo list, so it can be restored while region overrides remain in place.
void PathRegionAbstraction::RestoreSuperRegionCells()
{
    while (!m_superRestore.empty())
    {
        m_pool[m_superRestore.back().at] = m_superRestore.back().saved;
        m_superRestore.pop_back();
    }
}
