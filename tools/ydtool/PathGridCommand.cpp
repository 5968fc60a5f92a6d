// ydtool pathgrid FILE: prints the path grid of an area layout (".arl", a GFF V4.0 file whose root
// has the struct 3020 with the grid struct 3110) as JSON: the sides, cell size, offset, step height,
// origin and zone shift, one text row per grid row with each cell's type as a hex digit, then the
// region abstraction: its sector size, whether it was stored, built (none stored) or rebuilt (the
// stored one refused, and why), the regions of every sector and the super regions of every super
// sector.
//
// The grid is read by the engine's own loader. A file that is not a layout with a usable grid (no
// grid struct, no cells across or down, cell bytes that do not cover the grid) is refused with a
// message on standard error and exit status 1.
#include "tools/ydtool/Commands.h"
#include "tools/ydtool/ToolInput.h"

#include "resources/gff4/GFF4StructView.h"
#include "world/areas/PathGrid.h"
#include "world/areas/layout/RoomLayout.h"
#include "world/pathfinding/PathRegionAbstraction.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace
{
using PathGridJson = nlohmann::ordered_json;

int RefusePathGrid(const std::string& path, const std::string& message)
{
    return YDTool::Fail("pathgrid", path, message);
}

PathGridJson PathGridAbstractionJson(const PathGrid& grid)
{
    PathGridJson out = PathGridJson::object();
    const PathRegionAbstraction* regions = grid.GetAbstraction();
    out["source"] = grid.GetAbstractionSource();
    if (!grid.GetAbstractionNote().empty())
        out["reason"] = grid.GetAbstractionNote();
    if (!regions)
        return out;
    out["sectorSize"] = regions->GetSectorSize();
    out["sectorsAcross"] = regions->GetSectorsAcross();
    out["sectorsDown"] = regions->GetSectorsDown();
    out["poolBytes"] = regions->GetPool().size();
    PathGridJson counts = PathGridJson::array();
    for (int32_t sector = 0; sector < regions->GetSectorCount(); ++sector)
        counts.push_back(regions->GetRegionCount(sector));
    out["regionsPerSector"] = counts;
    if (regions->HasUpperLevel())
    {
        PathGridJson supers = PathGridJson::array();
        for (int32_t super = 0; super < regions->GetSuperSectorCount(); ++super)
            supers.push_back(regions->GetSuperRegionCount(super));
        out["superRegionsPerSuperSector"] = supers;
    }
    else
        out["superRegionsPerSuperSector"] = nullptr;
    return out;
}
}

namespace YDTool
{
int RunPathGridCommand(int argc, char** argv)
{
    if (argc != 1)
    {
        std::fprintf(stderr, "usage: ydtool pathgrid FILE\n");
        return 1;
    }
    const std::string path = argv[0];
    InputFile file;
    if (!ReadInputFile("pathgrid", path, file))
        return 1;
    if (!GFF4StructView::IsReadableFile(file.data.get(), file.size))
        return RefusePathGrid(path, "not a little-endian GFF V4.0 file");
    const GFF4StructView root = GFF4StructView::GetRootStruct(file.data.get(), file.size);
    if (root.IsEmpty())
        return RefusePathGrid(path, "the data offset lies outside the file");
    const GFF4StructView layout = ReadStructField(root, PathGrid::LayoutPathField);
    if (layout.IsEmpty())
        return RefusePathGrid(path, "no struct 3020 in the root: not an area layout");
    const GFF4StructView gridStruct = ReadStructField(layout, PathGrid::LayoutGridField);
    if (gridStruct.IsEmpty())
        return RefusePathGrid(path, "the layout has no path grid (struct 3110)");
    const int32_t width = gridStruct.GetInt32ByLabel(PathGrid::WidthField, 0);
    const int32_t height = gridStruct.GetInt32ByLabel(PathGrid::HeightField, 0);
    PathGrid grid;
    if (!grid.Load(gridStruct, true, false, u"pathgrid"))
        return RefusePathGrid(path, "a grid of " + std::to_string(width) + " x " + std::to_string(height) +
                                        " cells cannot be used (no cells, or more than 65,535 a side)");
    if (!grid.HasCells())
        return RefusePathGrid(path, "the cell bytes (list 3092) do not cover " + std::to_string(width) + " x " +
                                        std::to_string(height) + " cells");

    PathGridJson document = PathGridJson::object();
    document["width"] = grid.GetColumnCount();
    document["height"] = grid.GetRowCount();
    document["cellSize"] = grid.GetCellSize();
    document["offset"] = grid.GetOffset();
    document["stepHeight"] = grid.GetStepHeight();
    document["origin"] = {grid.GetOrigin().x, grid.GetOrigin().y, grid.GetOrigin().z};
    document["zoneShift"] = grid.HasZoneMap() ? PathGridJson(grid.GetZoneShift()) : PathGridJson(nullptr);
    OutputBudget budget;
    PathGridJson rows = PathGridJson::array();
    static const char digits[] = "0123456789abcdef";
    try
    {
        for (int32_t row = 0; row < grid.GetRowCount(); ++row)
        {
            budget.Spend(static_cast<uint64_t>(grid.GetColumnCount()) + 8);
            std::string text(static_cast<size_t>(grid.GetColumnCount()), '9');
            for (int32_t column = 0; column < grid.GetColumnCount(); ++column)
                text[static_cast<size_t>(column)] = digits[grid.GetCellType(row, column)];
            rows.push_back(std::move(text));
        }
    }
    catch (const BadFile& bad)
    {
        return RefusePathGrid(path, bad.what());
    }
    document["rows"] = std::move(rows);
    document["abstraction"] = PathGridAbstractionJson(grid);
    const std::string text = document.dump(2, ' ', false, PathGridJson::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
}
}
