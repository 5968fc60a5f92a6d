#pragma once
// The two-level summary of a path grid that long paths are planned on. The grid is cut into
// square sectors of s cells; the walkable cells of a sector that reach its outer ring fall into
// regions, linked to the regions of neighbouring sectors where a step across the border is
// possible. The regions of each block of 2 x 2 sectors (a super sector) are grouped again into
// super regions. Every region and super region has a representative cell.
//
// The whole summary is two flat arrays, as the layout file stores it: one 4-byte entry per sector
// (then per super sector), {16-bit offset, region count, 0}, and a byte pool. A sector's block is
// n super-region ids (reversed) before the offset, then per region its representative (local
// row x s + local column) and its cumulative edge count, then the edge bytes (direction in bits
// 5-7, neighbour region in bits 0-4). A super sector's block has no id bytes and keeps its
// representatives as two nibbles (x high, y low) in sixteenths of the super sector. Offsets are
// stored modulo 65536: entries from the wrap index on lie 65536 further.
//
// Node ids: (sector << 16) | region, and (super sector << 16) | super region.
//
// Update thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class GFF4StructView;
class PathGrid;

class PathRegionAbstraction
{
public:
    // The stored form in the grid struct.
    static constexpr uint32_t SectorSizeField = 3094;
    static constexpr uint32_t EntriesField = 3095;
    static constexpr uint32_t PoolField = 3096;
    static constexpr int32_t DefaultStoredSectorSize = 16;
    static constexpr uint8_t NoSuperRegion = 255;
    // Region indices are five bits in an edge byte.
    static constexpr int32_t MaxRegionsPerSector = 32;
    static constexpr int32_t NoWrap = 0x7FFFFFFF;

    struct Entry
    {
        uint16_t offset = 0;
        uint8_t count = 0;
        uint8_t zero = 0;
    };
    struct Node
    {
        int32_t sector = -1;
        int32_t region = -1;
        bool operator==(const Node&) const = default;
    };

    // Takes the arrays as they stand; `Validate` says whether they may be used.
    PathRegionAbstraction(const PathGrid& grid, int32_t sectorSize, std::vector<Entry> entries,
                          std::vector<uint8_t> pool);

    // The stored form of the grid struct; null when field 3095 or 3096 is absent. A stored form
    // that fails `Validate` is null too, with the cause in `refusal`.
    static std::unique_ptr<PathRegionAbstraction> ReadStored(const GFF4StructView& gridStruct, const PathGrid& grid,
                                                             std::string* refusal = nullptr);
    // Whether every entry and block lies inside the pool, every edge names a sector inside the
    // grid and a region it has, and the offsets wrap at most once. Empty when usable.
    std::string Validate() const;

    // Sector geometry.
    int32_t GetSectorSize() const { return m_sectorSize; }
    int32_t GetSectorsAcross() const { return m_sectorsAcross; }
    int32_t GetSectorsDown() const { return m_sectorsDown; }
    int32_t GetSectorCount() const { return m_sectorsAcross * m_sectorsDown; }
    int32_t GetSuperAcross() const { return (m_sectorsAcross + 1) / 2; }
    int32_t GetWrapIndex() const { return m_wrapIndex; }
    const std::vector<Entry>& GetEntries() const { return m_entries; }
    const std::vector<uint8_t>& GetPool() const { return m_pool; }
    // The real pool offset of an entry.
    size_t GetEntryOffset(int32_t entry) const;

    int32_t GetSectorIndex(int32_t column, int32_t row) const;
    int32_t GetRegionCount(int32_t sector) const;
    // The representative's (column, row); (-1, -1) for an invalid sector or region.
    void GetRegionCell(int32_t sector, int32_t region, int32_t& x, int32_t& y) const;
    bool HasUpperLevel() const { return static_cast<int32_t>(m_entries.size()) > GetSectorCount(); }
    int32_t GetSuperSectorIndex(int32_t sector) const;
    int32_t GetSuperSectorCount() const;
    int32_t GetSuperSectorSize() const { return 2 * m_sectorSize; }
    int32_t GetSuperRegionCount(int32_t superSector) const;
    // 255 = none; -1 without an upper level or for an invalid sector or region.
    int32_t GetSuperRegion(int32_t sector, int32_t region) const;
    // The decoded representative (column, row); (0, 0) past the entries.
    void GetSuperRegionCell(int32_t superSector, int32_t superRegion, int32_t& x, int32_t& y) const;
    void GetRegionNeighbours(int32_t sector, int32_t region, std::vector<Node>& out) const;
    void GetSuperRegionNeighbours(int32_t superSector, int32_t superRegion, std::vector<Node>& out) const;
    int32_t GetEdgeCount(int32_t sector, int32_t region) const;
    // The region of a cell; -1 when there is none.
    int32_t FindRegion(int32_t column, int32_t row) const;
    // The first region of the super sector whose super region id is the one wanted; (-1, -1).
    Node FindRegionInSuperSector(int32_t superSector, int32_t superRegion) const;
    // The sectors of a super sector in the order top-left, bottom-left, top-right, bottom-right,
    // leaving out those past the grid.
    void GetSuperSectorSectors(int32_t superSector, std::vector<int32_t>& out) const;

    // A representative moved for one search, undone in reverse order.
    void OverrideRegionCell(int32_t sector, int32_t region, int32_t column, int32_t row);
    void RestoreRegionCells();
    void OverrideSuperRegionCell(int32_t superSector, int32_t superRegion, int32_t column, int32_t row);
    void RestoreSuperRegionCells();

private:
    struct Restore
    {
        size_t at;
        uint8_t saved;
    };
    // The pool position of an entry's region pair; npos for an invalid index.
    size_t PairAt(int32_t entry, int32_t region) const;
    // [first, end) of an entry's region's edge bytes in the pool; false for an invalid index.
    bool EdgeRange(int32_t entry, int32_t region, size_t& first, size_t& end) const;
    void Neighbours(int32_t entry, int32_t index, int32_t region, int32_t across, int32_t count,
                    std::vector<Node>& out) const;

    const PathGrid& m_grid;
    int32_t m_sectorSize;
    int32_t m_sectorsAcross = 0;
    int32_t m_sectorsDown = 0;
    int32_t m_wrapIndex = NoWrap;
    std::vector<Entry> m_entries;
    std::vector<uint8_t> m_pool;
    std::vector<Restore> m_regionRestore;
    std::vector<Restore> m_superRestore;
};

// Builds the abstraction of a grid. Sector size -1 picks it from the grid's size: the integer part
// of (W x H)^(1/4) / 2 + 1, kept within 8 to 16.
class PathRegionAbstractionBuilder
{
public:
    PathRegionAbstractionBuilder(const PathGrid& grid, int32_t sectorSize);
    // Null (logged) only for an empty grid or a region level too large to address. A sector with
    // more than 32 regions starts the build again with sectors of 8, whose ring of 28 cells bounds
    // them; a super sector with more than 32 super regions, too many edges for a byte or a second
    // wrap of the offsets gives an abstraction without the upper level.
    std::unique_ptr<PathRegionAbstraction> Build();
    int32_t GetSectorSize() const { return m_sectorSize; }
    static int32_t AutomaticSectorSize(int32_t width, int32_t height);

private:
    std::unique_ptr<PathRegionAbstraction> BuildWith(int32_t sectorSize, bool& tooManyRegions);

    const PathGrid& m_grid;
    int32_t m_sectorSize;
};
