// The engine's character controllers in a scene of the physics manager's world: the scene's
// creation and its refusals, moves under the scene's filter with the collision flags, disabled
// controllers, the hit receiver's answers and the locks held during a hit, and the release at
// the next step.

#include "physics/PhysicsController.h"

#include "base/time/ITimer.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsScene.h"
#include "physics/PhysicsWorld.h"
#include "platform/physx/PhysxTestAccess.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <vector>

namespace PhysicsControllerTestLocal
{
using namespace Physics;

// The world's timer reads its time through this callback, and context is the address of the
// fixture's now. Time therefore stands still until a test changes that number, which keeps the
// steps repeatable.
int64_t VirtualMicroseconds(void* context)
{
    return *static_cast<int64_t*>(context);
}

// With these sizes a capsule standing on the floor has its centre at 0.4 + 1.0 / 2 + 0.05 = 0.95,
// and one pressed against the wall's face at x = 2.5 stops at 2.5 - 0.4 - 0.05 = 2.05.
constexpr float kRadius = 0.4f;
constexpr float kHeight = 1.0f;
constexpr float kSkin = 0.05f;

class Receiver : public IPhysicsHitReceiver
{
public:
    explicit Receiver(PhysicsScene& owner) : scene(owner) {}
    // Called back in the middle of a move, so everything here runs while the moving thread is
    // still inside MoveBy. The value returned decides the action the SDK controller records: 1
    // gives a push, 2 gives none.
    uint32_t OnShapeHit(const PhysicsShapeHit& hit) override
    {
        shapeHits.push_back(hit);
        // Another thread must not get into the scene while the move runs.
        otherThreadGotLock = std::async(std::launch::async, [this] {
                                 // The moving thread waits in get() for this one, so the attempt
                                 // has to come back without waiting for the lock. An attempt that
                                 // blocked would leave both threads waiting on each other.
                                 const bool got = scene.GetLock().Lock(0);
                                 if (got)
                                     scene.GetLock().Unlock();
                                 return got;
                             }).get() || otherThreadGotLock;
        // The flag is sticky: one successful lock during any hit keeps it true for the rest of the
        // receiver's life. The get() stands left of the ||, so the attempt is made on each hit
        // even after the flag is set.
        return answer;
    }
    uint32_t OnControllerHit(const PhysicsControllersHit& hit) override
    {
        controllerHits.push_back(hit);
        return answer;
    }
    PhysicsScene& scene;
    std::vector<PhysicsShapeHit> shapeHits;
    std::vector<PhysicsControllersHit> controllerHits;
    uint32_t answer = 1;
    bool otherThreadGotLock = false;
};

class PhysicsControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PhysxTestAccess::Reset();
        ASSERT_TRUE(manager.Initialize(0, 0));
        world = manager.MakeWorld(std::make_unique<YD::ITimer>(&VirtualMicroseconds, &now));
        ASSERT_NE(world, nullptr);
        // The fixture does not own the scene. It goes with the world, so this pointer must not be
        // used after world.reset().
        scene = static_cast<PhysicsScene*>(world->CreateScene(0));
        ASSERT_NE(scene, nullptr);
        // The centre lies at z = -0.5 with a half height of 0.5, which puts the floor's top face
        // at z = 0.
        floor = Box(0, 0, -0.5f, 50, 50, 0.5f, 0x1);
        // The wall spans x from 2.5 to 3.5, y from -5 to 5 and z from 0 to 4. Its mask 0x4 shares
        // no bit with the floor's 0x1, so a move's mask can pick one without the other.
        wall = Box(3, 0, 2, 0.5f, 5, 2, 0x4);
    }
    void TearDown() override
    {
        // The world goes before the manager that made it, and the allocations are counted only
        // after both are gone. A test may have reset the world already, in which case this does
        // nothing.
        world.reset();
        manager.Shutdown();
        EXPECT_EQ(PhysxTestAccess::LiveAllocations(), 0);
        PhysxTestAccess::Reset();
    }

    // Takes half extents, not full sizes. The actor gets no body and is therefore static, so moves
    // cannot shift it. Null comes back when the SDK refuses the actor.
    NxShape* Box(float x, float y, float z, float hx, float hy, float hz, NxU32 mask)
    {
        NxBoxShapeDesc box;
        box.dimensions = NxVec3{hx, hy, hz};
        box.groupsMask.bits0 = mask;
        NxActorDesc desc;
        desc.globalPose.t = NxVec3{x, y, z};
        // The descriptor keeps only the address of the box, so box has to live until createActor
        // has returned.
        desc.shapes[desc.shapeCount++] = &box;
        NxActor* actor = scene->GetSdkScene()->createActor(desc);
        return actor ? actor->getShapes()[0] : nullptr;
    }
    std::unique_ptr<PhysicsController> Capsule(float x, float y, float z)
    {
        SCtrlCapsuleDesc desc;
        desc.position = {x, y, z};
        desc.upAxis = 2;
        desc.radius = kRadius;
        desc.height = kHeight;
        desc.skinWidth = kSkin;
        desc.stepOffset = 0.3f;
        desc.slopeLimit = 0.7f;
        std::unique_ptr<IPhysicsController> made = scene->CreateCapsuleController(desc);
        // Ownership passes from the interface pointer to the concrete type, which gives the tests
        // GetNxController and the full Move. A refused description stays null through the cast,
        // and callers check for that.
        return std::unique_ptr<PhysicsController>(static_cast<PhysicsController*>(made.release()));
    }
    void Frame()
    {
        // 40000 microseconds are 40 ms. The clock has to advance before BeginStep, or the world
        // would see no time pass between two frames.
        now += 40000;
        world->BeginStep();
        world->Simulate(scene);
    }

    // Declared before the world, and so destroyed after it, because the world's timer holds this
    // variable's address.
    int64_t now = 0;
    PhysicsManager manager;
    std::unique_ptr<PhysicsWorld> world;
    PhysicsScene* scene = nullptr;
    NxShape* floor = nullptr;
    NxShape* wall = nullptr;
};

