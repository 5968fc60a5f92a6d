#pragma once
// The SDK layer's cloth: a cloth descriptor with the layer's defaults and validity rules, the
// receive buffers a cloth writes its simulated mesh into, and the live cloth a scene makes from a
// cooked cloth mesh (PhysxCloth.cpp). Included by PhysX.h.
//
// A cloth is a Bullet soft body built from the cloth mesh's vertices (under the descriptor's global
// pose) and triangles, stepped with the scene's step: stretching and bending stiffness become its
// links' and bending links' stiffness, damping, friction and pressure its own coefficients and the
// thickness its collision margin. Attachments are recorded in order; a vertex attached to a shape
// of a dynamic actor becomes an anchor on that actor's body, one attached to a static shape stays
// where it is. External and wind acceleration act on every vertex each step, gravity only with
// NX_CLF_GRAVITY. The soft body meets no shapes of the scene besides its anchors, and tearing is
// left out: the tear factor is kept and answered but never tears. After each step the positions,
// the normals (averaged over the triangles at a vertex), the indices and the counts are written
// into the descriptor's mesh data, never past the buffers' capacities.

class NxScene;
class NxShape;
class NxClothMesh;

enum NxClothFlag : NxU32
{
    NX_CLF_PRESSURE = 1u << 0,
    // Not simulated: the cloth keeps its shape and place until the flag is cleared.
    NX_CLF_STATIC = 1u << 1,
    NX_CLF_GRAVITY = 1u << 5,
};

enum NxClothAttachmentFlag : NxU32
{
    NX_CLOTH_ATTACHMENT_TWOWAY = 1u << 0,
    NX_CLOTH_ATTACHMENT_TEARABLE = 1u << 1,
};

// Where a cloth writes its simulated mesh; the layer writes positions and normals as three floats
// and indices as 32-bit words, each at its stride.
struct NxMeshData
{
    void* verticesPosBegin = nullptr;
    void* verticesNormalBegin = nullptr;
    NxU32 verticesPosByteStride = 0;
    NxU32 verticesNormalByteStride = 0;
    NxU32 maxVertices = 0;
    NxU32* numVerticesPtr = nullptr;
    void* indicesBegin = nullptr;
    NxU32 indicesByteStride = 0;
    NxU32 maxIndices = 0;
    NxU32* numIndicesPtr = nullptr;
    // A tearable cloth's parent of each vertex; this layer never tears, so it writes none.
    void* parentIndicesBegin = nullptr;
    NxU32 parentIndicesByteStride = 0;
    NxU32 maxParentIndices = 0;
    NxU32* numParentIndicesPtr = nullptr;
    NxU32 flags = 0;
    const char* name = nullptr;
};

class NxClothDesc
{
public:
    void setToDefault() { *this = NxClothDesc(); }
    // A cloth mesh, thickness and density above 0, every stiffness, coefficient and factor in
    // range (stiffnesses, damping and friction within 0 to 1, the rest >= 0, a tear factor >= 1),
    // at least one solver iteration and a collision group below 32.
    bool isValid() const;

    NxMat34 globalPose;
    NxReal thickness = 0.01f;
    NxReal density = 1;
    NxReal bendingStiffness = 1;
    NxReal stretchingStiffness = 1;
    NxReal dampingCoefficient = 0.5f;
    NxReal friction = 0.5f;
    NxReal pressure = 1;
    NxReal tearFactor = 1.5f;
    NxReal collisionResponseCoefficient = 0.2f;
    NxReal attachmentResponseCoefficient = 0.2f;
    NxReal attachmentTearFactor = 1.5f;
    NxReal toFluidResponseCoefficient = 1;
    NxReal fromFluidResponseCoefficient = 1;
    NxReal minAdhereVelocity = 1;
    NxU32 solverIterations = 5;
    NxVec3 externalAcceleration;
    NxVec3 windAcceleration;
    NxReal wakeUpCounter = 0.4f;
    NxReal sleepLinearVelocity = -1;
    NxMeshData meshData;
    NxU16 collisionGroup = 0;
    NxGroupsMask groupsMask;
    NxBounds3 validBounds;
    NxReal relativeGridSpacing = 0.25f;
    NxU32 flags = NX_CLF_GRAVITY;
    NxClothMesh* clothMesh = nullptr;
    void* userData = nullptr;
    const char* name = nullptr;
    void* compartment = nullptr;
};

class NxCloth
{
public:
    NxScene& getScene() const;
    NxClothMesh* getClothMesh() const;
    NxU32 getFlags() const;
    void setFlags(NxU32 flags);
    NxU16 getGroup() const;
    NxGroupsMask getGroupsMask() const;
    NxMeshData getMeshData() const;

    // Awake for at least `counter` seconds of simulation, or until put to sleep.
    void wakeUp(NxReal counter = 0.4f);
    void putToSleep();
    bool isSleeping() const;
    // Grows `bounds` by the cloth's current vertices.
    void getWorldBounds(NxBounds3& bounds) const;

    // Every vertex of the cloth within its thickness of the shape is attached to it.
    void attachToShape(const NxShape* shape, NxU32 attachmentFlags);
    // Every shape of the scene that the cloth's bounds meet, as attachToShape does.
    void attachToCollidingShapes(NxU32 attachmentFlags);
    // The vertex stays at `localPos` in the shape's frame. A vertex index beyond the cloth is
    // refused (NXE_INVALID_PARAMETER).
    void attachVertexToShape(NxU32 vertexId, const NxShape* shape, const NxVec3& localPos, NxU32 attachmentFlags);
    // The attachments in the order made: shape, vertex (all ones for a whole-shape one), flags.
    NxU32 getNbAttachments() const;
    bool getAttachment(NxU32 index, const NxShape*& shape, NxU32& vertexId, NxU32& flags) const;

    NxU32 getNumberOfParticles() const;
    NxVec3 getPosition(NxU32 vertexId) const;

    void setThickness(NxReal value);
    NxReal getThickness() const;
    void setBendingStiffness(NxReal value);
    NxReal getBendingStiffness() const;
    void setStretchingStiffness(NxReal value);
    NxReal getStretchingStiffness() const;
    void setDampingCoefficient(NxReal value);
    NxReal getDampingCoefficient() const;
    void setFriction(NxReal value);
    NxReal getFriction() const;
    void setPressure(NxReal value);
    NxReal getPressure() const;
    void setTearFactor(NxReal value);
    NxReal getTearFactor() const;
    void setExternalAcceleration(const NxVec3& value);
    NxVec3 getExternalAcceleration() const;
    void setWindAcceleration(const NxVec3& value);
    NxVec3 getWindAcceleration() const;

    void* userData = nullptr;

protected:
    NxCloth() = default;
    ~NxCloth() = default;
};
