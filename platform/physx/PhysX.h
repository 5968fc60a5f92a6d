#pragma once
// The rigid-body physics SDK (version word 0x02080100) with its cooking and character-controller
// libraries, headless and on Linux: the loader, the SDK object, cooking, meshes read back from
// cooked bytes, shape descriptors, scenes with their timing, group table, filter and materials,
// actors and shapes, and the debug renderable, under the SDK's own names and shaped as the
// physics layer calls them. Collision and dynamics are Bullet's (one btDiscreteDynamicsWorld per
// scene, PhysxDynamics.cpp); the convex hull comes from Bullet's hull computer.
//
// Left out: hardware scenes, fluids, wheels, force fields, height fields, the SDK's own cooked
// format (ours is below) and the remote debugger's socket (a connect is recorded, nothing more).
// The layer has no thread and no clock of its own.
//
// Every object and buffer of the layer is allocated through the user allocator that the SDK was
// created with (cooking: the one given to NxInitCooking), so a counting allocator sees every
// block come back after release; Bullet's own objects and the actors' shape lists come from
// Bullet's and the C++ allocators. Errors go to the user output stream with the SDK's error codes.
//
// Cooked bytes, little-endian, one record per mesh:
//   char[4] tag ("YCVX" convex, "YTRI" triangle, "YCLO" cloth), u32 version (1),
//   u32 vertex count, u32 triangle count, then per kind:
//   convex:   vertices (3 floats each), triangles (3 u32 each);
//   triangle: u32 mesh flags, u32 height-field axis (255: none), float height-field extent,
//             vertices, triangles;
//   cloth:    u32 mesh flags, float welding distance, vertices, triangles, one float mass and one
//             u32 flag word per vertex.
// Counts are limited (kMaxCookedVertices, kMaxCookedTriangles); every index lies below the vertex
// count. A record that breaks any of this, or ends early, creates no mesh.
//
// The layer is not thread-safe: its callers serialise every call behind their own lock.

#include <cmath>
#include <cstdint>

using NxU8 = uint8_t;
using NxU16 = uint16_t;
using NxU32 = uint32_t;
using NxI32 = int32_t;
using NxF32 = float;
using NxF64 = double;
using NxReal = float;

inline constexpr NxU32 NX_PHYSICS_SDK_VERSION = 0x02080100u;
inline constexpr NxU32 kMaxCookedVertices = 1u << 20;
inline constexpr NxU32 kMaxCookedTriangles = 1u << 21;

enum NxErrorCode : NxI32
{
    NXE_NO_ERROR = 0,
    NXE_INVALID_PARAMETER = 1,
    NXE_INVALID_OPERATION = 2,
    NXE_OUT_OF_MEMORY = 3,
    NXE_INTERNAL_ERROR = 4,
    NXE_ASSERTION = 107,
    NXE_DB_INFO = 205,
    NXE_DB_WARNING = 206,
    NXE_DB_PRINT = 208,
};

enum NxSDKCreateError : NxI32
{
    NXCE_NO_ERROR = 0,
    NXCE_PHYSX_NOT_FOUND = 1,
    NXCE_WRONG_VERSION = 2,
    NXCE_DESCRIPTOR_INVALID = 3,
    NXCE_CONNECTION_ERROR = 4,
    NXCE_RESET_ERROR = 5,
    NXCE_IN_USE_ERROR = 6,
    NXCE_BUNDLE_ERROR = 7,
};

// The parameters the layer keeps; every other number is refused.
enum NxParameter : NxU32
{
    NX_SKIN_WIDTH = 1,
    NX_VISUALIZATION_SCALE = 9,
    NX_VISUALIZE_COLLISION_SHAPES = 39,
    NX_VISUALIZE_CLOTH_SLEEP = 67,
};

enum NxAssertResponse : NxI32
{
    NX_AR_CONTINUE = 0,
    NX_AR_IGNORE = 1,
    NX_AR_BREAKPOINT = 2,
};

class NxUserAllocator
{
public:
    virtual void* mallocDEBUG(size_t size, const char* fileName, int line, const char* className, NxU32 type) = 0;
    virtual void* mallocDEBUG(size_t size, const char* fileName, int line) = 0;
    virtual void* malloc(size_t size, NxU32 type) = 0;
    virtual void* malloc(size_t size) = 0;
    virtual void* realloc(void* memory, size_t size) = 0;
    virtual void free(void* memory) = 0;
    virtual void checkDEBUG() {}
    virtual ~NxUserAllocator() = default;
};

class NxUserOutputStream
{
public:
    virtual void reportError(NxErrorCode code, const char* message, const char* file, int line) = 0;
    virtual NxAssertResponse reportAssertViolation(const char* message, const char* file, int line) = 0;
    virtual void print(const char* message) = 0;
    virtual ~NxUserOutputStream() = default;
};

// The stream of cooked bytes. hasFailed is the layer's own addition: a stream that ran out of
// bytes, or could not store them, says so; mesh creation refuses what it read and cooking reports
// failure.
class NxStream
{
public:
    virtual ~NxStream() = default;
    virtual NxU8 readByte() const = 0;
    virtual NxU16 readWord() const = 0;
    virtual NxU32 readDword() const = 0;
    virtual NxF32 readFloat() const = 0;
    virtual NxF64 readDouble() const = 0;
    virtual void readBuffer(void* buffer, NxU32 size) const = 0;
    virtual NxStream& storeByte(NxU8 b) = 0;
    virtual NxStream& storeWord(NxU16 w) = 0;
    virtual NxStream& storeDword(NxU32 d) = 0;
    virtual NxStream& storeFloat(NxF32 f) = 0;
    virtual NxStream& storeDouble(NxF64 f) = 0;
    virtual NxStream& storeBuffer(const void* buffer, NxU32 size) = 0;
    virtual bool hasFailed() const { return false; }
};

struct NxVec3
{
    NxReal x = 0, y = 0, z = 0;
};

struct NxPhysicsSDKDesc
{
    NxU32 hwPageSize = 65536;
    NxU32 hwPageMax = 256;
    NxU32 hwConvexMax = 2048;
    NxU32 cookerThreadMask = 0;
    NxU32 flags = 1;  // no hardware
    NxU32 gpuHeapSize = 32;
    NxU32 meshCacheSize = 0;
    bool isValid() const { return hwPageSize != 0 && (hwPageSize & (hwPageSize - 1)) == 0; }
};

enum NxMeshFlags : NxU32
{
    NX_MF_FLIPNORMALS = 1u << 0,
    NX_MF_16_BIT_INDICES = 1u << 1,
};

enum NxConvexFlags : NxU32
{
    NX_CF_FLIPNORMALS = 1u << 0,
    NX_CF_16_BIT_INDICES = 1u << 1,
    NX_CF_COMPUTE_CONVEX = 1u << 2,
};

