/*
 * Draws one terrain tile from vertex and index data handed over at run time. CreateNode on the
 * blueprint gives a node its material instance but no tile, so Render draws nothing until
 * SetGeometry has built a one-chunk mesh and a batch over its streams. CreateMasks then puts three
 * textures into the material instance, and the mask lock calls find them again through the
 * parameter names it stored. Locking, filling and unlocking changes vertices, indices or masks in
 * place, without a new batch. The material instance is the shared state: parameters, tile textures
 * and masks all go through it.
 */
#include "graphics/scene/ObjectNodeTerrain.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/containers/YDDynArray.h"
#include "base/globals/GraphicsNames.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/driver/textures/TextureManager.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/scene/Mesh.h"
#include "graphics/scene/Object.h"

#include <atomic>
#include <cstdio>
#include <vector>

namespace GraphicsStructures
{
namespace
{
// Each tile takes two numbers (its A2 mask the second), so every mask name stays distinct across
// tiles built on any thread.
std::atomic<int32_t> g_terrainMaskCounter{0};

// The count from which a tile takes 32-bit indices. A tile of 65535 vertices has 65534 as its
// highest index and can stay at 16 bits; one of 65536 is already wide.
constexpr uint32_t kTerrainFirst32BitVertexCount = 65536;
// The stream usages: the tile's vertices are rewritten in place, its indices only replaced.
constexpr uint32_t kTerrainVertexUsage = 3;
constexpr uint32_t kTerrainIndexUsage = 2;
// A8R8G8B8, four bytes a texel.
constexpr uint32_t kTerrainMaskFormat = 3;

// Asked for anew at each use rather than stored, because the answer depends on the calling thread.
// The callers here test it for null.
Graphics::GraphicsDriver* TerrainThreadDriver()
{
    return Ydrin::GetGraphics().GetDriverForCurrentThread();
}

// Number 4 with suffix "A2" gives "ObjectNodeTerrain Mask 4 A2". The longest number and the
// suffixes used here stay well within the 64 characters.
YDBase::YDString TerrainMaskName(int32_t number, const char* suffix)
{
    char text[64];
    std::snprintf(text, sizeof text, "ObjectNodeTerrain Mask %d %s", number, suffix);
    return YDBase::YDString(text);
}
}

ObjectNodeTerrain::ObjectNodeTerrain(Object* owner, const ObjectNodeBlueprint* blueprint)
    : ObjectNode(owner, blueprint)
{
}

ObjectNodeTerrain::~ObjectNodeTerrain()
{
    // The batch reads the tile's streams: it goes first.
    SetOwnBatch(nullptr, nullptr);
    m_tileMesh.reset();
}

// Reads the counter without advancing it: this is the number the next CreateMasks would take,
// unless another thread takes it first.
int32_t ObjectNodeTerrain::PeekMaskCounter()
{
    return g_terrainMaskCounter.load();
}

// Raises the lowest flag bit for this node's share when the base class reports fixed bounds. The
// collector is shared with the caller, so its flags are put back at the end and the bit does not
// leak into what is tallied next.
void ObjectNodeTerrain::TallyMemory(Graphics::DeviceMemoryCollector& collector)
{
    const uint32_t flags = collector.GetFlags();
    if (ObjectNode::HasFixedBounds())
        collector.SetFlags(flags | 1u);
    ObjectNode::TallyMemory(collector);
    if (m_tileMesh)
        m_tileMesh->AccumulateVideoMemory(collector);
    collector.SetFlags(flags);
}

// Adds only the bytes this class has beyond ObjectNode, since the base call accounts for the base
// part. The tile's mesh is not included here; TallyMemory reports its video memory.
void ObjectNodeTerrain::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    ObjectNode::GetMemoryFootprint(bytes, secondCount);
    bytes += static_cast<uint32_t>(sizeof(ObjectNodeTerrain) - sizeof(ObjectNode));
}

void ObjectNodeTerrain::Render(Renderer::RenderContext& context)
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    if (!m_tileMesh || !instance || !instance->HasMaterialObject() || !GetBatch())
        return;
    // The material instance gets the batch and the context but not the node, so the context has to
    // name the node before the call.
    context.currentNode = this;
    instance->Render(GetBatch(), context, 1);
}

Graphics::IBaseObject* ObjectNodeTerrain::GetOwnerObject()
{
    return m_owner;
}

Graphics::IRenderable* ObjectNodeTerrain::GetOwnerRenderable()
{
    return m_owner;
}

