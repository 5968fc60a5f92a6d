// 100 capsule controllers of a physics scene moving 0.1 per frame (and falling) among 2,000 static
// boxes (a floor, walls and steps) for 100 frames per iteration, beside the three capsule sweeps
// through the scene's SweepCapsule that such a move makes when it meets no wall (up by the step,
// sideways, down), and beside one sweep per controller along the same displacement, in the same
// run.
#include "bench/FigureReporter.h"
#include "bench/PhysicsBenchScene.h"
#include "base/time/ITimer.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsScene.h"
#include "physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
// The floor is counted in: one floor, 999 walls at the other even indices and 1,000 steps at the
// odd ones.
constexpr int kControllerBenchStatics = 2000;
constexpr int kControllerBenchCount = 100;
constexpr int kControllerBenchFrames = 100;
constexpr float kControllerBenchRadius = 0.4f;
// The length between the centres of the two end spheres, as the sweeps use it, so a capsule stands
// 1.0 + 2 * 0.4 = 1.8 tall.
constexpr float kControllerBenchHeight = 1.0f;

// The world is declared before the controllers, so it is destroyed after them. A controller and
// its displacement share an index; moves gets an entry even when no controller was made, so it is
// never the shorter of the two.
struct ControllerBenchSetup
{
    std::unique_ptr<Physics::PhysicsWorld> world;
    Physics::PhysicsScene* scene = nullptr;
    std::vector<std::unique_ptr<Physics::IPhysicsController>> controllers;
    std::vector<Math::Vector3f> moves;
};

// Builds the same scene for each benchmark, which is what makes their times comparable. On failure
// the returned scene is null, and callers must check it before touching anything else.
ControllerBenchSetup ControllerBenchStart(benchmark::State& state)
{
    ControllerBenchSetup setup;
    setup.scene = StartPhysicsBenchScene(state, setup.world);
    if (!setup.scene)
        return setup;
    NxScene& sdk = *setup.scene->GetSdkScene();
    // The fixed seed makes the layout repeatable. All draws come from this one generator in
    // sequence, so adding, removing or reordering one shifts everything placed after it.
    std::mt19937 random(179);
    std::uniform_real_distribution<float> place(-48.0f, 48.0f);
    std::uniform_real_distribution<float> size(0.2f, 1.0f);
    for (int i = 0; i < kControllerBenchStatics; ++i)
    {
        NxBoxShapeDesc box;
        NxActorDesc desc;
        if (i == 0)
        {
            // Dimensions are half extents: the slab is 100 by 100 and 1 thick, and its centre at
            // -0.5 puts the top at height 0. Placements within 48 of the middle start inside its
            // edge.
            box.dimensions = NxVec3{50.0f, 50.0f, 0.5f};
            desc.globalPose.t = NxVec3{0.0f, 0.0f, -0.5f};
        }
        else if (i % 2 == 0)
        {
            // A wall.
            box.dimensions = NxVec3{size(random), 2.0f * size(random), 1.5f};
            desc.globalPose.t = NxVec3{place(random), place(random), 1.5f};
        }
        else
        {
            // A step, some low enough to climb.
            const float top = 0.5f * size(random);
            // The top lies between 0.1 and 0.5 above the floor. A draw of 0.5 gives 0.25, below
            // the controllers' step offset of 0.3; a draw of 0.8 gives 0.4, above it.
            box.dimensions = NxVec3{size(random), size(random), top / 2.0f};
            desc.globalPose.t = NxVec3{place(random), place(random), top / 2.0f};
        }
        // The descriptor keeps a pointer to the local box, so the actor has to be created before
        // this pass of the loop ends. No body is set, which makes the actor static.
        desc.shapes[desc.shapeCount++] = &box;
        sdk.createActor(desc);
    }
    std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
    for (int i = 0; i < kControllerBenchCount; ++i)
    {
        Physics::SCtrlCapsuleDesc desc;
        // The height is 0.4 + 0.5 + 0.1 = 1.0, so the capsule's lowest point starts 0.1 above the
        // floor.
        desc.position = {place(random), place(random), kControllerBenchRadius + kControllerBenchHeight / 2.0f + 0.1f};
        desc.radius = kControllerBenchRadius;
        desc.height = kControllerBenchHeight;
        desc.skinWidth = 0.05f;
        desc.stepOffset = 0.3f;
        desc.slopeLimit = 0.7f;
        if (auto controller = setup.scene->CreateCapsuleController(desc))
            setup.controllers.push_back(std::move(controller));
        // One heading per controller, kept for the whole run: 0.1 sideways and 0.1 down in each
        // frame. An angle of 0 gives (0.1, 0, -0.1).
        const float angle = turn(random);
        setup.moves.push_back({0.1f * std::cos(angle), 0.1f * std::sin(angle), -0.1f});
    }
    return setup;
}

