// The physics scene and world over the SDK layer: what a new scene sets up (group pairs, pair
// flags, materials, timing, base filter), the actor-pair rule, stepping on a virtual clock (one
// step per frame, option 0, pause, the 1 s clamp), the step's locks when simulation is turned off
// mid-step, materials by name, the filter stacks calling the SDK only on a change, and the
// world's scenes, timers and debug lines.

#include "physics/PhysicsScene.h"

#include "base/time/ITimer.h"
#include "graphics/scene/DebugLineBatch.h"
#include "graphics/scene/ObjectViews.h"
#include "physics/PhysicsActorRecords.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsVariableSet.h"
#include "physics/PhysicsWorld.h"
#include "platform/physx/PhysxTestAccess.h"
#include "world/IPhysicsTriggerReport.h"
#include "world/PhysicsActor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <string>
#include <vector>

namespace PhysicsSceneTestLocal
{
using namespace Physics;

// The timer hands back the pointer it was given, here the fixture's counter, so time moves when a
// test moves it and no result depends on the speed of the machine.
int64_t VirtualMicroseconds(void* context)
{
    return *static_cast<int64_t*>(context);
}

// Runs a real manager and world over the SDK layer, with the world's timer reading a counter of
// the fixture. The counter has to outlive the world, and the world has to go before the manager
// shuts the SDK down.
class PhysicsSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PhysxTestAccess::Reset();
        ASSERT_TRUE(manager.Initialize(0, 0));
        world = manager.MakeWorld(std::make_unique<YD::ITimer>(&VirtualMicroseconds, &now));
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override
    {
        world.reset();
        manager.Shutdown();
        // With the world and the SDK gone, any allocation still counted is a leak, so each test
        // also checks its own cleanup.
        EXPECT_EQ(PhysxTestAccess::LiveAllocations(), 0);
        PhysxTestAccess::Reset();
    }

    PhysicsScene& NewScene(int32_t option = 0)
    {
        IPhysicsScene* scene = world->CreateScene(option);
        EXPECT_NE(scene, nullptr);
        return *static_cast<PhysicsScene*>(scene);
    }
    // One frame of `seconds` on the virtual clock, stepped as the scene instance steps it.
    void Frame(PhysicsScene& scene, double seconds)
    {
        // Converts to whole microseconds: 0.05 s adds 50000. BeginStep then measures the time
        // since the last frame and Simulate spends it, once per BeginStep.
        now += static_cast<int64_t>(seconds * 1e6);
        world->BeginStep();
        world->Simulate(&scene);
    }
    // Asks the SDK how many internal steps its latest simulate call made. The other three values
    // are received because the call demands them, and are dropped.
    static NxU32 SubSteps(const PhysicsScene& scene)
    {
        NxReal step = 0;
        NxU32 iterations = 0;
        NxTimeStepMethod method = NX_TIMESTEP_VARIABLE;
        NxU32 subSteps = 0;
        scene.GetSdkScene()->getTiming(step, iterations, method, &subSteps);
        return subSteps;
    }

    int64_t now = 0;
    PhysicsManager manager;
    std::unique_ptr<PhysicsWorld> world;
};

TEST_F(PhysicsSceneTest, ANewSceneLetsOnlyFourGroupPairsCollideAndStartsFromTheBaseState)
{
    PhysicsScene& scene = NewScene();
    NxScene& sdk = *scene.GetSdkScene();
    EXPECT_EQ(sdk.userData, &scene);
    // The table names a pair in one order, but collision has no order, so both are compared.
    const auto listed = [](NxU16 a, NxU16 b) {
        for (const auto& pair : PhysicsScene::kCollidingPairs)
            if ((pair[0] == a && pair[1] == b) || (pair[0] == b && pair[1] == a))
                return true;
        return false;
    };
    // All 1024 ordered pairs are checked, (a, b) as well as (b, a), so a flag set in one direction
    // alone would show.
    for (NxU16 i = 0; i < 32; ++i)
        for (NxU16 j = 0; j < 32; ++j)
        {
            ASSERT_EQ(sdk.getGroupCollisionFlag(i, j), listed(i, j)) << i << " " << j;
            // A pair passes if either side is group 1, 4 or 6 and neither is group 3. So (4, 8)
            // passes, (5, 8) fails for want of a leading group, and (3, 4) fails because of the 3.
            const bool leads = i == 4 || i == 1 || i == 6 || j == 4 || j == 1 || j == 6;
            ASSERT_EQ(PhysicsActorPairFiltering::PairPasses(i, j), leads && i != 3 && j != 3) << i << " " << j;
        }
    EXPECT_EQ(sdk.getActorGroupPairFlags(5, 6), NxU32(NX_NOTIFY_ON_TOUCH));
    EXPECT_EQ(sdk.getActorGroupPairFlags(4, 8), 0x7FEu);
    EXPECT_EQ(sdk.getActorGroupPairFlags(1, 5), 0u);

    // The SDK's material 0 as the world sets it, and the scene's own default beside it.
    NxMaterial* fallback = sdk.getMaterialFromIndex(0);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->getRestitution(), 0.5f);
    EXPECT_EQ(fallback->getStaticFriction(), 0.5f);
    EXPECT_EQ(fallback->getDynamicFriction(), 0.5f);
    const NxMaterialIndex own = scene.GetMaterialIndex(u"DefaultTest");
    // Index 0 belongs to the SDK's fallback material and is also the answer for unknown names, so
    // the scene's own default must have another.
    EXPECT_NE(own, 0);
    ASSERT_NE(sdk.getMaterialFromIndex(own), nullptr);
    EXPECT_EQ(sdk.getMaterialFromIndex(own)->getRestitution(), 0.7f);
    EXPECT_EQ(scene.GetMaterialDescription(own)->staticFriction, 0.5f);

    NxReal step = 0;
    NxU32 iterations = 0;
    NxTimeStepMethod method = NX_TIMESTEP_VARIABLE;
    sdk.getTiming(step, iterations, method);
    EXPECT_EQ(step, 1.0f / 30.0f);
    // At most one internal step per simulate call; the stepping tests rest on this value.
    EXPECT_EQ(iterations, 1u);
    EXPECT_EQ(method, NX_TIMESTEP_FIXED);
    EXPECT_EQ(scene.GetFilterDepth(), 1u);
    EXPECT_FALSE(sdk.getFilterBool());
    // Filled with the other operator first, so the three ANDs counted below must have come from
    // the SDK.
    NxFilterOp ops[3] = {NX_FILTEROP_OR, NX_FILTEROP_OR, NX_FILTEROP_OR};
    sdk.getFilterOps(ops[0], ops[1], ops[2]);
    EXPECT_EQ(std::count(ops, ops + 3, NX_FILTEROP_AND), 3);

    NxSceneDesc desc;
    sdk.saveToDesc(desc);
    EXPECT_EQ(desc.gravity.z, -9.8f);
    EXPECT_EQ(desc.flags, 0x40u);
    EXPECT_EQ(desc.staticStructure, NxU32(NX_PRUNING_STATIC_AABB_TREE));
    EXPECT_EQ(desc.solverBatchSize, 32u);
    EXPECT_FALSE(scene.IsEnabled()) << "option 0";
    EXPECT_FALSE(scene.IsRestoredFromSave());
    EXPECT_TRUE(scene.IsFlagBClear());
}

