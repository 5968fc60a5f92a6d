#pragma once
// PathfindingSystem: the path-finding singleton, made on first use and released when the game
// layer shuts down; a later use makes it again. The grids come with the areas' navigation meshes:
// each area hands its grid in when it is ready and takes it back before it goes. An area without
// a grid is open ground: one region, nothing blocked, every straight line walkable, and no height
// of its own (callers keep the height they have).

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "client/GameLayerServices.h"

#include <cstdint>
#include <map>

class CellGrid;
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
    // A cell grid handed in this way is the area's grid and also takes the stamps of its areas
    // of effect; null takes it out.
    void SetCellGrid(ObjectId area, CellGrid* grid);
    // Null when the area's grid was not handed in as a cell grid.
    CellGrid* FindCellGrid(ObjectId area) const;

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

private:
    PathfindingSystem() = default;
    ~PathfindingSystem() override = default;

    std::map<ObjectId, const IPathGrid*> m_grids;
    std::map<ObjectId, CellGrid*> m_cellGrids;
};