// The matrix, vector and array setters share one rule: false means there is no material instance
// or the value pointer is null, and nothing was set. True means the value was handed on, not that
// the material has a parameter of that name.
bool ObjectNodeTerrain::SetMatrix4x4fParameter(const YDBase::YDString& name, Math::Matrix4x4f* value)
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    if (!instance || !value)
        return false;
    instance->SetMatrix4x4fParameter(name, value, false);
    return true;
}

bool ObjectNodeTerrain::SetVector4fArrayParameter(const YDBase::YDString& name,
                                                  YDBase::YDDynArray<Math::VectorUA4f>* values)
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    if (!instance || !values)
        return false;
    instance->SetVector4fArrayParameter(name, values, false);
    return true;
}

bool ObjectNodeTerrain::SetVector4fParameter(const YDBase::YDString& name, Math::VectorUA4f* value)
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    if (!instance || !value)
        return false;
    instance->SetVector4fParameter(name, value, false);
    return true;
}

bool ObjectNodeTerrain::SetFloatParameter(const YDBase::YDString& name, float value)
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    if (!instance)
        return false;
    instance->SetFloatParameter(name, &value, false);
    return true;
}

// ---- Geometry

bool ObjectNodeTerrain::SetGeometry(const void* vertexData, uint32_t vertexCount, const void* indexData,
                                    uint32_t indexCount, const Graphics::VertexElement* declaration,
                                    uint32_t indexSize, uint32_t /*unused*/)
{
    Graphics::GraphicsDriver* driver = TerrainThreadDriver();
    // All arguments are checked before the present tile is touched, so a refused call leaves the
    // old geometry drawing.
    if (!vertexData || !indexData || !declaration || !driver || vertexCount == 0 || indexCount == 0 ||
        (indexSize != 2 && indexSize != 4))
        return false;
    const uint32_t declarationLength = Graphics::CountVertexElements(declaration, Graphics::kMaxVertexElements + 1);
    const uint32_t stride = Graphics::GetVertexSize(declaration, declarationLength);
    // Either reason is enough: 70000 vertices with 2-byte indices become wide, and 100 vertices
    // with 4-byte indices stay wide. Indices are never narrowed.
    const bool wide = vertexCount >= kTerrainFirst32BitVertexCount || indexSize == 4;
    // The sizes are computed in 64 bits so that the limit check sees the true value. A stride of
    // 64 with 67108864 vertices is exactly 2^32 bytes, which would wrap to 0 in 32 bits and pass.
    const uint64_t vertexBytes = static_cast<uint64_t>(stride) * vertexCount;
    const uint64_t indexBytes = static_cast<uint64_t>(wide ? 4 : 2) * indexCount;
    if (stride == 0 || vertexBytes > Mesh::kMaxStreamBytes || indexBytes > Mesh::kMaxStreamBytes)
        return false;

    // From here the old tile is gone, batch before streams as in the destructor. A later failure
    // leaves the node with no tile, and Render skips it until a call succeeds.
    SetOwnBatch(nullptr, nullptr);
    m_tileMesh.reset();

    // A tile past the 16-bit range handed with 16-bit indices has them widened: the stream is
    // made from four bytes per index, which the caller's data does not hold.
    std::vector<uint32_t> widened;
    // Points at the caller's data or at the widened copy, which therefore has to live until the
    // index stream has been made.
    const void* indices = indexData;
    if (wide && indexSize == 2)
    {
        widened.resize(indexCount);
        const auto* narrow = static_cast<const uint16_t*>(indexData);
        for (uint32_t i = 0; i < indexCount; ++i)
            widened[i] = narrow[i];
        indices = widened.data();
    }

    // The mesh is built in a local and stored only once the batch exists, so the node holds both
    // or neither.
    auto mesh = std::make_shared<Mesh>(driver);
    mesh->name = u"TerrainTile";
    mesh->indexFormat = wide ? Mesh::kIndex32 : Mesh::kIndex16;
    mesh->vertexStream = driver->CreateVertexStream(vertexData, static_cast<uint32_t>(vertexBytes),
                                                    kTerrainVertexUsage, 1, false, false);
    mesh->indexStream = driver->CreateIndexStream(indices, static_cast<uint32_t>(indexBytes), kTerrainIndexUsage,
                                                  mesh->indexFormat);
    if (!mesh->vertexStream || !mesh->indexStream)
        return false;
    mesh->vertexDataSize = static_cast<uint32_t>(vertexBytes);
    mesh->indexDataSize = static_cast<uint32_t>(indexBytes);

    // One chunk covers the whole tile. It keeps its own copy of the declaration, so the mesh's
    // description does not depend on the caller's array staying alive.
    auto chunk = std::make_unique<MeshChunk>();
    chunk->name = u"TerrainTile";
    chunk->declarationCapacity = declarationLength;
    chunk->declaration = std::make_unique<Graphics::VertexElement[]>(declarationLength);
    for (uint32_t i = 0; i < declarationLength; ++i)
        Graphics::CopyVertexElement(chunk->declaration[i], declaration[i]);
    chunk->vertexSize = stride;
    chunk->vertexCount = vertexCount;
    chunk->indexCount = indexCount;
    chunk->primitiveType = 0;
    chunk->indexFormat = mesh->indexFormat;
    chunk->indexRange = vertexCount;
    mesh->chunks.push_back(std::move(chunk));

    // The second entry, without a stream, ends the list.
    const Graphics::StreamEntry streams[2] = {{mesh->vertexStream, 0, 0, stride}, {nullptr, 0, 0, 0}};
    Graphics::Batch* batch = driver->CreateIndexedBatch(mesh->indexStream, streams, indexCount, 0, 0, 0, 0,
                                                        declaration, vertexCount, 0, false);
    if (!batch)
        return false;
    // The batch is handed over together with the driver that made it.
    m_tileMesh = std::move(mesh);
    SetOwnBatch(batch, driver);
    return true;
}

