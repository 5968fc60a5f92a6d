#pragma once
// The engine values a pass's usage parameters take from the render context while it draws
// (transforms, lights, bone palette, shadow data, fog and the others, chosen by usage code). Until
// the engine values are built no usage code has a value: the binding answers false, so a usage
// texture or reference is not applied and a usage constant keeps what its block held. The engine
// values install their binding here when they are built.

namespace Renderer
{
class RenderContext;
}

namespace Graphics
{
class MaterialParam;
class ShaderConstantBlock;

// True when the parameter received a value through its Bind.
using RenderContextBinder = bool (*)(MaterialParam& parameter, Renderer::RenderContext& context,
                                     ShaderConstantBlock& block);

// Null puts back the default (no values).
void SetRenderContextBinder(RenderContextBinder binder);
bool BindFromRenderContext(MaterialParam& parameter, Renderer::RenderContext& context, ShaderConstantBlock& block);

// The values that read the current node or its object (the node's world matrix, the object's, the
// bone palette, the head bone) belong to the renderable object, which installs its own binder;
// the engine values hand those usages to it. Without one, or with no current node, they answer
// false.
void SetNodeRenderContextBinder(RenderContextBinder binder);
bool BindNodeFromRenderContext(MaterialParam& parameter, Renderer::RenderContext& context,
                               ShaderConstantBlock& block);
}
