/*
 * Keeps the one shared factory; its functions are null until registration, so callers must test
 * them.
 */
#include "client/module/ModuleGuidance.h"

namespace Client
{
namespace
{
ModuleGuidanceFactory g_guidanceFactory;
}

void SetModuleGuidanceFactory(const ModuleGuidanceFactory& factory)
{
    g_guidanceFactory = factory;
}

const ModuleGuidanceFactory& GetModuleGuidanceFactory()
{
    return g_guidanceFactory;
}
}
