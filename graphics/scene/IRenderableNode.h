#pragma once
// Graphics::IRenderableNode: the base of every drawable scene-graph node (meshes and effect meshes,
// emitters and emitter groups, cloth, terrain, weapon trails, the tree forest). The renderer, the
// light manager, the occlusion scene and the game object reach a node only through the operations
// below, whose order is fixed: they are called by position. The base answers "nothing" wherever a
// node class has nothing to say; the drawing operations are each class's own.
//
// A node registered with an occlusion scene owns its occlusion record; whoever changes the node's
// render flags calls UpdateOcclusionFlags with the flags from before the change, so that the
// occlusion objects follow and the submission program classifies the node again. Used by the
// update thread and the thread that submits the frame, never both at once.

#include "base/math/Matrix4x4f.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <vector>

namespace YDBase
{
template <class T>
class YDDynArray;
}
namespace Math
{
class Sphere;
struct VectorUA4f;
}
namespace Renderer
{
class NodeLightSet;
class RenderContext;
class SQInstruction;
}

namespace Graphics
{
class IBaseObject;
class IRenderable;
class IRenderableNode;
class MaterialObjectInstance;
class MaterialPass;
class UserParameterTable;

// A node's objects in the occlusion library: the main object, the shadow object (may be none),
// the model (none for the shared sphere) and whether the node occludes; then the user data both
// objects carry and the run of the library that made them (the objects are only touched while that
// run lasts). Made by the occlusion scene.
struct OcclusionRecord
{
    void* mainObject = nullptr;
    void* shadowObject = nullptr;
    void* model = nullptr;
    bool occluder = false;
    void* userData = nullptr;
    uint32_t libraryRun = 0;
};

// What the occlusion scene does with a node's record: follow a flag change (the node's flags are
// already the new ones) and release the record's objects. Installed by the occlusion scene; until
// then no node has a record.
struct OcclusionRecordHandler
{
    void (*updateFlags)(IRenderableNode& node, OcclusionRecord& record, uint32_t oldFlags) = nullptr;
    void (*release)(OcclusionRecord& record) = nullptr;
};
void SetOcclusionRecordHandler(const OcclusionRecordHandler& handler);

class IRenderableNode
{
public:
    // Render flag bits read here (the submission program names them all).
    enum RenderFlags : uint32_t
    {
        kFlagToolsWireframe = 0x4,
        kFlagFadeOutObject = 0x10,
        kFlagHiddenByFading = 0x100,
        kFlagDisabled = 0x200,
        kFlagHidden = 0x400,
        kFlagUnsupportedCaster = 0x20000,
    };
    // Node types that the renderer tells apart.
    enum NodeType : uint32_t
    {
        kTypeMesh = 1,
        kTypeSpriteEmitter = 6,
        kTypeLinkedSpriteEmitter = 7,
        kTypeTerrain = 8,
        kTypeCloth = 10,
        kTypeTreeForest = 11,
        kTypeMeshEmitter = 19,
        kTypeWeaponTrail = 21,
        kTypeEmitterGroup = 22,
    };

    IRenderableNode() = default;
    IRenderableNode(const IRenderableNode&) = delete;
    IRenderableNode& operator=(const IRenderableNode&) = delete;

