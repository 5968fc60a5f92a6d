// The node base of a renderable object's tree: property ids, addresses and sizes, the transform
// update with and without an actor, the rest pose, bounds, face offsets and occlusion placement.

#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNode.h"
#include "tests/graphics/scene/ObjectViewFakes.h"
#include "tests/support/RecordingGraphicsDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace GraphicsStructures;
namespace NodeFakes = ObjectViewFakes;

namespace
{
// Sine and cosine of 45 degrees. A quaternion holds half the turn's angle, so this value in one
// axis and in w together makes a quarter turn of unit length.
constexpr float kNodeQuarter = 0.70710678f;

Math::Quaternion NodeQuarterTurnAboutZ()
{
    // The order is x, y, z, w. The turn takes +x to +y and +y to -x, which is what the expected
    // columns below are worked out from.
    return Math::Quaternion(0.0f, 0.0f, kNodeQuarter, kNodeQuarter);
}

// The matrix is read as (row, column): columns 0 to 2 are where the axes go, with any scale still
// in them, and column 3 is the translation. The fourth row is not checked.
void ExpectNodeColumn(const Math::Matrix4x4f& m, int column, float x, float y, float z)
{
    EXPECT_NEAR(m(0, column), x, 1e-5f);
    EXPECT_NEAR(m(1, column), y, 1e-5f);
    EXPECT_NEAR(m(2, column), z, 1e-5f);
}

// A pure rotation gives 1, so a larger result means that scale got into the quaternion.
float NodeQuaternionLength(const Math::Quaternion& q)
{
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}
}

TEST(ObjectNodeTest, PropertyNamesFindTheirIdsIgnoringTheCaseOfLettersOnly)
{
    struct Case
    {
        const char16_t* name;
        int32_t id;
    };
    // Case is folded but nothing else is forgiven: a trailing blank, a longer word, another
    // spelling and the empty name all give -1.
    const Case cases[] = {
        {u"Rotation", 0},     {u"rotation", 0},       {u"ROTATION", 0},
        {u"Rotation ", -1},   {u"", -1},              {u"Rotations", -1},
        {u"gobscale", 26},    {u"Scale", 27},         {u"MinBBox", 2},
        {u"maxbbox", 3},      {u"Color", 24},         {u"RotationalAcceleration", 31},
        {u"SplatColorMultiplier", 37}, {u"WorldAxisAcceleration", 32}, {u"Colour", -1},
    };
    // The message copies each UTF-16 unit into a char, which keeps the text readable because these
    // names are plain ASCII.
    for (const Case& c : cases)
        EXPECT_EQ(GetPropertyId(c.name), c.id) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
}

TEST(ObjectNodeTest, PropertySizesAreSixteenForVectorsAndFourForFloats)
{
    // The rotation, id 0, belongs with the vectors because a quaternion is four floats too.
    for (int32_t id : {0, 1, 2, 3, 4, 5, 24, 27, 28, 32, 33, 36, 37})
        EXPECT_EQ(GetPropertySize(id), 16u) << id;
    for (int32_t id : {6, 13, 23, 25, 26, 29, 30, 31, 34, 35})
        EXPECT_EQ(GetPropertySize(id), 4u) << id;
    // The ids run from 0 to 37; the first number outside on either side must give size 0 and not
    // read past a table.
    EXPECT_EQ(GetPropertySize(-1), 0u);
    EXPECT_EQ(GetPropertySize(38), 0u);
}

