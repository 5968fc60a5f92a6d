// The physics SDK layer: the loader's refusals, parameters, cooking that is deterministic and
// checks what it is given, meshes made back from cooked bytes (and refused from cut or foreign
// ones), the debug renderable, and every block returned to the allocator.

#include "platform/physx/PhysX.h"
#include "platform/physx/PhysxTestAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace PhysxSdkTestLocal
{
// Counts live blocks so that TearDown can find a leak. The other allocation overloads go through
// malloc(size), which keeps the counting in one place.
class CountingAllocator : public NxUserAllocator
{
public:
    void* mallocDEBUG(size_t size, const char*, int, const char*, NxU32) override { return malloc(size); }
    void* mallocDEBUG(size_t size, const char*, int) override { return malloc(size); }
    void* malloc(size_t size, NxU32) override { return malloc(size); }
    // Inside the class the bare name malloc means these members, so the heap call needs its std::
    // prefix to avoid calling itself.
    void* malloc(size_t size) override
    {
        ++live;
        return std::malloc(size);
    }
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override
    {
        // Freeing null is allowed and must not lower the count.
        if (memory)
            --live;
        std::free(memory);
    }
    long live = 0;
};

// Keeps codes and messages in the order reported. Tests compare the whole list of codes, so a
// surplus report fails them too.
class RecordingOutput : public NxUserOutputStream
{
public:
    void reportError(NxErrorCode code, const char* message, const char*, int) override
    {
        codes.push_back(code);
        messages.emplace_back(message);
    }
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char*) override {}
    std::vector<NxErrorCode> codes;
    std::vector<std::string> messages;
};

// Bytes in memory; reads past the end give 0 and mark the stream failed.
class ByteStream : public NxStream
{
public:
    NxU8 readByte() const override { return Read<NxU8>(); }
    NxU16 readWord() const override { return Read<NxU16>(); }
    NxU32 readDword() const override { return Read<NxU32>(); }
    NxF32 readFloat() const override { return Read<NxF32>(); }
    NxF64 readDouble() const override { return Read<NxF64>(); }
    // A request that does not fit copies nothing, leaves the position alone and marks the stream
    // failed; later reads are then refused even if they would fit. The subtraction cannot wrap,
    // because the position moves forward only by sizes that fitted.
    void readBuffer(void* buffer, NxU32 size) const override
    {
        if (failed || bytes.size() - at < size)
        {
            failed = true;
            return;
        }
        std::memcpy(buffer, bytes.data() + at, size);
        at += size;
    }
    // Values are stored in the machine's own byte order and read back the same way. Writing
    // appends at the end and does not touch the read position.
    NxStream& storeByte(NxU8 b) override { return storeBuffer(&b, 1); }
    NxStream& storeWord(NxU16 w) override { return storeBuffer(&w, 2); }
    NxStream& storeDword(NxU32 d) override { return storeBuffer(&d, 4); }
    NxStream& storeFloat(NxF32 f) override { return storeBuffer(&f, 4); }
    NxStream& storeDouble(NxF64 f) override { return storeBuffer(&f, 8); }
    NxStream& storeBuffer(const void* buffer, NxU32 size) override
    {
        const auto* p = static_cast<const NxU8*>(buffer);
        bytes.insert(bytes.end(), p, p + size);
        return *this;
    }
    bool hasFailed() const override { return failed; }

    template <class T>
    T Read() const
    {
        // Covers both failure paths: the value starts at zero, and a stream that has failed yields
        // zero again.
        T value{};
        readBuffer(&value, sizeof value);
        return failed ? T{} : value;
    }

    std::vector<NxU8> bytes;
    // The read methods are const in the interface, yet they must advance the position and record
    // failure, hence the mutable members.
    mutable size_t at = 0;
    mutable bool failed = false;
};

// Gives a fresh stream positioned at the start of the bytes. As reading is const, the result can
// also be passed directly as a temporary.
ByteStream Bytes(const std::vector<NxU8>& bytes)
{
    ByteStream stream;
    stream.bytes = bytes;
    return stream;
}

// A unit cube, with one extra point inside it that the hull drops.
const float kCube[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 0.5f, 0.5f, 0.5f};
// Two triangles over the first four cube points, the face at z = 0. They share the edge between
// points 1 and 2 and wind the same way.
const NxU32 kTwoTriangles[] = {0, 1, 2, 2, 1, 3};

