#include "world/areas/PathfindingSystem.h"

namespace
{
PathfindingSystem* g_instance = nullptr;
}

PathfindingSystem* PathfindingSystem::GetInstance()
{
    if (!g_instance)
        g_instance = new PathfindingSystem();
    return g_instance;
}

PathfindingSystem* PathfindingSystem::GetExisting()
{
    return g_instance;
}

void PathfindingSystem::Release()
{
    if (g_instance == this)
        g_instance = nullptr;
    delete this;
}