TEST_F(PhysicsControllerTest, FallsOntoTheFloorAndStopsAtTheWallUnderTheMovesMask)
{
    std::unique_ptr<PhysicsController> capsule = Capsule(0, 0, 3);
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->GetKind(), IPhysicsController::CapsuleKind);
    // True before the first move: a new controller counts as standing on something although it
    // hangs at z = 3.
    EXPECT_TRUE(capsule->CollidedBelow());
    // Taken before the moves so that the later checks show each move leaving the scene's filters
    // at the depth it found.
    const size_t baseFilters = scene->GetFilterDepth();

    // The interface's move has no mask: nothing is filtered out by groups mask.
    EXPECT_EQ(capsule->MoveBy({0, 0, -5}, 0xFFFFFFFFu, 0.001f, 1.0f), PhysicsController::CollisionDown);
    EXPECT_TRUE(capsule->IsCollidingDown());
    EXPECT_FALSE(capsule->IsCollidingSides());
    // An unhindered move would end at z = -2. The capsule stops near 0.95 instead, with one skin
    // width of tolerance.
    EXPECT_NEAR(capsule->GetPosition().z, kRadius + kHeight / 2 + kSkin, kSkin);
    EXPECT_EQ(scene->GetFilterDepth(), baseFilters);

    // A mask that the wall's shape does not share lets the capsule through it; one it shares
    // stops it at the face.
    uint32_t flags = 0;
    // 0x8 & 0x4 is 0, so the wall is no obstacle to these moves.
    const uint32_t other = 0x8;
    capsule->Move({0, 2.0f, 0}, 0xFFFFFFFFu, 0.001f, flags, 1.0f, &other);
    capsule->Move({5, 0, 0}, 0xFFFFFFFFu, 0.001f, flags, 1.0f, &other);
    // The capsule has passed the wall's far face at 3.5 and covers x from 4.6 to 5.4, so the full
    // distance was travelled.
    EXPECT_NEAR(capsule->GetPosition().x, 5.0f, 1e-4f);
    // At z = 1.0 the capsule's lowest point is 1.0 - 0.9 = 0.1 above the floor, more than the
    // skin. The next move therefore touches the wall alone, and the flags can be compared with the
    // sides bit exactly.
    capsule->SetPosition({0, 0, 1.0f});
    const uint32_t walls = 0x4;
    capsule->Move({5, 0, 0}, 0xFFFFFFFFu, 0.001f, flags, 1.0f, &walls);
    EXPECT_EQ(flags, PhysicsController::CollisionSides);
    EXPECT_TRUE(capsule->IsCollidingSides());
    EXPECT_FALSE(capsule->IsCollidingDown());
    EXPECT_NEAR(capsule->GetPosition().x, 2.5f - kRadius - kSkin, kSkin);
    EXPECT_EQ(scene->GetFilterDepth(), baseFilters);
}

