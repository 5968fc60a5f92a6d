/*
 * Turns visibility reports into shadow casters for the map chosen with SetMap. A report leads
 * either to a whole object or to a single node; both go through TakeNode, which updates the node's
 * mask and flags, and then grow the map's caster box by a bounding sphere in light space. The
 * light view comes from the shared shadow state, so it has to be current before the visibility
 * query starts.
 */
#include "graphics/renderer/ShadowMapCasters.h"

#include "base/app/services/IBaseObject.h"
#include "base/math/Sphere.h"
#include "graphics/driver/UmbraRenderer.h"
#include "graphics/renderer/ShadowMaps.h"
#include "graphics/renderer/SubmissionDirectives.h"
#include "graphics/renderer/YdrinUmbraCommander.h"
#include "graphics/renderer/YdrinUmbraServices.h"
#include "graphics/scene/IRenderableNode.h"
#include "graphics/scene/ObjectViews.h"

namespace Renderer
{
namespace
{
constexpr uint32_t kObjectCastsAsWhole = 0x100;
constexpr uint32_t kObjectNodeCasting = 0x10000;

// The given w is ignored and 1 is used, so the centre is always transformed as a point.
Math::Vector3f ToLight(const Math::Vector4f& centre)
{
    const Math::Vector4f p =
        Math::Matrix4x4f::Transform(GetShadowLightView(), {centre.x, centre.y, centre.z, 1.0f});
    return {p.x, p.y, p.z};
}
}

void IPartitionUmbraCommander::command(Command code)
{
    switch (code)
    {
    case INSTANCE_VISIBLE:
    {
        const Instance* instance = getInstance();
        const auto* data = instance ? static_cast<const OcclusionUserData*>(instance->getUserPointer()) : nullptr;
        if (!data || !m_map)
            return;
        // The object route is tried first: when the object casts as a whole, the node in the same
        // user data is not looked at separately.
        if (data->object && (data->object->GetFlags() & kObjectCastsAsWhole))
            HandleObject(*data->object);
        else if (data->node)
        {
            Graphics::IBaseObject* owner = data->node->GetOwnerObject();
            if (owner && (owner->GetFlags() & kObjectNodeCasting))
                HandleNode(*data->node);
        }
        break;
    }
    case DRAW_LINE_3D:
    {
        Umbra::Vector3 from, to;
        Umbra::Vector4 colour;
        if (IUmbraRenderer* renderer = GetOcclusionRenderer(); renderer && getLine3D(from, to, colour))
            renderer->AddDebugLine(Math::Vector3f(from.x, from.y, from.z), Math::Vector3f(to.x, to.y, to.z),
                                   Math::Vector4f(colour.x, colour.y, colour.z, colour.w));
        break;
    }
    default:
        break;
    }
}

// Uses m_map without a check, so both callers test it first.
bool IPartitionUmbraCommander::TakeNode(Graphics::IRenderableNode& node)
{
    if ((node.GetRenderFlags() & Graphics::IRenderableNode::kFlagHidden) || !node.CastsShadows())
    {
        node.SetShadowMask(0, m_frame);
        return false;
    }
    // An old stamp means the mask belongs to an earlier frame and is replaced; a current one means
    // another map has already taken the node, so the bits are joined. A node in map 0 (bit 1) and
    // map 1 (bit 2) ends with mask 3.
    if (node.GetShadowMaskFrame() != m_frame)
        node.SetShadowMask(m_mask, m_frame);
    else
        node.SetShadowMask(node.GetShadowMask() | m_mask, m_frame);
    // A caster the scene camera saw is drawn anyway; one it did not see is drawn for shadows only.
    const uint32_t flags = node.GetRenderFlags();
    Graphics::IBaseObject* owner = node.GetOwnerObject();
    // A node without an owner counts as not seen.
    const bool seen = owner && (owner->GetFlags() & kObjectSeenFlag);
    const uint32_t wanted = seen ? (flags & ~kInvisibleCasterFlag) : (flags | kInvisibleCasterFlag);
    if (!seen)
        m_map->casters.push_back(&node);
    // The occlusion flags are updated only on a real change, and the call is given the flags from
    // before it.
    if (wanted != flags)
    {
        node.SetRenderFlags(wanted);
        node.UpdateOcclusionFlags(static_cast<int32_t>(flags));
    }
    node.SetCachedProgramVersion(-1);
    return true;
}

void IPartitionUmbraCommander::HandleNode(Graphics::IRenderableNode& node)
{
    Math::Sphere sphere;
    // Without bounds the box cannot be grown around the node, so it is given mask 0 and does not
    // cast.
    if (!m_map || !node.GetWorldBoundingSphere(sphere))
    {
        node.SetShadowMask(0, m_frame);
        return;
    }
    if (TakeNode(node))
        GrowShadowCasterBox(*m_map, ToLight(sphere.GetCentre()), sphere.GetRadius());
}

void IPartitionUmbraCommander::HandleObject(Graphics::IBaseObject& object)
{
    float centre[3] = {};
    float radius = 0.0f;
    if (!m_map || !object.GetBoundingSphere(centre, radius))
        return;
    Graphics::IRenderable* renderable = object.GetRenderable();
    Graphics::IBaseObject::RenderableArray* nodes = renderable ? renderable->GetRenderList() : nullptr;
    if (!nodes)
        return;
    bool taken = false;
    for (Graphics::IRenderableNode* node : *nodes)
        if (node && TakeNode(*node))
            taken = true;
    // The box grows once, by the object's own sphere, however many of its nodes cast; an object
    // whose nodes were all refused leaves it alone.
    if (taken)
        GrowShadowCasterBox(*m_map, ToLight({centre[0], centre[1], centre[2], 1.0f}), radius);
}
}
