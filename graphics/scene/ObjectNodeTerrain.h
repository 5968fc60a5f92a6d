#pragma once
// GraphicsStructures::ObjectNodeTerrain: a drawable node whose geometry is handed to it at run time,
// one terrain tile. The model only names the tile's material; the code that builds terrain gives
// the node its vertices and indices (SetGeometry), may rewrite them through locks, makes the three
// blend masks of the tile's material (CreateMasks) and fills them through locks, and sets the
// tile's bounds, which also place its occlusion object. A node without geometry exists and is not
// drawn.
//
// The node takes no lock: the builder of the terrain changes geometry and masks on its own thread,
// and must not let the tile be drawn while it holds a lock on its streams or masks. Driver calls go
// through the calling thread's driver, which records them for the render thread off it.

#include "base/math/Sphere.h"
#include "base/threads/SynchSafePointer.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectNodeBlueprint.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Graphics
{
class Texture;
class TextureInternal;
struct VertexElement;
}

namespace GraphicsStructures
{
class Mesh;
class ObjectNodeTerrainBlueprint;

// The terrain operations, after the drawable-node operations, in their fixed order.
class IObjectNodeTerrain : public Graphics::IRenderableNode
{
public:
    // A new tile mesh, streams and batch over the data: 32-bit indices when the vertex count
    // passes 65,535 or the index size is 4 (16-bit indices are widened then), else 16-bit. False,
    // with the old tile kept, for null data or declaration, a count of 0, an index size other than
    // 2 or 4, a declaration without a vertex size, streams past the mesh stream limit or no driver;
    // false without a tile when the driver could not make the streams.
    virtual bool SetGeometry(const void* vertexData, uint32_t vertexCount, const void* indexData,
                             uint32_t indexCount, const Graphics::VertexElement* declaration, uint32_t indexSize,
                             uint32_t unused) = 0;
    // The whole stream mapped with the lock flags; null without a tile.
    virtual void* LockVertices(uint32_t flags) = 0;
    virtual void* LockIndices(uint32_t flags) = 0;
    virtual void UnlockVertices() = 0;
    virtual void UnlockIndices() = 0;
    // Three width x height A8R8G8B8 masks set as the material's texture parameters of the three
    // names. False without a material, or when any texture could not be made (those made go).
    virtual bool CreateMasks(int32_t width, int32_t height, const YDBase::YDString& nameV,
                             const YDBase::YDString& nameA, const YDBase::YDString& nameA2) = 0;
    // Sets a texture the builder made itself; an empty pointer changes nothing.
    virtual void SetTileTexture(const YDBase::YDString& name, Multithreading::TypedSynchSafePointer<Graphics::Texture> texture) = 0;
    // The three masks locked for writing, their bits in V, A, A2 order; width, height and pitch are
    // the last lock's. False with nothing locked when any mask is missing or cannot be locked.
    virtual bool LockMasks(int32_t& width, int32_t& height, int32_t& pitch, void*& bitsV, void*& bitsA,
                           void*& bitsA2) = 0;
    virtual bool UnlockMasks() = 0;
    // The tile's sphere; the occlusion object is placed at it whatever its radius.
    virtual void SetBounds(const Math::Sphere& bounds) = 0;
};

class ObjectNodeTerrain final : public ObjectNode, public IObjectNodeTerrain
{
public:
    ObjectNodeTerrain(Object* owner, const ObjectNodeBlueprint* blueprint);
    ~ObjectNodeTerrain() override;

    // The number the next tile's masks are named with (each tile takes two).
    static int32_t PeekMaskCounter();

    // ---- ObjectNode
    uint32_t GetKind() const override { return kKindTerrain; }
    Graphics::IRenderableNode* AsRenderableNode() override { return this; }
    void TallyMemory(Graphics::DeviceMemoryCollector& collector) override;
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override;

