#pragma once
// Graphics::IBaseObject: the view of a renderable object that the game layer, the layouts and the
// scenes hold. The scene graph's object (GraphicsStructures::Object, graphics/scene/) implements
// every operation; other subsystems call them by position, so their order below is fixed and new
// operations go after the last one. The base answers as an object without nodes, blueprint,
// morph, attachments or simulation, so a program without a model library can still place,
// count and remove the empty objects its stand-ins make.
//
// The world also keeps a few values of its own on every object (owner, opacity, translucency,
// the two memory-size figures); those helpers follow the operations.
//
// Update thread only.

#include "base/math/Quaternion.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>

namespace YDBase
{
template <class T>
class YDDynArray;
}
namespace Physics
{
class ISimulatable;
}
namespace FacialAnimation
{
class IFaceAnimatable;
}
namespace GraphicsStructures
{
class IObjectNodeMesh;
class Morph;
class MorphData;
class ObjectCrustMap;
class ObjectNode;
class ResourceVisitor;

// One light map given to the meshes of an object: texture name, offset and scale in the light map,
// and the name of the mesh it belongs to.
struct LightmapEntry
{
    YDBase::YDString name;
    Math::Vector4f value{0.0f, 0.0f, 0.0f, 1.0f};
    YDBase::YDString secondName;
};
using MorphReference = std::shared_ptr<Morph>;
}

namespace Graphics
{
class IAnimatable;
class IRenderable;
class IRenderableNode;
class ISceneInstance;
class UserParameterTable;

class IBaseObject
{
public:
    // Object flags the world sets: 0x400 a chunk tile's large model, 0x1000 the sky dome,
    // 0x8000 a room's model.
    static constexpr uint32_t FlagLargeModel = 0x400;
    static constexpr uint32_t FlagSkyDome = 0x1000;
    static constexpr uint32_t FlagRoomModel = 0x8000;

    using NodeArray = YDBase::YDDynArray<GraphicsStructures::ObjectNode*>;
    using RenderableArray = YDBase::YDDynArray<IRenderableNode*>;
    using StringArray = YDBase::YDDynArray<YDBase::YDString>;
    using LightmapEntries = YDBase::YDDynArray<GraphicsStructures::LightmapEntry>;

    IBaseObject() = default;
    IBaseObject(const IBaseObject&) = delete;
    IBaseObject& operator=(const IBaseObject&) = delete;

