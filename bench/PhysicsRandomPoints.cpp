// Random points on physics shapes, as emitters draw one per particle: 100,000 RandomPointOnShape
// draws over a mix of boxes, spheres and capsules beside the same count of plain generator steps
// turned into unit vectors (three steps, a normalisation), in the same run.
#include "bench/FigureReporter.h"
#include "base/math/CrtRandom.h"
#include "base/time/ITimer.h"
#include "base/math/Vector3f.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsRandomPoints.h"
#include "physics/PhysicsScene.h"
#include "physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// Times random draws of a point and normal on physics shapes against bare generator steps made
// into unit vectors. The setup function builds one scene and hands back its world together with
// the shapes, and the draw loop cycles over those shapes. The baseline needs no scene and keeps
// its own seed. Both make the same number of draws per iteration, so their times compare directly,
// and main shuts the manager down once both have returned.
constexpr int kDraws = 100000;

struct PointsBenchShapes
{
    // Keeps the scene alive: the raw pointers in shapes belong to actors of that scene and are of
    // no use once the world is gone.
    std::unique_ptr<Physics::PhysicsWorld> world;
    std::vector<NxShape*> shapes;
};

// Ten static actors of each kind in one scene.
PointsBenchShapes PointsBenchStart(benchmark::State& state)
{
    PointsBenchShapes setup;
    Physics::PhysicsManager& manager = Physics::GetPhysicsManager();
    if (!manager.Initialize(0, 1))
    {
        state.SkipWithError("the physics SDK did not start");
        return setup;
    }
    setup.world = manager.MakeWorld();
    auto* scene = static_cast<Physics::PhysicsScene*>(setup.world->CreateScene(0));
    NxBoxShapeDesc box;
    box.dimensions = NxVec3{1.0f, 2.0f, 0.5f};
    NxSphereShapeDesc sphere;
    sphere.radius = 0.75f;
    NxCapsuleShapeDesc capsule;
    capsule.radius = 0.3f;
    capsule.height = 1.5f;
    const NxShapeDesc* kinds[3] = {&box, &sphere, &capsule};
    for (int i = 0; i < 30; ++i)
    {
        NxActorDesc desc;
        desc.globalPose.t = NxVec3{float(i) * 3.0f, 0.0f, 0.0f};
        // The kinds alternate along the x axis: i = 4 gives a sphere at x = 12.
        desc.shapes[desc.shapeCount++] = kinds[i % 3];
        // An actor that the SDK refuses is left out, so the list can be shorter than 30. Each
        // actor has exactly one shape, hence index 0.
        if (NxActor* actor = scene->GetSdkScene()->createActor(desc))
            setup.shapes.push_back(actor->getShapes()[0]);
    }
    return setup;
}

void BM_RandomPointsOnShapes(benchmark::State& state)
{
    PointsBenchShapes setup = PointsBenchStart(state);
    // Also guards the modulo in the loop, which would divide by zero on an empty list.
    if (setup.shapes.empty())
        return;
    Physics::ResetPhysicsRandomSequences();
    Math::Vector3f point;
    Math::Vector3f normal;
    for (auto _ : state)
        for (int i = 0; i < kDraws; ++i)
        {
            Physics::RandomPointOnShape(setup.shapes[size_t(i) % setup.shapes.size()], point, normal);
            benchmark::DoNotOptimize(point);
            benchmark::DoNotOptimize(normal);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDraws);
}

void BM_PlainStepsToUnitVectors(benchmark::State& state)
{
    uint32_t seed = 0;
    for (auto _ : state)
        for (int i = 0; i < kDraws; ++i)
        {
            // Maps a step of 0 to -1 and one of 32767 to 1. The divisor ends in a half, so no
            // whole step gives exactly 0 and the vector to normalise has a length.
            const float x = float(YDBase::CrtRandom::Step(seed)) / 16383.5f - 1.0f;
            const float y = float(YDBase::CrtRandom::Step(seed)) / 16383.5f - 1.0f;
            const float z = float(YDBase::CrtRandom::Step(seed)) / 16383.5f - 1.0f;
            Math::Vector3f v = Math::Vector3f::Normalize(Math::Vector3f(x, y, z));
            benchmark::DoNotOptimize(v);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDraws);
}
}

BENCHMARK(BM_RandomPointsOnShapes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainStepsToUnitVectors)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_RandomPointsOnShapes", "BM_PlainStepsToUnitVectors"}});
    const int result = BenchSupport::RunWithTable(argc, argv, reporter);
    Physics::GetPhysicsManager().Shutdown();
    return result;
}
