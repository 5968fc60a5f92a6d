// Physics actors on the SDK layer's scene: what static, split, jointed, dynamic and trigger bodies
// make (SDK actors, shapes, groups, flags and records), actors left without SDK actors, kinematic
// switching, group masks, trigger shapes, random points in and on shapes with the sequences
// reset, particle actors, and the scene's actor block and picking capsules.

#include "physics/PhysicsActor.h"

#include "base/math/CrtRandom.h"
#include "base/math/SharedRandom.h"
#include "graphics/scene/ObjectViews.h"
#include "graphics/scene/PhysicsPrototypes.h"
#include "physics/PhysicsActorRecords.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsParticleActor.h"
#include "physics/PhysicsRandomPoints.h"
#include "physics/PhysicsScene.h"
#include "physics/PhysicsWorld.h"
#include "platform/physx/PhysxTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace PhysicsActorTestLocal
{
using namespace Physics;

// The game object behind a model, and the node of it that an actor follows.
struct GameObject final : ISimulatable
{
    Graphics::IAnimatable* GetAnimatable() override { return nullptr; }
    void SetSimulationRecord(void*) override {}
    void* GetSimulationRecord() override { return nullptr; }
    bool CreateSimulation(IPhysicsScene*) override { return false; }
    bool ReleaseSimulation(IPhysicsScene*) override { return false; }
    ISimulatableNode* FindSimulatableNode(const YDBase::YDString&) override { return nullptr; }
    void SetSimulationUserValue(int32_t) override {}
    int32_t GetSimulationUserValue() override { return 0; }
    void AddSimulationFlags(uint32_t) override {}
    // The flags 0x30 here and the id 77 below are what the tests expect to find again in the
    // records of the SDK actors, so changing either means changing the expectations.
    uint32_t GetSimulationFlags() override { return 0x30; }
    void SetSimulationFlags(uint32_t) override {}
    int32_t GetSimulatedShapeNames(Graphics::IBaseObject::StringArray&) override { return 0; }
    int32_t GetGameObjectId() override { return 77; }
};

// Stands at a fixed pose, 10 along x, so an actor that took its place from the link can be told
// from one left at the origin. It counts how often it is told to let go of its actor, because once
// is right and twice is not.
struct Link final : ISimulatableNode
{
    IPhysicsActor* GetSimulationActor() const override { return nullptr; }
    void GetSimulationTransform(Math::Matrix4x4f& out) override
    {
        out = Math::Matrix4x4f::FromRotationTranslation(Math::Quaternion(), Math::Vector3f(10.0f, 0.0f, 0.0f));
    }
    ISimulatable* GetSimulatable() override { return &object; }
    void ClearPhysicsActor() override { ++cleared; }
    GameObject object;
    int cleared = 0;
};

// Keeps the pointers it is told about in order, for comparison and counting. They may outlive
// their actors, so they must not be dereferenced after a step.
struct Owner final : IPhysicsActorOwner
{
    void ForgetActor(IPhysicsActor* actor) override { forgotten.push_back(actor); }
    std::vector<IPhysicsActor*> forgotten;
};

// Its presence in a body is what the tests need. It carries no data of its own, so a clone can be
// a newly made one.
struct Joint final : JointPrototype
{
    Joint() : JointPrototype(1) {}
    std::unique_ptr<JointPrototype> Clone() const override { return std::make_unique<Joint>(); }
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extra) override
    {
        bytes = sizeof(*this);
        extra = 0;
    }
};

// Builds a sphere at x along the first axis. Its own collision group is 2, which differs from the
// 5 most static actors here are made with, so a test can see whether the actor's group replaced
// it.
std::unique_ptr<SphereShapePrototype> Sphere(float radius, float x = 0.0f, float weight = 0.0f)
{
    auto sphere = std::make_unique<SphereShapePrototype>(radius);
    sphere->SetPlacement(Math::Vector4f(x, 0.0f, 0.0f, 1.0f), Math::Quaternion());
    sphere->collisionGroup = 2;
    sphere->emitterWeight = weight;
    return sphere;
}

// The vector holds half extents: (1, 2, 3) is a box 2 by 4 by 6. No placement is set, so a test
// that needs the box elsewhere or turned sets it afterwards.
std::unique_ptr<BoxShapePrototype> Box(const Math::Vector3f& half, const char16_t* name = u"")
{
    auto box = std::make_unique<BoxShapePrototype>(half);
    box->collisionGroup = 2;
    box->name = name;
    return box;
}

// Manager, world and scene are made in that order and go in reverse. Actors declared in a test
// body are destroyed before TearDown runs, while their scene still exists; the raw scene pointer
// is not to be used once the world is reset.
class PhysicsActorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drops what an earlier test left in the SDK layer, so the allocation count checked in
        // TearDown belongs to this test alone.
        PhysxTestAccess::Reset();
        ASSERT_TRUE(manager.Initialize(0, 1));
        world = manager.MakeWorld();
        ASSERT_NE(world, nullptr);
        // The cast reaches the concrete scene, since the tests ask it for things such as its
        // post-step list and its SDK scene.
        scene = static_cast<PhysicsScene*>(world->CreateScene(1));
        ASSERT_NE(scene, nullptr);
        // The random sequences are shared by the process. Starting them again makes a test's
        // points independent of the tests run before it.
        ResetPhysicsRandomSequences();
    }
    void TearDown() override
    {
        world.reset();
        manager.Shutdown();
        // Checked after the manager has shut down, so anything the world, scene or actors failed
        // to give back shows up here.
        EXPECT_EQ(PhysxTestAccess::LiveAllocations(), 0);
        PhysxTestAccess::Reset();
    }
    // Counts the actors of the whole SDK scene, including those a test makes on the SDK directly.
    NxU32 SdkActors() const { return scene->GetSdkScene()->getNbActors(); }

    PhysicsManager manager;
    std::unique_ptr<PhysicsWorld> world;
    PhysicsScene* scene = nullptr;
};