TEST_F(PhysicsSceneTest, OneStepPerFrameWithPauseAndTheOneSecondClamp)
{
    PhysicsScene& scene = NewScene();
    NxScene& sdk = *scene.GetSdkScene();
    Frame(scene, 0.05);
    EXPECT_EQ(sdk.getSimulationCount(), 0u) << "a scene made with option 0 does not simulate";

    scene.SetEnabled(true);
    EXPECT_TRUE(scene.IsEnabled());
    // The call count is a running total over the cases, while the sub-steps belong to the latest
    // call alone. The cases therefore depend on their order.
    struct Case
    {
        const char* what;
        double frame;
        bool paused;
        NxU32 calls;
        NxU32 subSteps;
    };
    // 1/30 s internal steps, at most one per frame; what a long frame holds beyond is dropped.
    const Case cases[] = {
        {"50 ms", 0.05, false, 1, 1},      {"20 ms: 36.7 ms gathered", 0.02, false, 2, 1},
        {"paused", 0.05, true, 3, 0},      {"5 s is 1 s, one step", 5.0, false, 4, 1},
        {"10 ms after", 0.01, false, 5, 0}};
    // An internal step takes 33.3 ms. The 50 ms frame makes one and leaves 16.7; 20 more give
    // 36.7, enough for another. The 5 s frame counts as 1 s and still makes one step, and the 10
    // ms after it make none, so the long frame left no backlog to catch up on.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.paused)
            scene.Pause();
        else
            scene.Resume();
        Frame(scene, c.frame);
        // The count rises for the paused frame as well: pausing still calls the SDK, but with no
        // time to simulate.
        EXPECT_EQ(sdk.getSimulationCount(), c.calls);
        EXPECT_EQ(SubSteps(scene), c.subSteps);
        EXPECT_FALSE(scene.IsStepPending());
    }
    // The cases made 1, 1, 0, 1 and 0 internal steps, so 3 steps of 1/30 s in total, although more
    // than 5 s passed on the clock.
    EXPECT_FLOAT_EQ(sdk.getSimulatedTime(), 3.0f / 30.0f);

    // A second Simulate in the same frame steps nothing; so does one without BeginStep.
    world->Simulate(&scene);
    EXPECT_EQ(sdk.getSimulationCount(), 5u);
    // The clock moves on without a BeginStep, so the world has measured no new frame and Simulate
    // has nothing to spend.
    now += 50000;
    world->Simulate(&scene);
    EXPECT_EQ(sdk.getSimulationCount(), 5u);
    world->Simulate(nullptr);
}

TEST_F(PhysicsSceneTest, TurningSimulationOffMidStepLeavesBothLocksFree)
{
    // Option 1 makes a scene that simulates from the start, unlike option 0.
    PhysicsScene& scene = NewScene(1);
    scene.BeginStep(0.05f);
    ASSERT_TRUE(scene.IsStepPending());
    // As a contact callback would, on the stepping thread.
    scene.DisableSimulation();
    // Ending the step has to go by what BeginStep started and not by the switch as it stands now.
    // If it went by the switch, the results would stay unfetched and the locks would stay taken.
    scene.EndStep();
    EXPECT_FALSE(scene.IsStepPending());
    EXPECT_EQ(scene.GetSdkScene()->getSimulationCount(), 1u);
    EXPECT_FALSE(scene.GetSdkScene()->checkResults(NX_RIGID_BODY_FINISHED)) << "the results were fetched";

    // The locks are tried from another thread, because a lock that lets its holder in again would
    // look free from this one. Each is given back by the thread that took it.
    auto other = std::async(std::launch::async, [&] {
        const bool sceneFree = scene.GetLock().Lock(0);
        if (sceneFree)
            scene.GetLock().Unlock();
        const bool managerFree = manager.Lock(false);
        if (managerFree)
            manager.Unlock();
        return sceneFree && managerFree;
    });
    EXPECT_TRUE(other.get());

    // With simulation off a step only takes and gives back the scene lock.
    scene.Step(0.05f);
    EXPECT_EQ(scene.GetSdkScene()->getSimulationCount(), 1u);
}

TEST_F(PhysicsSceneTest, MaterialsByName)
{
    PhysicsScene& scene = NewScene();
    NxScene& sdk = *scene.GetSdkScene();
    const NxU32 before = sdk.getNbMaterials();
    MaterialDescription unnamed;
    // Index 0 is both the default material and the answer to a refusal, so a caller cannot tell
    // the two apart by the index.
    EXPECT_EQ(scene.AddMaterial(&unnamed), 0) << "BADNAME";
    EXPECT_EQ(scene.AddMaterial(nullptr), 0);
    MaterialDescription wrong;
    wrong.name = u"glass";
    wrong.restitution = 3.0f;
    EXPECT_EQ(scene.AddMaterial(&wrong), 0) << "refused by the SDK";
    // Neither the missing name, the null nor the refused values may leave a half-made material in
    // the SDK.
    EXPECT_EQ(sdk.getNbMaterials(), before);

    MaterialDescription stone;
    stone.name = u"stone";
    stone.staticFriction = 0.9f;
    const NxMaterialIndex index = scene.AddMaterial(&stone);
    ASSERT_NE(index, 0);
    EXPECT_EQ(scene.GetMaterialIndex(u"stone"), index);
    EXPECT_EQ(sdk.getMaterialFromIndex(index)->getStaticFriction(), 0.9f);
    // The scene hands back the very address it was given, so it keeps a pointer and no copy. The
    // description must stay alive as long as its material is registered.
    EXPECT_EQ(scene.GetMaterialDescription(index), &stone);
    EXPECT_EQ(scene.GetMaterialIndex(u"mud"), 0) << "unknown names give the default";
    // An unknown name looks up as index 0, so removal must not act on that answer, or it would
    // take the SDK's default material away.
    scene.RemoveMaterial(u"mud");
    EXPECT_NE(sdk.getMaterialFromIndex(0), nullptr);

    scene.RemoveMaterial(u"stone");
    EXPECT_EQ(sdk.getMaterialFromIndex(index), nullptr);
    EXPECT_EQ(scene.GetMaterialIndex(u"stone"), 0);

    // Allocated with new and not deleted here, unlike the local stone above, because the removal
    // below takes the description along with the material. A local object must not be handed to
    // that call.
    auto* sand = new MaterialDescription;
    sand->name = u"sand";
    const NxMaterialIndex sandIndex = scene.AddMaterial(sand);
    ASSERT_NE(sandIndex, 0);
    scene.RemoveMaterialAndDescription(u"sand");
    EXPECT_EQ(scene.GetMaterialDescription(sandIndex), nullptr);
    EXPECT_EQ(sdk.getMaterialFromIndex(sandIndex), nullptr);

    scene.ReleaseAllMaterials();
    EXPECT_EQ(sdk.getNbMaterials(), 1u) << "the SDK's own material 0 stays";
    // The scene's own default went with the rest, so its name now falls back to 0 like any unknown
    // name.
    EXPECT_EQ(scene.GetMaterialIndex(u"DefaultTest"), 0);
}