// Vertices are three floats at the start of each stride; indices 16 or 32 bits by the flags.
struct NxSimpleTriangleMesh
{
    NxU32 numVertices = 0;
    NxU32 numTriangles = 0;
    NxU32 pointStrideBytes = 0;
    NxU32 triangleStrideBytes = 0;
    const void* points = nullptr;
    const void* triangles = nullptr;
    NxU32 flags = 0;
};

struct NxConvexMeshDesc : NxSimpleTriangleMesh
{
};

enum NxHeightFieldAxis : NxU32
{
    NX_X = 0,
    NX_Y = 1,
    NX_Z = 2,
    NX_NOT_HEIGHTFIELD = 255,
};

struct NxTriangleMeshDesc : NxSimpleTriangleMesh
{
    NxU32 materialIndexStride = 0;
    const void* materialIndices = nullptr;
    NxU32 heightFieldVerticalAxis = NX_NOT_HEIGHTFIELD;
    NxReal heightFieldVerticalExtent = 0;
    const void* pmap = nullptr;
    NxReal convexEdgeThreshold = 0.001f;
};

struct NxClothMeshDesc : NxSimpleTriangleMesh
{
    NxU32 vertexMassStrideBytes = 0;
    NxU32 vertexFlagStrideBytes = 0;
    const void* vertexMasses = nullptr;
    const void* vertexFlags = nullptr;
    NxReal weldingDistance = 0;
};

// A mesh created from cooked bytes: its description points into the mesh's own arrays (three
// floats per vertex, three u32 per triangle).
class NxConvexMesh;
class NxTriangleMesh;
class NxClothMesh;
class NxScene;

// --- Shape descriptors ---------------------------------------------------------------------------
// What a shape is made from: the SDK's defaults, then what the caller sets. isValid applies the
// SDK's rules for each kind; a descriptor that is not valid makes no shape.

enum NxShapeType : NxU32
{
    NX_SHAPE_PLANE = 0,
    NX_SHAPE_SPHERE = 1,
    NX_SHAPE_BOX = 2,
    NX_SHAPE_CAPSULE = 3,
    NX_SHAPE_CONVEX = 5,
    NX_SHAPE_MESH = 6,
};

enum NxShapeFlag : NxU32
{
    NX_TRIGGER_ON_ENTER = 1u << 0,
    NX_TRIGGER_ON_LEAVE = 1u << 1,
    NX_TRIGGER_ON_STAY = 1u << 2,
    NX_TRIGGER_ENABLE = NX_TRIGGER_ON_ENTER | NX_TRIGGER_ON_LEAVE | NX_TRIGGER_ON_STAY,
    NX_SF_VISUALIZATION = 1u << 3,
    NX_SF_CLOTH_TWOWAY = 1u << 17,
    NX_SF_SOFTBODY_TWOWAY = 1u << 20,
};

enum NxMeshShapeFlag : NxU32
{
    NX_MESH_SMOOTH_SPHERE_COLLISIONS = 1u << 0,
};

inline constexpr NxU32 NX_NUM_COLLISION_GROUPS = 32;

// A rotation (row by row) and a translation: p' = M p + t.
struct NxMat34
{
    NxReal M[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    NxVec3 t;
};

// A rotation: the vector part, then w.
struct NxQuat
{
    NxReal x = 0, y = 0, z = 0, w = 1;
};

struct NxGroupsMask
{
    NxU32 bits0 = 0, bits1 = 0, bits2 = 0, bits3 = 0;
};

class NxShapeDesc
{
public:
    virtual ~NxShapeDesc() = default;
    NxShapeType getType() const { return type; }
    virtual bool isValid() const
    {
        return group < NX_NUM_COLLISION_GROUPS && density >= 0 && (skinWidth == -1 || skinWidth >= 0);
    }

    NxMat34 localPose;
    NxU32 shapeFlags = NX_SF_VISUALIZATION | NX_SF_CLOTH_TWOWAY | NX_SF_SOFTBODY_TWOWAY;
    NxU16 group = 0;
    NxU16 materialIndex = 0;
    NxGroupsMask groupsMask;
    // Mass from density while mass is negative; the scene's skin width while it is -1.
    NxReal density = 1;
    NxReal mass = -1;
    NxReal skinWidth = -1;
    void* userData = nullptr;
    // Not owned.
    const char* name = nullptr;

protected:
    explicit NxShapeDesc(NxShapeType shapeType) : type(shapeType) {}
    NxShapeDesc(const NxShapeDesc&) = default;
    NxShapeDesc& operator=(const NxShapeDesc&) = default;

private:
    NxShapeType type;
};

class NxSphereShapeDesc final : public NxShapeDesc
{
public:
    NxSphereShapeDesc() : NxShapeDesc(NX_SHAPE_SPHERE) {}
    bool isValid() const override { return radius > 0 && NxShapeDesc::isValid(); }
    NxReal radius = 1;
};

class NxBoxShapeDesc final : public NxShapeDesc
{
public:
    NxBoxShapeDesc() : NxShapeDesc(NX_SHAPE_BOX) {}
    bool isValid() const override
    {
        return dimensions.x > 0 && dimensions.y > 0 && dimensions.z > 0 && NxShapeDesc::isValid();
    }
    // Half extents.
    NxVec3 dimensions{1, 1, 1};
};

// Along its own y axis, centred on its origin; `height` is the length of the cylinder part.
class NxCapsuleShapeDesc final : public NxShapeDesc
{
public:
    NxCapsuleShapeDesc() : NxShapeDesc(NX_SHAPE_CAPSULE) {}
    bool isValid() const override { return radius > 0 && height > 0 && NxShapeDesc::isValid(); }
    NxReal radius = 1;
    NxReal height = 1;
    NxU32 flags = 0;
};

class NxConvexShapeDesc final : public NxShapeDesc
{
public:
    NxConvexShapeDesc() : NxShapeDesc(NX_SHAPE_CONVEX) {}
    bool isValid() const override { return meshData != nullptr && NxShapeDesc::isValid(); }
    NxConvexMesh* meshData = nullptr;
    NxU32 meshFlags = 0;
};

class NxTriangleMeshShapeDesc final : public NxShapeDesc
{
public:
    NxTriangleMeshShapeDesc() : NxShapeDesc(NX_SHAPE_MESH) {}
    bool isValid() const override { return meshData != nullptr && NxShapeDesc::isValid(); }
    NxTriangleMesh* meshData = nullptr;
    NxU32 meshFlags = 0;
};

// The points p with normal . p = d; the normal must be of unit length.
class NxPlaneShapeDesc final : public NxShapeDesc
{
public:
    NxPlaneShapeDesc() : NxShapeDesc(NX_SHAPE_PLANE) {}
    bool isValid() const override
    {
        const NxReal length = normal.x * normal.x + normal.y * normal.y + normal.z * normal.z;
        return length > 0.999f && length < 1.001f && NxShapeDesc::isValid();
    }
    NxVec3 normal{0, 0, 1};
    NxReal d = 0;
};

struct NxDebugLine
{
    NxVec3 p0;
    NxVec3 p1;
    NxU32 color = 0;
};

class NxDebugRenderable
{
public:
    NxU32 getNbLines() const { return lineCount; }
    const NxDebugLine* getLines() const { return lines; }

