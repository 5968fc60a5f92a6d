#include "world/objects/creature/CreatureStanceServices.h"

#include <chrono>

namespace
{
CreatureStanceServices* g_installed = nullptr;
}

CreatureStanceServices& CreatureStanceServices::Get()
{
    static CreatureStanceServices defaults;
    return g_installed ? *g_installed : defaults;
}

CreatureStanceServices* CreatureStanceServices::Install(CreatureStanceServices* services)
{
    CreatureStanceServices* previous = g_installed;
    g_installed = services;
    return previous;
}

uint32_t CreatureStanceServices::GetTickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