TEST(ObjectNodeTest, BaseNodeAnswersItsOwnAndItsObjectsPropertiesAndRefusesTheRest)
{
    NodeFakes::TestObject test;
    ObjectNode* node = test.Add(u"bone");
    struct Case
    {
        int32_t id;
        void* address;
        bool objectProperty;
    };
    // Rotation, translation and scale are the node's own fields. Ids 2 to 5 and 26 are passed on,
    // so their expected address is asked of the object itself. Ids 6 and 24 do have a size, yet
    // this node has no address for them.
    const Case cases[] = {
        {0, node->GetRotationPointer(), false},
        {1, const_cast<Math::Vector4f*>(&node->GetTranslation()), false},
        {27, const_cast<Math::Vector4f*>(&node->GetScale()), false},
        {2, test->GetPropertyAddress(2), true},
        {3, test->GetPropertyAddress(3), true},
        {4, test->GetPropertyAddress(4), true},
        {5, test->GetPropertyAddress(5), true},
        {26, test->GetPropertyAddress(26), true},
        {6, nullptr, false},
        {24, nullptr, false},
        {-1, nullptr, false},
        {38, nullptr, false},
    };
    for (const Case& c : cases)
    {
        // The flag starts as the opposite of what is expected, so a call that forgets to write it
        // fails, also where the address is null.
        bool objectProperty = !c.objectProperty;
        EXPECT_EQ(node->GetPropertyAddress(c.id, &objectProperty), c.address) << c.id;
        EXPECT_EQ(objectProperty, c.objectProperty) << c.id;
        EXPECT_EQ(node->GetPropertyAddress(c.id, nullptr), c.address) << "no place for the flag, id " << c.id;
    }
    // Without this check the row for id 26 could pass by comparing null with null.
    EXPECT_NE(test->GetPropertyAddress(26), nullptr);

    // The object's scale is one float: the address is where the object keeps it.
    test->SetScale(2.5f);
    EXPECT_EQ(*static_cast<float*>(node->GetPropertyAddress(26, nullptr)), 2.5f);

    // A node without an object has nowhere to pass id 5 on to. It must answer null and still clear
    // the flag.
    ObjectNode orphan(nullptr, nullptr);
    bool objectProperty = true;
    EXPECT_EQ(orphan.GetPropertyAddress(5, &objectProperty), nullptr);
    EXPECT_FALSE(objectProperty);
}

