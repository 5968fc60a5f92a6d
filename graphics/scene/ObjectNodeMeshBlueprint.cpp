/*
 * Turns one chunk of a model's mesh into the nodes that draw it, the batches they draw with and
 * the blended positions of its morphs. Resolve comes first: it picks the mesh, the chunk and the
 * two streams, and the building, batch and morph code tests the chunk before using it. CreateNode
 * then builds a node and, given a driver, the batch that nodes of the blueprint share, which the
 * destructor gives back. BlendMorph computes moved positions into a stream held by the morph, and
 * CreateMorphedBatch can read such a stream next to the chunk's own vertices. Vertex layouts are
 * element lists that end at a marker or at a known length, whichever comes first.
 */
#include "graphics/scene/ObjectNodeMeshBlueprint.h"

#include "graphics/materials/MaterialObjectInstance.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/IGraphicsStructures.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/scene/Mesh.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeMesh.h"

#include <cstring>
#include <limits>

namespace GraphicsStructures
{
namespace
{
// The usage and type values here follow Direct3D 9's vertex declarations, so they must stay equal
// to what the elements of a declaration hold.
constexpr int32_t kMeshBlueprintTexcoordUsage = 5;
// A declaration from outside carries no length: none is longer than Direct3D's 64 elements.
constexpr uint32_t kMeshBlueprintDeclarationLimit = 65;

constexpr int32_t kMeshBlueprintFloat4Type = 3;
constexpr int32_t kMeshBlueprintPositionUsage = 0;
// A blended stream is rewritten often, by the CPU only.
constexpr uint32_t kMeshBlueprintDynamicWriteOnly = 3;

// The byte offset of the first four-float POSITION element of index 0 on stream 0 whose four
// floats lie inside a vertex; -1 without one.
int32_t MeshBlueprintPositionOffset(const Graphics::VertexElement* declaration, uint32_t length, uint32_t vertexSize)
{
    // A null list reads as one without a position, so callers can pass a declaration pointer
    // unchecked.
    if (!declaration)
        return -1;
    for (uint32_t i = 0; i < length && declaration[i].stream != Graphics::kVertexElementEnd; ++i)
    {
        const Graphics::VertexElement& element = declaration[i];
        if (element.stream == 0 && element.type == kMeshBlueprintFloat4Type &&
            element.usage == kMeshBlueprintPositionUsage && element.usageIndex == 0)
        {
            // The first matching element decides; a later one is not tried when this one does not
            // fit. The sum is made in 64 bits so that it cannot wrap. In a 32-byte vertex, offset
            // 16 fits (16 + 16 = 32) and offset 20 does not (36).
            const bool fits = element.offset >= 0 && static_cast<uint64_t>(element.offset) + 16 <= vertexSize;
            return fits ? element.offset : -1;
        }
    }
    return -1;
}

// The positions of a locked run of vertices, and which of them repeat the one before exactly.
struct MeshBlueprintPositions
{
    // Points into a mapped stream whose lock is held elsewhere, so the positions may be read only
    // while that lock lives.
    const uint8_t* bytes = nullptr;
    uint32_t stride = 0;
    int32_t offset = 0;
    uint32_t count = 0;
    std::vector<uint8_t> duplicate;
    // Counts the vertices that differ from their direct predecessor, not the different positions
    // overall: A B A counts as 3.
    uint32_t distinct = 0;

