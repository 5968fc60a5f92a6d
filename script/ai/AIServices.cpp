/*
 * Holds one table for the whole program; readers get a reference to it.
 */
#include "script/ai/AIServices.h"

namespace AI
{
namespace
{
AIServices g_services;
}

void RegisterAIServices(const AIServices& services)
{
    g_services = services;
}

const AIServices& GetAIServices()
{
    return g_services;
}
}
