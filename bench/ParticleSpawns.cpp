// Particle spawning from worker threads: one million spawn states (a sphere volume and both
// spreads) on one and on eight threads, beside one million raw draws of the shared generator on
// one and eight threads, and beside the same spawn states computed the plain way with a generator
// per thread. Every draw of every thread steps the one shared state, so the raw draws show what
// the contention on it costs, and the spawns how much of a spawn that is; the plain spawns are the
// fair baseline of the spawns at each thread count (compare the real times of the same count).
//
// Then the particle pool's allocation as emitter tasks meet it: one frame of 8 threads each taking
// 10,000 ranges of 8 quads from one mapped pool, beside the same threads doing as many lock and
// unlock pairs of a mutex of their own (the lock without the meeting) and as many fetch_add calls
// on one shared atomic (the least a shared range can cost); all three with the same threads,
// released together each frame.

#include "base/math/SharedRandom.h"
#include "bench/FigureReporter.h"
#include "graphics/scene/ObjectNodeEmitter.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"
#include "graphics/scene/ParticleVertexPool.h"
#include "graphics/scene/SpawnVolume.h"
#include "tests/support/RecordingGraphicsDriver.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <barrier>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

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
        b.spawnSpreadX = 20.0f * 0.017453293f;
        b.spawnSpreadY = 35.0f * 0.017453293f;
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

// The same spawn state the plain way, each thread with a generator of its own: a point at a random
// distance and direction in the sphere (the direction from yaw and pitch, in closed form), the
// direction turned by both spreads about the emitter's x and y axes (Rodrigues' formula), and a
// speed within its range. Beside the shared-generator spawns it shows what sharing the generator
// costs, on one thread and on eight.
Math::Vector3f PlainSpawnTurn(const Math::Vector3f& v, const Math::Vector3f& axis, float degrees)
{
    const float radians = degrees * 0.017453293f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float along = axis.x * v.x + axis.y * v.y + axis.z * v.z;
    const Math::Vector3f across(axis.y * v.z - axis.z * v.y, axis.z * v.x - axis.x * v.z, axis.x * v.y - axis.y * v.x);
    return v * c + across * s + axis * (along * (1.0f - c));
}

