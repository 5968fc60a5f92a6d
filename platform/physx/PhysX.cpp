/*
 * Implements the physics SDK's entry points over one process-wide state: a single live SDK at a
 * time, the scenes and meshes it owns, mesh cooking, and hooks for tests. Cooking checks a mesh
 * descriptor and writes a tagged record to a stream, and the create-mesh calls read that same
 * record back, so writer and reader must change together. Scenes keep their timing, filtering and
 * materials here and hand the stepping and the reports to PhysxDynamics, with simulate and
 * fetchResults called in turn. SDK objects live in blocks of the caller's allocator, which are
 * counted, and refusals are reported to the caller's output stream. Nothing here takes a lock, so
 * calls must not overlap.
 */
#include "platform/physx/PhysX.h"

#include "platform/physx/PhysxDynamics.h"
#include "platform/physx/PhysxTestAccess.h"
#include "platform/win32/FailureSwitch.h"
#include "platform/win32/Trace.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace
{
// --- Layer state -----------------------------------------------------------------------------

struct PhysxLayerState
{
    // The three SDK fields are set together when an SDK is created and cleared together on its
    // release. Cooking has its own allocator and output because it can be open without an SDK.
    NxUserAllocator* sdkAllocator = nullptr;
    NxUserOutputStream* sdkOutput = nullptr;
    NxPhysicsSDK* sdk = nullptr;
    NxUserAllocator* cookAllocator = nullptr;
    NxUserOutputStream* cookOutput = nullptr;
    bool cookingOpen = false;
    // Blocks handed out and not yet freed, for SDK objects and arrays alike; standard containers
    // such as the journal are not in this count.
    long liveBlocks = 0;
    std::vector<std::string> journal;
    // Creations left until one is refused; 0 means none will be.
    int failCountdown = 0;
    std::vector<std::string> failKinds;
    PhysxTestAccess::DebuggerRequest debugger;
};

// A function-local static is built on first use, so the state is ready even for a call made while
// other statics are still being initialised.
PhysxLayerState& PhysxState()
{
    static PhysxLayerState state;
    return state;
}

// The journal keeps the latest calls only: every create and release of a running game's physics
// objects lands in it, and a journal without end would grow with the session.
constexpr size_t kJournalLines = 65536;

// Built by appending: g++ 12 warns falsely on `std::string + literal` of short texts.
void PhysxJournal(std::string_view head, std::string_view tail = {})
{
    // At 65536 lines the oldest 16384 go in one erase, leaving 49152. Dropping a quarter at a time
    // means the remaining lines are moved once per 16384 calls, not at each call.
    std::vector<std::string>& journal = PhysxState().journal;
    if (journal.size() >= kJournalLines)
        journal.erase(journal.begin(), journal.begin() + kJournalLines / 4);
    std::string line;
    line.reserve(head.size() + tail.size());
    line.append(head).append(tail);
    journal.push_back(std::move(line));
}

// Six significant digits with no trailing zeros: 0.025 gives "0.025", 60 gives "60" and 1234567
// gives "1.23457e+06". Journal lines that tests compare depend on this form.
std::string PhysxNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A null output drops the message, which is the normal case for SDK errors while no SDK runs and
// for cooking errors while cooking is closed.
void PhysxReport(NxUserOutputStream* output, NxErrorCode code, const char* message)
{
    if (output)
        output->reportError(code, message, "PhysX.cpp", 0);
}

// A creation that a test asked to fail.
bool PhysxCreationRefused(const char* kind)
{
    // Call this once per creation, since each call uses up one step of the countdown. A kind on
    // the list is refused before the countdown is touched, so that creation is not counted.
    PhysxLayerState& state = PhysxState();
    for (const std::string& failing : state.failKinds)
        if (failing == kind)
            return true;
    // With a countdown of 2 the first call takes it to 1 and passes, the second takes it to 0 and
    // is refused, and later calls pass because the countdown rests at 0.
    if (state.failCountdown > 0 && --state.failCountdown == 0)
        return true;
    return false;
}

// Returns null for a missing allocator or a size of zero as well as for an exhausted allocator, so
// callers test only the result. Only blocks really obtained are counted.
void* PhysxAllocate(NxUserAllocator* allocator, size_t size)
{
    if (!allocator || size == 0)
        return nullptr;
    void* block = allocator->malloc(size, 0);
    if (block)
        ++PhysxState().liveBlocks;
    return block;
}

// The allocator must be the one the block came from; nothing in the block records it. Null blocks
// are skipped without touching the count, which lets cleanup paths pass whatever they have.
void PhysxRelease(NxUserAllocator* allocator, void* block)
{
    if (!allocator || !block)
        return;
    allocator->free(block);
    --PhysxState().liveBlocks;
}

// The first argument supplies the block and the rest go to the constructor. That is why calls for
// types holding arrays pass the allocator twice: once for the object's own block, once for its
// arrays to use.
template <class T, class... Args>
T* PhysxNew(NxUserAllocator* allocator, Args&&... args)
{
    void* block = PhysxAllocate(allocator, sizeof(T));
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

// Counterpart of PhysxNew. T has to be the concrete type that was created, not its Nx base: the
// destructor is called by that type, and the pointer itself is what goes back to the allocator.
template <class T>
void PhysxDelete(NxUserAllocator* allocator, T* object)
{
    if (!object)
        return;
    object->~T();
    PhysxRelease(allocator, object);
}

// A growable array of plain values in blocks of the layer's allocator.
template <class T>
struct PhysxArray
{
    // Elements are moved with memcpy and dropped without a destructor call, so only plain values
    // are allowed. An array of pointers therefore does not own what they point to; its holder must
    // delete those objects first.
    static_assert(std::is_trivially_copyable_v<T>);
    NxUserAllocator* allocator = nullptr;
    T* items = nullptr;
    NxU32 count = 0;
    NxU32 capacity = 0;

    explicit PhysxArray(NxUserAllocator* owner) : allocator(owner) {}
    PhysxArray(const PhysxArray&) = delete;
    PhysxArray& operator=(const PhysxArray&) = delete;
    ~PhysxArray() { PhysxRelease(allocator, items); }

    // Makes room without changing the count. When the new block cannot be had, the old one and its
    // contents stay as they were, so a caller can fail without losing data.
    bool Reserve(NxU32 wanted)
    {
        if (wanted <= capacity)
            return true;
        T* grown = static_cast<T*>(PhysxAllocate(allocator, size_t(wanted) * sizeof(T)));
        if (!grown)
            return false;
        // Copies the elements in use, not the whole capacity, and must come before the old block
        // is released.
        if (count)
            std::memcpy(grown, items, size_t(count) * sizeof(T));
        PhysxRelease(allocator, items);
        items = grown;
        capacity = wanted;
        return true;
    }
    // Grows at least twofold, so arrays filled chunk by chunk copy each byte a few times only.
    bool Resize(NxU32 n)
    {
        // Filling 10000 items in chunks of 4096 asks for 4096, 8192 and 10000, and the capacity
        // goes 4096, 8192, 16384. New elements are left uninitialised, so the caller has to write
        // them before reading.
        if (n > capacity && !Reserve(n > capacity * 2 ? n : capacity * 2))
            return false;
        count = n;
        return true;
    }
    bool Append(const T& value)
    {
        // Capacity starts at 8 and doubles from there: 8, 16, 32. On failure nothing is added and
        // the count is unchanged.
        if (count == capacity && !Reserve(capacity < 8 ? 8 : capacity * 2))
            return false;
        items[count++] = value;
        return true;
    }
    // Keeps the order of the rest by moving each later element down one place. The index must be
    // below the count, since the count is lowered without a check.
    void Erase(NxU32 index)
    {
        for (NxU32 i = index + 1; i < count; ++i)
            items[i - 1] = items[i];
        --count;
    }
    // Keeps the block, so an array refilled again and again, such as a scene's debug lines, stops
    // allocating once it has reached its largest size.
    void Clear() { count = 0; }
};

// --- Meshes --------------------------------------------------------------------------------

enum class PhysxMeshKind : NxU32
{
    // These values index kPhysxTags, so the order here and the order of the tags must stay the
    // same.
    Convex,
    Triangle,
    Cloth
};

// Four bytes of each tag are written and compared; the fifth is the string terminator and never
// reaches the stream.
constexpr char kPhysxTags[3][5] = {"YCVX", "YTRI", "YCLO"};
// Raise this when the record layout changes: the reader refuses any other version rather than
// misreading the fields that follow.
constexpr NxU32 kPhysxCookedVersion = 1;

// The content shared by the three mesh kinds. Height-field values are filled for triangle meshes
// and masses, vertex flags and welding distance for cloth; for the other kinds they keep their
// defaults or stay empty.
struct PhysxMeshData
{
    explicit PhysxMeshData(NxUserAllocator* allocator)
        : vertices(allocator), triangles(allocator), masses(allocator), vertexFlags(allocator)
    {
    }
    NxU32 flags = 0;
    NxU32 heightFieldAxis = NX_NOT_HEIGHTFIELD;
    float heightFieldExtent = 0;
    float weldingDistance = 0;
    PhysxArray<NxVec3> vertices;
    PhysxArray<NxU32> triangles;  // three per triangle
    PhysxArray<float> masses;
    PhysxArray<NxU32> vertexFlags;
    // Users of the mesh, such as scene shapes. While it is not zero, PhysxReleaseMesh refuses to
    // delete the mesh.
    NxU32 references = 0;

    // The descriptor points straight into the mesh's own arrays, so it is valid only while the
    // mesh lives. Indices are held as 32-bit values, so the 16-bit flag is cleared whatever the
    // record said; a reader trusting that flag would step through the indices wrongly.
    void FillDesc(NxSimpleTriangleMesh& desc) const
    {
        desc.numVertices = vertices.count;
        desc.numTriangles = triangles.count / 3;
        desc.pointStrideBytes = sizeof(NxVec3);
        desc.triangleStrideBytes = 3 * sizeof(NxU32);
        desc.points = vertices.items;
        desc.triangles = triangles.items;
        desc.flags = flags & ~NxU32(NX_MF_16_BIT_INDICES);
    }
};

struct PhysxConvexMeshImpl : NxConvexMesh
{
    explicit PhysxConvexMeshImpl(NxUserAllocator* allocator) : data(allocator) {}
    PhysxMeshData data;
};
struct PhysxTriangleMeshImpl : NxTriangleMesh
{
    explicit PhysxTriangleMeshImpl(NxUserAllocator* allocator) : data(allocator) {}
    PhysxMeshData data;
};
struct PhysxClothMeshImpl : NxClothMesh
{
    explicit PhysxClothMeshImpl(NxUserAllocator* allocator) : data(allocator) {}
    PhysxMeshData data;
};

// Reads one cooked record; false on a short stream, a foreign tag or version, counts beyond the
// limits or an index beyond the vertices.
bool PhysxReadCooked(const NxStream& stream, PhysxMeshKind kind, PhysxMeshData& mesh)
{
    // Fields come in the order the cooking functions write them: tag, version, two counts, the
    // extra fields of the kind, vertices, indices, then masses and vertex flags for cloth. A
    // triangle mesh of 4 vertices and 2 triangles takes 16 + 12 + 48 + 24 = 100 bytes. On failure
    // the mesh may be partly filled, and the caller discards it.
    char tag[4] = {};
    stream.readBuffer(tag, 4);
    if (stream.hasFailed() || std::memcmp(tag, kPhysxTags[NxU32(kind)], 4) != 0)
        return false;
    if (stream.readDword() != kPhysxCookedVersion)
        return false;
    const NxU32 vertexCount = stream.readDword();
    const NxU32 triangleCount = stream.readDword();
    // The limits are tested before the counts are used, so they also bound the triangleCount * 3
    // formed further down.
    if (stream.hasFailed() || vertexCount == 0 || vertexCount > kMaxCookedVertices || triangleCount == 0 ||
        triangleCount > kMaxCookedTriangles)
        return false;
    if (kind == PhysxMeshKind::Triangle)
    {
        mesh.flags = stream.readDword();
        mesh.heightFieldAxis = stream.readDword();
        mesh.heightFieldExtent = stream.readFloat();
    }
    else if (kind == PhysxMeshKind::Cloth)
    {
        mesh.flags = stream.readDword();
        mesh.weldingDistance = stream.readFloat();
    }
    if (stream.hasFailed())
        return false;

    // Chunked reads stop at the first short one, so a forged count costs no more than the bytes
    // that are really there (plus one chunk).
    constexpr NxU32 kChunk = 4096;
    // Shared by all four arrays. 10000 items are read as 4096, 4096 and 1808. Cooking writes
    // single dwords and floats but this reads them back as raw blocks, so a stream has to store
    // each as its plain four bytes in memory order.
    auto readArray = [&stream](auto& array, NxU32 n) {
        using Item = std::remove_reference_t<decltype(*array.items)>;
        for (NxU32 done = 0; done < n;)
        {
            const NxU32 step = n - done < kChunk ? n - done : kChunk;
            if (!array.Resize(done + step))
                return false;
            stream.readBuffer(array.items + done, NxU32(step * sizeof(Item)));
            if (stream.hasFailed())
                return false;
            done += step;
        }
        return true;
    };
    if (!readArray(mesh.vertices, vertexCount) || !readArray(mesh.triangles, triangleCount * 3))
        return false;
    // Later code, such as the debug lines, indexes the vertices without a check of its own, so
    // this test is what keeps those reads inside the array.
    for (NxU32 i = 0; i < mesh.triangles.count; ++i)
        if (mesh.triangles.items[i] >= vertexCount)
            return false;
    if (kind == PhysxMeshKind::Cloth &&
        (!readArray(mesh.masses, vertexCount) || !readArray(mesh.vertexFlags, vertexCount)))
        return false;
    return true;
}

// --- Scenes and the SDK ------------------------------------------------------------------------

struct PhysxShape
{
    PhysxMeshData* mesh = nullptr;
    NxVec3 offset;
};

struct PhysxMaterialImpl : NxMaterial
{
    NxMaterialDesc desc;
    NxMaterialIndex index = 0;
};

// Each group has one row of a 32-bit word in the collision table, so there can be no more than 32
// groups without widening that word.
constexpr NxU32 kPhysxGroups = NX_NUM_COLLISION_GROUPS;
constexpr NxU32 kPhysxMaxMaterials = 65536;

struct PhysxSceneImpl : NxScene
{
    // Every pair of groups collides until told otherwise. The default material and the dynamics
    // are not made here, since both can fail; createScene adds them before the scene is handed
    // out.
    explicit PhysxSceneImpl(NxUserAllocator* allocator)
        : injected(allocator), shapes(allocator), lines(allocator), materials(allocator)
    {
        for (NxU32& row : collides)
            row = 0xFFFFFFFFu;
    }
    ~PhysxSceneImpl()
    {
        // The dynamics go first, while the scene's materials and meshes still exist. The reference
        // counts are then lowered inside the meshes themselves, so every mesh used here must still
        // be alive at this point.
        PhysxDestroyDynamics(dynamics);
        for (NxU32 i = 0; i < shapes.count; ++i)
            --shapes.items[i].mesh->references;
        // Slots emptied by releaseMaterial are null, which PhysxDelete skips. The array's own
        // destructor frees only the slots.
        for (NxU32 i = 0; i < materials.count; ++i)
            PhysxDelete(materials.allocator, materials.items[i]);
    }
    // Lines given by a test, kept apart from the shape lines because those are rebuilt on every
    // getDebugRenderable call.
    PhysxArray<NxDebugLine> injected;
    PhysxArray<PhysxShape> shapes;
    PhysxArray<NxDebugLine> lines;
    // Handed out by address; it describes either array of lines and is overwritten by the next
    // getDebugRenderable call.
    NxDebugRenderable renderable;

    // Kept in step by setGravity and setTiming, so saveToDesc returns the current values of those
    // and not only the ones given at creation.
    NxSceneDesc desc;
    // Timing: the fixed step, its sub-step limit and the time not yet stepped.
    NxReal step = 1.0f / 60.0f;
    NxU32 maxIter = 8;
    NxTimeStepMethod method = NX_TIMESTEP_FIXED;
    // Stays from 0 up to, but not including, one full step between calls.
    NxReal accumulator = 0;
    NxU32 lastSubSteps = 0;
    // True from a simulate call until fetchResults takes its results.
    bool pending = false;
    NxU32 simulateCalls = 0;
    double simulatedTime = 0;

    // Bit j of row i: groups i and j collide.
    NxU32 collides[kPhysxGroups];
    // Kept symmetric: setActorGroupPairFlags writes both orders, so a reader may look up a pair
    // either way round.
    NxU32 pairFlags[kPhysxGroups][kPhysxGroups] = {};

    NxFilterOp filterOps[3] = {NX_FILTEROP_AND, NX_FILTEROP_AND, NX_FILTEROP_AND};
    bool filterBool = false;
    NxGroupsMask filterConstants[2];
    // Counts nested locks; releasing a scene while it is above zero is reported.
    int queryLocks = 0;

    // Slot i holds the material of index i, or null.
    PhysxArray<PhysxMaterialImpl*> materials;
    // Counts the materials in existence, the default one included, whereas materials.count counts
    // slots and so also the empty ones between them.
    NxU32 materialCount = 0;
    PhysxDynamics* dynamics = nullptr;
};

// Owner of every scene and mesh it lists. The arrays hold bare pointers, so NxPhysicsSDK::release
// deletes the objects before this one.
struct PhysxSdkImpl : NxPhysicsSDK
{
    explicit PhysxSdkImpl(NxUserAllocator* allocator)
        : scenes(allocator), convexMeshes(allocator), triangleMeshes(allocator), clothMeshes(allocator)
    {
        foundation.allocator = allocator;
    }
    NxFoundationSDK foundation;
    float skinWidth = 0.025f;
    float visualizationScale = 0;
    float visualizeShapes = 0;
    float visualizeClothSleep = 0;
    PhysxArray<PhysxSceneImpl*> scenes;
    PhysxArray<PhysxConvexMeshImpl*> convexMeshes;
    PhysxArray<PhysxTriangleMeshImpl*> triangleMeshes;
    PhysxArray<PhysxClothMeshImpl*> clothMeshes;
};

// The cast holds because NxCreatePhysicsSDK makes no other type behind an NxPhysicsSDK pointer;
// the scene, material and mesh casts below rest on the same rule.
PhysxSdkImpl& PhysxSdk(NxPhysicsSDK* sdk)
{
    return *static_cast<PhysxSdkImpl*>(sdk);
}

// The single place that ties a parameter to its field. Setter and getter both go through it, so a
// new parameter needs one case here; null means the parameter is not kept.
float* PhysxParameterSlot(PhysxSdkImpl& sdk, NxParameter parameter)
{
    switch (parameter)
    {
    case NX_SKIN_WIDTH: return &sdk.skinWidth;
    case NX_VISUALIZATION_SCALE: return &sdk.visualizationScale;
    case NX_VISUALIZE_COLLISION_SHAPES: return &sdk.visualizeShapes;
    case NX_VISUALIZE_CLOTH_SLEEP: return &sdk.visualizeClothSleep;
    }
    return nullptr;
}

// Shared by the three create calls: allocate, read the record, then list the mesh. Listing comes
// last so the SDK never owns a half-read mesh, and each failure after the allocation deletes it
// again. The journal line is written first, so refused creations show up there too.
template <class Impl, class Mesh>
Mesh* PhysxCreateMesh(const char* kind, const NxStream& stream, PhysxMeshKind meshKind, PhysxArray<Impl*>& list)
{
    PhysxLayerState& state = PhysxState();
    PhysxJournal("create ", kind);
    if (PhysxCreationRefused(kind))
    {
        PhysxReport(state.sdkOutput, NXE_OUT_OF_MEMORY, "mesh creation failed");
        return nullptr;
    }
    Impl* mesh = PhysxNew<Impl>(state.sdkAllocator, state.sdkAllocator);
    if (!mesh)
    {
        PhysxReport(state.sdkOutput, NXE_OUT_OF_MEMORY, "mesh creation failed");
        return nullptr;
    }
    if (!PhysxReadCooked(stream, meshKind, mesh->data))
    {
        PhysxDelete(state.sdkAllocator, mesh);
        PhysxReport(state.sdkOutput, NXE_INVALID_PARAMETER, "cooked mesh data is truncated or not ours");
        return nullptr;
    }
    if (!list.Append(mesh))
    {
        PhysxDelete(state.sdkAllocator, mesh);
        PhysxReport(state.sdkOutput, NXE_OUT_OF_MEMORY, "mesh creation failed");
        return nullptr;
    }
    return mesh;
}

// Looks the pointer up in the list before reading through it, so a mesh already released or made
// elsewhere is reported without being touched. A mesh still in use stays listed and alive, and the
// caller has to release it again later.
template <class Impl>
void PhysxReleaseMesh(const char* kind, Impl* mesh, PhysxArray<Impl*>& list)
{
    PhysxLayerState& state = PhysxState();
    PhysxJournal("release ", kind);
    for (NxU32 i = 0; i < list.count; ++i)
    {
        if (list.items[i] != mesh)
            continue;
        if (mesh->data.references != 0)
        {
            PhysxReport(state.sdkOutput, NXE_INVALID_OPERATION, "the mesh is still in use");
            return;
        }
        list.Erase(i);
        PhysxDelete(state.sdkAllocator, mesh);
        return;
    }
    PhysxReport(state.sdkOutput, NXE_INVALID_PARAMETER, "the mesh is not one of this SDK's");
}

void PhysxAppendLine(PhysxArray<NxDebugLine>& lines, const NxVec3& a, const NxVec3& b, NxU32 colour)
{
    NxDebugLine line;
    line.p0 = a;
    line.p1 = b;
    line.color = colour;
    lines.Append(line);
}

NxVec3 PhysxOffset(const NxVec3& v, const NxVec3& by)
{
    return NxVec3{v.x + by.x, v.y + by.y, v.z + by.z};
}

// --- Cooking -----------------------------------------------------------------------------------

// Reads vertex i of a descriptor.
NxVec3 PhysxPoint(const NxSimpleTriangleMesh& desc, NxU32 i)
{
    NxVec3 p;
    std::memcpy(&p, static_cast<const NxU8*>(desc.points) + size_t(i) * desc.pointStrideBytes, sizeof p);
    return p;
}

// Returns 32 bits whatever the source width, so checking and storing need not know which one the
// descriptor uses. In 16-bit form with a stride of 6, corner 2 of triangle 1 is at byte 6 + 4 =
// 10.
NxU32 PhysxIndex(const NxSimpleTriangleMesh& desc, NxU32 triangle, NxU32 corner)
{
    const NxU8* at = static_cast<const NxU8*>(desc.triangles) + size_t(triangle) * desc.triangleStrideBytes;
    if (desc.flags & NX_MF_16_BIT_INDICES)
    {
        NxU16 index;
        std::memcpy(&index, at + corner * 2, 2);
        return index;
    }
    NxU32 index;
    std::memcpy(&index, at + corner * 4, 4);
    return index;
}

void PhysxTrace(std::string_view head, std::string_view tail)
{
    std::string details;
    details.append(head).append(tail);
    Win32::TraceEvent("physx", details);
}

// Always returns false, so a check can refuse, trace and report in one return statement.
bool PhysxCookRefused(const char* why)
{
    PhysxTrace("descriptor refused: ", why);
    PhysxReport(PhysxState().cookOutput, NXE_INVALID_PARAMETER, why);
    return false;
}

// Checks the parts every mesh descriptor shares; with `needTriangles` false a mesh of points alone
// passes.
bool PhysxCheckMeshDesc(const NxSimpleTriangleMesh& desc, bool needTriangles)
{
    // This comes first, so cooking calls outside NxInitCooking and NxCloseCooking fail whatever
    // the descriptor holds. Each later test guards the reads after it: counts and pointers, then
    // strides, then the values themselves.
    if (!PhysxState().cookingOpen)
    {
        PhysxReport(PhysxState().cookOutput, NXE_INVALID_OPERATION, "cooking is not initialised");
        return false;
    }
    if (desc.numVertices == 0 || desc.numVertices > kMaxCookedVertices || !desc.points)
        return PhysxCookRefused("vertex count or vertex data");
    if (desc.pointStrideBytes < sizeof(NxVec3))
        return PhysxCookRefused("vertex stride");
    for (NxU32 i = 0; i < desc.numVertices; ++i)
    {
        // One NaN or infinite coordinate would spread through the hull and volume sums, so it is
        // refused at the door for every kind of mesh.
        const NxVec3 p = PhysxPoint(desc, i);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return PhysxCookRefused("vertex not finite");
    }
    // Only a convex descriptor may come without triangles. If it does bring some, they are still
    // checked below, although the hull is built from the points alone.
    if (!needTriangles && desc.numTriangles == 0)
        return true;
    const NxU32 indexBytes = (desc.flags & NX_MF_16_BIT_INDICES) ? 2 : 4;
    if (desc.numTriangles == 0 || desc.numTriangles > kMaxCookedTriangles || !desc.triangles)
        return PhysxCookRefused("triangle count or index data");
    // Three indices have to fit in one stride: at least 6 bytes for 16-bit indices and 12 for
    // 32-bit ones.
    if (desc.triangleStrideBytes < 3 * indexBytes)
        return PhysxCookRefused("triangle stride");
    for (NxU32 t = 0; t < desc.numTriangles; ++t)
        for (NxU32 c = 0; c < 3; ++c)
            if (PhysxIndex(desc, t, c) >= desc.numVertices)
                return PhysxCookRefused("index beyond the vertex count");
    return true;
}

// The part common to all kinds, 16 bytes that PhysxReadCooked expects first and in this order.
void PhysxStoreHeader(NxStream& stream, PhysxMeshKind kind, NxU32 vertices, NxU32 triangles)
{
    stream.storeBuffer(kPhysxTags[NxU32(kind)], 4);
    stream.storeDword(kPhysxCookedVersion);
    stream.storeDword(vertices);
    stream.storeDword(triangles);
}

void PhysxStoreVertex(NxStream& stream, const NxVec3& p)
{
    stream.storeFloat(p.x);
    stream.storeFloat(p.y);
    stream.storeFloat(p.z);
}

void PhysxStoreTriangles(NxStream& stream, const NxSimpleTriangleMesh& desc)
{
    for (NxU32 t = 0; t < desc.numTriangles; ++t)
        for (NxU32 c = 0; c < 3; ++c)
            stream.storeDword(PhysxIndex(desc, t, c));
}

// The store calls are not tested one by one; the stream's failure flag is looked at once, at the
// end. A false result can therefore leave part of a record in the stream, which the caller should
// discard.
bool PhysxCookWritten(const NxStream& stream)
{
    if (!stream.hasFailed())
        return true;
    PhysxReport(PhysxState().cookOutput, NXE_OUT_OF_MEMORY, "the output stream could not store the mesh");
    return false;
}
}

// --- The remote debugger ---------------------------------------------------------------------

void NxRemoteDebugger::connect(const char* host, NxU32 port, NxU32 eventMask)
{
    // Only records the request for tests to read back; no connection is opened. A null host is
    // kept as an empty text, since a std::string cannot be built from null.
    PhysxLayerState& state = PhysxState();
    state.debugger.host = host ? host : "";
    state.debugger.port = port;
    state.debugger.eventMask = eventMask;
    ++state.debugger.connects;
    std::string details = state.debugger.host;
    details.append(" ").append(std::to_string(port)).append(" ").append(std::to_string(eventMask));
    PhysxJournal("remoteDebugger.connect ", details);
}

// --- Loader and SDK ----------------------------------------------------------------------------

NxPhysicsSDK* NxCreatePhysicsSDK(NxU32 sdkVersion, NxUserAllocator* allocator, NxUserOutputStream* outputStream,
                                 const NxPhysicsSDKDesc& desc, NxSDKCreateError* errorCode)
{
    PhysxLayerState& state = PhysxState();
    PhysxJournal("NxCreatePhysicsSDK");
    // Every refusal goes through here, so the error code, which the caller may leave null, and the
    // trace line agree.
    auto refuse = [&](NxSDKCreateError code, const char* why) -> NxPhysicsSDK* {
        if (errorCode)
            *errorCode = code;
        PhysxTrace("SDK refused: ", why);
        return nullptr;
    };
    // The order of the tests decides which code a caller gets when several apply. The refusal
    // asked for by a test comes last, so calls that fail for another reason do not use up its
    // countdown.
    if (sdkVersion != NX_PHYSICS_SDK_VERSION)
        return refuse(NXCE_WRONG_VERSION, "wrong version");
    if (Win32::IsServiceFailing("physics"))
        return refuse(NXCE_PHYSX_NOT_FOUND, "physics runtime not found");
    if (!allocator || !outputStream || !desc.isValid())
        return refuse(NXCE_DESCRIPTOR_INVALID, "descriptor invalid");
    if (state.sdk)
        return refuse(NXCE_IN_USE_ERROR, "an SDK is already running");
    if (PhysxCreationRefused("sdk"))
        return refuse(NXCE_RESET_ERROR, "creation failed");
    PhysxSdkImpl* sdk = PhysxNew<PhysxSdkImpl>(allocator, allocator);
    if (!sdk)
        return refuse(NXCE_RESET_ERROR, "out of memory");
    // The layer state changes only once the object exists, so a failed creation leaves no
    // allocator or output stream behind.
    state.sdk = sdk;
    state.sdkAllocator = allocator;
    state.sdkOutput = outputStream;
    if (errorCode)
        *errorCode = NXCE_NO_ERROR;
    Win32::TraceEvent("physx", "SDK started");
    return sdk;
}

NxFoundationSDK* NxGetFoundationSDK()
{
    PhysxLayerState& state = PhysxState();
    return state.sdk ? &PhysxSdk(state.sdk).foundation : nullptr;
}

void NxPhysicsSDK::release()
{
    PhysxLayerState& state = PhysxState();
    PhysxJournal("release SDK");
    PhysxSdkImpl& sdk = PhysxSdk(this);
    // Taken into a local because it is needed up to the deletion of the SDK object itself, after
    // which the state's pointers are cleared.
    NxUserAllocator* allocator = state.sdkAllocator;
    // Scenes must go before meshes, because a scene's destructor lowers the reference counts
    // stored in the meshes it used. Meshes are then deleted whatever their count, since nothing is
    // left to use them.
    for (NxU32 i = 0; i < sdk.scenes.count; ++i)
        PhysxDelete(allocator, sdk.scenes.items[i]);
    for (NxU32 i = 0; i < sdk.convexMeshes.count; ++i)
        PhysxDelete(allocator, sdk.convexMeshes.items[i]);
    for (NxU32 i = 0; i < sdk.triangleMeshes.count; ++i)
        PhysxDelete(allocator, sdk.triangleMeshes.items[i]);
    for (NxU32 i = 0; i < sdk.clothMeshes.count; ++i)
        PhysxDelete(allocator, sdk.clothMeshes.items[i]);
    PhysxDelete(allocator, &sdk);
    state.sdk = nullptr;
    state.sdkAllocator = nullptr;
    state.sdkOutput = nullptr;
    Win32::TraceEvent("physx", "SDK stopped");
}

// The journal line is the parameter's number and the value, and it is written even when the
// parameter turns out to be unknown.
bool NxPhysicsSDK::setParameter(NxParameter parameter, NxReal value)
{
    std::string details = std::to_string(NxU32(parameter));
    details.append(" ").append(PhysxNumber(value));
    PhysxJournal("setParameter ", details);
    float* slot = PhysxParameterSlot(PhysxSdk(this), parameter);
    if (!slot)
    {
        PhysxReport(PhysxState().sdkOutput, NXE_INVALID_PARAMETER, "unknown parameter");
        return false;
    }
    *slot = value;
    return true;
}

NxReal NxPhysicsSDK::getParameter(NxParameter parameter) const
{
    float* slot = PhysxParameterSlot(PhysxSdk(const_cast<NxPhysicsSDK*>(this)), parameter);
    return slot ? *slot : 0.0f;
}

NxU32 NxPhysicsSDK::getNbScenes() const
{
    return PhysxSdk(const_cast<NxPhysicsSDK*>(this)).scenes.count;
}

NxScene* NxPhysicsSDK::getScene(NxU32 index)
{
    PhysxSdkImpl& sdk = PhysxSdk(this);
    return index < sdk.scenes.count ? sdk.scenes.items[index] : nullptr;
}

NxScene* NxPhysicsSDK::createScene()
{
    return createScene(NxSceneDesc());
}

NxScene* NxPhysicsSDK::createScene(const NxSceneDesc& desc)
{
    PhysxLayerState& state = PhysxState();
    PhysxJournal("createScene");
    if (!desc.isValid())
    {
        PhysxTrace("scene refused: ", "descriptor not valid");
        PhysxReport(state.sdkOutput, NXE_INVALID_PARAMETER, "scene descriptor not valid");
        return nullptr;
    }
    // Each step runs only if the one before it succeeded, and a single test below sorts out the
    // result. Both arguments are the same allocator: one for the scene's block, one for its
    // arrays.
    PhysxSceneImpl* scene = PhysxCreationRefused("scene") ? nullptr : PhysxNew<PhysxSceneImpl>(state.sdkAllocator, state.sdkAllocator);
    PhysxMaterialImpl* fallback = scene ? PhysxNew<PhysxMaterialImpl>(state.sdkAllocator) : nullptr;
    // The default material takes slot 0 of the new, empty array. Until that succeeds the scene
    // does not own it, so it is deleted here; afterwards the scene's destructor takes care of it.
    if (fallback && !scene->materials.Append(fallback))
    {
        PhysxDelete(state.sdkAllocator, fallback);
        fallback = nullptr;
    }
    // The dynamics are made after the default material, because PhysxMaterialOf falls back to slot
    // 0 and needs it to be filled.
    if (scene && fallback)
        scene->dynamics = PhysxCreateDynamics(*scene, desc.gravity);
    // Joining the SDK's list is the last condition, so a scene that fails earlier is never listed
    // and can simply be deleted.
    if (!scene || !fallback || !scene->dynamics || !PhysxSdk(this).scenes.Append(scene))
    {
        PhysxDelete(state.sdkAllocator, scene);
        PhysxReport(state.sdkOutput, NXE_OUT_OF_MEMORY, "scene creation failed");
        return nullptr;
    }
    scene->materialCount = 1;
    scene->desc = desc;
    scene->userData = desc.userData;
    // The descriptor alone does not change how the scene steps; this call copies its timing into
    // the fields that simulate reads.
    scene->setTiming(desc.maxTimestep, desc.maxIter, static_cast<NxTimeStepMethod>(desc.timeStepMethod));
    PhysxTrace("scene created", {});
    return scene;
}

void NxPhysicsSDK::releaseScene(NxScene& scene)
{
    PhysxJournal("releaseScene");
    PhysxArray<PhysxSceneImpl*>& scenes = PhysxSdk(this).scenes;
    // Matching by address first means a scene that is not listed is reported and not touched. The
    // entry leaves the list before the deletion, so the SDK never lists a dead scene.
    for (NxU32 i = 0; i < scenes.count; ++i)
        if (scenes.items[i] == &scene)
        {
            scenes.Erase(i);
            auto& impl = static_cast<PhysxSceneImpl&>(scene);
            std::string calls = PhysxNumber(impl.simulateCalls);
            calls.append(" simulate calls");
            PhysxTrace("scene released after ", calls);
            // A lock still held is reported but does not stop the release.
            if (impl.queryLocks != 0)
                PhysxReport(PhysxState().sdkOutput, NXE_INVALID_OPERATION, "scene released with its queries locked");
            PhysxDelete(PhysxState().sdkAllocator, &impl);
            return;
        }
    PhysxReport(PhysxState().sdkOutput, NXE_INVALID_PARAMETER, "the scene is not one of this SDK's");
}

NxConvexMesh* NxPhysicsSDK::createConvexMesh(const NxStream& stream)
{
    return PhysxCreateMesh<PhysxConvexMeshImpl, NxConvexMesh>("convexMesh", stream, PhysxMeshKind::Convex,
                                                              PhysxSdk(this).convexMeshes);
}

NxTriangleMesh* NxPhysicsSDK::createTriangleMesh(const NxStream& stream)
{
    return PhysxCreateMesh<PhysxTriangleMeshImpl, NxTriangleMesh>("triangleMesh", stream, PhysxMeshKind::Triangle,
                                                                  PhysxSdk(this).triangleMeshes);
}

NxClothMesh* NxPhysicsSDK::createClothMesh(NxStream& stream)
{
    return PhysxCreateMesh<PhysxClothMeshImpl, NxClothMesh>("clothMesh", stream, PhysxMeshKind::Cloth,
                                                            PhysxSdk(this).clothMeshes);
}

void NxPhysicsSDK::releaseConvexMesh(NxConvexMesh& mesh)
{
    PhysxReleaseMesh("convexMesh", static_cast<PhysxConvexMeshImpl*>(&mesh), PhysxSdk(this).convexMeshes);
}

void NxPhysicsSDK::releaseTriangleMesh(NxTriangleMesh& mesh)
{
    PhysxReleaseMesh("triangleMesh", static_cast<PhysxTriangleMeshImpl*>(&mesh), PhysxSdk(this).triangleMeshes);
}

void NxPhysicsSDK::releaseClothMesh(NxClothMesh& mesh)
{
    PhysxReleaseMesh("clothMesh", static_cast<PhysxClothMeshImpl*>(&mesh), PhysxSdk(this).clothMeshes);
}

NxU32 NxPhysicsSDK::getNbConvexMeshes() const
{
    return PhysxSdk(const_cast<NxPhysicsSDK*>(this)).convexMeshes.count;
}

NxU32 NxPhysicsSDK::getNbTriangleMeshes() const
{
    return PhysxSdk(const_cast<NxPhysicsSDK*>(this)).triangleMeshes.count;
}

NxU32 NxPhysicsSDK::getNbClothMeshes() const
{
    return PhysxSdk(const_cast<NxPhysicsSDK*>(this)).clothMeshes.count;
}

NxFoundationSDK& NxPhysicsSDK::getFoundationSDK()
{
    return PhysxSdk(this).foundation;
}

NxPhysicsSDK& NxScene::getPhysicsSDK()
{
    // Needs a running SDK, which holds for any live scene, since the SDK deletes its scenes when
    // it is released.
    return *PhysxState().sdk;
}

const NxDebugRenderable* NxScene::getDebugRenderable()
{
    // Null when the scale or the shape switch is zero, so nothing is built while drawing is off.
    // Otherwise the result points into the scene and stays good until the next call here or a
    // change of the injected lines.
    NxPhysicsSDK* sdk = PhysxState().sdk;
    if (!sdk || sdk->getParameter(NX_VISUALIZATION_SCALE) == 0.0f ||
        sdk->getParameter(NX_VISUALIZE_COLLISION_SHAPES) == 0.0f)
        return nullptr;
    PhysxSceneImpl& scene = *static_cast<PhysxSceneImpl*>(this);
    scene.lines.Clear();
    // Shapes in the SDK's own shape colour; each triangle edge once per triangle.
    constexpr NxU32 kShapeColour = 0xFF00FF00u;
    for (NxU32 s = 0; s < scene.shapes.count; ++s)
    {
        const PhysxShape& shape = scene.shapes.items[s];
        const PhysxMeshData& mesh = *shape.mesh;
        // Corner c is joined to corner (c + 1) % 3, giving the edges 0-1, 1-2 and 2-0. A box of 12
        // triangles thus gives 36 lines, with each shared edge drawn twice.
        for (NxU32 t = 0; t + 2 < mesh.triangles.count; t += 3)
            for (NxU32 c = 0; c < 3; ++c)
            {
                const NxVec3& a = mesh.vertices.items[mesh.triangles.items[t + c]];
                const NxVec3& b = mesh.vertices.items[mesh.triangles.items[t + (c + 1) % 3]];
                PhysxAppendLine(scene.lines, PhysxOffset(a, shape.offset), PhysxOffset(b, shape.offset), kShapeColour);
            }
    }
    // With only one source of lines the renderable points at that array directly and nothing is
    // copied; the two are merged only when both have lines.
    if (scene.injected.count == 0)
    {
        scene.renderable.lines = scene.lines.items;
        scene.renderable.lineCount = scene.lines.count;
        return &scene.renderable;
    }
    if (scene.lines.count == 0)
    {
        scene.renderable.lines = scene.injected.items;
        scene.renderable.lineCount = scene.injected.count;
        return &scene.renderable;
    }
    // The old count is saved because Resize changes it, and the line pointer is set only
    // afterwards because Resize may move the block.
    const NxU32 shapeLines = scene.lines.count;
    if (!scene.lines.Resize(shapeLines + scene.injected.count))
        return nullptr;
    // Injected lines go in front. With 3 shape lines and 2 injected ones, the shape lines move
    // from places 0 to 2 to places 2 to 4, which overlap, hence memmove; the injected ones then
    // fill places 0 and 1.
    std::memmove(scene.lines.items + scene.injected.count, scene.lines.items, shapeLines * sizeof(NxDebugLine));
    std::memcpy(scene.lines.items, scene.injected.items, scene.injected.count * sizeof(NxDebugLine));
    scene.renderable.lines = scene.lines.items;
    scene.renderable.lineCount = scene.lines.count;
    return &scene.renderable;
}

// --- Scene timing, groups, filter and materials ---------------------------------------------

namespace
{
PhysxSceneImpl& PhysxSceneOf(NxScene* scene)
{
    return *static_cast<PhysxSceneImpl*>(scene);
}

const PhysxSceneImpl& PhysxSceneOf(const NxScene* scene)
{
    return *static_cast<const PhysxSceneImpl*>(scene);
}

// Setters call this before they index a table or shift by a group number, because a shift by 32 or
// more is undefined for a 32-bit word.
bool PhysxGroupsKnown(NxU16 group1, NxU16 group2)
{
    if (group1 < kPhysxGroups && group2 < kPhysxGroups)
        return true;
    PhysxReport(PhysxState().sdkOutput, NXE_INVALID_PARAMETER, "collision group beyond 31");
    return false;
}

NxU32 PhysxFilterWord(NxFilterOp op, NxU32 a, NxU32 b)
{
    switch (op)
    {
    case NX_FILTEROP_AND: return a & b;
    case NX_FILTEROP_OR: return a | b;
    case NX_FILTEROP_XOR: return a ^ b;
    case NX_FILTEROP_NAND: return ~(a & b);
    case NX_FILTEROP_NOR: return ~(a | b);
    case NX_FILTEROP_NXOR: return ~(a ^ b);
    case NX_FILTEROP_SWAP_AND: return b & a;
    }
    return 0;
}

// Applies the operation to each of the four words separately; no bit of one word affects another.
NxGroupsMask PhysxFilterMask(NxFilterOp op, const NxGroupsMask& a, const NxGroupsMask& b)
{
    return {PhysxFilterWord(op, a.bits0, b.bits0), PhysxFilterWord(op, a.bits1, b.bits1),
            PhysxFilterWord(op, a.bits2, b.bits2), PhysxFilterWord(op, a.bits3, b.bits3)};
}
}

bool NxScene::saveToDesc(NxSceneDesc& desc) const
{
    desc = PhysxSceneOf(this).desc;
    return true;
}

void NxScene::setGravity(const NxVec3& gravity)
{
    PhysxSceneOf(this).desc.gravity = gravity;
    // The dynamics hold a gravity of their own, so both copies are set; otherwise getGravity and
    // the simulation would disagree.
    PhysxSetDynamicsGravity(*PhysxSceneOf(this).dynamics, gravity);
}

void NxScene::getGravity(NxVec3& gravity) const
{
    gravity = PhysxSceneOf(this).desc.gravity;
}

void NxScene::setTiming(NxReal maxTimestep, NxU32 maxIter, NxTimeStepMethod method)
{
    PhysxSceneImpl& scene = PhysxSceneOf(this);
    // Written as a negation so that NaN fails too. A refused call changes nothing, and the earlier
    // timing stays in force.
    if (!(maxTimestep > 0) || maxIter == 0 || method > NX_TIMESTEP_VARIABLE)
    {
        PhysxReport(PhysxState().sdkOutput, NXE_INVALID_PARAMETER, "timing not valid");
        return;
    }
    scene.step = maxTimestep;
    scene.maxIter = maxIter;
    scene.method = method;
    scene.desc.maxTimestep = maxTimestep;
    scene.desc.maxIter = maxIter;
    scene.desc.timeStepMethod = method;
}

void NxScene::getTiming(NxReal& maxTimestep, NxU32& maxIter, NxTimeStepMethod& method, NxU32* numSubSteps) const
{
    const PhysxSceneImpl& scene = PhysxSceneOf(this);
    maxTimestep = scene.step;
    maxIter = scene.maxIter;
    method = scene.method;
    if (numSubSteps)
        *numSubSteps = scene.lastSubSteps;
}

void NxScene::simulate(NxReal elapsedTime)
{
    PhysxSceneImpl& scene = PhysxSceneOf(this);
    // One step at a time: results have to be fetched before the next call, and a refused call adds
    // neither time nor to the call count.
    if (scene.pending)
    {
        PhysxReport(PhysxState().sdkOutput, NXE_INVALID_OPERATION, "simulate while results are pending");
        return;
    }
    if (!(elapsedTime >= 0) || !std::isfinite(elapsedTime))
    {
        PhysxReport(PhysxState().sdkOutput, NXE_INVALID_OPERATION, "simulate with a time that is not a duration");
        return;
    }
    if (++scene.simulateCalls == 1)
        PhysxTrace("scene first simulated", {});
    scene.pending = true;
    NxU32 steps = 0;
    NxReal stepTime = scene.step;
    if (scene.method == NX_TIMESTEP_VARIABLE)
    {
        // Variable timing takes the whole elapsed time as one step and leaves the accumulator
        // alone; a time of zero takes no step but still leaves results to fetch.
        steps = elapsedTime > 0 ? 1 : 0;
        stepTime = elapsedTime;
    }
    else
    {
        // With a step of 0.25 and an elapsed time of 0.625, two steps run and 0.125 waits for the
        // next call. All whole steps are taken off the accumulator, so time beyond the sub-step
        // limit is dropped and not caught up: an elapsed time of 3 with a limit of 8 makes 12
        // whole steps, of which 8 run and 4 are lost.
        scene.accumulator += elapsedTime;
        const NxReal whole = std::floor(scene.accumulator / scene.step);
        scene.accumulator -= whole * scene.step;
        // Rounding can leave a hair below zero or a full step.
        if (scene.accumulator < 0 || scene.accumulator >= scene.step)
            scene.accumulator = 0;
        // The comparison is made in floating point before the cast, because converting a float too
        // large for the integer type is undefined.
        steps = whole >= NxReal(scene.maxIter) ? scene.maxIter : static_cast<NxU32>(whole);
    }
    scene.lastSubSteps = steps;
    // Adds the time really stepped, not the time asked for, and sums it in double so that small
    // steps still count in a long session.
    scene.simulatedTime += double(steps) * stepTime;
    PhysxStepDynamics(*scene.dynamics, stepTime, steps);
}

bool NxScene::flushStream()
{
    return true;
}

bool NxScene::checkResults(NxSimulationStatus status, bool) const
{
    // The stepping is already complete when simulate returns, so the blocking argument makes no
    // difference and is ignored.
    return (status & NX_RIGID_BODY_FINISHED) && PhysxSceneOf(this).pending;
}

bool NxScene::fetchResults(NxSimulationStatus status, bool)
{
    PhysxSceneImpl& scene = PhysxSceneOf(this);
    if (!(status & NX_RIGID_BODY_FINISHED) || !scene.pending)
        return false;
    // Cleared before the reports go out, so code run by a report already finds the scene free of
    // pending results. A second fetch without another simulate returns false and delivers nothing.
    scene.pending = false;
    if (scene.dynamics)
        PhysxDeliverReports(*scene.dynamics);
    return true;
}

NxU32 NxScene::getSimulationCount() const
{
    return PhysxSceneOf(this).simulateCalls;
}

NxReal NxScene::getSimulatedTime() const
{
    return static_cast<NxReal>(PhysxSceneOf(this).simulatedTime);
}

void NxScene::setGroupCollisionFlag(NxU16 group1, NxU16 group2, bool enable)
{
    if (!PhysxGroupsKnown(group1, group2))
        return;
    PhysxSceneImpl& scene = PhysxSceneOf(this);
    if (enable)
    {
        // Both rows are written, so the table stays symmetric and a lookup gives the same answer
        // in either order. Enabling groups 2 and 5 sets bit 5 of row 2 and bit 2 of row 5.
        scene.collides[group1] |= 1u << group2;
        scene.collides[group2] |= 1u << group1;
    }
    else
    {
        scene.collides[group1] &= ~(1u << group2);
        scene.collides[group2] &= ~(1u << group1);
    }
}

bool NxScene::getGroupCollisionFlag(NxU16 group1, NxU16 group2) const
{
    // Groups out of range give false without an error, unlike the setter. The shift binds tighter
    // than the &, so this picks the single bit for group2.
    return group1 < kPhysxGroups && group2 < kPhysxGroups && (PhysxSceneOf(this).collides[group1] >> group2 & 1u);
}

void NxScene::setActorGroupPairFlags(NxU16 group1, NxU16 group2, NxU32 flags)
{
    if (!PhysxGroupsKnown(group1, group2))
        return;
    PhysxSceneImpl& scene = PhysxSceneOf(this);
    scene.pairFlags[group1][group2] = flags;
    scene.pairFlags[group2][group1] = flags;
}

NxU32 NxScene::getActorGroupPairFlags(NxU16 group1, NxU16 group2) const
{
    return group1 < kPhysxGroups && group2 < kPhysxGroups ? PhysxSceneOf(this).pairFlags[group1][group2] : 0;
}

void NxScene::setFilterOps(NxFilterOp op0, NxFilterOp op1, NxFilterOp op2)
{
    // All three operations are checked before any is stored, so a refused call leaves the old set
    // whole.
    for (NxFilterOp op : {op0, op1, op2})
        if (op > NX_FILTEROP_SWAP_AND)
        {
            PhysxReport(PhysxState().sdkOutput, NXE_INVALID_PARAMETER, "unknown filter operation");
            return;
        }
    PhysxJournal("setFilterOps");
    PhysxSceneImpl& scene = PhysxSceneOf(this);
    scene.filterOps[0] = op0;
    scene.filterOps[1] = op1;
    scene.filterOps[2] = op2;
}

void NxScene::getFilterOps(NxFilterOp& op0, NxFilterOp& op1, NxFilterOp& op2) const
{
    const PhysxSceneImpl& scene = PhysxSceneOf(this);
    op0 = scene.filterOps[0];
    op1 = scene.filterOps[1];
    op2 = scene.filterOps[2];
}

void NxScene::setFilterBool(bool flag)
{
    PhysxJournal("setFilterBool");
    PhysxSceneOf(this).filterBool = flag;
}

bool NxScene::getFilterBool() const
{
    return PhysxSceneOf(this).filterBool;
}

void NxScene::setFilterConstant0(const NxGroupsMask& mask)
{
    PhysxJournal("setFilterConstant0");
    PhysxSceneOf(this).filterConstants[0] = mask;
}

void NxScene::setFilterConstant1(const NxGroupsMask& mask)
{
    PhysxJournal("setFilterConstant1");
    PhysxSceneOf(this).filterConstants[1] = mask;
}

NxGroupsMask NxScene::getFilterConstant0() const
{
    return PhysxSceneOf(this).filterConstants[0];
}

NxGroupsMask NxScene::getFilterConstant1() const
{
    return PhysxSceneOf(this).filterConstants[1];
}

// Computes (a op0 constant0) op2 (b op1 constant1) and compares "any bit set" with the filter
// bool. Take three ANDs, both constants 15 and the bool true: masks 6 and 3 give 6 & 3 = 2, which
// passes, while 6 and 9 give 0, which does not. With the bool false, both answers turn round.
bool NxScene::passesGroupsMaskFilter(const NxGroupsMask& a, const NxGroupsMask& b) const
{
    const PhysxSceneImpl& scene = PhysxSceneOf(this);
    const NxGroupsMask left = PhysxFilterMask(scene.filterOps[0], a, scene.filterConstants[0]);
    const NxGroupsMask right = PhysxFilterMask(scene.filterOps[1], b, scene.filterConstants[1]);
    const NxGroupsMask result = PhysxFilterMask(scene.filterOps[2], left, right);
    const bool any = (result.bits0 | result.bits1 | result.bits2 | result.bits3) != 0;
    return any == scene.filterBool;
}

void NxScene::lockQueries()
{
    ++PhysxSceneOf(this).queryLocks;
}

void NxScene::unlockQueries()
{
    PhysxSceneImpl& scene = PhysxSceneOf(this);
    if (scene.queryLocks == 0)
    {
        PhysxReport(PhysxState().sdkOutput, NXE_INVALID_OPERATION, "unlockQueries without lockQueries");
        return;
    }
    --scene.queryLocks;
}

NxMaterial* NxScene::createMaterial(const NxMaterialDesc& desc)
{
    PhysxLayerState& state = PhysxState();
    PhysxSceneImpl& scene = PhysxSceneOf(this);
    if (!desc.isValid())
    {
        PhysxReport(state.sdkOutput, NXE_INVALID_PARAMETER, "material descriptor not valid");
        return nullptr;
    }
    // Finds the lowest free slot, starting at 1 because 0 belongs to the default material. With
    // slots 0, 1 and 3 filled the new index is 2; with no gap it is the current count, and a slot
    // is appended.
    NxU32 index = 1;
    while (index < scene.materials.count && scene.materials.items[index])
        ++index;
    if (index >= kPhysxMaxMaterials)
    {
        PhysxReport(state.sdkOutput, NXE_OUT_OF_MEMORY, "no free material index");
        return nullptr;
    }
    PhysxMaterialImpl* material = PhysxCreationRefused("material") ? nullptr : PhysxNew<PhysxMaterialImpl>(state.sdkAllocator);
    // A gap needs no growth. Otherwise a null slot is appended first and filled below, once the
    // material's own index has been set. If there is no material, the append is not tried, so no
    // empty slot is left behind.
    const bool placed = material && (index < scene.materials.count || scene.materials.Append(nullptr));
    if (!placed)
    {
        PhysxDelete(state.sdkAllocator, material);
        PhysxReport(state.sdkOutput, NXE_OUT_OF_MEMORY, "material creation failed");
        return nullptr;
    }
    material->desc = desc;
    material->index = static_cast<NxMaterialIndex>(index);
    scene.materials.items[index] = material;
    ++scene.materialCount;
    return material;
}

void NxScene::releaseMaterial(NxMaterial& material)
{
    PhysxSceneImpl& scene = PhysxSceneOf(this);
    const NxMaterialIndex index = material.getMaterialIndex();
    // The slot must hold this very object, which catches a material of another scene whose index
    // happens to exist here too.
    if (index == 0 || index >= scene.materials.count || scene.materials.items[index] != &material)
    {
        PhysxReport(PhysxState().sdkOutput, NXE_INVALID_PARAMETER,
                    index == 0 ? "the default material is not released" : "the material is not one of this scene's");
        return;
    }
    PhysxDelete(scene.materials.allocator, scene.materials.items[index]);
    // The index is free again and a later material may get it, so anything still holding the
    // number will then find that new material.
    scene.materials.items[index] = nullptr;
    --scene.materialCount;
    // Drops empty slots at the end: with slot 2 already empty, releasing material 3 shortens the
    // array from 4 slots to 2. The test for more than 1 keeps the default material's slot.
    while (scene.materials.count > 1 && !scene.materials.items[scene.materials.count - 1])
        --scene.materials.count;
}

NxMaterial* NxScene::getMaterialFromIndex(NxMaterialIndex index)
{
    PhysxSceneImpl& scene = PhysxSceneOf(this);
    return index < scene.materials.count ? scene.materials.items[index] : nullptr;
}

NxU32 NxScene::getNbMaterials() const
{
    return PhysxSceneOf(this).materialCount;
}

NxMaterialIndex NxScene::getHighestMaterialIndex() const
{
    return static_cast<NxMaterialIndex>(PhysxSceneOf(this).materials.count);
}

// Never fails for a scene from createScene: an index beyond the slots, or one whose material was
// released, gives the default material in slot 0. The reference is into the material, so it should
// not be kept past that material's release.
const NxMaterialDesc& PhysxMaterialOf(const NxScene& scene, NxMaterialIndex index)
{
    const PhysxSceneImpl& impl = PhysxSceneOf(&scene);
    const PhysxMaterialImpl* material = index < impl.materials.count ? impl.materials.items[index] : nullptr;
    return (material ? material : impl.materials.items[0])->desc;
}

NxMaterialIndex NxMaterial::getMaterialIndex() const
{
    return static_cast<const PhysxMaterialImpl*>(this)->index;
}

// A descriptor that is not valid is ignored without an error, and the material keeps its values.
void NxMaterial::loadFromDesc(const NxMaterialDesc& desc)
{
    if (desc.isValid())
        static_cast<PhysxMaterialImpl*>(this)->desc = desc;
}

void NxMaterial::saveToDesc(NxMaterialDesc& desc) const
{
    desc = static_cast<const PhysxMaterialImpl*>(this)->desc;
}

void NxMaterial::setRestitution(NxReal value)
{
    // Values outside 0 to 1 are ignored in silence, and so is NaN, since it fails both
    // comparisons. The friction setters below work the same way with a lower limit only.
    if (value >= 0 && value <= 1)
        static_cast<PhysxMaterialImpl*>(this)->desc.restitution = value;
}

void NxMaterial::setStaticFriction(NxReal value)
{
    if (value >= 0)
        static_cast<PhysxMaterialImpl*>(this)->desc.staticFriction = value;
}

void NxMaterial::setDynamicFriction(NxReal value)
{
    if (value >= 0)
        static_cast<PhysxMaterialImpl*>(this)->desc.dynamicFriction = value;
}

NxReal NxMaterial::getRestitution() const
{
    return static_cast<const PhysxMaterialImpl*>(this)->desc.restitution;
}

NxReal NxMaterial::getStaticFriction() const
{
    return static_cast<const PhysxMaterialImpl*>(this)->desc.staticFriction;
}

NxReal NxMaterial::getDynamicFriction() const
{
    return static_cast<const PhysxMaterialImpl*>(this)->desc.dynamicFriction;
}

PhysxDynamics* PhysxDynamicsOf(NxScene& scene)
{
    return PhysxSceneOf(&scene).dynamics;
}

const PhysxDynamics* PhysxDynamicsOf(const NxScene& scene)
{
    return PhysxSceneOf(&scene).dynamics;
}

// Gives code outside this file's unnamed namespace the same counted allocation, so its blocks show
// in the live count too. Blocks from here must go back through PhysxLayerFree, or that count stays
// too high.
void* PhysxLayerAllocate(NxUserAllocator* allocator, size_t size)
{
    return PhysxAllocate(allocator, size);
}

void PhysxLayerFree(NxUserAllocator* allocator, void* block)
{
    PhysxRelease(allocator, block);
}

void PhysxLayerJournal(const char* line)
{
    PhysxJournal(line);
}

void PhysxLayerError(NxErrorCode code, const char* message)
{
    PhysxReport(PhysxState().sdkOutput, code, message);
}

namespace
{
// Takes a pointer to the list member so that one body serves all three mesh kinds. The mesh
// pointer is only compared, never read through, so it is fine to ask about a mesh that has been
// released; with no SDK running the answer is false.
template <class Impl, class Mesh>
bool PhysxMeshListed(PhysxArray<Impl*> PhysxSdkImpl::*list, const Mesh* mesh)
{
    NxPhysicsSDK* live = PhysxState().sdk;
    if (!live || !mesh)
        return false;
    const PhysxArray<Impl*>& meshes = PhysxSdk(live).*list;
    return std::find(meshes.items, meshes.items + meshes.count, mesh) != meshes.items + meshes.count;
}
}

bool PhysxMeshIsLive(const NxConvexMesh* mesh)
{
    return PhysxMeshListed(&PhysxSdkImpl::convexMeshes, mesh);
}

bool PhysxMeshIsLive(const NxTriangleMesh* mesh)
{
    return PhysxMeshListed(&PhysxSdkImpl::triangleMeshes, mesh);
}

bool PhysxMeshIsLive(const NxClothMesh* mesh)
{
    return PhysxMeshListed(&PhysxSdkImpl::clothMeshes, mesh);
}

// Callers pass +1 or -1. The cast turns -1 into 0xFFFFFFFF and unsigned addition wraps, so 3
// becomes 2. Each addition needs its matching subtraction, or the mesh can never be released.
void PhysxMeshReference(NxClothMesh& mesh, int delta)
{
    static_cast<PhysxClothMeshImpl&>(mesh).data.references += static_cast<NxU32>(delta);
}

void PhysxMeshReference(NxConvexMesh& mesh, int delta)
{
    static_cast<PhysxConvexMeshImpl&>(mesh).data.references += static_cast<NxU32>(delta);
}

void PhysxMeshReference(NxTriangleMesh& mesh, int delta)
{
    static_cast<PhysxTriangleMeshImpl&>(mesh).data.references += static_cast<NxU32>(delta);
}

bool NxConvexMesh::saveToDesc(NxConvexMeshDesc& desc) const
{
    static_cast<const PhysxConvexMeshImpl*>(this)->data.FillDesc(desc);
    return true;
}

NxU32 NxConvexMesh::getReferenceCount() const
{
    return static_cast<const PhysxConvexMeshImpl*>(this)->data.references;
}

// Points, triangles and flags come from FillDesc; the height-field fields are added here because
// only this kind of descriptor has them.
bool NxTriangleMesh::saveToDesc(NxTriangleMeshDesc& desc) const
{
    const PhysxMeshData& data = static_cast<const PhysxTriangleMeshImpl*>(this)->data;
    data.FillDesc(desc);
    desc.heightFieldVerticalAxis = data.heightFieldAxis;
    desc.heightFieldVerticalExtent = data.heightFieldExtent;
    return true;
}

NxU32 NxTriangleMesh::getReferenceCount() const
{
    return static_cast<const PhysxTriangleMeshImpl*>(this)->data.references;
}

bool NxClothMesh::saveToDesc(NxClothMeshDesc& desc) const
{
    const PhysxMeshData& data = static_cast<const PhysxClothMeshImpl*>(this)->data;
    data.FillDesc(desc);
    // Masses and flags are packed arrays with one entry per vertex, so their strides are the plain
    // element sizes. Like the points, they belong to the mesh and last only as long as it does.
    desc.vertexMassStrideBytes = sizeof(float);
    desc.vertexFlagStrideBytes = sizeof(NxU32);
    desc.vertexMasses = data.masses.items;
    desc.vertexFlags = data.vertexFlags.items;
    desc.weldingDistance = data.weldingDistance;
    return true;
}

NxU32 NxClothMesh::getReferenceCount() const
{
    return static_cast<const PhysxClothMeshImpl*>(this)->data.references;
}

// --- Cooking -----------------------------------------------------------------------------------

bool NxInitCooking(NxUserAllocator* allocator, NxUserOutputStream* outputStream)
{
    PhysxLayerState& state = PhysxState();
    PhysxJournal("NxInitCooking");
    // The output stream may be null, in which case errors are dropped, but an allocator is
    // required. A failed call leaves any earlier cooking state as it was.
    if (!allocator || PhysxCreationRefused("cooking"))
        return false;
    state.cookAllocator = allocator;
    state.cookOutput = outputStream;
    state.cookingOpen = true;
    return true;
}

void NxCloseCooking()
{
    PhysxLayerState& state = PhysxState();
    PhysxJournal("NxCloseCooking");
    state.cookingOpen = false;
    state.cookAllocator = nullptr;
    state.cookOutput = nullptr;
}

bool NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream)
{
    PhysxJournal("NxCookConvexMesh");
    if (!PhysxCheckMeshDesc(desc, false))
        return false;
    // The hull of the points, whatever triangles came with them: a body collides with its hull.
    std::vector<float> coordinates(size_t(desc.numVertices) * 3);
    for (NxU32 i = 0; i < desc.numVertices; ++i)
    {
        // Packs the points tightly, which lets the hull call below use one fixed stride of 12
        // bytes whatever the descriptor's stride was.
        const NxVec3 p = PhysxPoint(desc, i);
        coordinates[i * 3] = p.x;
        coordinates[i * 3 + 1] = p.y;
        coordinates[i * 3 + 2] = p.z;
    }
    btConvexHullComputer hull;
    // The two zeros ask for no shrinking, so the hull runs through the outermost points
    // themselves.
    hull.compute(coordinates.data(), 3 * sizeof(float), int(desc.numVertices), 0, 0);
    std::vector<NxU32> triangles;
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        // Cuts each face into a fan around its first vertex. For a face 0-1-2-3 the walk gives
        // triangles 0,1,2 and 0,2,3 and stops at the edge leading back to 0. The face's direction
        // is kept, so all triangles wind the same way, which the volume sum relies on.
        const btConvexHullComputer::Edge* edge = &hull.edges[hull.faces[f]];
        const int first = edge->getSourceVertex();
        int previous = edge->getTargetVertex();
        for (edge = edge->getNextEdgeOfFace(); edge->getTargetVertex() != first; edge = edge->getNextEdgeOfFace())
        {
            triangles.insert(triangles.end(), {NxU32(first), NxU32(previous), NxU32(edge->getTargetVertex())});
            previous = edge->getTargetVertex();
        }
    }
    // Volume by the divergence theorem; a flat or empty hull has none.
    const int vertexCount = hull.vertices.size();
    double volume = 0, extent = 0;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const btVector3& a = hull.vertices[int(triangles[t])];
        const btVector3& b = hull.vertices[int(triangles[t + 1])];
        const btVector3& c = hull.vertices[int(triangles[t + 2])];
        // The signed volume of the tetrahedron between the origin and this triangle. Parts outside
        // the hull cancel, so the origin need not lie inside it.
        volume += double(a.dot(b.cross(c))) / 6.0;
    }
    for (int i = 0; i < vertexCount; ++i)
        extent = std::fmax(extent, double(hull.vertices[i].length()));
    // A solid needs at least 4 vertices and 4 triangles, which is 12 indices. The volume limit
    // grows with the cube of the farthest vertex's distance, so it does not depend on the units: a
    // box of side 2 around the origin has volume 8 against a limit of about 5e-9. The tiny
    // constant keeps the limit above zero when that distance is zero.
    if (vertexCount < 4 || triangles.size() < 12 || std::fabs(volume) <= 1e-9 * (extent * extent * extent + 1e-30))
        return PhysxCookRefused("degenerate hull");

    // The convex record has no extra fields between header and vertices. The counts are those of
    // the hull, which can be smaller than those of the descriptor.
    PhysxStoreHeader(stream, PhysxMeshKind::Convex, NxU32(vertexCount), NxU32(triangles.size() / 3));
    for (int i = 0; i < vertexCount; ++i)
        PhysxStoreVertex(stream, NxVec3{hull.vertices[i].x(), hull.vertices[i].y(), hull.vertices[i].z()});
    for (NxU32 index : triangles)
        stream.storeDword(index);
    return PhysxCookWritten(stream);
}

