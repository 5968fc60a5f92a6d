/*
 * Draws one chunk of a model and keeps what that takes: a material instance, a bone palette,
 * bounds, stream locks and, for instanced draws, a batch of its own. The chunk is reached through
 * the mesh blueprint; a node without one falls back to its own box and can neither lock streams
 * nor rebuild its batch. Render and RenderPass both start with PrepareDraw, where the effect node
 * puts its colour in the context, and stop when there are no instances. Render also refreshes the
 * palette from the owner's bones, once per palette frame, so the bones' transforms must be up to
 * date by then.
 */
#include "graphics/scene/ObjectNodeMesh.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/IGraphicsStructures.h"
#include "base/containers/YDDynArray.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/materials/MaterialClassMask.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/materials/MaterialParameterNames.h"
#include "graphics/renderer/NodeLightSet.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/scene/Mesh.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeMeshBlueprint.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace GraphicsStructures
{
namespace
{
// The palette frame of the process; 0 is never a frame, so a node stamped 0 always updates.
std::atomic<uint16_t> g_meshPaletteFrame{1};

// A declaration handed in from outside has no length of its own: none is longer than this.
constexpr uint32_t kMeshNodeDeclarationLimit = 65;
constexpr int32_t kMeshNodePositionUsage = 0;
constexpr uint32_t kMeshNodeLockWhole = 0;
constexpr uint32_t kMeshNodeLockIndices = 1;
// One palette entry: three rows of four floats, 3 * 4 * 4 = 48 bytes.
constexpr uint32_t kMeshNodeSkinningBytes = 48;

// The five classes a mesh node raises object flags for, found once for the process: nodes are
// built on the update and the streaming threads at once, so the first use must not race.
struct MeshClassMasks
{
    // The fields are bit masks tested with & against a material's class mask, so one material can
    // match several and raise several object flags.
    uint64_t terrain;
    uint64_t water;
    uint64_t vista;
    uint64_t character;
    uint64_t prop;
};

const MeshClassMasks& GetMeshClassMasks()
{
    // The language runs the initialiser of a local static once and makes other threads wait for
    // it; after that the masks are only read.
    static const MeshClassMasks masks{Graphics::GetMaterialClassMask(u"terrain"),
                                      Graphics::GetMaterialClassMask(u"water"),
                                      Graphics::GetMaterialClassMask(u"vista"),
                                      Graphics::ParseMaterialClassMask(u"character"),
                                      Graphics::ParseMaterialClassMask(u"prop")};
    return masks;
}

// Names from outside (scripts, effects) that no material ever declared would only fill the
// process's name registry and the instance: they are not set.
bool IsKnownMeshParameter(const YDBase::YDString& name)
{
    return Graphics::MaterialParameterNames::GetInstance().FindId(name) != Graphics::MaterialParameterNames::kNoId;
}

Graphics::GraphicsDriver* MeshThreadDriver()
{
    // Depends on the calling thread, so the result should not be carried over to another one. It
    // can be null, and the callers test for that.
    return Ydrin::GetGraphics().GetDriverForCurrentThread();
}

Math::Sphere MeshSphereOfBox(const Math::Vector4f& a, const Math::Vector4f& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float dz = b.z - a.z;
    Math::Sphere sphere;
    // The sphere runs through the box's corners: its radius is half the diagonal. Corners (0,0,0)
    // and (2,4,4) give centre (1,2,2) and radius 0.5 * sqrt(4 + 16 + 16) = 3. The differences are
    // squared, so the order of the corners does not matter.
    sphere.Set(Math::Vector4f((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 1.0f),
               0.5f * std::sqrt(dx * dx + dy * dy + dz * dz));
    return sphere;
}
}

// ---- Construction

ObjectNodeMesh::ObjectNodeMesh(Object* owner, const ObjectNodeMeshBlueprint* blueprint)
    : ObjectNode(owner, blueprint), m_meshBlueprint(blueprint), m_objectTransform(Math::Matrix4x4f::Identity())
{
    if (!blueprint)
        return;
    m_meshName = blueprint->id;
    m_castRuntimeShadow = blueprint->CastsRuntimeShadow() ? 1 : 0;
    m_cutAway = blueprint->IsCutAway() ? 1 : 0;
    m_punchThrough = blueprint->IsPunchThrough() ? 1 : 0;
    // The flag belongs to the whole object: one cut-away mesh is enough to raise it, and meshes
    // without the property leave it alone.
    if (owner && m_cutAway)
        owner->SetFlags(kObjectFlagCutAway);
    if (owner && m_punchThrough)
        owner->SetFlags(kObjectFlagPunchThrough);
}

// This form takes no mesh blueprint, so GetChunk gives null and the bounds come from the node's
// own box.
ObjectNodeMesh::ObjectNodeMesh(Object* owner, const ObjectNodeBlueprint* blueprint, const YDBase::YDString& meshName)
    : ObjectNode(owner, blueprint), m_meshName(meshName), m_objectTransform(Math::Matrix4x4f::Identity())
{
}

ObjectNodeMesh::~ObjectNodeMesh()
{
    // A lock left open would keep the mesh's stream mapped past the node.
    UnlockVertices();
    UnlockIndices();
    ReleaseBonePalette();
    // A record held elsewhere is only forgotten here; giving it back is left to its holder.
    if (m_objectRecord && !m_objectRecordHeldElsewhere)
        GetGraphicsStructuresManager().ReleaseLightSample(m_objectRecord);
    m_objectRecord = nullptr;
    m_secondaryMesh.reset();
    ReleaseInstanceStream();
}

void ObjectNodeVFXMesh::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    ObjectNodeMesh::GetMemoryFootprint(bytes, secondCount);
    // The differences chain: ObjectNodeMesh adds its size less ObjectNode's, and this adds what
    // the effect node has on top, so no part is counted twice.
    bytes += static_cast<uint32_t>(sizeof(ObjectNodeVFXMesh) - sizeof(ObjectNodeMesh));
}

ObjectNodeVFXMesh::ObjectNodeVFXMesh(Object* owner, const ObjectNodeMeshBlueprint* blueprint)
    : ObjectNodeMesh(owner, blueprint)
{
}

void ObjectNodeMesh::AdvancePaletteFrame()
{
    uint16_t next = static_cast<uint16_t>(g_meshPaletteFrame.load(std::memory_order_relaxed) + 1);
    // After 65535 the cast wraps to 0, the stamp that marks a palette as unfilled, so the count
    // goes on at 1. Load and store are separate steps, which holds as long as a single thread
    // advances the frame.
    if (next == 0)
        next = 1;
    g_meshPaletteFrame.store(next, std::memory_order_relaxed);
}

uint16_t ObjectNodeMesh::GetPaletteFrame()
{
    // Relaxed order yields the number and nothing more: it does not make bone matrices written by
    // another thread visible to this one.
    return g_meshPaletteFrame.load(std::memory_order_relaxed);
}

const MeshChunk* ObjectNodeMesh::GetChunk() const
{
    // Null both without a mesh blueprint and when the blueprint has no chunk, so callers need one
    // test for the two cases.
    return m_meshBlueprint ? m_meshBlueprint->GetChunk() : nullptr;
}

// ---- The material

void ObjectNodeMesh::SetMaterial(const YDBase::YDString& materialObjectName)
{
    // The old material goes first, so a name that yields no instance leaves the node without a
    // material and not with the former one.
    SetMaterialInstance(nullptr);
    std::unique_ptr<Graphics::MaterialObjectInstance> instance(
        Graphics::MaterialObjectManager::GetInstance().CreateInstance(materialObjectName));
    if (!instance)
        return;
    // Class mask and semantic are read before the instance is moved away; afterwards the local
    // pointer is null.
    const uint64_t classes = instance->GetClassMask();
    const bool hasShadowSemantic = instance->FindSemantic(u"PSSM") != nullptr;
    SetMaterialInstance(std::move(instance));

    const MeshClassMasks& masks = GetMeshClassMasks();
    uint32_t objectFlags = 0;
    if (classes & masks.terrain)
        objectFlags |= kObjectFlagTerrain;
    if (classes & masks.water)
        objectFlags |= kObjectFlagWater;
    if (classes & masks.vista)
        objectFlags |= kObjectFlagVista;
    if (classes & masks.character)
    {
        objectFlags |= kObjectFlagCharacter;
        SetRenderFlag(kFlagCharacter, true);
    }
    if (classes & masks.prop)
        objectFlags |= kObjectFlagProp;
    // The classes are gathered and passed to the owner in one call. Nothing here takes back a flag
    // that an earlier material raised.
    if (objectFlags && m_owner)
        m_owner->SetFlags(objectFlags);
    // This only ever clears the flag: a material without the semantic leaves it as it was.
    if (hasShadowSemantic)
        SetRenderFlag(kFlagUnsupportedCaster, false);
}

void ObjectNodeMesh::SetRenderFlag(uint32_t flag, bool on)
{
    const uint32_t old = GetRenderFlags();
    // With flags 0101, switching 0010 on gives 0111 and switching 0100 off gives 0001; the other
    // bits stay.
    const uint32_t flags = on ? old | flag : old & ~flag;
    // An unchanged value stops here, so the occlusion side hears of real changes only.
    if (flags == old)
        return;
    SetRenderFlags(flags);
    // Runs after the new flags are stored and gets the former ones, so both states are at hand for
    // comparison.
    UpdateOcclusionFlags(static_cast<int32_t>(old));
}

void ObjectNodeMesh::SetToolsWireframe(bool on)
{
    SetRenderFlag(kFlagToolsWireframe, on);
}

bool ObjectNodeMesh::SetTint(Math::VectorUA4f& tint)
{
    float* channels[3] = {&tint.x, &tint.y, &tint.z};
    // Works on the caller's own vector: (1.0, 0.5, 2.0) comes back as (0.98, 0.5, 0.98). The
    // fourth component is not limited.
    for (float* channel : channels)
        if (*channel >= 1.0f)
            *channel = 0.98f;
    m_tint = tint;
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    // False means only that there was no material to take the tint; m_tint already holds it.
    if (!instance)
        return false;
    instance->SetVector4fParameter(u"mml_vTintColor", &tint, false);
    return true;
}

bool ObjectNodeMesh::SetVector4fArrayParameter(const YDBase::YDString& name,
                                               YDBase::YDDynArray<Math::VectorUA4f>* values)
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    if (!instance || !values || !IsKnownMeshParameter(name))
        return false;
    instance->SetVector4fArrayParameter(name, values, false);
    return true;
}