    // The index is widened before it is multiplied, so the byte position of a vertex late in a
    // large stream does not wrap at 32 bits. No range check is made: i must be below count.
    const float* At(uint32_t i) const
    {
        return reinterpret_cast<const float*>(bytes + static_cast<size_t>(i) * stride + offset);
    }
    // The comparison before the first vertex is made against NaN, so neither the first vertex nor
    // one with a NaN coordinate ever repeats.
    void MarkDuplicates()
    {
        // For positions A A B A the flags become 0 1 0 0 and distinct becomes 3. Assigning afresh
        // lets the same object be marked again after its positions change.
        duplicate.assign(count, 0);
        distinct = 0;
        const float nan = std::numeric_limits<float>::quiet_NaN();
        float previous[3] = {nan, nan, nan};
        for (uint32_t i = 0; i < count; ++i)
        {
            float p[3];
            std::memcpy(p, At(i), sizeof p);
            // Only x, y and z take part, compared exactly; vertices that differ in nothing but
            // their fourth float, normal or texture coordinate count as repeats.
            duplicate[i] = p[0] == previous[0] && p[1] == previous[1] && p[2] == previous[2];
            distinct += duplicate[i] ? 0 : 1;
            std::memcpy(previous, p, sizeof p);
        }
    }
};

// A stream lock given back when it goes.
class MeshBlueprintStreamLock
{
public:
    MeshBlueprintStreamLock(Graphics::GraphicsDriver* driver, Graphics::RenderStream* stream, uint32_t offset,
                            uint32_t size, uint32_t flags)
        : m_driver(driver), m_stream(stream)
    {
        // Without a driver or a stream, or with a size of 0, nothing is locked and Data() stays
        // null. Callers test Data() for these cases and for a failed lock alike.
        if (driver && stream && size > 0)
            m_data = static_cast<uint8_t*>(driver->LockStream(stream, offset, size, flags));
    }
    ~MeshBlueprintStreamLock()
    {
        // Unlocks only what was really mapped. The driver and the stream are borrowed and must
        // outlive the lock.
        if (m_data)
            m_driver->UnlockStream(m_stream);
    }
    // A copy would unlock the same stream a second time, so copying is ruled out.
    MeshBlueprintStreamLock(const MeshBlueprintStreamLock&) = delete;
    MeshBlueprintStreamLock& operator=(const MeshBlueprintStreamLock&) = delete;
    uint8_t* Data() const { return m_data; }

private:
    Graphics::GraphicsDriver* m_driver;
    Graphics::RenderStream* m_stream;
    uint8_t* m_data = nullptr;
};

// Adds weight x (theirs - mine) to the x, y and z at `out`; any difference at all marks the blend
// changed, whatever the weight.
void AddWeightedDifference(uint8_t* out, const float* mine, const float* theirs, float weight, bool& changed)
{
    // Only twelve bytes are read and written, so the fourth float of the output position keeps its
    // value.
    float sum[3];
    std::memcpy(sum, out, sizeof sum);
    for (int c = 0; c < 3; ++c)
    {
        // The difference is taken against the unblended position, not the running sum, so targets
        // add up independently of each other. With mine at 1 and targets at 3 and 5, both of
        // weight 0.5, the output goes 1, 2, 4.
        const float d = theirs[c] - mine[c];
        if (d != 0.0f)
            changed = true;
        sum[c] += weight * d;
    }
    std::memcpy(out, sum, sizeof sum);
}

// Adds the weighted differences of a morph target's positions for the node to the output. The
// target was made over this very mesh, so its vertices pair one to one with the chunk's; a target
// without a stream for the node, or one of another vertex count, adds nothing (false).
template <class OutputAt>
bool BlendMorphTargetPositions(Graphics::GraphicsDriver* driver, const Morph& blended, const Morph& target,
                               const YDBase::YDString& node, float weight, const MeshBlueprintPositions& own,
                               OutputAt outputAt, bool& changed)
{
    // The morph being blended is not accepted as its own target, and the node must be known to the
    // target before its record is read.
    if (&target == &blended || !target.HasNodeInfo(node))
        return false;
    const Morph::NodeInfo& theirs = target.GetNodeInfo(node);
    if (!theirs.stream || theirs.vertexCount != own.count)
        return false;
    const uint32_t stride = theirs.GetVertexSize();
    const int32_t offset = MeshBlueprintPositionOffset(theirs.declaration.get(), Graphics::kMaxVertexElements + 1, stride);
    // Multiplied in 64 bits so that a large vertex count cannot wrap to a small number and slip
    // under the stream's length in the next test.
    const uint64_t bytes = static_cast<uint64_t>(stride) * own.count;
    if (offset < 0 || bytes == 0 || bytes > theirs.stream->GetLength())
        return false;
    MeshBlueprintStreamLock lock(driver, theirs.stream, 0, static_cast<uint32_t>(bytes), Graphics::LockReadOnly);
    if (!lock.Data())
        return false;
    // Pairs by index alone; no duplicate matching is needed here because both sides have the same
    // vertex count over the same mesh.
    for (uint32_t i = 0; i < own.count; ++i)
    {
        float position[3];
        std::memcpy(position, lock.Data() + static_cast<size_t>(i) * stride + offset, sizeof position);
        AddWeightedDifference(outputAt(i), own.At(i), position, weight, changed);
    }
    return true;
}

// Case does not matter. The length test must come first, because length - 4 would wrap around for
// a shorter name.
bool EndsWithMaterialExtension(const YDBase::YDString& name)
{
    const uint32_t length = name.Length();
    return length >= 4 && name.Mid(length - 4).EqualsNoCase(u".mao");
}

}

// A chunk with indices becomes an indexed batch that starts at its startIndex; one without draws
// vertexCount vertices from baseVertex on and ignores `indices`. The stream list ends with an
// entry that has no stream. The caller takes over the batch and must see that it goes back to a
// driver.
Graphics::Batch* CreateMeshChunkBatch(Graphics::GraphicsDriver& driver, const MeshChunk& chunk,
                                      Graphics::IndexRenderStream* indices, const Graphics::StreamEntry* streams,
                                      const Graphics::VertexElement* declaration, uint32_t vertexCount)
{
    if (chunk.indexCount > 0)
        return driver.CreateIndexedBatch(indices, streams, chunk.indexCount, static_cast<uint32_t>(chunk.primitiveType),
                                         chunk.baseVertex, chunk.startIndex, 0, declaration, vertexCount, 0, false);
    return driver.CreateBatch(streams, vertexCount, static_cast<uint32_t>(chunk.primitiveType),
                              static_cast<uint32_t>(chunk.baseVertex), declaration, 0);
}

// Joins two vertex layouts into one, the second read from stream 1. Texture coordinates are
// renumbered across both lists in the order they appear, so that no two elements claim the same
// index: a chunk with 0 and 1 and a second list with 0 give 0, 1 and 2. A null list counts as
// empty, and two null lists give the end marker alone.
std::unique_ptr<Graphics::VertexElement[]> MergeMeshDeclarations(const Graphics::VertexElement* chunk,
                                                                 uint32_t chunkCapacity,
                                                                 const Graphics::VertexElement* second)
{
    const uint32_t first = chunk ? Graphics::CountVertexElements(chunk, chunkCapacity) : 0;
    const uint32_t more = second ? Graphics::CountVertexElements(second, kMeshBlueprintDeclarationLimit) : 0;
    // Each count includes an end marker when there is one; the merged list has one of its own.
    auto elements = std::make_unique<Graphics::VertexElement[]>(first + more + 1);
    uint32_t count = 0;
    int32_t texcoords = 0;
    auto append = [&](const Graphics::VertexElement* list, uint32_t length, int32_t stream)
    {
        for (uint32_t i = 0; i < length && list[i].stream != Graphics::kVertexElementEnd; ++i)
        {
            Graphics::VertexElement element = list[i];
            // A stream of -1 leaves the element on the stream it names, as for the chunk's own
            // elements; the second list is forced onto stream 1 whatever it was declared with.
            if (stream >= 0)
                element.stream = stream;
            if (element.usage == kMeshBlueprintTexcoordUsage)
                element.usageIndex = texcoords++;
            elements[count++] = element;
        }
    };
    append(chunk, first, -1);
    append(second, more, 1);
    elements[count] = Graphics::VertexElement{Graphics::kVertexElementEnd, 0, -1, -1, 0, 0};
    return elements;
}

// Gives back the shared batch and nothing else: the vertex and index streams are pointers taken
// from the mesh in Resolve and stay with it.
ObjectNodeMeshBlueprint::~ObjectNodeMeshBlueprint()
{
    if (!sharedBatch)
        return;
    // In order with what the frame already recorded; without a front end, the driver that made it.
    Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetSubmissionDriver();
    if (!driver)
        driver = m_batchDriver;
    if (driver)
        driver->DestroyBatch(sharedBatch);
    sharedBatch = nullptr;
}

// Adds what this class has beyond its base to the base's own figure, so the base part is not
// counted twice. Strings count two bytes a character: an ID of 5 characters adds 10. Both outputs
// are overwritten, not added to.
void ObjectNodeMeshBlueprint::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes)
{
    uint32_t system = 0;
    uint32_t second = 0;
    ObjectNodeBlueprint::GetMemoryFootprint(system, second);
    systemBytes = static_cast<uint32_t>(sizeof(*this) - sizeof(ObjectNodeBlueprint)) + 2 * materialObject.Length() +
                  2 * id.Length() + system;
    secondBytes = second;
}