bool NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream)
{
    PhysxJournal("NxCookTriangleMesh");
    if (!PhysxCheckMeshDesc(desc, true))
        return false;
    // Anything above the last axis is refused, except the one value that marks an ordinary mesh.
    if (desc.heightFieldVerticalAxis > NX_Z && desc.heightFieldVerticalAxis != NX_NOT_HEIGHTFIELD)
        return PhysxCookRefused("height-field axis");
    PhysxStoreHeader(stream, PhysxMeshKind::Triangle, desc.numVertices, desc.numTriangles);
    // PhysxStoreTriangles widens all indices to 32 bits, so the 16-bit flag would no longer be
    // true of the record.
    stream.storeDword(desc.flags & ~NxU32(NX_MF_16_BIT_INDICES));
    stream.storeDword(desc.heightFieldVerticalAxis);
    stream.storeFloat(desc.heightFieldVerticalExtent);
    // Vertices are stored as given, in the same order and with duplicates kept, so vertex numbers
    // known to the caller still hold in the created mesh.
    for (NxU32 i = 0; i < desc.numVertices; ++i)
        PhysxStoreVertex(stream, PhysxPoint(desc, i));
    PhysxStoreTriangles(stream, desc);
    return PhysxCookWritten(stream);
}

bool NxCookClothMesh(const NxClothMeshDesc& desc, NxStream& stream)
{
    PhysxJournal("NxCookClothMesh");
    if (!PhysxCheckMeshDesc(desc, true))
        return false;
    // The strides matter only for arrays that are present; a null array is replaced by defaults
    // further down.
    if ((desc.vertexMasses && desc.vertexMassStrideBytes < sizeof(float)) ||
        (desc.vertexFlags && desc.vertexFlagStrideBytes < sizeof(NxU32)))
        return PhysxCookRefused("vertex mass or flag stride");
    if (!std::isfinite(desc.weldingDistance) || desc.weldingDistance < 0)
        return PhysxCookRefused("welding distance");
    PhysxStoreHeader(stream, PhysxMeshKind::Cloth, desc.numVertices, desc.numTriangles);
    stream.storeDword(desc.flags & ~NxU32(NX_MF_16_BIT_INDICES));
    // The distance is only carried along for saveToDesc; no vertices are merged here.
    stream.storeFloat(desc.weldingDistance);
    for (NxU32 i = 0; i < desc.numVertices; ++i)
        PhysxStoreVertex(stream, PhysxPoint(desc, i));
    PhysxStoreTriangles(stream, desc);
    // Masses and flags are written for every vertex even when the descriptor has none, with 1.0
    // and 0 as the defaults. The reader expects vertexCount entries of each and has no marker for
    // a missing array.
    for (NxU32 i = 0; i < desc.numVertices; ++i)
    {
        float mass = 1.0f;
        if (desc.vertexMasses)
            std::memcpy(&mass, static_cast<const NxU8*>(desc.vertexMasses) + size_t(i) * desc.vertexMassStrideBytes, 4);
        stream.storeFloat(mass);
    }
    for (NxU32 i = 0; i < desc.numVertices; ++i)
    {
        NxU32 flags = 0;
        if (desc.vertexFlags)
            std::memcpy(&flags, static_cast<const NxU8*>(desc.vertexFlags) + size_t(i) * desc.vertexFlagStrideBytes, 4);
        stream.storeDword(flags);
    }
    return PhysxCookWritten(stream);
}

