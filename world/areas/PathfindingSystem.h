#pragma once
// PathfindingSystem: the path-finding singleton, made on first use and released when the game
// layer shuts down; a later use makes it again. The grids come with the areas' navigation meshes:
// each area hands its grid in when it is ready and takes it back before it goes. An area without
// a grid is open ground: one region, nothing blocked, every straight line walkable, and no height
// of its own (callers keep the height they have).

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "client/GameLayerServices.h"

#include <cstdint>
#include <map>
#include <memory>

class CellGrid;
class GFF4StructView;
class IPathGrid;

class PathfindingSystem final : public Client::IPathfinder
{
public:
    // The region of every point of an area without a grid.
    static constexpr int32_t OpenRegion = 0;

    // Made on first use; update thread only.
    static PathfindingSystem* GetInstance();
    // Null when none is made.
    static PathfindingSystem* GetExisting();

    // Deletes the singleton.
    void Release() override;

    // The grid is not owned; null takes the area's grid out.
    void SetGrid(ObjectId area, const IPathGrid* grid);
    const IPathGrid* FindGrid(ObjectId area) const;

    // The region that holds the point; -1 where the grid cannot be reached.
    int32_t CanReach(ObjectId area, const Math::Vector3f& point) const;
    bool IsBlocked(ObjectId area, const Math::Vector3f& point) const;
    bool AreConnected(ObjectId area, const Math::Vector3f& a, const Math::Vector3f& b) const;
    // False (height unchanged) where the grid has none.
    bool GetHeight(ObjectId area, const Math::Vector3f& point, float& height) const;
    // The grid's cell size; open ground reads as cells of OpenGroundCellSize, so that searches
    // there step as on a grid of common size.
    float GetCellSize(ObjectId area) const;
    static constexpr float OpenGroundCellSize = 0.5f;
    // Whether a body of the radius may stand at the point (open ground: anywhere).
    bool CanStand(ObjectId area, const Math::Vector3f& point, float radius) const;
    // Whether the box overlaps the static geometry on the area's grid (open ground: never).
    bool OverlapsStaticBox(ObjectId area, const Math::Vector3f& min, const Math::Vector3f& max) const;

    // --- placeable walkmeshes ---
    // The fields of a footprint grid struct, as a placeable's walkmesh file lists them.
    static constexpr uint32_t FootprintColumnsField = 3086;
    static constexpr uint32_t FootprintRowsField = 3087;
    static constexpr uint32_t FootprintCellSizeField = 3088;
    static constexpr uint32_t FootprintOriginField = 3090;
    static constexpr uint32_t FootprintCellsField = 3092;
    // A footprint grid read from its struct: columns, rows, cell size (at least 0.01), the corner
    // in the owner's frame and one cell byte per cell (only the type is kept). Null, with a log line
    // naming `source`, when a count is not positive or the cell bytes are not columns x rows.
    static std::unique_ptr<CellGrid> ReadFootprintGrid(const GFF4StructView& data, const YDBase::YDString& source);
    // An area whose grid placeables may stamp: registered for the queries as SetGrid does, and
    // kept for the stamps below. Null takes it out.
    void SetCellGrid(ObjectId area, CellGrid* grid);
    CellGrid* FindCellGrid(ObjectId area) const;
    // A placeable's footprint (a small grid in its own frame, +y along its facing) laid over the
    // area's grid at the position: mode 0 writes each footprint cell's type into the area cells
    // that are still walkable (below 8), mode 1 gives the blocking types 7 and 8 back as 1. Other
    // modes, and areas without a stampable grid, do nothing.
    void StampPlaceableFootprint(ObjectId area, const Math::Vector3f& position, const Math::Vector3f& facing,
                                 const CellGrid& footprint, int32_t mode);
    // The same walk over the footprint: mode 0 raises the avoidance count of each covered area
    // cell, mode 1 lowers it (both saturate).
    void StampPlaceableAvoidance(ObjectId area, const Math::Vector3f& position, const Math::Vector3f& facing,
                                 const CellGrid& footprint, int32_t mode);

private:
    template <class CellStep>
    void WalkPlaceableFootprint(ObjectId area, const Math::Vector3f& position, const Math::Vector3f& facing,
                                const CellGrid& footprint, CellStep step);
    std::map<ObjectId, CellGrid*> m_cellGrids;

    PathfindingSystem() = default;
    ~PathfindingSystem() override = default;

    std::map<ObjectId, const IPathGrid*> m_grids;
};
