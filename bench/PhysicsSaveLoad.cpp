// A physics scene's static state per area load: SaveState over 5,000 static boxes near walkable
// ground into the state buffer, and LoadState of that buffer into a scene, beside a memcpy of the
// buffer's bytes, in the same run.
#include "bench/FigureReporter.h"
#include "bench/PhysicsBenchScene.h"
#include "base/time/ITimer.h"
#include "physics/PhysicsActorRecords.h"
#include "physics/PhysicsSceneState.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Times saving and loading a scene of static boxes against copying the saved bytes. One function
// fills a scene with boxes and their user records, and another releases the records while the
// actors still exist. The load and copy benchmarks get their input from a helper that saves such a
// scene in a world of its own, so only the bytes remain when timing starts. The save benchmark
// fills its scene once and saves it repeatedly.
constexpr int kStaticActors = 5000;

// Answers yes for any position, so the walkable-ground test given to SaveState rejects no box and
// costs next to nothing itself.
class SaveLoadBenchGround final : public Physics::IWalkableCells
{
public:
    bool HasWalkableCellNear(const Math::Vector3f&, const Math::Vector3f&, float, float) const override
    {
        return true;
    }
};

// The boxes on a 100 x 50 grid, each with an actor and a shape record as the game's have.
void SaveLoadBenchFill(Physics::PhysicsScene& scene, std::vector<NxActor*>& made)
{
    NxBoxShapeDesc box;
    box.dimensions = NxVec3{0.5f, 0.5f, 0.5f};
    box.groupsMask.bits0 = 0x20;
    for (int i = 0; i < kStaticActors; ++i)
    {
        NxActorDesc desc;
        // Column is i % 100 and row is i / 100, both two units apart: i = 4321 lands at x = 42, y
        // = 86. The last box, 4999, is at x = 198, y = 98.
        desc.globalPose.t = NxVec3{float(i % 100) * 2.0f, float(i / 100) * 2.0f, 0.5f};
        desc.shapes[desc.shapeCount++] = &box;
        NxActor* actor = scene.GetSdkScene()->createActor(desc);
        // Values run from 1 to 5000, so no actor stores zero.
        Physics::SetActorStoredValue(actor, i + 1);
        Physics::SetShapeEmitterWeight(actor->getShapes()[0], 5.0f);
        made.push_back(actor);
    }
}

// Must run before the world is destroyed, because it reaches each shape through its live actor. It
// frees the records only; the actors stay in the scene.
void SaveLoadBenchRelease(std::vector<NxActor*>& made)
{
    for (NxActor* actor : made)
    {
        Physics::ReleaseShapeUserData(actor->getShapes()[0]);
        Physics::ReleaseActorUserData(actor);
    }
    made.clear();
}

// Returns an empty buffer when the SDK does not start. The world here ends with the call, so
// callers hold bytes and no pointers into a scene.
std::vector<uint8_t> SaveLoadBenchBuffer()
{
    std::unique_ptr<Physics::PhysicsWorld> world;
    std::vector<uint8_t> buffer;
    Physics::PhysicsManager& manager = Physics::GetPhysicsManager();
    if (!manager.Initialize(0, 0))
        return buffer;
    world = manager.MakeWorld();
    auto* scene = static_cast<Physics::PhysicsScene*>(world->CreateScene(1));
    std::vector<NxActor*> made;
    SaveLoadBenchFill(*scene, made);
    const SaveLoadBenchGround ground;
    scene->SaveState(&ground, &buffer, false);
    SaveLoadBenchRelease(made);
    return buffer;
}

void BM_SaveState(benchmark::State& state)
{
    std::unique_ptr<Physics::PhysicsWorld> world;
    Physics::PhysicsScene* scene = StartPhysicsBenchScene(state, world);
    if (!scene)
        return;
    std::vector<NxActor*> made;
    SaveLoadBenchFill(*scene, made);
    const SaveLoadBenchGround ground;
    // Declared outside the loop so that its storage can be reused from one save to the next.
    std::vector<uint8_t> buffer;
    for (auto _ : state)
    {
        scene->SaveState(&ground, &buffer, false);
        benchmark::DoNotOptimize(buffer.data());
    }
    if (buffer.empty())
        state.SkipWithError("nothing was saved");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
    SaveLoadBenchRelease(made);
}

void BM_LoadState(benchmark::State& state)
{
    // Built before this benchmark's own scene, so its temporary world is already gone when that
    // scene is made.
    const std::vector<uint8_t> buffer = SaveLoadBenchBuffer();
    std::unique_ptr<Physics::PhysicsWorld> world;
    Physics::PhysicsScene* scene = StartPhysicsBenchScene(state, world);
    if (!scene || buffer.empty())
        return;
    for (auto _ : state)
        if (!scene->LoadState(buffer.data(), static_cast<uint32_t>(buffer.size()), 0))
            state.SkipWithError("the buffer did not load");
    // The same buffer is loaded many times into one scene, yet the count expected is that of a
    // single load: a load that added to the previous one would fail here as well.
    if (scene->GetLoadedActorCount() != size_t(kStaticActors))
        state.SkipWithError("not every actor was restored");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}

void BM_MemcpyOfTheBuffer(benchmark::State& state)
{
    const std::vector<uint8_t> buffer = SaveLoadBenchBuffer();
    std::vector<uint8_t> copy(buffer.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), buffer.data(), buffer.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
}

BENCHMARK(BM_SaveState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyOfTheBuffer)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The copy is the baseline of both pairs.
    BenchSupport::PairReporter reporter(
        {{"BM_SaveState", "BM_MemcpyOfTheBuffer"}, {"BM_LoadState", "BM_MemcpyOfTheBuffer"}});
    const int result = BenchSupport::RunWithTable(argc, argv, reporter);
    Physics::GetPhysicsManager().Shutdown();
    return result;
}