// Null when there is no tile or the calling thread has no driver. The vertices lie one after
// another at the stride of the declaration given to SetGeometry. UnlockVertices also asks for the
// calling thread's driver, so a lock and its unlock made on one thread meet the same one.
void* ObjectNodeTerrain::LockVertices(uint32_t flags)
{
    if (!m_tileMesh || !m_tileMesh->vertexStream)
        return nullptr;
    Graphics::GraphicsDriver* driver = TerrainThreadDriver();
    return driver ? driver->LockStream(m_tileMesh->vertexStream, 0, 0, flags) : nullptr;
}

// The width of the locked indices is the stream's, not necessarily the caller's: a tile of 70000
// vertices given with 2-byte indices has 4 bytes per index here.
void* ObjectNodeTerrain::LockIndices(uint32_t flags)
{
    if (!m_tileMesh || !m_tileMesh->indexStream)
        return nullptr;
    Graphics::GraphicsDriver* driver = TerrainThreadDriver();
    return driver ? driver->LockStream(m_tileMesh->indexStream, 0, 0, flags) : nullptr;
}

void ObjectNodeTerrain::UnlockVertices()
{
    Graphics::GraphicsDriver* driver = TerrainThreadDriver();
    if (m_tileMesh && m_tileMesh->vertexStream && driver)
        driver->UnlockStream(m_tileMesh->vertexStream);
}

void ObjectNodeTerrain::UnlockIndices()
{
    Graphics::GraphicsDriver* driver = TerrainThreadDriver();
    if (m_tileMesh && m_tileMesh->indexStream && driver)
        driver->UnlockStream(m_tileMesh->indexStream);
}

// ---- Masks

bool ObjectNodeTerrain::CreateMasks(int32_t width, int32_t height, const YDBase::YDString& nameV,
                                    const YDBase::YDString& nameA, const YDBase::YDString& nameA2)
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    TexManager::TextureManager* textures = TexManager::TextureManager::GetInstance();
    if (!instance || !textures || width <= 0 || height <= 0)
        return false;
    // The old value is returned, so the first call gets 0 and names its masks "0 V", "0 A" and "1
    // A2"; the next gets 2 and uses 2, 2 and 3. A call that fails below still uses up its two
    // numbers.
    const int32_t number = g_terrainMaskCounter.fetch_add(2);
    const YDBase::YDString names[3] = {TerrainMaskName(number, "V"), TerrainMaskName(number, "A"),
                                       TerrainMaskName(number + 1, "A2")};
    // Either all three masks are made or none stays: a texture of the name that exists already
    // answers null, and the ones made are released with these pointers.
    TexManager::TexturePointer masks[3];
    for (int i = 0; i < 3; ++i)
    {
        masks[i] = textures->CreateNamedTexture(names[i], static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                1, 0, kTerrainMaskFormat);
        if (!masks[i].Get())
            return false;
    }
    // Size, parameters and stored names change only after all three textures exist, so a failed
    // call leaves earlier masks in use.
    m_maskWidth = width;
    m_maskHeight = height;
    instance->SetTextureParameter(nameV, masks[0]);
    instance->SetTextureParameter(nameA, masks[1]);
    instance->SetTextureParameter(nameA2, masks[2]);
    m_maskParameterV = nameV;
    m_maskParameterA = nameA;
    m_maskParameterA2 = nameA2;
    return true;
}

