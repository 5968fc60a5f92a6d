#pragma once
// PathfindingSystem: the path-finding singleton, made on first use and released when the game
// layer shuts down; a later use makes it again. The grids come with the areas' navigation meshes.

#include "client/GameLayerServices.h"

class PathfindingSystem final : public Client::IPathfinder
{
public:
    // Made on first use; update thread only.
    static PathfindingSystem* GetInstance();
    // Null when none is made.
    static PathfindingSystem* GetExisting();

    // Deletes the singleton.
    void Release() override;

private:
    PathfindingSystem() = default;
    ~PathfindingSystem() override = default;
};