    NxU32 lineCount = 0;
    const NxDebugLine* lines = nullptr;
};

class NxRemoteDebugger
{
public:
    // Records the request; no socket is opened.
    void connect(const char* host, NxU32 port, NxU32 eventMask);
    bool isConnected() const { return false; }
};

class NxFoundationSDK
{
public:
    NxUserAllocator& getAllocator() { return *allocator; }
    NxRemoteDebugger* getRemoteDebugger() { return &remoteDebugger; }

    NxUserAllocator* allocator = nullptr;
    NxRemoteDebugger remoteDebugger;
};

// --- Scenes: descriptor, timing, filtering, materials -----------------------------------------

enum NxTimeStepMethod : NxU32
{
    NX_TIMESTEP_FIXED = 0,
    NX_TIMESTEP_VARIABLE = 1,
};

enum NxSimulationType : NxU32
{
    NX_SIMULATION_SW = 0,
    NX_SIMULATION_HW = 1,
};

enum NxSimulationStatus : NxU32
{
    NX_RIGID_BODY_FINISHED = 1u << 0,
};

enum NxSceneFlags : NxU32
{
    NX_SF_DISABLE_SCENE_MUTEX = 1u << 6,
};

enum NxPruningStructure : NxU32
{
    NX_PRUNING_NONE = 0,
    NX_PRUNING_STATIC_AABB_TREE = 4,
};

// Contact notification between two actor groups.
enum NxContactPairFlag : NxU32
{
    NX_IGNORE_PAIR = 1u << 0,
    NX_NOTIFY_ON_START_TOUCH = 1u << 1,
    NX_NOTIFY_ON_END_TOUCH = 1u << 2,
    NX_NOTIFY_ON_TOUCH = 1u << 3,
    NX_NOTIFY_ON_IMPACT = 1u << 4,
    NX_NOTIFY_ON_ROLL = 1u << 5,
    NX_NOTIFY_ON_SLIDE = 1u << 6,
    NX_NOTIFY_FORCES = 1u << 7,
    NX_NOTIFY_ON_START_TOUCH_FORCE_THRESHOLD = 1u << 8,
    NX_NOTIFY_ON_END_TOUCH_FORCE_THRESHOLD = 1u << 9,
    NX_NOTIFY_ON_TOUCH_FORCE_THRESHOLD = 1u << 10,
    NX_NOTIFY_ALL = 0x7FEu,
};

// How the group-mask filter combines a shape's four words with a constant.
enum NxFilterOp : NxU32
{
    NX_FILTEROP_AND = 0,
    NX_FILTEROP_OR = 1,
    NX_FILTEROP_XOR = 2,
    NX_FILTEROP_NAND = 3,
    NX_FILTEROP_NOR = 4,
    NX_FILTEROP_NXOR = 5,
    NX_FILTEROP_SWAP_AND = 6,
};

// Only what the layer reads is kept; a scene is software, single-threaded and Z-up by its
// gravity. isValid refuses a time step of 0 or less, no sub-steps, an unknown step method or a
// hardware scene.
struct NxSceneDesc
{
    bool isValid() const
    {
        return maxTimestep > 0 && maxIter > 0 && timeStepMethod <= NX_TIMESTEP_VARIABLE && simType == NX_SIMULATION_SW &&
               std::isfinite(gravity.x) && std::isfinite(gravity.y) && std::isfinite(gravity.z);
    }

    NxVec3 gravity;
    NxReal maxTimestep = 1.0f / 60.0f;
    NxU32 maxIter = 8;
    NxU32 timeStepMethod = NX_TIMESTEP_FIXED;
    NxU32 simType = NX_SIMULATION_SW;
    NxU32 flags = 0;
    NxU32 internalThreadCount = 0;
    NxU32 backgroundThreadCount = 0;
    NxU32 upAxis = 0;
    NxU32 subdivisionLevel = 5;
    NxU32 staticStructure = NX_PRUNING_STATIC_AABB_TREE;
    NxU32 dynamicStructure = NX_PRUNING_NONE;
    NxU32 dynamicTreeRebuildRateHint = 100;
    NxU32 bpType = 0;
    NxU32 nbGridCellsX = 0;
    NxU32 nbGridCellsY = 0;
    NxU32 solverBatchSize = 32;
    void* userData = nullptr;
};

enum NxCombineMode : NxU32
{
    NX_CM_AVERAGE = 0,
    NX_CM_MIN = 1,
    NX_CM_MULTIPLY = 2,
    NX_CM_MAX = 3,
};

enum NxMaterialFlag : NxU32
{
    NX_MF_ANISOTROPIC = 1u << 0,
};

using NxMaterialIndex = NxU16;

struct NxMaterialDesc
{
    // Frictions not negative, restitution from 0 to 1, known combine modes and, for an
    // anisotropic material, a unit direction.
    bool isValid() const
    {
        if (!(dynamicFriction >= 0 && staticFriction >= 0 && restitution >= 0 && restitution <= 1))
            return false;
        if (frictionCombineMode > NX_CM_MAX || restitutionCombineMode > NX_CM_MAX)
            return false;
        if (!(flags & NX_MF_ANISOTROPIC))
            return true;
        const NxReal length = dirOfAnisotropy.x * dirOfAnisotropy.x + dirOfAnisotropy.y * dirOfAnisotropy.y +
                              dirOfAnisotropy.z * dirOfAnisotropy.z;
        return dynamicFrictionV >= 0 && staticFrictionV >= 0 && length > 0.999f && length < 1.001f;
    }

