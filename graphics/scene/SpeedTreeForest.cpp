#include "graphics/scene/SpeedTreeForest.h"

// No forest exists yet, so no tree needs the camera.
namespace GraphicsStructures
{
void SetTreeCamera(Graphics::ICamera* /*camera*/) {}
}
