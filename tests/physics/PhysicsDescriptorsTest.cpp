// SDK shape descriptors made from shape prototypes: what each kind fills in, the flag words, the
// groups mask, names and materials, the prototypes that give no shape, and the SDK meshes made
// from cooked bytes (released with the descriptor unless a shape took them).

#include "physics/PhysicsDescriptors.h"

#include "graphics/scene/PhysicsPrototypes.h"
#include "physics/MemoryStream.h"
#include "physics/PhysicsManager.h"
#include "platform/physx/PhysxTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace PhysicsDescriptorsTestLocal
{
using namespace Physics;
using Math::Matrix4x4f;
using Math::Quaternion;
using Math::Vector3f;
using Math::Vector4f;

// The eight corners of a unit cube, three floats each. The first four all have z = 0, which lets
// the same array serve as the flat square for the triangle mesh.
const float kCube[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1};
// Both triangles share the edge between corners 1 and 2 and wind the same way, so the two halves
// of the square face up together.
const uint16_t kTwoTriangles[] = {0, 1, 2, 2, 1, 3};

class PhysicsDescriptorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PhysxTestAccess::Reset();
        ASSERT_TRUE(manager.Initialize(0, 0));
    }
    void TearDown() override
    {
        // Shutdown has to come before the count, so that whatever the manager still holds is not
        // taken for a leak. One test shuts the manager down itself, which makes this a second
        // call.
        manager.Shutdown();
        EXPECT_EQ(PhysxTestAccess::LiveAllocations(), 0);
        PhysxTestAccess::Reset();
    }

    // Copies the bytes out, because the stream that owns the buffer is a local of the caller and
    // is gone when the caller returns.
    std::vector<uint8_t> Cooked(const MemoryStream& stream)
    {
        const MemoryWriteStream& bytes = stream.GetWriteStream();
        return {bytes.GetBuffer(), bytes.GetBuffer() + bytes.GetSize()};
    }
    std::vector<uint8_t> CookedCube()
    {
        MeshCookData cube;
        // Eight vertices of 12 bytes take up all 96 bytes of kCube. Only points are given and no
        // indices are set.
        cube.vertexCount = 8;
        cube.bytesPerVertex = 12;
        cube.bytesPerIndex = 4;
        cube.vertices = kCube;
        MemoryStream stream;
        EXPECT_TRUE(manager.CookConvexMesh(cube, &stream));
        return Cooked(stream);
    }
    std::vector<uint8_t> CookedFloor()
    {
        TriangleCookData floor;
        // Only the first four corners are used, and the index size of 2 bytes matches the uint16_t
        // entries of kTwoTriangles. The sizes and arrays must change together, as the cooker sees
        // nothing but raw pointers.
        floor.vertexCount = 4;
        floor.triangleCount = 2;
        floor.bytesPerVertex = 12;
        floor.bytesPerIndex = 2;
        floor.vertices = kCube;
        floor.indices = kTwoTriangles;
        MemoryStream stream;
        EXPECT_TRUE(manager.CookTriangleMesh(floor, &stream));
        return Cooked(stream);
    }

    PhysicsManager manager;
};

TEST(PhysicsPoses, EngineMatricesAndSdkPosesCarryRotationAndTranslationBothWays)
{
    // A turn about z makes elements (0, 1) and (1, 0) equal in size but opposite in sign. A
    // conversion that swapped rows and columns would therefore fail the checks below, which a
    // plain identity would let pass.
    const Matrix4x4f engine = Matrix4x4f::FromRotationTranslation(
        Quaternion::FromAxisAngle(Vector3f(0.0f, 0.0f, 1.0f), 0.5f), Vector3f(1.0f, 2.0f, 3.0f));
    const NxMat34 pose = ToSdkPose(engine);
    EXPECT_EQ(pose.M[0][1], engine(0, 1));
    EXPECT_EQ(pose.M[1][0], engine(1, 0));
    EXPECT_EQ(pose.t.x, 1.0f);
    EXPECT_EQ(pose.t.z, 3.0f);
    EXPECT_EQ(ToEnginePose(pose), engine);
    // The engine matrix's bottom row is not the SDK's: it comes back as the identity's.
    Matrix4x4f projective = engine;
    // The SDK pose holds a 3x3 rotation and a translation, so it has no place for this value. The
    // round trip gives back the matrix as it was before the change.
    projective(3, 0) = 5.0f;
    EXPECT_EQ(ToEnginePose(ToSdkPose(projective)), engine);
}