void BM_ControllerMoves(benchmark::State& state)
{
    ControllerBenchSetup setup = ControllerBenchStart(state);
    if (!setup.scene)
        return;
    // Grows by 4 for each move whose result has that bit set, which gives the loop a result to
    // keep.
    uint32_t down = 0;
    for (auto _ : state)
        for (int frame = 0; frame < kControllerBenchFrames; ++frame)
            for (size_t i = 0; i < setup.controllers.size(); ++i)
                down += setup.controllers[i]->MoveBy(setup.moves[i], 0xFFFFFFFFu, 0.001f, 1.0f) & 4u;
    benchmark::DoNotOptimize(down);
    state.SetItemsProcessed(int64_t(state.iterations()) * kControllerBenchFrames * kControllerBenchCount);
}

void BM_ControllerSweeps(benchmark::State& state)
{
    ControllerBenchSetup setup = ControllerBenchStart(state);
    if (!setup.scene)
        return;
    std::vector<Math::CollisionOutputParameter> hits;
    size_t found = 0;
    for (auto _ : state)
        for (int frame = 0; frame < kControllerBenchFrames; ++frame)
            for (size_t i = 0; i < setup.controllers.size(); ++i)
            {
                // Nothing moves the controllers here, so each frame repeats the sweeps from the
                // starting positions.
                const Math::Vector3f centre = setup.controllers[i]->GetPosition();
                const Math::Vector3f half(0.0f, 0.0f, kControllerBenchHeight / 2.0f);
                // Emptied before each sweep so that earlier hits are not counted again; the
                // vector's capacity is kept, which spares allocations.
                hits.clear();
                setup.scene->SweepCapsule(centre - half, centre + half, kControllerBenchRadius, setup.moves[i],
                                          0xFFFFFFFFu, hits);
                found += hits.size();
            }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kControllerBenchFrames * kControllerBenchCount);
}
}

// The sweeps a move makes when it meets no wall: up by the step offset, along the sideways part,
// down by the fall and the step, each from where the one before ended, through the same scene
// sweep.
void BM_TheSweepsOfAMove(benchmark::State& state)
{
    ControllerBenchSetup setup = ControllerBenchStart(state);
    if (!setup.scene)
        return;
    std::vector<Math::CollisionOutputParameter> hits;
    size_t found = 0;
    const Math::Vector3f half(0.0f, 0.0f, kControllerBenchHeight / 2.0f);
    for (auto _ : state)
        for (int frame = 0; frame < kControllerBenchFrames; ++frame)
            for (size_t i = 0; i < setup.controllers.size(); ++i)
            {
                const Math::Vector3f& move = setup.moves[i];
                // The 0.3 repeats the step offset set in ControllerBenchStart and must change with
                // it. With a fall of -0.1 the last leg is -0.4, and the three legs add up to the
                // move itself.
                const Math::Vector3f legs[3] = {Math::Vector3f(0.0f, 0.0f, 0.3f), Math::Vector3f(move.x, move.y, 0.0f),
                                                Math::Vector3f(0.0f, 0.0f, move.z - 0.3f)};
                Math::Vector3f centre = setup.controllers[i]->GetPosition();
                for (const Math::Vector3f& leg : legs)
                {
                    hits.clear();
                    setup.scene->SweepCapsule(centre - half, centre + half, kControllerBenchRadius, leg, 0xFFFFFFFFu,
                                              hits);
                    found += hits.size();
                    // Advances by the full leg whatever was hit: from height 1.0 to 1.3, sideways,
                    // then to 0.9.
                    centre = centre + leg;
                }
            }
    benchmark::DoNotOptimize(found);
    // An item is one whole move, not one sweep, so the rate compares directly with that of the
    // controller moves.
    state.SetItemsProcessed(int64_t(state.iterations()) * kControllerBenchFrames * kControllerBenchCount);
}

// Controllers keep their positions from one iteration to the next, so the fixed count also bounds
// the distance asked of each: 3 * 100 * 0.1 = 30 sideways.
BENCHMARK(BM_ControllerMoves)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ControllerSweeps)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TheSweepsOfAMove)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter(
        {{"BM_ControllerMoves", "BM_TheSweepsOfAMove"}, {"BM_ControllerMoves", "BM_ControllerSweeps"}});
    const int result = BenchSupport::RunWithTable(argc, argv, reporter);
    // Each setup is local to its benchmark, so the worlds are already gone when the manager shuts
    // down.
    Physics::GetPhysicsManager().Shutdown();
    return result;
}