bool ObjectNodeMesh::SetVector4fParameter(const YDBase::YDString& name, Math::VectorUA4f* value)
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    // The tests run before the instance is touched, so false means that nothing was set. The
    // pointer is tested here because the setter is handed it as it is.
    if (!instance || !value || !IsKnownMeshParameter(name))
        return false;
    instance->SetVector4fParameter(name, value, true);
    return true;
}

bool ObjectNodeMesh::SetFloatParameter(const YDBase::YDString& name, float value)
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    if (!instance || !IsKnownMeshParameter(name))
        return false;
    instance->SetFloatParameter(name, &value, false);
    return true;
}

bool ObjectNodeMesh::SetTextureParameterByName(const YDBase::YDString& name, const YDBase::YDString& texture)
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    if (!instance || !IsKnownMeshParameter(name))
        return false;
    instance->SetTextureParameterByName(name, texture);
    return true;
}

bool ObjectNodeMesh::RemoveTextureParameter(const YDBase::YDString& name)
{
    // The name does not tell which kind of value is stored under it, so removal is tried for each
    // kind in turn. Names are not filtered as in the setters, and the result is true even without
    // a material.
    if (Graphics::MaterialObjectInstance* instance = GetMaterialInstance())
    {
        instance->RemoveTextureParameter(name);
        instance->RemoveVector4fParameter(name);
        instance->RemoveVector4fArrayParameter(name);
        instance->RemoveFloatParameter(name);
        instance->RemoveMatrix4x4fParameter(name);
    }
    return true;
}

