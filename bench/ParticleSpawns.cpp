// Particle spawning from worker threads: one million spawn states (a sphere volume and both
// spreads) on one and on eight threads, beside one million raw draws of the shared generator on
// one and eight threads. Every draw of every thread steps the one shared state, so the raw draws
// show what the contention on it costs, and the spawns how much of a spawn that is.

#include "base/math/SharedRandom.h"
#include "graphics/scene/ObjectNodeEmitter.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"
#include "graphics/scene/SpawnVolume.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using namespace GraphicsStructures;

constexpr int64_t kTotal = 1000000;

class BenchEmitter final : public ObjectNodeEmitter
{
public:
    using ObjectNodeEmitter::ObjectNodeEmitter;
    void PrepareRenderResources() override {}
    void Update(bool, float) override {}
    void RegisterPhysicsParticles(Physics::IPhysicsScene*) override {}
    void UnregisterPhysicsParticles() override {}
    void SpawnParticle(const Math::Vector4f&, const Math::Vector4f&, const EmitterStepContext&, bool) override {}
    Graphics::MaterialObjectInstance* GetEmitterMaterial() override { return nullptr; }
    uint32_t GetParticleCapacity() const override { return 1000; }
    void Render(Renderer::RenderContext&) override {}
    uint32_t GetNodeType() override { return kTypeSpriteEmitter; }
};

const ObjectNodeEmitterBlueprint& SharedBlueprint()
{
    // Blueprints are not copied: filled in place once.
    static ObjectNodeEmitterBlueprint blueprint;
    static const bool filled = [] {
        ObjectNodeEmitterBlueprint& b = blueprint;
        b.flags[0] = ObjectNodeEmitterBlueprint::kHasSpawnVolume | ObjectNodeEmitterBlueprint::kSpawnWithinVolume;
        b.spawnVolume = std::make_unique<SpawnVolumeSphere>(1.5f);
        b.spawnSpreadDegrees[0] = 20.0f;
        b.spawnSpreadDegrees[1] = 35.0f;
        b.initialSpeed = 4.0f;
        b.initialSpeedRange = 1.0f;
        return true;
    }();
    static_cast<void>(filled);
    return blueprint;
}

void BM_SpawnStates(benchmark::State& state)
{
    // Each thread spawns from its own emitter, as each emitter task does; they share the
    // blueprint, its volume and the generator.
    BenchEmitter emitter(nullptr, &SharedBlueprint());
    const Math::Vector4f origin(0.0f, 0.0f, 0.0f, 1.0f);
    float out[8];
    for (auto _ : state)
    {
        emitter.ComputeSpawnState(out, origin, origin, false);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_SpawnStates)->Iterations(kTotal)->Threads(1)->UseRealTime();
BENCHMARK(BM_SpawnStates)->Iterations(kTotal / 8)->Threads(8)->UseRealTime();

void BM_GeneratorDraws(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(RandomUnit());
}
BENCHMARK(BM_GeneratorDraws)->Iterations(kTotal)->Threads(1)->UseRealTime();
BENCHMARK(BM_GeneratorDraws)->Iterations(kTotal / 8)->Threads(8)->UseRealTime();
}

BENCHMARK_MAIN();
