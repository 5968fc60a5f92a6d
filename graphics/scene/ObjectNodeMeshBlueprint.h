#pragma once
// GraphicsStructures::ObjectNodeMeshBlueprint: the description of one drawable node of a model:
// which of the model's meshes and which chunk of it the node draws, with which material object,
// its shadow, cut-away, punch-through and hidden flags, the bones its vertices are skinned to, and
// whether it is an effect mesh. Every object built from the model gets its mesh node from here,
// and all of them draw through the one batch this blueprint makes at its first node.
//
// The model readers fill the fields and call Resolve once the model's meshes are loaded; from then
// on the blueprint is read only but for the shared batch, which the first CreateNode makes under a
// once-flag, so builds of one model on the update and the streaming thread may meet here.

#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "graphics/scene/ObjectNodeBlueprint.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace Graphics
{
struct StreamEntry;
class IndexRenderStream;
class VertexRenderStream;
struct VertexElement;
}

namespace GraphicsStructures
{
class Mesh;
class MeshChunk;
class ObjectNodeMesh;

class ObjectNodeMeshBlueprint : public ObjectNodeBlueprint
{
public:
    // A mesh node's own batch for a morph: the morph's position stream, its declaration and the
    // number of vertices it holds.
    struct MorphStream
    {
        Graphics::VertexRenderStream* positions = nullptr;
        const Graphics::VertexElement* declaration = nullptr;
        uint32_t vertexCount = 0;
    };

    ObjectNodeMeshBlueprint() = default;
    explicit ObjectNodeMeshBlueprint(const YDBase::YDString& nodeName) : ObjectNodeBlueprint(nodeName) {}
    // The shared batch goes back through the submission driver, in order with the frame's commands.
    ~ObjectNodeMeshBlueprint() override;

    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes) override;
    std::unique_ptr<ObjectNode> CreateNode(int32_t& counter, Object* object, Object* sourceObject,
                                           const ObjectBlueprint* objectBlueprint,
                                           Graphics::GraphicsDriver* driver) const override;
    uint32_t GetNodeSize() const override;
    // The node's light-sample record: the source object's when it has one, else one from the
    // graphics-structures manager's pool.
    void BindToObject(Object* object, ObjectNode* node) const override;
    // The material object's name with ".mao" unless it ends so (any case), then the children's.
    void CollectMaterialNames(std::vector<YDBase::YDString>& names) const override;
    bool UsesVariationTint() const override { return useVariationTint != 0; }
    void TallyMemory(Graphics::DeviceMemoryCollector& collector) const override;
    // The translation step, then the positions: the chunk's own plus the weighted differences of
    // the same-named target chunks, vertex by vertex, into the morph's stream for this node. A
    // target whose chunk has another number of distinct vertices contributes nothing; a node
    // without a material object gets no stream.
    bool BlendMorph(Morph* morph, const std::vector<MorphTarget>& targets, bool blendTranslation) const override;
    bool IsMesh() const override { return true; }
    const ObjectNodeMeshBlueprint* AsMeshBlueprint() const override { return this; }
    const ObjectNodeMeshBlueprint* AsMeshBlueprint2() const override { return this; }
    virtual bool CastsRuntimeShadow() const { return castRuntimeShadow != 0; }
    virtual bool IsCutAway() const { return cutAway != 0; }
    virtual bool IsPunchThrough() const { return punchThrough != 0; }

    // Finds the chunk in the model's mesh at the mesh index, and takes that mesh's streams and the
    // chunk's index range. False (the chunk stays null) when the index names no loaded mesh or the
    // mesh has no chunk of the name.
    bool Resolve(const ObjectBlueprint& model);
    // The node's own batch, over the morph's positions when they match the chunk (without a
    // matching stream the chunk's own declaration); through the calling thread's driver.
    void CreateMorphedBatch(ObjectNodeMesh& node, const MorphStream* morph, Graphics::GraphicsDriver* driver) const;

    const MeshChunk* GetChunk() const { return m_chunk; }
    // The model's mesh the chunk belongs to; null before Resolve.
    Mesh* GetMesh() const { return m_mesh; }
    Graphics::VertexRenderStream* GetVertexStream() const { return m_vertexStream; }
    Graphics::IndexRenderStream* GetIndexStream() const { return m_indexStream; }
    uint32_t GetDrawVertexCount() const { return m_drawVertexCount; }
    // The material object's name as the node asks for it: ".mao" added to a resource name.
    YDBase::YDString GetMaterialResourceName() const;
    // The shared batch made at the first node (null before, or when the driver made none).
    Graphics::Batch* GetSharedBatch() const { return sharedBatch; }

    // The readers write these directly.
    YDBase::YDString id;
    // The position of the mesh among the model's meshes.
    uint32_t meshIndex = 0;
    YDBase::YDString materialObject;
    uint8_t castRuntimeShadow = 0;
    uint8_t castBakedShadow = 0;
    uint8_t receiveRuntimeShadow = 0;
    uint8_t receiveBakedShadow = 0;
    uint8_t cutAway = 0;
    uint8_t punchThrough = 0;
    uint8_t useVariationTint = 0;
    uint8_t defaultHidden = 0;
    uint8_t isVFXMesh = 0;
    Math::Vector4f materialColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<uint32_t> bonesUsed;

private:
    void MakeSharedBatch(Graphics::GraphicsDriver* driver) const;

    const MeshChunk* m_chunk = nullptr;
    Mesh* m_mesh = nullptr;
    uint32_t m_drawVertexCount = 0;
    Graphics::VertexRenderStream* m_vertexStream = nullptr;
    Graphics::IndexRenderStream* m_indexStream = nullptr;
    mutable std::once_flag m_batchOnce;
    mutable Graphics::GraphicsDriver* m_batchDriver = nullptr;
};

// The batch of a chunk over the stream list (ended by an entry without a stream): indexed when the
// chunk has indices, drawing `vertexCount` vertices.
Graphics::Batch* CreateMeshChunkBatch(Graphics::GraphicsDriver& driver, const MeshChunk& chunk,
                                      Graphics::IndexRenderStream* indices, const Graphics::StreamEntry* streams,
                                      const Graphics::VertexElement* declaration, uint32_t vertexCount);

// The merged declaration of a chunk and a second stream's: the chunk's elements, then the second
// declaration's on stream 1, then the end marker; texture coordinates numbered in one run over
// both. A null second declaration gives the chunk's own.
std::unique_ptr<Graphics::VertexElement[]> MergeMeshDeclarations(const Graphics::VertexElement* chunk,
                                                                 uint32_t chunkCapacity,
                                                                 const Graphics::VertexElement* second);
}
