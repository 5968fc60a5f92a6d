#pragma once
// The engine values that shaders read from the node being drawn and from the renderable object it
// belongs to: the bone palette, the shader-control booleans, the head bone's position and index,
// and the decal values ("BonePalette", "ShaderControlBooleans", "HeadBonePositionAndIndex",
// "RemoteMaterialParams"). The engine values hand these usages here; the graphics front end
// installs the binder when it starts.
//
// Thread that submits the frame only: usage 31 writes one shared two-vector array.

namespace Renderer
{
class RenderContext;
}
namespace Graphics
{
class MaterialParam;
class ShaderConstantBlock;
}

namespace GraphicsStructures
{
// True when the parameter received a value.
bool BindObjectNodeValue(Graphics::MaterialParam& parameter, Renderer::RenderContext& context,
                         Graphics::ShaderConstantBlock& block);
void InstallObjectNodeValues();
}
