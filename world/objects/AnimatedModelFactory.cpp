/*
 * Forwards model requests to one process-wide function pointer, tested on each call, so a newly
 * installed factory serves the next request without further setup.
 */
#include "world/objects/AnimatedModelFactory.h"

#include "world/objects/IAnimatedModel.h"

namespace
{
AnimatedModelFactory g_animatedModelFactory = nullptr;
}

AnimatedModelFactory InstallAnimatedModelFactory(AnimatedModelFactory factory)
{
    const AnimatedModelFactory previous = g_animatedModelFactory;
    g_animatedModelFactory = factory;
    return previous;
}

std::unique_ptr<IAnimatedModel> MakeAnimatedModel(int32_t kind)
{
    return g_animatedModelFactory ? g_animatedModelFactory(kind) : nullptr;
}
