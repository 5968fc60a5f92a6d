// A physics scene's frame: BeginStep and Simulate of the world over 500 dynamic boxes falling
// onto 2,000 static ones with 100 deferred changes queued each frame and 50 boxes registered for
// the after-step calls, beside the SDK layer's own simulate and fetchResults on an identical
// scene with the same changes made on the actors directly and the same 50 links called after
// it, in the same run. Both run 300 frames from the
// same start, so that both see the boxes fall and settle alike. The deferred changes must allocate
// nothing after the first frame: a pool or queue that grows reports an error.
#include "bench/FigureReporter.h"
#include "base/time/ITimer.h"
#include "graphics/scene/ObjectViews.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsScene.h"
#include "physics/PhysicsVariableSet.h"
#include "physics/PhysicsWorld.h"
#include "world/PhysicsActor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int kDynamicBoxes = 500;
constexpr int kStaticBoxes = 2000;
constexpr int kChanges = 100;
constexpr int kFrames = 300;
constexpr int kLinks = 50;

// The node a registered box follows: it reads the simulated pose back, as a model's node does.
struct StepBenchLink final : Physics::ISimulatableNode
{
    Physics::IPhysicsActor* GetSimulationActor() const override { return nullptr; }
    bool OnSimulatedPoseChanged() override
    {
        height += box->getGlobalPosition().z;
        return true;
    }
    NxActor* box = nullptr;
    float height = 0.0f;
};

struct StepBenchActor final : Physics::IPhysicsActor
{
    Physics::ISimulatableNode* GetUserPointer() const override { return link; }
    StepBenchLink* link = nullptr;
};

int64_t StepBenchClock(void* context)
{
    return *static_cast<int64_t*>(context);
}

// The boxes: statics on a 50 x 40 floor grid, dynamics in a 25 x 20 layer above them.
std::vector<NxActor*> StepBenchFill(NxScene& scene)
{
    NxBoxShapeDesc box;
    box.dimensions = NxVec3{0.5f, 0.5f, 0.5f};
    box.group = 5;
    NxActorDesc still;
    still.shapes[still.shapeCount++] = &box;
    for (int i = 0; i < kStaticBoxes; ++i)
    {
        still.globalPose.t = NxVec3{float(i % 50) * 1.2f, float(i / 50) * 1.2f, 0.0f};
        scene.createActor(still);
    }
    NxBoxShapeDesc crate;
    crate.dimensions = NxVec3{0.4f, 0.4f, 0.4f};
    crate.group = 1;
    NxBodyDesc body;
    NxActorDesc falling;
    falling.body = &body;
    falling.density = 1.0f;
    falling.group = 1;
    falling.shapes[falling.shapeCount++] = &crate;
    std::vector<NxActor*> dynamics;
    for (int i = 0; i < kDynamicBoxes; ++i)
    {
        falling.globalPose.t = NxVec3{float(i % 25) * 2.4f, float(i / 25) * 2.4f, 3.0f};
        dynamics.push_back(scene.createActor(falling));
    }
    return dynamics;
}

// A world on the virtual clock `now` with one simulating scene of the boxes; no world when the
// SDK does not start.
struct StepBenchSetup
{
    std::unique_ptr<Physics::PhysicsWorld> world;
    Physics::PhysicsScene* scene = nullptr;
    std::vector<NxActor*> boxes;
    std::vector<StepBenchLink> links = std::vector<StepBenchLink>(kLinks);
    std::vector<StepBenchActor> actors = std::vector<StepBenchActor>(kLinks);
};

StepBenchSetup StepBenchStart(benchmark::State& state, int64_t& now)
{
    StepBenchSetup setup;
    Physics::PhysicsManager& manager = Physics::GetPhysicsManager();
    if (!manager.Initialize(0, 0))
    {
        state.SkipWithError("the physics SDK did not start");
        return setup;
    }
    setup.world = manager.MakeWorld(std::make_unique<YD::ITimer>(&StepBenchClock, &now));
    setup.scene = static_cast<Physics::PhysicsScene*>(setup.world->CreateScene(1));
    setup.boxes = StepBenchFill(*setup.scene->GetSdkScene());
    for (int i = 0; i < kLinks; ++i)
    {
        setup.links[i].box = setup.boxes[i];
        setup.actors[i].link = &setup.links[i];
    }
    return setup;
}

void BM_SceneFrames(benchmark::State& state)
{
    int64_t now = 0;
    StepBenchSetup setup = StepBenchStart(state, now);
    if (!setup.world)
        return;
    Physics::PhysicsWorld* world = setup.world.get();
    Physics::PhysicsScene* scene = setup.scene;
    const std::vector<NxActor*>& boxes = setup.boxes;
    for (StepBenchActor& actor : setup.actors)
        scene->RegisterPostStepActor(&actor);
    auto& pool = Physics::PhysicsChangePool<Physics::ActorVectorChange>::Get();
    size_t capacity = 0;
    int frame = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kChanges; ++i)
            scene->QueueActorVector(boxes[(frame * kChanges + i) % kDynamicBoxes], NxVec3{0.0f, 0.0f, 0.0f});
        now += 33334;
        world->BeginStep();
        world->Simulate(scene);
        if (frame == 0)
            capacity = pool.GetCapacity();
        else if (pool.GetCapacity() != capacity)
            state.SkipWithError("the change pool grew after the first frame");
        ++frame;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * (kDynamicBoxes + kStaticBoxes));
    if (setup.links[0].height == 0.0f)
        state.SkipWithError("the registered links heard of no step");
    for (StepBenchActor& actor : setup.actors)
        scene->UnregisterPostStepActor(&actor);
}

void BM_LayerSimulateAndFetch(benchmark::State& state)
{
    int64_t now = 0;
    StepBenchSetup setup = StepBenchStart(state, now);
    if (!setup.world)
        return;
    NxScene& sdk = *setup.scene->GetSdkScene();
    const std::vector<NxActor*>& boxes = setup.boxes;
    int frame = 0;
    for (auto _ : state)
    {
        // The same changes, made on the actors directly.
        for (int i = 0; i < kChanges; ++i)
        {
            NxActor* box = boxes[(frame * kChanges + i) % kDynamicBoxes];
            box->setGlobalPosition(box->getGlobalPosition());
        }
        ++frame;
        sdk.simulate(1.0f / 30.0f);
        sdk.flushStream();
        sdk.fetchResults(NX_RIGID_BODY_FINISHED, true);
        for (StepBenchLink& link : setup.links)
            link.OnSimulatedPoseChanged();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * (kDynamicBoxes + kStaticBoxes));
}
}

BENCHMARK(BM_SceneFrames)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayerSimulateAndFetch)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_SceneFrames", "BM_LayerSimulateAndFetch"}});
    const int result = BenchSupport::RunWithTable(argc, argv, reporter);
    Physics::GetPhysicsManager().Shutdown();
    return result;
}
