// The SDK layer's joints: the descriptors' validity rules, joints made, viewed, saved, loaded and
// released, a world joint holding a body up until it breaks, and an actor released under a joint.

#include "platform/physx/PhysX.h"
#include "platform/physx/PhysxTestAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace PhysxJointsTestLocal
{
// Passes requests straight to the C heap and counts nothing; the leak check in TearDown reads
// PhysxTestAccess::LiveAllocations instead.
class PlainAllocator : public NxUserAllocator
{
public:
    void* mallocDEBUG(size_t size, const char*, int, const char*, NxU32) override { return std::malloc(size); }
    void* mallocDEBUG(size_t size, const char*, int) override { return std::malloc(size); }
    void* malloc(size_t size, NxU32) override { return std::malloc(size); }
    void* malloc(size_t size) override { return std::malloc(size); }
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override { std::free(memory); }
};

// Keeps the reported error codes in order. Tests compare the whole vector, so an extra report
// fails them just as a missing one does.
class CountingOutput : public NxUserOutputStream
{
public:
    void reportError(NxErrorCode code, const char*, const char*, int) override { codes.push_back(code); }
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char*) override {}
    std::vector<NxErrorCode> codes;
};

class PhysxJoints : public ::testing::Test
{
protected:
    // A fatal assertion here skips the test body, but googletest still runs TearDown, which is why
    // TearDown checks sdk for null.
    void SetUp() override
    {
        PhysxTestAccess::Reset();
        NxSDKCreateError error = NXCE_NO_ERROR;
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output, NxPhysicsSDKDesc{}, &error);
        ASSERT_NE(sdk, nullptr);
        NxSceneDesc desc;
        desc.gravity = NxVec3{0, 0, -9.8f};
        // Run passes the same 1/60 to simulate, so with maxIter at 1 one call asks for no more
        // than one step.
        desc.maxTimestep = 1.0f / 60.0f;
        desc.maxIter = 1;
        scene = sdk->createScene(desc);
        ASSERT_NE(scene, nullptr);
        // The centres are 1 apart and the radii 0.25, which leaves a gap of 0.5: the balls do not
        // touch at the start.
        a = Ball(2.0f);
        b = Ball(3.0f);
        ASSERT_TRUE(a && b);
    }
    void TearDown() override
    {
        // Scene, actors and joints that a test leaves behind go with the SDK, so the release must
        // come before the allocation count is read.
        if (sdk)
            sdk->release();
        EXPECT_EQ(PhysxTestAccess::LiveAllocations(), 0);
        PhysxTestAccess::Reset();
    }
    // Makes a sphere of radius 0.25 at height z above the origin. A null body makes the actor
    // static. The actor descriptor holds pointers to the local shape and body, so createActor has
    // to run while both are in scope.
    NxActor* Ball(float z, bool dynamic = true)
    {
        NxSphereShapeDesc sphere;
        sphere.radius = 0.25f;
        NxBodyDesc body;
        NxActorDesc desc;
        desc.globalPose.t = NxVec3{0, 0, z};
        desc.body = dynamic ? &body : nullptr;
        desc.density = 1.0f;
        desc.shapes[desc.shapeCount++] = &sphere;
        return scene->createActor(desc);
    }
    // Takes the scene through whole steps of 1/60 second, so 60 steps are one second. Results are
    // fetched in each round because the scene refuses a new simulate while earlier results are
    // pending.
    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            scene->simulate(1.0f / 60.0f);
            scene->flushStream();
            scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
    }
    // A world joint on `a` at its centre.
    template <class Desc>
    Desc WorldJoint()
    {
        // actor[0] stays null, which puts the world at end 0. The anchor of that end is therefore
        // given in world coordinates, while the one on the body keeps its default.
        Desc desc;
        desc.actor[1] = a;
        desc.localAnchor[0] = a->getGlobalPosition();
        return desc;
    }

    PlainAllocator allocator;
    CountingOutput output;
    NxPhysicsSDK* sdk = nullptr;
    NxScene* scene = nullptr;
    NxActor* a = nullptr;
    NxActor* b = nullptr;
};