TEST(ObjectNodeTest, ChildOfARotatedParentSitsAtItsOffsetTurnedByTheParent)
{
    // The object's scale stretches the child's offset from the object's position: scale 1 puts the
    // child at (9, 1, 0), scale 2 at (10 - 2, 2, 0) = (8, 2, 0).
    for (float scale : {1.0f, 2.0f})
    {
        NodeFakes::TestObject test;
        test.root->SetRotation(NodeQuarterTurnAboutZ());
        NodeFakes::FakeNode* child = test.Add(u"child");
        child->SetRestTranslation(Math::Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
        child->SetTranslation(Math::Vector4f(0.0f, 1.0f, 0.0f, 1.0f));
        test->SetPosition(Math::Vector4f(10.0f, 0.0f, 0.0f, 1.0f));
        test->SetScale(scale);
        test->UpdateTransform(nullptr);

        // Rest (1, 0, 0) plus animated (0, 1, 0), turned a quarter about z: (-1, 1, 0).
        ExpectNodeColumn(child->GetWorldMatrix(), 3, 10.0f - scale, scale, 0.0f);
        Math::Quaternion rotation;
        child->GetWorldRotation(rotation);
        EXPECT_NEAR(rotation.z, kNodeQuarter, 1e-5f) << "the object's scale is divided out, scale " << scale;
        EXPECT_NEAR(rotation.w, kNodeQuarter, 1e-5f);
        // The composed translation is rest plus animated offset before the parent's turn and the
        // object's scale, so it is (1, 1) in both rounds.
        EXPECT_NEAR(child->GetComposedTranslation().x, 1.0f, 1e-6f);
        EXPECT_NEAR(child->GetComposedTranslation().y, 1.0f, 1e-6f);
        // The node also keeps the object's matrix, whose translation has no part of the child's
        // own offset in it.
        ExpectNodeColumn(child->GetObjectWorldMatrix(), 3, 10.0f, 0.0f, 0.0f);
    }
}

// Unlike the object's scale, a scale set on the node is not divided out, so the rotation read back
// is longer than 1. Code that needs a unit rotation has to normalise it first.
TEST(ObjectNodeTest, NodeScaleStaysInTheWorldRotation)
{
    NodeFakes::TestObject test;
    test.root->SetScale(Math::Vector4f(2.0f, 2.0f, 2.0f, 1.0f));
    test->UpdateTransform(nullptr);
    ExpectNodeColumn(test.root->GetWorldMatrix(), 0, 2.0f, 0.0f, 0.0f);
    Math::Quaternion rotation;
    test.root->GetWorldRotation(rotation);
    EXPECT_GT(NodeQuaternionLength(rotation), 1.0f);
}

TEST(ObjectNodeTest, FaceRotationIsAppliedAfterTheAnimatedRotation)
{
    NodeFakes::TestObject test;
    // Animated: a quarter turn about x; facial: a quarter turn about z, applied second.
    test.root->SetRotation(Math::Quaternion(kNodeQuarter, 0.0f, 0.0f, kNodeQuarter));
    test.root->SetFaceTransform(NodeQuarterTurnAboutZ(), Math::Vector4f(0.0f, 0.0f, 3.0f, 0.0f), 0);
    test->UpdateTransform(nullptr);
    // In the opposite order the x axis would end on z and the y axis on -x, so these two columns
    // are enough to tell the orders apart.
    const Math::Matrix4x4f& world = test.root->GetWorldMatrix();
    // Rz . Rx: the y axis goes to z under Rx and stays there under Rz.
    ExpectNodeColumn(world, 1, 0.0f, 0.0f, 1.0f);
    // The x axis is left alone by Rx and turned onto y by Rz.
    ExpectNodeColumn(world, 0, 0.0f, 1.0f, 0.0f);
    // The face offset comes out unturned. Had the animated turn about x been applied to it, it
    // would stand at (0, -3, 0).
    ExpectNodeColumn(world, 3, 0.0f, 0.0f, 3.0f);

    // Resetting the pose drops the face offsets as well: the rotation goes back to a default
    // quaternion and the translation to 0.
    test.root->ResetPose();
    EXPECT_EQ(test.root->GetFaceRotation(), Math::Quaternion());
    EXPECT_EQ(test.root->GetFaceTranslation().z, 0.0f);
}

// One fixture goes through the modes in turn, and each step starts from the matrices the step
// before it left, so the order of the blocks matters.
TEST(ObjectNodeTest, ActorModesDecideWhoMovesWhom)
{
    NodeFakes::Actor actor;
    NodeFakes::TestObject test;
    auto owned = std::make_unique<NodeFakes::RecordingSimulation>();
    // The raw pointer is taken before the move. From then on the object owns the simulation, and
    // the test may use the pointer while the object keeps it.
    NodeFakes::RecordingSimulation* simulation = owned.get();
    test->SetSimulationObject(std::move(owned));
    NodeFakes::FakeNode* child = test.Add(u"child");
    child->SetRestTranslation(Math::Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    test.root->SetSimulationActor(&actor);
    test.root->SetScale(Math::Vector4f(3.0f, 3.0f, 3.0f, 1.0f));
    test->SetPosition(Math::Vector4f(5.0f, 0.0f, 0.0f, 1.0f));
    test->SetScale(2.0f);

    // Mode 1: the node drives the actor with neither its own nor the object's scale.
    simulation->controlMode = 1;
    test->UpdateTransform(nullptr);
    ASSERT_EQ(simulation->posesSet.size(), 1u);
    // The node's scale 3 times the object's scale 2 shows as 6 in the world matrix, while the pose
    // sent to the actor has axes of length 1 and the position 5 as it is.
    ExpectNodeColumn(simulation->posesSet[0], 0, 1.0f, 0.0f, 0.0f);
    ExpectNodeColumn(simulation->posesSet[0], 3, 5.0f, 0.0f, 0.0f);
    ExpectNodeColumn(test.root->GetWorldMatrix(), 0, 6.0f, 0.0f, 0.0f);

    // Mode 0 without a reported pose: the node keeps its transform, yet takes the object's and
    // moves its children.
    simulation->controlMode = 0;
    // A pose is available from here on, but the node has not been told of it, so the next pass
    // must not pick it up.
    simulation->pose = Math::Matrix4x4f::FromTranslation(Math::Vector3f(0.0f, 7.0f, 0.0f));
    const Math::Matrix4x4f before = test.root->GetWorldMatrix();
    test->SetPosition(Math::Vector4f(9.0f, 0.0f, 0.0f, 1.0f));
    test->UpdateTransform(nullptr);
    EXPECT_EQ(test.root->GetWorldMatrix(), before);
    ExpectNodeColumn(test.root->GetObjectWorldMatrix(), 3, 9.0f, 0.0f, 0.0f);
    // The child is rebuilt from the root's kept matrix: its rest z of 1 times 6 gives 6, and x
    // stays 5 although the object has moved to 9.
    ExpectNodeColumn(child->GetWorldMatrix(), 3, 5.0f, 0.0f, 6.0f);

    // A reported pose is taken once.
    EXPECT_TRUE(test.root->OnSimulatedPoseChanged());
    test->UpdateTransform(nullptr);
    // The pass clears the mark, so a pose reported once is not taken again by later passes.
    EXPECT_FALSE(test.root->IsPoseChanged());
    ExpectNodeColumn(test.root->GetWorldMatrix(), 3, 0.0f, 7.0f, 0.0f);
    // The simulated pose replaces the whole matrix, scales included: the child's rest z of 1 now
    // stays 1 and is no longer stretched to 6.
    ExpectNodeColumn(child->GetWorldMatrix(), 3, 0.0f, 7.0f, 1.0f);

    // Other modes leave the actor alone.
    simulation->controlMode = 2;
    test->UpdateTransform(nullptr);
    // This is still the one pose from the mode 1 step; neither mode 0 nor mode 2 has written to
    // the actor.
    EXPECT_EQ(simulation->posesSet.size(), 1u);
}

TEST(ObjectNodeTest, ObjectScaleTooSmallToDivideByCountsAsOne)
{
    NodeFakes::Actor actor;
    NodeFakes::TestObject test;
    auto owned = std::make_unique<NodeFakes::RecordingSimulation>();
    NodeFakes::RecordingSimulation* simulation = owned.get();
    test->SetSimulationObject(std::move(owned));
    test.root->SetSimulationActor(&actor);
    // Mode 1 is the case that needs the division, because the object's scale is taken out of the
    // pose meant for the actor.
    simulation->controlMode = 1;
    // SetScale refuses 0, an animated "GOBScale" writes it straight into the object.
    *static_cast<float*>(test.root->GetPropertyAddress(26, nullptr)) = 0.0f;
    test->UpdateTransform(nullptr);

    ASSERT_EQ(simulation->posesSet.size(), 1u);
    // Dividing by a scale of 0 would show here as infinity or NaN, and in the rotation read below
    // as well.
    for (float value : simulation->posesSet[0].m)
        EXPECT_TRUE(std::isfinite(value));
    Math::Quaternion rotation;
    test.root->GetWorldRotation(rotation);
    EXPECT_TRUE(std::isfinite(rotation.x) && std::isfinite(rotation.w));
}

TEST(ObjectNodeTest, ApplyMorphStartsFromTheRestValuesAndResetPoseKeepsTheOffset)
{
    Morph morph;
    morph.GetOrAddNodeInfo(u"jaw").translation = Math::Vector4f(0.0f, 0.5f, 0.0f, 0.0f);
    ObjectNodeBlueprint blueprint(u"jaw");
    blueprint.rotation = NodeQuarterTurnAboutZ();
    blueprint.translation = Math::Vector4f(1.0f, 0.0f, 0.0f, 1.0f);
    NodeFakes::TestObject test;
    NodeFakes::FakeNode* jaw = test.Add(u"jaw", ObjectNode::kKindPlain, nullptr, &blueprint);
    // The rotation is moved off the blueprint's value first, so that the check in the loop proves
    // ApplyMorph puts it back.
    jaw->SetRotation(Math::Quaternion());

    // Both modes start over from the blueprint's values. That is why the second application gives
    // 0.5 again and not 1.0.
    for (int32_t mode : {0, 1})
    {
        EXPECT_TRUE(jaw->ApplyMorph(&morph, 1.0f, mode));
        EXPECT_EQ(jaw->GetRestTranslation().y, 0.5f) << mode;
        EXPECT_EQ(jaw->GetRotation(), blueprint.rotation);
    }
    jaw->SetScale(Math::Vector4f(2.0f, 2.0f, 2.0f, 1.0f));
    jaw->SetTranslation(Math::Vector4f(4.0f, 0.0f, 0.0f, 1.0f));
    jaw->ResetPose();
    EXPECT_EQ(jaw->GetRestTranslation().y, 0.5f) << "the morph's offset lives in the rest translation";
    // The pose reset leaves the scale alone, while the animated translation goes from 4 back to 0.
    EXPECT_EQ(jaw->GetScale().x, 2.0f);
    EXPECT_EQ(jaw->GetTranslation().x, 0.0f);

    // Mode 2 restores the blueprint's rest translation (1, 0, 0) and drops the morph's 0.5.
    EXPECT_TRUE(jaw->ApplyMorph(&morph, 1.0f, 2));
    EXPECT_EQ(jaw->GetRestTranslation().x, 1.0f);
    EXPECT_EQ(jaw->GetRestTranslation().y, 0.0f) << "removing adds nothing";
}

TEST(ObjectNodeTest, InitialiseBoundsFixesAPointSphereAndKeepsTheObjectsName)
{
    NodeFakes::TestObject test(u"Lantern");
    NodeFakes::FakeNode* child = test.Add(u"wick");
    child->SetRestTranslation(Math::Vector4f(0.0f, 0.0f, 2.0f, 0.0f));
    test->UpdateTransform(nullptr);
    // Called on the root, this reaches the child too. The transform pass has to run first, since
    // it carries the child's rest offset of 2 into the sphere's centre.
    test.root->InitialiseBounds();
    EXPECT_TRUE(child->HasFixedBounds());
    EXPECT_EQ(child->GetNodeSphere().GetRadius(), 0.0f);
    EXPECT_NEAR(child->GetNodeSphere().GetCentre().z, 2.0f, 1e-6f);
    EXPECT_EQ(test->GetName(), YDBase::YDString(u"Lantern"));
}

TEST(ObjectNodeTest, OcclusionObjectIsPlacedAtTheBoundsThroughTheInstalledHandler)
{
    // The start values differ from what the handler is expected to get, property 7 with false, so
    // an absent call cannot pass for a correct one.
    struct Seen
    {
        int32_t property = -1;
        bool value = true;
        int calls = 0;
    };
    // The lambdas capture nothing and can therefore write only to static storage. The reset on the
    // next line keeps a repeated run from starting with old counts.
    static Seen seen;
    seen = Seen();
    // The handler is shared by the whole process. It is put back at the end, or later tests would
    // call into these lambdas.
    const ObjectOcclusionHandler previous = GetObjectOcclusionHandler();
    ObjectOcclusionHandler handler;
    handler.setProperty = [](void*, int32_t property, bool value) {
        seen.property = property;
        seen.value = value;
        ++seen.calls;
    };
    handler.setObjectToCell = [](void*, const float*) { ++seen.calls; };
    SetObjectOcclusionHandler(handler);

    NodeFakes::TestObject test;
    int occluder = 0;
    void* object = &occluder;
    test.root->PlaceOcclusionObject(&object);
    EXPECT_EQ(seen.calls, 0) << "no bounds yet";

    test->SetPosition(Math::Vector4f(1.0f, 2.0f, 3.0f, 1.0f));
    test->UpdateTransform(nullptr);
    test.root->InitialiseBounds();
    test.root->PlaceOcclusionObject(&object);
    // Property 7 with false is the one call made. Had the object been placed as well,
    // setObjectToCell would have raised the count to 2.
    EXPECT_EQ(seen.property, 7);
    EXPECT_FALSE(seen.value);
    EXPECT_EQ(seen.calls, 1) << "a sphere of radius 0 is not placed";
    // The function takes the address of a handle, so there are two empty inputs: a handle that is
    // null and an address that is null.
    void* none = nullptr;
    test.root->PlaceOcclusionObject(&none);
    test.root->PlaceOcclusionObject(nullptr);
    EXPECT_EQ(seen.calls, 1);
    SetObjectOcclusionHandler(previous);
}

TEST(ObjectNodeTest, BatchesAreTalliedOnceAndTheNodesOwnBatchGoesWithIt)
{
    // Reports a fixed number of bytes, so the total tells which batches were counted: 100 for the
    // shared one and 20 for the node's own.
    class SizedBatch final : public Graphics::Batch
    {
    public:
        explicit SizedBatch(uint64_t bytes) : Batch(kPlainKind, false), m_bytes(bytes) {}
        void ReportDeviceMemory(Graphics::DeviceMemoryCollector& collector) override { collector.Add(this, m_bytes); }
        void GetMemoryFootprint(uint32_t& systemBytes, uint32_t&) override { systemBytes += 8; }

    private:
        uint64_t m_bytes;
    };
    QmTest::RecordingGraphicsDriver driver;
    // The nodes only borrow this batch through the blueprint. It lives on the stack outside the
    // inner block so that it outlasts them.
    SizedBatch shared(100);
    ObjectNodeBlueprint blueprint(u"mesh");
    blueprint.sharedBatch = &shared;
    {
        NodeFakes::TestObject test;
        NodeFakes::FakeNode* mesh = test.Add(u"mesh", ObjectNode::kKindPlain, nullptr, &blueprint);
        NodeFakes::FakeNode* twin = test.Add(u"twin", ObjectNode::kKindPlain, nullptr, &blueprint);
        EXPECT_EQ(mesh->GetBatch(), &shared);
        // The node takes ownership of this batch and has the driver destroy it later, so the
        // driver must outlive the object. The twin goes on using the shared batch.
        mesh->SetOwnBatch(new SizedBatch(20), &driver);
        EXPECT_NE(mesh->GetBatch(), &shared);
        EXPECT_EQ(twin->GetBatch(), &shared);

        // Fixed bounds put a node's resources with the static ones (counter 0).
        test->UpdateTransform(nullptr);
        mesh->InitialiseBounds();
        Graphics::DeviceMemoryCollector collector;
        test.root->TallyMemory(collector);
        // The mesh brings in both batches, 100 + 20. The twin has no fixed bounds, but the shared
        // batch is already counted when its turn comes, so counter 4 stays 0.
        EXPECT_EQ(collector.GetCounter(0), 120u) << "the shared batch counted once, with the first node";
        EXPECT_EQ(collector.GetCounter(4), 0u);
        EXPECT_EQ(collector.GetFlags(), 0u);
        EXPECT_TRUE(driver.Log("DestroyBatch").empty());
    }
    // The object has gone with the inner block. One destruction means that the node's own batch
    // was handed to the driver and the shared one was not.
    EXPECT_EQ(driver.Log("DestroyBatch").size(), 1u);
}