// Holds one SDK and an open cooking library on the same allocator and output. Both objects are
// members, so they outlive the SDK that was handed their addresses.
class PhysxSdk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PhysxTestAccess::Reset();
        NxSDKCreateError error = NXCE_NO_ERROR;
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output, NxPhysicsSDKDesc{}, &error);
        ASSERT_NE(sdk, nullptr);
        ASSERT_TRUE(NxInitCooking(&allocator, &output));
    }
    void TearDown() override
    {
        // Cooking is closed and the SDK released before anything is counted. Meshes and scenes
        // that a test leaves behind are freed with the SDK, so the zero counts cover them too.
        NxCloseCooking();
        if (sdk)
            sdk->release();
        EXPECT_EQ(NxGetFoundationSDK(), nullptr);
        EXPECT_EQ(allocator.live, 0);
        EXPECT_EQ(PhysxTestAccess::LiveAllocations(), 0);
        PhysxTestAccess::Reset();
    }

    // Cooks nine packed points, 12 bytes each, and lets the library build the hull, as no
    // triangles are supplied. A failure is recorded but does not stop the caller.
    std::vector<NxU8> CookCube()
    {
        NxConvexMeshDesc desc;
        desc.numVertices = 9;
        desc.pointStrideBytes = 12;
        desc.points = kCube;
        desc.flags = NX_CF_COMPUTE_CONVEX;
        ByteStream out;
        EXPECT_TRUE(NxCookConvexMesh(desc, out));
        return out.bytes;
    }

    // The baseline that the refusal cases alter one field at a time. Its pointers refer to
    // file-level arrays, so the returned descriptor stays usable.
    NxTriangleMeshDesc Square()
    {
        NxTriangleMeshDesc desc;
        desc.numVertices = 4;
        desc.numTriangles = 2;
        desc.pointStrideBytes = 12;
        desc.triangleStrideBytes = 12;
        desc.points = kCube;
        desc.triangles = kTwoTriangles;
        return desc;
    }

    CountingAllocator allocator;
    RecordingOutput output;
    NxPhysicsSDK* sdk = nullptr;
};

// Runs without the fixture, because a live SDK would turn these refusals into NXCE_IN_USE_ERROR.
TEST(PhysxLoader, RefusesWrongVersionFailureSwitchBadDescriptorAndInjectedFailures)
{
    CountingAllocator allocator;
    RecordingOutput output;
    struct Case
    {
        const char* name;
        NxU32 version;
        const char* failSetting;
        // A plain function pointer is enough, as the injecting lambdas capture nothing.
        void (*inject)();
        NxSDKCreateError expected;
    };
    // The failure setting is a list whose matching entry comes second, after a space and with a
    // capital letter, so reading the list is covered as well.
    const Case cases[] = {
        {"wrong version", 0x02070000u, nullptr, nullptr, NXCE_WRONG_VERSION},
        {"failure switch", NX_PHYSICS_SDK_VERSION, "graphics, Physics", nullptr, NXCE_PHYSX_NOT_FOUND},
        {"named failure", NX_PHYSICS_SDK_VERSION, nullptr, [] { PhysxTestAccess::FailCreation("sdk"); }, NXCE_RESET_ERROR},
        {"n-th failure", NX_PHYSICS_SDK_VERSION, nullptr, [] { PhysxTestAccess::FailNthCreation(1); }, NXCE_RESET_ERROR},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysxTestAccess::Reset();
        if (c.failSetting)
            ::setenv("QM_PLATFORM_FAIL", c.failSetting, 1);
        if (c.inject)
            c.inject();
        // Starts at no error, so the expected code must have been written by the call.
        NxSDKCreateError error = NXCE_NO_ERROR;
        EXPECT_EQ(NxCreatePhysicsSDK(c.version, &allocator, &output, NxPhysicsSDKDesc{}, &error), nullptr);
        EXPECT_EQ(error, c.expected);
        // A failed creation must not leave the foundation behind.
        EXPECT_EQ(NxGetFoundationSDK(), nullptr);
        ::unsetenv("QM_PLATFORM_FAIL");
    }
    NxPhysicsSDKDesc badPages;
    // The version is right and no failure is injected here, so the refusal comes from the
    // descriptor alone.
    badPages.hwPageSize = 1000;
    NxSDKCreateError error = NXCE_NO_ERROR;
    EXPECT_EQ(NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output, badPages, &error), nullptr);
    EXPECT_EQ(error, NXCE_DESCRIPTOR_INVALID);
    // Covers the refused creations together: whatever they took from the allocator has been given
    // back.
    EXPECT_EQ(allocator.live, 0);
    PhysxTestAccess::Reset();
}

TEST_F(PhysxSdk, KeepsItsParametersRefusesOthersAndRecordsTheDebugger)
{
    EXPECT_TRUE(sdk->setParameter(NX_SKIN_WIDTH, 0.05f));
    EXPECT_FLOAT_EQ(sdk->getParameter(NX_SKIN_WIDTH), 0.05f);
    // A number that the SDK does not take as a parameter gives false and one report, and the code
    // list below shows that the accepted call reported nothing.
    EXPECT_FALSE(sdk->setParameter(NxParameter(2), 1.0f));
    EXPECT_EQ(output.codes, std::vector<NxErrorCode>{NXE_INVALID_PARAMETER});

    NxFoundationSDK* foundation = NxGetFoundationSDK();
    ASSERT_NE(foundation, nullptr);
    EXPECT_EQ(&foundation->getAllocator(), &allocator);
    // The request is recorded rather than carried out: isConnected stays false while the host,
    // port, mask and number of connects can be read back.
    foundation->getRemoteDebugger()->connect("localhost", 5425, 0xFFFFFFFFu);
    EXPECT_FALSE(foundation->getRemoteDebugger()->isConnected());
    const PhysxTestAccess::DebuggerRequest request = PhysxTestAccess::RemoteDebuggerRequest();
    EXPECT_EQ(request.host, "localhost");
    EXPECT_EQ(request.port, 5425u);
    EXPECT_EQ(request.eventMask, 0xFFFFFFFFu);
    EXPECT_EQ(request.connects, 1);

    NxSDKCreateError error = NXCE_NO_ERROR;
    // The fixture's SDK is still alive, so a second one is refused.
    EXPECT_EQ(NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output, NxPhysicsSDKDesc{}, &error), nullptr);
    EXPECT_EQ(error, NXCE_IN_USE_ERROR);
}