// "hull" becomes "hull.mao", "hull.MAO" stays as it is, and an empty name stays empty rather than
// turning into a bare extension.
YDBase::YDString ObjectNodeMeshBlueprint::GetMaterialResourceName() const
{
    if (materialObject.IsEmpty() || EndsWithMaterialExtension(materialObject))
        return materialObject;
    return materialObject + u".mao";
}

// Must succeed before nodes are built, since the shared batch is made once from the fields set
// here. The chunk, mesh and stream pointers are borrowed from the model, which has to outlive
// their use.
bool ObjectNodeMeshBlueprint::Resolve(const ObjectBlueprint& model)
{
    // Everything is cleared before the first test, so a failed call leaves no pointers into a
    // model bound earlier, and the missing chunk marks the blueprint as unresolved.
    m_chunk = nullptr;
    m_mesh = nullptr;
    m_vertexStream = nullptr;
    m_indexStream = nullptr;
    m_drawVertexCount = 0;
    if (meshIndex >= model.meshes.size() || !model.meshes[meshIndex])
        return false;
    Mesh* mesh = model.meshes[meshIndex].get();
    const MeshChunk* chunk = mesh->FindChunk(meshGroupName);
    if (!chunk)
        return false;
    m_mesh = mesh;
    m_chunk = chunk;
    m_drawVertexCount = chunk->indexRange;
    // Taken here once: nodes built on two threads read them and never write them.
    m_vertexStream = mesh->vertexStream;
    m_indexStream = mesh->indexStream;
    return true;
}