TEST_F(PhysicsActorTest, BodiesMakeTheSdkActorsTheirKindAsks)
{
    Link link;
    // Three static shapes, no joint: one SDK actor each, tied to the link's game object.
    {
        // The same prototype is used twice: first without a joint, where it splits into three SDK
        // actors, then with one, where it makes none.
        RigidBodyPrototype body;
        body.motionKind = RigidBodyPrototype::kStatic;
        for (float x : {0.0f, 3.0f, 6.0f})
            body.AddShape(Sphere(0.5f, x, 2.0f));
        // The first argument is an owner to be told when the actor goes; null means nobody is.
        PhysicsActor actor(nullptr, scene);
        EXPECT_TRUE(actor.Create(body, &link, 5, false));
        ASSERT_EQ(actor.GetSdkActorCount(), 3u);
        EXPECT_EQ(SdkActors(), 3u);
        for (uint32_t i = 0; i < 3; ++i)
        {
            NxActor* sdk = actor.GetSdkActor(i);
            EXPECT_FALSE(sdk->isDynamic());
            EXPECT_EQ(sdk->getNbShapes(), 1u);
            EXPECT_EQ(sdk->getShapes()[0]->getGroup(), 5) << "group 5 replaces the shapes' own";
            EXPECT_EQ(GetActorPhysicsActor(sdk), &actor);
            EXPECT_EQ(GetActorObjectId(sdk), 77);
            // Both ids come from the one game object behind the link, so they agree at 77.
            EXPECT_EQ(GetActorGameObjectId(sdk), 77);
            EXPECT_EQ(GetActorObjectFlags(sdk), 0x30);
            EXPECT_EQ(GetShapePhysicsActor(sdk->getShapes()[0]), &actor);
            EXPECT_EQ(GetShapeEmitterWeight(sdk->getShapes()[0]), 0.0f) << "a split shape is a clone: weight 0";
        }
        EXPECT_EQ(actor.GetOwnerObject(), &link.object);
        // Valid places are 0 to 2 here; the first place past the end gives null.
        EXPECT_EQ(actor.GetSdkActor(3), nullptr);
        EXPECT_FALSE(scene->IsPostStepActor(&actor)) << "only dynamic actors hear of steps";
        // With a joint the split is refused: nothing is built, and nothing was refused by the SDK.
        body.AddJoint(std::make_unique<Joint>());
        PhysicsActor jointed(nullptr, scene);
        // Create returns true although no SDK actor was made, so its result does not tell whether
        // there is anything in the scene. Code that needs an SDK actor has to look at the count.
        EXPECT_TRUE(jointed.Create(body, nullptr, 5, false));
        EXPECT_EQ(jointed.GetSdkActorCount(), 0u);
    }
    EXPECT_EQ(SdkActors(), 0u) << "the actors released what they made";

    // A dynamic body: one SDK actor at the link's pose with both shapes, in group 2's own groups.
    RigidBodyPrototype dynamic;
    dynamic.motionKind = RigidBodyPrototype::kDynamic;
    // Together the sphere of radius 0.5 (volume about 0.52) and the 2 by 2 by 2 box (volume 8)
    // hold about 8.5, so at a density of 1e-6 the mass is about 8.5e-6, between the two bounds
    // checked below.
    dynamic.density = 0.0f;
    dynamic.name = u"crate";
    dynamic.AddShape(Sphere(0.5f, 0.0f, 3.0f));
    dynamic.AddShape(Box(Math::Vector3f(1, 1, 1), u"lid"));
    {
        PhysicsActor actor(nullptr, scene);
        // Group 2 leaves the shapes in their own groups, unlike the 5 used above. With a link
        // given, the actor starts at the link's pose and not at the origin.
        EXPECT_TRUE(actor.Create(dynamic, &link, 2, false));
        ASSERT_EQ(actor.GetSdkActorCount(), 1u);
        NxActor* sdk = actor.GetSdkActor(0);
        EXPECT_TRUE(sdk->isDynamic());
        EXPECT_GT(sdk->getMass(), 0.0f) << "density 0 is taken as 1e-6";
        EXPECT_LT(sdk->getMass(), 1e-4f);
        EXPECT_EQ(sdk->getGlobalPosition().x, 10.0f);
        // The prototype's name is 16-bit text, while the SDK actor carries a narrow string.
        EXPECT_STREQ(sdk->getName(), "crate");
        EXPECT_EQ(actor.GetShapeCount(), 2u);
        EXPECT_EQ(actor.GetSdkShapes()[1]->getGroup(), 2);
        EXPECT_EQ(*actor.GetShapeName(1), YDBase::YDString(u"lid"));
        EXPECT_EQ(actor.FindShapeByName(u"lid"), actor.GetSdkShapes()[1]);
        // The sphere was given no name, yet an empty name does not find it.
        EXPECT_EQ(actor.FindShapeByName(u""), nullptr);
        ASSERT_NE(actor.GetShapeSpawnData(0), nullptr);
        // The weight 3 survives here because a dynamic body is built whole. The split shapes above
        // lost theirs.
        EXPECT_EQ(actor.GetShapeSpawnData(0)->weight, 3.0f);
        EXPECT_TRUE(actor.IsDynamic());
        EXPECT_TRUE(scene->IsPostStepActor(&actor));
    }
    // The actor has left its scope by now, so this shows that its destructor also takes it off the
    // list of actors told about steps.
    EXPECT_EQ(scene->GetPostStepActorCount(), 0u);

    // A trigger made from the dynamic body is static, and every shape reports overlaps.
    PhysicsActor* trigger = scene->CreateTrigger(dynamic);
    ASSERT_NE(trigger, nullptr);
    ASSERT_EQ(trigger->GetSdkActorCount(), 1u);
    EXPECT_FALSE(trigger->GetSdkActor(0)->isDynamic());
    EXPECT_TRUE(trigger->IsTrigger());
    for (NxShape* shape : trigger->GetSdkShapes())
        EXPECT_EQ(shape->getFlags() & NX_TRIGGER_ENABLE, NxU32(NX_TRIGGER_ENABLE));
    EXPECT_EQ(trigger->GetOwnerObject(), nullptr);
    // The scene made this trigger and takes it back through its queue. The step, even one of zero
    // length, is what carries the release out, so the pointer is dead after it.
    scene->QueueActorRelease(trigger);
    scene->Step(0.0f);
    EXPECT_EQ(SdkActors(), 0u);
}