TEST_F(PhysicsControllerTest, ADisabledControllerMovesNothingAndLeavesTheFlags)
{
    std::unique_ptr<PhysicsController> capsule = Capsule(0, 0, 3);
    ASSERT_NE(capsule, nullptr);
    capsule->SetEnabled(false);
    // A marker value that no move is expected to produce. Finding it unchanged shows that Move did
    // not write to flags at all, not even a zero.
    uint32_t flags = 0xDEADu;
    capsule->Move({0, 0, -5}, 0xFFFFFFFFu, 0.001f, flags, 1.0f, nullptr);
    EXPECT_EQ(flags, 0xDEADu);
    EXPECT_FLOAT_EQ(capsule->GetPosition().z, 3.0f);
    // Still the state the controller was created with, as the disabled move did not refresh it.
    EXPECT_TRUE(capsule->IsCollidingDown());
    // Bad displacements move nothing either.
    capsule->SetEnabled(true);
    capsule->Move({std::nanf(""), 0, 0}, 0xFFFFFFFFu, 0.001f, flags, 1.0f, nullptr);
    EXPECT_EQ(flags, 0xDEADu);
    EXPECT_FLOAT_EQ(capsule->GetPosition().z, 3.0f);
}

TEST_F(PhysicsControllerTest, HitsReachTheReceiverWithTheSceneLockedAndItsAnswerRecorded)
{
    std::unique_ptr<PhysicsController> capsule = Capsule(0, 0, 1.0f);
    ASSERT_NE(capsule, nullptr);
    // Without a receiver nothing is pushed.
    capsule->MoveBy({0, 0, -1}, 0xFFFFFFFFu, 0.001f, 1.0f);
    EXPECT_EQ(capsule->GetNxController()->getLastAction(), NX_ACTION_NONE);

    struct Case
    {
        uint32_t answer;
        NxControllerAction action;
    };
    // The same geometry runs twice and only the receiver's answer differs, so a change in the
    // recorded action can come from the answer alone.
    for (const Case& c : {Case{1, NX_ACTION_PUSH}, Case{2, NX_ACTION_NONE}})
    {
        Receiver receiver(*scene);
        receiver.answer = c.answer;
        capsule->SetHitReceiver(&receiver);
        EXPECT_EQ(capsule->GetHitReceiver(), &receiver);
        capsule->SetPosition({0, 0, 1.0f});
        // Starting 0.1 above the floor, the downward part brings the capsule onto the floor while
        // the sideways part drives it into the wall. The second move begins already pressed
        // against the wall and must not report it again.
        capsule->MoveBy({5, 0, -0.1f}, 0xFFFFFFFFu, 0.001f, 1.0f);
        capsule->MoveBy({5, 0, -0.1f}, 0xFFFFFFFFu, 0.001f, 1.0f);
        ASSERT_FALSE(receiver.shapeHits.empty());
        // The wall once, however often the capsule presses on it.
        const size_t wallHits = std::count_if(receiver.shapeHits.begin(), receiver.shapeHits.end(),
                                              [](const PhysicsShapeHit& hit) { return hit.normal.x < -0.9f; });
        // The wall's face looks towards negative x, while the floor's normal points up, so the
        // test on normal.x counts wall hits only.
        EXPECT_EQ(wallHits, 1u);
        EXPECT_EQ(receiver.shapeHits[0].controller, capsule.get());
        EXPECT_FALSE(receiver.otherThreadGotLock);
        EXPECT_EQ(capsule->GetNxController()->getLastAction(), c.action);
        // The receiver dies at the end of this pass, and the controller would otherwise call a
        // dead object in the move below.
        capsule->SetHitReceiver(nullptr);
        // Off the wall again, so the next case's first touch is new.
        capsule->MoveBy({-2, 0, 0}, 0xFFFFFFFFu, 0.001f, 1.0f);
    }

    // Into another controller.
    std::unique_ptr<PhysicsController> other = Capsule(0, 3.0f, 1.0f);
    ASSERT_NE(other, nullptr);
    Receiver receiver(*scene);
    capsule->SetHitReceiver(&receiver);
    capsule->SetPosition({0, 0, 1.0f});
    // The other capsule stands at y = 3 on the same x, so the two meet after roughly 3 - 2 * 0.4 =
    // 2.2 units, well clear of the wall.
    capsule->MoveBy({0, 5, 0}, 0xFFFFFFFFu, 0.001f, 1.0f);
    ASSERT_EQ(receiver.controllerHits.size(), 1u);
    EXPECT_EQ(receiver.controllerHits[0].controller, capsule.get());
    EXPECT_EQ(receiver.controllerHits[0].other, other.get());
}

