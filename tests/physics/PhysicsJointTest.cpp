// Joint prototypes and joints on the SDK layer's scene: the prototypes' defaults and copies, the
// descriptors they give (flag masks, mode mappings, the collision flag), joints made and refused
// between two dynamic actors and to the world, the joints an actor makes for its body and lets go
// of with itself, and SetProperty's answers per kind and value.

#include "physics/PhysicsJoint.h"

#include "graphics/scene/PhysicsPrototypes.h"
#include "physics/PhysicsActor.h"
#include "physics/PhysicsDescriptors.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsScene.h"
#include "physics/PhysicsWorld.h"
#include "platform/physx/PhysxTestAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace PhysicsJointTestLocal
{
using namespace Physics;

// Builds a dynamic body with one sphere of radius 0.5 at height 5. Balls two units apart, as the
// tests place them, leave a gap of 2 - 2 * 0.5 = 1 between their surfaces and do not touch.
std::unique_ptr<RigidBodyPrototype> Ball(float x, const char16_t* name)
{
    auto body = std::make_unique<RigidBodyPrototype>();
    body->motionKind = RigidBodyPrototype::kDynamic;
    body->positionOffset = Math::Vector3f(x, 0.0f, 5.0f);
    body->name = name;
    auto sphere = std::make_unique<SphereShapePrototype>(0.5f);
    sphere->collisionGroup = 1;
    // The body takes over the shape, so the local pointer is empty after this line.
    body->AddShape(std::move(sphere));
    return body;
}

// An object whose nodes are named after its actors.
struct Owner final : IPhysicsActorOwner
{
    // Nothing is removed from the map, so an entry outlasts its actor. A name may be looked up
    // only while the actor behind it is alive.
    void ForgetActor(IPhysicsActor*) override {}
    IPhysicsActor* GetNodeActor(const YDBase::YDString& name) override
    {
        const auto found = nodes.find(name.ToNarrow().c_str());
        // An unknown name gives null, which an actor making its joints treats as the world.
        return found == nodes.end() ? nullptr : found->second;
    }
    std::map<std::string, IPhysicsActor*> nodes;
};

class PhysicsJointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PhysxTestAccess::Reset();
        ASSERT_TRUE(manager.Initialize(0, 1));
        world = manager.MakeWorld();
        ASSERT_NE(world, nullptr);
        scene = static_cast<PhysicsScene*>(world->CreateScene(1));
        ASSERT_NE(scene, nullptr);
        first = std::make_unique<PhysicsActor>(&owner, scene);
        second = std::make_unique<PhysicsActor>(&owner, scene);
        ASSERT_TRUE(first->Create(*firstBody, nullptr, 1, false));
        ASSERT_TRUE(second->Create(*secondBody, nullptr, 1, false));
        // Only the second actor is registered, under its body's name. A joint prototype named "b"
        // finds it, and other names find nothing.
        owner.nodes["b"] = second.get();
    }
    void TearDown() override
    {
        // The actors sit in the world's scene and have to go before it, and the world before its
        // manager. Joint handles made inside a test are locals and are already gone by now.
        first.reset();
        second.reset();
        world.reset();
        manager.Shutdown();
        EXPECT_EQ(PhysxTestAccess::LiveAllocations(), 0);
        PhysxTestAccess::Reset();
    }
    NxU32 SdkJoints() const { return scene->GetSdkScene()->getNbJoints(); }

    PhysicsManager manager;
    std::unique_ptr<PhysicsWorld> world;
    PhysicsScene* scene = nullptr;
    // Declared before the actors, which keep a pointer to it, so that it is destroyed after them.
    Owner owner;
    // Made together with the fixture, because SetUp already needs both bodies when it creates the
    // actors.
    std::unique_ptr<RigidBodyPrototype> firstBody = Ball(0.0f, u"a");
    std::unique_ptr<RigidBodyPrototype> secondBody = Ball(2.0f, u"b");
    std::unique_ptr<PhysicsActor> first;
    std::unique_ptr<PhysicsActor> second;
};