// The journal holds the latest calls only, so that a long session's creates and releases do not
// grow it without end.
TEST_F(PhysxSdk, TheJournalKeepsTheLatestCallsOnly)
{
    PhysxTestAccess::Reset();
    // 70000 calls are 4464 more than the upper bound of 65536, which forces old entries out. The
    // last call alone passes 0.5, so the final entry can be told from the others.
    for (int i = 0; i < 70000; ++i)
        sdk->setParameter(NX_SKIN_WIDTH, i == 69999 ? 0.5f : 0.05f);
    const std::vector<std::string>& journal = PhysxTestAccess::Journal();
    EXPECT_LE(journal.size(), 65536u);
    // Trimming may drop a block of entries at once, but at least 49152 must remain.
    EXPECT_GE(journal.size(), 65536u * 3 / 4);
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back(), "setParameter 1 0.5");
}

// The hull keeps 8 of the 9 points and splits 6 faces into 12 triangles. That gives 16 + 96 + 144
// = 256 bytes, and a second cooking must repeat them exactly.
TEST_F(PhysxSdk, CookingACubeTwiceGivesTheSameBytesAndAnEightVertexTwelveTriangleHull)
{
    const std::vector<NxU8> first = CookCube();
    EXPECT_EQ(first, CookCube());
    // Fatal, because the comparison that follows reads the first bytes directly.
    ASSERT_GE(first.size(), 16u);
    EXPECT_EQ(std::memcmp(first.data(), "YCVX", 4), 0);
    // Header, then 8 vertices of 12 bytes and 12 triangles of 12 bytes.
    EXPECT_EQ(first.size(), 16u + 8 * 12 + 12 * 12);

    ByteStream read = Bytes(first);
    NxConvexMesh* mesh = sdk->createConvexMesh(read);
    ASSERT_NE(mesh, nullptr);
    NxConvexMeshDesc desc;
    ASSERT_TRUE(mesh->saveToDesc(desc));
    EXPECT_EQ(desc.numVertices, 8u);
    EXPECT_EQ(desc.numTriangles, 12u);
    // Reads the saved points as an array of NxVec3, which relies on their being tightly packed.
    const auto* points = static_cast<const NxVec3*>(desc.points);
    for (NxU32 i = 0; i < desc.numVertices; ++i)
    {
        // Hull corners come back exactly as 0 or 1; the inner point at 0.5 would fail.
        EXPECT_TRUE(points[i].x == 0 || points[i].x == 1);
        EXPECT_TRUE(points[i].z == 0 || points[i].z == 1);
    }
    EXPECT_EQ(sdk->getNbConvexMeshes(), 1u);
    sdk->releaseConvexMesh(*mesh);
    EXPECT_EQ(sdk->getNbConvexMeshes(), 0u);
}

TEST_F(PhysxSdk, TriangleAndClothMeshesComeBackAsCooked)
{
    NxTriangleMeshDesc triangles = Square();
    triangles.heightFieldVerticalAxis = NX_Z;
    triangles.heightFieldVerticalExtent = -2.0f;
    ByteStream cookedTriangles;
    ASSERT_TRUE(NxCookTriangleMesh(triangles, cookedTriangles));
    NxTriangleMesh* mesh = sdk->createTriangleMesh(Bytes(cookedTriangles.bytes));
    ASSERT_NE(mesh, nullptr);
    NxTriangleMeshDesc back;
    mesh->saveToDesc(back);
    EXPECT_EQ(back.numTriangles, 2u);
    EXPECT_EQ(back.heightFieldVerticalAxis, NxU32(NX_Z));
    // Compares the raw indices, so the triangles must keep their order, their winding and a 32-bit
    // index size.
    EXPECT_EQ(std::memcmp(back.triangles, kTwoTriangles, sizeof kTwoTriangles), 0);

    // 16-bit indices and masses at a stride of 8.
    const NxU16 shortIndices[] = {0, 1, 2, 2, 1, 3};
    // The zeros are padding that the stride skips: vertex 3 has its mass at element 6, which is 4.
    const float masses[] = {1, 0, 2, 0, 3, 0, 4, 0};
    NxClothMeshDesc cloth;
    // Assigns only the simple-mesh base, so the height-field fields stay out and the cloth's own
    // fields keep their defaults.
    static_cast<NxSimpleTriangleMesh&>(cloth) = Square();
    cloth.triangles = shortIndices;
    // Three 16-bit indices take 6 bytes. The flag on the next line must agree with this stride and
    // with the array's type.
    cloth.triangleStrideBytes = 6;
    cloth.flags = NX_MF_16_BIT_INDICES;
    cloth.vertexMasses = masses;
    cloth.vertexMassStrideBytes = 8;
    cloth.weldingDistance = 0.5f;
    ByteStream cookedCloth;
    ASSERT_TRUE(NxCookClothMesh(cloth, cookedCloth));
    ByteStream read = Bytes(cookedCloth.bytes);
    NxClothMesh* clothMesh = sdk->createClothMesh(read);
    ASSERT_NE(clothMesh, nullptr);
    NxClothMeshDesc clothBack;
    clothMesh->saveToDesc(clothBack);
    // Cooking widens the indices: 16-bit input comes back equal to the 32-bit array.
    EXPECT_EQ(std::memcmp(clothBack.triangles, kTwoTriangles, sizeof kTwoTriangles), 0);
    // Element 3 is vertex 3, so the masses come back packed. Had the input stride been ignored,
    // this element would hold the padding value 0.
    EXPECT_EQ(static_cast<const float*>(clothBack.vertexMasses)[3], 4.0f);
    EXPECT_FLOAT_EQ(clothBack.weldingDistance, 0.5f);
    // Released with the SDK in TearDown: nothing may stay allocated.
}