TEST_F(PhysicsControllerTest, RefusedDescriptionsMakeNoControllerAndReleaseWaitsForTheStep)
{
    struct Case
    {
        float radius, height, slope;
    };
    // Each case spoils one value: a zero radius, a negative height, and a slope limit of 1.5. The
    // limit is the cosine of an angle and cannot exceed 1.
    for (const Case& c : {Case{0, 1, 0.5f}, Case{0.5f, -1, 0.5f}, Case{0.5f, 1, 1.5f}})
    {
        SCtrlCapsuleDesc desc;
        desc.radius = c.radius;
        desc.height = c.height;
        desc.slopeLimit = c.slope;
        EXPECT_EQ(scene->CreateCapsuleController(desc), nullptr);
    }
    SCtrlBoxDesc box;
    EXPECT_EQ(scene->CreateController(box), nullptr);
    EXPECT_EQ(scene->GetControllerManager()->getNbControllers(), 0u);

    box.extents = {0.5f, 0.5f, 1.0f};
    box.position = {0, 0, 1.1f};
    std::unique_ptr<IPhysicsController> made = scene->CreateController(box);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetKind(), IPhysicsController::BoxKind);
    // The height is the full one, twice the half extent of 1.0.
    EXPECT_FLOAT_EQ(made->GetHeight(), 2.0f);
    // Release only queues the controller. The SDK still counts it until the next step, since
    // removing it at once could happen under a running move or simulation.
    EXPECT_EQ(made->Release(), 1);
    EXPECT_FALSE(made->CollidedBelow());
    EXPECT_EQ(scene->GetReleaseQueueLength(), 1u);
    EXPECT_EQ(scene->GetControllerManager()->getNbControllers(), 1u);
    // The handle goes first, so the step has to finish the queued release without it.
    made.reset();
    Frame();
    EXPECT_EQ(scene->GetControllerManager()->getNbControllers(), 0u);
    EXPECT_EQ(scene->GetReleaseQueueLength(), 0u);

    // One still alive when its scene goes loses its SDK side with it.
    std::unique_ptr<PhysicsController> survivor = Capsule(0, 0, 3);
    ASSERT_NE(survivor, nullptr);
    // The handle outlives the scene here. Its SDK pointer has to be cleared by then, because its
    // own destructor still runs at the end of the test.
    world.reset();
    EXPECT_EQ(survivor->GetNxController(), nullptr);
}
}
