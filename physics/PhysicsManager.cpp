/*
 * Starts and stops the physics SDK with its cooking library, and turns model geometry into cooked
 * bytes and cooked bytes into SDK meshes. Initialize has to succeed first: without an SDK the
 * cooks return false and the mesh and world makers return null. Prototype data passes through a
 * size check into a cook descriptor, is cooked into a MemoryStream and ends as a byte vector; the
 * FromStream and FromBytes methods take such bytes back to the SDK. The manager's one lock guards
 * the prototype cooks and the debug switches, and is taken after a scene's lock for a step. The
 * remaining code copies a scene's debug lines into buffers the manager keeps.
 */
#include "physics/PhysicsManager.h"

#include "base/console/Console.h"
#include "base/math/SphereDirections.h"
#include "base/text/YDString.h"
#include "base/time/ITimer.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/PhysicsPrototypes.h"
#include "physics/MemoryStream.h"
#include "physics/PHYReader.h"
#include "physics/PhysicsWorld.h"

#include <cmath>
#include <new>

namespace Physics
{
namespace
{
// The descriptor borrows the vertex and index pointers, so the caller's arrays have to stay alive
// until the cook returns.
void FillPhysicsMeshDesc(NxSimpleTriangleMesh& desc, const MeshCookData& mesh)
{
    desc.numVertices = mesh.vertexCount;
    desc.numTriangles = mesh.triangleCount;
    desc.pointStrideBytes = mesh.bytesPerVertex;
    // The stride covers one whole triangle of three indices: 6 bytes for 16-bit indices, 12 for
    // 32-bit ones.
    desc.triangleStrideBytes = 3 * mesh.bytesPerIndex;
    desc.points = mesh.vertices;
    desc.triangles = mesh.indices;
    desc.flags = mesh.flags;
    // The index size travels apart from the flags in the model data.
    if (mesh.bytesPerIndex == 2)
        desc.flags |= NX_MF_16_BIT_INDICES;
    else
        desc.flags &= ~NxU32(NX_MF_16_BIT_INDICES);
}

// Codes 1 to 3 name the vertical axis. The prototype cook passes 0 for a mesh that is no height
// field, which lands in the default case.
NxU32 PhysicsHeightFieldAxis(int32_t code)
{
    switch (code)
    {
    case 1: return NX_X;
    case 2: return NX_Y;
    case 3: return NX_Z;
    default: return NX_NOT_HEIGHTFIELD;
    }
}

// A cook that failed leaves nothing a caller could keep as a mesh.
bool FinishPhysicsCook(bool cooked, MemoryStream* out)
{
    // The cook's own result is not enough: a stream that failed while being written would hold a
    // truncated mesh, so both must be good.
    if (cooked && !out->GetWriteStream().hasFailed())
        return true;
    out->GetWriteStream().Clear();
    return false;
}
}

PhysicsManager::PhysicsManager() : m_timer(std::make_unique<YD::ITimer>())
{
    m_timer->Update(0.0f);
}

// Does not release the SDK; that happens in Shutdown, which has to be called before the manager
// goes.
PhysicsManager::~PhysicsManager() = default;

bool PhysicsManager::Initialize(int32_t connectDebugger, int32_t prepareDirections)
{
    // A repeated call succeeds without looking at its arguments, so a debugger or direction table
    // asked for then is not set up. After Shutdown the flag is false again and the whole start
    // runs anew.
    if (m_initialized)
        return true;
    NxPhysicsSDKDesc desc;
    desc.hwPageSize = 65536;
    desc.hwPageMax = 256;
    desc.hwConvexMax = 2048;
    desc.cookerThreadMask = 0;
    desc.flags = 1;
    desc.gpuHeapSize = 128;
    desc.meshCacheSize = 0xFFFFFFFFu;
    PhysicsAllocator& allocator = GetPhysicsAllocator();
    NxSDKCreateError error = NXCE_NO_ERROR;
    m_sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &m_sdkOutput, desc, &error);
    if (!m_sdk)
        return false;
    m_sdk->setParameter(NX_SKIN_WIDTH, 0.05f);
    m_sdk->setParameter(NX_VISUALIZE_COLLISION_SHAPES, 1.0f);
    m_sdk->setParameter(NX_VISUALIZE_CLOTH_SLEEP, 1.0f);
    m_foundation = NxGetFoundationSDK();
    if (connectDebugger)
        ConnectRemoteDebugger();
    // The SDK and the cooking library count as one unit: either both are up when this returns
    // true, or neither is kept. Shutdown relies on this when it closes cooking on the strength of
    // m_sdk alone.
    if (!m_foundation || !NxInitCooking(&allocator, &m_cookingOutput))
    {
        // A half-started SDK would be created a second time by the next attempt and leak.
        m_sdk->release();
        m_sdk = nullptr;
        m_foundation = nullptr;
        return false;
    }
    // Builds the shared table now, so that its first user does not pay for it.
    if (prepareDirections)
        GetRandomDirectionTable();
    m_initialized = true;
    return true;
}