// --- Test access -------------------------------------------------------------------------------

namespace PhysxTestAccess
{
// Clears what tests record and the failures they asked for. A running SDK, open cooking and the
// count of live blocks are left alone, so a leak still shows after a reset.
void Reset()
{
    PhysxLayerState& state = PhysxState();
    state.journal.clear();
    state.failCountdown = 0;
    state.failKinds.clear();
    state.debugger = DebuggerRequest{};
}

// A reference to the live journal, which later calls extend and may trim; copy it to compare the
// state before and after.
const std::vector<std::string>& Journal()
{
    return PhysxState().journal;
}

// Counts from the next creation on: 1 refuses that one, and 0 turns the countdown off. SDK, scene,
// material, mesh and cooking start-up calls share the same countdown.
void FailNthCreation(int n)
{
    PhysxState().failCountdown = n;
}

// Matches the kind names used at the creation calls, such as "scene" or "triangleMesh". Every
// creation of that kind then fails until Reset.
void FailCreation(const std::string& kind)
{
    PhysxState().failKinds.push_back(kind);
}

long LiveAllocations()
{
    return PhysxState().liveBlocks;
}

bool InjectContact(NxScene& scene, NxActor& a, NxActor& b, const NxVec3& point, const NxVec3& normal, NxU32 events)
{
    PhysxDynamics* dynamics = PhysxDynamicsOf(scene);
    // Both actors must belong to this scene and have at least one shape; otherwise nothing is
    // injected and the result is false.
    if (!dynamics || &a.getScene() != &scene || &b.getScene() != &scene || a.getNbShapes() == 0 || b.getNbShapes() == 0)
        return false;
    PhysxInjectContact(*dynamics, a, b, point, normal, events);
    return true;
}

bool InjectTrigger(NxScene& scene, NxShape& trigger, NxShape& other, NxU32 status)
{
    PhysxDynamics* dynamics = PhysxDynamicsOf(scene);
    if (!dynamics || &trigger.getActor().getScene() != &scene || &other.getActor().getScene() != &scene)
        return false;
    PhysxInjectTrigger(*dynamics, trigger, other, status);
    return true;
}

DebuggerRequest RemoteDebuggerRequest()
{
    return PhysxState().debugger;
}

// Replaces the earlier lines with a copy, so the caller's array may go away afterwards. A count of
// 0 removes them, and then the pointer is not read; if growing fails, the old lines stay.
bool SetInjectedLines(NxScene& scene, const NxDebugLine* lines, NxU32 count)
{
    PhysxSceneImpl& impl = static_cast<PhysxSceneImpl&>(scene);
    if (!impl.injected.Resize(count))
        return false;
    if (count)
        std::memcpy(impl.injected.items, lines, size_t(count) * sizeof(NxDebugLine));
    return true;
}

bool AddMeshShape(NxScene& scene, NxConvexMesh& mesh, const NxVec3& offset)
{
    PhysxMeshData& data = static_cast<PhysxConvexMeshImpl&>(mesh).data;
    // The reference is added only once the shape is in the list, so a failed append leaves the
    // count as it was. From then on the mesh cannot be released until the scene is gone.
    if (!static_cast<PhysxSceneImpl&>(scene).shapes.Append(PhysxShape{&data, offset}))
        return false;
    ++data.references;
    return true;
}

bool AddMeshShape(NxScene& scene, NxTriangleMesh& mesh, const NxVec3& offset)
{
    PhysxMeshData& data = static_cast<PhysxTriangleMeshImpl&>(mesh).data;
    if (!static_cast<PhysxSceneImpl&>(scene).shapes.Append(PhysxShape{&data, offset}))
        return false;
    ++data.references;
    return true;
}

bool IsCookingOpen()
{
    return PhysxState().cookingOpen;
}
}
