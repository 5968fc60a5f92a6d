#pragma once
// The engine values: what a usage parameter of a pass receives from the render context of the
// draw and from a few engine-wide sources (the front end's times, the effect viewport, the focal
// plane, the active scene's atmosphere blocks). Installed as the render-context binder (RenderContextValues.h) when the graphics front
// end is made. The values that read the current node or its object go to the renderable object's
// binder; those whose sources are not there (light sets, shadow maps, trees, the frame-buffer
// effects' resources) answer false, so the pass leaves the parameter
// as it was for that draw.

#include "graphics/materials/RenderContextValues.h"

namespace Graphics
{
// A RenderContextBinder. Leaves the context's user value at the parameter's reference.
bool BindEngineValue(MaterialParam& parameter, Renderer::RenderContext& context, ShaderConstantBlock& block);

// The depth-of-field focal plane the renderer copies from the active camera each frame; 1000.0
// until then.
void SetEngineFocalPlane(float distance);
float GetEngineFocalPlane();
}
