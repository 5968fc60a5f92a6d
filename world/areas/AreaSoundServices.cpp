/*
 * Hands out the installed services, or one shared default object while none is installed; Install
 * returns the previous pointer and deletes nothing.
 */
#include "world/areas/AreaSoundServices.h"

namespace
{
AreaSoundServices* g_installed = nullptr;
}

AreaSoundServices& AreaSoundServices::Get()
{
    static AreaSoundServices defaults;
    return g_installed ? *g_installed : defaults;
}

AreaSoundServices* AreaSoundServices::Install(AreaSoundServices* services)
{
    AreaSoundServices* previous = g_installed;
    g_installed = services;
    return previous;
}
