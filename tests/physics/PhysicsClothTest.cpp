// Cloths on the SDK layer's scene: made from a cooked cloth mesh and a prototype (flags, group,
// refusals), attached by kind and name, frozen, put to sleep and woken, their bounds as a sphere,
// the receive buffers after a step, queued cloth values, and a cloth destroyed with its node
// before the next step.

#include "physics/PhysicsCloth.h"

#include "base/math/Matrix4x4f.h"
#include "base/math/Quaternion.h"
#include "base/math/Sphere.h"
#include "graphics/scene/ObjectViews.h"
#include "graphics/scene/PhysicsPrototypes.h"
#include "physics/MemoryStream.h"
#include "physics/PhysicsDescriptors.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsScene.h"
#include "physics/PhysicsWorld.h"
#include "platform/physx/PhysX.h"
#include "platform/physx/PhysxTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <cstring>
#include <memory>
#include <string>

namespace PhysicsClothTestLocal
{
using namespace Physics;

struct ClothNode final : ISimulatableNode
{
    IPhysicsActor* GetSimulationActor() const override { return nullptr; }
    // The cloth's pose comes from here: a test that sets world before MakeCloth moves the cloth,
    // and the identity default leaves the mesh where kClothPoints puts it.
    void GetSimulationTransform(Math::Matrix4x4f& out) override { out = world; }
    bool OnSimulatedPoseChanged() override
    {
        ++steps;
        return true;
    }
    void OnClothRemoved() override { ++removed; }
    Math::Matrix4x4f world = Math::Matrix4x4f::Identity();
    int steps = 0;
    int removed = 0;
};

// The owner that the PhysicsObject asks for nodes by name. Just the lookup does real work; the
// other overrides are inert answers that satisfy the interface.
struct ClothOwner final : ISimulatable
{
    Graphics::IAnimatable* GetAnimatable() override { return nullptr; }
    void SetSimulationRecord(void*) override {}
    void* GetSimulationRecord() override { return nullptr; }
    bool CreateSimulation(IPhysicsScene*) override { return false; }
    bool ReleaseSimulation(IPhysicsScene*) override { return false; }
    // Returns nullptr for a name that is not in the map, which the refusal test relies on when it
    // asks for node "none". The pointer stays owned by nodes.
    ISimulatableNode* FindSimulatableNode(const YDBase::YDString& name) override
    {
        const auto found = nodes.find(name.ToNarrow().c_str());
        return found == nodes.end() ? nullptr : found->second.get();
    }
    void SetSimulationUserValue(int32_t) override {}
    int32_t GetSimulationUserValue() override { return 0; }
    void AddSimulationFlags(uint32_t) override {}
    uint32_t GetSimulationFlags() override { return 0; }
    void SetSimulationFlags(uint32_t) override {}
    int32_t GetSimulatedShapeNames(Graphics::IBaseObject::StringArray&) override { return 0; }
    std::map<std::string, std::unique_ptr<ClothNode>> nodes;
};

// A square tilted so that its bounds run from (0,0,0) to (2,2,2).
const float kClothPoints[] = {0, 0, 0, 2, 0, 0, 0, 2, 2, 2, 2, 2};
// Two triangles that share the edge 1-2 and wind the same way: both cross products come out as (0,
// -4, 4), so the square has one common normal.
const uint32_t kClothTriangles[] = {0, 1, 2, 2, 1, 3};

// Builds a dynamic body with one box, shifted by x. Body and box get the same name, so that
// FindShape can later find the box by it.
std::unique_ptr<RigidBodyPrototype> ClothBody(const char16_t* shapeName, float x)
{
    auto body = std::make_unique<RigidBodyPrototype>();
    body->motionKind = RigidBodyPrototype::kDynamic;
    body->name = shapeName;
    body->positionOffset = Math::Vector3f(x, 0.0f, 0.0f);
    auto box = std::make_unique<BoxShapePrototype>(Math::Vector3f(0.5f, 0.5f, 0.5f));
    box->name = shapeName;
    body->AddShape(std::move(box));
    return body;
}

// Each test gets a fresh manager, world, scene and object, a cooked four-vertex mesh in prototype
// and one node called "cape". Tests copy or change prototype and then create cloths through
// MakeCloth.
class PhysicsClothTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears what an earlier test may have left in the SDK layer, so that the allocation count
        // checked in TearDown belongs to this test alone.
        PhysxTestAccess::Reset();
        ASSERT_TRUE(manager.Initialize(0, 1));
        world = manager.MakeWorld();
        ASSERT_NE(world, nullptr);
        // The cast gives access to the concrete scene's queue and step calls. A null result stays
        // null through static_cast, so the assertion below still catches it.
        scene = static_cast<PhysicsScene*>(world->CreateScene(1));
        ASSERT_NE(scene, nullptr);
        ClothCookData mesh;
        mesh.vertexCount = 4;
        mesh.triangleCount = 2;
        // Strides of the raw arrays: three floats make 12 bytes per vertex, and one uint32_t makes
        // 4 bytes per index.
        mesh.bytesPerVertex = 12;
        mesh.bytesPerIndex = 4;
        mesh.vertices = kClothPoints;
        mesh.indices = kClothTriangles;
        MemoryStream cooked;
        ASSERT_TRUE(manager.CookClothMesh(mesh, &cooked));
        const uint8_t* bytes = cooked.GetWriteStream().GetBuffer();
        // The bytes are copied because the stream is local to SetUp, while the prototype is used
        // throughout the test.
        prototype.cookedMesh.assign(bytes, bytes + cooked.GetWriteStream().GetSize());
        // These two counts size the receive buffers in MakeCloth; they are separate from the
        // cooked mesh. Two triangles with three corners give 6 indices.
        prototype.vertexCount = 4;
        prototype.indexCount = 6;
        object = scene->CreatePhysicsObject(nullptr);
        ASSERT_NE(object, nullptr);
        // The owner must be set before a cloth is made, since the cloth's node is looked up by
        // name through it.
        object->SetSimulatable(&owner);
        node = &AddNode("cape");
    }
    void TearDown() override
    {
        // The order matters: the object goes before the world it lives in, and the world before
        // the manager that made it. Members would otherwise be destroyed after this method, too
        // late for the allocation check below.
        object.reset();
        world.reset();
        manager.Shutdown();
        EXPECT_EQ(PhysxTestAccess::LiveAllocations(), 0);
        PhysxTestAccess::Reset();
    }
    // Adding a name that already exists destroys the old node and replaces it, so a second "cape"
    // would leave the fixture's node pointer dangling. Use a new name for a further node.
    ClothNode& AddNode(const std::string& name)
    {
        auto& made = owner.nodes[name];
        made = std::make_unique<ClothNode>();
        return *made;
    }
    // The result is a PhysicsCloth even when the prototype is refused; success shows in
    // GetSdkCloth() being non-null. The object owns the cloth, so tests end it with DestroyCloth
    // or by resetting the object.
    PhysicsCloth* MakeCloth(const ClothPrototype& from, const char* nodeName = "cape")
    {
        return object->CreateCloth(from, YDBase::YDString(nodeName),
                                   std::make_unique<ClothMeshBuffers>(from.vertexCount, from.indexCount));
    }

    PhysicsManager manager;
    std::unique_ptr<PhysicsWorld> world;
    // Not owned here: the pointer comes from world and must not be used after world is reset.
    PhysicsScene* scene = nullptr;
    ClothPrototype prototype;
    // Declared before object, so that it outlives the object that points to it, even if TearDown
    // did not reset that object first.
    ClothOwner owner;
    std::unique_ptr<PhysicsObject> object;
    ClothNode* node = nullptr;
};

