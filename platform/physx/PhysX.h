#pragma once
// The rigid-body physics SDK (version word 0x02080100) with its cooking and character-controller
// libraries, headless and on Linux: the loader, the SDK object, cooking, meshes read back from
// cooked bytes, the shape descriptors and the debug renderable, under the SDK's own names and
// shaped as the physics layer calls them. Collision, dynamics, joints and cloth are Bullet's; the convex hull comes from
// Bullet's hull computer.
//
// Left out: hardware scenes, fluids, wheels, force fields, height fields, the SDK's own cooked
// format (ours is below) and the remote debugger's socket (a connect is recorded, nothing more).
// The layer has no thread and no clock of its own.
//
// Every object and buffer of the layer is allocated through the user allocator that the SDK was
// created with (cooking: the one given to NxInitCooking), so a counting allocator sees every
// block come back after release. Errors go to the user output stream with the SDK's error codes.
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

class NxPhysicsSDK
{
public:
    void release();

    bool setParameter(NxParameter parameter, NxReal value);
    NxReal getParameter(NxParameter parameter) const;

    NxU32 getNbScenes() const;
    NxScene* getScene(NxU32 index);
    // A scene with no actors yet: the debug renderable's own lines only. The scene descriptor
    // comes with the simulation.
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
