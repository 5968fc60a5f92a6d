#include "world/objects/WorldObjectServices.h"

namespace
{
WorldObjectServices* g_installed = nullptr;
}

WorldObjectServices& WorldObjectServices::Get()
{
    if (g_installed)
        return *g_installed;
    static WorldObjectServices none;
    return none;
}

WorldObjectServices* WorldObjectServices::Install(WorldObjectServices* services)
{
    WorldObjectServices* previous = g_installed;
    g_installed = services;
    return previous;
}
