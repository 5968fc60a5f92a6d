/*
 * Builds cloth nodes from their blueprint, ties each one to a physics cloth and draws what the
 * simulation writes. CreatePhysicsActors prepares receive buffers and matching streams before its
 * base call, because TakeClothReceiveBuffers gives the buffers away and TakePhysicsCloth stores
 * the cloth that comes back. After a step, OnSimulationResults decides whether the cloth is held,
 * frozen or simulated, and raises m_uploadPending when there is a new pose to show. Drawing goes
 * through DrawUploaded and PrepareDraw to UploadVertices, which lowers that flag again. Once the
 * buffers are handed over m_buffers is only a raw view, dropped by OnClothRemoved or by a null
 * cloth.
 */
#include "graphics/scene/ObjectNodeCloth.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/ISceneInstance.h"
#include "base/math/Quaternion.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/ICamera.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/scene/Mesh.h"
#include "graphics/scene/Object.h"

#include <algorithm>
#include <cstring>

namespace GraphicsStructures
{
namespace
{
// Atomic because the program may install the factory on one thread while nodes are being created
// on another.
std::atomic<ClothWindFactory> g_clothWindFactory{nullptr};

// Dynamic, written whole by each upload.
constexpr uint32_t kClothDynamicUsage = 3;
constexpr uint32_t kClothIndexFormat32 = Mesh::kIndex32;
constexpr uint32_t kClothTriangleList = 0;
// The device memory category the cloth's streams are counted under.
constexpr uint32_t kClothMemoryCategory = 16;

// The frame the physics step belongs to: the current scene's camera and the last frame's time.
ClothStepContext ClothFrameContext()
{
    // The defaults stand for whatever cannot be found: without graphics the frame time stays 0,
    // and without a scene or camera hasCamera stays false, so the caller skips its distance test.
    ClothStepContext context;
    // A dynamic_cast of a null pointer gives null, so a single test covers both an absent service
    // and one of another type.
    const auto* graphics = dynamic_cast<const Ydrin::GraphicsInternal*>(Ydrin::GetAppServices().graphics);
    if (graphics)
    {
        // The front end keeps the frame time in seconds already.
        context.frameSeconds = graphics->GetLastFrameTime();
        if (Graphics::ISceneInstance* scene = graphics->GetCurrentScene())
            if (const Graphics::ICamera* camera = scene->GetCamera())
            {
                context.hasCamera = true;
                context.cameraPosition = camera->GetPosition();
            }
    }
    const YDWinApp* app = YDWinApp::Get();
    context.movieCapture = app && app->IsCaptureMovie();
    return context;
}

// Copies one vertex's static bytes between two layouts. Ranges are paired by index, so both lists
// must name the same elements in the same order. The smaller count and the smaller size win: a
// 12-byte source range paired with an 8-byte target range copies 8 bytes and leaves the
// neighbouring element alone.
void ClothCopyRanges(const uint8_t* from, const std::vector<Physics::ClothVertexRange>& fromRanges, uint8_t* to,
                     const std::vector<Physics::ClothVertexRange>& toRanges)
{
    const size_t n = std::min(fromRanges.size(), toRanges.size());
    for (size_t r = 0; r < n; ++r)
        std::memcpy(to + toRanges[r].offset, from + fromRanges[r].offset,
                    std::min(fromRanges[r].size, toRanges[r].size));
}
}

void SetClothWindFactory(ClothWindFactory factory)
{
    g_clothWindFactory.store(factory);
}

// ---- Blueprint

std::unique_ptr<ObjectNode> ObjectNodeClothBlueprint::CreateNode(int32_t& counter, Object* object,
                                                                 Object* sourceObject,
                                                                 const ObjectBlueprint* objectBlueprint,
                                                                 Graphics::GraphicsDriver* driver) const
{
    // The node is built around the chunk's vertices, so a blueprint without one yields no node,
    // and the caller has to accept null.
    if (!m_chunk)
        return nullptr;
    auto node = std::make_unique<ObjectNodeCloth>(object, this);
    node->SetMeshChunk(m_chunk.get(), (description.flags & kFlagTearable) != 0);
    node->SetWindEnabled(windEnabled);
    node->SetWindSpace(windInObjectSpace);
    // Loaded once into a local, so the pointer tested is the pointer called even if
    // SetClothWindFactory runs in between.
    if (ClothWindFactory factory = g_clothWindFactory.load())
        node->SetWind(factory(wind));
    node->SetCastsRuntimeShadow(castRuntimeShadow);
    // Must come before the renderable test below, which looks at the material instance this call
    // creates. The result is not needed here, since a failure shows there as a null instance.
    node->SetMaterialObject(materialObject);
    InitNode(object, *node);
    CreateChildren(*node, counter, object, sourceObject, objectBlueprint, driver);
    // A cloth without a material has nothing to draw with.
    if (object && node->GetMaterialInstance())
        object->AddRenderableNode(node.get());
    return node;
}

uint32_t ObjectNodeClothBlueprint::GetNodeSize() const
{
    return sizeof(ObjectNodeCloth);
}

// Call this before CreateNode: nodes keep a raw pointer to the chunk, and setting another one
// destroys the chunk held until then.
void ObjectNodeClothBlueprint::SetMeshChunk(std::unique_ptr<MeshChunk> chunk)
{
    m_chunk = std::move(chunk);
}

// ---- Node

ObjectNodeCloth::ObjectNodeCloth(Object* owner, const ObjectNodeClothBlueprint* blueprint)
    : ObjectNode(owner, blueprint)
{
}

ObjectNodeCloth::~ObjectNodeCloth()
{
    // The cloth outlives the node until its scene's next step: it must not call back.
    if (m_cloth)
        m_cloth->DetachNode();
    ReleaseStreams();
}

// Prefers the calling thread's driver and falls back to the one that made the streams, so that a
// thread without a driver can still upload or release. Null when neither exists, which callers
// must test.
Graphics::GraphicsDriver* ObjectNodeCloth::StreamDriver() const
{
    Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetDriverForCurrentThread();
    return driver ? driver : m_streamDriver;
}

void ObjectNodeCloth::ReleaseStreams()
{
    // The batch reads both streams: it goes first.
    SetOwnBatch(nullptr, nullptr);
    if (Graphics::GraphicsDriver* driver = StreamDriver())
    {
        if (m_gpuVertices)
            driver->DestroyStream(m_gpuVertices);
        if (m_gpuIndices)
            driver->DestroyStream(m_gpuIndices);
    }
    m_gpuVertices = nullptr;
    m_gpuIndices = nullptr;
    m_streamDriver = nullptr;
}

// Makes both streams at full capacity, so a cloth that tears never needs larger ones. Requires
// m_ownedBuffers, and so has to run after BuildReceiveBuffers and before physics takes them.
bool ObjectNodeCloth::CreateStreams()
{
    ReleaseStreams();
    Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetDriverForCurrentThread();
    const Physics::ClothMeshBuffers* buffers = m_ownedBuffers.get();
    if (!driver || !buffers || m_layout.stride == 0 || buffers->GetMaxIndices() == 0)
        return false;
    // Sizes are computed in 64 bits because the driver takes 32. With 100,000,000 vertices of 44
    // bytes the product is 4,400,000,000, which would wrap to 105,032,704 in 32 bits and give a
    // stream far too small; here it is refused.
    const uint64_t vertexBytes = uint64_t(buffers->GetMaxVertices()) * m_layout.stride;
    const uint64_t indexBytes = uint64_t(buffers->GetMaxIndices()) * sizeof(uint32_t);
    if (vertexBytes > UINT32_MAX || indexBytes > UINT32_MAX)
        return false;
    // Set before the streams are made, so that ReleaseStreams can fall back to this driver if only
    // part of the set gets created.
    m_streamDriver = driver;
    m_gpuVertices = driver->CreateVertexStream(nullptr, uint32_t(vertexBytes), kClothDynamicUsage, 1, false, true);
    m_gpuIndices = driver->CreateIndexStream(nullptr, uint32_t(indexBytes), kClothDynamicUsage, kClothIndexFormat32);
    Graphics::Batch* batch = nullptr;
    if (m_gpuVertices && m_gpuIndices)
    {
        const Graphics::StreamEntry streams[2] = {{m_gpuVertices, 0, 0, m_layout.stride}, {nullptr, 0, 0, 0}};
        // Created for the full index capacity; UpdateBonePalette lowers the element count to what
        // the cloth currently has.
        batch = driver->CreateIndexedBatch(m_gpuIndices, streams, buffers->GetMaxIndices(), kClothTriangleList, 0, 0, 0,
                                           m_layout.declaration.data(), buffers->GetMaxVertices(), 0, false);
    }
    if (!batch)
    {
        ReleaseStreams();
        return false;
    }
    SetOwnBatch(batch, driver);
    return true;
}

// Drops the old instance before looking for the new one, so after a false return the node has no
// material and DrawUploaded draws nothing.
bool ObjectNodeCloth::SetMaterialObject(const YDBase::YDString& materialObjectName)
{
    SetMaterialInstance(nullptr);
    if (materialObjectName.IsEmpty())
        return false;
    std::unique_ptr<Graphics::MaterialObjectInstance> instance(
        Graphics::MaterialObjectManager::GetInstance().CreateInstance(materialObjectName));
    if (!instance)
        return false;
    SetMaterialInstance(std::move(instance));
    return true;
}

const ObjectNodeClothBlueprint* ObjectNodeCloth::ClothBlueprint() const
{
    const ObjectNodeBlueprint* blueprint = GetBlueprint();
    return blueprint ? blueprint->AsClothBlueprint() : nullptr;
}

float ObjectNodeCloth::WakeUpCounter() const
{
    const ObjectNodeClothBlueprint* blueprint = ClothBlueprint();
    // Without a cloth blueprint the default of a freshly constructed prototype is used.
    return blueprint ? blueprint->description.wakeUpCounter : Physics::ClothPrototype().wakeUpCounter;
}

// Stores only the pointer and the flag; they take effect at the next BuildReceiveBuffers. The
// chunk is not owned and must still exist then.
bool ObjectNodeCloth::SetMeshChunk(const MeshChunk* chunk, bool tearable)
{
    m_chunk = chunk;
    m_tearable = tearable;
    return true;
}

// The cloth keeps the last acceleration it was given, so switching the wind off has to write zero
// to selectors 12, 13 and 14. Switching it on writes nothing, as the next simulated step sets the
// values.
void ObjectNodeCloth::SetWindEnabled(bool enabled)
{
    m_windEnabled = enabled;
    if (!enabled && m_cloth)
        for (int32_t axis = 0; axis < 3; ++axis)
            m_cloth->SetProperty(kWindSelectorX + axis, 0.0f);
}

// Works before a cloth exists too: the wish is remembered in m_simulateWanted and read by the next
// step.
void ObjectNodeCloth::ResumeSimulation()
{
    if (m_cloth)
        m_cloth->Unfreeze();
    m_simulateWanted = true;
}

void ObjectNodeCloth::HoldSimulation()
{
    if (m_cloth)
        m_cloth->Freeze();
    m_simulateWanted = false;
}

bool ObjectNodeCloth::BuildReceiveBuffers()
{
    // Old results go first, and the new ones are stored only at the very end, so each early return
    // leaves an empty layout and no buffers.
    m_ownedBuffers.reset();
    m_layout = Physics::ClothVertexLayout();
    if (!m_chunk || !m_chunk->declaration)
        return false;
    const uint32_t length = m_chunk->GetDeclarationLength();
    Physics::ClothVertexLayout layout;
    if (!Physics::BuildClothVertexLayout(m_chunk->declaration.get(), length, layout))
        return false;
    // These ranges describe the chunk's own vertex format, while layout.staticRanges describes the
    // same elements in the widened one. ClothCopyRanges needs both, because offsets move when
    // positions and normals grow.
    const std::vector<Physics::ClothVertexRange> chunkRanges =
        Physics::ClothStaticRanges(m_chunk->declaration.get(), length);
    const uint32_t vertices = m_chunk->vertexCount;
    // Static bytes are read from the chunk's copy: each range inside its vertex, every vertex inside
    // the copy.
    for (const Physics::ClothVertexRange& r : chunkRanges)
        if (uint64_t(r.offset) + r.size > m_chunk->vertexSize)
            return false;
    for (const Physics::ClothVertexRange& r : layout.staticRanges)
        if (uint64_t(r.offset) + r.size > layout.stride)
            return false;
    // Compared in 64 bits: 1,000 vertices of 32 bytes need 32,000 bytes in the copy, and a shorter
    // copy is refused before the loop could read past its end.
    if (uint64_t(vertices) * m_chunk->vertexSize > m_chunk->vertexCopy.size())
        return false;
    // Tearing adds vertices, so a tearable cloth gets room for twice its own: 1,000 become 2,000.
    // The doubling may wrap for huge counts, which is well defined for unsigned values, and the
    // next test rejects those before the result is used.
    const uint32_t maxVertices = m_tearable ? vertices * 2 : vertices;
    if (m_tearable && vertices > UINT32_MAX / 2)
        return false;
    auto buffers = std::make_unique<Physics::ClothMeshBuffers>(maxVertices, m_chunk->indexCount, layout.stride,
                                                               layout.normalOffset, m_tearable,
                                                               std::string(GetName().begin(), GetName().end()));
    // The loop below writes by the chunk's vertex count, so buffers that settled on another
    // capacity than the one requested are not used.
    if (buffers->GetMaxVertices() != maxVertices)
        return false;
    uint8_t* to = buffers->GetVertexBytes();
    // Source and target advance by different strides. With a chunk vertex of 32 bytes and a
    // widened one of 40, vertex 3 is read from byte 96 and written at byte 120.
    for (uint32_t v = 0; v < vertices; ++v)
        ClothCopyRanges(m_chunk->vertexCopy.data() + size_t(v) * m_chunk->vertexSize, chunkRanges,
                        to + size_t(v) * layout.stride, layout.staticRanges);
    // Marks how far the static bytes are filled in. Vertices from this index on come from tearing
    // and are completed by UploadVertices.
    m_initialisedVertices = vertices;
    m_layout = std::move(layout);
    m_ownedBuffers = std::move(buffers);
    return true;
}

void ObjectNodeCloth::CreatePhysicsActors(SimulationObject& simulation)
{
    // The streams exist only where the simulation writes normals the cloth is lit by; a cloth that
    // cannot be drawn is not simulated either.
    if (BuildReceiveBuffers() && m_layout.normalOffset >= 0 && CreateStreams())
    {
        // Sized to the full capacity of the receive buffers; UploadVertices clamps its counts
        // against these sizes, so they also bound what goes to the streams.
        m_vertexStream.assign(size_t(m_ownedBuffers->GetMaxVertices()) * m_layout.stride, 0);
        m_indexStream.assign(size_t(m_ownedBuffers->GetMaxIndices()) * sizeof(uint32_t), 0);
    }
    else
    {
        m_ownedBuffers.reset();
        m_vertexStream.clear();
        m_indexStream.clear();
        ReleaseStreams();
    }
    // The view is taken before the base call because TakeClothReceiveBuffers empties
    // m_ownedBuffers during it. If the buffers are still here afterwards nobody took them, and
    // both pointers are cleared.
    m_buffers = m_ownedBuffers.get();
    ObjectNode::CreatePhysicsActors(simulation);
    // Physics made no cloth of them: the buffers are the node's to free.
    if (m_ownedBuffers)
    {
        m_ownedBuffers.reset();
        m_buffers = nullptr;
    }
}

std::unique_ptr<Physics::ClothMeshBuffers> ObjectNodeCloth::TakeClothReceiveBuffers()
{
    return std::move(m_ownedBuffers);
}

void ObjectNodeCloth::TakePhysicsCloth(Physics::IPhysicsCloth* cloth)
{
    m_cloth = cloth;
    if (!cloth)
        m_buffers = nullptr;
}

// The physics side calls this when the cloth goes away. Both raw pointers are dropped and a
// waiting upload is cancelled, since its source is gone. The streams and m_uploadedOnce stay as
// they are.
void ObjectNodeCloth::OnClothRemoved()
{
    m_cloth = nullptr;
    m_buffers = nullptr;
    m_uploadPending.store(false, std::memory_order_release);
}

bool ObjectNodeCloth::OnSimulatedPoseChanged()
{
    OnSimulationResults(ClothFrameContext());
    return true;
}

// The order of the tests matters: bounds and distance are refreshed for every cloth, then a held
// cloth is settled, then a disabled scene, then a hidden or distant cloth, and only what remains
// gets wind and a regular upload.
void ObjectNodeCloth::OnSimulationResults(const ClothStepContext& context)
{
    if (!m_cloth)
        return;
    Math::Sphere sphere;
    m_cloth->GetBoundingSphere(sphere);
    SetNodeSphere(sphere);
    SetFixedBounds(true);
    if (Graphics::OcclusionRecord* record = GetOcclusionRecord())
        PlaceOcclusionObject(&record->mainObject);
    // Without a camera m_tooFar keeps its last value, so a frame with no scene does not by itself
    // freeze or release the cloth.
    if (context.hasCamera)
    {
        const Math::Vector4f centre = sphere.GetCentre();
        const float dx = context.cameraPosition.x - centre.x;
        const float dy = context.cameraPosition.y - centre.y;
        const float dz = context.cameraPosition.z - centre.z;
        const float limit = context.movieCapture ? kFarDistanceSquaredMovie : kFarDistanceSquared;
        // Squared lengths avoid a root. A camera offset of (60, 80, 0) gives 3,600 + 6,400 =
        // 10,000, which is not above the normal limit, so the cloth still moves at exactly 100
        // units and stops just beyond.
        m_tooFar = dx * dx + dy * dy + dz * dz > limit;
    }
    if (!m_simulateWanted)
    {
        // UpdateWorldTransform releases a held cloth when its node moves, and this step has
        // carried it to the new place. It is stopped again here and shown once; without clearing
        // m_moved each later step would repeat the upload.
        if (m_moved)
        {
            m_cloth->PutToSleep();
            m_cloth->Freeze();
            m_uploadPending.store(true, std::memory_order_release);
            m_moved = false;
        }
        return;
    }
    if (!m_cloth->IsSceneSimulationEnabled())
    {
        // The current pose is shown once and the cloth then counts as held, so later steps take
        // the branch above until ResumeSimulation is called.
        m_uploadPending.store(true, std::memory_order_release);
        m_simulateWanted = false;
        return;
    }
    Object* owner = GetOwner();
    const bool visible = owner && (owner->GetFlags() & kOwnerVisibleFlag) != 0;
    if (!visible || m_tooFar)
    {
        // No upload is requested here, so the last uploaded shape remains in the streams. The
        // static test avoids freezing again on each step spent out of range.
        if (!m_cloth->IsStatic())
            m_cloth->Freeze();
        return;
    }
    // A cloth frozen by an earlier step has come back into view or range. It is woken with the
    // blueprint's counter and released.
    if (m_cloth->IsStatic())
    {
        m_cloth->WakeUp(WakeUpCounter());
        m_cloth->Unfreeze();
    }
    // The owner cannot be null from here on, because a missing owner counts as not visible above.
    owner->SetTransformChanged(true);
    owner->MarkForUpdate();
    m_frameStep = context.frameSeconds;
    if (m_cloth->GetCurrentIndexCount() == 0)
        return;
    if (m_windEnabled && m_wind)
    {
        const Math::Matrix4x4f& world = GetWorldMatrix();
        // The position is the fourth column divided by its last element; a zero there is replaced
        // by 1 so the division stays defined.
        const float w = world(3, 3) != 0.0f ? world(3, 3) : 1.0f;
        m_wind->Advance(m_frameStep, Math::Vector4f(world(0, 3) / w, world(1, 3) / w, world(2, 3) / w, 1.0f));
        Math::Vector3f wind = m_wind->GetWindVector();
        if (m_windSpace == 1)
        {
            Math::Quaternion orientation;
            owner->GetOrientation(orientation);
            // In space 1 the wind vector is relative to the owner, so it is turned by the owner's
            // orientation before being handed to the cloth. In other spaces it is passed on as it
            // comes.
            wind = Math::QuaternionRotate(orientation, wind);
        }
        m_cloth->SetProperty(kWindSelectorX, wind.x);
        m_cloth->SetProperty(kWindSelectorX + 1, wind.y);
        m_cloth->SetProperty(kWindSelectorX + 2, wind.z);
        // Renewed on every windy step, so that a cloth at rest does not sleep through a change of
        // wind.
        m_cloth->WakeUp(kWindWakeCounter);
    }
    // The release store pairs with the acquire load in PrepareDraw: a drawing thread that sees
    // true also sees the writes this thread made before it.
    m_uploadPending.store(true, std::memory_order_release);
}

void ObjectNodeCloth::UpdateWorldTransform(const Math::Matrix4x4f& parent, const Math::Matrix4x4f& objectTransform,
                                           const Math::Matrix4x4f& objectInverse)
{
    ObjectNode::UpdateWorldTransform(parent, objectTransform, objectInverse);
    if (!m_cloth)
        return;
    // A cloth that is simulating, or about to, follows its node through physics and needs no push.
    // Only a held static cloth, or one in a scene whose simulation is off, continues below.
    if ((!m_cloth->IsStatic() || m_simulateWanted) && m_cloth->IsSceneSimulationEnabled())
        return;
    const Math::Matrix4x4f& world = GetWorldMatrix();
    // Compares raw bytes, so the slightest change counts as a move. The remembered matrix starts
    // as identity, and a cloth first placed exactly there is not treated as moved.
    if (std::memcmp(&world, &m_lastWorld, sizeof(world)) == 0)
        return;
    m_lastWorld = world;
    m_cloth->Unfreeze();
    m_cloth->WakeUp(WakeUpCounter());
    // Tells the next OnSimulationResults to stop the cloth again and request the upload of its new
    // pose.
    m_moved = true;
}

bool ObjectNodeCloth::PrepareDraw()
{
    if (m_uploadPending.load(std::memory_order_acquire))
        UploadVertices();
    return m_uploadedOnce;
}

// Takes the pose from the receive buffers into the node's copies and into the driver's streams.
// The early returns leave m_uploadPending set, so the next draw tries again.
void ObjectNodeCloth::UploadVertices()
{
    if (!m_cloth || !m_buffers || m_vertexStream.empty())
        return;
    const uint32_t indices = std::min(m_buffers->GetClampedIndexCount(), uint32_t(m_indexStream.size() / 4));
    if (indices == 0)
        return;
    const uint32_t stride = m_buffers->GetStride();
    // Clamped to what the copy can hold, which also keeps the byte count below within 32 bits. The
    // lower bound of 1 on the stride prevents a division by zero.
    const uint32_t vertices =
        std::min(m_buffers->GetClampedVertexCount(), uint32_t(m_vertexStream.size() / std::max(stride, 1u)));
    uint8_t* bytes = m_buffers->GetVertexBytes();
    if (const uint32_t* parents = m_buffers->GetParents())
    {
        // Torn vertices carry no texture coordinates of their own: they take their parent's, when
        // the parent is a vertex whose coordinates are filled in.
        for (uint32_t v = m_initialisedVertices; v < vertices; ++v)
            if (parents[v] < m_initialisedVertices)
                ClothCopyRanges(bytes + size_t(parents[v]) * stride, m_layout.staticRanges, bytes + size_t(v) * stride,
                                m_layout.staticRanges);
        m_initialisedVertices = vertices;
    }
    m_uploadedVertexBytes = vertices * stride;
    m_uploadedIndexBytes = indices * 4;
    std::memcpy(m_vertexStream.data(), bytes, m_uploadedVertexBytes);
    std::memcpy(m_indexStream.data(), m_buffers->GetIndices(), m_uploadedIndexBytes);
    if (Graphics::GraphicsDriver* driver = StreamDriver())
    {
        const auto write = [driver](Graphics::RenderStream* stream, const void* from, uint32_t size)
        {
            if (!stream || size == 0)
                return;
            // The discard lock gives up the previous contents, so each upload writes from offset 0
            // and not just the changed part. If the lock fails the stream is skipped, while the
            // main-memory copy is already up to date.
            if (void* target = driver->LockStream(stream, 0, size, Graphics::LockDiscard))
            {
                std::memcpy(target, from, size);
                driver->UnlockStream(stream);
            }
        };
        write(m_gpuVertices, bytes, m_uploadedVertexBytes);
        write(m_gpuIndices, m_buffers->GetIndices(), m_uploadedIndexBytes);
    }
    m_uploadedOnce = true;
    m_uploadPending.store(false, std::memory_order_release);
}

void ObjectNodeCloth::UpdateBonePalette()
{
    Graphics::Batch* batch = GetBatch();
    if (!m_cloth || !batch)
        return;
    // The reported count is capped by the indices the stream has room for, so the batch cannot
    // read past its end. Without a cloth or batch the last count stays.
    const uint32_t room = uint32_t(m_indexStream.size() / sizeof(uint32_t));
    batch->SetElementCount(std::min(m_cloth->GetCurrentIndexCount(), room));
}

// Shared by both drawing paths: a null pass renders the whole material, otherwise just the given
// pass. Nothing is drawn before the first upload, since the streams are created without data.
void ObjectNodeCloth::DrawUploaded(Renderer::RenderContext& context, Graphics::MaterialPass* pass, uint32_t passIndex)
{
    if (!PrepareDraw())
        return;
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    Graphics::Batch* batch = GetBatch();
    if (!instance || !batch)
        return;
    context.currentNode = this;
    if (pass)
        instance->RenderPass(batch, context, 1, pass, passIndex);
    else
        instance->Render(batch, context, 1);
}

void ObjectNodeCloth::Render(Renderer::RenderContext& context)
{
    UpdateBonePalette();
    DrawUploaded(context, nullptr, 0);
}

void ObjectNodeCloth::RenderPass(Renderer::RenderContext& context, Graphics::MaterialPass* pass, uint32_t passIndex)
{
    // The element count is not refreshed here, because BeginPasses has done it for the whole
    // series of passes.
    DrawUploaded(context, pass, passIndex);
}

Graphics::IBaseObject* ObjectNodeCloth::GetOwnerObject()
{
    return m_owner;
}

Graphics::IRenderable* ObjectNodeCloth::GetOwnerRenderable()
{
    return m_owner;
}

void ObjectNodeCloth::TallyMemory(Graphics::DeviceMemoryCollector& collector)
{
    // The collector is shared with other callers, so its flags are saved here and put back at the
    // end. In between, the base node's share is counted under the cloth category too.
    const uint32_t flags = collector.GetFlags();
    collector.SetFlags(kClothMemoryCategory);
    ObjectNode::TallyMemory(collector);
    if (m_gpuVertices)
        m_gpuVertices->ReportDeviceMemory(collector);
    if (m_gpuIndices)
        m_gpuIndices->ReportDeviceMemory(collector);
    collector.SetFlags(flags);
}

void ObjectNodeCloth::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    ObjectNode::GetMemoryFootprint(bytes, secondCount);
    // Adds the part of this class beyond ObjectNode, which the base call has counted, and the heap
    // storage of the layout's two vectors, by capacity because that is what they have allocated.
    bytes += static_cast<uint32_t>(sizeof(*this) - sizeof(ObjectNode) + m_layout.declaration.capacity() * 24 +
                                   m_layout.staticRanges.capacity() * sizeof(Physics::ClothVertexRange));
}
}
