// Reads an area layout's path grid with its regions: the grid struct 3110 of the layout's struct
// 3020, its stored region abstraction checked and used or built again. Whatever is read must be a
// usable abstraction, and every region query, a footprint stamp and its removal must stay inside
// the grid.
#include "resources/gff4/GFF4StructView.h"
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"
#include "world/areas/layout/RoomLayout.h"
#include "world/pathfinding/PathRegionAbstraction.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Registers the input's path grid with the shared pathfinding system under id 1, then queries its
// regions and finally the cells around its middle. The system is a singleton that outlives the
// call, so the removal at the end keeps one input's grid from reaching the next. An abort marks
// broken region data; most other results are discarded, since making the call is the test.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!GFF4StructView::IsReadableFile(data, size))
        return 0;
    const GFF4StructView layout =
        ReadStructField(GFF4StructView::GetRootStruct(data, size), PathGrid::LayoutPathField);
    PathfindingSystem& paths = *PathfindingSystem::GetInstance();
    paths.AddAreaGrid(1, 1, layout, u"fuzz.arl");
    PathGrid* grid = paths.FindGrid(1);
    if (grid)
    {
        if (const PathRegionAbstraction* regions = grid->GetAbstraction())
        {
            if (!regions->Validate().empty())
                std::abort();
            std::vector<PathRegionAbstraction::Node> neighbours;
            // The cap bounds the work per input. Neighbours are still checked against the full
            // sector count, so a link to sector 5000 passes if that sector exists.
            for (int32_t sector = 0; sector < regions->GetSectorCount() && sector < 4096; ++sector)
            {
                for (int32_t region = 0; region < regions->GetRegionCount(sector); ++region)
                {
                    int32_t x = 0;
                    int32_t y = 0;
                    regions->GetRegionCell(sector, region, x, y);
                    regions->FindRegion(x, y);
                    neighbours.clear();
                    regions->GetRegionNeighbours(sector, region, neighbours);
                    // The sector is tested before its region count is asked for: with 4 sectors, a
                    // neighbour in sector 4 aborts before GetRegionCount(4) can run.
                    for (const PathRegionAbstraction::Node& n : neighbours)
                        if (n.sector < 0 || n.sector >= regions->GetSectorCount() || n.region >= regions->GetRegionCount(n.sector))
                            std::abort();
                }
            }
            for (int32_t super = 0; super < regions->GetSuperSectorCount() && super < 1024; ++super)
                for (int32_t id = 0; id < regions->GetSuperRegionCount(super); ++id)
                {
                    regions->FindRegionInSuperSector(super, id);
                    neighbours.clear();
                    regions->GetSuperRegionNeighbours(super, id, neighbours);
                }
        }
        // Integer halves pick the middle cell: 5 rows by 8 columns gives row 2, column 4.
        const Math::Vector3f centre = grid->GetCellCentre(grid->GetRowCount() / 2, grid->GetColumnCount() / 2);
        const int32_t bytes = paths.GetFootprintMaskBytes(1, 2.0f);
        // A negative byte count cast to size_t would become a huge allocation, so zero or less
        // gives an empty mask.
        std::vector<uint8_t> mask(bytes > 0 ? static_cast<size_t>(bytes) : 0u);
        paths.StampFootprint(false, 1, centre, 1.0f, false, false, mask.data(), mask.size());
        // Gets the same mask buffer, as the call before left it.
        paths.StampFootprint(true, 1, centre, 1.0f, false, false, mask.data(), mask.size());
        float height = 0.0f;
        grid->GetHeight(centre, height);
        grid->GetZoneId(0, 0);
        grid->GetCellTag(0, 0);
    }
    paths.RemoveAreaGrid(1);
    return 0;
}