    // ---- The operations, in their fixed order
    virtual ~IBaseObject() = default;
    // Bytes held by the object and its parts, and a second count that only some parts report.
    virtual void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
    {
        bytes = 0;
        secondCount = 0;
    }
    virtual const YDBase::YDString& GetName();
    virtual const YDBase::YDString& GetBlueprintName();
    virtual void SetPosition(const Math::Vector4f& /*position*/) {}
    virtual void SetPositionPoint(float x, float y, float z) { SetPosition(Math::Vector4f(x, y, z, 1.0f)); }
    // Also moves the object's particles along at once, so that they do not streak.
    virtual void SetPositionImmediate(const Math::Vector4f& position) { SetPosition(position); }
    virtual void SetOrientation(const Math::Quaternion& /*orientation*/) {}
    virtual void SetLightmapName(const YDBase::YDString& /*name*/) {}
    // The texture variant the object's meshes draw with (empty: their materials' own textures).
    virtual void SetTextureVariant(const YDBase::YDString& /*name*/) {}
    // The names of the light-mapped meshes, each followed by a zero and a final zero after the last;
    // false when they do not fit the capacity (what fitted stays written).
    virtual bool GetLightmappedMeshNames(char16_t* /*buffer*/, uint32_t /*capacity*/) { return false; }
    virtual void SetMeshLightmap(const YDBase::YDString& /*texture*/, const Math::Vector4f& /*offsetAndScale*/,
                                 const YDBase::YDString& /*meshName*/)
    {
    }
    virtual void SetMeshLightmaps(const LightmapEntries& /*entries*/) {}
    virtual void SetMeshTag(void* /*tag*/) {}
    virtual void GetPosition(Math::Vector4f& position) { position = Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f); }
    virtual void GetOrientation(Math::Quaternion& orientation) { orientation = Math::Quaternion(); }
    virtual int32_t GetUserValue() { return 0; }
    virtual void SetUserValue(int32_t /*value*/) {}
    virtual bool IsInScene(ISceneInstance* /*scene*/) { return false; }
    // The views come in pairs of slots; the const form is the second slot of the same operation.
    virtual IAnimatable* GetAnimatable() { return nullptr; }
    virtual const IAnimatable* GetAnimatable() const { return nullptr; }
    virtual Physics::ISimulatable* GetSimulatable() { return nullptr; }
    virtual const Physics::ISimulatable* GetSimulatable() const { return nullptr; }
    virtual IRenderable* GetRenderable() { return nullptr; }
    virtual const IRenderable* GetRenderable() const { return nullptr; }
    virtual FacialAnimation::IFaceAnimatable* GetFaceAnimatable() { return nullptr; }
    virtual GraphicsStructures::IObjectNodeMesh* GetSingleMesh() { return nullptr; }
    virtual int32_t GetRenderableNodesOfKind(uint32_t /*kind*/, RenderableArray& /*out*/) { return 0; }
    virtual GraphicsStructures::ObjectCrustMap* GetCrustMap() { return nullptr; }
    virtual IRenderableNode* FindRenderableNode(const YDBase::YDString& /*name*/) { return nullptr; }
    virtual bool HasRenderableNodeOfKind(uint32_t /*kind*/) { return false; }
    // Crust nodes are filed by their hook id.
    virtual GraphicsStructures::ObjectNode* FindCrustNode(int32_t /*hookId*/, const YDBase::YDString& /*name*/)
    {
        return nullptr;
    }
    virtual GraphicsStructures::ObjectNode* GetFirstCrustNode(int32_t /*hookId*/) { return nullptr; }
    virtual bool IsFromBlueprint() { return false; }
    virtual bool HasCrust() { return false; }
    virtual bool HasTriggerVolume() { return false; }
    virtual void MakeKinematic() {}
    virtual void MakeDynamic() {}
    // The record of the room that holds the object; its first 32-bit integer is the zone id.
    virtual void SetZoneRecord(const void* /*record*/) {}
    virtual void SetSimulationValue(int32_t /*value*/) {}
    virtual void SetFlags(uint32_t bits) { m_flags |= bits; }
    virtual void ClearFlags(uint32_t bits) { m_flags &= ~bits; }
    virtual uint32_t GetFlags() { return m_flags; }
    virtual void SetRootScale(const Math::Vector4f& /*scale*/) {}
    virtual void SetScale(float /*scale*/) {}
    virtual void GetWorldCorners(Math::Vector4f* /*corners*/) {}
    virtual NodeArray* GetLightNodes() { return nullptr; }
    virtual IBaseObject* GetBoundsObject() { return nullptr; }
    virtual bool GetBoundingSphere(float* /*centre*/, float& /*radius*/) { return false; }
    // The caller owns the clone.
    virtual IBaseObject* Clone(const YDBase::YDString& /*name*/) { return nullptr; }
    virtual bool ApplyMorph(const GraphicsStructures::MorphReference& /*morph*/, float /*value*/) { return false; }
    virtual bool LoadMorph(const YDBase::YDString& /*name*/, float /*value*/) { return false; }
    virtual bool RemoveMorph() { return true; }
    virtual bool SetHeadMorph(const YDBase::YDString& /*name*/, const GraphicsStructures::MorphData* /*data*/)
    {
        return false;
    }
    // Attachments between objects and to nodes of other objects.
    virtual int32_t LinkObject(IBaseObject* /*other*/) { return 0; }
    virtual void UnlinkObject(IBaseObject* /*other*/) {}
    virtual bool AttachToObject(IBaseObject* /*parent*/) { return false; }
    virtual void DetachFromObject(IBaseObject* /*parent*/) {}
    virtual void ReleaseChildren() {}
    virtual void ReattachChildren() {}
    virtual bool AttachToNamedObject(const YDBase::YDString& /*objectKey*/, const YDBase::YDString& /*nodeName*/)
    {
        return false;
    }
    virtual bool AttachTo(IAnimatable* /*parent*/, GraphicsStructures::ObjectNode* /*parentNode*/,
                          const YDBase::YDString& /*nodeName*/, const Math::Vector4f* /*offsetPosition*/,
                          const Math::Quaternion* /*offsetOrientation*/)
    {
        return false;
    }
    virtual bool DetachFromNamedObject(const YDBase::YDString& /*objectKey*/, const YDBase::YDString& /*nodeName*/)
    {
        return false;
    }
    virtual bool DetachFromNode(GraphicsStructures::ObjectNode* /*parentNode*/) { return false; }
    virtual void FreezeBounds() {}
    virtual void FireEmitters(const char16_t* /*name*/) {}
    virtual bool AttachEmitterTarget(const YDBase::YDString& /*nodeName*/, IAnimatable* /*parent*/,
                                     GraphicsStructures::ObjectNode* /*parentNode*/)
    {
        return false;
    }
    virtual bool AttachEmitterTargetToNamedObject(const YDBase::YDString& /*nodeName*/,
                                                  const YDBase::YDString& /*objectKey*/,
                                                  const YDBase::YDString& /*parentNodeName*/)
    {
        return false;
    }
    virtual void SetTintColour(float /*red*/, float /*green*/, float /*blue*/) {}
    virtual void SetTintAlpha(float /*alpha*/) {}
    virtual void SetUserColour(const Math::Vector4f& /*colour*/) {}
    virtual void UnusedSlot(void* /*argument*/) {}
    virtual int32_t GetSnapToPointCount() { return 0; }
    virtual float* GetSnapToPointPosition(float* out, int32_t /*index*/)
    {
        if (out)
            out[0] = out[1] = out[2] = 0.0f;
        return out;
    }
    virtual Math::Quaternion& GetSnapToPointOrientation(Math::Quaternion& out, int32_t /*index*/)
    {
        out = Math::Quaternion();
        return out;
    }
    virtual int32_t GetUsePointCount() { return 0; }
    virtual GraphicsStructures::ObjectNode* GetUsePoint(int32_t /*index*/) { return nullptr; }
    virtual void SetTransformChanged(bool /*changed*/) {}
    virtual void SetClothSimulation(bool /*on*/) {}
    virtual void ApplyUserParameters(const UserParameterTable& /*table*/) {}
    virtual void ApplyDecalFrom(IBaseObject* /*decal*/) {}
    virtual void RemoveDecalOf(IBaseObject* /*decal*/) {}
    virtual bool HasDecalParameters() { return false; }
    virtual void SetMeshSwitch(bool /*on*/) {}
    virtual void GetUserParameterNames(StringArray& /*names*/) {}
    virtual void FlagEmittersForReset() {}
    virtual void WarmUpEmitters() {}
    virtual void ResetEmitterParameters() {}
    virtual void ResetDecalParameters() {}
    virtual void SetNodeExtraVector(const float* /*values*/) {}
    virtual void VisitResources(GraphicsStructures::ResourceVisitor& /*visitor*/) {}
    virtual int32_t GetRenderableNodeCount() { return 0; }
    virtual uint32_t SumFirstGeometryFigure() { return 0; }
    virtual uint32_t SumSecondGeometryFigure() { return 0; }
    virtual void SetPair(int32_t /*first*/, int32_t /*second*/) {}
    virtual void GetPair(int32_t& first, int32_t& second)
    {
        first = -1;
        second = -1;
    }

