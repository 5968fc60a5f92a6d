/*
 * Splits a path grid into square sectors, floods the walkable cells of a sector into regions,
 * links regions across sector borders, then groups sectors two by two into super sectors with
 * super regions of their own. Build settles the sector size and calls BuildWith, whose numbered
 * steps depend on their order: labels must cover the whole grid before links are sought, and links
 * must be complete before the upper level is flooded over them. Both levels share one byte pool,
 * addressed by entries with 16-bit offsets. When the upper level does not fit its byte format, the
 * region level is returned alone.
 */
#include "world/pathfinding/PathRegionAbstraction.h"

#include "world/areas/PathGrid.h"

#include "base/log/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// The direction code between two (super) sectors one step apart; -1 when they are not.
int32_t BuilderDirectionCode(int32_t rowStep, int32_t columnStep)
{
    // Indexed by the two steps plus one. Codes 0 to 3 are north, east, south and west; 4 to 7 are
    // north-east, south-east, south-west and north-west. A row step of 1 with a column step of -1
    // reads codes[2][0], which is 6. BuildWith passes the same codes as literals when it records
    // region links, so table and literals must agree.
    static constexpr int32_t codes[3][3] = {{7, 0, 4}, {3, -1, 1}, {6, 2, 5}};
    if (rowStep < -1 || rowStep > 1 || columnStep < -1 || columnStep > 1)
        return -1;
    return codes[rowStep + 1][columnStep + 1];
}

// A one-way link from a region of the sector holding the list to a region of another sector. Both
// region numbers count from 0, one below the cell labels.
struct BuilderLink
{
    int32_t region;
    int32_t direction;
    int32_t sector;
    int32_t neighbourRegion;
    // Compares all four fields, so the duplicate search in BuildWith keeps links that differ only
    // in direction.
    bool operator==(const BuilderLink&) const = default;
};

// The labels of one sector, region i being label i + 1, and its recorded links.
struct BuilderSector
{
    // Row by row, sector size squared entries; -1 marks a cell that belongs to no region.
    std::vector<int8_t> labels;
    int32_t regions = 0;
    std::vector<BuilderLink> links;
    // One cell index per region, row * size + column inside the sector. With the largest size, 16,
    // the highest index is 255, which just fits the byte.
    std::vector<uint8_t> representatives;
};
}

// A negative size asks for the automatic one; any other value is clamped, so 0 becomes 8. The
// upper bound of 16 also keeps cell indices within a byte.
PathRegionAbstractionBuilder::PathRegionAbstractionBuilder(const PathGrid& grid, int32_t sectorSize)
    : m_grid(grid),
      m_sectorSize(sectorSize < 0 ? AutomaticSectorSize(grid.GetColumnCount(), grid.GetRowCount())
                                  : std::clamp(sectorSize, 8, 16))
{
}

// Half the fourth root of the cell count, plus one, cut to a whole number and clamped. A grid of
// 300 by 300 gives 17.3 * 0.5 + 1 = 9.66, so 9; one of 1024 by 1024 gives 17, clamped to 16.
int32_t PathRegionAbstractionBuilder::AutomaticSectorSize(int32_t width, int32_t height)
{
    // Multiplied as doubles, since the product of two large sides could overflow 32 bits.
    const double cells = static_cast<double>(std::max(width, 0)) * static_cast<double>(std::max(height, 0));
    const int32_t size = static_cast<int32_t>(std::pow(cells, 0.25) * 0.5 + 1.0);
    return std::clamp(size, 8, 16);
}

// Returns null for an absent grid, and also when BuildWith fails for a reason that smaller sectors
// are not tried for. After a retry the size stays 8, so a later call starts from 8.
std::unique_ptr<PathRegionAbstraction> PathRegionAbstractionBuilder::Build()
{
    if (!m_grid.IsPresent())
        return nullptr;
    bool tooManyRegions = false;
    std::unique_ptr<PathRegionAbstraction> built = BuildWith(m_sectorSize, tooManyRegions);
    if (tooManyRegions && m_sectorSize != 8)
    {
        // A sector of 8 has 28 cells on its ring, so it cannot hold more than 28 regions.
        QM_LOG(Warning, u"Path regions: a sector of %d cells holds more than %d regions; sectors of 8 are used",
               m_sectorSize, PathRegionAbstraction::MaxRegionsPerSector);
        m_sectorSize = 8;
        built = BuildWith(m_sectorSize, tooManyRegions);
    }
    return built;
}