void ObjectNodeMeshBlueprint::MakeSharedBatch(Graphics::GraphicsDriver* driver) const
{
    // A build without a driver (no device) leaves the batch to the first build with one.
    if (!driver || !m_chunk)
        return;
    // Two threads may build the first two objects of a model at once: one of them makes the
    // batch, the other waits for it.
    std::call_once(m_batchOnce,
                   [&]
                   {
                       // The chunk's vertices begin vertexOffset bytes into the mesh's stream,
                       // vertexSize bytes apart; the second entry, without a stream, ends the
                       // list. The tests for driver and chunk stand outside call_once because a
                       // pass through it with nothing to make would use up its one run.
                       const Graphics::StreamEntry streams[2] = {
                           {m_vertexStream, 0, m_chunk->vertexOffset, m_chunk->vertexSize}, {nullptr, 0, 0, 0}};
                       sharedBatch = CreateMeshChunkBatch(*driver, *m_chunk, m_indexStream, streams,
                                                    m_chunk->declaration.get(), m_drawVertexCount);
                       // Remembered for the destructor, which falls back on it when there is no
                       // submission driver.
                       m_batchDriver = driver;
                   });
}

// Builds the node in a fixed order: flags, shared batch, material, bone palette, the base's
// set-up, children, and last the entry in the object's render list. The node keeps a pointer to
// this blueprint, so the blueprint must outlive it. The caller owns the node returned.
std::unique_ptr<ObjectNode> ObjectNodeMeshBlueprint::CreateNode(int32_t& counter, Object* object, Object* sourceObject,
                                                                const ObjectBlueprint* objectBlueprint,
                                                                Graphics::GraphicsDriver* driver) const
{
    std::unique_ptr<ObjectNodeMesh> node;
    if (isVFXMesh)
    {
        auto effect = std::make_unique<ObjectNodeVFXMesh>(object, this);
        effect->SetMaterialColor(materialColor);
        node = std::move(effect);
    }
    else
    {
        node = std::make_unique<ObjectNodeMesh>(object, this);
    }
    node->SetCastRuntimeShadow(castRuntimeShadow != 0);
    if (m_chunk)
    {
        if (defaultHidden)
        {
            // The occlusion side is told the old flags, and only when setting the hidden flag
            // really changed something.
            const uint32_t old = node->GetRenderFlags();
            node->SetRenderFlags(old | Graphics::IRenderableNode::kFlagHidden);
            if (node->GetRenderFlags() != old)
                node->UpdateOcclusionFlags(static_cast<int32_t>(old));
        }
        MakeSharedBatch(driver);
        node->SetMaterial(GetMaterialResourceName());
        // A new instance draws with its material's own textures until its object asks for a
        // variant.
        if (Graphics::MaterialObjectInstance* instance = node->GetMaterialInstance())
            instance->SetTextureVariant(YDBase::YDString());
        // A chunk that uses no bones gets no palette.
        if (!bonesUsed.empty())
            node->AllocateBonePalette(static_cast<uint32_t>(bonesUsed.size()));
    }
    InitNode(object, *node);
    // A node without a chunk keeps the tree's shape but is never drawn.
    if (!m_chunk)
        node->SetNotInRenderList(true);
    CreateChildren(*node, counter, object, sourceObject, objectBlueprint, driver);
    // The object's list holds a plain pointer while ownership goes to the caller. A node whose
    // material gave no instance is left out, as is one without a chunk, which was marked just
    // above and was given no material.
    if (object && !node->IsNotInRenderList() && node->GetMaterialInstance())
        object->AddRenderableNode(node.get());
    if (m_chunk)
        node->SetInstanceCount(m_chunk->instanceCount);
    return node;
}