    // ---- The world's own values
    virtual void SetOpacity(float opacity) { m_opacity = opacity; }
    // A level-of-detail fade of the area streaming: the renderable object fades each mesh node
    // through its material's opacity override (Graphics::ApplyStreamingOpacity); `biased` is set
    // on the model fading out. Without mesh nodes it is the object's opacity.
    virtual void SetStreamingOpacity(float opacity, bool /*biased*/) { SetOpacity(opacity); }
    virtual void SetTranslucent(bool on) { m_translucent = on; }
    // The object's two memory-size values (geometry and textures), for memory statistics.
    virtual uint32_t GetMemorySize(int32_t which) const { return which == 0 ? m_geometryBytes : m_textureBytes; }

    void SetOwner(const void* owner) { m_owner = owner; }
    const void* GetOwner() const { return m_owner; }
    // Replaces the whole flag word through the flag operations, so an object follows the change
    // (its visibility, its occlusion objects).
    void SetObjectFlags(uint32_t flags)
    {
        const uint32_t current = GetFlags();
        if ((current & ~flags) != 0)
            ClearFlags(current & ~flags);
        if ((flags & ~current) != 0)
            SetFlags(flags & ~current);
    }
    uint32_t GetObjectFlags() { return GetFlags(); }
    // Set by the scene that holds the object.
    void SetInScene(bool inScene) { m_inScene = inScene; }
    bool IsInScene() const { return m_inScene; }
    float GetOpacity() const { return m_opacity; }
    bool IsTranslucent() const { return m_translucent; }

protected:
    uint32_t m_geometryBytes = 0;
    uint32_t m_textureBytes = 0;

private:
    const void* m_owner = nullptr;
    uint32_t m_flags = 0;
    bool m_inScene = false;
    float m_opacity = 1.0f;
    bool m_translucent = false;
};
}
