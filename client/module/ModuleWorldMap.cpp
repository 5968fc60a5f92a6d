/*
 * Keeps a copy of the registered world map factory; its function pointers are null until
 * registration.
 */
#include "client/module/ModuleWorldMap.h"

namespace Client
{
namespace
{
ModuleWorldMapFactory g_worldMapFactory;
}

void SetModuleWorldMapFactory(const ModuleWorldMapFactory& factory)
{
    g_worldMapFactory = factory;
}

const ModuleWorldMapFactory& GetModuleWorldMapFactory()
{
    return g_worldMapFactory;
}
}