bool PhysicsManager::Shutdown()
{
    m_initialized = false;
    if (m_sdk)
    {
        m_sdk->release();
        NxCloseCooking();
    }
    // Nothing may reach the released SDK through the manager.
    m_sdk = nullptr;
    m_foundation = nullptr;
    m_closed = true;
    return true;
}

// Moves the centre around which GetDebugLines picks its lines; that test uses x and y and ignores
// the height.
void PhysicsManager::SetFocusPosition(const Math::Vector3f& position)
{
    SetDebugRenderCentre(Math::Vector4f(position, 0.0f));
}

// Nothing is measured: both results are zero.
void PhysicsManager::GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes)
{
    bytes = 0;
    extraBytes = 0;
}

bool PhysicsManager::Lock(bool wait)
{
    // The flag becomes the mutex's timeout: -1 to wait, 0 to try once.
    return m_lock.Lock(wait ? -1 : 0);
}

bool PhysicsManager::Unlock()
{
    return m_lock.Unlock();
}

// The order is fixed, scene lock first and manager lock second; code that took them the other way
// round could deadlock with a step. The wait flag governs the manager's lock alone, and a false
// result still leaves the scene lock for the caller to release.
bool PhysicsManager::LockForStep(Multithreading::Mutex& sceneLock, bool wait)
{
    sceneLock.Lock(-1);
    return Lock(wait);
}

// Takes no lock itself; the overload that fills a byte vector holds the manager's lock around this
// call. The output is emptied before the SDK is checked, so a failure never leaves an earlier
// mesh's bytes behind.
bool PhysicsManager::CookConvexMesh(const MeshCookData& mesh, MemoryStream* out)
{
    if (!out)
        return false;
    out->GetWriteStream().Clear();
    if (!m_sdk)
        return false;
    NxConvexMeshDesc desc;
    FillPhysicsMeshDesc(desc, mesh);
    return FinishPhysicsCook(NxCookConvexMesh(desc, out->GetWriteStream()), out);
}

bool PhysicsManager::CookTriangleMesh(const TriangleCookData& mesh, MemoryStream* out)
{
    if (!out)
        return false;
    out->GetWriteStream().Clear();
    if (!m_sdk)
        return false;
    NxTriangleMeshDesc desc;
    FillPhysicsMeshDesc(desc, mesh);
    // No material indices are given, so the triangles carry no materials of their own and the
    // shape's material applies.
    desc.materialIndexStride = 0;
    desc.materialIndices = nullptr;
    desc.heightFieldVerticalAxis = PhysicsHeightFieldAxis(mesh.heightFieldAxis);
    desc.heightFieldVerticalExtent = mesh.heightFieldExtent;
    desc.pmap = nullptr;
    desc.convexEdgeThreshold = 0.001f;
    return FinishPhysicsCook(NxCookTriangleMesh(desc, out->GetWriteStream()), out);
}