TEST(JointPrototypes, DefaultsAndCopiesKeepEveryField)
{
    SphericalJointPrototype made;
    EXPECT_FLOAT_EQ(made.projectionDistance, 0.01f);
    EXPECT_EQ(made.maxForce, std::numeric_limits<float>::infinity());
    EXPECT_EQ(made.collisionEnabled, 1);
    EXPECT_FLOAT_EQ(SphericalJointPrototype(YDBase::YDString(u"n")).projectionDistance, 1.0f)
        << "the copy's constructor starts from the SDK's distance";
    // The three numbers are the value, the restitution and the hardness, in that order.
    made.swingLimit = {0.7f, 0.2f, 0.9f};
    made.projectionMode = 2;
    made.name = u"bone_2";
    made.localAxis[1] = Math::Vector3f(0.0f, 1.0f, 0.0f);
    const std::unique_ptr<JointPrototype> copy = made.Clone();
    // Clone returns the base type. The cast proves that the copy is a spherical joint in full and
    // was not cut down to the common part.
    const auto* spherical = dynamic_cast<const SphericalJointPrototype*>(copy.get());
    ASSERT_NE(spherical, nullptr);
    EXPECT_EQ(spherical->GetKind(), JointPrototype::kSpherical);
    EXPECT_FLOAT_EQ(spherical->swingLimit.value, 0.7f);
    EXPECT_FLOAT_EQ(spherical->swingLimit.hardness, 0.9f);
    EXPECT_EQ(spherical->projectionMode, 2);
    // The copy must carry the original's 0.01. A clone that set only some of the fields would show
    // the 1.0 that the constructor taking a name starts with.
    EXPECT_FLOAT_EQ(spherical->projectionDistance, 0.01f);
    EXPECT_EQ(spherical->name, u"bone_2");
    EXPECT_FLOAT_EQ(spherical->localAxis[1].y, 1.0f);
    RevoluteJointPrototype revolute;
    EXPECT_EQ(revolute.motor.velocityTarget, NX_MAX_F32);
    uint32_t bytes = 0;
    // Starts at a number other than zero, so the zero expected below can only have been written by
    // the call.
    uint32_t extra = 7;
    revolute.GetMemoryFootprint(bytes, extra);
    EXPECT_EQ(bytes, sizeof(RevoluteJointPrototype));
    EXPECT_EQ(extra, 0u);
}

TEST(JointPrototypes, DescriptorsMaskFlagsAndMapModes)
{
    SphericalJointPrototype spherical;
    // All flag words are filled with more bits than the descriptor may pass on. The expected
    // values show what is left: 0x3F becomes 0x1F here, and 0xFF becomes 0x7 or 0x3 for the other
    // kinds.
    spherical.flags = 0x3F;
    // No projection mode has this number, and a number that is not known maps to no projection.
    spherical.projectionMode = 5;
    RevoluteJointPrototype revolute;
    revolute.flags = 0xFF;
    revolute.projectionMode = 1;
    DistanceJointPrototype distance;
    distance.flags = 0xFF;
    PulleyJointPrototype pulley;
    pulley.flags = 0xFF;
    // Both actors may be null here, since a descriptor is only filled in and no joint is made from
    // it.
    auto descOf = [](const JointPrototype& prototype) { return CreateJointDescriptor(prototype, nullptr, nullptr); };
    EXPECT_EQ(static_cast<NxSphericalJointDesc&>(*descOf(spherical)).flags, 0x1Fu);
    EXPECT_EQ(static_cast<NxSphericalJointDesc&>(*descOf(spherical)).projectionMode, NX_JPM_NONE);
    EXPECT_EQ(static_cast<NxRevoluteJointDesc&>(*descOf(revolute)).flags, 0x7u);
    EXPECT_EQ(static_cast<NxRevoluteJointDesc&>(*descOf(revolute)).projectionMode, NX_JPM_POINT_MINDIST);
    EXPECT_EQ(static_cast<NxDistanceJointDesc&>(*descOf(distance)).flags, 0x7u);
    EXPECT_EQ(static_cast<NxPulleyJointDesc&>(*descOf(pulley)).flags, 0x3u);

    // Modes 1 and 2 each give one flag. The values 3 and -1 stand for everything outside, above
    // and below, and give none.
    const std::pair<int32_t, NxU32> driveModes[] = {
        {1, NX_D6JOINT_SLERP_DRIVE}, {2, NX_D6JOINT_GEAR_ENABLED}, {3, 0}, {-1, 0}};
    for (const auto& [mode, flags] : driveModes)
    {
        D6JointPrototype d6;
        d6.driveMode = mode;
        d6.xMotion = 0;
        d6.yMotion = 1;
        // 0 locks an axis and 1 limits it. The out-of-range 7 leaves the axis free and is not
        // refused.
        d6.zMotion = 7;
        const auto desc = descOf(d6);
        auto& d6Desc = static_cast<NxD6JointDesc&>(*desc);
        EXPECT_EQ(d6Desc.flags, flags) << "drive mode " << mode;
        EXPECT_EQ(d6Desc.xMotion, NX_D6JOINT_MOTION_LOCKED);
        EXPECT_EQ(d6Desc.yMotion, NX_D6JOINT_MOTION_LIMITED);
        EXPECT_EQ(d6Desc.zMotion, NX_D6JOINT_MOTION_FREE);
    }
    // Only the exact value 1 turns collision on. The 2 shows that the byte is not treated as a
    // plain true or false.
    const std::pair<uint8_t, NxU32> collision[] = {
        {1, NX_JF_VISUALIZATION | NX_JF_COLLISION_ENABLED}, {0, NX_JF_VISUALIZATION}, {2, NX_JF_VISUALIZATION}};
    for (const auto& [enabled, flags] : collision)
    {
        FixedJointPrototype fixed;
        fixed.collisionEnabled = enabled;
        EXPECT_EQ(descOf(fixed)->jointFlags, flags) << "collisionEnabled " << int(enabled);
    }
}