TEST_F(PhysicsSceneTest, FilterStacksCallTheSdkOnlyForChangedValues)
{
    PhysicsScene& scene = NewScene();
    NxScene& sdk = *scene.GetSdkScene();
    // Counts the journal lines that begin with setFilter, which covers the bool, the constants and
    // the operators. Tests compare differences, since making the scene has already written some.
    const auto changes = [] {
        const std::vector<std::string>& journal = PhysxTestAccess::Journal();
        return std::count_if(journal.begin(), journal.end(),
                             [](const std::string& line) { return line.rfind("setFilter", 0) == 0; });
    };
    const auto base = changes();
    const NxGroupsMask k0{0x20, 0, 0, 0};
    // The base state has the bool false and both constants zero, so two of the three values change
    // here.
    scene.PushFilterState(true, k0, NxGroupsMask());
    EXPECT_TRUE(sdk.getFilterBool());
    EXPECT_EQ(sdk.getFilterConstant0().bits0, 0x20u);
    EXPECT_EQ(changes(), base + 2) << "the bool and constant 0; constant 1 is unchanged";
    scene.PushFilterState(true, k0, NxGroupsMask());
    EXPECT_EQ(changes(), base + 2) << "the same again changes nothing";
    scene.PushFilterOps(NX_FILTEROP_OR, NX_FILTEROP_OR, NX_FILTEROP_AND);
    // Three operators go to the SDK in one call, so the count rises by one even though two of them
    // changed.
    EXPECT_EQ(changes(), base + 3);
    scene.PushFilterOps(NX_FILTEROP_OR, NX_FILTEROP_OR, NX_FILTEROP_AND);
    EXPECT_EQ(changes(), base + 3);
    // The base and two pushed states make 3; the pushed operators do not add to this depth.
    EXPECT_EQ(scene.GetFilterDepth(), 3u);

    // The top two states are equal, so taking one off leaves the SDK as it is. The next pop
    // returns to the base, and there the values do change.
    scene.PopFilterState();
    EXPECT_EQ(changes(), base + 3) << "the state below is the same";
    scene.PopFilterState();
    EXPECT_FALSE(sdk.getFilterBool());
    EXPECT_EQ(sdk.getFilterConstant0().bits0, 0u);
    scene.PopFilterOps();
    scene.PopFilterOps();
    NxFilterOp ops[3] = {};
    sdk.getFilterOps(ops[0], ops[1], ops[2]);
    EXPECT_EQ(ops[0], NX_FILTEROP_AND);
    // Popping past the base changes nothing and reads nothing out of bounds.
    scene.PopFilterState();
    scene.PopFilterState();
    scene.PopFilterOps();
    scene.PopFilterOps();
    // Even the base entry has been popped by now, yet the SDK keeps the base values, as the next
    // check shows.
    EXPECT_EQ(scene.GetFilterDepth(), 0u);
    EXPECT_FALSE(sdk.getFilterBool());
}

TEST_F(PhysicsSceneTest, WorldsOwnTheirScenesAndTimersAndDrawTheSteppedScenesLines)
{
    PhysicsScene& first = NewScene();
    PhysicsScene& second = NewScene();
    EXPECT_EQ(world->GetSceneCount(), 2u);
    EXPECT_EQ(manager.GetSceneCount(), 2u);

    // A scene of another world is not this world's to delete.
    PhysicsWorld other(manager.GetSDK(), manager, std::make_unique<YD::ITimer>(&VirtualMicroseconds, &now));
    // The second world shares the manager, so the manager counts its scenes too. It is a local
    // object and so goes at the end of the test, before the teardown stops the manager.
    IPhysicsScene* foreign = other.CreateScene(0);
    ASSERT_NE(foreign, nullptr);
    world->DestroyScene(foreign);
    world->DestroyScene(nullptr);
    // The foreign scene was left alone by the wrong world; deleting it there would leave its owner
    // with a dangling pointer.
    EXPECT_EQ(other.GetSceneCount(), 1u);
    EXPECT_EQ(world->GetSceneCount(), 2u);

    // Two worlds beginning the same frame see the same frame time.
    now += 40000;
    world->BeginStep();
    other.BeginStep();
    EXPECT_FLOAT_EQ(world->GetFrameTime(), 0.04f);
    EXPECT_FLOAT_EQ(other.GetFrameTime(), 0.04f);

    // The debug lines of the scene stepped, while debug rendering is on.
    NxDebugLine line;
    line.p1 = NxVec3{1, 0, 0};
    ASSERT_TRUE(PhysxTestAccess::SetInjectedLines(*first.GetSdkScene(), &line, 1));
    GraphicsStructures::DebugLineBatch& lines = GraphicsStructures::GetDebugLineBatch();
    // The batch is shared by the whole process, so it is emptied before the count and again at the
    // end.
    lines.Clear();
    // Simulate also draws the lines of the scene it steps, but only while debug rendering is on;
    // the injected line must not get through here.
    world->Simulate(&first);
    EXPECT_EQ(lines.GetLineCount(), 0u) << "debug rendering off";
    manager.SetDebugRenderCentre(Math::Vector4f(0, 0, 0, 1));
    ASSERT_TRUE(manager.EnableDebugRendering(-1.0f));
    // Drawing again without a step is enough to fetch the first scene's injected line. The second
    // scene has none, and drawing it replaces the batch instead of adding to it.
    world->DrawDebug(&first);
    EXPECT_EQ(lines.GetLineCount(), 1u);
    world->DrawDebug(&second);
    EXPECT_EQ(lines.GetLineCount(), 0u) << "cleared for the scene drawn";
    manager.DisableDebugRendering();
    lines.Clear();

    // The reference to the second scene is dead from here on.
    world->DestroyScene(&second);
    EXPECT_EQ(world->GetSceneCount(), 1u);
    EXPECT_EQ(manager.GetSceneCount(), 2u) << "first and the other world's";

    // A scene the SDK does not make gives null: the scene instance goes without physics.
    PhysxTestAccess::FailCreation("scene");
    EXPECT_EQ(world->CreateScene(0), nullptr);
    // A failed creation must not leave an entry in the world's list.
    EXPECT_EQ(world->GetSceneCount(), 1u);
}