TEST_F(PhysicsClothTest, CreateMapsFlagsGroupAndPrototypeValues)
{
    // Worked through: 0x20B without 0x208 leaves 0x3, and adding 0x4 gives the 0x7 expected below.
    prototype.flags = 0x20B;
    prototype.groupsMask = 0x44;
    prototype.thickness = 0.05f;
    prototype.externalAcceleration = Math::Vector3f(0.0f, 0.0f, -1.0f);
    PhysicsCloth* cloth = MakeCloth(prototype);
    ASSERT_NE(cloth->GetSdkCloth(), nullptr);
    NxCloth& sdk = *cloth->GetSdkCloth();
    // 0x208 cleared, 0x4 set.
    EXPECT_EQ(sdk.getFlags(), 0x7u);
    EXPECT_EQ(sdk.getGroup(), 2);
    EXPECT_EQ(cloth->GetCollisionGroup(), PhysicsCloth::kDefaultGroup);
    EXPECT_EQ(sdk.getGroupsMask().bits0, 0x44u);
    EXPECT_EQ(sdk.getGroupsMask().bits1, 0u);
    EXPECT_FLOAT_EQ(sdk.getThickness(), 0.05f);
    EXPECT_FLOAT_EQ(sdk.getExternalAcceleration().z, -1.0f);
    // The back pointer leads from the SDK cloth to its wrapper.
    EXPECT_EQ(sdk.userData, cloth);
    EXPECT_EQ(sdk.getClothMesh(), cloth->GetSdkClothMesh());
    EXPECT_EQ(scene->GetSdkScene()->getNbCloths(), 1u);
    EXPECT_TRUE(object->HasContent());
    // Static (flag 2) is kept from the prototype: the cloth starts frozen.
    EXPECT_FALSE(cloth->IsSimulated());
    cloth->Unfreeze();
    EXPECT_TRUE(cloth->IsSimulated());
    cloth->Freeze();
    EXPECT_FALSE(cloth->IsSimulated());
    // Unfreezing and freezing again restores the exact flags, so the pair must leave the bits
    // other than static as they were.
    EXPECT_EQ(sdk.getFlags(), 0x7u);

    // Made once only.
    EXPECT_FALSE(cloth->Create(2));
    EXPECT_EQ(scene->GetSdkScene()->getNbCloths(), 1u);
}