bool ObjectNodeMesh::SetColor(const float* rgba)
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    // Reads four floats from rgba and limits none of them, unlike SetTint. A null pointer or an
    // absent material changes nothing, yet the result is still true.
    if (instance && rgba)
    {
        Math::VectorUA4f colour(rgba[0], rgba[1], rgba[2], rgba[3]);
        instance->SetVector4fParameter(u"color", &colour, false);
    }
    return true;
}

// ---- Drawing

uint32_t ObjectNodeMesh::GetFirstGeometryFigure()
{
    Graphics::Batch* batch = GetBatch();
    return batch ? batch->GetPrimitiveCount() : 0;
}

uint32_t ObjectNodeMesh::GetSecondGeometryFigure()
{
    Graphics::Batch* batch = GetBatch();
    // Counts vertices for indexed batches only; a batch without indices gives 0, as does a node
    // without a batch.
    return batch && batch->IsIndexed() ? batch->GetVertexCount() : 0;
}

void ObjectNodeMesh::Render(Renderer::RenderContext& context)
{
    // Comes before the instance test, so the context is prepared even for a node that then draws
    // nothing.
    PrepareDraw(context);
    if (GetInstanceCount() == 0 || !m_owner)
        return;
    // The material call takes no node argument; the context is what tells the draw which node it
    // belongs to.
    context.currentNode = this;
    // Must come before the material draws, or a skinned mesh would show the pose of an earlier
    // frame.
    UpdateBonePalette();
    if (Graphics::MaterialObjectInstance* instance = GetMaterialInstance())
        instance->Render(GetBatch(), context, static_cast<uint32_t>(GetInstanceCount()));
}

void ObjectNodeMesh::RenderPass(Renderer::RenderContext& context, Graphics::MaterialPass* pass, uint32_t passIndex)
{
    // Unlike Render, this path neither asks for an owner nor refreshes the palette: it draws with
    // the rows the last UpdateBonePalette left.
    PrepareDraw(context);
    if (GetInstanceCount() == 0)
        return;
    context.currentNode = this;
    if (Graphics::MaterialObjectInstance* instance = GetMaterialInstance())
        instance->RenderPass(GetBatch(), context, static_cast<uint32_t>(GetInstanceCount()), pass, passIndex);
}

void ObjectNodeMesh::AllocateBonePalette(uint32_t bones)
{
    ReleaseBonePalette();
    // The row count is 16-bit: a chunk cannot name more bones than fit it.
    const uint32_t rows = std::min<uint32_t>(bones * 3u, 0xFFFFu / 3u * 3u);
    // Three rows per bone: 50 bones give 150 rows and 150 * 16 = 2400 bytes. The cap is 21845
    // bones, or 65535 rows, still a multiple of three, so no bone is cut in half. With no bones
    // the node stays without a palette.
    if (rows == 0)
        return;
    const size_t bytes = static_cast<size_t>(rows) * 4 * sizeof(float);
    m_bonePalette = static_cast<float*>(::operator new(bytes));
    // Rows that never find a bone stay zero and do not show whatever the memory held before.
    std::memset(m_bonePalette, 0, bytes);
    m_bonePaletteRows = static_cast<uint16_t>(rows);
    // Zero never equals the current frame, so the next UpdateBonePalette fills the new block even
    // if the old one was already done this frame.
    m_bonePaletteFrame = 0;
    SetBonePalette(m_bonePalette, m_bonePaletteRows);
}