// An SDK actor of spheres (radius 0.5, at the local offsets) in the scene, in one group.
NxActor* SceneBall(PhysicsScene& scene, const NxVec3& at, NxU16 group, bool dynamic, bool kinematic = false,
                   std::vector<NxVec3> offsets = {NxVec3{}})
{
    // Sized once up front and not grown afterwards: the actor description keeps pointers to these
    // elements, and a reallocation would leave them dangling.
    std::vector<NxSphereShapeDesc> spheres(offsets.size());
    NxBodyDesc body;
    if (kinematic)
        body.flags |= NX_BF_KINEMATIC;
    NxActorDesc desc;
    desc.globalPose.t = at;
    // A null body makes the actor static, in which case the kinematic choice has no effect. With a
    // body, the SDK works the mass out from the density and the spheres, which is why tests divide
    // by getMass instead of a fixed number.
    desc.body = dynamic ? &body : nullptr;
    desc.density = 1.0f;
    desc.group = group;
    for (size_t i = 0; i < offsets.size(); ++i)
    {
        spheres[i].radius = 0.5f;
        // Shapes and actor get the same group: the collision table goes by the shape's group, the
        // pair flags and the pair filter by the actor's.
        spheres[i].group = group;
        spheres[i].localPose.t = offsets[i];
        desc.shapes[desc.shapeCount++] = &spheres[i];
    }
    return scene.GetSdkScene()->createActor(desc);
}

TEST_F(PhysicsSceneTest, RadialImpulsesPushOnlyDynamicBodiesWithinTheRadiusOncePerShape)
{
    PhysicsScene& scene = NewScene(1);
    // One ball for each rule: inside the radius, right at the centre, kinematic, static, out of
    // reach, and one actor with two shapes. The impulse is 4 and the radius 3 throughout.
    NxActor* near = SceneBall(scene, NxVec3{2, 0, 0}, 1, true);
    NxActor* centred = SceneBall(scene, NxVec3{0, 0, 0}, 1, true);
    NxActor* kinematic = SceneBall(scene, NxVec3{1, 0, 0}, 1, true, true);
    NxActor* still = SceneBall(scene, NxVec3{0, 1, 0}, 5, false);
    NxActor* far = SceneBall(scene, NxVec3{10, 0, 0}, 1, true);
    NxActor* pair = SceneBall(scene, NxVec3{0, 2, 0}, 1, true, false, {NxVec3{-0.5f, 0, 0}, NxVec3{0.5f, 0, 0}});
    ASSERT_TRUE(near && centred && kinematic && still && far && pair);

    scene.ApplyRadialImpulse(Math::Vector3f(0, 0, 0), 4.0f, 0.0f);
    EXPECT_EQ(near->getLinearVelocity().x, 0.0f) << "radius 0 pushes nothing";
    world->ApplyRadialImpulse(7, Math::Vector3f(0, 0, 0), 4.0f, 3.0f);
    EXPECT_EQ(near->getLinearVelocity().x, 0.0f) << "no scene at index 7";

    world->ApplyRadialImpulse(0, Math::Vector3f(0, 0, 0), 4.0f, 3.0f);
    // An impulse changes the velocity by impulse over mass. The ball at distance 2 of 3 gets the
    // full 4, so the push does not weaken with distance.
    EXPECT_NEAR(near->getLinearVelocity().x, 4.0f / near->getMass(), 1e-4f);
    EXPECT_EQ(centred->getLinearVelocity().x, 0.0f) << "a shape at the centre has no direction";
    EXPECT_EQ(centred->getLinearVelocity().y, 0.0f);
    EXPECT_EQ(kinematic->getLinearVelocity().x, 0.0f);
    EXPECT_EQ(far->getLinearVelocity().x, 0.0f);
    // Two shapes, two pushes: sideways they cancel, away from the centre they add.
    const float away = 2.0f / std::sqrt(4.25f);
    EXPECT_NEAR(pair->getLinearVelocity().x, 0.0f, 1e-5f);
    EXPECT_NEAR(pair->getLinearVelocity().y, 2.0f * 4.0f * away / pair->getMass(), 1e-4f);

    world->ApplyImpulseToAll(0, Math::Vector3f(0, 0, 1), Math::Vector3f(10, 0, 0));
    // The far ball was out of the radial push's reach but gets this one, which knows no radius.
    // The kinematic body is still left out.
    EXPECT_NEAR(far->getLinearVelocity().z, 1.0f / far->getMass(), 1e-4f);
    EXPECT_EQ(kinematic->getLinearVelocity().z, 0.0f);
}

TEST_F(PhysicsSceneTest, ThePairFilterDropsEveryPairWithACreature)
{
    PhysicsScene& scene = NewScene(1);
    NxPlaneShapeDesc floor4;
    floor4.group = 4;
    NxPlaneShapeDesc floor5;
    floor5.group = 5;
    NxActorDesc ground;
    ground.group = 4;
    ground.shapes[ground.shapeCount++] = &floor4;
    ASSERT_NE(scene.GetSdkScene()->createActor(ground), nullptr);
    // The same description serves for the second floor: the group and the shape pointer are
    // replaced while the shape count stays at 1.
    ground.group = 5;
    ground.shapes[0] = &floor5;
    ASSERT_NE(scene.GetSdkScene()->createActor(ground), nullptr);
    NxActor* ball = SceneBall(scene, NxVec3{0, 0, 0.5f}, 1, true);
    NxActor* creature = SceneBall(scene, NxVec3{5, 0, 0.5f}, 3, true);
    // Sixty frames are about 2 s. Free fall covers some 19 units in that time, so an actor that
    // nothing holds is far below the floors by then.
    for (int i = 0; i < 60; ++i)
        Frame(scene, 1.0 / 30.0);
    // (1, 5) collides; (3, 4) does by the group table, but the pair filter lets no creature pass.
    EXPECT_NEAR(ball->getGlobalPosition().z, 0.5f, 0.05f);
    // The ball rests with its centre one radius, 0.5, above the floor. The creature falls through
    // both floors.
    EXPECT_LT(creature->getGlobalPosition().z, -1.0f);
}