TEST_F(PhysicsDescriptorsTest, EachKindFillsItsSdkShapeWithTheCommonFields)
{
    SphereShapePrototype sphere(0.25f);
    BoxShapePrototype box(Vector3f(1.0f, 2.0f, 3.0f));
    CapsuleShapePrototype capsule(0.5f, 2.0f);
    ConvexShapePrototype convex;
    convex.SetCookedStream(CookedCube());
    convex.meshFlagCode = 1;
    MeshShapePrototype mesh;
    mesh.SetCookedStream(CookedFloor());
    mesh.meshFlagCode = 2;
    // One table drives the checks that hold for every kind; what differs from kind to kind is
    // compared after the loop.
    const std::pair<ShapePrototype*, NxShapeType> kinds[] = {{&sphere, NX_SHAPE_SPHERE},
                                                             {&box, NX_SHAPE_BOX},
                                                             {&capsule, NX_SHAPE_CAPSULE},
                                                             {&convex, NX_SHAPE_CONVEX},
                                                             {&mesh, NX_SHAPE_MESH}};
    for (const auto& [prototype, type] : kinds)
    {
        SCOPED_TRACE(type);
        prototype->SetPlacement(Vector4f(4.0f, 0.0f, 0.0f, 1.0f), Quaternion());
        prototype->collisionGroup = 6;
        std::unique_ptr<ShapeDescriptor> made = CreateShapeDescriptor(*prototype, {}, &manager);
        ASSERT_NE(made, nullptr);
        const NxShapeDesc& desc = made->Get();
        EXPECT_EQ(desc.getType(), type);
        EXPECT_TRUE(desc.isValid());
        // Compared with the prototype's own local pose and not with the placement set above,
        // because a capsule adds a lift of its own to it.
        EXPECT_EQ(ToEnginePose(desc.localPose), prototype->GetLocalPose());
        EXPECT_EQ(desc.shapeFlags, 0x120008u);
        EXPECT_EQ(desc.group, 6);
        EXPECT_EQ(desc.materialIndex, 0) << "no material name";
        EXPECT_EQ(desc.groupsMask.bits0, 0xFFFFFFFFu);
        EXPECT_EQ(desc.density, 1.0f);
        // In the SDK a negative mass means that the mass is worked out from the density, and a
        // negative skin width means that the SDK's global one applies.
        EXPECT_EQ(desc.mass, -1.0f);
        EXPECT_EQ(desc.skinWidth, -1.0f);
        EXPECT_EQ(desc.name, nullptr);
    }
    // The descriptor is a temporary that lives to the end of the statement, long enough to read
    // one number. The checks below that keep a reference into a descriptor hold it in a local
    // first.
    EXPECT_EQ(static_cast<const NxSphereShapeDesc&>(CreateShapeDescriptor(sphere, {}, &manager)->Get()).radius, 0.25f);
    const auto boxDesc = CreateShapeDescriptor(box, {}, &manager);
    const NxVec3 dimensions = static_cast<const NxBoxShapeDesc&>(boxDesc->Get()).dimensions;
    EXPECT_EQ(ToEngineVector(dimensions), Vector3f(1.0f, 2.0f, 3.0f));
    const auto capsuleDesc = CreateShapeDescriptor(capsule, {}, &manager);
    const auto& sdkCapsule = static_cast<const NxCapsuleShapeDesc&>(capsuleDesc->Get());
    EXPECT_EQ(sdkCapsule.radius, 0.5f);
    EXPECT_EQ(sdkCapsule.height, 2.0f);
    EXPECT_EQ(sdkCapsule.flags, 0u);
    // The lift is half the height plus the radius, 2.0 / 2 + 0.5 = 1.5, so the capsule's lower tip
    // sits at the origin. The placement set in the loop had z = 0.
    EXPECT_EQ(sdkCapsule.localPose.t.z, 1.5f) << "lifted onto the body origin";
    const auto convexDesc = CreateShapeDescriptor(convex, {}, &manager);
    EXPECT_EQ(static_cast<const NxConvexShapeDesc&>(convexDesc->Get()).meshFlags, NxU32(NX_MESH_SMOOTH_SPHERE_COLLISIONS));
    const auto meshDesc = CreateShapeDescriptor(mesh, {}, &manager);
    EXPECT_EQ(static_cast<const NxTriangleMeshShapeDesc&>(meshDesc->Get()).meshFlags, 0u) << "only code 1 smooths";
}