TEST_F(PhysxJoints, DescriptorsFollowTheCommonAndTheKindsRules)
{
    NxActor* still = Ball(5.0f, false);
    struct Case
    {
        const char* what;
        // A std::function rather than a plain function pointer, since the cases capture the
        // fixture's actors.
        std::function<bool()> valid;
        bool expected;
    };
    // Builds a check that starts from a valid joint between a and b and applies one change. The
    // change is captured by copy because the argument is a temporary that is gone by the time the
    // loop calls the check.
    auto common = [&](const std::function<void(NxFixedJointDesc&)>& change) {
        return [&, change] {
            NxFixedJointDesc desc;
            desc.actor[0] = a;
            desc.actor[1] = b;
            change(desc);
            return desc.isValid();
        };
    };
    // The two axis cases fit a tolerance on the squared length: 1.06 squared is 1.1236, more than
    // 0.1 off, while 1.04 squared is 1.0816 and passes. The plain lengths are both within 0.1 of
    // 1.
    const Case cases[] = {
        {"two dynamic actors", common([](NxFixedJointDesc&) {}), true},
        {"the world at one end", common([](NxFixedJointDesc& d) { d.actor[0] = nullptr; }), true},
        {"no actor", common([](NxFixedJointDesc& d) { d.actor[0] = d.actor[1] = nullptr; }), false},
        {"the same actor twice", common([&](NxFixedJointDesc& d) { d.actor[1] = a; }), false},
        {"a static actor", common([&](NxFixedJointDesc& d) { d.actor[1] = still; }), false},
        {"an axis off unit by 0.1", common([](NxFixedJointDesc& d) { d.localAxis[1] = NxVec3{0, 0, 1.06f}; }), false},
        {"an axis off unit within 0.1", common([](NxFixedJointDesc& d) { d.localAxis[1] = NxVec3{0, 0, 1.04f}; }),
         true},
        {"a normal along the axis", common([](NxFixedJointDesc& d) { d.localNormal[0] = NxVec3{0, 0, 1}; }), false},
        {"a break force of 0", common([](NxFixedJointDesc& d) { d.maxForce = 0; }), false},
        {"an extrapolation factor of 3", common([](NxFixedJointDesc& d) { d.solverExtrapolationFactor = 3; }), false},
        {"revolute limits crossed",
         [&] {
             NxRevoluteJointDesc d;
             d.actor[0] = a;
             // Setting the low limit alone is enough, because the default high limit lies below 1.
             d.limit.low.value = 1;
             return d.isValid();
         },
         false},
        {"spherical hardness above 1",
         [&] {
             NxSphericalJointDesc d;
             d.actor[0] = a;
             d.swingLimit.hardness = 2;
             return d.isValid();
         },
         false},
        {"distance max below min",
         [&] {
             NxDistanceJointDesc d;
             d.actor[0] = a;
             d.minDistance = 2;
             d.maxDistance = 1;
             return d.isValid();
         },
         false},
        {"a negative pulley ratio",
         [&] {
             NxPulleyJointDesc d;
             d.actor[0] = a;
             d.ratio = -1;
             return d.isValid();
         },
         false},
        {"a D6 drive with a negative spring",
         [&] {
             NxD6JointDesc d;
             d.actor[0] = a;
             d.slerpDrive.spring = -1;
             return d.isValid();
         },
         false},
        {"a D6 of defaults",
         [&] {
             // Shows that one actor and defaults make a valid D6, so the negative spring is what
             // fails the case before.
             NxD6JointDesc d;
             d.actor[0] = a;
             return d.isValid();
         },
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.valid(), c.expected) << c.what;
    // Creation applies the same rules: no joint, no change in the count, one report. The single
    // code also shows that the isValid calls above reported nothing.
    NxFixedJointDesc refused;
    refused.actor[0] = refused.actor[1] = a;
    EXPECT_EQ(scene->createJoint(refused), nullptr);
    EXPECT_EQ(scene->getNbJoints(), 0u);
    EXPECT_EQ(output.codes, std::vector<NxErrorCode>{NXE_INVALID_PARAMETER});
}

TEST_F(PhysxJoints, AJointKeepsItsKindActorsAndStateThroughSaveAndLoad)
{
    NxRevoluteJointDesc desc;
    desc.actor[0] = a;
    desc.actor[1] = b;
    desc.limit.low.value = -0.5f;
    desc.limit.high.value = 0.5f;
    desc.flags = NX_RJF_LIMIT_ENABLED;
    int owner = 0;
    desc.userData = &owner;
    desc.name = "hinge";
    NxJoint* joint = scene->createJoint(desc);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(scene->getNbJoints(), 1u);
    EXPECT_EQ(joint->getType(), NX_JOINT_REVOLUTE);
    EXPECT_EQ(&joint->getScene(), scene);
    EXPECT_EQ(joint->userData, &owner);
    EXPECT_STREQ(joint->getName(), "hinge");
    EXPECT_EQ(joint->getState(), NX_JS_SIMULATING);
    // The kind queries double as casts: the matching one returns the joint as its own type, the
    // others null.
    EXPECT_EQ(joint->isDistanceJoint(), nullptr);
    EXPECT_EQ(joint->isSphericalJoint(), nullptr);
    NxRevoluteJoint* revolute = joint->isRevoluteJoint();
    ASSERT_NE(revolute, nullptr);
    NxActor* ends[2] = {};
    joint->getActors(&ends[0], &ends[1]);
    EXPECT_EQ(ends[0], a);
    EXPECT_EQ(ends[1], b);

    NxJointLimitPairDesc limits;
    revolute->getLimits(limits);
    // Against the high limit of 0.5, a low of -1 is taken and a low of 2 is refused. The saved
    // descriptor must then show -1, the last accepted value.
    limits.low.value = -1.0f;
    revolute->setLimits(limits);
    limits.low.value = 2.0f;
    revolute->setLimits(limits);
    EXPECT_EQ(output.codes, std::vector<NxErrorCode>{NXE_INVALID_PARAMETER}) << "crossed limits are refused";
    NxRevoluteJointDesc saved;
    revolute->saveToDesc(saved);
    EXPECT_EQ(saved.limit.low.value, -1.0f);
    EXPECT_EQ(saved.limit.high.value, 0.5f);
    EXPECT_EQ(saved.actor[1], b);
    EXPECT_EQ(saved.userData, &owner);

    NxDistanceJointDesc distance;
    distance.actor[0] = a;
    distance.actor[1] = b;
    distance.maxDistance = 2;
    NxDistanceJoint* stored = scene->createJoint(distance)->isDistanceJoint();
    ASSERT_NE(stored, nullptr);
    NxDistanceJointDesc changed;
    stored->saveToDesc(changed);
    // With the maximum at 2, a minimum of 1 loads and a minimum of 3 does not.
    changed.minDistance = 1;
    EXPECT_TRUE(stored->loadFromDesc(changed));
    changed.minDistance = 3;
    EXPECT_FALSE(stored->loadFromDesc(changed));
    // Saving again overwrites the refused 3 in the local descriptor, so the value compared next
    // comes from the joint itself.
    stored->saveToDesc(changed);
    EXPECT_EQ(changed.minDistance, 1.0f) << "a refused descriptor changes nothing";

    // Both joint and revolute point at the released object and must not be used from here on. The
    // distance joint is the one still counted and stepped.
    scene->releaseJoint(*joint);
    EXPECT_EQ(scene->getNbJoints(), 1u);
    Run(5);
}

TEST_F(PhysxJoints, AWorldJointHoldsItsBodyUntilItBreaks)
{
    const float start = a->getGlobalPosition().z;
    // b starts right above a, so it is moved 5 aside to fall freely without landing on the held
    // ball. In one second it drops about 4.9, from 3 to below 0.
    b->setGlobalPosition(NxVec3{5, 0, 3});
    NxJoint* joint = scene->createJoint(WorldJoint<NxFixedJointDesc>());
    ASSERT_NE(joint, nullptr);
    Run(60);
    EXPECT_NEAR(a->getGlobalPosition().z, start, 0.05f);
    EXPECT_LT(b->getGlobalPosition().z, 0.0f) << "the free ball falls";
    // Filled with a beforehand, so a null at the world's end can only have been written by
    // getActors.
    NxActor* ends[2] = {a, a};
    joint->getActors(&ends[0], &ends[1]);
    EXPECT_EQ(ends[0], nullptr);

    // Its weight pulls harder than this.
    joint->setBreakable(a->getMass() * 9.8f * 0.5f, NX_MAX_F32);
    // The break force is half the ball's weight, so holding it still already overloads the joint.
    // Half a second of free fall is about 1.2, well past the 0.5 asked for below.
    Run(30);
    EXPECT_EQ(joint->getState(), NX_JS_BROKEN);
    EXPECT_LT(a->getGlobalPosition().z, start - 0.5f);
}

TEST_F(PhysxJoints, ARevoluteJointTurnsAboutItsAxisOnly)
{
    NxRevoluteJointDesc desc = WorldJoint<NxRevoluteJointDesc>();
    // End 0 reads its axis in world space and end 1 in the body's space. The same vector serves
    // both because Ball sets no rotation.
    desc.localAxis[0] = desc.localAxis[1] = NxVec3{0, 0, 1};
    // Without gravity, the two impulses below are the only outside loads on the joint.
    scene->setGravity(NxVec3{0, 0, 0});
    NxRevoluteJoint* hinge = scene->createJoint(desc)->isRevoluteJoint();
    ASSERT_NE(hinge, nullptr);
    // The torque acts about the free axis and should turn the body; the sideways push acts against
    // the anchor and should be held.
    a->addTorque(NxVec3{0, 0, 1}, NX_IMPULSE);
    a->addForce(NxVec3{1, 0, 0}, NX_IMPULSE);
    Run(30);
    // The size of the angle is tested and not its sign, so the turning direction stays open.
    EXPECT_GT(std::abs(hinge->getAngle()), 0.1f);
    EXPECT_NEAR(a->getGlobalPosition().x, 0.0f, 0.05f) << "the anchor keeps the body in place";
}

TEST_F(PhysxJoints, ReleasingAnActorUnbindsItsJoints)
{
    NxSphericalJointDesc desc;
    desc.actor[0] = a;
    desc.actor[1] = b;
    NxJoint* joint = scene->createJoint(desc);
    ASSERT_NE(joint, nullptr);
    // The fixture's b dangles after this call. The joint object itself outlives the actor: it
    // loses that end, keeps the other and counts as broken.
    scene->releaseActor(*b);
    NxActor* ends[2] = {};
    joint->getActors(&ends[0], &ends[1]);
    EXPECT_EQ(ends[0], a);
    EXPECT_EQ(ends[1], nullptr);
    EXPECT_EQ(joint->getState(), NX_JS_BROKEN);
    // The scene must still step with a joint that has lost an actor.
    Run(5);
    // The scene releases what is left with itself.
}
}