TEST_F(PhysicsJointTest, PrototypesMakeJointsOnlyWhereTheSdksRulesAllow)
{
    struct Case
    {
        const char* what;
        // A function and not a finished prototype, so each case builds its own and can change it
        // before use.
        std::function<std::unique_ptr<JointPrototype>()> prototype;
        bool toSecond;
        bool made;
    };
    const Case cases[] = {
        {"a fixed joint", [] { return std::make_unique<FixedJointPrototype>(); }, true, true},
        {"a world joint", [] { return std::make_unique<SphericalJointPrototype>(); }, false, true},
        {"an axis off unit",
         [] {
             auto p = std::make_unique<RevoluteJointPrototype>();
             // A joint axis must have length 1, and this one has 1.2.
             p->localAxis[0] = Math::Vector3f(0.0f, 0.0f, 1.2f);
             return p;
         },
         true, false},
        {"a normal along the axis",
         [] {
             auto p = std::make_unique<PrismaticJointPrototype>();
             // The normal must stand at a right angle to the axis. Only the second end is changed,
             // so the check has to cover both ends.
             p->localNormal[1] = Math::Vector3f(0.0f, 0.0f, 1.0f);
             return p;
         },
         true, false},
        {"crossed revolute limits",
         [] {
             auto p = std::make_unique<RevoluteJointPrototype>();
             // Raising the low limit alone to 1.0 puts it above the high one, which keeps its
             // default.
             p->limit.low.value = 1.0f;
             return p;
         },
         true, false},
    };
    for (const Case& c : cases)
    {
        // The prototype is a temporary that dies at the end of this statement while the joint
        // lives on, so the joint must take what it needs from it during the call.
        const std::unique_ptr<IPhysicsJoint> joint =
            CreateJoint(*c.prototype(), *first, c.toSecond ? second.get() : nullptr);
        ASSERT_EQ(joint != nullptr, c.made) << c.what;
        if (!joint)
            continue;
        // The second entry starts as a real actor, so that null for a world joint proves GetActors
        // wrote it. The first starts as null for the same reason.
        IPhysicsActor* ends[2] = {nullptr, second.get()};
        joint->GetActors(ends[0], ends[1]);
        EXPECT_EQ(ends[0], first.get()) << c.what;
        EXPECT_EQ(ends[1], c.toSecond ? second.get() : nullptr) << c.what;
        // The SDK joint points back to its wrapper, which is how code that starts from the SDK's
        // side finds the engine's joint.
        EXPECT_EQ(static_cast<Joint&>(*joint).GetSdkJoint()->userData, joint.get());
    }
    EXPECT_EQ(SdkJoints(), 0u) << "every joint released with its handle";
    FixedJointPrototype fixed;
    EXPECT_EQ(CreateJoint(fixed, *first, first.get()), nullptr) << "the same actor at both ends";
    // Never given a Create call, so it has no SDK actor behind it.
    PhysicsActor empty(nullptr, scene);
    // A null second party means the world, but an actor that is merely empty does not. It is
    // refused and not quietly joined to the world.
    EXPECT_EQ(CreateJoint(fixed, *first, &empty), nullptr) << "a second party without an SDK actor";
    EXPECT_EQ(CreateJoint(fixed, empty, second.get()), nullptr);
    EXPECT_NE(dynamic_cast<FixedJoint*>(CreateJoint(fixed, *first, second.get()).get()), nullptr);
}

