/*
 * Holds the registered factory and calls it for each new minimap, or returns null.
 */
#include "world/areas/AreaMinimap.h"

namespace
{
AreaMinimapFactory g_minimapFactory = nullptr;
}

void SetAreaMinimapFactory(AreaMinimapFactory factory)
{
    g_minimapFactory = factory;
}

std::unique_ptr<IAreaMinimap> MakeAreaMinimap()
{
    return g_minimapFactory ? g_minimapFactory() : nullptr;
}