// Must choose by the same flag as CreateNode, or the size would be that of the other node type.
uint32_t ObjectNodeMeshBlueprint::GetNodeSize() const
{
    return static_cast<uint32_t>(isVFXMesh ? sizeof(ObjectNodeVFXMesh) : sizeof(ObjectNodeMesh));
}

// An object's own light sample is passed as held elsewhere, so the node does not give it back.
// Without an object, or when the object has none, a record is taken from the structures manager
// and becomes the node's to return. A node that is not a mesh node is left alone.
void ObjectNodeMeshBlueprint::BindToObject(Object* object, ObjectNode* node) const
{
    auto* mesh = dynamic_cast<ObjectNodeMesh*>(node);
    if (!mesh)
        return;
    if (void* record = object ? object->GetLightSample() : nullptr)
        mesh->SetObjectRecord(record, true);
    else
        mesh->SetObjectRecord(GetGraphicsStructuresManager().GetLightSample(), false);
}

// Uses the same completed name that CreateNode gives to SetMaterial, so a collected name matches
// the one asked for later. Repeated names are not filtered out here.
void ObjectNodeMeshBlueprint::CollectMaterialNames(std::vector<YDBase::YDString>& names) const
{
    if (!materialObject.IsEmpty())
        names.push_back(GetMaterialResourceName());
    ObjectNodeBlueprint::CollectMaterialNames(names);
}

// The streams belong to the whole mesh, so blueprints for different chunks of one mesh report the
// same streams.
void ObjectNodeMeshBlueprint::TallyMemory(Graphics::DeviceMemoryCollector& collector) const
{
    ObjectNodeBlueprint::TallyMemory(collector);
    if (m_indexStream)
        m_indexStream->ReportDeviceMemory(collector);
    if (m_vertexStream)
        m_vertexStream->ReportDeviceMemory(collector);
}