// Each case breaks one value of an otherwise valid prototype, so a cloth that does get made points
// to the one check that failed.
TEST_F(PhysicsClothTest, RefusedPrototypesMakeNoCloth)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(ClothPrototype&);
    };
    const Case cases[] = {
        {"no cooked mesh", [](ClothPrototype& p) { p.cookedMesh.clear(); }},
        {"unreadable mesh", [](ClothPrototype& p) { p.cookedMesh.resize(10); }},
        {"foreign mesh", [](ClothPrototype& p) { p.cookedMesh[0] ^= 0xFF; }},
        {"no thickness", [](ClothPrototype& p) { p.thickness = 0.0f; }},
        {"no density", [](ClothPrototype& p) { p.density = -1.0f; }},
        {"stiffness above 1", [](ClothPrototype& p) { p.stretchingStiffness = 1.5f; }},
        {"bending below 0", [](ClothPrototype& p) { p.bendingStiffness = -0.1f; }},
        {"no solver iteration", [](ClothPrototype& p) { p.solverIterations = 0; }},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each case keeps one case's damage out of the next.
        ClothPrototype refused = prototype;
        c.change(refused);
        PhysicsCloth* cloth = MakeCloth(refused);
        EXPECT_EQ(cloth->GetSdkCloth(), nullptr) << c.name;
        // The controls of a cloth that was never made do nothing.
        cloth->Freeze();
        cloth->WakeUp();
        cloth->PutToSleep();
        EXPECT_FALSE(cloth->IsSimulated()) << c.name;
        // The wrapper exists although no SDK cloth was made, so it still has to be given back to
        // the object.
        object->DestroyCloth(cloth);
    }
    EXPECT_EQ(scene->GetSdkScene()->getNbCloths(), 0u);
    // Without its node no cloth is made either.
    EXPECT_EQ(MakeCloth(prototype, "none")->GetSdkCloth(), nullptr);
    // The meshes made for the refused ones went with them.
    scene->Step(1.0f / 30.0f);
    // Releases are queued and carried out by a step, which is why both counts are read after it.
    EXPECT_EQ(scene->GetReleaseQueueLength(), 0u);
    EXPECT_EQ(manager.GetSDK()->getNbClothMeshes(), 0u);
}