bool PhysicsManager::CookClothMesh(const ClothCookData& mesh, MemoryStream* out)
{
    if (!out)
        return false;
    out->GetWriteStream().Clear();
    if (!m_sdk)
        return false;
    NxClothMeshDesc desc;
    FillPhysicsMeshDesc(desc, mesh);
    desc.vertexMassStrideBytes = mesh.bytesPerVertexMass;
    desc.vertexFlagStrideBytes = mesh.bytesPerVertexFlag;
    desc.vertexMasses = mesh.vertexMasses;
    desc.vertexFlags = mesh.vertexFlags;
    desc.weldingDistance = mesh.weldingDistance;
    return FinishPhysicsCook(NxCookClothMesh(desc, out->GetWriteStream()), out);
}

namespace
{
// The reader holds the blueprint it fills; one not shared is only borrowed for the call.
std::shared_ptr<GraphicsStructures::ObjectBlueprint> PhysicsReadTarget(GraphicsStructures::ObjectBlueprint& blueprint)
{
    // Gives an empty pointer for a blueprint that no shared_ptr owns, where shared_from_this would
    // throw.
    std::shared_ptr<GraphicsStructures::ObjectBlueprint> held = blueprint.weak_from_this().lock();
    // The deleter does nothing, so the blueprint survives when the reader drops its pointer. This
    // holds because both callers keep the reader as a local that ends with the call.
    if (!held)
        held = std::shared_ptr<GraphicsStructures::ObjectBlueprint>(&blueprint, [](GraphicsStructures::ObjectBlueprint*) {});
    return held;
}

// The counts and data of a shape or cloth prototype as the cook takes them.
template <class Prototype>
void PhysicsFillCookData(MeshCookData& mesh, const Prototype& source, uint32_t flags, const void* vertices,
                         const void* indices)
{
    mesh.vertexCount = source.vertexCount;
    mesh.triangleCount = source.triangleCount;
    mesh.bytesPerVertex = source.bytesPerVertex;
    mesh.bytesPerIndex = source.bytesPerIndex;
    mesh.flags = flags;
    mesh.vertices = vertices;
    mesh.indices = indices;
}

MeshCookData PhysicsShapeCookData(const CookedShapePrototype& shape)
{
    MeshCookData mesh;
    PhysicsFillCookData(mesh, shape, shape.cookingFlags, shape.vertexData.data(), shape.indexData.data());
    return mesh;
}

// The counts and strides come from the prototype apart from the byte vectors, so they are compared
// before the cook follows raw pointers. Twelve bytes is the least a vertex can take, three floats
// for its position; a larger stride allows further data after it.
bool PhysicsShapeDataHeld(const CookedShapePrototype& shape)
{
    return shape.bytesPerVertex >= 12 && (shape.bytesPerIndex == 2 || shape.bytesPerIndex == 4) &&
           shape.GetVertexBytes() <= shape.vertexData.size() && shape.GetIndexBytes() <= shape.indexData.size();
}

// Replaces the output with the stream's bytes, or leaves it empty when the cook failed.
bool PhysicsCopyCooked(bool cooked, const MemoryStream& stream, std::vector<uint8_t>& out)
{
    out.clear();
    if (!cooked)
        return false;
    MemoryReadStream read;
    stream.CreateReadStream(read);
    out.assign(read.GetStart(), read.GetStart() + read.GetSize());
    return true;
}
}

void PhysicsManager::ReadModelPhysics(GraphicsStructures::ObjectBlueprint& blueprint,
                                      const YDBase::YDString& resourceName)
{
    GraphicsStructures::PHYReader reader(PhysicsReadTarget(blueprint));
    reader.ReadFromResource(resourceName, GraphicsStructures::PHYReader::kModeBlueprint);
}

void PhysicsManager::ReadModelPhysicsFromMemory(GraphicsStructures::ObjectBlueprint& blueprint, const uint8_t* bytes,
                                                size_t size)
{
    // A null pointer leaves the blueprint as it was.
    if (!bytes)
        return;
    GraphicsStructures::PHYReader reader(PhysicsReadTarget(blueprint));
    reader.ReadFromMemory(bytes, size, GraphicsStructures::PHYReader::kModeBlueprint);
}

