#include "world/objects/creature/CreatureCombatOperations.h"

namespace
{
CreatureCombatOperations* g_installed = nullptr;
}

CreatureCombatOperations& CreatureCombatOperations::Get()
{
    static CreatureCombatOperations defaults;
    return g_installed ? *g_installed : defaults;
}

CreatureCombatOperations* CreatureCombatOperations::Install(CreatureCombatOperations* operations)
{
    CreatureCombatOperations* previous = g_installed;
    g_installed = operations;
    return previous;
}
