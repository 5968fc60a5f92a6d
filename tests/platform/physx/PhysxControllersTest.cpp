// The SDK layer's character controllers on hand-built boxes: falling onto a floor, stopping at a
// wall, climbing a step lower than the step offset and not a higher one, the hit report's new
// touches, refused descriptors and moves, trigger capsules meeting each other, and the blocks given
// back on release.

#include "platform/physx/PhysX.h"
#include "platform/physx/PhysxTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace PhysxControllersTestLocal
{
// Moves character controllers through a scene of static boxes and checks the collision flags, the
// final position and the reported hits. The fixture creates the SDK, a scene, a controller manager
// and a floor whose top is at z = 0. The tests place capsules or a box controller and push them
// with Move, which returns the flags of that one move. No test simulates the scene: a controller
// advances only when it is moved, and one left alone stays where it was put, even in the air.
// TearDown releases the manager before the SDK and then expects no live allocation.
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

class QuietOutput : public NxUserOutputStream
{
public:
    void reportError(NxErrorCode code, const char*, const char*, int) override { codes.push_back(code); }
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char*) override {}
    std::vector<NxErrorCode> codes;
};

// Lists the shapes and controllers in the order they were hit, and gives the same answer to both
// kinds of hit.
class CountingHits : public NxUserControllerHitReport
{
public:
    NxControllerAction onShapeHit(const NxControllerShapeHit& hit) override
    {
        shapes.push_back(hit.shape);
        return static_cast<NxControllerAction>(answer);
    }
    NxControllerAction onControllerHit(const NxControllersHit& hit) override
    {
        others.push_back(hit.other);
        return static_cast<NxControllerAction>(answer);
    }
    std::vector<NxShape*> shapes;
    std::vector<NxController*> others;
    // Held as a plain number and cast on return, so a test can pick a value and look for it again
    // in getLastAction.
    NxU32 answer = 1;
};

constexpr float kRadius = 0.5f;
constexpr float kHeight = 1.0f;
// The gap a controller keeps to what it touches. Position checks add it to the expected distance
// and also use it as the tolerance, so they accept anything from touching to twice the skin.
constexpr float kSkin = 0.05f;
constexpr float kStep = 0.5f;
// From the capsule's centre to its lowest point.
constexpr float kHalf = kRadius + kHeight / 2.0f;

class PhysxControllers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PhysxTestAccess::Reset();
        NxSDKCreateError error = NXCE_NO_ERROR;
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output, NxPhysicsSDKDesc{}, &error);
        ASSERT_NE(sdk, nullptr);
        NxSceneDesc desc;
        desc.gravity = NxVec3{0, 0, -9.8f};
        scene = sdk->createScene(desc);
        ASSERT_NE(scene, nullptr);
        manager = NxCreateControllerManager(&allocator);
        ASSERT_NE(manager, nullptr);
        // Centre -0.5 with half height 0.5 puts the top face at z = 0, the level the expected
        // heights start from.
        floor = Box(0, 0, -0.5f, 50, 50, 0.5f);
    }
    void TearDown() override
    {
        // Goes first, while the scene that holds the controllers' actors still exists.
        NxReleaseControllerManager(manager);
        if (sdk)
            sdk->release();
        EXPECT_EQ(PhysxTestAccess::LiveAllocations(), 0);
        PhysxTestAccess::Reset();
    }

    // Takes the centre and the half extents of a static box. It returns the shape and not the
    // actor, because hits are reported by shape.
    NxShape* Box(float x, float y, float z, float hx, float hy, float hz)
    {
        NxBoxShapeDesc box;
        box.dimensions = NxVec3{hx, hy, hz};
        NxActorDesc desc;
        desc.globalPose.t = NxVec3{x, y, z};
        desc.shapes[desc.shapeCount++] = &box;
        NxActor* actor = scene->createActor(desc);
        return actor ? actor->getShapes()[0] : nullptr;
    }
    // The position is the capsule's centre, so one standing on the floor is placed at kHalf +
    // kSkin = 1.05.
    NxCapsuleController* Capsule(double x, double y, double z, NxUserControllerHitReport* hits = nullptr)
    {
        NxCapsuleControllerDesc desc;
        desc.position = {x, y, z};
        desc.upDirection = NX_Z;
        desc.radius = kRadius;
        desc.height = kHeight;
        desc.skinWidth = kSkin;
        desc.stepOffset = kStep;
        desc.slopeLimit = 0.7f;
        desc.callback = hits;
        return static_cast<NxCapsuleController*>(manager->createController(scene, desc));
    }
    static NxU32 Move(NxController& controller, float x, float y, float z)
    {
        // A marker no successful move is expected to return. It tells a refused move, which leaves
        // flags untouched, from one that hit nothing and gives 0.
        NxU32 flags = 0xDEADu;
        controller.move(NxVec3{x, y, z}, 0xFFFFFFFFu, 0.001f, flags);
        return flags;
    }

    PlainAllocator allocator;
    QuietOutput output;
    NxPhysicsSDK* sdk = nullptr;
    NxScene* scene = nullptr;
    NxControllerManager* manager = nullptr;
    NxShape* floor = nullptr;
};