bool PhysicsManager::CookConvexMesh(const Physics::ConvexShapePrototype& shape, std::vector<uint8_t>& cooked)
{
    cooked.clear();
    // Models cook on every loading thread at once, and the SDK's cooking is one shared library.
    const PhysicsManagerLock lock(*this);
    if (!PhysicsShapeDataHeld(shape))
        return false;
    MemoryStream stream;
    // The cook runs while the arguments are evaluated and the stream is passed by reference, so
    // the stream is already filled when PhysicsCopyCooked reads it.
    return PhysicsCopyCooked(CookConvexMesh(PhysicsShapeCookData(shape), &stream), stream, cooked);
}

bool PhysicsManager::CookTriangleMesh(const Physics::MeshShapePrototype& shape, std::vector<uint8_t>& cooked)
{
    cooked.clear();
    // Models cook on every loading thread at once, and the SDK's cooking is one shared library.
    const PhysicsManagerLock lock(*this);
    if (!PhysicsShapeDataHeld(shape))
        return false;
    TriangleCookData mesh;
    // Assigns just the base part, the fields shared by all cooks; the height-field members are set
    // separately below.
    static_cast<MeshCookData&>(mesh) = PhysicsShapeCookData(shape);
    // An axis stored on a shape not marked as a height field is ignored: axis 3 without the mark
    // becomes 0 and cooks as an ordinary mesh.
    mesh.heightFieldAxis = shape.isHeightField ? shape.heightFieldAxis : 0;
    mesh.heightFieldExtent = shape.heightFieldExtent;
    MemoryStream stream;
    return PhysicsCopyCooked(CookTriangleMesh(mesh, &stream), stream, cooked);
}

bool PhysicsManager::CookClothMesh(const Physics::ClothMeshPrototype& cloth, std::vector<uint8_t>& cooked)
{
    cooked.clear();
    // Models cook on every loading thread at once, and the SDK's cooking is one shared library.
    const PhysicsManagerLock lock(*this);
    if (!cloth.vertices || !cloth.indices || cloth.bytesPerVertex < 12)
        return false;
    // The cloth's caller checked its indices and list lengths against its vertex count.
    ClothCookData mesh;
    PhysicsFillCookData(mesh, cloth, cloth.flags, cloth.vertices, cloth.indices);
    // An absent list gets a stride of zero to go with its null pointer, whatever size the
    // prototype states.
    mesh.bytesPerVertexMass = cloth.vertexMasses ? cloth.bytesPerVertexMass : 0;
    mesh.vertexMasses = cloth.vertexMasses;
    mesh.bytesPerVertexFlag = cloth.vertexFlags ? cloth.bytesPerVertexFlag : 0;
    mesh.vertexFlags = cloth.vertexFlags;
    mesh.weldingDistance = cloth.weldingDistance;
    MemoryStream stream;
    return PhysicsCopyCooked(CookClothMesh(mesh, &stream), stream, cooked);
}

// Hands ownership to the caller as a raw pointer; null when the SDK is not running.
Physics::IPhysicsWorld* PhysicsManager::CreateWorld()
{
    return MakeWorld().release();
}

std::unique_ptr<PhysicsWorld> PhysicsManager::MakeWorld(std::unique_ptr<YD::ITimer> timer)
{
    if (!m_sdk)
        return nullptr;
    return std::make_unique<PhysicsWorld>(m_sdk, *this, std::move(timer));
}

NxConvexMesh* PhysicsManager::CreateConvexMeshFromStream(const MemoryStream* stream)
{
    if (!stream)
        return nullptr;
    // Reads straight from the writer's buffer without a copy, so the stream must not be written to
    // during the call.
    const MemoryWriteStream& bytes = stream->GetWriteStream();
    return CreateConvexMeshFromBytes(bytes.GetBuffer(), bytes.GetSize());
}

