#pragma once
// The maker of the animated model objects that placed objects create for themselves (items,
// placeables, visual effects, projectiles, creatures by their appearance's model type). The
// animation system, which sits above the world, installs it; without it no object gets a model and
// every model operation answers as for "no model".
//
// Kinds: 1 a plain model, 2 one that wields weapons, 4 one with a head, 8 one of parts, 16 a
// visual effect's; any other kind makes none.

#include <cstdint>
#include <memory>

class IAnimatedModel;

using AnimatedModelFactory = std::unique_ptr<IAnimatedModel> (*)(int32_t kind);

// Installs the factory (null: none); returns the one it replaces.
AnimatedModelFactory InstallAnimatedModelFactory(AnimatedModelFactory factory);
// A new model object from the installed factory, or null without one.
std::unique_ptr<IAnimatedModel> MakeAnimatedModel(int32_t kind = 1);