TEST_F(PhysxControllers, FallsOntoTheFloorAndStopsAtAWall)
{
    NxCapsuleController* capsule = Capsule(0, 0, 3);
    ASSERT_NE(capsule, nullptr);
    // The lowest point starts at 2, so a move of 5 down is cut short by the floor. Equality shows
    // that no side or up bit comes with it.
    EXPECT_EQ(Move(*capsule, 0, 0, -5), NXCC_COLLISION_DOWN);
    EXPECT_NEAR(capsule->getPosition().z, kHalf + kSkin, kSkin);
    EXPECT_NEAR(capsule->getPosition().x, 0.0, 1e-6);

    // The wall's face at x = 2.5.
    Box(3, 0, 2, 0.5f, 5, 2);
    // One move that is blocked both ways: the wall stops it near x = 2.5 - 0.5 - 0.05 = 1.95 while
    // the floor holds it from below.
    const NxU32 flags = Move(*capsule, 5, 0, -0.1f);
    EXPECT_NE(flags & NXCC_COLLISION_SIDES, 0u);
    EXPECT_NE(flags & NXCC_COLLISION_DOWN, 0u);
    EXPECT_EQ(flags & NXCC_COLLISION_UP, 0u);
    EXPECT_NEAR(capsule->getPosition().x, 2.5 - kRadius - kSkin, kSkin);
    EXPECT_NEAR(capsule->getPosition().z, kHalf + kSkin, kSkin);
    // The actor follows the controller.
    EXPECT_NEAR(capsule->getActor()->getGlobalPosition().x, capsule->getPosition().x, 1e-4);
}

TEST_F(PhysxControllers, ClimbsAStepLowerThanTheOffsetOnly)
{
    struct Case
    {
        float stepTop;
        bool climbed;
    };
    for (const Case& c : {Case{0.3f, true}, Case{0.9f, false}})
    {
        SCOPED_TRACE(c.stepTop);
        // The step begins at x = 1.5, well off to the side for each case.
        const float y = c.climbed ? -10.0f : 10.0f;
        // The centre is at half the step's height with the same half extent, so the box stands on
        // the floor and its top is at stepTop. Along x it runs from 1.5 to 4.5.
        Box(3, y, c.stepTop / 2.0f, 1.5f, 2, c.stepTop / 2.0f);
        NxCapsuleController* capsule = Capsule(0, y, kHalf + kSkin);
        ASSERT_NE(capsule, nullptr);
        NxU32 flags = 0;
        // Twenty moves of 0.15 make 3 units, enough to end on top of the low step and short of its
        // far edge. The small push down keeps the capsule on the ground.
        for (int i = 0; i < 20; ++i)
            flags = Move(*capsule, 0.15f, 0, -0.1f);
        EXPECT_NE(flags & NXCC_COLLISION_DOWN, 0u);
        if (c.climbed)
        {
            EXPECT_GT(capsule->getPosition().x, 1.5 + kRadius);
            EXPECT_NEAR(capsule->getPosition().z, c.stepTop + kHalf + kSkin, kSkin);
        }
        else
        {
            // These are the flags of the last move, so the high step is still blocking after
            // twenty tries. The centre stays near x = 0.95.
            EXPECT_NE(flags & NXCC_COLLISION_SIDES, 0u);
            EXPECT_NEAR(capsule->getPosition().x, 1.5 - kRadius - kSkin, kSkin);
            EXPECT_NEAR(capsule->getPosition().z, kHalf + kSkin, kSkin);
        }
    }
}

TEST_F(PhysxControllers, ReportsEachNewTouchOnceAndRecordsTheAnswer)
{
    CountingHits hits;
    // Differs from the default of 1, so finding 2 in getLastAction shows that the callback's own
    // answer was recorded.
    hits.answer = 2;
    // Stands 0.45 higher than the reporting capsule, but their straight sections still overlap in
    // height, so they meet at a centre distance of two radii.
    NxCapsuleController* capsule = Capsule(0, 0, kHalf + 0.5);
    NxCapsuleController* reporting = Capsule(3, 0, kHalf + kSkin, &hits);
    ASSERT_NE(capsule, nullptr);
    ASSERT_NE(reporting, nullptr);
    for (int i = 0; i < 3; ++i)
        Move(*reporting, 0, 0, -0.1f);
    // Three pushes against the floor give one entry, because a touch that lasts is not reported
    // again.
    ASSERT_EQ(hits.shapes.size(), 1u);
    EXPECT_EQ(hits.shapes[0], floor);
    EXPECT_EQ(reporting->getLastAction(), 2u);

    // Into the other controller: one controller hit, however often it is pushed against.
    for (int i = 0; i < 4; ++i)
        Move(*reporting, -1.0f, 0, -0.1f);
    // Unhindered, four moves would carry the capsule from x = 3 to -1, so it presses against its
    // neighbour more than once and is still reported once.
    ASSERT_EQ(hits.others.size(), 1u);
    EXPECT_EQ(hits.others[0], capsule);
    EXPECT_NEAR(reporting->getPosition().x, 2.0 * kRadius + kSkin, kSkin);
    // Leaving the floor and landing again is a new touch.
    Move(*reporting, 0, 0, 1.0f);
    // The move up by 1 broke the floor contact, so this landing adds a second entry for the floor.
    Move(*reporting, 0, 0, -2.0f);
    EXPECT_EQ(hits.shapes.size(), 2u);
}