NxTriangleMesh* PhysicsManager::CreateTriangleMeshFromStream(const MemoryStream* stream)
{
    if (!stream)
        return nullptr;
    const MemoryWriteStream& bytes = stream->GetWriteStream();
    return CreateTriangleMeshFromBytes(bytes.GetBuffer(), bytes.GetSize());
}

NxConvexMesh* PhysicsManager::CreateConvexMeshFromBytes(const uint8_t* bytes, uint32_t size)
{
    if (!m_sdk || !bytes)
        return nullptr;
    MemoryReadStream read(bytes, size);
    return m_sdk->createConvexMesh(read);
}

NxTriangleMesh* PhysicsManager::CreateTriangleMeshFromBytes(const uint8_t* bytes, uint32_t size)
{
    if (!m_sdk || !bytes)
        return nullptr;
    MemoryReadStream read(bytes, size);
    return m_sdk->createTriangleMesh(read);
}

NxClothMesh* PhysicsManager::CreateClothMeshFromStream(const MemoryStream* stream)
{
    if (!m_sdk || !stream)
        return nullptr;
    MemoryReadStream read;
    stream->CreateReadStream(read);
    return m_sdk->createClothMesh(read);
}

// Does nothing once Shutdown has cleared m_sdk, so an owner that outlives the SDK can still call
// it. The same holds for the other two release methods.
void PhysicsManager::ReleaseConvexMesh(NxConvexMesh* mesh)
{
    if (m_sdk && mesh)
        m_sdk->releaseConvexMesh(*mesh);
}

void PhysicsManager::ReleaseTriangleMesh(NxTriangleMesh* mesh)
{
    if (m_sdk && mesh)
        m_sdk->releaseTriangleMesh(*mesh);
}

void PhysicsManager::ReleaseClothMesh(NxClothMesh* mesh)
{
    if (m_sdk && mesh)
        m_sdk->releaseClothMesh(*mesh);
}

// The range is the half-width of a square around the debug centre, and exactly -1 means no limit.
// The result tells whether the unlock succeeded, not whether an SDK was there to set.
bool PhysicsManager::EnableDebugRendering(float range)
{
    Lock(true);
    if (m_sdk)
    {
        m_sdk->setParameter(NX_VISUALIZATION_SCALE, 1.0f);
        m_sdk->setParameter(NX_VISUALIZE_COLLISION_SHAPES, 1.0f);
    }
    const bool unlocked = Unlock();
    m_debugRange = range;
    m_debugEnabled = true;
    return unlocked;
}

void PhysicsManager::DisableDebugRendering()
{
    Lock(true);
    if (m_sdk)
    {
        // A scale of zero switches off the SDK's visualisation as a whole.
        m_sdk->setParameter(NX_VISUALIZATION_SCALE, 0.0f);
        m_sdk->setParameter(NX_VISUALIZE_COLLISION_SHAPES, 0.0f);
    }
    Unlock();
    m_debugEnabled = false;
    // Pointers handed out by GetDebugLines die here; the zero capacity makes the next call
    // allocate afresh.
    m_debugPoints.reset();
    m_debugColours.reset();
    m_debugCapacity = 0;
}

void PhysicsManager::ShowDebugLineWarning(const char16_t* text, int32_t line)
{
    Console::IConsole& console = m_console ? *m_console : Console::GetConsole();
    console.PrintAtLine(YDBase::YDString(text), line, false, 10.0f);
}