TEST_F(PhysicsActorTest, RefusedShapesAreLeftOutAndAnActorWithoutSdkActorsIsSafe)
{
    // A zero-radius sphere beside a box: the box alone, and no shape gets a record.
    RigidBodyPrototype mixed;
    // Three shapes go in and one comes out. A refused shape must not stop the others from being
    // built.
    mixed.motionKind = RigidBodyPrototype::kDynamic;
    mixed.AddShape(Sphere(0.0f));
    mixed.AddShape(Box(Math::Vector3f(1, 1, 1)));
    // A mesh whose cooked bytes are missing is left out too, and takes the rest with it no more.
    mixed.AddShape(std::make_unique<ConvexShapePrototype>());
    PhysicsActor actor(nullptr, scene);
    EXPECT_TRUE(actor.Create(mixed, nullptr, 2, false));
    ASSERT_EQ(actor.GetSdkActorCount(), 1u);
    ASSERT_EQ(actor.GetSdkActor(0)->getNbShapes(), 1u);
    EXPECT_EQ(actor.GetSdkActor(0)->getShapes()[0]->getType(), NX_SHAPE_BOX);
    // Code that reads a shape's record has to cope with a null pointer, which happens even for a
    // shape that was built properly.
    EXPECT_EQ(actor.GetSdkActor(0)->getShapes()[0]->userData, nullptr);
    EXPECT_EQ(actor.GetShapeSpawnData(0), nullptr) << "no record: spawning allowed at weight 10";
    EXPECT_EQ(GetShapeEmitterWeight(actor.GetSdkActor(0)->getShapes()[0]), 10.0f);

    // Nothing buildable at all: every operation does nothing, the pose is the identity.
    RigidBodyPrototype empty;
    empty.motionKind = RigidBodyPrototype::kDynamic;
    empty.AddShape(Sphere(0.0f));
    // One half extent of 0 is enough for a box to be refused, just like a radius of 0.
    empty.AddShape(Box(Math::Vector3f(0, 1, 1)));
    PhysicsActor none(nullptr, scene);
    EXPECT_TRUE(none.Create(empty, nullptr, 2, false));
    EXPECT_EQ(none.GetSdkActorCount(), 0u);
    // Starts away from the identity, so the check below proves that GetPose writes its result even
    // without an SDK actor. The point at (5, 5, 5) further down serves the same purpose.
    Math::Matrix4x4f pose = Math::Matrix4x4f::FromRotationTranslation(Math::Quaternion(), Math::Vector3f(1, 2, 3));
    none.GetPose(pose);
    EXPECT_EQ(pose, Math::Matrix4x4f::Identity());
    const Math::Vector3f push(1.0f, 0.0f, 0.0f);
    // Calls each way of pushing once, in world and local terms. They must return without touching
    // an SDK actor that is not there.
    none.AddForceAtPosition(push, push, IPhysicsActor::kImpulse);
    none.AddForceAtLocalPosition(push, push, IPhysicsActor::kForce);
    none.AddLocalForceAtPosition(push, push, IPhysicsActor::kForce);
    none.AddLocalForceAtLocalPosition(push, push, IPhysicsActor::kForce);
    none.AddForce(push, IPhysicsActor::kForce);
    none.AddLocalForce(push, IPhysicsActor::kForce);
    none.AddTorque(push, IPhysicsActor::kForce);
    none.AddLocalTorque(push, IPhysicsActor::kForce);
    none.SetKinematic(true);
    none.SetPose(pose);
    none.SetGroupsMask(3);
    none.CreateTriggerShapes(0.5f);
    Math::Vector3f point(5.0f, 5.0f, 5.0f);
    none.GetRandomPoint(point);
    EXPECT_EQ(point, Math::Vector3f(0.0f, 0.0f, 0.0f));
    // The mask set a few lines above is not remembered: without shapes there is nowhere to keep
    // it, and reading gives 0.
    EXPECT_EQ(none.GetGroupsMask(), 0u);
    none.ReleaseSdkActorByPointer(actor.GetSdkActor(0));
    EXPECT_EQ(actor.GetSdkActorCount(), 1u) << "a stranger's SDK actor is left alone";
}