TEST_F(PhysicsSceneTest, ChangesApplyAtOnceOrAtTheNextStepAndOnlyToDynamicActors)
{
    PhysicsScene& scene = NewScene(1);
    NxActor* ball = SceneBall(scene, NxVec3{0, 0, 10}, 2, true);
    NxActor* still = SceneBall(scene, NxVec3{5, 0, 0}, 5, false);
    ASSERT_TRUE(ball && still);
    // Without gravity a position changes only through the queued calls, which allows exact
    // comparisons.
    scene.GetSdkScene()->setGravity(NxVec3{0, 0, 0});

    scene.QueueActorVector(ball, NxVec3{1, 0, 0});
    EXPECT_EQ(ball->getGlobalPosition().x, 1.0f) << "no step pending: at once";
    scene.QueueActorVector(still, NxVec3{1, 0, 0});
    EXPECT_EQ(still->getGlobalPosition().x, 5.0f) << "a static actor stays";
    scene.QueueActorVector(nullptr, NxVec3{1, 0, 0});

    // Queued while a step is pending, as a contact callback would: applied as the next step begins.
    scene.BeginStep(1.0f / 30.0f);
    // The order is visible in the result: moving first takes x from 1 to 2 and the pose then sets
    // 3. The other way round would end at 4.
    scene.QueueActorVector(ball, NxVec3{1, 0, 0});
    NxMat34 pose;
    pose.t = NxVec3{3, 3, 3};
    scene.QueueActorPose(ball, pose, 0);
    EXPECT_EQ(scene.GetPendingChangeCount(), 2u);
    EXPECT_EQ(ball->getGlobalPosition().x, 1.0f);
    scene.EndStep();
    // Ending the step does not apply the queue; the changes wait for the next BeginStep.
    EXPECT_EQ(ball->getGlobalPosition().x, 1.0f);
    // A step of no time applies the queue without letting the simulation move the ball as well.
    scene.BeginStep(0.0f);
    EXPECT_EQ(scene.GetPendingChangeCount(), 0u);
    scene.EndStep();
    EXPECT_EQ(ball->getGlobalPosition().x, 3.0f) << "in queue order: the move, then the pose";

    // The identity turns nothing; a quarter turn about z turns x onto y.
    scene.QueueActorOrientation(ball, NxQuat{});
    NxQuat q = ball->getGlobalOrientationQuat();
    EXPECT_NEAR(q.w, 1.0f, 1e-6f);
    // A quarter turn about z has sin 45° as its z part and cos 45° as its w part, both sqrt(0.5).
    scene.QueueActorOrientation(ball, NxQuat{0, 0, std::sqrt(0.5f), std::sqrt(0.5f)});
    q = ball->getGlobalOrientationQuat();
    EXPECT_NEAR(q.z, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-5f);
    const NxMat34 turned = ball->getGlobalPose();
    // The first column of the matrix is where the x axis ends up; its y entry of 1 means that x
    // now points along y.
    EXPECT_NEAR(turned.M[1][0], 1.0f, 1e-5f);
}

TEST(PhysicsChangePools, RecordsComeFromBlocksThatNeverMove)
{
    auto& pool = PhysicsChangePool<ActorVectorChange>::Get();
    // The pool is shared by the process and may have grown in earlier tests, so everything is
    // measured against the capacity found here.
    const size_t start = pool.GetCapacity();
    ASSERT_GE(start, PhysicsChangePool<ActorVectorChange>::kFirstBlock);
    std::vector<ActorVectorChange*> taken;
    // Takes as many records as the pool holds, which empties it; the next Take has to make a new
    // block.
    for (size_t i = 0; i < start; ++i)
        taken.push_back(pool.Take());
    // A mark in an old record. If growing moved the records, this pointer would dangle and the
    // value would be lost.
    taken[0]->offset = NxVec3{7, 0, 0};
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    taken.push_back(pool.Take());
    EXPECT_EQ(pool.GetCapacity(), 2 * start) << "one more block, as large as the pool was";
    EXPECT_EQ(taken[0]->offset.x, 7.0f) << "a record handed out before the growth is where it was";
    for (ActorVectorChange* change : taken)
        change->Release();
    EXPECT_EQ(pool.GetFreeCount(), 2 * start);
    // A record comes back cleared.
    ActorVectorChange* again = pool.Take();
    EXPECT_EQ(again->offset.x, 0.0f);
    EXPECT_EQ(again->target, nullptr);
    again->Release();
    EXPECT_TRUE(again->IsActorChange() && again->IsVectorChange() && !again->IsPoseChange());
    ClothValueChange cloth;
    EXPECT_TRUE(cloth.IsClothChange() && cloth.IsClothValueChange() && !cloth.IsActorChange());
    // A cloth change has no actor to name, so it answers null; code that goes by the target actor
    // must allow for that.
    EXPECT_EQ(cloth.GetTargetActor(), nullptr);
}

TEST_F(PhysicsSceneTest, TwoScenesStepOnTwoThreadsAlike)
{
    PhysicsScene& first = NewScene(1);
    PhysicsScene& second = NewScene(1);
    // Both scenes get the same ball at the same height, so any difference at the end would come
    // from the threads getting in each other's way.
    NxActor* balls[2] = {SceneBall(first, NxVec3{0, 0, 10}, 1, true), SceneBall(second, NxVec3{0, 0, 10}, 1, true)};
    ASSERT_TRUE(balls[0] && balls[1]);
    // The move is queued after the step on the same thread, when no step is pending, so it applies
    // at once. Sixty moves of 0.01 add up to the 0.6 checked below.
    auto run = [](PhysicsScene* scene, NxActor* ball) {
        for (int i = 0; i < 60; ++i)
        {
            scene->Step(1.0f / 30.0f);
            scene->QueueActorVector(ball, NxVec3{0.01f, 0, 0});
        }
    };
    // The launch policy forces a thread of its own for each run; the default could run both one
    // after the other.
    auto one = std::async(std::launch::async, run, &first, balls[0]);
    auto two = std::async(std::launch::async, run, &second, balls[1]);
    one.get();
    two.get();
    EXPECT_EQ(first.GetSdkScene()->getSimulationCount(), 60u);
    EXPECT_EQ(second.GetSdkScene()->getSimulationCount(), 60u);
    // Compared exactly, without a tolerance: the same inputs in the same order must give the same
    // bits.
    EXPECT_EQ(balls[0]->getGlobalPosition().z, balls[1]->getGlobalPosition().z);
    EXPECT_NEAR(balls[0]->getGlobalPosition().x, 0.6f, 1e-4f);
    EXPECT_LT(balls[0]->getGlobalPosition().z, 0.0f);
}

TEST_F(PhysicsSceneTest, TheManagerMakesWorldsOnlyWhileItsSdkRuns)
{
    std::unique_ptr<PhysicsWorld> made = manager.MakeWorld();
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->CreateScene(0), nullptr);
    // Dropping the world without destroying its scene first is intended; the manager's count shows
    // whether the scene went too.
    made.reset();
    EXPECT_EQ(manager.GetSceneCount(), 0u) << "the world deletes its scenes";
    // Never initialized, so it has no SDK to build a world on, and both ways of asking give null.
    PhysicsManager stopped;
    EXPECT_EQ(stopped.MakeWorld(), nullptr);
    EXPECT_EQ(stopped.CreateWorld(), nullptr);
    // The call returns a bare pointer that the caller owns. The holder is local, so this world
    // goes before the teardown shuts the manager down.
    std::unique_ptr<IPhysicsWorld> created(manager.CreateWorld());
    ASSERT_NE(created, nullptr) << "the program's scene instances get their worlds here";
    EXPECT_NE(created->CreateScene(0), nullptr);
}
}

