#pragma once
// The maker of the animated model objects that placed objects create for themselves (items loading
// their model by name). The animation system, which sits above the world, installs it; without it
// no object gets a model and every model operation answers as for "no model".

#include <memory>

class IAnimatedModel;

using AnimatedModelFactory = std::unique_ptr<IAnimatedModel> (*)();

// Installs the factory (null: none); returns the one it replaces.
AnimatedModelFactory InstallAnimatedModelFactory(AnimatedModelFactory factory);
// A new model object from the installed factory, or null without one.
std::unique_ptr<IAnimatedModel> MakeAnimatedModel();