void ObjectNodeMesh::ReleaseBonePalette()
{
    // Makes a second call harmless: both the destructor and AllocateBonePalette call this without
    // asking whether there is a palette.
    if (!m_bonePalette)
        return;
    // The base is detached before the block is given away, so the node never offers a palette it
    // no longer owns. After DeferBlock the memory belongs to the graphics service.
    SetBonePalette(nullptr, 0);
    Ydrin::GetGraphics().DeferBlock(m_bonePalette);
    m_bonePalette = nullptr;
    m_bonePaletteRows = 0;
}

void ObjectNodeMesh::UpdateBonePalette()
{
    // Leaves without stamping the frame, so a node that gains instances later in the same frame
    // still gets its palette filled.
    if (GetInstanceCount() == 0 || !m_owner || !m_meshBlueprint)
        return;
    const uint16_t frame = GetPaletteFrame();
    // Several draws in one palette frame share one copy; later calls end here.
    if (frame == m_bonePaletteFrame)
        return;
    const std::vector<uint32_t>& bones = m_meshBlueprint->bonesUsed;
    const int32_t boneCount = m_owner->GetBoneCount();
    // The indices come from model files: a row whose bone and fallback are both outside the
    // object's bone table keeps what it had, and an object without bones copies nothing.
    if (boneCount > 0 && m_bonePalette)
    {
        const uint32_t known = static_cast<uint32_t>(boneCount);
        const uint32_t first = bones.empty() ? 0 : bones[0];
        // Bounded by both sizes: a palette allocated for fewer bones than the blueprint lists is
        // filled only as far as it reaches.
        const size_t rows = std::min<size_t>(bones.size(), m_bonePaletteRows / 3u);
        for (size_t i = 0; i < rows; ++i)
        {
            // With bones {4, 99, 7} and a table of 10, the rows take bones 4, 0 and 7, since 99 is
            // out of range. Should slot 0 be empty, the middle row tries the first listed bone, 4.
            ObjectNode* bone = m_owner->GetBone(static_cast<int32_t>(bones[i] < known ? bones[i] : 0));
            if (!bone && first < known)
                bone = m_owner->GetBone(static_cast<int32_t>(first));
            // Just three rows are copied, as the fourth row of an affine matrix is constant. Entry
            // 2 starts at float 24.
            const float* skinning = bone ? bone->GetSkinningRows() : nullptr;
            if (skinning)
                std::memcpy(m_bonePalette + 12 * i, skinning, kMeshNodeSkinningBytes);
        }
    }
    // Stamped even if no row was copied, so a node whose bones were not found does not search
    // again until the frame advances.
    m_bonePaletteFrame = frame;
}

void ObjectNodeMesh::SetObjectRecord(void* record, bool heldElsewhere)
{
    // Setting the record already held does not release it; only the note of who holds it changes.
    // Passing null gives an owned record back.
    if (m_objectRecord && m_objectRecord != record && !m_objectRecordHeldElsewhere)
        GetGraphicsStructuresManager().ReleaseLightSample(m_objectRecord);
    m_objectRecord = record;
    m_objectRecordHeldElsewhere = heldElsewhere;
}

Graphics::IBaseObject* ObjectNodeMesh::GetOwnerObject()
{
    return m_owner;
}

Graphics::IRenderable* ObjectNodeMesh::GetOwnerRenderable()
{
    return m_owner;
}

Renderer::NodeLightSet* ObjectNodeMesh::GetLightSet()
{
    // Made on first request and owned by the node, so the returned pointer ends with it. The test
    // and the creation are not locked, so first requests must not come from two threads at once.
    if (!m_lightSet)
        m_lightSet = std::make_unique<Renderer::NodeLightSet>();
    return m_lightSet.get();
}

// ---- Bounds

bool ObjectNodeMesh::HasChunkBounds() const
{
    const MeshChunk* chunk = GetChunk();
    // Stricter than GetChunkBounds, which hands out the chunk's values whether or not boundsSet is
    // true.
    return chunk && chunk->boundsSet;
}

bool ObjectNodeMesh::GetChunkBounds(Math::Sphere& sphere, Math::Vector4f& boxMinimum, Math::Vector4f& boxMaximum) const
{
    const MeshChunk* chunk = GetChunk();
    // On false the outputs are untouched; callers then fill in the node's own box.
    if (!chunk)
        return false;
    sphere = chunk->sphere;
    boxMinimum = chunk->boxMinimum;
    boxMaximum = chunk->boxMaximum;
    return true;
}