// Gives the node a batch of its own that reads the morphed elements from stream 1 and the rest
// from the chunk. With no morph, or no driver, the node just loses its own batch. A morph whose
// positions cannot be used still yields an own batch, made from the chunk's vertices alone.
void ObjectNodeMeshBlueprint::CreateMorphedBatch(ObjectNodeMesh& node, const MorphStream* morph,
                                                 Graphics::GraphicsDriver* driver) const
{
    if (!m_chunk)
        return;
    Graphics::StreamEntry streams[3] = {
        {m_vertexStream, 0, m_chunk->vertexOffset, m_chunk->vertexSize}, {nullptr, 0, 0, 0}, {nullptr, 0, 0, 0}};
    std::unique_ptr<Graphics::VertexElement[]> declaration;
    const uint32_t chunkLength = m_chunk->GetDeclarationLength();
    // The morph stream is read with the same indices as the chunk's, so it must hold exactly as
    // many vertices as the chunk's index range, or the two would not line up.
    if (morph && morph->positions && morph->declaration && morph->vertexCount == m_chunk->indexRange)
    {
        const uint32_t morphLength = Graphics::CountVertexElements(morph->declaration, kMeshBlueprintDeclarationLimit);
        streams[1] = {morph->positions, 1, 0, Graphics::GetVertexSize(morph->declaration, morphLength)};
        // Elements the morph carries move to its stream at its offset; the rest stay on the chunk's.
        declaration = std::make_unique<Graphics::VertexElement[]>(chunkLength + 1);
        uint32_t count = 0;
        for (uint32_t i = 0; i < chunkLength && m_chunk->declaration[i].stream != Graphics::kVertexElementEnd; ++i)
        {
            Graphics::VertexElement element = m_chunk->declaration[i];
            // Elements match by usage and usage index. With a position at 0 and a normal at 16 in
            // the chunk, and a morph that carries a position at 0, the position moves to stream 1
            // at offset 0 and the normal stays on stream 0 at 16. The element keeps the chunk's
            // type.
            for (uint32_t j = 0; j < morphLength && morph->declaration[j].stream != Graphics::kVertexElementEnd; ++j)
                if (morph->declaration[j].usage == element.usage &&
                    morph->declaration[j].usageIndex == element.usageIndex)
                {
                    element.stream = 1;
                    element.offset = morph->declaration[j].offset;
                    break;
                }
            declaration[count++] = element;
        }
        declaration[count] = Graphics::VertexElement{Graphics::kVertexElementEnd, 0, -1, -1, 0, 0};
        // Moving single elements can leave the streams interleaved in the list, so they are
        // grouped again. The count passed leaves out the end marker.
        declaration = Graphics::GroupVertexElementsByStream(std::move(declaration), count);
    }
    // The old own batch goes before the early return, so a node does not keep drawing an earlier
    // morph.
    node.SetOwnBatch(nullptr, nullptr);
    if (!morph || !driver)
        return;
    const Graphics::VertexElement* elements = declaration ? declaration.get() : m_chunk->declaration.get();
    node.SetOwnBatch(CreateMeshChunkBatch(*driver, *m_chunk, m_indexStream, streams, elements, m_chunk->indexRange), driver);
}

