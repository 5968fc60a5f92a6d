// Writes the sample layouts of the ydtool pathgrid test into the folder given: a grid whose
// regions are built, the same grid with its regions stored, one whose stored regions are damaged,
// and layouts that must be refused (no grid struct, no cells across, cell bytes short of the grid).
#include "tests/support/PathGridFixture.h"
#include "world/pathfinding/PathRegionAbstraction.h"

#include <cstdio>
#include <string>

namespace
{
// Closes the file even after a short write, because fclose stands first in the condition. Its
// result counts too, since buffered bytes may fail to reach the disk only at that point.
bool WritePathGridSample(const std::string& folder, const char* name, const std::vector<uint8_t>& bytes)
{
    const std::string path = folder + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
}

// Derives the samples from one spec, changing a copy or the finished bytes for each variant. The
// results are gathered with &=, which still makes every call, so one failed file does not keep the
// later ones from being written.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string folder = argv[1];
    PathGridFixture::GridSpec spec;
    spec.map = {
        "....#...........G...",
        "....#..........###..",
        "....#...............",
        "....#....11.........",
        "....#....11....X....",
        "........#####.......",
        "....#...............",
        "....#...............",
        "....#......#........",
        "....#......#........",
    };
    spec.origin = {-5.0f, 2.0f, 0.5f};
    spec.cellSize = 0.5f;
    spec.stepHeight = 0.75f;
    spec.zones8 = std::vector<uint8_t>(10, 1);
    bool ok = WritePathGridSample(folder, "built.arl", PathGridFixture::WriteLayout(spec));

    PathGridFixture::GridSpec stored = spec;
    std::vector<uint8_t> bytes = PathGridFixture::WriteLayout(spec);
    PathGrid grid;
    // The layout just written has no stored regions, so loading it makes the grid build them. They
    // are then copied into the second spec.
    grid.LoadFromLayout(PathGridFixture::LayoutPathStruct(bytes), true, u"sample");
    stored.stored = true;
    stored.sectorSize = grid.GetAbstraction()->GetSectorSize();
    for (const PathRegionAbstraction::Entry& entry : grid.GetAbstraction()->GetEntries())
        stored.entries.push_back(static_cast<uint32_t>(entry.offset) | (static_cast<uint32_t>(entry.count) << 16));
    stored.pool = grid.GetAbstraction()->GetPool();
    ok &= WritePathGridSample(folder, "stored.arl", PathGridFixture::WriteLayout(stored));
    // The entries and the pool stay as they were built for the grid's own sector size, so they no
    // longer match the size stored beside them.
    stored.sectorSize = 20;
    ok &= WritePathGridSample(folder, "damaged.arl", PathGridFixture::WriteLayout(stored));

    PathGridFixture::GridSpec empty = spec;
    empty.width = 0;
    ok &= WritePathGridSample(folder, "empty.arl", PathGridFixture::WriteLayout(empty));
    PathGridFixture::GridSpec shortCells = spec;
    // The map has 10 rows of 20 cells, 200 in all, so 199 bytes are one too few.
    shortCells.cells = std::vector<uint8_t>(199, 0);
    ok &= WritePathGridSample(folder, "short.arl", PathGridFixture::WriteLayout(shortCells));
    std::vector<uint8_t> cut = PathGridFixture::WriteLayout(spec);
    cut.resize(cut.size() / 3);
    ok &= WritePathGridSample(folder, "cut.arl", cut);
    return ok ? 0 : 1;
}
