#include "graphics/scene/ObjectNodeMeshBlueprint.h"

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

namespace GraphicsStructures
{
namespace
{
constexpr int32_t kMeshBlueprintTexcoordUsage = 5;
// A declaration from outside carries no length: none is longer than Direct3D's 64 elements.
constexpr uint32_t kMeshBlueprintDeclarationLimit = 65;

bool EndsWithMaterialExtension(const YDBase::YDString& name)
{
    const uint32_t length = name.Length();
    return length >= 4 && name.Mid(length - 4).EqualsNoCase(u".mao");
}

}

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

void ObjectNodeMeshBlueprint::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes)
{
    uint32_t system = 0;
    uint32_t second = 0;
    ObjectNodeBlueprint::GetMemoryFootprint(system, second);
    systemBytes = static_cast<uint32_t>(sizeof(*this) - sizeof(ObjectNodeBlueprint)) + 2 * materialObject.Length() +
                  2 * id.Length() + system;
    secondBytes = second;
}

YDBase::YDString ObjectNodeMeshBlueprint::GetMaterialResourceName() const
{
    if (materialObject.IsEmpty() || EndsWithMaterialExtension(materialObject))
        return materialObject;
    return materialObject + u".mao";
}

bool ObjectNodeMeshBlueprint::Resolve(const ObjectBlueprint& model)
{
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
                       const Graphics::StreamEntry streams[2] = {
                           {m_vertexStream, 0, m_chunk->vertexOffset, m_chunk->vertexSize}, {nullptr, 0, 0, 0}};
                       sharedBatch = CreateMeshChunkBatch(*driver, *m_chunk, m_indexStream, streams,
                                                    m_chunk->declaration.get(), m_drawVertexCount);
                       m_batchDriver = driver;
                   });
}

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
            const uint32_t old = node->GetRenderFlags();
            node->SetRenderFlags(old | Graphics::IRenderableNode::kFlagHidden);
            if (node->GetRenderFlags() != old)
                node->UpdateOcclusionFlags(static_cast<int32_t>(old));
        }
        MakeSharedBatch(driver);
        node->SetMaterial(GetMaterialResourceName());
        if (!bonesUsed.empty())
            node->AllocateBonePalette(static_cast<uint32_t>(bonesUsed.size()));
    }
    InitNode(object, *node);
    // A node without a chunk keeps the tree's shape but is never drawn.
    if (!m_chunk)
        node->SetNotInRenderList(true);
    CreateChildren(*node, counter, object, sourceObject, objectBlueprint, driver);
    if (object && !node->IsNotInRenderList() && node->GetMaterialInstance())
        object->AddRenderableNode(node.get());
    if (m_chunk)
        node->SetInstanceCount(m_chunk->instanceCount);
    return node;
}

uint32_t ObjectNodeMeshBlueprint::GetNodeSize() const
{
    return static_cast<uint32_t>(isVFXMesh ? sizeof(ObjectNodeVFXMesh) : sizeof(ObjectNodeMesh));
}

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

void ObjectNodeMeshBlueprint::CollectMaterialNames(std::vector<YDBase::YDString>& names) const
{
    if (!materialObject.IsEmpty())
        names.push_back(GetMaterialResourceName());
    ObjectNodeBlueprint::CollectMaterialNames(names);
}

void ObjectNodeMeshBlueprint::TallyMemory(Graphics::DeviceMemoryCollector& collector) const
{
    ObjectNodeBlueprint::TallyMemory(collector);
    if (m_indexStream)
        m_indexStream->ReportDeviceMemory(collector);
    if (m_vertexStream)
        m_vertexStream->ReportDeviceMemory(collector);
}

void ObjectNodeMeshBlueprint::CreateMorphedBatch(ObjectNodeMesh& node, const MorphStream* morph,
                                                 Graphics::GraphicsDriver* driver) const
{
    if (!m_chunk)
        return;
    Graphics::StreamEntry streams[3] = {
        {m_vertexStream, 0, m_chunk->vertexOffset, m_chunk->vertexSize}, {nullptr, 0, 0, 0}, {nullptr, 0, 0, 0}};
    std::unique_ptr<Graphics::VertexElement[]> declaration;
    const uint32_t chunkLength = m_chunk->GetDeclarationLength();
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
        declaration = Graphics::GroupVertexElementsByStream(std::move(declaration), count);
    }
    node.SetOwnBatch(nullptr, nullptr);
    if (!morph || !driver)
        return;
    const Graphics::VertexElement* elements = declaration ? declaration.get() : m_chunk->declaration.get();
    node.SetOwnBatch(CreateMeshChunkBatch(*driver, *m_chunk, m_indexStream, streams, elements, m_chunk->indexRange), driver);
}
}