void BM_PlainSpawnStates(benchmark::State& state)
{
    std::minstd_rand generator(static_cast<uint32_t>(state.thread_index()) + 1u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float radius = 1.5f;
    float out[8];
    for (auto _ : state)
    {
        const float distance = radius * unit(generator);
        const float yaw = unit(generator) * 6.2831853f;
        const float pitch = unit(generator) * 3.14159265f;
        const Math::Vector3f direction(std::sin(pitch) * std::sin(yaw), std::sin(pitch) * std::cos(yaw),
                                       std::cos(pitch));
        const float spreadX = (unit(generator) * 2.0f - 1.0f) * 20.0f;
        Math::Vector3f turned = PlainSpawnTurn(direction, Math::Vector3f(1.0f, 0.0f, 0.0f), spreadX);
        const float spreadY = (unit(generator) * 2.0f - 1.0f) * 35.0f;
        turned = PlainSpawnTurn(turned, Math::Vector3f(0.0f, 1.0f, 0.0f), spreadY);
        const float speed = (unit(generator) * 2.0f - 1.0f) * 1.0f + 4.0f;
        out[0] = direction.x * distance;
        out[1] = direction.y * distance;
        out[2] = direction.z * distance;
        out[3] = 1.0f;
        out[4] = turned.x * speed;
        out[5] = turned.y * speed;
        out[6] = turned.z * speed;
        out[7] = 0.0f;
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_PlainSpawnStates)->Iterations(kTotal)->Threads(1)->UseRealTime();
BENCHMARK(BM_PlainSpawnStates)->Iterations(kTotal / 8)->Threads(8)->UseRealTime();

void BM_GeneratorDraws(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(RandomUnit());
}
BENCHMARK(BM_GeneratorDraws)->Iterations(kTotal)->Threads(1)->UseRealTime();
BENCHMARK(BM_GeneratorDraws)->Iterations(kTotal / 8)->Threads(8)->UseRealTime();

constexpr int kAllocatingThreads = 8;
constexpr int kAllocationsPerThread = 10000;
constexpr uint32_t kQuadsPerAllocation = 8;

// Eight threads that wait for a frame, each run the frame's work, and meet again at its end.
class FrameCrew
{
public:
    FrameCrew() : m_start(kAllocatingThreads + 1), m_end(kAllocatingThreads + 1)
    {
        for (int t = 0; t < kAllocatingThreads; ++t)
            m_threads.emplace_back([this, t] {
                for (;;)
                {
                    m_start.arrive_and_wait();
                    if (m_stop)
                        return;
                    m_work(t);
                    m_end.arrive_and_wait();
                }
            });
    }
    ~FrameCrew()
    {
        m_stop = true;
        m_start.arrive_and_wait();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    void Run(const std::function<void(int)>& work)
    {
        m_work = work;
        m_start.arrive_and_wait();
        m_end.arrive_and_wait();
    }

private:
    std::barrier<> m_start;
    std::barrier<> m_end;
    std::function<void(int)> m_work;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

FrameCrew& GetFrameCrew()
{
    static FrameCrew* crew = new FrameCrew();
    return *crew;
}

void BM_PoolAllocationsFromEightThreads(benchmark::State& state)
{
    // Room for every request of the frame: each one is granted, as in a frame within capacity.
    static QmTest::RecordingGraphicsDriver driver;
    static ParticleVertexPool pool(32, kAllocatingThreads * kAllocationsPerThread * kQuadsPerAllocation,
                                   ParticleVertexPool::kIndicesPerQuad * 256, &driver);
    std::atomic<uint32_t> granted{0};
    const auto work = [&granted](int) {
        uint32_t mine = 0;
        for (int i = 0; i < kAllocationsPerThread; ++i)
        {
            uint32_t quads = kQuadsPerAllocation;
            uint32_t first = 0;
            if (pool.Allocate(quads, first))
                mine += quads;
        }
        granted.fetch_add(mine, std::memory_order_relaxed);
    };
    for (auto _ : state)
    {
        pool.BeginFrame();
        GetFrameCrew().Run(work);
        pool.EndFrame();
        pool.Reset();
    }
    if (granted.load() != static_cast<uint64_t>(state.iterations()) * kAllocatingThreads * kAllocationsPerThread *
                              kQuadsPerAllocation)
        state.SkipWithError("the pool refused a request it had room for");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAllocatingThreads * kAllocationsPerThread);
}

void BM_OwnMutexLockPairsOnEightThreads(benchmark::State& state)
{
    struct alignas(64) PaddedMutex
    {
        std::mutex mutex;
        uint32_t value = 0;
    };
    static PaddedMutex mutexes[kAllocatingThreads];
    const auto work = [](int t) {
        for (int i = 0; i < kAllocationsPerThread; ++i)
        {
            std::lock_guard<std::mutex> guard(mutexes[t].mutex);
            mutexes[t].value += kQuadsPerAllocation;
        }
    };
    for (auto _ : state)
        GetFrameCrew().Run(work);
    benchmark::DoNotOptimize(mutexes[0].value);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAllocatingThreads * kAllocationsPerThread);
}

void BM_SharedFetchAddOnEightThreads(benchmark::State& state)
{
    static std::atomic<uint32_t> next{0};
    const auto work = [](int) {
        for (int i = 0; i < kAllocationsPerThread; ++i)
            next.fetch_add(kQuadsPerAllocation, std::memory_order_relaxed);
    };
    for (auto _ : state)
    {
        next.store(0, std::memory_order_relaxed);
        GetFrameCrew().Run(work);
    }
    benchmark::DoNotOptimize(next.load());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAllocatingThreads * kAllocationsPerThread);
}

BENCHMARK(BM_PoolAllocationsFromEightThreads)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_OwnMutexLockPairsOnEightThreads)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SharedFetchAddOnEightThreads)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter(
        {{"BM_SpawnStates/iterations:1000000/real_time/threads:1", "BM_PlainSpawnStates/iterations:1000000/real_time/threads:1"},
         {"BM_SpawnStates/iterations:125000/real_time/threads:8", "BM_PlainSpawnStates/iterations:125000/real_time/threads:8"},
         {"BM_PoolAllocationsFromEightThreads", "BM_OwnMutexLockPairsOnEightThreads"},
         {"BM_PoolAllocationsFromEightThreads", "BM_SharedFetchAddOnEightThreads"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