TEST_F(PhysicsActorTest, KinematicSwitchGroupMasksAndTriggerShapes)
{
    RigidBodyPrototype body;
    body.motionKind = RigidBodyPrototype::kDynamic;
    body.AddShape(Box(Math::Vector3f(1, 2, 3)));
    // One box and one sphere, because trigger shapes are made around boxes but not around spheres,
    // and a body with both shows the difference.
    body.AddShape(Sphere(0.5f, 4.0f));
    PhysicsActor actor(nullptr, scene);
    ASSERT_TRUE(actor.Create(body, nullptr, 8, false));
    NxActor* sdk = actor.GetSdkActor(0);

    // Becoming kinematic takes the actor off the post-step list, and switching back puts it on
    // again. The SDK's body flag has to change along with the actor's own state.
    actor.SetKinematic(true);
    EXPECT_TRUE(actor.IsKinematic());
    EXPECT_TRUE(sdk->readBodyFlag(NX_BF_KINEMATIC));
    EXPECT_FALSE(scene->IsPostStepActor(&actor));
    actor.SetKinematic(false);
    EXPECT_TRUE(actor.IsDynamic());
    EXPECT_FALSE(sdk->readBodyFlag(NX_BF_KINEMATIC));
    EXPECT_TRUE(scene->IsPostStepActor(&actor));

    RigidBodyPrototype still;
    still.motionKind = RigidBodyPrototype::kStatic;
    still.AddShape(Box(Math::Vector3f(1, 1, 1)));
    PhysicsActor wall(nullptr, scene);
    ASSERT_TRUE(wall.Create(still, nullptr, 5, false));
    // A static actor has no body to make kinematic, so the call leaves it static.
    wall.SetKinematic(true);
    EXPECT_TRUE(wall.IsStatic());
    EXPECT_FALSE(wall.GetSdkActor(0)->readBodyFlag(NX_BF_KINEMATIC));

    // Word 0 of every shape; words 1 to 3 cleared on every write.
    actor.SetGroupsMask(0x11);
    // Starting from 0x11, adding 0x100 gives 0x111, and clearing 0x1 leaves 0x110. The bit 0x10
    // was not named in either call and must survive both.
    actor.SetGroupsMaskBits(0x100, true);
    actor.SetGroupsMaskBits(0x1, false);
    EXPECT_EQ(actor.GetGroupsMask(), 0x110u);
    EXPECT_TRUE(actor.HasGroupsMaskBits(0x100));
    EXPECT_FALSE(actor.HasGroupsMaskBits(0x1));
    for (NxShape* shape : actor.GetSdkShapes())
    {
        EXPECT_EQ(shape->getGroupsMask().bits0, 0x110u);
        EXPECT_EQ(shape->getGroupsMask().bits1, 0u);
    }

    // A "Trigger" box around the box, none around the sphere; made again, it replaces the first.
    actor.CreateTriggerShapes(0.25f);
    // The margin is added to the body's box, not to the previous trigger: 3 + 0.5 gives the 3.5
    // checked below, where growing the first trigger would have given 3.75.
    actor.CreateTriggerShapes(0.5f);
    ASSERT_EQ(actor.GetTriggerShapes().size(), 1u);
    NxShape* trigger = actor.GetTriggerShapes()[0];
    EXPECT_STREQ(trigger->getName(), "Trigger");
    EXPECT_EQ(trigger->getGroup(), 3);
    EXPECT_TRUE(trigger->isTrigger());
    EXPECT_EQ(trigger->getDimensions().z, 3.5f);
    EXPECT_EQ(GetShapePhysicsActor(trigger), &actor);
    // Two body shapes and one trigger. A first trigger left behind would make it four.
    EXPECT_EQ(sdk->getNbShapes(), 3u);
    EXPECT_EQ(actor.GetShapeCount(), 2u) << "the trigger shapes stand apart";
}

TEST_F(PhysicsActorTest, ForcesActOnTheFirstSdkActorAndPosesGoThroughTheScene)
{
    // Without gravity, the velocities read below come from the forces alone.
    scene->GetSdkScene()->setGravity(NxVec3{0, 0, 0});
    RigidBodyPrototype body;
    body.motionKind = RigidBodyPrototype::kDynamic;
    body.density = 1.0f;
    body.AddShape(Sphere(0.5f));
    PhysicsActor actor(nullptr, scene);
    ASSERT_TRUE(actor.Create(body, nullptr, 2, false));
    NxActor* sdk = actor.GetSdkActor(0);
    // An impulse equal to the mass changes the speed by impulse over mass, which is 1 whatever the
    // mass is.
    actor.AddForce(Math::Vector3f(sdk->getMass(), 0, 0), IPhysicsActor::kImpulse);
    EXPECT_NEAR(sdk->getLinearVelocity().x, 1.0f, 1e-4f);
    // A velocity change leaves the mass out of account, so 2 goes in and 2 comes out. The body is
    // not turned, so its local y is also the world's y.
    actor.AddLocalForce(Math::Vector3f(0, 2, 0), IPhysicsActor::kVelocityChange);
    EXPECT_NEAR(sdk->getLinearVelocity().y, 2.0f, 1e-4f);

    // Between steps a pose applies at once; during a step at the start of the next.
    const Math::Matrix4x4f there =
        Math::Matrix4x4f::FromRotationTranslation(Math::Quaternion(), Math::Vector3f(0, 0, 4));
    scene->DisableSimulation();
    actor.SetPose(there);
    Math::Matrix4x4f pose;
    actor.GetPose(pose);
    // The translation sits in the last column, so (2, 3) is z and (0, 3) is x.
    EXPECT_EQ(pose(2, 3), 4.0f);
    // Moves by an offset from where the actor is, so x goes from 0 to 1; SetPose above gave a full
    // pose instead.
    actor.TranslateAll(Math::Vector3f(1, 0, 0));
    actor.GetPose(pose);
    EXPECT_EQ(pose(0, 3), 1.0f);
}

TEST_F(PhysicsActorTest, ActorsOwnedAndLinkedLetGoOfBothOnceAtRelease)
{
    RigidBodyPrototype body;
    body.motionKind = RigidBodyPrototype::kDynamic;
    body.AddShape(Sphere(0.5f));
    Owner owner;
    Link link;
    // Allocated with new because the queue below takes the actor over and the step deletes it. An
    // actor on the stack must not be queued this way.
    auto* actor = new PhysicsActor(&owner, scene);
    ASSERT_TRUE(actor->Create(body, &link, 2, false));
    scene->QueueActorRelease(actor);
    // Owner and link are told when the actor is queued, while the object itself lives on until the
    // step. That is why it can still be asked for its user pointer two lines down.
    EXPECT_EQ(owner.forgotten, std::vector<IPhysicsActor*>{actor}) << "told at queue time";
    EXPECT_EQ(link.cleared, 1);
    EXPECT_EQ(actor->GetUserPointer(), nullptr);
    scene->Step(0.0f);
    // The actor is gone now, so just the number of notices is looked at, not the pointer kept
    // among them.
    EXPECT_EQ(owner.forgotten.size(), 1u) << "not told again when the actor goes";
    EXPECT_EQ(link.cleared, 1);
    EXPECT_EQ(SdkActors(), 0u);
}

// The first draws of a sequence started at 0, as the runtime's generator gives them.
std::vector<int> FirstDraws(int count)
{
    // Works on a state of its own, so computing the expected draws does not move the shared
    // sequences forward.
    uint32_t state = 0;
    std::vector<int> draws;
    for (int i = 0; i < count; ++i)
        draws.push_back(YDBase::CrtRandom::Step(state));
    return draws;
}

