#pragma once
// Forests: the trees of an exterior chunk, drawn kind by kind with their own level of detail.

namespace Graphics
{
class ICamera;
}

namespace GraphicsStructures
{
// The camera the trees are drawn for from now on (the renderer's per-camera set-up).
void SetTreeCamera(Graphics::ICamera* camera);
}