void ObjectNodeMesh::GetLocalBounds(Math::Vector4f& minimum, Math::Vector4f& maximum) const
{
    Math::Sphere sphere;
    // The sphere only satisfies the call and is dropped; the chunk's box wins over the node's own.
    if (GetChunkBounds(sphere, minimum, maximum))
        return;
    minimum = m_boundsMinimum;
    maximum = m_boundsMaximum;
}

Math::Sphere ObjectNodeMesh::WorldChunkSphere() const
{
    Math::Sphere local;
    Math::Vector4f low;
    Math::Vector4f high;
    if (!GetChunkBounds(local, low, high))
        local = MeshSphereOfBox(m_boundsMinimum, m_boundsMaximum);
    const Math::Vector4f centre = local.GetCentre();
    Math::Vector4f moved = Math::Matrix4x4f::Transform(GetWorldMatrix(), Math::Vector4f(centre.x, centre.y, centre.z, 1.0f));
    // Brings the centre back to w = 1 and leaves the division out when w is zero. A centre of
    // (1,0,0) under a translation of (10,0,0) ends at (11,0,0), with the local radius carried
    // over.
    if (moved.w != 0.0f)
    {
        moved.x /= moved.w;
        moved.y /= moved.w;
        moved.z /= moved.w;
    }
    Math::Sphere sphere;
    sphere.Set(Math::Vector4f(moved.x, moved.y, moved.z, 1.0f), local.GetRadius());
    return sphere;
}

void ObjectNodeMesh::UpdateWorldTransform(const Math::Matrix4x4f& parent, const Math::Matrix4x4f& objectTransform,
                                          const Math::Matrix4x4f& objectInverse)
{
    m_objectTransform = objectTransform;
    // The base has to run first: the sphere below and the occlusion matrix are both read from the
    // world matrix it updates.
    ObjectNode::UpdateWorldTransform(parent, objectTransform, objectInverse);
    // Once InitialiseBounds has fixed the bounds, the node still moves, but its sphere and its
    // occlusion object are no longer updated from here.
    if (HasFixedBounds())
        return;
    SetNodeSphere(WorldChunkSphere());
    m_hasBounds = true;
    Graphics::OcclusionRecord* record = GetOcclusionRecord();
    // Only a node with an occlusion object and a chunk whose bounds were set passes its matrix on.
    if (!record || !record->mainObject || !HasChunkBounds())
        return;
    const ObjectOcclusionHandler& handler = GetObjectOcclusionHandler();
    // The handler turns the engine's matrix (translation in the fourth column) into the cell's.
    if (handler.setObjectToCell)
        handler.setObjectToCell(record->mainObject, GetWorldMatrix().m);
}

void ObjectNodeMesh::InitialiseBounds()
{
    // Takes the sphere from the world matrix as it stands, and the last step freezes it, so the
    // transforms must be final before this is called. The children are done the same way through
    // their own overrides.
    SetNodeSphere(WorldChunkSphere());
    m_hasBounds = true;
    for (ObjectNode* child : GetChildren())
        child->InitialiseBounds();
    SetFixedBounds(true);
}

bool ObjectNodeMesh::GetWorldBoundingSphere(Math::Sphere& sphere)
{
    // Before the first update the sphere is worked out on the spot and not stored, so asking early
    // does not mark the bounds as known.
    sphere = m_hasBounds ? GetNodeSphere() : WorldChunkSphere();
    return true;
}

bool ObjectNodeMesh::ApplyMorph(Morph* morph, float value, int32_t mode)
{
    // The base result is what the caller gets in every case; whether a batch was rebuilt is not
    // reported.
    const bool result = ObjectNode::ApplyMorph(morph, value, mode);
    if (!morph || !m_meshBlueprint || !m_meshBlueprint->GetChunk())
        return result;
    const Morph::NodeInfo& info = morph->GetNodeInfo(GetName());
    info.ApplyMaterialParameters(GetMaterialInstance(), mode == 2);
    // A non-zero value asks for the draw data to stay as it is (mode 1 never rebuilds).
    if ((mode == 0 || mode == 2) && info.stream && value == 0.0f)
    {
        Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetDriverForCurrentThread();
        // A thread without a driver of its own falls back to the one the morph holds.
        if (!driver)
            driver = morph->GetDriver();
        // Only lends pointers that the morph's node info still owns, so it is good for this call
        // and no longer.
        const ObjectNodeMeshBlueprint::MorphStream stream{info.stream, info.declaration.get(), info.vertexCount};
        // Mode 2 passes null in place of the stream, so the batch is made without the morph's
        // vertices; mode 0 makes it with them.
        m_meshBlueprint->CreateMorphedBatch(*this, mode == 2 ? nullptr : &stream, driver);
    }
    return result;
}

void ObjectNodeMesh::TallyMemory(Graphics::DeviceMemoryCollector& collector)
{
    const uint32_t flags = collector.GetFlags();
    ObjectNode::TallyMemory(collector);
    // The extra bit applies only to this node's secondary mesh and instance stream. The base was
    // tallied with the caller's flags, and those are put back at the end so that nodes tallied
    // later are not affected.
    if (HasFixedBounds())
        collector.SetFlags(flags | 1u);
    if (m_secondaryMesh)
        m_secondaryMesh->AccumulateVideoMemory(collector);
    if (m_instanceStream)
        m_instanceStream->ReportDeviceMemory(collector);
    collector.SetFlags(flags);
}