TEST_F(PhysicsActorTest, RandomPointsFollowTheSequencesAndTheShapes)
{
    RigidBodyPrototype body;
    body.motionKind = RigidBodyPrototype::kStatic;
    auto box = Box(Math::Vector3f(1, 2, 3));
    // A quarter turn about z. Were it applied to the sampled points, x would range over 2 and y
    // over 1, and the bounds checked below would break.
    box->SetPlacement(Math::Vector4f(0, 0, 0, 1), Math::Quaternion(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)));
    body.AddShape(std::move(box));
    PhysicsActor boxActor(nullptr, scene);
    ASSERT_TRUE(boxActor.Create(body, nullptr, 5, false));
    NxShape* boxShape = boxActor.GetSdkShapes()[0];

    // Inside: three draws along the world axes, the box's turn not applied.
    const std::vector<int> draws = FirstDraws(6);
    // Maps a draw from 0 to 32767 onto -1 to 1: 0 gives -1 and 32767 gives 1. Multiplied by a half
    // extent, it gives a coordinate about the box's centre.
    const auto unit = [](int d) { return 2.0f * static_cast<float>(d) / 32767.0f - 1.0f; };
    // Must come right before the sampling, so that its first draw is the first of the expected
    // list. The surface point below then continues with the fourth.
    ResetPhysicsRandomSequences();
    const Math::Vector3f inside = RandomPointInShape(boxShape);
    EXPECT_FLOAT_EQ(inside.x, unit(draws[0]) * 1.0f);
    EXPECT_FLOAT_EQ(inside.y, unit(draws[1]) * 2.0f);
    EXPECT_FLOAT_EQ(inside.z, unit(draws[2]) * 3.0f);
    // On the surface: the face from the first of the next three draws.
    Math::Vector3f point;
    Math::Vector3f normal;
    RandomPointOnShape(boxShape, point, normal);
    // The remainder picks both axis and side: half of it is the axis, and an even value means the
    // negative side. A remainder of 5, for example, is the face at z = 3, and 0 the face at x =
    // -1.
    const int face = draws[3] % 6;
    const float side = face % 2 == 0 ? -1.0f : 1.0f;
    const float half[3] = {1, 2, 3};
    const float coordinates[3] = {point.x, point.y, point.z};
    // Compares the one coordinate fixed by the face; the other two depend on the remaining draws.
    EXPECT_FLOAT_EQ(coordinates[face / 2], side * half[face / 2]);
    EXPECT_NEAR(normal.Length(), 1.0f, 1e-5f);
    for (int i = 0; i < 200; ++i)
    {
        const Math::Vector3f p = RandomPointInShape(boxShape);
        ASSERT_TRUE(std::fabs(p.x) <= 1.0f && std::fabs(p.y) <= 2.0f && std::fabs(p.z) <= 3.0f);
    }

    // A sphere's surface points lie at its radius with outward normals.
    RigidBodyPrototype ball;
    ball.motionKind = RigidBodyPrototype::kStatic;
    // Moves the body away from the origin, so a point given in the shape's own space instead of
    // the world would be at the wrong distance from the centre.
    ball.positionOffset = Math::Vector3f(5, 0, 0);
    ball.AddShape(Sphere(2.0f));
    PhysicsActor ballActor(nullptr, scene);
    ASSERT_TRUE(ballActor.Create(ball, nullptr, 5, false));
    const Math::Vector3f centre(5, 0, 0);
    for (int i = 0; i < 50; ++i)
    {
        RandomPointOnShape(ballActor.GetSdkShapes()[0], point, normal);
        ASSERT_NEAR((point - centre).Length(), 2.0f, 1e-4f);
        // A positive product means that the normal points away from the centre.
        ASSERT_GT(Math::Dot(normal, point - centre), 0.0f);
        ASSERT_LE((RandomPointInShape(ballActor.GetSdkShapes()[0]) - centre).Length(), 2.0f + 1e-4f);
    }

    // A capsule's surface points lie at its radius from its segment.
    RigidBodyPrototype pill;
    pill.motionKind = RigidBodyPrototype::kStatic;
    // Radius 0.5 and a height of 2 between the centres of the end caps. Resting on the origin, the
    // segment runs from z = 0.5 to 2.5 and the whole capsule from 0 to 3.
    pill.AddShape(std::make_unique<CapsuleShapePrototype>(0.5f, 2.0f));
    PhysicsActor pillActor(nullptr, scene);
    ASSERT_TRUE(pillActor.Create(pill, nullptr, 5, false));
    NxCapsule capsule;
    ASSERT_TRUE(pillActor.GetSdkShapes()[0]->getWorldCapsule(capsule));
    // Taking the smaller and larger z keeps the check independent of which end the SDK calls p0.
    EXPECT_NEAR(std::min(capsule.p0.z, capsule.p1.z), 0.5f, 1e-5f) << "upright, resting on the body's origin";
    EXPECT_NEAR(std::max(capsule.p0.z, capsule.p1.z), 2.5f, 1e-5f);
    EXPECT_NEAR(capsule.p0.x, capsule.p1.x, 1e-5f);
    for (int i = 0; i < 50; ++i)
    {
        RandomPointOnShape(pillActor.GetSdkShapes()[0], point, normal);
        // Clamping z finds the nearest point of the segment: a surface point at z = 2.9 is
        // measured from the cap centre at 2.5, one at z = 1 straight across from the axis.
        const float z = std::clamp(point.z, 0.5f, 2.5f);
        ASSERT_NEAR((point - Math::Vector3f(0, 0, z)).Length(), 0.5f, 1e-4f);
    }

    // Shapes without a point: nothing, the normal up.
    RandomPointOnShape(nullptr, point, normal);
    // Both outputs still held values from the loop above, so this also shows that they are written
    // when there is no shape.
    EXPECT_EQ(point, Math::Vector3f(0, 0, 0));
    EXPECT_EQ(normal, Math::Vector3f(0, 0, 1));
    EXPECT_EQ(RandomPointInShape(nullptr), Math::Vector3f(0, 0, 0));

    // The actor's own point: a shape of one of its SDK actors, by two draws of the sequence.
    ResetPhysicsRandomSequences();
    boxActor.GetRandomPoint(point);
    // Two draws go on choosing the SDK actor and the shape, even with one of each to choose from.
    // The point's x therefore comes from the third draw, at place 2, and five draws cover the
    // whole call.
    const std::vector<int> next = FirstDraws(5);
    EXPECT_FLOAT_EQ(point.x, unit(next[2]) * 1.0f);
}