namespace PhysicsSceneReportsLocal
{
using namespace Physics;
using PhysicsSceneTestLocal::PhysicsSceneTest;
using PhysicsSceneTestLocal::SceneBall;

// A physics actor over one SDK actor of the scene, counting what the scene asks of it; its
// deletion releases the SDK actor unless told to leave it.
struct CountingLink final : ISimulatableNode
{
    IPhysicsActor* GetSimulationActor() const override { return nullptr; }
    // The scene calls this after a step that moved something, so the count tells how many such
    // steps it saw.
    bool OnSimulatedPoseChanged() override
    {
        ++afterSteps;
        return true;
    }
    int afterSteps = 0;
};

// Made with new and left to the scene, which deletes it through the release queue or when the
// scene itself goes. The counter for deletions lies outside, because the object cannot be asked
// afterwards.
struct CountingActor final : IPhysicsActor
{
    CountingActor(PhysicsScene& owner, NxActor* actor, bool particle, int* deleted)
        : scene(owner), sdkActor(actor), particle(particle), deletions(deleted)
    {
        // Hangs the wrapper on the SDK actor's record. The tests pass no other link to the scene,
        // so this is how contacts and scene deletion find the wrapper.
        SetActorPhysicsActor(sdkActor, this);
    }
    ~CountingActor() override
    {
        if (deletions)
            ++*deletions;
        // The record is reached through the SDK actor, so it is released first. When told to leave
        // the actor alone, the destructor touches neither.
        if (sdkActor && releasesOnDelete)
        {
            ReleaseActorUserData(sdkActor);
            scene.GetSdkScene()->releaseActor(*sdkActor);
        }
    }
    bool IsParticle() const override { return particle; }
    NxActor* GetSdkActor(uint32_t index) const override { return index == 0 ? sdkActor : nullptr; }
    ISimulatableNode* GetUserPointer() const override { return link; }
    void ReleaseUserPointer() override { ++linkReleases; }
    void DetachFromOwner() override { ++detaches; }