    // ---- The operations, in their fixed order
    virtual uint32_t GetFirstGeometryFigure() { return 0; }
    virtual uint32_t GetSecondGeometryFigure() { return 0; }
    virtual const Math::Matrix4x4f& GetWorldTransform() = 0;
    virtual const Math::Matrix4x4f& GetObjectTransform() = 0;
    virtual const YDBase::YDString& GetName() = 0;
    // Draws the node with all passes.
    virtual void Render(Renderer::RenderContext& context) = 0;
    virtual MaterialObjectInstance* GetMaterialObjectInstance() = 0;
    virtual uint32_t GetNodeType() = 0;
    virtual bool CastsShadows() { return false; }
    // Meshes clamp the colour channels in the caller's vector and hand it to their instance.
    virtual bool SetTint(Math::VectorUA4f& /*tint*/) { return false; }
    virtual void SetExtraVector(const float* /*values*/) {}
    virtual bool ReservedFlagQuery(uint32_t /*value*/) { return false; }
    virtual void ApplyUserParameter(const UserParameterTable& /*table*/) {}
    virtual const YDBase::YDString& GetUserParameterName();
    virtual IBaseObject* GetOwnerObject() { return nullptr; }
    virtual bool SupportsMultiPass() { return false; }
    virtual void BeginPasses() {}
    virtual void RenderPass(Renderer::RenderContext& /*context*/, MaterialPass* /*pass*/, uint32_t /*passIndex*/) {}
    virtual bool SetMatrix4x4fParameter(const YDBase::YDString& /*name*/, Math::Matrix4x4f* /*value*/)
    {
        return false;
    }
    virtual bool SetVector4fArrayParameter(const YDBase::YDString& /*name*/,
                                           YDBase::YDDynArray<Math::VectorUA4f>* /*values*/)
    {
        return false;
    }
    virtual bool SetVector4fParameter(const YDBase::YDString& /*name*/, Math::VectorUA4f* /*value*/)
    {
        return false;
    }
    virtual bool SetFloatParameter(const YDBase::YDString& /*name*/, float /*value*/) { return false; }
    virtual bool SetTextureParameterByName(const YDBase::YDString& /*name*/, const YDBase::YDString& /*texture*/)
    {
        return false;
    }
    virtual bool RemoveTextureParameter(const YDBase::YDString& /*name*/) { return false; }
    // The texture name of the first art parameter of that name in the passes of the instance's
    // material; false without an instance, without a match or when the match is not a texture.
    virtual bool GetDefaultTextureName(const YDBase::YDString& parameterName, YDBase::YDString& textureName);
    virtual void SetToolsWireframe(bool /*on*/) {}
    virtual Renderer::NodeLightSet* GetLightSet() { return nullptr; }
    virtual int32_t GetZoneId() { return -1; }
    virtual const Math::Sphere* GetBoundingSphere() { return nullptr; }
    virtual void GetPosition(float* /*position*/) {}
    virtual bool HasFixedBounds() { return false; }
    virtual bool GetWorldBoundingSphere(Math::Sphere& /*sphere*/) { return false; }
    virtual uint32_t ReservedCountQuery() { return 0; }
    virtual IRenderable* GetOwnerRenderable() { return nullptr; }
    // Releases the occlusion record's objects and frees it and the cached instruction list.
    virtual ~IRenderableNode();

    // ---- Flags and the occlusion record
    // After a change of the render flags: the occlusion objects follow (through the occlusion
    // scene's handler) and the node is classified again.
    void UpdateOcclusionFlags(int32_t oldFlags);
    uint32_t GetRenderFlags() const { return m_renderFlags; }
    void SetRenderFlags(uint32_t flags) { m_renderFlags = flags; }
    uint32_t GetShadowMask() const { return m_shadowMask; }
    void SetShadowMask(uint32_t mask, uint32_t frame)
    {
        m_shadowMask = mask;
        m_shadowMaskFrame = frame;
    }
    uint32_t GetShadowMaskFrame() const { return m_shadowMaskFrame; }
    int64_t GetCachedProgramVersion() const { return m_cachedProgramVersion; }
    void SetCachedProgramVersion(int64_t version) { m_cachedProgramVersion = version; }
    std::vector<Renderer::SQInstruction*>& GetCachedInstructions() { return m_cachedInstructions; }
    OcclusionRecord* GetOcclusionRecord() const { return m_occlusionRecord; }
    // Takes ownership (the occlusion scene's registration).
    void SetOcclusionRecord(OcclusionRecord* record);
    int32_t GetZoneIndex() const { return m_zoneIndex; }
    void SetZoneIndex(int32_t index) { m_zoneIndex = index; }

protected:
    void ReleaseOcclusionRecord();

private:
    uint32_t m_shadowMask = 0;
    uint32_t m_shadowMaskFrame = 0;
    // -1: not classified since the last change of its flags.
    int64_t m_cachedProgramVersion = -1;
    std::vector<Renderer::SQInstruction*> m_cachedInstructions;
    OcclusionRecord* m_occlusionRecord = nullptr;
    uint32_t m_renderFlags = kFlagUnsupportedCaster;
    int32_t m_zoneIndex = -1;
};
}