TEST_F(PhysicsActorTest, AShapeWithoutAVolumeHasNoPointAndTheActorSamplesItsOwnShapes)
{
    // A plane (made on the SDK directly: no body holds one) gives the origin with the normal up.
    // (A capsule whose ends meet cannot be made: the SDK refuses a height of 0.)
    NxPlaneShapeDesc floor;
    NxActorDesc ground;
    // The description keeps a pointer to the plane's description, which must therefore stay alive
    // until createActor has returned.
    ground.shapes[ground.shapeCount++] = &floor;
    NxActor* sdkActor = scene->GetSdkScene()->createActor(ground);
    ASSERT_NE(sdkActor, nullptr);
    // Starts far from the expected origin, so an output left unwritten would fail the test.
    Math::Vector3f point(9, 9, 9);
    Math::Vector3f normal;
    RandomPointOnShape(sdkActor->getShapes()[0], point, normal);
    EXPECT_EQ(point, Math::Vector3f(0, 0, 0));
    EXPECT_EQ(normal, Math::Vector3f(0, 0, 1));
    EXPECT_EQ(RandomPointInShape(sdkActor->getShapes()[0]), Math::Vector3f(0, 0, 0));

    // The actor samples its own shapes by their place in it; a place past the last has nothing.
    RigidBodyPrototype body;
    body.motionKind = RigidBodyPrototype::kStatic;
    body.AddShape(Sphere(1.0f));
    auto box = Box(Math::Vector3f(1, 1, 1));
    // The sphere lies within 1 of the origin and the box between x = 4 and 6. They do not overlap,
    // so a mixed-up place would show at once.
    box->SetPlacement(Math::Vector4f(5, 0, 0, 1), Math::Quaternion());
    body.AddShape(std::move(box));
    PhysicsActor actor(nullptr, scene);
    ASSERT_TRUE(actor.Create(body, nullptr, 5, false));
    ASSERT_EQ(actor.GetShapeCount(), 2u);
    for (int i = 0; i < 20; ++i)
    {
        actor.GetRandomPointOnShape(0, point, normal);
        ASSERT_NEAR(point.Length(), 1.0f, 1e-4f);
        ASSERT_GT(Math::Dot(normal, point), 0.0f);
        const Math::Vector3f inside = actor.GetRandomPointInShape(1);
        ASSERT_TRUE(std::fabs(inside.x - 5.0f) <= 1.0f && std::fabs(inside.y) <= 1.0f && std::fabs(inside.z) <= 1.0f);
    }
    // With two shapes, place 2 is the first one past the end. It gives the same result as a shape
    // without a point, not a failure.
    actor.GetRandomPointOnShape(2, point, normal);
    EXPECT_EQ(point, Math::Vector3f(0, 0, 0));
    EXPECT_EQ(normal, Math::Vector3f(0, 0, 1));
    EXPECT_EQ(actor.GetRandomPointInShape(2), Math::Vector3f(0, 0, 0));
    // This actor has not been through Create at all, so it holds no shapes and even place 0 is
    // past its end.
    PhysicsActor unmade(nullptr, scene);
    EXPECT_EQ(unmade.GetRandomPointInShape(0), Math::Vector3f(0, 0, 0));
}

TEST_F(PhysicsActorTest, ParticleActorsMoveFromTheirStartAndGoAtTheNextStep)
{
    // Counts first and compares with differences later, so the test does not depend on the scene
    // being empty.
    const NxU32 before = SdkActors();
    int particle = 0;
    // The arguments are radius, start, velocity, gravity and the user's pointer. The address of
    // the local integer merely serves as a value to recognise.
    IPhysicsActor* falling =
        scene->CreateParticleActor(0.1f, Math::Vector3f(1, 2, 3), Math::Vector3f(0, 0, 4), 0.5f, &particle);
    IPhysicsActor* floating =
        scene->CreateParticleActor(0.1f, Math::Vector3f(0, 0, 0), Math::Vector3f(1, 0, 0), 0.0f, &particle);
    ASSERT_TRUE(falling && floating);
    // A radius of 0 is refused with null, and the count below shows that nothing was left in the
    // scene by the attempt.
    EXPECT_EQ(scene->CreateParticleActor(0.0f, Math::Vector3f(), Math::Vector3f(), 1.0f, nullptr), nullptr);
    EXPECT_EQ(SdkActors(), before + 2);
    EXPECT_TRUE(falling->IsParticle());
    EXPECT_EQ(falling->GetType(), IPhysicsActor::kTypeParticle);
    EXPECT_EQ(falling->GetUserData(), &particle);
    // A particle has a single SDK actor, at place 0.
    EXPECT_EQ(falling->GetSdkActor(1), nullptr);
    EXPECT_FALSE(falling->GetSdkActor(0)->readBodyFlag(NX_BF_DISABLE_GRAVITY));
    // A gravity of 0 is carried out by switching gravity off for the body, while the other
    // particle, at 0.5, keeps it on.
    EXPECT_TRUE(floating->GetSdkActor(0)->readBodyFlag(NX_BF_DISABLE_GRAVITY));
    EXPECT_EQ(falling->GetSdkActor(0)->getLinearVelocity().z, 4.0f);
    EXPECT_EQ(GetActorPhysicsActor(falling->GetSdkActor(0)), falling);
    EXPECT_EQ(falling->GetGroupsMask(), 64u);
    const size_t listeners = scene->GetPostStepActorCount();
    falling->SetKinematic(true);
    EXPECT_TRUE(falling->IsKinematic());
    // Unlike the rigid actors, a particle does not join or leave the post-step list when it turns
    // kinematic, so the number stays as it was.
    EXPECT_EQ(scene->GetPostStepActorCount(), listeners);
    static_cast<PhysicsParticleActor*>(floating)->SetRadius(0.3f);
    EXPECT_FLOAT_EQ(floating->GetSdkActor(0)->getShapes()[0]->getRadius(), 0.3f);
    Math::Vector3f point;
    floating->GetRandomPoint(point);
    // No step has been taken yet, so despite its velocity the particle is still at the origin and
    // its points lie within the new radius of it.
    EXPECT_LE(point.Length(), 0.3f + 1e-5f);

    // Releasing puts the actor in a queue. The SDK actors stay in the scene until the step, as the
    // unchanged count shows.
    scene->ReleaseActor(falling);
    scene->ReleaseActor(floating);
    EXPECT_EQ(SdkActors(), before + 2) << "released at the next step";
    scene->Step(0.0f);
    EXPECT_EQ(SdkActors(), before);

    // A first shape that is neither sphere nor box makes no SDK actor; the actor stays safe.
    RigidBodyPrototype pill;
    pill.motionKind = RigidBodyPrototype::kDynamic;
    pill.AddShape(std::make_unique<CapsuleShapePrototype>(0.1f, 0.2f));
    PhysicsParticleActor odd(scene);
    // Here Create does report failure, in contrast to the rigid actor's Create, which returns true
    // even when it made nothing.
    EXPECT_FALSE(odd.Create(Math::Vector3f(), Math::Vector3f(), 1.0f, pill, nullptr, 6));
    EXPECT_EQ(odd.GetSdkActor(0), nullptr);
    // The object stays usable without its SDK actor: forces and mask changes do nothing, and a
    // random point is the origin.
    odd.AddForce(Math::Vector3f(1, 0, 0), IPhysicsActor::kImpulse);
    odd.SetGroupsMaskBits(1, true);
    odd.GetRandomPoint(point);
    EXPECT_EQ(point, Math::Vector3f(0, 0, 0));
}