TEST_F(PhysxSdk, CookingRefusesBadDescriptors)
{
    const float flat[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    // Four vertices allow indices 0 to 3, so 4 is the first one out of range.
    const NxU32 beyond[] = {0, 1, 4};
    struct Case
    {
        const char* name;
        void (*change)(NxTriangleMeshDesc&);
    };
    // A lambda without captures cannot read the local arrays but can name static variables, so the
    // case reaches its index array through one of these.
    static const float* s_flat = flat;
    static const NxU32* s_beyond = beyond;
    const Case triangleCases[] = {
        {"no vertices", [](NxTriangleMeshDesc& d) { d.numVertices = 0; }},
        {"short vertex stride", [](NxTriangleMeshDesc& d) { d.pointStrideBytes = 8; }},
        {"short triangle stride", [](NxTriangleMeshDesc& d) { d.triangleStrideBytes = 8; }},
        {"no indices", [](NxTriangleMeshDesc& d) { d.triangles = nullptr; }},
        {"index beyond the vertices", [](NxTriangleMeshDesc& d) { d.triangles = s_beyond; d.numTriangles = 1; }},
        {"height-field axis", [](NxTriangleMeshDesc& d) { d.heightFieldVerticalAxis = 7; }},
    };
    for (const Case& c : triangleCases)
    {
        SCOPED_TRACE(c.name);
        NxTriangleMeshDesc desc = Square();
        c.change(desc);
        ByteStream out;
        // Cleared for each case, so every refusal must make exactly one report of its own.
        output.codes.clear();
        EXPECT_FALSE(NxCookTriangleMesh(desc, out));
        // The descriptor is checked before anything is written, so a refusal leaves the stream
        // empty.
        EXPECT_TRUE(out.bytes.empty());
        EXPECT_EQ(output.codes, std::vector<NxErrorCode>{NXE_INVALID_PARAMETER});
    }

    NxConvexMeshDesc hull;
    hull.numVertices = 4;
    hull.pointStrideBytes = 12;
    hull.points = s_flat;
    ByteStream out;
    EXPECT_FALSE(NxCookConvexMesh(hull, out));
    EXPECT_TRUE(out.bytes.empty());

    NxCloseCooking();
    EXPECT_FALSE(NxCookConvexMesh(hull, out));
    // Opened again because TearDown closes cooking in any case.
    ASSERT_TRUE(NxInitCooking(&allocator, &output));
}

// Tries damaged input in three ways: every shorter length, single altered words, and bytes cooked
// for another kind of mesh. Each must give null and leave no mesh in the SDK's count.
TEST_F(PhysxSdk, CutForeignOrForgedCookedBytesMakeNoMesh)
{
    const std::vector<NxU8> cube = CookCube();
    // Runs from an empty stream to one byte short, so the cut falls inside every field of the
    // header, the vertices and the indices.
    for (size_t cut = 0; cut < cube.size(); ++cut)
    {
        ByteStream read = Bytes(std::vector<NxU8>(cube.begin(), cube.begin() + cut));
        EXPECT_EQ(sdk->createConvexMesh(read), nullptr) << "cut at " << cut;
    }
    // Works on a copy of the good bytes and overwrites four of them, so each forgery has one wrong
    // word and the right total length.
    auto changed = [&cube](size_t at, NxU32 value) {
        std::vector<NxU8> bytes = cube;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    // The first constant is the tag YCVX read as a little-endian word, and the exclusive-or alters
    // each of its bytes. The huge vertex count times 12 does not fit in 32 bits. The last offset,
    // 112, is just past the header and 8 vertices, where index 8 is one too high.
    const std::vector<NxU8> forged[] = {
        changed(0, 0x58564359u ^ 0x01010101u),  // tag
        changed(4, 2),                          // version
        changed(8, 0xFFFFFFFFu),                // vertex count
        changed(16 + 8 * 12, 8),                // first index at the vertex count
    };
    for (const std::vector<NxU8>& bytes : forged)
        EXPECT_EQ(sdk->createConvexMesh(Bytes(bytes)), nullptr);
    // Convex bytes are no triangle mesh.
    EXPECT_EQ(sdk->createTriangleMesh(Bytes(cube)), nullptr);
    EXPECT_EQ(sdk->getNbConvexMeshes(), 0u);
}

TEST_F(PhysxSdk, AMeshInUseIsNotReleasedAndSceneIndexFollowsTheSdk)
{
    NxConvexMesh* mesh = sdk->createConvexMesh(Bytes(CookCube()));
    ASSERT_NE(mesh, nullptr);
    NxScene* first = sdk->createScene();
    NxScene* second = sdk->createScene();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(sdk->getNbScenes(), 2u);
    EXPECT_EQ(sdk->getScene(1), second);
    // The shape holds a reference to the mesh, which the release below runs into.
    ASSERT_TRUE(PhysxTestAccess::AddMeshShape(*second, *mesh, NxVec3{10, 0, 0}));

    output.codes.clear();
    // Refused with a report while a shape uses the mesh; the mesh stays registered and its pointer
    // stays good.
    sdk->releaseConvexMesh(*mesh);
    EXPECT_EQ(output.codes, std::vector<NxErrorCode>{NXE_INVALID_OPERATION});
    EXPECT_EQ(sdk->getNbConvexMeshes(), 1u);

    sdk->releaseScene(*second);
    // Releasing the scene drops its shape's reference. A count of zero does not free the mesh by
    // itself: it still answers here and goes with the explicit release that follows.
    EXPECT_EQ(mesh->getReferenceCount(), 0u);
    sdk->releaseConvexMesh(*mesh);
    EXPECT_EQ(sdk->getNbConvexMeshes(), 0u);
    EXPECT_EQ(sdk->getScene(0), first);

    // The failure is picked by name, so scene creation returns null although the SDK is working
    // and already has a scene.
    PhysxTestAccess::FailCreation("scene");
    EXPECT_EQ(sdk->createScene(), nullptr);
}

TEST_F(PhysxSdk, DebugRenderableDrawsShapesAndInjectedLinesOnlyWhenSwitchedOn)
{
    NxConvexMesh* mesh = sdk->createConvexMesh(Bytes(CookCube()));
    NxScene* scene = sdk->createScene();
    ASSERT_TRUE(PhysxTestAccess::AddMeshShape(*scene, *mesh, NxVec3{10, 0, 0}));
    NxDebugLine injected[2];
    // One distinct value in each line shows later that both arrived, and in their order.
    injected[0].color = 7;
    injected[1].p1.x = 3;
    ASSERT_TRUE(PhysxTestAccess::SetInjectedLines(*scene, injected, 2));

    EXPECT_EQ(scene->getDebugRenderable(), nullptr);
    // Neither switch set gives null, and the scale alone still gives null; the shapes must be
    // switched on as well.
    sdk->setParameter(NX_VISUALIZATION_SCALE, 1.0f);
    EXPECT_EQ(scene->getDebugRenderable(), nullptr);
    sdk->setParameter(NX_VISUALIZE_COLLISION_SHAPES, 1.0f);
    const NxDebugRenderable* renderable = scene->getDebugRenderable();
    ASSERT_NE(renderable, nullptr);
    // The injected lines first, then three edges per hull triangle, moved with the shape.
    ASSERT_EQ(renderable->getNbLines(), 2u + 12 * 3);
    EXPECT_EQ(renderable->getLines()[0].color, 7u);
    EXPECT_EQ(renderable->getLines()[1].p1.x, 3.0f);
    // Skips the two injected lines. The cube spans 0 to 1 and its shape sits at x = 10, so an edge
    // left in mesh space would start below 10.
    for (NxU32 i = 2; i < renderable->getNbLines(); ++i)
        EXPECT_GE(renderable->getLines()[i].p0.x, 10.0f);
}

// Uses descriptors alone, with no SDK or scene. Each broken case changes one descriptor of four,
// and the other three must stay valid.
TEST(PhysxShapeDescriptors, DefaultsAreValidAndEachKindRefusesWhatTheSdkCannotBuild)
{
    NxSphereShapeDesc sphere;
    NxBoxShapeDesc box;
    NxCapsuleShapeDesc capsule;
    NxPlaneShapeDesc plane;
    NxConvexShapeDesc convex;
    NxTriangleMeshShapeDesc mesh;
    EXPECT_EQ(sphere.getType(), NX_SHAPE_SPHERE);
    EXPECT_EQ(box.getType(), NX_SHAPE_BOX);
    EXPECT_EQ(capsule.getType(), NX_SHAPE_CAPSULE);
    EXPECT_EQ(plane.getType(), NX_SHAPE_PLANE);
    EXPECT_EQ(convex.getType(), NX_SHAPE_CONVEX);
    EXPECT_EQ(mesh.getType(), NX_SHAPE_MESH);
    EXPECT_EQ(sphere.shapeFlags, 0x120008u);
    EXPECT_EQ(sphere.density, 1.0f);
    EXPECT_EQ(sphere.mass, -1.0f);
    // The default of -1 is valid although -0.5 is refused further down, so a plain test for
    // negative values would reject untouched descriptors.
    EXPECT_EQ(sphere.skinWidth, -1.0f);
    EXPECT_EQ(sphere.localPose.M[1][1], 1.0f);
    // The two mesh-based kinds are left out, since a default one has no mesh to refer to.
    for (const NxShapeDesc* valid : std::initializer_list<const NxShapeDesc*>{&sphere, &box, &capsule, &plane})
        EXPECT_TRUE(valid->isValid()) << valid->getType();
    EXPECT_FALSE(convex.isValid()) << "no mesh";
    EXPECT_FALSE(mesh.isValid()) << "no mesh";

    struct Case
    {
        const char* what;
        // Takes the four descriptors together so that one signature fits every case; a lambda
        // names just the one it changes.
        void (*breakIt)(NxSphereShapeDesc&, NxBoxShapeDesc&, NxCapsuleShapeDesc&, NxPlaneShapeDesc&);
        int broken;  // 0 sphere, 1 box, 2 capsule, 3 plane
    };
    const Case cases[] = {
        {"sphere radius 0", [](auto& s, auto&, auto&, auto&) { s.radius = 0; }, 0},
        {"group 32", [](auto& s, auto&, auto&, auto&) { s.group = 32; }, 0},
        {"negative density", [](auto& s, auto&, auto&, auto&) { s.density = -1; }, 0},
        {"skin width -0.5", [](auto& s, auto&, auto&, auto&) { s.skinWidth = -0.5f; }, 0},
        {"box depth 0", [](auto&, auto& b, auto&, auto&) { b.dimensions.z = 0; }, 1},
        {"capsule height 0", [](auto&, auto&, auto& c, auto&) { c.height = 0; }, 2},
        {"capsule radius -1", [](auto&, auto&, auto& c, auto&) { c.radius = -1; }, 2},
        {"plane normal 0", [](auto&, auto&, auto&, auto& p) { p.normal = NxVec3{}; }, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        NxSphereShapeDesc s;
        NxBoxShapeDesc b;
        NxCapsuleShapeDesc k;
        NxPlaneShapeDesc p;
        c.breakIt(s, b, k, p);
        // The order must match the numbers used in broken, as the loop compares positions.
        const NxShapeDesc* all[] = {&s, &b, &k, &p};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(all[i]->isValid(), i != c.broken) << i;
    }
}

TEST_F(PhysxSdk, ASceneKeepsItsCheckedDescriptor)
{
    NxSceneDesc bad;
    bad.maxTimestep = 0;
    EXPECT_EQ(sdk->createScene(bad), nullptr);
    // Back to defaults, so that the simulation type is the one thing wrong in the second attempt.
    bad = NxSceneDesc();
    bad.simType = NX_SIMULATION_HW;
    EXPECT_EQ(sdk->createScene(bad), nullptr);
    EXPECT_EQ(output.codes, (std::vector<NxErrorCode>{NXE_INVALID_PARAMETER, NXE_INVALID_PARAMETER}));
    // Refused descriptors leave no scene registered.
    EXPECT_EQ(sdk->getNbScenes(), 0u);

    int owner = 0;
    NxSceneDesc desc;
    desc.gravity = NxVec3{0, 0, -9.8f};
    desc.maxTimestep = 1.0f / 30.0f;
    desc.maxIter = 1;
    desc.flags = NX_SF_DISABLE_SCENE_MUTEX;
    desc.userData = &owner;
    NxScene* scene = sdk->createScene(desc);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->userData, &owner);
    NxSceneDesc back;
    ASSERT_TRUE(scene->saveToDesc(back));
    EXPECT_EQ(back.gravity.z, -9.8f);
    EXPECT_EQ(back.flags, 0x40u);
    // The starting values differ from the expected ones, so a result that getTiming failed to
    // write would show up.
    NxReal step = 0;
    NxU32 iterations = 0;
    NxTimeStepMethod method = NX_TIMESTEP_VARIABLE;
    NxU32 subSteps = 7;
    scene->getTiming(step, iterations, method, &subSteps);
    EXPECT_EQ(step, 1.0f / 30.0f);
    EXPECT_EQ(iterations, 1u);
    EXPECT_EQ(method, NX_TIMESTEP_FIXED);
    // Nothing has been simulated yet, so the earlier 7 must be replaced by 0.
    EXPECT_EQ(subSteps, 0u);
    sdk->releaseScene(*scene);
}

TEST_F(PhysxSdk, FixedStepsAccumulateUpToTheSubStepLimitAndDropTheWholeStepsBeyond)
{
    NxScene* scene = sdk->createScene();
    ASSERT_NE(scene, nullptr);
    // Steps of 0.25, at most two for each simulate call.
    scene->setTiming(0.25f, 2, NX_TIMESTEP_FIXED);
    struct Case
    {
        NxReal elapsed;
        NxU32 subSteps;
        // The running total after the call, not the time added by it.
        NxReal simulated;
    };
    // Binary fractions keep the sums exact.
    const Case cases[] = {{0.125f, 0, 0.0f}, {0.25f, 1, 0.25f}, {2.0f, 2, 0.75f}, {0.125f, 1, 1.0f}, {0.0f, 0, 1.0f}};
    // 0.125 is too short for a step and is kept. Adding 0.25 makes 0.375: one step, 0.125 left.
    // Adding 2.0 makes 2.125, which holds eight steps; two run, six are dropped and 0.125 is left
    // again. The next 0.125 completes one more step, for a total of 1.0.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.elapsed);
        scene->simulate(c.elapsed);
        EXPECT_TRUE(scene->checkResults(NX_RIGID_BODY_FINISHED));
        EXPECT_TRUE(scene->flushStream());
        EXPECT_TRUE(scene->fetchResults(NX_RIGID_BODY_FINISHED, true));
        NxReal step = 0;
        NxU32 iterations = 0;
        NxTimeStepMethod method = NX_TIMESTEP_FIXED;
        NxU32 subSteps = 99;
        scene->getTiming(step, iterations, method, &subSteps);
        EXPECT_EQ(subSteps, c.subSteps);
        EXPECT_EQ(scene->getSimulatedTime(), c.simulated);
    }
    // Calls are counted, not steps: the two that ran no step are included.
    EXPECT_EQ(scene->getSimulationCount(), 5u);
    EXPECT_FALSE(scene->fetchResults(NX_RIGID_BODY_FINISHED, true)) << "nothing pending";

    // A second simulate before the results are fetched is refused and not counted.
    scene->simulate(0.25f);
    scene->simulate(0.25f);
    EXPECT_EQ(output.codes, std::vector<NxErrorCode>{NXE_INVALID_OPERATION});
    EXPECT_EQ(scene->getSimulationCount(), 6u);
    EXPECT_TRUE(scene->fetchResults(NX_RIGID_BODY_FINISHED, true));
    // Negative and infinite times are turned away before the call is counted, so the count stays
    // at 6.
    scene->simulate(-1.0f);
    scene->simulate(std::numeric_limits<float>::infinity());
    EXPECT_EQ(scene->getSimulationCount(), 6u);

    // A variable step takes the time as it comes, one step per call.
    scene->setTiming(0.25f, 2, NX_TIMESTEP_VARIABLE);
    scene->simulate(0.1f);
    scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
    NxReal step = 0;
    NxU32 iterations = 0;
    NxTimeStepMethod method = NX_TIMESTEP_FIXED;
    // Starts at 0, so the 1 expected below must come from the variable step.
    NxU32 subSteps = 0;
    scene->getTiming(step, iterations, method, &subSteps);
    EXPECT_EQ(subSteps, 1u);
    sdk->releaseScene(*scene);
}

TEST_F(PhysxSdk, GroupPairsAndPairFlagsAreOneEntryForBothOrders)
{
    NxScene* scene = sdk->createScene();
    ASSERT_NE(scene, nullptr);
    // Out of the box all 32 by 32 pairs collide, including a group with itself.
    for (NxU16 i = 0; i < 32; ++i)
        for (NxU16 j = 0; j < 32; ++j)
            ASSERT_TRUE(scene->getGroupCollisionFlag(i, j)) << i << " " << j;
    scene->setGroupCollisionFlag(3, 4, false);
    EXPECT_FALSE(scene->getGroupCollisionFlag(4, 3));
    // Switching off the pair 3 and 4 must not touch group 3 against itself.
    EXPECT_TRUE(scene->getGroupCollisionFlag(3, 3));
    scene->setGroupCollisionFlag(4, 3, true);
    EXPECT_TRUE(scene->getGroupCollisionFlag(3, 4));
    // Groups run from 0 to 31. Setting 32 is refused with a report, while reading it answers false
    // silently, as the single code shows.
    scene->setGroupCollisionFlag(32, 1, false);
    EXPECT_FALSE(scene->getGroupCollisionFlag(32, 1));
    EXPECT_EQ(output.codes, std::vector<NxErrorCode>{NXE_INVALID_PARAMETER});

    scene->setActorGroupPairFlags(8, 4, NX_NOTIFY_ALL);
    EXPECT_EQ(scene->getActorGroupPairFlags(4, 8), 0x7FEu);
    // A pair that was not set has no flags.
    EXPECT_EQ(scene->getActorGroupPairFlags(6, 5), 0u);
    EXPECT_EQ(scene->getActorGroupPairFlags(40, 5), 0u);
    sdk->releaseScene(*scene);
}

// The filter computes (A op0 K0) op2 (B op1 K1) on four words and compares whether any bit is left
// with the filter's bool. The constants stay zero until one is set further down.
TEST_F(PhysxSdk, TheGroupsMaskFilterCombinesFourWordsWithItsConstants)
{
    NxScene* scene = sdk->createScene();
    ASSERT_NE(scene, nullptr);
    const NxGroupsMask none;
    const NxGroupsMask word0{0x1, 0, 0, 0};
    const NxGroupsMask word3{0, 0, 0, 0x80000000u};
    const NxGroupsMask both{0x1, 0, 0, 0x80000000u};
    // The base state: nothing is excluded, whatever the masks.
    for (const NxGroupsMask& a : {none, word0, word3})
        for (const NxGroupsMask& b : {none, word0, both})
            EXPECT_TRUE(scene->passesGroupsMaskFilter(a, b));

    // (A | 0) & (B | 0) non-zero == true: shapes touch when their masks share a bit.
    scene->setFilterOps(NX_FILTEROP_OR, NX_FILTEROP_OR, NX_FILTEROP_AND);
    scene->setFilterBool(true);
    struct Case
    {
        NxGroupsMask a, b;
        bool passes;
    };
    // word0 and both share bit 0 of the first word, and word3 and both share the top bit of the
    // last. word0 and word3 have bits in different words, so nothing is left and the pair fails.
    const Case shared[] = {{word0, both, true}, {word3, both, true}, {word0, word3, false}, {none, both, false}};
    for (const Case& c : shared)
        EXPECT_EQ(scene->passesGroupsMaskFilter(c.a, c.b), c.passes) << c.a.bits0 << " " << c.b.bits3;

    // A constant takes part: A & K0 keeps only word 3 of A.
    scene->setFilterOps(NX_FILTEROP_AND, NX_FILTEROP_OR, NX_FILTEROP_AND);
    scene->setFilterConstant0(NxGroupsMask{0, 0, 0, 0xFFFFFFFFu});
    // K0 cuts the first mask down to its last word. Against word0 nothing is left and the pair
    // fails; against word3 the top bit remains and it passes.
    EXPECT_FALSE(scene->passesGroupsMaskFilter(both, word0));
    EXPECT_TRUE(scene->passesGroupsMaskFilter(both, word3));
    EXPECT_EQ(scene->getFilterConstant0().bits3, 0xFFFFFFFFu);
    NxFilterOp ops[3] = {};
    scene->getFilterOps(ops[0], ops[1], ops[2]);
    EXPECT_EQ(ops[1], NX_FILTEROP_OR);
    scene->setFilterOps(NX_FILTEROP_AND, static_cast<NxFilterOp>(9), NX_FILTEROP_AND);
    scene->getFilterOps(ops[0], ops[1], ops[2]);
    EXPECT_EQ(ops[1], NX_FILTEROP_OR) << "an unknown operation changes nothing";

    scene->lockQueries();
    scene->unlockQueries();
    // One unlock more than there were locks; it makes the second of the two reports expected
    // below, after the one for the unknown operation.
    scene->unlockQueries();
    EXPECT_EQ(output.codes, (std::vector<NxErrorCode>{NXE_INVALID_PARAMETER, NXE_INVALID_OPERATION}));
    sdk->releaseScene(*scene);
}

TEST_F(PhysxSdk, MaterialsTakeTheLowestFreeIndexAndTheDefaultStays)
{
    NxScene* scene = sdk->createScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getNbMaterials(), 1u);
    // The scene creates the material at index 0 by itself, before any createMaterial call.
    NxMaterial* fallback = scene->getMaterialFromIndex(0);
    ASSERT_NE(fallback, nullptr);
    fallback->setRestitution(0.5f);
    fallback->setStaticFriction(0.5f);
    fallback->setDynamicFriction(0.5f);
    fallback->setRestitution(2.0f);
    EXPECT_EQ(fallback->getRestitution(), 0.5f) << "restitution above 1 is not taken";

    NxMaterialDesc desc;
    desc.dynamicFriction = 0.3f;
    NxMaterial* first = scene->createMaterial(desc);
    NxMaterial* second = scene->createMaterial(desc);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getMaterialIndex(), 1);
    EXPECT_EQ(second->getMaterialIndex(), 2);
    EXPECT_EQ(scene->getNbMaterials(), 3u);
    // Despite its name the call gives one past the highest index in use: 3 while indices 0 to 2
    // are taken, and 2 at the end, when 0 and 1 remain.
    EXPECT_EQ(scene->getHighestMaterialIndex(), 3);
    EXPECT_EQ(scene->getMaterialFromIndex(2), second);
    // Leaves a hole at index 1 while 2 is still taken. The lookup gives null for the hole, and the
    // next material must fill it instead of moving on to 3.
    scene->releaseMaterial(*first);
    EXPECT_EQ(scene->getMaterialFromIndex(1), nullptr);
    NxMaterial* again = scene->createMaterial(desc);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getMaterialIndex(), 1) << "the lowest free index";
    NxMaterialDesc back;
    again->saveToDesc(back);
    EXPECT_EQ(back.dynamicFriction, 0.3f);

    // Releasing the default has no effect, so index 0 still gives the same material.
    scene->releaseMaterial(*fallback);
    EXPECT_EQ(scene->getMaterialFromIndex(0), fallback);
    struct Bad
    {
        const char* what;
        NxMaterialDesc desc;
    };
    // Each entry starts from a default descriptor and is then given one setting that must be
    // refused. For the anisotropic one, that is the flag together with a zero direction.
    Bad bad[4];
    bad[0] = {"restitution 2", {}};
    bad[0].desc.restitution = 2;
    bad[1] = {"negative friction", {}};
    bad[1].desc.staticFriction = -0.1f;
    bad[2] = {"anisotropic along nothing", {}};
    bad[2].desc.flags = NX_MF_ANISOTROPIC;
    bad[2].desc.dirOfAnisotropy = NxVec3{};
    bad[3] = {"combine mode 4", {}};
    bad[3].desc.frictionCombineMode = 4;
    for (const Bad& b : bad)
        EXPECT_EQ(scene->createMaterial(b.desc), nullptr) << b.what;
    // The refused descriptors took no index: the default, second and again are still the three
    // materials.
    EXPECT_EQ(scene->getNbMaterials(), 3u);
    EXPECT_EQ(output.codes.size(), 5u);

    scene->releaseMaterial(*second);
    EXPECT_EQ(scene->getHighestMaterialIndex(), 2);
    // The scene frees what is left with itself (the allocator count in TearDown).
    sdk->releaseScene(*scene);
}
}