    PhysicsScene& scene;
    NxActor* sdkActor;
    bool particle;
    int* deletions;
    bool releasesOnDelete = true;
    ISimulatableNode* link = nullptr;
    int linkReleases = 0;
    int detaches = 0;
};

// Keeps the events in the order they arrive, with side a as the trigger and side b as the shape
// that met it.
struct RecordingHandler final : IPhysicsTriggerReport
{
    struct Event
    {
        ObjectId trigger;
        uint32_t triggerFlags;
        ObjectId other;
        uint32_t otherFlags;
        uint32_t status;
        int32_t triggerKind;
        CGameObject* triggerObject;
    };
    void OnTrigger(const TriggerShape& a, uint32_t flagsA, const TriggerShape& b, uint32_t flagsB,
                   uint32_t status) override
    {
        events.push_back({a.ownerId, flagsA, b.ownerId, flagsB, status, a.ownerKind, a.object});
        // Calls back into the physics from inside the report, so the tests also cover a handler
        // that does this. The trigger's actor may be null.
        if (a.actor)
            a.actor->WakeUp();
    }
    std::vector<Event> events;
};

// A static floor box of group 5 with its top at z 0.
NxActor* SceneFloor(PhysicsScene& scene)
{
    NxBoxShapeDesc box;
    box.dimensions = NxVec3{20, 20, 1};
    box.group = 5;
    NxActorDesc desc;
    // The box has half height 1, so a centre at -1 puts its top at exactly 0.
    desc.globalPose.t = NxVec3{0, 0, -1};
    desc.group = 5;
    desc.shapes[desc.shapeCount++] = &box;
    return scene.GetSdkScene()->createActor(desc);
}

TEST_F(PhysicsSceneTest, TheStepsContactsReachTheContactListUntilTheNextStepBegins)
{
    PhysicsScene& scene = NewScene(1);
    NxActor* floor = SceneFloor(scene);
    // Radius 0.5 at height 0.6 leaves a gap of 0.1, so the first contact comes only after some
    // frames of falling. Groups 6 and 5 are the pair whose touches are reported.
    NxActor* ball = SceneBall(scene, NxVec3{0, 0, 0.6f}, 6, true);
    ASSERT_TRUE(floor && ball);
    int deleted = 0;
    auto* particle = new CountingActor(scene, ball, true, &deleted);

    std::vector<ContactRecord> contacts;
    for (int i = 0; i < 30 && contacts.empty(); ++i)
    {
        Frame(scene, 1.0 / 30.0);
        // Asked for no particular actor, the scene replaces the vector with all contacts of the
        // last step, so it need not be cleared between frames.
        scene.GetContacts(nullptr, contacts);
    }
    ASSERT_FALSE(contacts.empty()) << "(6, 5) reports touching contacts";
    for (const ContactRecord& record : contacts)
    {
        EXPECT_TRUE(record.actors[0] == particle || record.actors[1] == particle);
        // One side is the particle and the other must be null, not a stale or made-up pointer.
        EXPECT_TRUE(record.actors[0] == nullptr || record.actors[1] == nullptr) << "the floor has no physics actor";
        EXPECT_NEAR(record.point.z, 0.0f, 0.1f);
        // The sign depends on which of the two the SDK names first, so only the size is compared.
        EXPECT_NEAR(std::fabs(record.normal.z), 1.0f, 1e-3f);
    }

    // A contact injected beside the step's, with a second party that belongs to nobody.
    ASSERT_TRUE(PhysxTestAccess::InjectContact(*scene.GetSdkScene(), *ball, *floor, NxVec3{7, 0, 0}, NxVec3{0, 0, 1},
                                               NX_NOTIFY_ON_TOUCH));
    Frame(scene, 1.0 / 30.0);
    scene.GetContacts(nullptr, contacts);
    ASSERT_GE(contacts.size(), 2u);
    EXPECT_EQ(contacts.back().point.x, 7.0f) << "in recorded order, the injected one last";
    EXPECT_EQ(contacts.back().actors[0], particle);
    EXPECT_EQ(contacts.back().actors[1], nullptr);

    // Starts with a blank record, which shows that asking for one actor appends where asking for
    // all replaces. The blank stays at index 0 and the newest contact lands at index 1.
    std::vector<ContactRecord> mine{ContactRecord{}};
    scene.GetContacts(particle, mine);
    ASSERT_EQ(mine.size(), contacts.size() + 1) << "appended";
    EXPECT_EQ(mine[1].point.x, 7.0f) << "newest first";
    std::vector<ParticleContactReport> particles;
    scene.FetchParticleContacts(particles);
    EXPECT_EQ(particles.size(), contacts.size());
    // An address that is no actor at all: the scene may compare the pointer but must not follow
    // it.
    int stranger = 0;
    mine.clear();
    scene.GetContacts(reinterpret_cast<IPhysicsActor*>(&stranger), mine);
    EXPECT_TRUE(mine.empty());

    // Option 0's kind of step (simulation off) still empties the list.
    scene.DisableSimulation();
    // The release waits for the next step even with simulation off, and that step carries it out,
    // as the deletion count shows.
    scene.QueueActorRelease(particle);
    scene.Step(1.0f / 30.0f);
    EXPECT_EQ(deleted, 1);
    scene.GetContacts(nullptr, contacts);
    EXPECT_TRUE(contacts.empty());
}

TEST_F(PhysicsSceneTest, TriggerEventsReachTheHandlerWithTheShapesMaskWords)
{
    PhysicsScene& scene = NewScene(1);
    // A static trigger volume (shape group 3) and a controller-group ball falling through it.
    NxBoxShapeDesc volume;
    // Half extent 1 around the origin, so the volume reaches from z -1 to 1. The ball of radius
    // 0.25 starts at z 2 and has to pass all the way through.
    volume.dimensions = NxVec3{1, 1, 1};
    volume.group = 3;
    volume.shapeFlags |= NX_TRIGGER_ENABLE;
    volume.groupsMask.bits0 = IPhysicsTriggerReport::PlaceableTriggerFlag;
    NxActorDesc trigger;
    trigger.group = 0;
    trigger.shapes[trigger.shapeCount++] = &volume;
    NxActor* triggerActor = scene.GetSdkScene()->createActor(trigger);
    ASSERT_NE(triggerActor, nullptr);
    SetActorObjectId(triggerActor, 41);
    SetActorStoredValue(triggerActor, 41);
    NxSphereShapeDesc sphere;
    sphere.radius = 0.25f;
    sphere.group = 4;
    sphere.groupsMask.bits0 = IPhysicsTriggerReport::GameObjectFlag;
    NxBodyDesc body;
    NxActorDesc falling;
    falling.globalPose.t = NxVec3{0, 0, 2};
    falling.body = &body;
    falling.density = 1;
    falling.group = 4;
    falling.shapes[falling.shapeCount++] = &sphere;
    NxActor* ball = scene.GetSdkScene()->createActor(falling);
    ASSERT_NE(ball, nullptr);

    // Without a handler nothing is built or called.
    for (int i = 0; i < 3; ++i)
        Frame(scene, 1.0 / 30.0);
    RecordingHandler handler;
    scene.SetTriggerReport(&handler);
    // Three seconds are ample to fall through, so the list holds one whole passage: enter, some
    // stays, leave.
    for (int i = 0; i < 90; ++i)
        Frame(scene, 1.0 / 30.0);
    ASSERT_GE(handler.events.size(), 3u);
    EXPECT_EQ(handler.events.front().status, uint32_t(NX_TRIGGER_ON_ENTER));
    EXPECT_EQ(handler.events.back().status, 4u) << "leave";
    EXPECT_LT(ball->getGlobalPosition().z, -1.5f) << "a trigger volume pushes nothing";
    // Skips the first and the last event, which were checked above.
    for (size_t i = 1; i + 1 < handler.events.size(); ++i)
        EXPECT_EQ(handler.events[i].status, 2u) << "stay";
    const RecordingHandler::Event& entered = handler.events.front();
    EXPECT_EQ(entered.trigger, 41);
    EXPECT_EQ(entered.triggerFlags, IPhysicsTriggerReport::PlaceableTriggerFlag);
    EXPECT_EQ(entered.other, InvalidObjectId) << "a controller's actor carries no record";
    EXPECT_EQ(entered.otherFlags, IPhysicsTriggerReport::GameObjectFlag);

    // The SDK's bits (1 enter, 2 leave, 4 stay) reach the handler in the game's order: 1 enter,
    // 2 stay, 4 leave.
    handler.events.clear();
    // Two flags at once come as a single event. The SDK's enter and stay, 1 and 4, become 1 and 2
    // for the game, so the status is 3.
    ASSERT_TRUE(PhysxTestAccess::InjectTrigger(*scene.GetSdkScene(), *triggerActor->getShapes()[0],
                                               *ball->getShapes()[0], NX_TRIGGER_ON_ENTER | NX_TRIGGER_ON_STAY));
    Frame(scene, 1.0 / 30.0);
    ASSERT_EQ(handler.events.size(), 1u);
    EXPECT_EQ(handler.events[0].status, 3u);
    // Bits 2 and 4 change places and bit 1 stays. So 2 gives 4 and 4 gives 2, while 6 and 7 have
    // both bits set and look unchanged.
    const std::pair<NxTriggerFlag, uint32_t> mapped[] = {{0, 0}, {1, 1}, {2, 4}, {4, 2}, {6, 6}, {7, 7}};
    for (const auto& [sdk, game] : mapped)
        EXPECT_EQ(PhysicsTriggerReport::GameTriggerStatus(sdk), game) << sdk;
    // The handler is a local object, so the scene must let go of its pointer before the test ends.
    scene.SetTriggerReport(nullptr);
}

// A creature's capsule is the trigger: a placeable's box it stands in is reported with the
// creature's game object as the trigger's owner, until the capsule's report bits are cleared.
TEST_F(PhysicsSceneTest, AControllersCapsuleWithReportBitsReportsTheBoxItStandsInWithItsGameObject)
{
    PhysicsScene& scene = NewScene(1);
    // Without gravity nothing moves, so the capsule stays in the box and the events after the
    // first can only be stays.
    scene.GetSdkScene()->setGravity(NxVec3{0, 0, 0});
    NxBoxShapeDesc box;
    box.dimensions = NxVec3{1, 1, 1.5f};
    box.group = 8;
    box.groupsMask.bits0 = IPhysicsTriggerReport::PlaceableTriggerFlag;
    NxActorDesc placeable;
    // Half height 1.5 around 1.5 makes the box reach from z 0 to 3, so the capsule placed at z 1
    // starts inside it.
    placeable.globalPose.t = NxVec3{0, 0, 1.5f};
    placeable.group = 8;
    placeable.shapes[placeable.shapeCount++] = &box;
    NxActor* boxActor = scene.GetSdkScene()->createActor(placeable);
    ASSERT_NE(boxActor, nullptr);
    SetActorObjectId(boxActor, 41);
    SetActorStoredValue(boxActor, 41);

    SCtrlCapsuleDesc desc;
    desc.position = {0, 0, 1};
    desc.upAxis = 2;
    desc.radius = 0.3f;
    desc.height = 1.0f;
    desc.skinWidth = 0.1f;
    desc.stepOffset = 0.3f;
    desc.slopeLimit = 0.7f;
    std::unique_ptr<IPhysicsController> capsule = scene.CreateCapsuleController(desc);
    ASSERT_NE(capsule, nullptr);
    // Only the address matters: it stands for a game object that the events must hand back
    // unchanged, and nothing may read through it.
    int creature = 0;
    auto* const owner = reinterpret_cast<CGameObject*>(&creature);
    // 7 asks for all three reports, the SDK's bits for enter, leave and stay together.
    capsule->SetTriggerReportFlags(7);
    capsule->SetUserData(owner);
    capsule->SetActorGroup(4);
    capsule->SetShapeGroup(4);
    capsule->SetGroupsMask(IPhysicsTriggerReport::GameObjectFlag);

    RecordingHandler handler;
    scene.SetTriggerReport(&handler);
    for (int i = 0; i < 3; ++i)
        Frame(scene, 1.0 / 30.0);
    ASSERT_FALSE(handler.events.empty());
    const RecordingHandler::Event& entered = handler.events.front();
    EXPECT_EQ(entered.status, IPhysicsTriggerReport::ContactBegins);
    EXPECT_EQ(entered.triggerKind, TriggerShape::GameObjectOwner);
    EXPECT_EQ(entered.triggerObject, owner);
    EXPECT_EQ(entered.triggerFlags, IPhysicsTriggerReport::GameObjectFlag);
    // The roles are the reverse of the falling ball's case: the creature's capsule is the trigger
    // and the box is the other party, known by its object id.
    EXPECT_EQ(entered.other, 41);
    EXPECT_EQ(entered.otherFlags, IPhysicsTriggerReport::PlaceableTriggerFlag);
    for (size_t i = 1; i < handler.events.size(); ++i)
        EXPECT_EQ(handler.events[i].status, IPhysicsTriggerReport::ContactStays);

    // The capsule still stands in the box, so silence from here on is due to the cleared bits and
    // not to a leave.
    capsule->SetTriggerReportFlags(0);
    handler.events.clear();
    for (int i = 0; i < 3; ++i)
        Frame(scene, 1.0 / 30.0);
    EXPECT_TRUE(handler.events.empty()) << "a capsule without report bits is no trigger";
    scene.SetTriggerReport(nullptr);
    // The controller goes while its scene still lives, and one more frame shows the scene stepping
    // without it.
    capsule.reset();
    Frame(scene, 1.0 / 30.0);
}

TEST_F(PhysicsSceneTest, ReleasesWaitForTheNextStepAndMovingStepsCallTheRegisteredLinks)
{
    PhysicsScene& scene = NewScene(1);
    scene.GetSdkScene()->setGravity(NxVec3{0, 0, 0});
    ASSERT_NE(scene.GetControllerManager(), nullptr);
    NxActor* ball = SceneBall(scene, NxVec3{0, 0, 5}, 2, true);
    ASSERT_NE(ball, nullptr);
    int deleted = 0;
    auto* actor = new CountingActor(scene, ball, false, &deleted);
    CountingLink link;
    actor->link = &link;
    // Registering again or passing null must not add an entry; otherwise the link would be called
    // twice per step and the counts below would double.
    scene.RegisterPostStepActor(actor);
    scene.RegisterPostStepActor(actor);
    scene.RegisterPostStepActor(nullptr);
    EXPECT_EQ(scene.GetPostStepActorCount(), 1u);

    // One internal step of 33.3 ms, with 6.7 ms carried over.
    Frame(scene, 0.04);
    EXPECT_EQ(link.afterSteps, 1);
    EXPECT_EQ(scene.GetControllerManager()->getUpdateCount(), 1u);
    scene.Pause();
    Frame(scene, 1.0 / 30.0);
    EXPECT_EQ(link.afterSteps, 1) << "a step of dt 0 moved nothing";
    scene.Resume();
    // The carried 6.7 ms and these 20 make 26.7, short of a step, so the links are not called. The
    // next 20 bring it to 46.7, and a step is made.
    Frame(scene, 0.02);
    EXPECT_EQ(link.afterSteps, 1) << "less than a step: no sub-step yet";
    Frame(scene, 0.02);
    EXPECT_EQ(link.afterSteps, 2);

    // Released mid-step, with a change still queued for its SDK actor: the link and owner are let
    // go at once, the actor and its change at the next step.
    const NxU32 actors = scene.GetSdkScene()->getNbActors();
    scene.BeginStep(1.0f / 30.0f);
    scene.QueueActorVector(ball, NxVec3{1, 0, 0});
    scene.QueueActorRelease(actor);
    // The second call lets go of the link and the owner again, hence the counts of 2, but must not
    // queue the actor twice, as that would delete it twice. The queue length of 1 below checks
    // this.
    scene.QueueActorRelease(actor);
    scene.QueueActorRelease(nullptr);
    EXPECT_EQ(actor->linkReleases, 2);
    EXPECT_EQ(actor->detaches, 2);
    // Taken off the list at once and not at the next step, because the running step would
    // otherwise still call a link whose owner has let go.
    EXPECT_FALSE(scene.IsPostStepActor(actor));
    scene.EndStep();
    EXPECT_EQ(link.afterSteps, 2) << "a released actor's link hears no more";
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(scene.GetReleaseQueueLength(), 1u);
    // The release happens as the next step begins. The queued move names the same SDK actor and
    // has to be dropped, or it would be applied to an actor that no longer exists.
    scene.BeginStep(0.0f);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(scene.GetPendingChangeCount(), 0u) << "the change to the released actor was dropped";
    scene.EndStep();
    EXPECT_EQ(scene.GetSdkScene()->getNbActors(), actors - 1);
    EXPECT_EQ(scene.GetReleaseQueueLength(), 0u);

    // A controller handed over is given back to its scene at the next step.
    struct Controller final : IPhysicsController
    {
        // The count is kept outside the controller, as the scene owns the object once it is handed
        // over.
        explicit Controller(int* count) : releases(count) {}
        int32_t GetKind() const override { return CapsuleKind; }
        bool Move(const Math::Vector3f&) override { return true; }
        Math::Vector3f GetPosition() const override { return {}; }
        bool CollidedBelow() const override { return false; }
        float GetRadius() const override { return 0; }
        void SetRadius(float) override {}
        float GetHeight() const override { return 0; }
        void SetHeight(float) override {}
        void SetTriggerReportFlags(uint32_t) override {}
        void SetUserData(void*) override {}
        void SetActorGroup(uint16_t) override {}
        void SetShapeGroup(uint16_t) override {}
        void SetGroupsMask(uint32_t) override {}
        int32_t Release() override { return ++*releases; }
        int* releases;
    };
    int releases = 0;
    scene.QueueControllerRelease(std::make_unique<Controller>(&releases));
    // Handing it over does not release it yet; a step may still be using it.
    EXPECT_EQ(releases, 0);
    Frame(scene, 1.0 / 30.0);
    EXPECT_EQ(releases, 1);
}

TEST_F(PhysicsSceneTest, ADeletedSceneTakesItsActorsWithOrWithoutTheirWrappers)
{
    PhysicsScene& scene = NewScene(1);
    int deleted = 0;
    // Nobody keeps this pointer: the scene has to find the wrapper through the SDK actor's record.
    new CountingActor(scene, SceneBall(scene, NxVec3{0, 0, 0}, 2, true), false, &deleted);
    auto* stubborn = new CountingActor(scene, SceneBall(scene, NxVec3{3, 0, 0}, 2, true), false, &deleted);
    // Its destructor leaves the SDK actor behind, so the scene has to release that one itself.
    stubborn->releasesOnDelete = false;
    // A ball without any wrapper; the teardown's leak count would show it if the scene forgot it.
    ASSERT_NE(SceneBall(scene, NxVec3{6, 0, 0}, 2, true), nullptr);
    auto* queued = new CountingActor(scene, SceneBall(scene, NxVec3{9, 0, 0}, 2, true), false, &deleted);
    // This wrapper can be reached both from the queue and from its SDK actor; a count of 4 below
    // would mean that it was deleted twice.
    scene.QueueActorRelease(queued);
    world->DestroyScene(&scene);
    EXPECT_EQ(deleted, 3) << "every wrapper once, the queued one by its queue";
    const auto& journal = PhysxTestAccess::Journal();
    // One scene was made in this test, so one controller manager was created, and it has to be
    // released exactly once with the scene.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "NxCreateControllerManager"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "NxReleaseControllerManager"), 1);
}
}