TEST_F(PhysicsActorTest, EmitterMaterialsAreNamedOnceAndTheirParticlesUseThem)
{
    PhysicsScene* s = scene;
    const YDBase::YDString name(u"sparks");
    // The third number is the restitution, as the description read back below shows.
    ASSERT_TRUE(s->CreatePhysicsMaterial(name, 0.25f, 0.5f, 0.75f));
    EXPECT_FALSE(s->CreatePhysicsMaterial(name, 1.0f, 1.0f, 1.0f)) << "a made name keeps its material";
    EXPECT_FALSE(s->CreatePhysicsMaterial(YDBase::YDString(), 1.0f, 1.0f, 1.0f));
    const NxMaterialIndex index = s->GetMaterialIndex(name);
    // Index 0 is the SDK's default material, so a new material must come back under another
    // number.
    ASSERT_NE(index, 0);
    EXPECT_FLOAT_EQ(s->GetMaterialDescription(index)->restitution, 0.75f);

    int particle = 0;
    // The material is passed by name and turned into its index on the particle's shape, so it has
    // to exist before the particle is made.
    IPhysicsActor* splatting = s->CreateParticleActor(0.1f, Math::Vector3f(), Math::Vector3f(), 1.0f, &particle,
                                                      IPhysicsScene::kSplatParticleGroup, name);
    ASSERT_NE(splatting, nullptr);
    EXPECT_EQ(splatting->GetGroup(), IPhysicsScene::kSplatParticleGroup);
    EXPECT_EQ(splatting->GetSdkActor(0)->getShapes()[0]->getMaterial(), index);
    splatting->SetParticleRadius(0.2f);
    EXPECT_FLOAT_EQ(splatting->GetSdkActor(0)->getShapes()[0]->getRadius(), 0.2f);
    s->ReleaseActor(splatting);
    // Carries out the queued release, so the particle's shape is gone before the material it uses
    // is released.
    s->Step(0.0f);

    s->ReleasePhysicsMaterial(name);
    // Gone from both sides: the scene no longer describes the index, and the SDK no longer has a
    // material under it.
    EXPECT_EQ(s->GetMaterialDescription(index), nullptr);
    EXPECT_EQ(s->GetSdkScene()->getMaterialFromIndex(index), nullptr);
    // Made again after its release.
    EXPECT_TRUE(s->CreatePhysicsMaterial(name, 0.25f, 0.5f, 0.75f));
    // Gives back the material made for the second time.
    s->ReleasePhysicsMaterial(name);
}