TEST_F(PhysicsClothTest, AttachmentsByKindAndName)
{
    std::unique_ptr<RigidBodyPrototype> left = ClothBody(u"Left", 0.0f);
    std::unique_ptr<RigidBodyPrototype> right = ClothBody(u"Right", 2.0f);
    object->CreateActor(*left, YDBase::YDString(u"none"), false);
    object->CreateActor(*right, YDBase::YDString(u"none"), false);
    NxShape* leftShape = object->FindShape(YDBase::YDString(u"Left"));
    NxShape* rightShape = object->FindShape(YDBase::YDString(u"Right"));
    ASSERT_TRUE(leftShape && rightShape);

    // Builds one list entry. Left out, the vertex is 0 and the point is the shape's origin with w
    // 1.
    auto attachment = [](int32_t kind, const char16_t* name, uint32_t vertex = 0,
                         Math::Vector4f at = Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f)) {
        ClothAttachment entry;
        entry.kind = kind;
        entry.flags = 1;
        entry.shapeName = name;
        entry.vertex = vertex;
        entry.localPosition = at;
        return entry;
    };
    // All shapes; then a vertex at a homogeneous point (w 2) on "Right"; then a missing name ends
    // the pass before "Left" is named.
    ClothPrototype byName = prototype;
    byName.attachments = {attachment(1, u""), attachment(3, u"Right", 3, Math::Vector4f(0.0f, 0.0f, 1.0f, 2.0f)),
                          attachment(2, u"Missing"), attachment(2, u"Left")};
    PhysicsCloth* cloth = MakeCloth(byName);
    ASSERT_NE(cloth->GetSdkCloth(), nullptr);
    // The shapes are looked up by name in this pass, so both bodies had to be created first. The
    // count of 3 below is two from the first entry, one from the second and none from the rest;
    // had the pass skipped the missing name, "Left" would have added a fourth.
    object->AttachCloths();
    NxCloth& sdk = *cloth->GetSdkCloth();
    ASSERT_EQ(sdk.getNbAttachments(), 3u);
    const NxShape* shape = nullptr;
    NxU32 vertex = 0;
    NxU32 flags = 0;
    ASSERT_TRUE(sdk.getAttachment(0, shape, vertex, flags));
    EXPECT_EQ(shape, leftShape);
    EXPECT_EQ(flags, 1u);
    ASSERT_TRUE(sdk.getAttachment(1, shape, vertex, flags));
    EXPECT_EQ(shape, rightShape);
    ASSERT_TRUE(sdk.getAttachment(2, shape, vertex, flags));
    EXPECT_EQ(shape, rightShape);
    EXPECT_EQ(vertex, 3u);
    // The vertex hangs at (0, 0, 0.5) in the shape's frame.
    const NxVec3 held = sdk.getPosition(3);
    const NxVec3 shapeAt = rightShape->getGlobalPosition();
    EXPECT_NEAR(held.x, shapeAt.x, 1e-5f);
    EXPECT_NEAR(held.z, shapeAt.z + 0.5f, 1e-5f);
    for (NxShape* marked : {leftShape, rightShape})
        EXPECT_NE(marked->getGroupsMask().bits0 & PhysicsCloth::kClothShapeBit, 0u);

    // An actor released under the cloth takes its attachments and anchors along; the cloth goes on.
    cloth->Unfreeze();
    cloth->WakeUp();
    // Index 1 is the second body created, "Right". It held two of the three attachments, so the
    // one on "Left" remains.
    object->RemoveActor(object->GetActors()[1]);
    scene->Step(1.0f / 30.0f);
    scene->Step(1.0f / 30.0f);
    EXPECT_EQ(sdk.getNbAttachments(), 1u);

    // A second pass stops at the missing name at once for a list that starts with it.
    ClothPrototype missingFirst = prototype;
    missingFirst.attachments = {attachment(2, u"Missing"), attachment(2, u"Left")};
    PhysicsCloth* second = MakeCloth(missingFirst);
    second->AttachToShapes();
    // "Left" is still in the scene and could be found, so zero shows that the pass ended at the
    // first entry.
    EXPECT_EQ(second->GetSdkCloth()->getNbAttachments(), 0u);
}

