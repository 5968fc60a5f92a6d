/*
 * Keeps one shared set of hooks, all null until registered; each registration replaces the whole
 * set.
 */
#include "client/module/ModuleAmbientDialogs.h"

namespace Client
{
namespace
{
ModuleAmbientDialogs g_ambientDialogs;
}

void SetModuleAmbientDialogs(const ModuleAmbientDialogs& hooks)
{
    g_ambientDialogs = hooks;
}

const ModuleAmbientDialogs& GetModuleAmbientDialogs()
{
    return g_ambientDialogs;
}
}
