/*
 * Binds four shader parameter usages to values of the node being drawn and of the object that owns
 * it. InstallObjectNodeValues registers BindObjectNodeValue with the materials layer, and that
 * function chooses a helper by the parameter's usage once its kind fits. The helpers read the node
 * from the render context, gather their bytes and hand them with a size to the parameter's Bind.
 * Where no owner is found, the owner-based values fall back to defaults instead of failing.
 */
#include "graphics/scene/ObjectRenderValues.h"

#include "base/math/VectorUA4f.h"
#include "graphics/materials/MaterialArtParameter.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/materials/MaterialParam.h"
#include "graphics/materials/RenderContextValues.h"
#include "graphics/renderer/NodeLightSet.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/RendererSettings.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNode.h"

namespace GraphicsStructures
{
namespace
{
constexpr uint32_t kUsageBonePalette = 18;
constexpr uint32_t kUsageShaderControlBooleans = 21;
constexpr uint32_t kUsageHeadBone = 30;
constexpr uint32_t kUsageRemoteMaterialParams = 31;
// Slots 4 and 5 come straight after the four that belong to the node light set, so neither writer
// touches the other's flags.
constexpr uint32_t kDecalBoolean = 4;
constexpr uint32_t kColourDepthBoolean = 5;

// The current node comes first because its owner already is an Object. A renderable node gives its
// owner only as an interface, so the cast can yield null, and callers have to accept that.
Object* OwnerOf(const Renderer::RenderContext& context)
{
    if (context.currentNode)
        return context.currentNode->GetOwner();
    if (context.currentRenderableNode)
        return dynamic_cast<Object*>(context.currentRenderableNode->GetOwnerObject());
    return nullptr;
}

bool BindBonePalette(Graphics::MaterialParam& parameter, Renderer::RenderContext& context,
                     Graphics::ShaderConstantBlock& block)
{
    const ObjectNode* node = context.currentNode;
    if (!node || !node->GetBonePalette())
        return false;
    // A register is 16 bytes (four floats): 30 palette registers bind 480 bytes.
    parameter.Bind(node->GetBonePalette(), node->GetBonePaletteRegisters() * 16u, block);
    return true;
}

bool BindShaderControlBooleans(Graphics::MaterialParam& parameter, Renderer::RenderContext& context,
                               Graphics::ShaderConstantBlock& block)
{
    Graphics::IRenderableNode* node = context.currentRenderableNode;
    Graphics::MaterialObjectInstance* instance = node ? node->GetMaterialObjectInstance() : nullptr;
    if (!instance)
        return false;
    // Booleans 0 to 3 are the node light set's; nodes without one leave them as they are.
    const bool asFloat = parameter.floatReference;
    if (Renderer::NodeLightSet* set = node->GetLightSet())
        set->SetPermutationFlags(*instance, asFloat);
    const Object* owner = OwnerOf(context);
    instance->SetShaderControlBoolean(kDecalBoolean, asFloat, owner && owner->IsDecalApplied());
    instance->SetShaderControlBoolean(kColourDepthBoolean, asFloat, Renderer::IsColourDepthPass());
    const void* data = nullptr;
    uint32_t size = 0;
    // Fetched after the setters above, so that the bytes bound hold the flags of this draw.
    instance->GetShaderControlBooleans(data, size);
    parameter.Bind(data, size, block);
    return true;
}

bool BindHeadBone(Graphics::MaterialParam& parameter, Renderer::RenderContext& context,
                  Graphics::ShaderConstantBlock& block)
{
    Math::VectorUA4f value(0.0f, 0.0f, 0.0f, 1.0f);
    const Object* owner = OwnerOf(context);
    const int32_t index = owner ? owner->GetHeadBoneIndex() : -1;
    if (index >= 0)
    {
        if (const ObjectNode* bone = owner->GetBone(index))
        {
            const Math::Vector4f translation = bone->GetWorldMatrix().GetColumn(3);
            value.x = translation.x;
            value.y = translation.y;
            value.z = translation.z;
        }
    }
    // The index goes out even when no position was found: without an owner the shader gets (0, 0,
    // 0, -1), which w tells apart from a bone at the origin.
    value.w = static_cast<float>(index);
    parameter.Bind(&value, sizeof value, block);
    return true;
}

bool BindRemoteMaterialParams(Graphics::MaterialParam& parameter, Renderer::RenderContext& context,
                              Graphics::ShaderConstantBlock& block)
{
    static Math::VectorUA4f values[2];
    const Object* owner = OwnerOf(context);
    const Object::DecalParameters* decal = owner ? owner->GetAppliedDecal() : nullptr;
    const Math::VectorUA4f white(1.0f, 1.0f, 1.0f, 1.0f);
    const Math::VectorUA4f own = decal ? Math::VectorUA4f(decal->colour) : white;
    const Math::VectorUA4f link = decal && decal->owner ? decal->owner->GetUserColour() : white;
    // The colours multiply per channel, but alpha comes from the decal owner alone: a decal colour
    // of (0.5, 1, 1) and a user colour of (0.5, 0.5, 1, 0.8) give (0.25, 0.5, 1, 0.8).
    values[0] = Math::VectorUA4f(own.x * link.x, own.y * link.y, own.z * link.z, link.w);
    // The second value goes in x and the first in y; z only tells whether the mode is non-zero.
    values[1] = decal ? Math::VectorUA4f(decal->secondValue, decal->firstValue, decal->mode != 0 ? 1.0f : 0.0f, 1.0f)
                      : Math::VectorUA4f(0.0f, 1.0f, 0.0f, 1.0f);
    parameter.Bind(values, sizeof values, block);
    return true;
}
}

// A known usage of the wrong kind returns false just as an unknown usage does, before a helper
// touches the parameter.
bool BindObjectNodeValue(Graphics::MaterialParam& parameter, Renderer::RenderContext& context,
                         Graphics::ShaderConstantBlock& block)
{
    const int32_t kind = parameter.GetKind();
    switch (parameter.GetUsage())
    {
    case kUsageBonePalette:
        return kind == Graphics::kParamReference && BindBonePalette(parameter, context, block);
    case kUsageShaderControlBooleans:
        return kind == Graphics::kParamReference && BindShaderControlBooleans(parameter, context, block);
    case kUsageHeadBone:
        return kind == Graphics::kParamVector4 && BindHeadBone(parameter, context, block);
    case kUsageRemoteMaterialParams:
        return kind == Graphics::kParamVector4Array && BindRemoteMaterialParams(parameter, context, block);
    default:
        return false;
    }
}

void InstallObjectNodeValues()
{
    Graphics::SetNodeRenderContextBinder(&BindObjectNodeValue);
}
}
