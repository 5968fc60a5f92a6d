/*
 * Holds the one factory pointer behind both functions; installing hands back the previous one so a
 * caller can restore it.
 */
#include "world/objects/PartLookAt.h"

namespace
{
PartLookAtFactory g_factory = nullptr;
}

PartLookAtFactory InstallPartLookAtFactory(PartLookAtFactory factory)
{
    const PartLookAtFactory previous = g_factory;
    g_factory = factory;
    return previous;
}

std::unique_ptr<IPartLookAtController> CreatePartLookAtController(IAnimatedModel* model, int32_t part)
{
    return g_factory ? g_factory(model, part) : nullptr;
}