    NxReal dynamicFriction = 0;
    NxReal staticFriction = 0;
    NxReal restitution = 0;
    NxReal dynamicFrictionV = 0;
    NxReal staticFrictionV = 0;
    NxVec3 dirOfAnisotropy{1, 0, 0};
    NxU32 flags = 0;
    NxU32 frictionCombineMode = NX_CM_AVERAGE;
    NxU32 restitutionCombineMode = NX_CM_AVERAGE;
};

class NxMaterial
{
public:
    NxMaterialIndex getMaterialIndex() const;
    void loadFromDesc(const NxMaterialDesc& desc);
    void saveToDesc(NxMaterialDesc& desc) const;
    void setRestitution(NxReal value);
    void setStaticFriction(NxReal value);
    void setDynamicFriction(NxReal value);
    NxReal getRestitution() const;
    NxReal getStaticFriction() const;
    NxReal getDynamicFriction() const;
};

// --- Actors and shapes ---------------------------------------------------------------------------
// One Bullet rigid body per actor (static ones with mass 0), its shapes as one compound; a pair of
// actors collides when some pair of their shapes is let through by the group table and the
// group-mask filter, the pair is not ignored and the user actor-pair filter (asked on the pair's
// first overlap, its answer kept until either actor resets its filtering) lets it pass.

class NxActor;
class NxShape;
class NxJoint;
class NxJointDesc;
class NxCloth;
class NxClothDesc;

enum NxBodyFlag : NxU32
{
    NX_BF_DISABLE_GRAVITY = 1u << 0,
    NX_BF_KINEMATIC = 1u << 7,
    NX_BF_VISUALIZATION = 1u << 8,
    NX_BF_ENERGY_SLEEP_TEST = 1u << 11,
};

enum NxActorFlag : NxU32
{
    NX_AF_DISABLE_COLLISION = 1u << 0,
    NX_AF_DISABLE_RESPONSE = 1u << 1,
    // The scene's user actor-pair filter decides on the actor's pairs (the layer asks it about
    // every actor's).
    NX_AF_USER_ACTOR_PAIR_FILTERING = 1u << 6,
};

enum NxForceMode : NxU32
{
    NX_FORCE = 0,
    NX_IMPULSE = 1,
    NX_VELOCITY_CHANGE = 2,
    NX_ACCELERATION = 5,
};

enum NxShapesType : NxU32
{
    NX_STATIC_SHAPES = 1u << 0,
    NX_DYNAMIC_SHAPES = 1u << 1,
    NX_ALL_SHAPES = NX_STATIC_SHAPES | NX_DYNAMIC_SHAPES,
};

struct NxSphere
{
    NxVec3 center;
    NxReal radius = 0;
};

// A segment swept by a radius.
struct NxCapsule
{
    NxVec3 p0;
    NxVec3 p1;
    NxReal radius = 0;
};

// ---- Scene queries ---------------------------------------------------------------------------
inline constexpr NxReal NX_MAX_F32 = 3.4028235e38f;

// A ray: origin and a direction the queries take as a unit vector.
struct NxRay
{
    NxVec3 orig;
    NxVec3 dir;
};

// An oriented box: centre, half extents and the rotation (rows of a 3 x 3 matrix).
struct NxBox
{
    NxVec3 center;
    NxVec3 extents;
    NxReal rot[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

struct NxBounds3
{
    NxVec3 min;
    NxVec3 max;
};

// Which fields of a raycast hit a query is asked to fill; the layer fills them all.
enum NxRaycastBit : NxU32
{
    NX_RAYCAST_SHAPE = 1u << 0,
    NX_RAYCAST_IMPACT = 1u << 1,
    NX_RAYCAST_NORMAL = 1u << 2,
    NX_RAYCAST_FACE_INDEX = 1u << 3,
    NX_RAYCAST_DISTANCE = 1u << 4,
    NX_RAYCAST_UV = 1u << 5,
    NX_RAYCAST_FACE_NORMAL = 1u << 6,
    NX_RAYCAST_MATERIAL = 1u << 7,
};

// One shape a ray met: the world point and normal (facing the ray's origin), the distance along
// the ray and, on a triangle mesh, the triangle's index.
struct NxRaycastHit
{
    NxShape* shape = nullptr;
    NxVec3 worldImpact;
    NxVec3 worldNormal;
    NxU32 faceID = 0;
    NxU32 internalFaceID = 0;
    NxReal distance = 0;
    NxReal u = 0;
    NxReal v = 0;
    NxMaterialIndex materialIndex = 0;
    NxU32 flags = 0;
};

// Hears each hit of an all-hits raycast, nearest first; false stops the query.
class NxUserRaycastReport
{
public:
    virtual ~NxUserRaycastReport() = default;
    virtual bool onHit(const NxRaycastHit& hit) = 0;
};

// Hears the entities a query collected, in batches; false stops the query.
template <class T>
class NxUserEntityReport
{
public:
    virtual ~NxUserEntityReport() = default;
    virtual bool onEvent(NxU32 nbEntities, T* entities) = 0;
};

// One shape a swept volume met: the fraction of the motion at first touch, the point on the shape
// and the normal pointing back at the swept volume.
struct NxSweepQueryHit
{
    NxF32 t = 0;
    NxShape* hitShape = nullptr;
    NxShape* sweepShape = nullptr;
    void* userData = nullptr;
    NxU32 internalFaceID = 0;
    NxU32 faceID = 0;
    NxVec3 point;
    NxVec3 normal;
};

enum NxSweepFlags : NxU32
{
    NX_SF_STATICS = 1u << 0,
    NX_SF_DYNAMICS = 1u << 1,
    NX_SF_ASYNC = 1u << 2,
    NX_SF_ALL_HITS = 1u << 3,
};

enum NxQueryFlags : NxU32
{
    NX_QUERY_WORLD_SPACE = 1u << 0,
    NX_QUERY_FIRST_CONTACT = 1u << 1,
};

struct NxBodyDesc
{
    // Mass 0: from the shapes and the density.
    bool isValid() const
    {
        return mass >= 0 && linearDamping >= 0 && angularDamping >= 0 && solverIterationCount > 0;
    }

    NxReal mass = 0;
    NxVec3 linearVelocity;
    NxVec3 angularVelocity;
    NxReal wakeUpCounter = 0.4f;
    NxReal linearDamping = 0;
    NxReal angularDamping = 0.05f;
    NxReal maxAngularVelocity = -1;
    NxU32 flags = NX_BF_VISUALIZATION | NX_BF_ENERGY_SLEEP_TEST;
    NxU32 solverIterationCount = 4;
};

// Shapes are not owned. An actor needs at least one valid shape; a body (dynamic or kinematic)
// needs a mass (its own, or from a positive density over shapes with volume) unless kinematic,
// and takes no plane or triangle mesh unless kinematic.
struct NxActorDesc
{
    bool isValid() const;

    NxMat34 globalPose;
    const NxBodyDesc* body = nullptr;
    NxReal density = 0;
    NxU32 flags = 0;
    NxU16 group = 0;
    void* userData = nullptr;
    const char* name = nullptr;
    static constexpr NxU32 kMaxShapes = 64;
    const NxShapeDesc* shapes[kMaxShapes] = {};
    NxU32 shapeCount = 0;
};

class NxShape
{
public:
    NxActor& getActor() const;
    NxShapeType getType() const;
    NxU16 getGroup() const;
    void setGroup(NxU16 group);
    NxGroupsMask getGroupsMask() const;
    void setGroupsMask(const NxGroupsMask& mask);
    NxU32 getFlags() const;
    // Raises or clears the flag bits; an actor whose shapes are then all triggers only reports
    // overlaps, as one made so does.
    void setFlag(NxShapeFlag flag, bool value);
    bool isTrigger() const;
    NxMaterialIndex getMaterial() const;
    NxMat34 getLocalPose() const;
    NxMat34 getGlobalPose() const;
    NxVec3 getGlobalPosition() const;
    const char* getName() const;
    void setName(const char* name);
    // What only some kinds have; another kind answers zero and false, and takes no radius.
    NxVec3 getDimensions() const;
    NxReal getRadius() const;
    void setRadius(NxReal radius);
    NxReal getHeight() const;
    NxReal getSkinWidth() const;
    bool getWorldSphere(NxSphere& sphere) const;
    // The capsule's segment along its local y axis, in the world.
    bool getWorldCapsule(NxCapsule& capsule) const;
    // The shape's world bounds (a plane's reach the whole world).
    void getWorldBounds(NxBounds3& bounds) const;
    // The ray against this shape alone, up to maxDist; trigger shapes are met too. `firstHit`
    // asks for any hit rather than the nearest (the layer gives the nearest either way).
    bool raycast(const NxRay& worldRay, NxReal maxDist, NxU32 hintFlags, NxRaycastHit& hit, bool firstHit) const;
    // A triangle mesh's triangles whose bounds meet the box (NX_QUERY_WORLD_SPACE: given in world
    // space, else in the shape's own), handed to the report; NX_QUERY_FIRST_CONTACT stops at the
    // first. False for a shape of another kind; else whether a triangle was found.
    bool overlapAABBTriangles(const NxBounds3& bounds, NxU32 flags, NxUserEntityReport<NxU32>* report) const;
    // The shape into a descriptor of its own kind (false for another kind, which is left alone):
    // the common fields, user data and name included, and the kind's sizes, plane or mesh.
    bool saveToDesc(NxShapeDesc& desc) const;
    void* userData = nullptr;
};

class NxActor
{
public:
    NxScene& getScene() const;
    bool isDynamic() const;
    NxMat34 getGlobalPose() const;
    NxVec3 getGlobalPosition() const;
    // Teleports; a kinematic actor's move target goes with it.
    void setGlobalPose(const NxMat34& pose);
    // Kinematic actors only: where the next step takes the actor.
    void moveGlobalPose(const NxMat34& pose);
    void setGlobalPosition(const NxVec3& position);
    NxQuat getGlobalOrientationQuat() const;
    void setGlobalOrientationQuat(const NxQuat& rotation);
    void raiseBodyFlag(NxBodyFlag flag);
    void clearBodyFlag(NxBodyFlag flag);
    bool readBodyFlag(NxBodyFlag flag) const;
    // NX_FORCE and NX_ACCELERATION act during every step of the next simulate; NX_IMPULSE and
    // NX_VELOCITY_CHANGE change the velocity at once. Static and kinematic actors take none.
    void addForce(const NxVec3& force, NxForceMode mode = NX_FORCE, bool wakeup = true);
    void addForceAtPos(const NxVec3& force, const NxVec3& position, NxForceMode mode = NX_FORCE, bool wakeup = true);
    // The same with the force, the position or both in the actor's own frame.
    void addForceAtLocalPos(const NxVec3& force, const NxVec3& position, NxForceMode mode = NX_FORCE,
                            bool wakeup = true);
    void addLocalForceAtPos(const NxVec3& force, const NxVec3& position, NxForceMode mode = NX_FORCE,
                            bool wakeup = true);
    void addLocalForceAtLocalPos(const NxVec3& force, const NxVec3& position, NxForceMode mode = NX_FORCE,
                                 bool wakeup = true);
    void addLocalForce(const NxVec3& force, NxForceMode mode = NX_FORCE, bool wakeup = true);
    void addTorque(const NxVec3& torque, NxForceMode mode = NX_FORCE, bool wakeup = true);
    void addLocalTorque(const NxVec3& torque, NxForceMode mode = NX_FORCE, bool wakeup = true);
    NxVec3 getLinearVelocity() const;
    void setLinearVelocity(const NxVec3& velocity);
    NxVec3 getAngularVelocity() const;
    NxReal getMass() const;
    NxU32 getNbShapes() const;
    NxShape* const* getShapes() const;
    // A further shape on the actor; null (NXE_INVALID_PARAMETER) for a descriptor that is not
    // valid or one the actor's kind does not take. Its mass does not change.
    NxShape* createShape(const NxShapeDesc& desc);
    // The last shape stays: an actor has at least one.
    void releaseShape(NxShape& shape);
    NxU16 getGroup() const;
    void setGroup(NxU16 group);
    const char* getName() const;
    void setName(const char* name);
    // The user actor-pair filter is asked again about every pair with this actor.
    void resetUserActorPairFiltering();
    // A dynamic actor that came to rest moves again; nothing for others.
    void wakeUp();
    bool isSleeping() const;
    // The actor as a descriptor: pose, group, name and user data; no shapes and no body (a
    // dynamic actor's comes from saveBodyDesc, false for a static one).
    bool saveToDesc(NxActorDesc& desc) const;
    bool saveBodyDesc(NxBodyDesc& body) const;
    void* userData = nullptr;
};

// One pair that the user filter decides on; `filtered` true drops the pair.
struct NxActorPairFilter
{
    NxActor* actor[2] = {nullptr, nullptr};
    bool filtered = false;
};

class NxUserActorPairFiltering
{
public:
    virtual ~NxUserActorPairFiltering() = default;
    virtual void onActorPairs(NxActorPairFilter* filterArray, NxU32 arraySize) = 0;
};

// ---- Contact and trigger reports ---------------------------------------------------------------
// Both are called from fetchResults, on the thread that fetches, once for each pair whose
// notification flags (the actor groups' pair flags) ask for one of the events that step had.

// The points of one notified pair, read with NxContactStreamIterator: its shape pairs, each with
// patches of one normal and their points. The words are the layer's own layout.
using NxConstContactStream = const NxU32*;

struct NxContactPair
{
    NxActor* actors[2] = {nullptr, nullptr};
    NxConstContactStream stream = nullptr;
    NxVec3 sumNormalForce;
    NxVec3 sumFrictionForce;
    bool isDeletedActor[2] = {false, false};
};

class NxContactStreamIterator
{
public:
    explicit NxContactStreamIterator(NxConstContactStream stream);
    NxU32 getNumPairs() const { return m_pairs; }
    bool goNextPair();
    NxShape* getShape(NxU32 index) const { return index < 2 ? m_shapes[index] : nullptr; }
    NxU32 getNumPatches() const { return m_patches; }
    bool goNextPatch();
    const NxVec3& getPatchNormal() const { return m_normal; }
    NxU32 getNumPoints() const { return m_points; }
    bool goNextPoint();
    const NxVec3& getPoint() const { return m_point; }
    NxReal getSeparation() const { return m_separation; }

private:
    NxU32 Next();
    NxReal NextReal();
    NxConstContactStream m_stream;
    NxU32 m_pairs = 0;
    NxU32 m_pairsLeft = 0;
    NxU32 m_patches = 0;
    NxU32 m_patchesLeft = 0;
    NxU32 m_points = 0;
    NxU32 m_pointsLeft = 0;
    NxShape* m_shapes[2] = {nullptr, nullptr};
    NxVec3 m_normal;
    NxVec3 m_point;
    NxReal m_separation = 0;
};

class NxUserContactReport
{
public:
    virtual ~NxUserContactReport() = default;
    // `events`: the NxContactPairFlag notifications of this pair in the step.
    virtual void onContactNotify(NxContactPair& pair, NxU32 events) = 0;
};

// A trigger event's status: NX_TRIGGER_ON_ENTER (1), NX_TRIGGER_ON_LEAVE (2), NX_TRIGGER_ON_STAY (4),
// each only where the trigger shape's flags ask for it.
using NxTriggerFlag = NxU32;

class NxUserTriggerReport
{
public:
    virtual ~NxUserTriggerReport() = default;
    virtual void onTrigger(NxShape& triggerShape, NxShape& otherShape, NxTriggerFlag status) = 0;
};

class NxPhysicsSDK
{
public:
    void release();

    bool setParameter(NxParameter parameter, NxReal value);
    NxReal getParameter(NxParameter parameter) const;

    NxU32 getNbScenes() const;
    NxScene* getScene(NxU32 index);
    // Null, with NXE_INVALID_PARAMETER, for a descriptor that is not valid. createScene() takes
    // the descriptor's defaults.
    NxScene* createScene(const NxSceneDesc& desc);
    NxScene* createScene();
    void releaseScene(NxScene& scene);

    NxConvexMesh* createConvexMesh(const NxStream& stream);
    NxTriangleMesh* createTriangleMesh(const NxStream& stream);
    NxClothMesh* createClothMesh(NxStream& stream);
    // A mesh still referenced by a shape or cloth is refused (NXE_INVALID_OPERATION).
    void releaseConvexMesh(NxConvexMesh& mesh);
    void releaseTriangleMesh(NxTriangleMesh& mesh);
    void releaseClothMesh(NxClothMesh& mesh);
    NxU32 getNbConvexMeshes() const;
    NxU32 getNbTriangleMeshes() const;
    NxU32 getNbClothMeshes() const;

    NxFoundationSDK& getFoundationSDK();
};

class NxScene
{
public:
    // Null while the visualisation scale (parameter 9) or the collision-shape switch (39) is 0.
    const NxDebugRenderable* getDebugRenderable();
    NxPhysicsSDK& getPhysicsSDK();

    bool saveToDesc(NxSceneDesc& desc) const;
    void setGravity(const NxVec3& gravity);
    void getGravity(NxVec3& gravity) const;
    void* userData = nullptr;

    // Simulation. A fixed step method adds each simulate's time to an accumulator and takes
    // n = floor(accumulator / step) steps of `step`, at most maxIter of them: the whole steps
    // beyond are dropped, the remainder below one step is kept. A variable one takes one step of
    // the time given. simulate while results are pending is refused (NXE_INVALID_OPERATION, as
    // is a negative or non-finite time); fetchResults ends the step and answers whether one
    // was pending.
    void setTiming(NxReal maxTimestep = 1.0f / 60.0f, NxU32 maxIter = 8, NxTimeStepMethod method = NX_TIMESTEP_FIXED);
    // The sub-steps of the last simulate call.
    void getTiming(NxReal& maxTimestep, NxU32& maxIter, NxTimeStepMethod& method, NxU32* numSubSteps = nullptr) const;
    void simulate(NxReal elapsedTime);
    bool flushStream();
    bool fetchResults(NxSimulationStatus status, bool block = false);
    bool checkResults(NxSimulationStatus status, bool block = false) const;
    // Simulate calls since the scene was made, and the time the steps advanced it.
    NxU32 getSimulationCount() const;
    NxReal getSimulatedTime() const;

    // Collision groups 0 to 31; every pair collides at first. Both orders of a pair are one
    // entry; a group outside 0 to 31 is refused (NXE_INVALID_PARAMETER).
    void setGroupCollisionFlag(NxU16 group1, NxU16 group2, bool enable);
    bool getGroupCollisionFlag(NxU16 group1, NxU16 group2) const;
    // Contact notification flags of a pair of actor groups (0 to 31), both orders one entry.
    void setActorGroupPairFlags(NxU16 group1, NxU16 group2, NxU32 flags);
    NxU32 getActorGroupPairFlags(NxU16 group1, NxU16 group2) const;

    // The group-mask filter: two shapes with masks A and B may touch when
    //   any word of ((A op0 K0) op2 (B op1 K1)) is non-zero
    // equals the filter bool. With the bool false, both constants zero and every op AND the
    // result is zero for all masks, so the filter excludes nothing.
    void setFilterOps(NxFilterOp op0, NxFilterOp op1, NxFilterOp op2);
    void getFilterOps(NxFilterOp& op0, NxFilterOp& op1, NxFilterOp& op2) const;
    void setFilterBool(bool flag);
    bool getFilterBool() const;
    void setFilterConstant0(const NxGroupsMask& mask);
    void setFilterConstant1(const NxGroupsMask& mask);
    NxGroupsMask getFilterConstant0() const;
    NxGroupsMask getFilterConstant1() const;
    bool passesGroupsMaskFilter(const NxGroupsMask& a, const NxGroupsMask& b) const;
    // Queries wait while another thread changes the filter; the layer has no threads, so these
    // only count: a scene released with the queries locked reports it.
    void lockQueries();
    void unlockQueries();

    // Materials. Index 0 is the scene's default material, always there and never released; a new
    // material takes the lowest free index from 1 (null with NXE_INVALID_PARAMETER for a
    // descriptor that is not valid, NXE_OUT_OF_MEMORY past 65535).
    NxMaterial* createMaterial(const NxMaterialDesc& desc);
    void releaseMaterial(NxMaterial& material);
    // Null for an index without a material.
    NxMaterial* getMaterialFromIndex(NxMaterialIndex index);
    NxU32 getNbMaterials() const;
    // The highest index in use plus one.
    NxMaterialIndex getHighestMaterialIndex() const;

    // Actors. Null, with NXE_INVALID_PARAMETER, for a descriptor that is not valid (a shape's
    // mesh that is not one of the SDK's included).
    NxActor* createActor(const NxActorDesc& desc);
    void releaseActor(NxActor& actor);
    NxU32 getNbActors() const;
    NxActor** getActors();
    // Shapes of both pairs' actors with flags NX_IGNORE_PAIR never touch.
    void setActorPairFlags(NxActor& actor1, NxActor& actor2, NxU32 flags);
    NxU32 getActorPairFlags(NxActor& actor1, NxActor& actor2) const;
    // Joints (PhysxJoints.h). Null, with NXE_INVALID_PARAMETER, for a descriptor that is not valid
    // or names an actor of another scene.
    NxJoint* createJoint(const NxJointDesc& desc);
    void releaseJoint(NxJoint& joint);
    NxU32 getNbJoints() const;
    // Cloths (PhysxCloth.h), in creation order. Null, with NXE_INVALID_PARAMETER, for a descriptor
    // that is not valid or a cloth mesh that is not the SDK's; the cloth holds a reference to its
    // mesh until released.
    NxCloth* createCloth(const NxClothDesc& desc);
    void releaseCloth(NxCloth& cloth);
    NxU32 getNbCloths() const;
    NxCloth** getCloths();
    void setUserActorPairFiltering(NxUserActorPairFiltering* callback);
    void setUserContactReport(NxUserContactReport* callback);
    NxUserContactReport* getUserContactReport() const;
    void setUserTriggerReport(NxUserTriggerReport* callback);
    NxUserTriggerReport* getUserTriggerReport() const;
    // Shapes whose world bounds meet the sphere, of the kinds asked, in actor order; at most
    // `capacity` are written, the count written is returned. Groups outside `activeGroups` are
    // left out; with a mask, shapes whose groups mask shares no bit with it too.
    NxU32 overlapSphereShapes(const NxSphere& sphere, NxShapesType kinds, NxU32 capacity, NxShape** shapes,
                              NxU32 activeGroups = 0xFFFFFFFFu, const NxGroupsMask* groupsMask = nullptr);

    // ---- Scene queries over the shapes of the kinds asked, in groups of `groups` (a bit per
    // group), and, with a groups mask, only shapes that the scene's group-mask filter lets meet
    // it. Rays, sweeps and overlaps find candidates through the broad phase and test each shape
    // with the collision library's own ray, contact and convex-cast tests. Rays and sweeps pass
    // over trigger shapes. Hits of equal distance come in the order their actors were created,
    // then in shape order.
    // The nearest shape hit within maxDist, or null. The bounds forms test the shapes' world
    // bounds instead of the shapes.
    NxShape* raycastClosestShape(const NxRay& worldRay, NxShapesType kinds, NxRaycastHit& hit,
                                 NxU32 groups = 0xFFFFFFFFu, NxReal maxDist = NX_MAX_F32, NxU32 hintFlags = 0xFFFFFFFFu,
                                 const NxGroupsMask* groupsMask = nullptr, NxShape** cache = nullptr) const;
    NxShape* raycastClosestBounds(const NxRay& worldRay, NxShapesType kinds, NxRaycastHit& hit,
                                  NxU32 groups = 0xFFFFFFFFu, NxReal maxDist = NX_MAX_F32,
                                  NxU32 hintFlags = 0xFFFFFFFFu, const NxGroupsMask* groupsMask = nullptr) const;
    // Every shape hit within maxDist, nearest first, handed to the report until it answers false;
    // the number of shapes hit.
    NxU32 raycastAllShapes(const NxRay& worldRay, NxUserRaycastReport& report, NxShapesType kinds,
                           NxU32 groups = 0xFFFFFFFFu, NxReal maxDist = NX_MAX_F32, NxU32 hintFlags = 0xFFFFFFFFu,
                           const NxGroupsMask* groupsMask = nullptr) const;
    NxU32 raycastAllBounds(const NxRay& worldRay, NxUserRaycastReport& report, NxShapesType kinds,
                           NxU32 groups = 0xFFFFFFFFu, NxReal maxDist = NX_MAX_F32, NxU32 hintFlags = 0xFFFFFFFFu,
                           const NxGroupsMask* groupsMask = nullptr) const;
    bool raycastAnyShape(const NxRay& worldRay, NxShapesType kinds, NxU32 groups = 0xFFFFFFFFu,
                         NxReal maxDist = NX_MAX_F32, const NxGroupsMask* groupsMask = nullptr,
                         NxShape** cache = nullptr) const;
    bool raycastAnyBounds(const NxRay& worldRay, NxShapesType kinds, NxU32 groups = 0xFFFFFFFFu,
                          NxReal maxDist = NX_MAX_F32, const NxGroupsMask* groupsMask = nullptr) const;
    // The shapes overlapping the volume: up to `capacity` written to `shapes` (when given), every
    // one handed to the report (when given); the number found. Without `accurate` a shape counts
    // when its world bounds meet the volume's.
    NxU32 overlapSphereShapes(const NxSphere& sphere, NxShapesType kinds, NxU32 capacity, NxShape** shapes,
                              NxUserEntityReport<NxShape*>* report, NxU32 activeGroups,
                              const NxGroupsMask* groupsMask, bool accurate);
    NxU32 overlapCapsuleShapes(const NxCapsule& capsule, NxShapesType kinds, NxU32 capacity, NxShape** shapes,
                               NxUserEntityReport<NxShape*>* report, NxU32 activeGroups = 0xFFFFFFFFu,
                               const NxGroupsMask* groupsMask = nullptr, bool accurate = false);
    NxU32 overlapOBBShapes(const NxBox& box, NxShapesType kinds, NxU32 capacity, NxShape** shapes,
                           NxUserEntityReport<NxShape*>* report, NxU32 activeGroups = 0xFFFFFFFFu,
                           const NxGroupsMask* groupsMask = nullptr, bool accurate = false);
    // The capsule or box moved by `motion`: the shapes it meets (statics and dynamics by the
    // flags), up to `capacity` hits written and every hit handed to the report, nearest first;
    // without NX_SF_ALL_HITS only the nearest. The number of hits.
    NxU32 linearCapsuleSweep(const NxCapsule& worldCapsule, const NxVec3& motion, NxU32 flags, void* userData,
                             NxU32 capacity, NxSweepQueryHit* hits, NxUserEntityReport<NxSweepQueryHit>* report,
                             NxU32 activeGroups = 0xFFFFFFFFu, const NxGroupsMask* groupsMask = nullptr);
    NxU32 linearOBBSweep(const NxBox& worldBox, const NxVec3& motion, NxU32 flags, void* userData, NxU32 capacity,
                         NxSweepQueryHit* hits, NxUserEntityReport<NxSweepQueryHit>* report,
                         NxU32 activeGroups = 0xFFFFFFFFu, const NxGroupsMask* groupsMask = nullptr);
};

class NxConvexMesh
{
public:
    bool saveToDesc(NxConvexMeshDesc& desc) const;
    NxU32 getReferenceCount() const;
};

class NxTriangleMesh
{
public:
    bool saveToDesc(NxTriangleMeshDesc& desc) const;
    NxU32 getReferenceCount() const;
};

class NxClothMesh
{
public:
    bool saveToDesc(NxClothMeshDesc& desc) const;
    NxU32 getReferenceCount() const;
};

// ---- Character controllers ---------------------------------------------------------------------
// A controller is a kinematic actor with one shape (a capsule upright along the up axis, or an
// axis-aligned box) that moves only through `move`, a collide-and-slide over the scene's sweeps:
//   - the displacement splits into its part along the up axis and the side part;
//   - up pass: by the upward part, plus the step offset when there is a side part; a hit there
//     sets the up flag (1 << 1) when the upward part itself was cut short;
//   - side pass: at most five sweeps; each stops `skinWidth` short of the first shape met and
//     slides the rest along it. A contact whose normal's up component is at least the slope
//     limit is ground to walk on; a steeper one is a wall (the sides flag, 1 << 0), along which
//     the rest slides without climbing;
//   - down pass: by the downward part plus what the up pass climbed; a hit sets the down flag
//     (1 << 2) and the controller rests `skinWidth` above it.
// A move shorter than its minimum distance does nothing more; the sharpness is taken and not used
// (positions are not smoothed: the filtered and debug positions are the position). The groups
// mask reaches the sweeps only when one of its words has a bit set: an all-zero mask leaves the
// shapes to the active groups alone. A controller with collision off moves the whole way. The
// shapes of the moving controller's own actor are never met; another controller's are, even where
// they are triggers (other trigger shapes are passed over, as in the scene's sweeps).
// Each shape or controller first touched in a move (not touched by the previous one) goes to
// the hit report once; its answer is recorded (lastAction) and nothing is pushed. Positions are
// double precision; the actor follows them.
struct NxExtendedVec3
{
    NxF64 x = 0, y = 0, z = 0;
};

enum NxControllerType : NxU32
{
    NX_CONTROLLER_BOX = 0,
    NX_CONTROLLER_CAPSULE = 1,
};

enum NxControllerFlag : NxU32
{
    NXCC_COLLISION_SIDES = 1u << 0,
    NXCC_COLLISION_UP = 1u << 1,
    NXCC_COLLISION_DOWN = 1u << 2,
};

enum NxCCTInteractionFlag : NxU32
{
    NXIF_INTERACTION_INCLUDE = 0,
    NXIF_INTERACTION_EXCLUDE = 1,
    NXIF_INTERACTION_USE_FILTER = 2,
};

enum NxControllerAction : NxU32
{
    NX_ACTION_NONE = 0,
    NX_ACTION_PUSH = 1,
};

enum NxCapsuleClimbingMode : NxU32
{
    CLIMB_EASY = 0,
    CLIMB_CONSTRAINED = 1,
};

class NxController;

struct NxControllerShapeHit
{
    NxController* controller = nullptr;
    NxShape* shape = nullptr;
    NxExtendedVec3 worldPos;
    NxVec3 worldNormal;
    NxU32 id = 0;
    NxVec3 dir;
    NxF32 length = 0;
};

struct NxControllersHit
{
    NxController* controller = nullptr;
    NxController* other = nullptr;
};

class NxUserControllerHitReport
{
public:
    virtual ~NxUserControllerHitReport() = default;
    virtual NxControllerAction onShapeHit(const NxControllerShapeHit& hit) = 0;
    virtual NxControllerAction onControllerHit(const NxControllersHit& hit) = 0;
};

// Valid with a slope limit in [0, 1], a skin width and step offset of 0 or more, finite, and
// sizes above 0.
class NxControllerDesc
{
public:
    virtual ~NxControllerDesc() = default;
    NxControllerType getType() const { return type; }
    virtual bool isValid() const;

    NxExtendedVec3 position;
    // A height-field axis; NX_NOT_HEIGHTFIELD is taken as z.
    NxHeightFieldAxis upDirection = NX_Y;
    NxF32 slopeLimit = 0.707f;
    NxF32 skinWidth = 0.1f;
    NxF32 stepOffset = 0.5f;
    NxUserControllerHitReport* callback = nullptr;
    NxCCTInteractionFlag interactionFlag = NXIF_INTERACTION_INCLUDE;
    void* userData = nullptr;

protected:
    explicit NxControllerDesc(NxControllerType kind) : type(kind) {}
    NxControllerDesc(const NxControllerDesc&) = default;
    NxControllerDesc& operator=(const NxControllerDesc&) = default;

private:
    NxControllerType type;
};

// Half extents, along the world's axes.
class NxBoxControllerDesc final : public NxControllerDesc
{
public:
    NxBoxControllerDesc() : NxControllerDesc(NX_CONTROLLER_BOX) {}
    bool isValid() const override;
    NxVec3 extents{0.5f, 1.0f, 0.5f};
};

// `height` is the cylinder's length between the two caps' centres.
class NxCapsuleControllerDesc final : public NxControllerDesc
{
public:
    NxCapsuleControllerDesc() : NxControllerDesc(NX_CONTROLLER_CAPSULE) {}
    bool isValid() const override;
    NxF32 radius = 0;
    NxF32 height = 0;
    NxCapsuleClimbingMode climbingMode = CLIMB_EASY;
};

class NxController
{
public:
    NxControllerType getType() const;
    // Non-finite displacements move nothing and leave the flags as they were.
    void move(const NxVec3& displacement, NxU32 activeGroups, NxF32 minDistance, NxU32& collisionFlags,
              NxF32 sharpness = 1.0f, const NxGroupsMask* groupsMask = nullptr);
    // A teleport; false for a position that is not finite.
    bool setPosition(const NxExtendedVec3& position);
    const NxExtendedVec3& getPosition() const;
    const NxExtendedVec3& getFilteredPosition() const;
    const NxExtendedVec3& getDebugPosition() const;
    NxActor* getActor() const;
    void setStepOffset(NxF32 offset);
    void setCollision(bool enabled);
    void setInteraction(NxCCTInteractionFlag flag);
    NxCCTInteractionFlag getInteraction() const;
    // The layer keeps no cache of the scene, so there is nothing to forget.
    void reportSceneChanged();
    // The answer the hit report gave last (NX_ACTION_NONE before any).
    NxControllerAction getLastAction() const;
    void* getUserData() const;
    // The layer's own state of the controller.
    void* state = nullptr;

protected:
    NxController() = default;
};

class NxBoxController : public NxController
{
public:
    const NxVec3& getExtents() const;
    bool setExtents(const NxVec3& extents);
};

class NxCapsuleController : public NxController
{
public:
    NxF32 getRadius() const;
    bool setRadius(NxF32 radius);
    NxF32 getHeight() const;
    bool setHeight(NxF32 height);
    NxCapsuleClimbingMode getClimbingMode() const;
};

// One manager per scene's controllers.
class NxControllerManager
{
public:
    NxU32 getNbControllers() const;
    NxController* getController(NxU32 index);
    // Null (NXE_INVALID_PARAMETER) without a scene or for a descriptor that is not valid.
    NxController* createController(NxScene* scene, const NxControllerDesc& desc);
    // Releases the controller and its actor.
    void releaseController(NxController& controller);
    // Called after each step; the controllers keep their positions, so it only counts.
    void updateControllers();
    NxU32 getUpdateCount() const;
    void purgeControllers();
};

// Null without an allocator or when memory runs out.
NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator);
void NxReleaseControllerManager(NxControllerManager* manager);

// Null with *errorCode set for a wrong version, a missing allocator or output stream, a bad
// descriptor, a second SDK while one lives, or a platform that cannot start physics.
NxPhysicsSDK* NxCreatePhysicsSDK(NxU32 sdkVersion, NxUserAllocator* allocator, NxUserOutputStream* outputStream,
                                 const NxPhysicsSDKDesc& desc, NxSDKCreateError* errorCode);
// The live SDK's foundation, or null when none lives.
NxFoundationSDK* NxGetFoundationSDK();

bool NxInitCooking(NxUserAllocator* allocator, NxUserOutputStream* outputStream);
void NxCloseCooking();
// Each checks the descriptor (counts, strides, index range, a hull of volume), writes one cooked
// record to the stream and answers true; false with an error on the cooking output otherwise.
bool NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream);
bool NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream);
bool NxCookClothMesh(const NxClothMeshDesc& desc, NxStream& stream);

#include "platform/physx/PhysxJoints.h"
#include "platform/physx/PhysxCloth.h"