TEST_F(PhysicsJointTest, AnActorJoinsItsBodysTargetsAndReleasesItsJointsWithItself)
{
    auto body = Ball(-2.0f, u"c");
    auto toB = std::make_unique<DistanceJointPrototype>();
    // A joint prototype's name is the name of the node to join to, looked up through the owner.
    toB->name = u"b";
    toB->maxDistance = 3.0f;
    body->AddJoint(std::move(toB));
    auto toWorld = std::make_unique<FixedJointPrototype>();
    toWorld->name = u"no such node";
    body->AddJoint(std::move(toWorld));
    auto refused = std::make_unique<FixedJointPrototype>();
    refused->name = u"b";
    // The SDK accepts only a maximum force above zero, so this joint is refused even though its
    // target exists.
    refused->maxForce = 0.0f;
    body->AddJoint(std::move(refused));
    auto actor = std::make_unique<PhysicsActor>(&owner, scene);
    ASSERT_TRUE(actor->Create(*body, nullptr, 1, false));
    // Joints are a separate step after Create, because the actors they point to have to exist
    // first.
    actor->CreateJoints();
    // Three prototypes give two joints. The refused one leaves no empty entry, and the others keep
    // the order in which they were added.
    ASSERT_EQ(actor->GetJoints().size(), 2u);
    IPhysicsActor* ends[2] = {};
    actor->GetJoints()[0]->GetActors(ends[0], ends[1]);
    EXPECT_EQ(ends[1], second.get());
    actor->GetJoints()[1]->GetActors(ends[0], ends[1]);
    EXPECT_EQ(ends[1], nullptr) << "a target that names no node joins the world";
    EXPECT_EQ(SdkJoints(), 2u);
    // Found by the other end, the world being null; appended to what the list held.
    const struct
    {
        const IPhysicsActor* other;
        size_t joint;
    } found[] = {{second.get(), 0}, {nullptr, 1}};
    for (const auto& f : found)
    {
        // The list already holds one entry. A size of 2 with the match at index 1 shows that
        // FindJoints appends and does not clear.
        std::vector<IPhysicsJoint*> joints = {nullptr};
        actor->FindJoints(f.other, joints);
        ASSERT_EQ(joints.size(), 2u);
        EXPECT_EQ(joints[1], actor->GetJoints()[f.joint].get());
    }
    std::vector<IPhysicsJoint*> own;
    actor->FindJoints(actor.get(), own);
    EXPECT_EQ(own.size(), 2u) << "the actor is each joint's first end";
    // One step runs with the joints in place, so the release below is also tried after the solver
    // has used them.
    scene->Step(1.0f / 30.0f);
    // Destroying the actor must release its joints as well. The second actor stays alive, so the
    // count of zero cannot come from that end going away.
    actor.reset();
    EXPECT_EQ(SdkJoints(), 0u);
}