TEST_F(PhysicsClothTest, BoundingSphereOfTheBoundsAndOfNoCloth)
{
    PhysicsCloth* cloth = MakeCloth(prototype);
    Math::Sphere sphere;
    cloth->GetBoundingSphere(sphere);
    // The bounds run from 0 to 2 on each axis, so the centre is (1, 1, 1) and the radius is half
    // the diagonal, the square root of 3.
    EXPECT_NEAR(sphere.GetCentre().x, 1.0f, 1e-5f);
    EXPECT_NEAR(sphere.GetCentre().y, 1.0f, 1e-5f);
    EXPECT_NEAR(sphere.GetCentre().z, 1.0f, 1e-5f);
    EXPECT_NEAR(sphere.GetRadius(), std::sqrt(3.0f), 1e-5f);

    ClothPrototype none = prototype;
    none.cookedMesh.clear();
    ClothNode& elsewhere = AddNode("flag");
    elsewhere.world = Math::Matrix4x4f::FromRotationTranslation(Math::Quaternion(), Math::Vector3f(4.0f, 5.0f, 6.0f));
    PhysicsCloth* unmade = MakeCloth(none, "flag");
    // Without an SDK cloth the sphere falls back to the node's position with radius 0. The same
    // sphere object is reused, so leaving it untouched would show as the old radius.
    unmade->GetBoundingSphere(sphere);
    EXPECT_EQ(sphere.GetRadius(), 0.0f);
    EXPECT_FLOAT_EQ(sphere.GetCentre().x, 4.0f);
    EXPECT_FLOAT_EQ(sphere.GetCentre().z, 6.0f);
}

TEST_F(PhysicsClothTest, ReceiveBuffersHoldTheRestShapeUnderThePoseAfterAStep)
{
    // A quarter turn about z, together with an offset, mixes x and y, so a transposed rotation or
    // a dropped translation would give other points.
    node->world = Math::Matrix4x4f::FromRotationTranslation(
        Math::Quaternion::FromAxisAngle(Math::Vector3f(0.0f, 0.0f, 1.0f), 1.5707963f), Math::Vector3f(1.0f, 2.0f, 3.0f));
    const NxMat34 pose = ToSdkPose(node->world);
    // Runs once simulated and once static: a frozen cloth must fill its buffers and notify its
    // node too.
    for (const uint32_t flags : {0u, uint32_t(NX_CLF_STATIC)})
    {
        ClothPrototype resting = prototype;
        resting.flags = flags;
        PhysicsCloth* cloth = MakeCloth(resting);
        ASSERT_NE(cloth->GetSdkCloth(), nullptr);
        cloth->WakeUp();
        // Both passes share one node, so the count is compared with its value before the step and
        // not with a fixed number.
        const int before = node->steps;
        scene->Step(1.0f / 30.0f);
        EXPECT_GT(node->steps, before);
        const ClothMeshBuffers& buffers = *cloth->GetMeshBuffers();
        ASSERT_EQ(buffers.GetVertexCount(), 4u);
        ASSERT_EQ(buffers.GetIndexCount(), 6u);
        for (uint32_t v = 0; v < 4; ++v)
            for (int r = 0; r < 3; ++r)
            {
                float at[3];
                buffers.GetPosition(v, at);
                const float* p = &kClothPoints[3 * v];
                // Row r of the rotation times the rest point, plus the offset. Vertex 0 lies at
                // the origin, so its expected place is pose.t alone.
                const float expected = pose.M[r][0] * p[0] + pose.M[r][1] * p[1] + pose.M[r][2] * p[2] +
                                       (r == 0 ? pose.t.x : r == 1 ? pose.t.y : pose.t.z);
                EXPECT_NEAR(at[r], expected, 1e-5f) << flags << " vertex " << v;
            }
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(buffers.GetIndexArray()[i], kClothTriangles[i]);
        // A flat square: every normal is the square's, a unit vector.
        float n[3];
        // Normals are read as raw bytes at their offset in the vertex data; this takes the one of
        // vertex 0. Its squared length is 1 however the cloth is turned, so the pose does not
        // enter the check.
        std::memcpy(n, buffers.GetVertexBytes() + buffers.GetNormalOffset(), sizeof(n));
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f);
        // The buffers reference belongs to this cloth and must not be used after this call.
        object->DestroyCloth(cloth);
    }

    // Buffers smaller than the mesh are filled to their capacity and no further.
    ClothPrototype small = prototype;
    // The cooked mesh still has four vertices and six indices; just the buffers made from these
    // counts shrink, to half of each.
    small.vertexCount = 2;
    small.indexCount = 3;
    PhysicsCloth* cut = MakeCloth(small);
    scene->Step(1.0f / 30.0f);
    EXPECT_EQ(cut->GetMeshBuffers()->GetVertexCount(), 2u);
    EXPECT_EQ(cut->GetMeshBuffers()->GetIndexCount(), 3u);
}