// The arrays belong to the manager and are overwritten by the next call, or freed when it needs
// more room. With no scene or no memory just the count is written, so callers must look at it
// before touching the pointers.
void PhysicsManager::GetDebugLines(uint32_t sceneIndex, uint32_t& count, const Math::Vector4f*& points,
                                   const uint32_t*& colours)
{
    NxScene* scene = m_sdk ? m_sdk->getScene(sceneIndex) : nullptr;
    const NxDebugRenderable* renderable = scene ? scene->getDebugRenderable() : nullptr;
    if (!renderable)
    {
        count = 0;
        return;
    }
    const uint32_t lineCount = renderable->getNbLines();
    // Capacity is counted in lines, each with two points and one colour. The buffers grow but do
    // not shrink here, and they are sized for all lines before the range test drops some.
    if (lineCount > m_debugCapacity)
    {
        // The old buffers go first, so both sizes are never held together, and the capacity stays
        // zero if either allocation fails.
        m_debugPoints.reset();
        m_debugColours.reset();
        m_debugCapacity = 0;
        m_debugPoints.reset(new (std::nothrow) Math::Vector4f[size_t(lineCount) * 2]);
        m_debugColours.reset(new (std::nothrow) uint32_t[lineCount]);
        if (!m_debugPoints || !m_debugColours)
        {
            m_debugPoints.reset();
            m_debugColours.reset();
            count = 0;
            return;
        }
        m_debugCapacity = lineCount;
    }
    points = m_debugPoints.get();
    colours = m_debugColours.get();

    const NxDebugLine* lines = renderable->getLines();
    Math::Vector4f* outPoints = m_debugPoints.get();
    uint32_t* outColours = m_debugColours.get();
    uint32_t taken = 0;
    const float range = m_debugRange;
    const bool everyLine = range == -1.0f;
    const float cx = m_debugCentre.x;
    const float cy = m_debugCentre.y;
    for (uint32_t i = 0; i < lineCount; ++i)
    {
        const NxDebugLine& line = lines[i];
        // Only the line's first point is tested, in x and y. With centre (100, 200) and range 50,
        // a line starting at (149, 210) is kept and one at (150, 210) is dropped, since 50 is not
        // below 50. The negated form also drops a point whose coordinate is not a number.
        if (!everyLine && !(std::fabs(line.p0.x - cx) < range && std::fabs(line.p0.y - cy) < range))
            continue;
        // Kept lines are packed without gaps: the third one kept has its points at 4 and 5 and its
        // colour at 2.
        Math::Vector4f* at = outPoints + size_t(taken) * 2;
        at[0].x = line.p0.x;
        at[0].y = line.p0.y;
        at[0].z = line.p0.z;
        at[1].x = line.p1.x;
        at[1].y = line.p1.y;
        at[1].z = line.p1.z;
        outColours[taken++] = line.color;
    }
    count = taken;
    if (count > kDebugLineWarning)
    {
        ShowDebugLineWarning(u"Excessive amounts of physics trying to be rendered - game may become very slow.", 5);
        ShowDebugLineWarning(u"The external physics visualization tool may be required.", 6);
        // Reached only above the warning count. The arrays still hold the lines past the limit;
        // the caller is just told of fewer.
        if (count > kDebugLineLimit)
        {
            ShowDebugLineWarning(u"Some physics geometry is skipped.", 7);
            count = kDebugLineLimit;
        }
    }
}

uint32_t PhysicsManager::GetSceneCount() const
{
    return m_sdk ? m_sdk->getNbScenes() : 0;
}

// Searches the SDK's scene list for the index GetDebugLines expects; kNoScene stands for a null or
// unlisted scene.
uint32_t PhysicsManager::GetSceneIndex(const NxScene* scene) const
{
    if (!m_sdk || !scene)
        return kNoScene;
    const uint32_t scenes = m_sdk->getNbScenes();
    for (uint32_t i = 0; i < scenes; ++i)
        if (m_sdk->getScene(i) == scene)
            return i;
    return kNoScene;
}

void PhysicsManager::ConnectRemoteDebugger()
{
    // Recorded by the SDK layer only: a live connection to a developer's machine is never made
    // on start-up.
    if (m_foundation)
        m_foundation->getRemoteDebugger()->connect(kRemoteDebuggerHost, kRemoteDebuggerPort, 0xFFFFFFFFu);
}

PhysicsManager& GetPhysicsManager()
{
    // Made on the first call, which the language keeps to one thread; the SDK itself still waits
    // for Initialize.
    static PhysicsManager manager;
    return manager;
}

const YDBase::SphereDirections& GetRandomDirectionTable()
{
    static const YDBase::SphereDirections table = [] {
        YDBase::SphereDirections directions;
        directions.Build(2);
        return directions;
    }();
    return table;
}
}
