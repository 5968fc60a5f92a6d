/*
 * Supplies one shader parameter with a value taken from the current draw or from engine-wide
 * state. BindEngineValue first stores the parameter's reference as the context's user value, then
 * sends node values to BindNodeFromRenderContext and the rest to one helper per parameter kind.
 * Each helper picks a source by usage number, so the same number can mean different things under
 * different kinds. A helper that finds no source returns false without calling Bind. The focal
 * plane is the only state kept here; everything else is read at bind time.
 */
#include "graphics/materials/EngineValues.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISceneInstance.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "base/math/Matrix4x4f.h"
#include "base/math/Vector4f.h"
#include "graphics/materials/MaterialParam.h"
#include "graphics/materials/RenderContextValues.h"
#include "graphics/renderer/EffectViewport.h"
#include "graphics/renderer/NodeLightSet.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/ShadowMaps.h"
#include "graphics/scene/IRenderableNode.h"
#include "graphics/scene/SpeedTreeLibrary.h"

namespace Graphics
{
namespace
{
// Shared by every context: SetEngineFocalPlane writes it and float usage 42 reads it.
float g_focalPlane = 1000.0f;

// The front end keeps the frame and effect times; a program without one has none.
const Ydrin::GraphicsInternal* FrontEnd()
{
    // The pointer form of dynamic_cast gives null when the graphics object is of another type, so
    // callers test the result before asking for a time.
    return dynamic_cast<const Ydrin::GraphicsInternal*>(&Ydrin::GetGraphics());
}

template <class Value>
bool BindValue(MaterialParam& parameter, const Value& value, ShaderConstantBlock& block)
{
    // The size comes from the argument's type, so callers must pass exactly the type the shader
    // constant expects. The address is often that of a local or a temporary, such as the matrix in
    // BindMatrix, and is good only until this call returns.
    parameter.Bind(&value, sizeof value, block);
    return true;
}

// The bytes at the user value: a reference parameter never bound has none.
bool BindUserBytes(MaterialParam& parameter, Renderer::RenderContext& context, uint32_t byteSize,
                   ShaderConstantBlock& block)
{
    // BindEngineValue has already put this parameter's own reference here. Nothing checks its
    // length: the memory behind it must hold at least byteSize bytes.
    const void* value = context.GetUserValue();
    if (!value)
        return false;
    parameter.Bind(value, byteSize, block);
    return true;
}

// Usages whose odd code gives a matrix and the even code after it its transpose.
bool ComputeMatrix(uint32_t usage, Renderer::RenderContext& context, Math::Matrix4x4f& out)
{
    const Math::Matrix4x4f& view = context.GetViewMatrix();
    // Even codes fold onto the odd code before them: 8 gives 8 - 1 = 7, while 7 stays 7. Both then
    // share one case, and the transpose is applied at the end.
    const uint32_t base = usage - ((usage % 2 == 0) ? 1 : 0);
    switch (base)
    {
    case 1:
        out = context.objectTransform;
        break;
    case 3:
        out = context.worldTransform;
        break;
    case 5:
        out = context.worldTransform.InvertAffine();
        break;
    case 7:
        // The rightmost matrix acts first: world, then view, then projection. Swapping the
        // operands would give a different transform.
        out = Math::Matrix4x4f::Multiply(Math::Matrix4x4f::Multiply(context.projection, view), context.worldTransform);
        break;
    case 9:
        out = Math::Matrix4x4f::Multiply(view, context.worldTransform);
        break;
    case 11:
        // The product is inverted as a whole, which takes view space straight back to object
        // space. InvertAffine suits view and world matrices but not a projection, so no case here
        // inverts one.
        out = Math::Matrix4x4f::Multiply(view, context.worldTransform).InvertAffine();
        break;
    case 13:
    {
        // Billboards keep only where the node lies in view space, facing the camera.
        const Math::Matrix4x4f modelView = Math::Matrix4x4f::Multiply(view, context.worldTransform);
        Math::Matrix4x4f billboard = Math::Matrix4x4f::Identity();
        // Only the translation column is copied; the rest stays identity. A node rotated by 90
        // degrees and scaled by 3 therefore draws unrotated and at scale 1, at its own place in
        // view space.
        for (int row = 0; row < 3; ++row)
            billboard(row, 3) = modelView(row, 3);
        out = Math::Matrix4x4f::Multiply(context.projection, billboard);
        break;
    }
    case 33:
        out = context.projection;
        break;
    case 35:
        out = view;
        break;
    case 37:
        out = view.InvertAffine();
        break;
    default:
        return false;
    }
    // Reached only by the even code of a pair, for instance 34, which gives the transposed
    // projection.
    if (usage != base)
        out = out.Transpose();
    return true;
}

bool BindMatrix(MaterialParam& parameter, uint32_t usage, Renderer::RenderContext& context, ShaderConstantBlock& block)
{
    // These codes are settled before ComputeMatrix because they don't follow its odd and even
    // pairing: 22 would fold onto 21, and 39 has no case there.
    if (usage == 19)
        return BindUserBytes(parameter, context, sizeof(Math::Matrix4x4f), block);
    if (usage == 22)
    {
        const Renderer::ShadowMap* map = Renderer::GetRenderingShadowMap();
        // The map exists only while a shadow map is being rendered; at other times the && stops
        // before the map is read and the result is false.
        return map && BindValue(parameter, map->viewProjection, block);
    }
    Math::Matrix4x4f value;
    // No world matrix takes part, so this one suits positions that are already in world space.
    if (usage == 39)
        value = Math::Matrix4x4f::Multiply(context.projection, context.GetViewMatrix());
    else if (!ComputeMatrix(usage, context, value))
        return false;
    return BindValue(parameter, value, block);
}

bool BindFloat(MaterialParam& parameter, uint32_t usage, Renderer::RenderContext& context, ShaderConstantBlock& block)
{
    switch (usage)
    {
    case 15:
        return BindValue(parameter, context.flipbookCoordinate, block);
    case 41:
    {
        const Ydrin::GraphicsInternal* frontEnd = FrontEnd();
        // Without a front end the parameter is still bound, to 0, and the result is true. The cast
        // fixes the bound size at that of one float.
        return BindValue(parameter, frontEnd ? static_cast<float>(frontEnd->GetEffectTime()) : 0.0f, block);
    }
    case 42:
        return BindValue(parameter, g_focalPlane, block);
    case 43:
    {
        const Ydrin::GraphicsInternal* frontEnd = FrontEnd();
        return BindValue(parameter, frontEnd ? frontEnd->GetLastFrameTime() : 0.0f, block);
    }
    default:
        // 19 reads a frame-buffer float resource, which the effects do not hand out yet.
        return false;
    }
}

bool BindColour(MaterialParam& parameter, uint32_t usage, Renderer::RenderContext& context, ShaderConstantBlock& block)
{
    switch (usage)
    {
    case 16:
        return BindValue(parameter, context.externalColour, block);
    case 19:
        return BindUserBytes(parameter, context, sizeof(Math::Vector4f), block);
    default:
        return false;
    }
}

bool BindVector(MaterialParam& parameter, uint32_t usage, Renderer::RenderContext& context, ShaderConstantBlock& block)
{
    switch (usage)
    {
    case 19:
        return BindUserBytes(parameter, context, sizeof(Math::Vector4f), block);
    case 40:
        // Position and scalar travel in one constant: the position in the first three elements,
        // the scalar in the fourth.
        return BindValue(parameter, Math::Vector4f(context.GetCameraPosition(), context.GetCameraScalar()), block);
    case 48:
    {
        const Renderer::EffectViewport& viewport = Renderer::GetEffectViewport();
        // The viewport's origin goes in the first two elements and its scale in the last two.
        return BindValue(parameter,
                         Math::Vector4f(static_cast<float>(viewport.x), static_cast<float>(viewport.y),
                                        viewport.scaleX, viewport.scaleY),
                         block);
    }
    default:
        return false;
    }
}

// The light set of the node being drawn; null when it has none.
Renderer::NodeLightSet* CurrentLightSet(Renderer::RenderContext& context)
{
    Graphics::IRenderableNode* node = context.currentRenderableNode;
    return node ? node->GetLightSet() : nullptr;
}

bool BindTexture(MaterialParam& parameter, uint32_t usage, Renderer::RenderContext& context, ShaderConstantBlock& block)
{
    // 49 and 50 (the effects' depth target and colour curve) wait for their owners.
    if (usage == 23 || usage == 24)
    {
        // A map can exist without a target, so both are tested before the texture is reached.
        const Renderer::ShadowMap* map = usage == 23 ? Renderer::GetNearShadowMap() : Renderer::GetFarShadowMap();
        if (!map || !map->target)
            return false;
        // What is bound is the address of the texture pointer, with the size of that pointer, not
        // the texture itself. The other texture usages follow the same form.
        parameter.Bind(&map->target->texture, sizeof(TexturePointer), block);
        return true;
    }
    if (usage == 26)
    {
        Renderer::NodeLightSet* set = CurrentLightSet(context);
        if (!set)
            return false;
        parameter.Bind(&set->GetProbeTexture(context.ambientBias), sizeof(TexturePointer), block);
        return true;
    }
    // Textures read the user value under usage 20, where matrices, colours and vectors use 19.
    if (usage != 20)
        return false;
    return BindUserBytes(parameter, context, sizeof(TexturePointer), block);
}

// The shadow block, the node's light constants and probe matrices, and the atmosphere blocks of
// the graphics front end's active scene (44 sky, 45 cloud, 46 fog, 47 water fog; false without an
// active scene), and the wind of the tree being drawn (28 matrices, 29 leaf angles).
bool BindReference(MaterialParam& parameter, uint32_t usage, Renderer::RenderContext& context,
                   ShaderConstantBlock& block)
{
    if (usage == kUsageShadowData)
    {
        const Renderer::ShadowDataBlock& shadows = Renderer::GetShadowDataBlock();
        parameter.Bind(&shadows, sizeof shadows, block);
        return true;
    }
    if (usage == 17 || usage == 27)
    {
        Renderer::NodeLightSet* set = CurrentLightSet(context);
        if (!set)
            return false;
        // The context's ambient bias goes into both requests, as it does for the probe texture in
        // BindTexture.
        if (usage == 17)
            parameter.Bind(set->GetConstants(context.ambientBias),
                           Renderer::NodeLightSet::kConstantVectors * sizeof(Math::Vector4f), block);
        else
            parameter.Bind(set->GetProbeMatrices(context.ambientBias), 3 * sizeof(Math::Matrix4x4f), block);
        return true;
    }
    if (usage == 28 || usage == 29)
    {
        // The tree being drawn (its model sets it), swayed by its wind.
        const auto* tree = static_cast<const GraphicsStructures::SpeedTreeInstanceState*>(context.currentTree);
        // The cast is unchecked, so whoever sets currentTree must store a SpeedTreeInstanceState
        // or null.
        if (!tree)
            return false;
        const Math::VectorUA4f* values = usage == 28 ? GraphicsStructures::SpeedTreeLibrary::GetWindMatrices(*tree)
                                                     : GraphicsStructures::SpeedTreeLibrary::GetWindLeafAngles(*tree);
        if (!values)
            return false;
        // The row count must be chosen by the same test as the pointer above; pairing the
        // matrices' count with the leaf angles would give Bind the wrong length.
        const uint32_t rows = usage == 28 ? GraphicsStructures::SpeedTreeLibrary::kWindMatrixRows
                                          : GraphicsStructures::SpeedTreeLibrary::kLeafAngles;
        parameter.Bind(values, rows * sizeof(Math::VectorUA4f), block);
        return true;
    }
    // The range test keeps the cast below to the four atmosphere codes, since the usage number
    // itself serves as the AtmosphereBlock value.
    if (usage < 44 || usage > 47)
        return false;
    const Graphics::ISceneInstance* scene = Ydrin::GetGraphics().GetCurrentScene();
    const void* data = nullptr;
    uint32_t bytes = 0;
    // The order matters: the scene is tested before it is called, and data is tested only after
    // the call has had its chance to fill it.
    if (!scene || !scene->GetAtmosphereBlock(static_cast<AtmosphereBlock>(usage), data, bytes) || !data)
        return false;
    parameter.Bind(data, bytes, block);
    return true;
}

// The values the renderable object gives: the bone palette, the shader-control booleans, the head
// bone and the remote material parameters.
bool IsNodeValue(int32_t kind, uint32_t usage)
{
    // Kind and usage must both match. Usage 30 on a matrix is no node value: it goes on to
    // ComputeMatrix, folds to 29 and is refused.
    return (kind == kParamReference && (usage == kUsageBonePalette || usage == 21)) ||
           (kind == kParamVector4 && usage == 30) || (kind == kParamVector4Array && usage == 31);
}
}

bool BindEngineValue(MaterialParam& parameter, Renderer::RenderContext& context, ShaderConstantBlock& block)
{
    const uint32_t usage = parameter.GetUsage();
    // Usage 0 leaves before the context is touched, so the user value of an earlier parameter
    // stays in place.
    if (usage == 0)
        return false;
    const int32_t kind = parameter.GetKind();
    // This must come before any helper runs, because BindUserBytes reads the value back from the
    // context. The const_cast is there because the context holds a plain void pointer; the helpers
    // here only read through it.
    context.SetUserValue(const_cast<void*>(parameter.GetReference()));
    // Node values are taken out before the switch, since their kinds overlap with it: a reference
    // with usage 21 would otherwise reach BindReference and be refused. Four-float arrays have no
    // case below, so usage 31 is the only one they can be bound with.
    if (IsNodeValue(kind, usage))
        return BindNodeFromRenderContext(parameter, context, block);
    switch (kind)
    {
    case kParamMatrix:
        return BindMatrix(parameter, usage, context, block);
    case kParamFloat:
        return BindFloat(parameter, usage, context, block);
    case kParamColour:
        return BindColour(parameter, usage, context, block);
    case kParamVector4:
        return BindVector(parameter, usage, context, block);
    case kParamTexture:
        return BindTexture(parameter, usage, context, block);
    case kParamReference:
        return BindReference(parameter, usage, context, block);
    default:
        return false;
    }
}

void SetEngineFocalPlane(float distance)
{
    // Takes effect at the next bind of float usage 42; the distance is stored as given, without a
    // range check.
    g_focalPlane = distance;
}

float GetEngineFocalPlane()
{
    return g_focalPlane;
}
}