TEST_F(PhysicsClothTest, SleepAndWake)
{
    PhysicsCloth* cloth = MakeCloth(prototype);
    NxCloth& sdk = *cloth->GetSdkCloth();
    cloth->PutToSleep();
    EXPECT_TRUE(sdk.isSleeping());
    const NxVec3 before = sdk.getPosition(0);
    // Gravity pulls a woken cloth only.
    sdk.setExternalAcceleration(NxVec3{0, 0, -10});
    scene->Step(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(sdk.getPosition(0).z, before.z);
    cloth->WakeUp();
    EXPECT_FALSE(sdk.isSleeping());
    // The acceleration set earlier is still in force, so one step is enough to lower vertex 0.
    scene->Step(1.0f / 30.0f);
    EXPECT_LT(sdk.getPosition(0).z, before.z);
}

TEST_F(PhysicsClothTest, QueuedClothValuesBySelector)
{
    PhysicsCloth* cloth = MakeCloth(prototype);
    NxCloth* sdk = cloth->GetSdkCloth();
    // Three different components make a write to the wrong one visible: selector 13 must change y
    // and leave x and z alone.
    sdk->setWindAcceleration(NxVec3{1, 2, 3});
    // Outside a step the value takes effect at once; the checks follow with no step between.
    scene->QueueClothValue(sdk, 7.0f, 13);
    EXPECT_FLOAT_EQ(sdk->getWindAcceleration().x, 1.0f);
    EXPECT_FLOAT_EQ(sdk->getWindAcceleration().y, 7.0f);
    EXPECT_FLOAT_EQ(sdk->getWindAcceleration().z, 3.0f);
    scene->QueueClothValue(sdk, 0.25f, 1);
    EXPECT_FLOAT_EQ(sdk->getBendingStiffness(), 0.25f);
    scene->QueueClothValue(sdk, 0.02f, 0);
    EXPECT_FLOAT_EQ(sdk->getThickness(), 0.02f);
    // 10 names nothing; a value the cloth refuses leaves it as it was.
    scene->QueueClothValue(sdk, 0.5f, 10);
    // Selector 2 is the stretching stiffness, and 2.0 is above its limit of 1, so the value stays
    // at 1.
    scene->QueueClothValue(sdk, 2.0f, 2);
    EXPECT_FLOAT_EQ(sdk->getStretchingStiffness(), 1.0f);
    EXPECT_FLOAT_EQ(sdk->getWindAcceleration().x, 1.0f);

    // During a step the change waits for the next; a cloth released before then drops it.
    scene->BeginStep(1.0f / 30.0f);
    scene->QueueClothValue(sdk, 9.0f, 12);
    EXPECT_FLOAT_EQ(sdk->getWindAcceleration().x, 1.0f);
    EXPECT_EQ(scene->GetPendingChangeCount(), 1u);
    scene->EndStep();
    // The queued change still refers to this SDK cloth, so the next step has to discard it and not
    // apply it. The sdk pointer must not be used after that step.
    object->DestroyCloth(cloth);
    scene->Step(1.0f / 30.0f);
    EXPECT_EQ(scene->GetPendingChangeCount(), 0u);
    EXPECT_EQ(scene->GetSdkScene()->getNbCloths(), 0u);
    EXPECT_EQ(manager.GetSDK()->getNbClothMeshes(), 0u);
}

// Two cloths hang on the same node, so the count in removed shows one call for each and when it
// came.
TEST_F(PhysicsClothTest, NodeIsToldOnceAtQueueTimeAndMayGoBeforeTheStep)
{
    PhysicsCloth* cloth = MakeCloth(prototype);
    MakeCloth(prototype, "cape");
    ASSERT_NE(cloth->GetSdkCloth(), nullptr);
    object->DestroyCloth(cloth);
    EXPECT_EQ(node->removed, 1);
    // The wrapper can still be read here because the release waits for a step. Its node link is
    // already cleared, which is what lets the node go first.
    EXPECT_EQ(cloth->GetNode(), nullptr);
    // The other cloth of the same node goes with the object.
    object.reset();
    EXPECT_EQ(node->removed, 2);
    // Frees the nodes while the releases are still pending, so the step below must not call them.
    // The fixture's node pointer dangles from here, hence the count is read before.
    owner.nodes.clear();
    scene->Step(1.0f / 30.0f);
    EXPECT_EQ(scene->GetSdkScene()->getNbCloths(), 0u);
    EXPECT_EQ(scene->GetReleaseQueueLength(), 0u);
}
}