void ObjectNodeTerrain::SetTileTexture(const YDBase::YDString& name,
                                       Multithreading::TypedSynchSafePointer<Graphics::Texture> texture)
{
    // A null texture is ignored and the parameter keeps what it had.
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    if (instance && texture.Get())
        instance->SetTextureParameter(name, texture);
}

// Looks the masks up in the present material instance, because the node keeps only their parameter
// names. The names are empty before CreateMasks, which gives false. On false the array may be
// partly filled, so it counts only on true.
bool ObjectNodeTerrain::FindMasks(Graphics::TextureInternal* (&masks)[3]) const
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    if (!instance)
        return false;
    const YDBase::YDString* names[3] = {&m_maskParameterV, &m_maskParameterA, &m_maskParameterA2};
    for (int i = 0; i < 3; ++i)
    {
        const Graphics::MaterialTexturePointer* texture =
            names[i]->IsEmpty() ? nullptr : instance->GetTextureParameter(*names[i]);
        masks[i] = texture && texture->Get() ? texture->Get()->GetDeviceTexture() : nullptr;
        if (!masks[i])
            return false;
    }
    return true;
}

bool ObjectNodeTerrain::LockMasks(int32_t& width, int32_t& height, int32_t& pitch, void*& bitsV, void*& bitsA,
                                  void*& bitsA2)
{
    Graphics::TextureInternal* masks[3] = {};
    if (!FindMasks(masks))
        return false;
    // One width, height and pitch serve all three masks, each lock writing over the last;
    // CreateMasks made them with one size and format. If A2 fails to lock, V and A are unlocked
    // and all three pointers end up null.
    void** bits[3] = {&bitsV, &bitsA, &bitsA2};
    for (int i = 0; i < 3; ++i)
    {
        *bits[i] = masks[i]->LockLevelZero(width, height, pitch);
        if (*bits[i])
            continue;
        // A mask that cannot be locked leaves none locked: the builder writes all three or none.
        for (int j = 0; j < i; ++j)
        {
            masks[j]->UnlockLevelZero();
            *bits[j] = nullptr;
        }
        return false;
    }
    return true;
}

// The masks are looked up again rather than remembered from LockMasks, so the textures under the
// three names must not be replaced between the two calls.
bool ObjectNodeTerrain::UnlockMasks()
{
    Graphics::TextureInternal* masks[3] = {};
    if (!FindMasks(masks))
        return false;
    for (Graphics::TextureInternal* mask : masks)
        mask->UnlockLevelZero();
    return true;
}

// The bounds are kept even without an occlusion record; when there is one, its main object is
// moved to them at once.
void ObjectNodeTerrain::SetBounds(const Math::Sphere& bounds)
{
    m_bounds = bounds;
    m_boundsSet = true;
    if (Graphics::OcclusionRecord* record = GetOcclusionRecord())
        PlaceOcclusionObjectAt(record->mainObject, m_bounds, true);
}

// ---- Blueprint

std::unique_ptr<ObjectNode> ObjectNodeTerrainBlueprint::CreateNode(int32_t& counter, Object* object,
                                                                   Object* sourceObject,
                                                                   const ObjectBlueprint* objectBlueprint,
                                                                   Graphics::GraphicsDriver* driver) const
{
    auto node = std::make_unique<ObjectNodeTerrain>(object, this);
    InitNode(object, *node);
    Graphics::MaterialObjectManager& materials = Graphics::MaterialObjectManager::GetInstance();
    std::unique_ptr<Graphics::MaterialObjectInstance> instance(
        materialObject.IsEmpty() ? nullptr : materials.CreateInstance(materialObject));
    // An empty name and a material object that gives no instance both end at the fallback
    // material.
    if (!instance)
        instance.reset(materials.CreateInstance(YDBase::YDString(Globals::FallbackMaterialObject)));
    node->SetMaterialInstance(std::move(instance));
    CreateChildren(*node, counter, object, sourceObject, objectBlueprint, driver);
    // The object gets a plain pointer while ownership goes to the caller with the return value.
    // The address stays the same when the unique pointer is moved.
    if (object)
        object->AddRenderableNode(node.get());
    return node;
}

void ObjectNodeTerrainBlueprint::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes)
{
    systemBytes += static_cast<uint32_t>(sizeof(*this)) + NodeBlueprintStringBytes(id) +
                   NodeBlueprintStringBytes(materialObject) + NodeBlueprintStringBytes(materialLibrary);
    ObjectNodeBlueprint::GetMemoryFootprint(systemBytes, secondBytes);
}
}