void ObjectNodeMesh::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    ObjectNode::GetMemoryFootprint(bytes, secondCount);
    bytes += static_cast<uint32_t>(sizeof(ObjectNodeMesh) - sizeof(ObjectNode));
}

// ---- Vertex data

Mesh* ObjectNodeMesh::LockedMesh() const
{
    // Finds the mesh that holds this node's chunk and takes no lock itself. The raw pointer is
    // kept alive by the owner's model, which therefore has to outlast any lock taken through it.
    if (!m_meshBlueprint || !m_owner)
        return nullptr;
    const std::shared_ptr<ObjectBlueprint>* model = m_owner->GetAnimatableData();
    if (!model || !*model)
        return nullptr;
    // The mesh index comes from the model file: it must name one of the object's meshes.
    const std::vector<std::shared_ptr<Mesh>>& meshes = (*model)->meshes;
    if (m_meshBlueprint->meshIndex >= meshes.size())
        return nullptr;
    return meshes[m_meshBlueprint->meshIndex].get();
}

void* ObjectNodeMesh::LockVertices(const Graphics::VertexElement** declaration, int32_t& vertexDataBytes)
{
    // The outputs are cleared first, so each failing return leaves a size of 0 and no declaration
    // behind.
    vertexDataBytes = 0;
    if (declaration)
        *declaration = nullptr;
    Mesh* mesh = LockedMesh();
    const MeshChunk* chunk = GetChunk();
    // One vertex lock at a time for each node: a second call gets null until UnlockVertices has
    // run. Index locks are tracked separately.
    if (!mesh || !mesh->vertexStream || !mesh->driver || m_lockedVertices)
        return nullptr;
    // Locks the stream of the whole mesh, so the data also covers vertices of other chunks that
    // share it.
    void* data = mesh->driver->LockStream(mesh->vertexStream, 0, mesh->vertexDataSize, kMeshNodeLockWhole);
    if (!data)
        return nullptr;
    // Noted only once the lock has worked, so UnlockVertices never unlocks a stream that was not
    // locked here.
    m_lockedVertices = mesh;
    // The layout still belongs to the chunk; the caller may read it but must not free it.
    if (declaration && chunk)
        *declaration = chunk->declaration.get();
    vertexDataBytes = static_cast<int32_t>(mesh->vertexDataSize);
    return data;
}

void* ObjectNodeMesh::LockIndices(uint32_t& indexFormat, int32_t& indexDataBytes)
{
    indexDataBytes = 0;
    indexFormat = 0;
    Mesh* mesh = LockedMesh();
    // Fails on the same terms as LockVertices; the format then stays 0, so the caller must check
    // the returned pointer before reading indices.
    if (!mesh || !mesh->indexStream || !mesh->driver || m_lockedIndices)
        return nullptr;
    void* data = mesh->driver->LockStream(mesh->indexStream, 0, mesh->indexDataSize, kMeshNodeLockIndices);
    if (!data)
        return nullptr;
    m_lockedIndices = mesh;
    indexFormat = mesh->indexFormat;
    indexDataBytes = static_cast<int32_t>(mesh->indexDataSize);
    return data;
}

void ObjectNodeMesh::UnlockVertices()
{
    // The pointer doubles as the sign that a lock is open. It is cleared before the stream is
    // released, so a repeated call, such as the destructor's, does nothing.
    if (Mesh* mesh = m_lockedVertices)
    {
        m_lockedVertices = nullptr;
        mesh->driver->UnlockStream(mesh->vertexStream);
    }
}

void ObjectNodeMesh::UnlockIndices()
{
    if (Mesh* mesh = m_lockedIndices)
    {
        m_lockedIndices = nullptr;
        mesh->driver->UnlockStream(mesh->indexStream);
    }
}

