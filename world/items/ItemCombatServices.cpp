#include "world/items/ItemCombatServices.h"

namespace
{
ItemCombatServices* g_installed = nullptr;
}

ItemCombatServices& ItemCombatServices::Get()
{
    static ItemCombatServices defaults;
    return g_installed ? *g_installed : defaults;
}

ItemCombatServices* ItemCombatServices::Install(ItemCombatServices* services)
{
    ItemCombatServices* previous = g_installed;
    g_installed = services;
    return previous;
}