// Writes own position + sum of weight x (target - own) for each vertex into the morph's stream for
// this node. False means only that there was no morph; a node with nothing to blend, or a stream
// that cannot be locked or made, still answers true.
bool ObjectNodeMeshBlueprint::BlendMorph(Morph* morph, const std::vector<MorphTarget>& targets,
                                         bool blendTranslation) const
{
    if (!morph)
        return false;
    // Runs before the mesh tests, so the base's part of the blend is done even for a node without
    // material or chunk.
    ObjectNodeBlueprint::BlendMorph(morph, targets, blendTranslation);
    if (materialObject.IsEmpty() || !m_chunk)
        return true;
    const MeshChunk& chunk = *m_chunk;
    MeshBlueprintPositions own;
    own.offset = MeshBlueprintPositionOffset(chunk.declaration.get(), chunk.GetDeclarationLength(), chunk.vertexSize);
    if (own.offset < 0 || chunk.vertexCount == 0)
        return true;
    // Prefers the driver of the calling thread for the locks, and falls back on the morph's own.
    Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetDriverForCurrentThread();
    if (!driver)
        driver = morph->GetDriver();
    // The size is worked out in 64 bits and held against the limit before it is narrowed to the 32
    // bits a lock takes.
    const uint64_t ownBytes = static_cast<uint64_t>(chunk.vertexCount) * chunk.vertexSize;
    if (ownBytes > Mesh::kMaxStreamBytes)
        return true;
    MeshBlueprintStreamLock ownLock(driver, m_vertexStream, chunk.vertexOffset, static_cast<uint32_t>(ownBytes),
                                    Graphics::LockReadOnly);
    if (!ownLock.Data())
        return true;
    own.bytes = ownLock.Data();
    own.stride = chunk.vertexSize;
    own.count = chunk.vertexCount;

    // An existing stream keeps its layout and every byte but the positions; a new one holds the
    // positions alone.
    const Morph::NodeInfo& existing = morph->GetNodeInfo(name);
    const bool hasStream = existing.stream != nullptr;
    std::unique_ptr<Graphics::VertexElement[]> declaration;
    uint32_t outputStride = 16;
    int32_t outputOffset = 0;
    std::vector<uint8_t> output;
    if (hasStream)
    {
        // A stream made for another vertex count is left exactly as it was.
        if (existing.vertexCount != chunk.vertexCount)
            return true;
        outputStride = existing.GetVertexSize();
        outputOffset = MeshBlueprintPositionOffset(existing.declaration.get(), Graphics::kMaxVertexElements + 1,
                                                   outputStride);
        if (outputOffset < 0)
            return true;
        const uint64_t outputBytes = static_cast<uint64_t>(outputStride) * chunk.vertexCount;
        if (outputBytes > existing.stream->GetLength())
            return true;
        // Its scope ends with this block, so the stream is unlocked before it is locked again for
        // writing at the end.
        MeshBlueprintStreamLock previous(driver, existing.stream, 0, static_cast<uint32_t>(outputBytes),
                                         Graphics::LockReadOnly);
        if (!previous.Data())
            return true;
        output.assign(previous.Data(), previous.Data() + outputBytes);
    }
    else
    {
        declaration = std::make_unique<Graphics::VertexElement[]>(2);
        declaration[0] = Graphics::VertexElement{0, 0, kMeshBlueprintFloat4Type, kMeshBlueprintPositionUsage, 0, 0};
        declaration[1] = Graphics::VertexElement{Graphics::kVertexElementEnd, 0, -1, -1, 0, 0};
        output.assign(static_cast<size_t>(chunk.vertexCount) * outputStride, 0);
    }
    auto outputAt = [&](uint32_t i) { return output.data() + static_cast<size_t>(i) * outputStride + outputOffset; };
    // Every blend starts again from the unmorphed positions, all four floats of them, so blending
    // twice with the same weights gives the same result instead of drifting further.
    for (uint32_t i = 0; i < own.count; ++i)
        std::memcpy(outputAt(i), own.At(i), 16);
    own.MarkDuplicates();

    // `changed` records any difference found, even at weight 0, and decides whether a new stream
    // is worth making; `moved` also needs a weight other than 0 and ends up in movesVertices.
    bool changed = false;
    bool moved = false;
    for (const MorphTarget& target : targets)
    {
        if (target.morph)
        {
            // The blend stands first in the condition so that it runs at weight 0 too, where it
            // can still set `changed`.
            if (BlendMorphTargetPositions(driver, *morph, *target.morph, name, target.weight, own, outputAt, changed) &&
                target.weight != 0.0f && changed)
                moved = true;
            continue;
        }
        if (!target.blueprint)
            continue;
        const ObjectNodeBlueprint* found = morph->FindBlueprintNode(target, name);
        const ObjectNodeMeshBlueprint* other = found ? found->AsMeshBlueprint() : nullptr;
        if (!other || other->materialObject.IsEmpty() || !other->m_chunk)
            continue;
        const MeshChunk& theirs = *other->m_chunk;
        MeshBlueprintPositions their;
        their.offset =
            MeshBlueprintPositionOffset(theirs.declaration.get(), theirs.GetDeclarationLength(), theirs.vertexSize);
        if (their.offset < 0 || target.blueprint->meshes.empty() || !target.blueprint->meshes.front())
            continue;
        Graphics::VertexRenderStream* theirStream = target.blueprint->meshes.front()->vertexStream;
        const uint64_t theirBytes = static_cast<uint64_t>(theirs.vertexCount) * theirs.vertexSize;
        if (!theirStream || theirBytes == 0 || theirBytes > Mesh::kMaxStreamBytes)
            continue;
        MeshBlueprintStreamLock theirLock(driver, theirStream, theirs.vertexOffset, static_cast<uint32_t>(theirBytes),
                                          Graphics::LockReadOnly);
        if (!theirLock.Data())
            continue;
        their.bytes = theirLock.Data();
        their.stride = theirs.vertexSize;
        their.count = theirs.vertexCount;
        their.MarkDuplicates();
        // Pairing goes run by run, so both sides need the same number of runs; a target with
        // another number is skipped whole.
        if (their.distinct != own.distinct)
            continue;
        // A duplicate on one side only pairs with the other side's vertex before it, so runs of
        // repeated vertices line up however the two meshes split them.
        uint32_t i = 0;
        // With own vertices A A B and theirs P Q Q, the flags are 0 1 0 and 0 0 1. Own 0 pairs
        // with P; own 1 repeats, so it steps back to P; own 2 pairs with Q, and their last Q is
        // left over. With own A B and theirs P P Q, the second P is passed over and B pairs with
        // Q.
        uint32_t t = 0;
        while (i < own.count && t < their.count)
        {
            if (their.duplicate[t] && !own.duplicate[i])
            {
                ++t;
                continue;
            }
            const uint32_t pair = own.duplicate[i] && !their.duplicate[t] && t > 0 ? t - 1 : t;
            AddWeightedDifference(outputAt(i), own.At(i), their.At(pair), target.weight, changed);
            ++i;
            // After a step back this returns t to where it stood, so their vertex is still waiting
            // for the next own vertex that is not a repeat.
            t = pair + 1;
        }
        // Once any difference was found, every later weighted target counts as moving.
        if (target.weight != 0.0f && changed)
            moved = true;
    }

    if (!hasStream)
    {
        // When no target differs from the mesh, the morph gets no stream for this node.
        if (!changed)
            return true;
        // The morph's own driver is preferred as the maker, and whichever made the stream is
        // stored beside it as streamDriver.
        Graphics::GraphicsDriver* maker = morph->GetDriver() ? morph->GetDriver() : driver;
        Graphics::VertexRenderStream* stream =
            maker ? maker->CreateVertexStream(output.data(), static_cast<uint32_t>(output.size()),
                                              kMeshBlueprintDynamicWriteOnly, 0, false, chunk.indexCount > 0)
                  : nullptr;
        if (!stream)
            return true;
        Morph::NodeInfo& info = morph->GetOrAddNodeInfo(name);
        info.stream = stream;
        info.streamDriver = maker;
        info.declaration = std::move(declaration);
        info.vertexCount = chunk.vertexCount;
        info.movesVertices = moved;
        return true;
    }
    Morph::NodeInfo& info = morph->GetOrAddNodeInfo(name);
    {
        // The whole stream is written back, not just the positions: `output` began as a copy of
        // it, so the other elements return unchanged. The braces end the lock before the CPU copy
        // is touched.
        MeshBlueprintStreamLock write(driver, info.stream, 0, static_cast<uint32_t>(output.size()), 0);
        if (write.Data())
            std::memcpy(write.Data(), output.data(), output.size());
    }
    // A stream that has a CPU copy gets the same bytes there, so code that reads the copy sees the
    // blended positions.
    if (uint8_t* copy = info.stream->GetCpuCopy())
        std::memcpy(copy, output.data(), output.size());
    // Set anew by each blend: when all weights return to 0 the stream stays, holding the unmorphed
    // positions, and the flag becomes false.
    info.movesVertices = moved;
    return true;
}
}