TEST_F(PhysicsActorTest, TheSceneMakesTheWorldsActorsAndTheModelsCapsules)
{
    EXPECT_TRUE(scene->TakesActors());
    // A tree's body: a static sphere placed by the tree's transform, named by the tree.
    RigidBodyPrototype tree;
    tree.motionKind = RigidBodyPrototype::kStatic;
    // CreateActor takes no group of its own, so the prototype's default is what the actor ends up
    // with.
    tree.defaultGroup = 5;
    auto trunk = Sphere(1.0f);
    // The shape sits 2 above the tree's origin. With the tree at (3, 4, 0), its sphere is expected
    // at x = 3 and z = 2.
    trunk->SetPlacement(Math::Vector4f(0, 0, 2, 1), Math::Quaternion());
    tree.AddShape(std::move(trunk));
    GameObject owner;
    // The handle is needed again for detaching below; 0 would mean that nothing was attached.
    const uint32_t handle = scene->AttachSimulatable(&owner, Math::Vector3f());
    EXPECT_NE(handle, 0u);
    const Math::Matrix4x4f at = Math::Matrix4x4f::FromRotationTranslation(Math::Quaternion(), Math::Vector3f(3, 4, 0));
    IPhysicsActor* actor = scene->CreateActor(tree, at, u"oak");
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->GetName(), YDBase::YDString(u"oak"));
    EXPECT_EQ(actor->GetGroup(), 5);
    NxShape* shape = static_cast<PhysicsActor*>(actor)->GetSdkShapes()[0];
    EXPECT_EQ(shape->getGlobalPosition().x, 3.0f);
    EXPECT_EQ(shape->getGlobalPosition().z, 2.0f);
    // Gives a new pose rather than an offset, so x becomes 6, not 3 + 6.
    scene->MoveActor(actor, Math::Matrix4x4f::FromRotationTranslation(Math::Quaternion(), Math::Vector3f(6, 4, 0)));
    EXPECT_EQ(shape->getGlobalPosition().x, 6.0f) << "a static actor moves between steps";

    // A stranger's actor is not taken back.
    PhysicsActor stranger(nullptr, scene);
    // This actor lives on the stack of the test. Had the scene queued it, the step below would
    // delete an object that was not made with new.
    scene->ReleaseActor(&stranger);
    EXPECT_EQ(scene->GetReleaseQueueLength(), 0u);
    scene->ReleaseActor(actor);
    scene->DetachSimulatable(handle);
    scene->Step(0.0f);
    EXPECT_EQ(SdkActors(), 0u);

    // The models' picking capsule, found again by its name, kinematic in the selection group;
    // each model finds its own under the one name.
    int model = 0;
    int other = 0;
    // The address of a variable serves as the key of a model. The same key gives the same scene
    // again, and a null key gives none.
    IModelPhysicsScene* models = scene->GetModelScene(&model);
    ASSERT_NE(models, nullptr);
    EXPECT_EQ(scene->GetModelScene(&model), models);
    EXPECT_EQ(scene->GetModelScene(nullptr), nullptr);
    SCapsuleActorDesc desc;
    desc.name = u"CoarseSelectionActor";
    desc.radius = 0.5f;
    desc.height = 1.8f;
    IPhysicsActor* capsule = models->CreateCapsuleActor(desc);
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(models->CreateCapsuleActor(desc), nullptr) << "one of a name";
    EXPECT_EQ(models->FindActor(u"CoarseSelectionActor"), capsule);
    EXPECT_EQ(models->FindActor(u"other"), nullptr);
    IModelPhysicsScene* others = scene->GetModelScene(&other);
    EXPECT_EQ(others->FindActor(u"CoarseSelectionActor"), nullptr) << "another model's capsule is not this one's";
    // The name has to be unique within one model, not in the whole scene, so the same description
    // works for the second model.
    IPhysicsActor* second = others->CreateCapsuleActor(desc);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, capsule);
    EXPECT_TRUE(capsule->IsKinematic());
    capsule->SetShapeGroup(models->GetSelectionGroup());
    capsule->SetShapeFlag(0x20000);
    // Asks for a pose on a kinematic actor. The shape gets there during the step, which is why its
    // place is read after it and why that step has a length above zero.
    capsule->SetPose(Math::Vector3f(1, 1, 1), Math::Quaternion());
    // A kinematic actor reaches its target in the next step.
    scene->Step(0.04f);
    NxShape* pick = static_cast<PhysicsActor*>(capsule)->GetSdkShapes()[0];
    EXPECT_EQ(pick->getGroup(), PhysicsScene::kSelectionGroup);
    EXPECT_EQ(pick->getGroupsMask().bits0 & 0x20000u, 0x20000u);
    NxCapsule placed;
    ASSERT_TRUE(pick->getWorldCapsule(placed));
    // The mean of the two ends is the capsule's middle. This capsule is centred on its pose,
    // whereas one made from a prototype rests on it.
    EXPECT_NEAR((placed.p0.z + placed.p1.z) / 2.0f, 1.0f, 1e-4f) << "centred on the pose";
    desc.height = 0.0f;
    // A new name, so that the refusal below can be put down to the height of 0 and not to a name
    // already taken.
    desc.name = u"flat";
    EXPECT_EQ(models->CreateCapsuleActor(desc), nullptr);

    // A model that leaves takes its capsules with it at the next step; the other keeps its own.
    const NxU32 both = SdkActors();
    scene->ReleaseModelScene(&other);
    EXPECT_EQ(scene->GetModelSceneCount(), 1u);
    scene->Step(0.0f);
    // One less than before: the leaving model had one capsule, and the first model's stays.
    EXPECT_EQ(SdkActors(), both - 1);
    // Asking with the released key makes a new, empty scene for it, so the old capsule is not
    // found again.
    EXPECT_EQ(scene->GetModelScene(&other)->FindActor(u"CoarseSelectionActor"), nullptr);
    EXPECT_EQ(scene->GetModelScene(&model)->FindActor(u"CoarseSelectionActor"), capsule);
}
}

namespace PhysicsActorThreadsLocal
{
// Emitter tasks draw from worker threads: no step of the sequence is lost or repeated.
TEST(PhysicsRandomSequences, DrawsFromSeveralThreadsEachTakeTheirOwnStep)
{
    // Both sequences start from 0 here, which is what the replay further down assumes.
    Physics::ResetPhysicsRandomSequences();
    constexpr int kEach = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < kEach; ++i)
            {
                // One draw from each sequence per turn, so after 4 threads of 2000 turns both have
                // moved on by exactly 8000 steps.
                Physics::DrawActorRandom();
                Physics::DrawParticleRandom();
            }
        });
    // All threads must have finished before the sequences are looked at, or the number of steps
    // taken would not be settled.
    for (std::thread& thread : threads)
        thread.join();
    uint32_t state = 0;
    // Replays the same 8000 steps on one thread. A lost step, where two threads took the same
    // state, would leave the shared sequence behind this one.
    for (int i = 0; i < 4 * kEach; ++i)
        YDBase::CrtRandom::Step(state);
    // A copy, because the two sequences are compared separately and both comparisons need the
    // state as it stands after step 8000.
    uint32_t expected = state;
    EXPECT_EQ(Physics::DrawActorRandom(), YDBase::CrtRandom::Step(expected));
    EXPECT_EQ(Physics::DrawParticleRandom(), YDBase::CrtRandom::Step(state));
    // Puts the shared sequences back to their start for whatever runs next in this process.
    Physics::ResetPhysicsRandomSequences();
}
}
