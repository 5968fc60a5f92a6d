// The region abstraction of a path grid: the builder checked against an independent labelling of
// each sector on seeded grids, its sector sizes, corner links and odd sector columns, and the
// stored form's round trip and refusals.
#include "tests/support/PathGridFixture.h"
#include "world/areas/PathGrid.h"
#include "world/pathfinding/PathRegionAbstraction.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>

namespace PathRegionsTestLocal
{
using PathGridFixture::GridSpec;
using Node = PathRegionAbstraction::Node;

// Writes a spec to layout bytes and loads a grid from them. The bytes are declared first, so they
// are filled before the grid reads them and outlive it. Without the abstraction the grid loads
// bare, which lets a test run the builder itself with a sector size of its choice.
struct Loaded
{
    std::vector<uint8_t> bytes;
    PathGrid grid;
    explicit Loaded(const GridSpec& spec, bool withAbstraction = true) : bytes(PathGridFixture::WriteLayout(spec))
    {
        grid.LoadFromLayout(PathGridFixture::LayoutPathStruct(bytes), withAbstraction, u"test");
    }
};

// The spec with the abstraction's arrays as its stored form.
GridSpec WithStored(GridSpec spec, const PathRegionAbstraction& abstraction)
{
    spec.stored = true;
    spec.sectorSize = abstraction.GetSectorSize();
    spec.entries.clear();
    // Packs an entry into 32 bits: the offset in the lower 16, the region count in the next eight
    // and the zero field on top. Offset 0x0123 with a count of 2 becomes 0x00020123. The damage
    // cases further down take entries apart by the same layout.
    for (const PathRegionAbstraction::Entry& entry : abstraction.GetEntries())
        spec.entries.push_back(static_cast<uint32_t>(entry.offset) | (static_cast<uint32_t>(entry.count) << 16) |
                               (static_cast<uint32_t>(entry.zero) << 24));
    spec.pool = abstraction.GetPool();
    return spec;
}

// Each sector's cells labelled by a plain search of the steps inside it: the component index of
// every cell, -1 for a cell no step may enter.
struct SectorLabels
{
    std::map<std::pair<int32_t, int32_t>, int32_t> component;
    // Indexed by component: true once one of its cells lies on the outer rows or columns of the
    // sector. Components that stay false are pockets, which the builder is expected to leave out.
    std::vector<bool> onRing;
};

SectorLabels LabelSector(const PathGrid& grid, int32_t s, int32_t top, int32_t left)
{
    SectorLabels labels;
    int32_t next = 0;
    for (int32_t r = top; r < top + s; ++r)
    {
        for (int32_t c = left; c < left + s; ++c)
        {
            // A new component starts at a cell that has no label yet and whose type is below 8.
            // Cells from 8 upwards stay out of the map, which is how componentAt later comes to
            // answer -1.
            if (labels.component.count({r, c}) != 0 || grid.GetCellType(r, c) >= 8)
                continue;
            const int32_t id = next++;
            labels.onRing.push_back(false);
            std::vector<std::pair<int32_t, int32_t>> queue{{r, c}};
            labels.component[{r, c}] = id;
            // Walks by index because the queue grows inside the loop. The cell is copied out of it
            // first, since an append may move the queue's storage and would leave a reference
            // dangling.
            for (size_t i = 0; i < queue.size(); ++i)
            {
                const auto [qr, qc] = queue[i];
                if (qr == top || qc == left || qr == top + s - 1 || qc == left + s - 1)
                    labels.onRing[static_cast<size_t>(id)] = true;
                // Spreads by side steps alone, so cells that touch at a corner belong to different
                // components unless a side path inside the sector joins them.
                for (const auto& [nr, nc] : {std::pair{qr + 1, qc}, {qr - 1, qc}, {qr, qc + 1}, {qr, qc - 1}})
                {
                    // The search stays inside the sector. Two parts that meet only by way of a
                    // neighbouring sector therefore keep separate labels, as separate regions
                    // should.
                    if (nr < top || nc < left || nr >= top + s || nc >= left + s || labels.component.count({nr, nc}))
                        continue;
                    if (!grid.CanStep(qr, qc, nr, nc))
                        continue;
                    labels.component[{nr, nc}] = id;
                    queue.emplace_back(nr, nc);
                }
            }
        }
    }
    return labels;
}

GridSpec RandomGrid(uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> side(9, 70);
    std::uniform_int_distribution<int32_t> percent(0, 99);
    // Between 0 and 49 percent walls, so the seeds range from nearly open grids to crowded ones.
    const int32_t wallShare = percent(random) / 2;
    GridSpec spec;
    spec.map = PathGridFixture::OpenMap(side(random), side(random));
    for (std::string& line : spec.map)
    {
        for (char& c : line)
        {
            const int32_t roll = percent(random);
            // The bands follow one another on a single roll. With a wall share of 20, rolls 0 to
            // 19 give a wall, 20 to 22 an X, 23 to 25 a gate, 26 to 31 a digit from 0 to 2, and
            // the remaining 68 an open cell.
            c = roll < wallShare ? '#' : roll < wallShare + 3 ? 'X' : roll < wallShare + 6 ? 'G'
                : roll < wallShare + 12 ? static_cast<char>('0' + percent(random) % 3) : '.';
        }
    }
    return spec;
}

TEST(PathRegions, SectorSizeFollowsTheGridsSize)
{
    struct Case
    {
        int32_t width;
        int32_t height;
        int32_t size;
    };
    // The smallest grid here gives 8 and the largest 16. Other tests in this suite build small
    // grids and count on sectors of 8 when they place walls and name sector numbers.
    for (const Case c : {Case{300, 300, 9}, Case{500, 400, 11}, Case{64, 64, 8}, Case{1024, 1024, 16}, Case{1, 1, 8}})
        EXPECT_EQ(PathRegionAbstractionBuilder::AutomaticSectorSize(c.width, c.height), c.size) << c.width;
}

TEST(PathRegions, BuilderAgreesWithAPlainLabellingOfEverySector)
{
    for (uint32_t seed = 1; seed <= 300; ++seed)
    {
        Loaded loaded(RandomGrid(seed));
        const PathGrid& grid = loaded.grid;
        const PathRegionAbstraction* regions = grid.GetAbstraction();
        ASSERT_NE(regions, nullptr) << seed;
        ASSERT_EQ(regions->Validate(), "") << seed;
        const int32_t s = regions->GetSectorSize();
        std::vector<SectorLabels> labels;
        for (int32_t sector = 0; sector < regions->GetSectorCount(); ++sector)
        {
            // Sectors are numbered row by row. With four across and a size of 8, sector 6 starts
            // at row 8 and column 16.
            const int32_t top = (sector / regions->GetSectorsAcross()) * s;
            const int32_t left = (sector % regions->GetSectorsAcross()) * s;
            labels.push_back(LabelSector(grid, s, top, left));
            const SectorLabels& own = labels.back();
            // Only components that reach the ring count as regions. Together with the loop below,
            // where the representatives must lie in different ring components, the equal count
            // makes regions and components match one to one.
            const int32_t expected = static_cast<int32_t>(std::count(own.onRing.begin(), own.onRing.end(), true));
            ASSERT_EQ(regions->GetRegionCount(sector), expected) << seed << " sector " << sector;
            // Each representative lies in its own component that reaches the ring.
            std::set<int32_t> seen;
            for (int32_t region = 0; region < expected; ++region)
            {
                int32_t x = 0;
                int32_t y = 0;
                // The cell comes back as x and y, that is column and row, while the labels are
                // keyed by row and column; hence the swapped order in the lookup.
                regions->GetRegionCell(sector, region, x, y);
                const auto found = own.component.find({y, x});
                ASSERT_NE(found, own.component.end()) << seed << " sector " << sector << " region " << region;
                EXPECT_TRUE(own.onRing[static_cast<size_t>(found->second)]);
                EXPECT_TRUE(seen.insert(found->second).second) << seed;
                // A sector with one region answers 0 for its cells without telling them apart.
                // Where there are several, the lookup by cell is checked for regions with at least
                // two edges.
                if (expected == 1)
                {
                    EXPECT_EQ(regions->FindRegion(x, y), 0) << seed;
                }
                else if (regions->GetEdgeCount(sector, region) >= 2)
                {
                    EXPECT_EQ(regions->FindRegion(x, y), region) << seed;
                }
            }
        }
        // The component of a region: the one its representative lies in.
        const auto componentOf = [&](int32_t sector, int32_t region) {
            int32_t x = 0;
            int32_t y = 0;
            regions->GetRegionCell(sector, region, x, y);
            return labels[static_cast<size_t>(sector)].component.at({y, x});
        };
        // Gives -1 for a cell without a label. The position must lie on the grid, because the
        // sector index is used as a subscript straight away; callers compare or test the sector
        // index first.
        const auto componentAt = [&](int32_t row, int32_t column) {
            const int32_t sector = regions->GetSectorIndex(column, row);
            const auto& map = labels[static_cast<size_t>(sector)].component;
            const auto found = map.find({row, column});
            return found == map.end() ? -1 : found->second;
        };
        // Every link is a real step between the two components, and every step across a border
        // is a link (corners aside, which need their borders open).
        std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> links;
        std::vector<Node> neighbours;
        for (int32_t sector = 0; sector < regions->GetSectorCount(); ++sector)
        {
            for (int32_t region = 0; region < regions->GetRegionCount(sector); ++region)
            {
                neighbours.clear();
                regions->GetRegionNeighbours(sector, region, neighbours);
                for (const Node& n : neighbours)
                {
                    links.insert({sector, region, n.sector, n.region});
                    bool stepped = false;
                    // Looks for one real step that justifies the link: a cell of this region with
                    // a neighbour, diagonals included, in the linked region. The loops stop at the
                    // first one found.
                    for (int32_t row = 0; row < grid.GetRowCount() && !stepped; ++row)
                        for (int32_t column = 0; column < grid.GetColumnCount() && !stepped; ++column)
                        {
                            if (regions->GetSectorIndex(column, row) != sector ||
                                componentAt(row, column) != componentOf(sector, region))
                                continue;
                            // The order of the conditions matters: the sector is compared first,
                            // so a neighbour off the grid is turned away before componentAt could
                            // use its index.
                            for (int32_t dr = -1; dr <= 1 && !stepped; ++dr)
                                for (int32_t dc = -1; dc <= 1 && !stepped; ++dc)
                                    stepped = regions->GetSectorIndex(column + dc, row + dr) == n.sector &&
                                              componentAt(row + dr, column + dc) == componentOf(n.sector, n.region) &&
                                              grid.CanStep(row, column, row + dr, column + dc);
                        }
                    EXPECT_TRUE(stepped) << seed << " link " << sector << "/" << region << " -> " << n.sector << "/"
                                         << n.region;
                }
            }
        }
        for (int32_t row = 0; row < grid.GetRowCount(); ++row)
            for (int32_t column = 0; column < grid.GetColumnCount(); ++column)
                for (const auto& [dr, dc] : {std::pair{0, 1}, {1, 0}, {0, -1}, {-1, 0}})
                {
                    const int32_t from = regions->GetSectorIndex(column, row);
                    const int32_t to = regions->GetSectorIndex(column + dc, row + dr);
                    if (to < 0 || to == from || !grid.CanStep(row, column, row + dr, column + dc))
                        continue;
                    const int32_t a = componentAt(row, column);
                    const int32_t b = componentAt(row + dr, column + dc);
                    // Only labelled cells link: a step out of a blocked cell is no link.
                    if (a < 0 || b < 0 || !labels[static_cast<size_t>(from)].onRing[static_cast<size_t>(a)])
                        continue;
                    bool found = false;
                    // The step is known by component numbers and the links by region numbers, so
                    // the pairs of regions are tried until one matches both components and is
                    // linked.
                    for (int32_t ra = 0; ra < regions->GetRegionCount(from); ++ra)
                        for (int32_t rb = 0; rb < regions->GetRegionCount(to); ++rb)
                            found |= componentOf(from, ra) == a && componentOf(to, rb) == b &&
                                     links.count({from, ra, to, rb}) != 0;
                    EXPECT_TRUE(found) << seed << " step at " << row << "," << column << " d " << dr << "," << dc
                                       << " types " << int(grid.GetCellType(row, column)) << ","
                                       << int(grid.GetCellType(row + dr, column + dc)) << " comps " << a << "," << b
                                       << " sectors " << from << "," << to << " counts " << regions->GetRegionCount(from)
                                       << "," << regions->GetRegionCount(to) << " s " << s;
                }
        // Linked regions of one super sector share a super region, and each super region is found.
        if (regions->HasUpperLevel())
        {
            // A link that leaves its super sector says nothing about super regions, whose numbers
            // count within one super sector, so just the links inside one are compared.
            for (const auto& [sector, region, otherSector, otherRegion] : links)
            {
                if (regions->GetSuperSectorIndex(sector) == regions->GetSuperSectorIndex(otherSector))
                {
                    EXPECT_EQ(regions->GetSuperRegion(sector, region), regions->GetSuperRegion(otherSector, otherRegion));
                }
            }
            for (int32_t super = 0; super < regions->GetSuperSectorCount(); ++super)
                for (int32_t id = 0; id < regions->GetSuperRegionCount(super); ++id)
                {
                    const Node node = regions->FindRegionInSuperSector(super, id);
                    // Must hold before the node is used, since a negative sector would be a miss.
                    // The two checks after it close the circle: the region found lies in the super
                    // sector asked for and carries the number asked for.
                    ASSERT_GE(node.sector, 0) << seed;
                    EXPECT_EQ(regions->GetSuperSectorIndex(node.sector), super);
                    EXPECT_EQ(regions->GetSuperRegion(node.sector, node.region), id);
                }
        }
    }
}

TEST(PathRegions, CornerLinksNeedBothBordersOpen)
{
    // Both rounds leave the south border of sector 0 open and differ in its east border alone, so
    // a change in the diagonal link can only come from there.
    for (const bool eastOpen : {true, false})
    {
        GridSpec spec = PathGridFixture::OpenGrid({0.0f, 0.0f, 0.0f}, 1.0f, 16, 16);
        // The east border of sector 0 is closed by walls and, on its last row, a ledge too high.
        for (int32_t row = 0; row < 7; ++row)
            spec.map[static_cast<size_t>(row)][8] = '#';
        spec.map[7][8] = eastOpen ? '.' : '2';
        // Below the ledge's row the sectors join only through sector 3, so sector 1 stays a single
        // region.
        Loaded loaded(spec);
        const PathRegionAbstraction& regions = *loaded.grid.GetAbstraction();
        // The sector numbers and the column of the wall hold for sectors of 8, which divide the 16
        // x 16 grid into 0 and 1 above 2 and 3.
        ASSERT_EQ(regions.GetSectorSize(), 8);
        std::vector<Node> neighbours;
        regions.GetRegionNeighbours(0, 0, neighbours);
        // Sector 3 lies diagonally across the corner, by the step from row 7, column 7 to row 8,
        // column 8.
        const bool diagonal = std::find(neighbours.begin(), neighbours.end(), Node{3, 0}) != neighbours.end();
        const bool east = std::find(neighbours.begin(), neighbours.end(), Node{1, 0}) != neighbours.end();
        EXPECT_EQ(east, eastOpen);
        EXPECT_EQ(diagonal, eastOpen) << "the diagonal step itself is open either way";
    }
}

TEST(PathRegions, OddSectorColumnsInteriorPocketsAndCrowdedSectors)
{
    // 3 x 2 sectors of 8: the super sectors of the last column hold the left pair only.
    GridSpec spec = PathGridFixture::OpenGrid({0.0f, 0.0f, 0.0f}, 1.0f, 24, 16);
    // A pocket inside sector 0, walled off from its ring.
    for (int32_t row = 2; row <= 5; ++row)
        for (int32_t column = 2; column <= 5; ++column)
            spec.map[static_cast<size_t>(row)][static_cast<size_t>(column)] =
                row == 2 || row == 5 || column == 2 || column == 5 ? '#' : '.';
    Loaded loaded(spec);
    const PathRegionAbstraction& regions = *loaded.grid.GetAbstraction();
    ASSERT_TRUE(regions.HasUpperLevel());
    EXPECT_EQ(regions.GetSuperSectorCount(), 2);
    std::vector<int32_t> sectors;
    regions.GetSuperSectorSectors(1, sectors);
    // With three sectors across, the last column holds sectors 2 and 3 + 2 = 5; there is no fourth
    // column to complete the super sector.
    EXPECT_EQ(sectors, (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(regions.FindRegionInSuperSector(1, 0), (Node{2, 0}));
    EXPECT_EQ(regions.FindRegionInSuperSector(1, 1), (Node{}));
    EXPECT_EQ(regions.GetRegionCount(0), 1) << "the pocket is no region";
    // The answer 0 does not mean that the cell can be left: a pocket gets the number of the one
    // region although no step leads out of it.
    EXPECT_EQ(regions.FindRegion(3, 3), 0) << "one region answers for the whole sector";
    // Invalid indices give the neutral answers.
    int32_t x = 0;
    int32_t y = 0;
    // Sector 6 is one past the last of the six. The two cell lookups differ in their neutral
    // answer: this one gives -1 and the one for super regions 0, which is seen to be written
    // because x still holds -1 from here.
    regions.GetRegionCell(6, 0, x, y);
    EXPECT_EQ(x, -1);
    regions.GetSuperRegionCell(9, 0, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(regions.GetRegionCount(-1), -1);
    EXPECT_EQ(regions.GetSuperRegion(-1, 0), -1);
    EXPECT_EQ(regions.FindRegion(24, 0), -1);

    // Overrides are undone in reverse order.
    regions.GetRegionCell(1, 0, x, y);
    PathRegionAbstraction& writable = *loaded.grid.GetAbstraction();
    // Two overrides of one region show why the order of undoing counts. Undone from the first to
    // the last, the region would end at 9, 1, the value in place before the second override; in
    // reverse it gets back its original cell.
    writable.OverrideRegionCell(1, 0, 9, 1);
    writable.OverrideRegionCell(1, 0, 10, 2);
    int32_t ox = 0;
    int32_t oy = 0;
    writable.GetRegionCell(1, 0, ox, oy);
    EXPECT_EQ(ox, 10);
    EXPECT_EQ(oy, 2);
    writable.RestoreRegionCells();
    writable.GetRegionCell(1, 0, ox, oy);
    EXPECT_EQ(ox, x);
    EXPECT_EQ(oy, y);

    // More than 32 regions in a sector of 16 (cells too far apart in height to step between)
    // starts the build again with sectors of 8, whose ring bounds them to 28.
    GridSpec crowded = PathGridFixture::OpenGrid({0.0f, 0.0f, 0.0f}, 1.0f, 32, 32);
    // Open ground and ledges alternate like a chessboard, so no side step is possible within the
    // block and each cell is a component of its own. The ring of a 16 x 16 sector has 60 cells,
    // well over 32; that of an 8 x 8 sector has 4 * 8 - 4 = 28, the count expected below.
    for (int32_t row = 0; row < 16; ++row)
        for (int32_t column = 0; column < 16; ++column)
            crowded.map[static_cast<size_t>(row)][static_cast<size_t>(column)] = (row + column) % 2 ? '2' : '.';
    // Loaded without an abstraction, so that the builder can be started by hand with sectors of
    // 16, a size the grid would not get by itself.
    Loaded steps(crowded, false);
    PathRegionAbstractionBuilder builder(steps.grid, 16);
    const std::unique_ptr<PathRegionAbstraction> built = builder.Build();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->GetSectorSize(), 8);
    EXPECT_EQ(built->GetRegionCount(0), 28);
    EXPECT_EQ(built->Validate(), "");
}

TEST(PathRegions, StoredFormsReloadIdenticallyAndDamagedOnesAreBuiltAgain)
{
    // Stripes one cell wide give every sector many regions: a pool past 65,535 bytes.
    GridSpec striped = PathGridFixture::OpenGrid({0.0f, 0.0f, 0.0f}, 1.0f, 600, 600);
    // Walls in the odd columns cut the grid into strips, so a sector holds about half as many
    // regions as it has columns.
    for (std::string& line : striped.map)
        for (size_t column = 1; column < line.size(); column += 2)
            line[column] = '#';
    GridSpec small = RandomGrid(77);
    for (const GridSpec& spec : {small, striped})
    {
        Loaded built(spec);
        const PathRegionAbstraction& regions = *built.grid.GetAbstraction();
        EXPECT_STREQ(built.grid.GetAbstractionSource(), "built");
        // Loads the arrays taken from the built abstraction and expects them back unchanged. The
        // spec carries the sector size, the entries and the pool but no wrap index, so an equal
        // one shows that loading works it out again.
        Loaded stored(WithStored(spec, regions));
        EXPECT_STREQ(stored.grid.GetAbstractionSource(), "stored");
        EXPECT_EQ(stored.grid.GetAbstraction()->GetEntries().size(), regions.GetEntries().size());
        EXPECT_EQ(stored.grid.GetAbstraction()->GetPool(), regions.GetPool());
        EXPECT_EQ(stored.grid.GetAbstraction()->GetWrapIndex(), regions.GetWrapIndex());
    }
    {
        Loaded built(striped);
        const PathRegionAbstraction& regions = *built.grid.GetAbstraction();
        ASSERT_GT(regions.GetPool().size(), 65535u);
        ASSERT_NE(regions.GetWrapIndex(), PathRegionAbstraction::NoWrap);
        // A region past the wrap is addressed beyond 65,535 and answers as built.
        const int32_t last = regions.GetSectorCount() - 1;
        // An entry stores 16 bits of offset, so a larger value cannot come from the entry alone;
        // the wrap index has to be taken into account. The last sector is used because it lies
        // behind the wrap.
        EXPECT_GT(regions.GetEntryOffset(last), 65535u);
        std::vector<Node> neighbours;
        regions.GetRegionNeighbours(last, 0, neighbours);
        EXPECT_FALSE(neighbours.empty());
    }

    // 5 x 5 sectors of one region each, every one with edges.
    GridSpec plain = PathGridFixture::OpenGrid({0.0f, 0.0f, 0.0f}, 1.0f, 40, 40);
    for (size_t i = 0; i < 40; i += 3)
        plain.map[i][i] = '#';
    Loaded reference(plain);
    // The undamaged stored form. The cases below work on copies of it, so one kind of damage does
    // not carry over to the next.
    const GridSpec good = WithStored(plain, *reference.grid.GetAbstraction());
    struct Damage
    {
        const char* name;
        std::function<void(GridSpec&)> apply;
    };
    // Each change breaks one rule of the stored form. The offset case keeps the entry's count and
    // moves its offset to 65,520, far past this small pool. Clearing the offsets of entries 2 and
    // 4 makes the sequence fall back twice, where a single fall would pass for the wrap of a large
    // pool.
    const Damage damages[] = {
        {"sector size 0", [](GridSpec& s) { s.sectorSize = 0; }},
        {"sector size 17", [](GridSpec& s) { s.sectorSize = 17; }},
        {"an entry short", [](GridSpec& s) { s.entries.pop_back(); }},
        {"an entry too many", [](GridSpec& s) { s.entries.push_back(0); }},
        {"pool cut short", [](GridSpec& s) { s.pool.resize(s.pool.size() / 2); }},
        {"offset past the pool", [](GridSpec& s) { s.entries[1] = (s.entries[1] & 0xFFFF0000u) | 0xFFF0u; }},
        {"two wraps", [](GridSpec& s) { s.entries[2] &= 0xFFFF0000u; s.entries[4] &= 0xFFFF0000u; }},
        {"edge out of the grid", [](GridSpec& s) {
             // Every edge byte of the first sector points north, off the grid.
             const uint32_t offset = s.entries[0] & 0xFFFF;
             // A sector's block starts with two bytes for each region, and the edge bytes follow.
             // The last of the leading bytes tells how many edge bytes there are: with one region
             // at offset 0 and a 3 in byte 1, the edges are bytes 2 to 4.
             const uint32_t count = (s.entries[0] >> 16) & 0xFF;
             for (uint32_t i = offset + 2 * count; i < offset + 2 * count + s.pool[offset + 2 * count - 1]; ++i)
                 s.pool[i] = 0x00;
         }},
    };
    for (const Damage& damage : damages)
    {
        GridSpec spec = good;
        damage.apply(spec);
        Loaded loaded(spec);
        // Three outcomes are told apart: built when nothing was stored, stored when it was
        // accepted, and rebuilt when it was refused. A refusal must leave a note and end with the
        // same pool as the reference, so damage costs a new build but no routes.
        EXPECT_STREQ(loaded.grid.GetAbstractionSource(), "rebuilt") << damage.name;
        EXPECT_FALSE(loaded.grid.GetAbstractionNote().empty()) << damage.name;
        EXPECT_EQ(loaded.grid.GetAbstraction()->GetPool(), reference.grid.GetAbstraction()->GetPool()) << damage.name;
    }
}
}
