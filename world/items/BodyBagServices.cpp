#include "world/items/BodyBagServices.h"

namespace
{
BodyBagServices* g_installed = nullptr;
}

BodyBagServices& BodyBagServices::Get()
{
    static BodyBagServices defaults;
    return g_installed ? *g_installed : defaults;
}

BodyBagServices* BodyBagServices::Install(BodyBagServices* services)
{
    BodyBagServices* previous = g_installed;
    g_installed = services;
    return previous;
}