TEST_F(PhysicsDescriptorsTest, TriggersMaterialsMasksAndNames)
{
    SphereShapePrototype sphere(1.0f);
    sphere.name = u"head";
    sphere.collisionGroupsMask = 0x800040;
    ShapeDescriptorSettings settings;
    settings.trigger = true;
    settings.materialIndex = 3;
    std::unique_ptr<ShapeDescriptor> made = CreateShapeDescriptor(sphere, settings, &manager);
    ASSERT_NE(made, nullptr);
    // A trigger adds the three low bits to the common word: 0x120008 | 0x7 = 0x12000F.
    EXPECT_EQ(made->Get().shapeFlags, 0x12000Fu);
    EXPECT_EQ(made->Get().materialIndex, 0) << "the scene's index counts only with a material name";
    // The prototype's mask is a single word and lands in the first of the SDK's four; the other
    // three stay zero.
    EXPECT_EQ(made->Get().groupsMask.bits0, 0x800040u);
    EXPECT_EQ(made->Get().groupsMask.bits1 | made->Get().groupsMask.bits2 | made->Get().groupsMask.bits3, 0u);
    ASSERT_NE(made->Get().name, nullptr);
    // The prototype's name is UTF-16 while the SDK wants a narrow string, so the descriptor has to
    // hold a converted one for as long as the SDK may read it.
    EXPECT_STREQ(made->Get().name, "head");
    EXPECT_NE(static_cast<const void*>(made->Get().name), static_cast<const void*>(&sphere.name)) << "a copy";

    sphere.SetMaterialName(u"stone");
    sphere.collisionGroupsMask = 0;
    // The assignment destroys the first descriptor, so nothing read from it through a pointer may
    // be used from here on.
    made = CreateShapeDescriptor(sphere, settings, &manager);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Get().materialIndex, 3);
    const NxGroupsMask& mask = made->Get().groupsMask;
    EXPECT_EQ(mask.bits0 | mask.bits1 | mask.bits2 | mask.bits3, 0u) << "mask 0 gives four zero words";
}