TEST_F(PhysicsJointTest, SetPropertyAnswersPerKindAndValue)
{
    DistanceJointPrototype distance;
    distance.maxDistance = 4.0f;
    RevoluteJointPrototype revolute;
    // Value, restitution and hardness. The last two are chosen to be recognisable, so that the
    // checks at the end can tell whether setting the value disturbed them.
    revolute.limit.low = {-0.5f, 0.25f, 0.75f};
    revolute.limit.high.value = 0.5f;
    SphericalJointPrototype spherical;
    // A failed creation is reported here but does not stop the test; the joint comes back null in
    // that case.
    auto made = [&](const JointPrototype& prototype) {
        std::unique_ptr<IPhysicsJoint> joint = CreateJoint(prototype, *first, second.get());
        EXPECT_NE(joint, nullptr);
        return joint;
    };
    const auto distanceJoint = made(distance);
    const auto revoluteJoint = made(revolute);
    const auto sphericalJoint = made(spherical);
    // The prototype exists only for this statement, and the joint stays usable without it.
    const auto fixedJoint = made(FixedJointPrototype());
    const auto d6Joint = made(D6JointPrototype());
    struct Case
    {
        IPhysicsJoint* joint;
        const char16_t* name;
        const char16_t* value;
        const char16_t* answer;
    };
    // The rows run in order on shared joints. The first sets dist_min to 1.5 and the refused ones
    // after it must leave that alone; 9 is refused because it lies above the maximum distance of
    // 4. Names must match in case, a leading space in a number is accepted, and so is an exponent,
    // 1e-1 being 0.1.
    const Case cases[] = {
        {distanceJoint.get(), u"dist_min", u"1.5", Joint::kSuccess},
        {distanceJoint.get(), u"dist_min", u"", Joint::kWrongArguments},
        {distanceJoint.get(), u"dist_min", u"abc", Joint::kWrongArguments},
        {distanceJoint.get(), u"dist_min", u"9", Joint::kWrongArguments},
        {distanceJoint.get(), u"Dist_Min", u"1", Joint::kWrongProperty},
        {distanceJoint.get(), u"", u"1", Joint::kWrongProperty},
        {revoluteJoint.get(), u"angle_min", u" -0.25", Joint::kSuccess},
        {sphericalJoint.get(), u"angle_min", u"1", Joint::kWrongProperty},
        {sphericalJoint.get(), u"swing_hardness", u"0.5", Joint::kSuccess},
        {sphericalJoint.get(), u"twist_angle_max", u"1e-1", Joint::kSuccess},
        {fixedJoint.get(), u"dist_min", u"1", Joint::kWrongProperty},
        {d6Joint.get(), u"swing_value", u"1", Joint::kWrongProperty},
    };
    // The answers are wrapped in strings because comparing two char16_t pointers would compare
    // their addresses and not their text.
    for (const Case& c : cases)
        EXPECT_EQ(std::u16string(c.joint->SetProperty(YDBase::YDString(c.name), YDBase::YDString(c.value))),
                  std::u16string(c.answer))
            << std::string(YDBase::YDString(c.name).ToNarrow().c_str());

    NxDistanceJointDesc distanceDesc;
    // Read back from the SDK's joint and not from the wrapper, which shows that the value really
    // reached the simulation's side.
    static_cast<Joint&>(*distanceJoint).GetSdkJoint()->isDistanceJoint()->saveToDesc(distanceDesc);
    EXPECT_FLOAT_EQ(distanceDesc.minDistance, 1.5f) << "refused values changed nothing";
    NxJointLimitPairDesc limits;
    static_cast<Joint&>(*revoluteJoint).GetSdkJoint()->isRevoluteJoint()->getLimits(limits);
    EXPECT_FLOAT_EQ(limits.low.value, -0.25f);
    EXPECT_FLOAT_EQ(limits.low.restitution, 0.25f) << "only the low value changes";
    EXPECT_FLOAT_EQ(limits.low.hardness, 0.75f);
    NxSphericalJointDesc sphericalDesc;
    static_cast<Joint&>(*sphericalJoint).GetSdkJoint()->isSphericalJoint()->saveToDesc(sphericalDesc);
    EXPECT_FLOAT_EQ(sphericalDesc.swingLimit.hardness, 0.5f);
    EXPECT_FLOAT_EQ(sphericalDesc.twistLimit.high.value, 0.1f);
    // Wraps no SDK joint. The property name and the value are both good, so the answer can only
    // come from the missing joint.
    Joint uninitialised(nullptr);
    EXPECT_EQ(std::u16string(uninitialised.SetProperty(YDBase::YDString(u"dist_min"), YDBase::YDString(u"1"))),
              std::u16string(Joint::kNotInitialized));
}
}