bool ObjectNodeMesh::SetVertexPositions(const float* values, uint32_t count)
{
    // The count is in floats, three to a vertex. Null values get past this test only with a count
    // of 0, which is turned down further on.
    if (count % 3 != 0 || (count && !values))
        return false;
    const Graphics::VertexElement* declaration = nullptr;
    int32_t bytes = 0;
    uint8_t* data = static_cast<uint8_t*>(LockVertices(&declaration, bytes));
    if (!data)
        return false;
    const MeshChunk* chunk = GetChunk();
    const uint32_t capacity = chunk ? chunk->declarationCapacity : 0;
    const uint32_t stride = declaration ? Graphics::GetVertexSize(declaration, capacity) : 0;
    // Whole vertices only: 3200 bytes at a stride of 32 make 100. Without a layout the stride is
    // 0, and the test avoids dividing by it.
    const uint32_t vertexCount = stride ? static_cast<uint32_t>(bytes) / stride : 0;
    const Graphics::VertexElement* position = nullptr;
    const uint32_t length = declaration ? Graphics::CountVertexElements(declaration, capacity) : 0;
    // Stops at the end marker, whose stream is -1, or at the counted length, whichever comes
    // first. The first position element wins.
    for (uint32_t i = 0; i < length && declaration[i].stream != -1; ++i)
        if (declaration[i].usage == kMeshNodePositionUsage)
        {
            position = &declaration[i];
            break;
        }
    // Three floats must fit inside each vertex from the position's offset.
    const bool fits = position && position->offset >= 0 &&
                      static_cast<uint64_t>(position->offset) + 3 * sizeof(float) <= stride;
    // For 100 vertices, 297 floats are too few and 303 are accepted, with the last three ignored.
    // The stream is open by now, so this way out has to unlock it too.
    if (count / 3 < vertexCount || vertexCount == 0 || !fits)
    {
        UnlockVertices();
        return false;
    }
    // Writes 12 bytes into each vertex and steps over the rest, so normals and other elements keep
    // their values.
    for (uint32_t i = 0; i < vertexCount; ++i)
        std::memcpy(data + static_cast<size_t>(i) * stride + position->offset, values + 3 * static_cast<size_t>(i),
                    3 * sizeof(float));
    UnlockVertices();
    return true;
}

void ObjectNodeMesh::ReleaseInstanceStream()
{
    if (!m_instanceStream)
        return;
    // The calling thread's driver keeps the release in order with the commands recorded so far;
    // without a front end the stream goes back to the driver that made it.
    Graphics::GraphicsDriver* driver = MeshThreadDriver();
    if (!driver)
        driver = m_instanceDriver;
    if (driver)
        driver->DestroyStream(m_instanceStream);
    m_instanceStream = nullptr;
    m_instanceDriver = nullptr;
}

bool ObjectNodeMesh::RebuildOwnBatch(Graphics::VertexRenderStream* second, uint32_t secondStride,
                                     const Graphics::VertexElement* secondDeclaration)
{
    const MeshChunk* chunk = GetChunk();
    Graphics::GraphicsDriver* driver = MeshThreadDriver();
    // Fails before anything is changed, so the node keeps the batch it had.
    if (!chunk || !driver)
        return false;
    // The driver reads the list up to the first entry without a stream.
    Graphics::StreamEntry streams[3] = {{m_meshBlueprint->GetVertexStream(), 0, chunk->vertexOffset, chunk->vertexSize},
                                        {second, 1, 0, secondStride},
                                        {nullptr, 0, 0, 0}};
    // Without a second stream only the chunk's own layout goes in. The merged array lives until
    // this method returns, long enough for the batch to be created from it.
    std::unique_ptr<Graphics::VertexElement[]> merged =
        MergeMeshDeclarations(chunk->declaration.get(), chunk->declarationCapacity, second ? secondDeclaration : nullptr);
    // The old batch is dropped before the new one is made, so if creation fails the node is left
    // without its own batch and the result is false.
    SetOwnBatch(nullptr, nullptr);
    Graphics::Batch* batch = CreateMeshChunkBatch(*driver, *chunk, m_meshBlueprint->GetIndexStream(), streams,
                                                  merged.get(), chunk->indexRange);
    // The driver is stored with the batch, so the node knows which one made it.
    SetOwnBatch(batch, driver);
    return batch != nullptr;
}

bool ObjectNodeMesh::SetInstanceData(int32_t count, const void* data, const Graphics::VertexElement* declaration)
{
    // A count of 0 without data is accepted: Render and RenderPass then leave before drawing.
    if (!m_meshBlueprint || !m_owner || !GetChunk() || count < 0)
        return false;
    // Instance data is per instance: a count without data is drawn from the chunk alone, data
    // without a layout cannot be read.
    if (data && (!declaration || count == 0))
        return false;
    ReleaseInstanceStream();
    Graphics::VertexRenderStream* stream = nullptr;
    uint32_t stride = 0;
    if (data)
    {
        Graphics::GraphicsDriver* driver = MeshThreadDriver();
        stride = Graphics::GetVertexSize(declaration, kMeshNodeDeclarationLimit);
        // Multiplied in 64 bits: 100,000,000 instances of 64 bytes are 6,400,000,000, which in 32
        // bits would wrap to 2,105,032,704 and hide the true size from the limit test.
        const uint64_t size = static_cast<uint64_t>(static_cast<uint32_t>(count)) * stride;
        if (!driver || stride == 0 || size > Mesh::kMaxStreamBytes)
            return false;
        stream = driver->CreateVertexStream(data, static_cast<uint32_t>(size), 3, 1, true, false);
        if (!stream)
            return false;
        // Stored with its driver, which ReleaseInstanceStream falls back on when the releasing
        // thread has none.
        m_instanceStream = stream;
        m_instanceDriver = driver;
    }
    RebuildOwnBatch(stream, stride, declaration);
    SetInstanceCount(count);
    Graphics::OcclusionRecord* record = GetOcclusionRecord();
    const ObjectOcclusionHandler& handler = GetObjectOcclusionHandler();
    if (record && record->mainObject && handler.setProperty)
        handler.setProperty(record->mainObject, 7, true);
    return true;
}