TEST_F(PhysicsDescriptorsTest, PrototypesTheSdkWouldRefuseGiveNoDescriptorAndKeepNoMesh)
{
    // NaN needs a case of its own: every ordered comparison with it is false, so a check written
    // as radius <= 0 would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SphereShapePrototype zeroSphere(0.0f);
    SphereShapePrototype negativeSphere(-1.0f);
    SphereShapePrototype nanSphere(nan);
    BoxShapePrototype flatBox(Vector3f(1.0f, 0.0f, 1.0f));
    CapsuleShapePrototype noCylinder(0.5f, 0.0f);
    CapsuleShapePrototype noRadius(0.0f, 1.0f);
    SphereShapePrototype groupBeyond(1.0f);
    // The SDK has 32 collision groups, 0 to 31, which makes 32 the first one out of range.
    groupBeyond.collisionGroup = 32;
    ConvexShapePrototype uncooked;
    ConvexShapePrototype emptyCooked;
    // Differs from the case above in that a stream has been set, only with nothing in it.
    emptyCooked.SetCookedStream({});
    MeshShapePrototype forged;
    forged.SetCookedStream({'Y', 'T', 'R', 'I', 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F});
    MeshShapePrototype cut;
    std::vector<uint8_t> floor = CookedFloor();
    // Everything up to the last three bytes is genuine, so the fault shows only when the reader
    // reaches the end.
    floor.resize(floor.size() - 3);
    cut.SetCookedStream(floor);
    // A triangle mesh's bytes are no convex mesh.
    ConvexShapePrototype wrongKind;
    wrongKind.SetCookedStream(CookedFloor());
    MeshShapePrototype groupBeyondMesh;
    groupBeyondMesh.SetCookedStream(CookedFloor());
    // The bytes are good and only the group is wrong. If the mesh is made before the group is
    // looked at, it has to be given back, which the counts in the loop below would show.
    groupBeyondMesh.collisionGroup = 40;
    const std::pair<const char*, const ShapePrototype*> refused[] = {
        {"sphere radius 0", &zeroSphere},   {"sphere radius -1", &negativeSphere},
        {"sphere radius NaN", &nanSphere},  {"box with a zero extent", &flatBox},
        {"capsule height 0", &noCylinder},  {"capsule radius 0", &noRadius},
        {"group 32", &groupBeyond},         {"convex without a stream", &uncooked},
        {"convex with no bytes", &emptyCooked}, {"forged mesh bytes", &forged},
        {"cut mesh bytes", &cut},           {"triangle bytes as convex", &wrongKind},
        {"mesh in group 40", &groupBeyondMesh}};
    for (const auto& [what, prototype] : refused)
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(CreateShapeDescriptor(*prototype, {}, &manager), nullptr);
        // Checked after each case and not once at the end, so a mesh left behind is reported under
        // the prototype that caused it.
        EXPECT_EQ(manager.GetSDK()->getNbConvexMeshes(), 0u);
        EXPECT_EQ(manager.GetSDK()->getNbTriangleMeshes(), 0u);
    }

    // Without a manager, or after shutdown, meshes cannot be made.
    MeshShapePrototype good;
    // The stream is cooked while the manager is still running, so the refusal after Shutdown can
    // only come from making the mesh.
    good.SetCookedStream(CookedFloor());
    EXPECT_EQ(CreateShapeDescriptor(good, {}, nullptr), nullptr);
    manager.Shutdown();
    EXPECT_EQ(CreateShapeDescriptor(good, {}, &manager), nullptr);
}

TEST_F(PhysicsDescriptorsTest, TheMeshGoesWithTheDescriptorUnlessAShapeTakesIt)
{
    ConvexShapePrototype hull;
    hull.SetCookedStream(CookedCube());
    {
        // The inner scope ends the descriptor's life with its mesh untaken, and the count after
        // the scope shows the mesh released with it.
        std::unique_ptr<ShapeDescriptor> made = CreateShapeDescriptor(hull, {}, &manager);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(manager.GetSDK()->getNbConvexMeshes(), 1u);
        NxConvexMeshDesc back;
        // Reading the mesh back shows that the SDK holds the real hull with its eight corners, and
        // not merely a counted handle.
        ASSERT_TRUE(static_cast<const NxConvexShapeDesc&>(made->Get()).meshData->saveToDesc(back));
        EXPECT_EQ(back.numVertices, 8u);
    }
    EXPECT_EQ(manager.GetSDK()->getNbConvexMeshes(), 0u);

    std::unique_ptr<ShapeDescriptor> made = CreateShapeDescriptor(hull, {}, &manager);
    ASSERT_NE(made, nullptr);
    // Read while the descriptor still exists, since made->Get() is not usable after the reset
    // below.
    NxConvexMesh* mesh = static_cast<const NxConvexShapeDesc&>(made->Get()).meshData;
    // TakeMesh tells the descriptor that someone else now owns the mesh, so its destructor leaves
    // the mesh alone. After this call the test has to release it, which it does through the
    // manager.
    made->TakeMesh();
    made.reset();
    EXPECT_EQ(manager.GetSDK()->getNbConvexMeshes(), 1u);
    manager.ReleaseConvexMesh(mesh);
    EXPECT_EQ(manager.GetSDK()->getNbConvexMeshes(), 0u);
}
}