    // ---- Graphics::IRenderableNode
    const Math::Matrix4x4f& GetWorldTransform() override { return GetWorldMatrix(); }
    const Math::Matrix4x4f& GetObjectTransform() override { return GetWorldMatrix(); }
    const YDBase::YDString& GetName() override { return ObjectNode::GetName(); }
    // The tile's batch through the material, once there are a tile and a usable material.
    void Render(Renderer::RenderContext& context) override;
    Graphics::MaterialObjectInstance* GetMaterialObjectInstance() override { return GetMaterialInstance(); }
    uint32_t GetNodeType() override { return kKindTerrain; }
    Graphics::IBaseObject* GetOwnerObject() override;
    Graphics::IRenderable* GetOwnerRenderable() override;
    // Values are copied: the builder's buffers need not outlive the call.
    bool SetMatrix4x4fParameter(const YDBase::YDString& name, Math::Matrix4x4f* value) override;
    bool SetVector4fArrayParameter(const YDBase::YDString& name, YDBase::YDDynArray<Math::VectorUA4f>* values) override;
    bool SetVector4fParameter(const YDBase::YDString& name, Math::VectorUA4f* value) override;
    bool SetFloatParameter(const YDBase::YDString& name, float value) override;
    int32_t GetZoneId() override { return ObjectNode::GetZoneId(); }
    const Math::Sphere* GetBoundingSphere() override { return &m_bounds; }
    void GetPosition(float* position) override { GetWorldPosition3(position); }
    bool HasFixedBounds() override { return ObjectNode::HasFixedBounds(); }

    // ---- IObjectNodeTerrain
    bool SetGeometry(const void* vertexData, uint32_t vertexCount, const void* indexData, uint32_t indexCount,
                     const Graphics::VertexElement* declaration, uint32_t indexSize, uint32_t unused) override;
    void* LockVertices(uint32_t flags) override;
    void* LockIndices(uint32_t flags) override;
    void UnlockVertices() override;
    void UnlockIndices() override;
    bool CreateMasks(int32_t width, int32_t height, const YDBase::YDString& nameV, const YDBase::YDString& nameA,
                     const YDBase::YDString& nameA2) override;
    void SetTileTexture(const YDBase::YDString& name, Multithreading::TypedSynchSafePointer<Graphics::Texture> texture) override;
    bool LockMasks(int32_t& width, int32_t& height, int32_t& pitch, void*& bitsV, void*& bitsA, void*& bitsA2) override;
    bool UnlockMasks() override;
    void SetBounds(const Math::Sphere& bounds) override;

    const std::shared_ptr<Mesh>& GetTileMesh() const { return m_tileMesh; }
    bool HasBounds() const { return m_boundsSet; }
    int32_t GetMaskWidth() const { return m_maskWidth; }
    int32_t GetMaskHeight() const { return m_maskHeight; }

private:
    // The three masks by the stored names, V, A, A2; false when any is missing.
    bool FindMasks(Graphics::TextureInternal* (&masks)[3]) const;

    std::shared_ptr<Mesh> m_tileMesh;
    int32_t m_maskWidth = 0;
    int32_t m_maskHeight = 0;
    YDBase::YDString m_maskParameterV;
    YDBase::YDString m_maskParameterA;
    YDBase::YDString m_maskParameterA2;
    Math::Sphere m_bounds;
    bool m_boundsSet = false;
};

class ObjectNodeTerrainBlueprint final : public ObjectNodeBlueprint
{
public:
    using ObjectNodeBlueprint::ObjectNodeBlueprint;

    // The node with a material of MaterialObject, else of the fallback material object.
    std::unique_ptr<ObjectNode> CreateNode(int32_t& counter, Object* object, Object* sourceObject,
                                           const ObjectBlueprint* objectBlueprint,
                                           Graphics::GraphicsDriver* driver) const override;
    uint32_t GetNodeSize() const override { return static_cast<uint32_t>(sizeof(ObjectNodeTerrain)); }
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes) override;
    bool IsTerrain() const override { return true; }
    const ObjectNodeTerrainBlueprint* AsTerrainBlueprint() const override { return this; }

    YDBase::YDString id;
    YDBase::YDString materialObject;
    // Read with the model; the node does not use it.
    YDBase::YDString materialLibrary;
};
}