void ObjectNodeMesh::LoadSecondaryMesh(const YDBase::YDString& resourceName)
{
    std::shared_ptr<Mesh> mesh = GetGraphicsStructuresManager().ReadMeshFile(resourceName);
    if (!mesh)
        return;
    // The batch built below draws from this mesh's vertex stream, so the node has to hold the mesh
    // for as long as it uses that batch.
    m_secondaryMesh = mesh;
    // A mesh without chunks has no layout to draw its stream with: the node stays as it was.
    if (!mesh->vertexStream || mesh->chunks.empty() || !GetChunk())
        return;
    const MeshChunk& first = *mesh->chunks.front();
    // Only the first chunk supplies stride, layout and instance count, and the count changes only
    // if the batch was made.
    if (RebuildOwnBatch(mesh->vertexStream, first.vertexSize, first.declaration.get()))
        SetInstanceCount(first.instanceCount);
}

// ---- Light maps and the occluder

bool ObjectNodeMesh::UsesLightmaps()
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    return instance && instance->HasLightmaps();
}

void ObjectNodeMesh::ReapplyLightmap(const YDBase::YDString& objectLightmapName)
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    if (!instance)
        return;
    // An empty name clears the light maps. Otherwise the two names are joined: "house_" and "wall"
    // give "house_wall". A mesh without a name keeps what it had, as the object's part alone would
    // not single it out.
    if (objectLightmapName.IsEmpty())
        instance->ApplyLightmaps(YDBase::YDString());
    else if (!m_meshName.IsEmpty())
        instance->ApplyLightmaps(objectLightmapName + m_meshName);
}

void ObjectNodeMesh::ApplyTextureVariant()
{
    Graphics::MaterialObjectInstance* instance = GetMaterialInstance();
    if (!instance)
        return;
    // A node without an owner counts as having no variant, which clears the one set before.
    // Joining and the nameless case work as in ReapplyLightmap.
    const YDBase::YDString variant = m_owner ? m_owner->GetTextureVariant() : YDBase::YDString();
    if (variant.IsEmpty())
        instance->SetTextureVariant(YDBase::YDString());
    else if (!m_meshName.IsEmpty())
        instance->SetTextureVariant(variant + m_meshName);
}

void ObjectNodeMesh::SetLightmapTexture(const YDBase::YDString& texture)
{
    if (Graphics::MaterialObjectInstance* instance = GetMaterialInstance())
        instance->ApplyLightmap(texture);
}

void ObjectNodeMesh::SetOccluderBounds(const Math::Vector4f& minimum, const Math::Vector4f& maximum)
{
    // Sorted for each axis, so any two opposite corners will do: (3,0,5) and (1,2,4) become
    // (1,0,4) and (3,2,5).
    m_occluderMinimum = Math::Vector4f(std::min(minimum.x, maximum.x), std::min(minimum.y, maximum.y),
                                       std::min(minimum.z, maximum.z), 1.0f);
    m_occluderMaximum = Math::Vector4f(std::max(minimum.x, maximum.x), std::max(minimum.y, maximum.y),
                                       std::max(minimum.z, maximum.z), 1.0f);
    m_hasOccluderChunk = true;
}

Math::Sphere ObjectNodeMesh::GetOccluderSphere() const
{
    // Stays in the space the bounds were given in; the world matrix is not applied, unlike in
    // WorldChunkSphere.
    return MeshSphereOfBox(m_occluderMinimum, m_occluderMaximum);
}

void ObjectNodeMesh::SetLightmapOffsetAndScale(const Math::Vector4f& offsetAndScale)
{
    // Kept even without a material. The instance is handed the address of this member, which lasts
    // as long as the node, and not that of a local value.
    m_lightmapOffsetAndScale = Math::VectorUA4f(offsetAndScale);
    if (Graphics::MaterialObjectInstance* instance = GetMaterialInstance())
        instance->SetLightmapOffsetAndScale(&m_lightmapOffsetAndScale);
}

// ---- The effect mesh

void* ObjectNodeVFXMesh::GetPropertyAddress(int32_t id, bool* isObjectProperty)
{
    if (id != kPropertyMaterialColor)
        return ObjectNodeMesh::GetPropertyAddress(id, isObjectProperty);
    // The out pointer is optional. False tells the caller that the value lives in this node and
    // not in its object.
    if (isObjectProperty)
        *isObjectProperty = false;
    // Gives direct access: what is written through this address is used at the next PrepareDraw,
    // with no further call.
    return &m_materialColor;
}

void ObjectNodeVFXMesh::SetExtraVector(const float* rgba)
{
    // Reads four floats; null keeps the colour as it is.
    if (rgba)
        m_materialColor = Math::Vector4f(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void ObjectNodeVFXMesh::PrepareDraw(Renderer::RenderContext& context)
{
    // Overwrites the context's colour on each Render and RenderPass, before the material reads the
    // context. Nothing here puts the old value back, so it stays for later draws until something
    // else sets it.
    context.externalColour = m_materialColor;
}
}