// Null with tooManyRegions set means that a sector was too crowded and a smaller size may work;
// null with it clear means that the pool outgrew its offsets.
std::unique_ptr<PathRegionAbstraction> PathRegionAbstractionBuilder::BuildWith(int32_t s, bool& tooManyRegions)
{
    using Entry = PathRegionAbstraction::Entry;
    tooManyRegions = false;
    // Rounded up so that a remainder gets its own sector: 100 columns at size 16 make 115 / 16 = 7
    // sectors, the last covering columns 96 to 111. Steps 1 and 2 therefore also ask the grid
    // about cells past its edge.
    const int32_t across = (m_grid.GetColumnCount() + s - 1) / s;
    const int32_t down = (m_grid.GetRowCount() + s - 1) / s;
    const int32_t sectorCount = across * down;
    std::vector<BuilderSector> sectors(static_cast<size_t>(sectorCount));

    // 1 and 2: label each sector's cells by steps inside it, then drop the labels that never reach
    // the sector's outer ring.
    std::vector<int32_t> stack;
    for (int32_t sector = 0; sector < sectorCount; ++sector)
    {
        BuilderSector& data = sectors[static_cast<size_t>(sector)];
        const int32_t top = (sector / across) * s;
        const int32_t left = (sector % across) * s;
        // 0 means not looked at yet, -1 is a cell that starts no region, and positive values are
        // provisional labels. They are 32-bit because the count before dropping can exceed what a
        // byte holds.
        std::vector<int32_t> labels(static_cast<size_t>(s * s), 0);
        int32_t next = 0;
        for (int32_t cell = 0; cell < s * s; ++cell)
        {
            if (labels[static_cast<size_t>(cell)] != 0)
                continue;
            if (m_grid.GetCellType(top + cell / s, left + cell % s) >= 8)
            {
                labels[static_cast<size_t>(cell)] = -1;
                continue;
            }
            ++next;
            labels[static_cast<size_t>(cell)] = next;
            stack.assign(1, cell);
            // Depth-first flood. A cell is labelled when pushed, not when popped, so it enters the
            // stack only once.
            while (!stack.empty())
            {
                const int32_t at = stack.back();
                stack.pop_back();
                const int32_t r = at / s;
                const int32_t c = at % s;
                const int32_t steps[4][2] = {{r + 1, c}, {r - 1, c}, {r, c + 1}, {r, c - 1}};
                for (const auto& [nr, nc] : steps)
                {
                    // Steps leaving the sector are refused even where the grid allows them. Two
                    // parts of a sector joined only by a way round outside it thus become two
                    // regions.
                    if (nr < 0 || nc < 0 || nr >= s || nc >= s || labels[static_cast<size_t>(nr * s + nc)] != 0)
                        continue;
                    if (!m_grid.CanStep(top + r, left + c, top + nr, left + nc))
                        continue;
                    labels[static_cast<size_t>(nr * s + nc)] = next;
                    stack.push_back(nr * s + nc);
                }
            }
        }
        // Only regions with a cell on the outer ring can have links to other sectors; an enclosed
        // pocket could never be entered or left at this level.
        std::vector<bool> onRing(static_cast<size_t>(next + 1), false);
        for (int32_t cell = 0; cell < s * s; ++cell)
        {
            const int32_t r = cell / s;
            const int32_t c = cell % s;
            if ((r == 0 || c == 0 || r == s - 1 || c == s - 1) && labels[static_cast<size_t>(cell)] > 0)
                onRing[static_cast<size_t>(labels[static_cast<size_t>(cell)])] = true;
        }
        // Closes the gaps left by dropped labels: if label 2 of 1, 2 and 3 is enclosed, they
        // become 1, -1 and 2. Later steps rely on labels running from 1 to the region count.
        std::vector<int32_t> renumber(static_cast<size_t>(next + 1), -1);
        int32_t kept = 0;
        for (int32_t label = 1; label <= next; ++label)
        {
            if (onRing[static_cast<size_t>(label)])
                renumber[static_cast<size_t>(label)] = ++kept;
        }
        // Region numbers are packed into five bits of an edge byte, so a sector beyond the limit
        // cannot be stored and the whole attempt ends here.
        if (kept > PathRegionAbstraction::MaxRegionsPerSector)
        {
            tooManyRegions = true;
            return nullptr;
        }
        data.regions = kept;
        data.labels.resize(static_cast<size_t>(s * s));
        for (int32_t cell = 0; cell < s * s; ++cell)
        {
            const int32_t label = labels[static_cast<size_t>(cell)];
            data.labels[static_cast<size_t>(cell)] =
                static_cast<int8_t>(label > 0 ? renumber[static_cast<size_t>(label)] : -1);
        }
    }

    // The label of a grid cell, 0 or less for none.
    const auto labelAt = [&](int32_t row, int32_t column) -> int32_t {
        if (!m_grid.IsInside(row, column))
            return -1;
        const int32_t sector = (row / s) * across + column / s;
        return sectors[static_cast<size_t>(sector)].labels[static_cast<size_t>((row % s) * s + column % s)];
    };

    // 3: links, sectors taken columns outer and rows inner.
    for (int32_t sectorColumn = 0; sectorColumn < across; ++sectorColumn)
    {
        for (int32_t sectorRow = 0; sectorRow < down; ++sectorRow)
        {
            const int32_t sector = sectorRow * across + sectorColumn;
            BuilderSector& data = sectors[static_cast<size_t>(sector)];
            const int32_t top = sectorRow * s;
            const int32_t left = sectorColumn * s;
            // Adds the link for one step over the border and tells whether the step is possible,
            // whether or not the link was already there. Two single-region sectors of size 16 with
            // a fully open border make 16 steps but one link. Only the direction from own to
            // neighbour is stored; the other sector records its own.
            const auto record = [&](int32_t row, int32_t column, int32_t nrow, int32_t ncolumn, int32_t direction) {
                const int32_t own = labelAt(row, column);
                const int32_t other = labelAt(nrow, ncolumn);
                if (own <= 0 || other <= 0 || !m_grid.CanStep(row, column, nrow, ncolumn))
                    return false;
                const int32_t neighbour = (nrow / s) * across + ncolumn / s;
                const BuilderLink link{own - 1, direction, neighbour, other - 1};
                if (std::find(data.links.begin(), data.links.end(), link) == data.links.end())
                    data.links.push_back(link);
                return true;
            };
            // East, west, south, north.
            bool open[4] = {false, false, false, false};
            for (int32_t i = 0; i < s; ++i)
            {
                // The sector bounds are tested first, so no step is tried towards a sector that
                // does not exist.
                if (sectorColumn + 1 < across)
                    open[0] |= record(top + i, left + s - 1, top + i, left + s, 1);
                if (sectorColumn > 0)
                    open[1] |= record(top + i, left, top + i, left - 1, 3);
                if (sectorRow + 1 < down)
                    open[2] |= record(top + s - 1, left + i, top + s, left + i, 2);
                if (sectorRow > 0)
                    open[3] |= record(top, left + i, top - 1, left + i, 0);
            }
            // Corners: north-west, north-east, south-west, south-east.
            struct Corner
            {
                bool a;
                bool b;
                int32_t row;
                int32_t column;
                int32_t rowStep;
                int32_t columnStep;
                int32_t direction;
            };
            const Corner corners[4] = {
                {open[3], open[1], top, left, -1, -1, 7},
                {open[3], open[0], top, left + s - 1, -1, 1, 4},
                {open[2], open[1], top + s - 1, left, 1, -1, 6},
                {open[2], open[0], top + s - 1, left + s - 1, 1, 1, 5},
            };
            for (const Corner& corner : corners)
            {
                // A diagonal link needs a crossing on both sides that meet here. This also rules
                // out corners at the edge of the map, where a side can never be open.
                if (!corner.a || !corner.b)
                    continue;
                const int32_t nr = corner.row + corner.rowStep;
                const int32_t nc = corner.column + corner.columnStep;
                // The two cells flanking the diagonal must belong to regions as well. For the
                // north-east corner at row 8, column 7, the step goes to (7, 8) and the cells
                // tested are (8, 8) and (7, 7).
                if (labelAt(corner.row, nc) <= 0 || labelAt(nr, corner.column) <= 0)
                    continue;
                record(corner.row, corner.column, nr, nc, corner.direction);
            }
        }
    }

    // 4: representatives, the region's cell nearest its mean, the first in column-major order.
    for (BuilderSector& data : sectors)
    {
        data.representatives.assign(static_cast<size_t>(data.regions), 0);
        for (int32_t region = 0; region < data.regions; ++region)
        {
            int64_t sumColumn = 0;
            int64_t sumRow = 0;
            int64_t count = 0;
            for (int32_t cell = 0; cell < s * s; ++cell)
            {
                if (data.labels[static_cast<size_t>(cell)] != region + 1)
                    continue;
                sumColumn += cell % s;
                sumRow += cell / s;
                ++count;
            }
            // Count cannot be zero, since a region was kept only for having a ring cell. Both
            // means are cut down: cells in columns 0 to 3 of row 0 give 6 / 4 = 1, so the
            // representative is cell 1.
            const int32_t meanColumn = static_cast<int32_t>(sumColumn / count);
            const int32_t meanRow = static_cast<int32_t>(sumRow / count);
            int32_t best = -1;
            int32_t bestDistance = 0;
            // The mean itself may lie outside the region, for instance in the hollow of a U shape,
            // so the nearest cell by row plus column distance is searched for. The strict
            // comparison below keeps the first of equals.
            for (int32_t column = 0; column < s; ++column)
            {
                for (int32_t row = 0; row < s; ++row)
                {
                    if (data.labels[static_cast<size_t>(row * s + column)] != region + 1)
                        continue;
                    const int32_t distance = std::abs(column - meanColumn) + std::abs(row - meanRow);
                    if (best < 0 || distance < bestDistance)
                    {
                        best = row * s + column;
                        bestDistance = distance;
                    }
                }
            }
            data.representatives[static_cast<size_t>(region)] = static_cast<uint8_t>(best);
        }
    }

    // 5: the region level.
    std::vector<Entry> entries(static_cast<size_t>(sectorCount));
    // The full offsets, kept beside the entries because those store only the low 16 bits.
    std::vector<size_t> realOffsets(static_cast<size_t>(sectorCount));
    std::vector<uint8_t> pool;
    for (int32_t sector = 0; sector < sectorCount; ++sector)
    {
        const BuilderSector& data = sectors[static_cast<size_t>(sector)];
        const size_t n = static_cast<size_t>(data.regions);
        // Pool layout of a sector with n regions: n bytes of super region numbers, then, at the
        // entry's offset, n pairs of representative and edge count, then the edge bytes. With 2
        // regions having 3 links and 1 link, the first sector takes 2 + 4 + 4 = 10 bytes and its
        // offset is 2.
        pool.insert(pool.end(), n, PathRegionAbstraction::NoSuperRegion);
        const size_t offset = pool.size();
        realOffsets[static_cast<size_t>(sector)] = offset;
        entries[static_cast<size_t>(sector)] = Entry{static_cast<uint16_t>(offset & 0xFFFF), static_cast<uint8_t>(n), 0};
        // The pairs get their room before any edge is appended, and are filled in by index once a
        // region's edges are known.
        pool.resize(offset + 2 * n);
        size_t edges = 0;
        for (size_t region = 0; region < n; ++region)
        {
            for (const BuilderLink& link : data.links)
            {
                if (link.region != static_cast<int32_t>(region))
                    continue;
                // Direction in the upper three bits, neighbour region in the lower five: direction
                // 4 and region 3 give 131. The neighbour's sector is not stored, as it follows
                // from the direction.
                pool.push_back(static_cast<uint8_t>((link.direction << 5) | link.neighbourRegion));
                ++edges;
            }
            pool[offset + 2 * region] = data.representatives[region];
            // A running total, not the region's own count: 3 links and then 1 link are stored as 3
            // and 4, so a region's edges begin where the previous one's end. At most 4 * 16 + 4 =
            // 68 links exist per sector, so a byte is enough.
            pool[offset + 2 * region + 1] = static_cast<uint8_t>(edges);
        }
    }
    // Each entry's real offset must follow from its stored one with at most one wrap.
    const auto addressable = [&](const std::vector<Entry>& list, const std::vector<size_t>& real) {
        size_t wrap = list.size();
        for (size_t i = 1; i < list.size(); ++i)
        {
            if (list[i].offset < list[i - 1].offset)
            {
                wrap = i;
                break;
            }
        }
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (real[i] != list[i].offset + (i >= wrap ? 65536u : 0u))
                return false;
        }
        return true;
    };
    if (!addressable(entries, realOffsets))
    {
        QM_LOG(Error, u"Path regions: %d sectors need %zu bytes, more than the offsets address; no regions",
               sectorCount, pool.size());
        return nullptr;
    }
    // Everything up to here is the finished region level; the fallback cuts the pool back to this
    // length.
    const size_t regionLevelEnd = pool.size();
    // Gives up the upper level but keeps the regions. The super region bytes are reset because
    // step 7 may already have filled them in. It moves entries and pool away, so the caller must
    // return its result at once.
    const auto regionLevelOnly = [&](const char16_t* why) {
        QM_LOG(Warning, u"Path regions: %ls; the regions have no upper level", why);
        pool.resize(regionLevelEnd);
        for (int32_t sector = 0; sector < sectorCount; ++sector)
        {
            const size_t n = static_cast<size_t>(sectors[static_cast<size_t>(sector)].regions);
            std::fill_n(pool.begin() + static_cast<std::ptrdiff_t>(realOffsets[static_cast<size_t>(sector)] - n), n,
                        PathRegionAbstraction::NoSuperRegion);
        }
        return std::make_unique<PathRegionAbstraction>(m_grid, s, std::move(entries), std::move(pool));
    };

    // 6: connected sets over the region links, one seed each.
    const auto regionKey = [&](int32_t sector, int32_t region) { return sector * 32 + region; };
    std::vector<bool> visited(static_cast<size_t>(sectorCount) * 32, false);
    std::vector<std::pair<int32_t, int32_t>> seeds;
    std::vector<std::pair<int32_t, int32_t>> walk;
    for (int32_t sector = 0; sector < sectorCount; ++sector)
    {
        // Scanning in sector and region order makes the first region not yet reached the seed of
        // its set. Every region is thus a seed or reachable from one, so the flood in step 7
        // numbers them all.
        for (int32_t region = 0; region < sectors[static_cast<size_t>(sector)].regions; ++region)
        {
            if (visited[static_cast<size_t>(regionKey(sector, region))])
                continue;
            seeds.emplace_back(sector, region);
            visited[static_cast<size_t>(regionKey(sector, region))] = true;
            walk.assign(1, {sector, region});
            while (!walk.empty())
            {
                const auto [at, atRegion] = walk.back();
                walk.pop_back();
                for (const BuilderLink& link : sectors[static_cast<size_t>(at)].links)
                {
                    const size_t key = static_cast<size_t>(regionKey(link.sector, link.neighbourRegion));
                    if (link.region != atRegion || visited[key])
                        continue;
                    visited[key] = true;
                    walk.emplace_back(link.sector, link.neighbourRegion);
                }
            }
        }
    }

    // 7: super regions, flooded inside each super sector from every seed.
    const int32_t superAcross = (across + 1) / 2;
    // The index of the last super sector plus one. Five sectors across and three down give 3
    // across and 1 * 3 + 2 + 1 = 6 in total.
    const int32_t superCount = ((down - 1) / 2) * superAcross + (across - 1) / 2 + 1;
    // Halves the sector's row and column: with 5 across, sector 7 is row 1, column 2, and so lies
    // in super sector 1.
    const auto superOf = [&](int32_t sector) { return (sector / across / 2) * superAcross + (sector % across) / 2; };
    std::vector<int32_t> superId(static_cast<size_t>(sectorCount) * 32, -1);
    std::vector<int32_t> superRegions(static_cast<size_t>(superCount), 0);
    for (const auto& seed : seeds)
    {
        // Two lists drive this: flood holds regions of the current super sector, which share its
        // number, while work holds regions reached beyond its border, which may start a super
        // region there.
        std::vector<std::pair<int32_t, int32_t>> work{seed};
        while (!work.empty())
        {
            const auto [sector, region] = work.back();
            work.pop_back();
            // A region can be queued from several neighbours, or be numbered by another flood
            // while it waits, so this test must come before a new number is taken.
            if (superId[static_cast<size_t>(regionKey(sector, region))] >= 0)
                continue;
            const int32_t home = superOf(sector);
            // Numbers count up from 0 separately in each super sector, and superRegions ends up
            // holding the totals.
            const int32_t id = superRegions[static_cast<size_t>(home)]++;
            std::vector<std::pair<int32_t, int32_t>> flood{{sector, region}};
            while (!flood.empty())
            {
                const auto [at, atRegion] = flood.back();
                flood.pop_back();
                int32_t& own = superId[static_cast<size_t>(regionKey(at, atRegion))];
                if (own >= 0)
                    continue;
                own = id;
                for (const BuilderLink& link : sectors[static_cast<size_t>(at)].links)
                {
                    if (link.region != atRegion || superId[static_cast<size_t>(regionKey(link.sector, link.neighbourRegion))] >= 0)
                        continue;
                    (superOf(link.sector) == home ? flood : work).emplace_back(link.sector, link.neighbourRegion);
                }
            }
        }
    }
    // Checked before any number is written, because a super region number must also fit the five
    // low bits of an edge byte.
    if (*std::max_element(superRegions.begin(), superRegions.end()) > PathRegionAbstraction::MaxRegionsPerSector)
        return regionLevelOnly(u"a super sector holds more than 32 super regions");
    for (int32_t sector = 0; sector < sectorCount; ++sector)
    {
        const size_t offset = realOffsets[static_cast<size_t>(sector)];
        for (int32_t region = 0; region < sectors[static_cast<size_t>(sector)].regions; ++region)
            pool[offset - 1 - static_cast<size_t>(region)] =
                static_cast<uint8_t>(superId[static_cast<size_t>(regionKey(sector, region))]);
    }

    // 8: the upper level.
    const int32_t superSize = 2 * s;
    std::vector<Entry> superEntries(static_cast<size_t>(superCount));
    std::vector<size_t> superOffsets(static_cast<size_t>(superCount));
    for (int32_t superSector = 0; superSector < superCount; ++superSector)
    {
        const int32_t superRow = superSector / superAcross;
        const int32_t superColumn = superSector % superAcross;
        std::vector<int32_t> members;
        const int32_t row = superRow * 2;
        const int32_t column = superColumn * 2;
        const int32_t candidates[4][2] = {{row, column}, {row + 1, column}, {row, column + 1}, {row + 1, column + 1}};
        for (const auto& [r, c] : candidates)
        {
            // With an odd number of sectors across or down, the last super sectors have fewer than
            // four members.
            if (r < down && c < across)
                members.push_back(r * across + c);
        }
        const int32_t m = superRegions[static_cast<size_t>(superSector)];
        // The upper level has no bytes ahead of its offset, since nothing lies above it; pairs and
        // edges follow the same layout as for regions.
        const size_t offset = pool.size();
        superOffsets[static_cast<size_t>(superSector)] = offset;
        superEntries[static_cast<size_t>(superSector)] =
            Entry{static_cast<uint16_t>(offset & 0xFFFF), static_cast<uint8_t>(m), 0};
        pool.resize(offset + 2 * static_cast<size_t>(m));
        size_t edges = 0;
        for (int32_t superRegion = 0; superRegion < m; ++superRegion)
        {
            int64_t sumX = 0;
            int64_t sumY = 0;
            int64_t count = 0;
            std::vector<uint8_t> bytes;
            for (const int32_t sector : members)
            {
                const BuilderSector& data = sectors[static_cast<size_t>(sector)];
                for (int32_t region = 0; region < data.regions; ++region)
                {
                    if (superId[static_cast<size_t>(regionKey(sector, region))] != superRegion)
                        continue;
                    const int32_t local = data.representatives[static_cast<size_t>(region)];
                    // Sums the representatives' positions in grid cells, so a super region's
                    // centre is the mean of its regions' representatives and not of all their
                    // cells.
                    sumX += (sector % across) * s + local % s;
                    sumY += (sector / across) * s + local / s;
                    ++count;
                    for (const BuilderLink& link : data.links)
                    {
                        const int32_t other = superOf(link.sector);
                        // Links that stay within the super sector are already expressed by the
                        // shared number.
                        if (link.region != region || other == superSector)
                            continue;
                        // The direction is worked out anew between super sectors, as it can differ
                        // from the link's. From sector row 0, column 1 to row 1, column 2 is
                        // direction 5, yet the super sectors lie side by side, so the code here is
                        // 1.
                        const int32_t direction =
                            BuilderDirectionCode(other / superAcross - superRow, other % superAcross - superColumn);
                        const int32_t id = superId[static_cast<size_t>(regionKey(link.sector, link.neighbourRegion))];
                        const uint8_t byte = static_cast<uint8_t>((direction << 5) | id);
                        if (direction >= 0 && std::find(bytes.begin(), bytes.end(), byte) == bytes.end())
                            bytes.push_back(byte);
                    }
                }
            }
            const int32_t meanX = count > 0 ? static_cast<int32_t>(sumX / count) : superColumn * superSize;
            const int32_t meanY = count > 0 ? static_cast<int32_t>(sumY / count) : superRow * superSize;
            // The centre is kept in sixteenths of the super sector's side, four bits per axis.
            // With a side of 20, an offset of 13 cells gives 13 * 16 / 20 = 10; an offset of 5
            // gives 4, and the byte is 0xA4. Sides above 16 lose some precision.
            const int32_t nibbleX = std::clamp((meanX - superColumn * superSize) * 16 / superSize, 0, 15);
            const int32_t nibbleY = std::clamp((meanY - superRow * superSize) * 16 / superSize, 0, 15);
            edges += bytes.size();
            // The running total of the super sector must fit its byte. The partly written upper
            // level is cut off by the fallback.
            if (edges > 255)
                return regionLevelOnly(u"a super sector has more edges than a byte counts");
            pool.insert(pool.end(), bytes.begin(), bytes.end());
            pool[offset + 2 * static_cast<size_t>(superRegion)] = static_cast<uint8_t>((nibbleX << 4) | nibbleY);
            pool[offset + 2 * static_cast<size_t>(superRegion) + 1] = static_cast<uint8_t>(edges);
        }
    }
    // Copied, not moved, because regionLevelOnly still needs entries if the check below fails.
    std::vector<Entry> allEntries = entries;
    allEntries.insert(allEntries.end(), superEntries.begin(), superEntries.end());
    std::vector<size_t> allOffsets = realOffsets;
    allOffsets.insert(allOffsets.end(), superOffsets.begin(), superOffsets.end());
    // The region entries passed this test alone, but the single wrap allowed has to cover both
    // levels in a row. A failure here costs only the upper level.
    if (!addressable(allEntries, allOffsets))
        return regionLevelOnly(u"the pool wraps its offsets twice");
    return std::make_unique<PathRegionAbstraction>(m_grid, s, std::move(allEntries), std::move(pool));
}