// Controllers whose shapes report overlaps (a creature's capsule is a trigger) still stop each
// other, while a trigger box that is no controller's is walked through.
TEST_F(PhysxControllers, TriggerCapsulesStillBlockEachOtherAndTriggerBoxesDoNot)
{
    NxCapsuleController* standing = Capsule(0, 0, kHalf + kSkin);
    NxCapsuleController* walking = Capsule(6, 0, kHalf + kSkin);
    ASSERT_NE(standing, nullptr);
    ASSERT_NE(walking, nullptr);
    // Fills x from 3.5 to 4.5 across the walker's path and is 2 high, far above the step offset,
    // so it could not be climbed if it blocked.
    NxShape* touchBox = Box(4, 0, 1, 0.5f, 2, 1);
    ASSERT_NE(touchBox, nullptr);
    touchBox->setFlag(NX_TRIGGER_ENABLE, true);
    for (NxController* controller : {static_cast<NxController*>(standing), static_cast<NxController*>(walking)})
        controller->getActor()->getShapes()[0]->setFlag(NX_TRIGGER_ENABLE, true);

    for (int i = 0; i < 6; ++i)
        Move(*walking, -1.0f, 0, -0.1f);
    // Six moves would bring the walker from 6 to 0. Ending near 1.05 shows both halves of the
    // rule: it went through the box and was stopped by the capsule.
    EXPECT_NEAR(walking->getPosition().x, 2.0 * kRadius + kSkin, kSkin) << "stopped at the other capsule";
}

TEST_F(PhysxControllers, RefusesBadDescriptorsAndMoves)
{
    struct Case
    {
        float radius, height, slope, step;
    };
    // Each case breaks one rule and keeps the other values valid: radius 0, a negative height, a
    // slope limit above 1, one below 0, and a negative step offset.
    for (const Case& c : {Case{0, 1, 0.5f, 0.5f}, Case{0.5f, -1, 0.5f, 0.5f}, Case{0.5f, 1, 1.5f, 0.5f},
                          Case{0.5f, 1, -0.1f, 0.5f}, Case{0.5f, 1, 0.5f, -0.1f}})
    {
        NxCapsuleControllerDesc desc;
        desc.radius = c.radius;
        desc.height = c.height;
        desc.slopeLimit = c.slope;
        desc.stepOffset = c.step;
        EXPECT_EQ(manager->createController(scene, desc), nullptr);
    }
    NxBoxControllerDesc box;
    // One zero extent is enough for a box to be refused.
    box.extents = NxVec3{0.5f, 0, 0.5f};
    EXPECT_EQ(manager->createController(scene, box), nullptr);
    // Refused descriptors leave nothing registered with the manager.
    EXPECT_EQ(manager->getNbControllers(), 0u);

    box.extents = NxVec3{0.5f, 0.5f, 1.0f};
    box.upDirection = NX_Z;
    box.position = {0, 0, 3};
    NxController* made = manager->createController(scene, box);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getType(), NX_CONTROLLER_BOX);
    EXPECT_EQ(Move(*made, 0, 0, -5), NXCC_COLLISION_DOWN);
    // The box has half height 1 and no skin width of its own set here, so the check accepts a rest
    // height from 1.0 to 1.2.
    EXPECT_NEAR(made->getPosition().z, 1.0 + 0.1, 0.1);
    const NxExtendedVec3 before = made->getPosition();
    // A move that is not a number is refused before flags is written, so the marker from Move
    // comes back, and the position below is unchanged.
    EXPECT_EQ(Move(*made, std::numeric_limits<float>::quiet_NaN(), 0, 0), 0xDEADu);
    EXPECT_EQ(made->getPosition().x, before.x);
    manager->releaseController(*made);
    EXPECT_EQ(manager->getNbControllers(), 0u);
}

TEST_F(PhysxControllers, WithoutCollisionMovesTheWholeWay)
{
    NxCapsuleController* capsule = Capsule(0, 0, 3);
    ASSERT_NE(capsule, nullptr);
    capsule->setCollision(false);
    // With collision off the move goes straight through the floor: 3 - 5 = -2, and no flag is set.
    EXPECT_EQ(Move(*capsule, 0, 0, -5), 0u);
    EXPECT_NEAR(capsule->getPosition().z, -2.0, 1e-6);
}
}
