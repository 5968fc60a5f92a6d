// The emitter manager's frame: StartFrame and FinishFrame over the update tasks of 2,000 emitters
// (100 objects of 20) on eight pool workers, beside the same updates run one after another in a
// plain loop on one thread, in the same run. Each update does a small fixed amount of arithmetic,
// about what a light sprite emitter step costs. No graphics driver runs for them, so only the
// task group's cost is measured.
//
// Then the vertex writers: 64 ribbons of 128 particles written into the compact pool per frame,
// beside 64 sprite emitters of as many particles written into the same pool, over a driver whose
// buffers live in memory.
//
// Then whole sprite frames: 64 real sprite emitters of 256 live particles each, one frame of
// their kinematics, camera-facing orientation, age map and compact vertices into the mapped pool,
// run by the emitter manager on eight workers and by one thread; beside the fair baseline, a plain
// structure-of-arrays loop over as many particles with the same kinematics and age map writing
// the same 4 x 32 bytes per particle, and the floor, a memcpy of those bytes.
#include "base/app/QMThreadManager.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/threads/ThreadManager.h"
#include "bench/FigureReporter.h"
#include "graphics/renderer/EmitterManager.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNodeEmitter.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"
#include "graphics/scene/ObjectNodeEmitterSprite.h"
#include "graphics/scene/ObjectNodeEmitterSpriteLinked.h"
#include "graphics/scene/ParticleVertexPool.h"
#include "graphics/scene/ParticleVertexPools.h"
#include "tests/support/RecordingGraphicsDriver.h"

#include "tests/support/ProgramThreadManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int kObjects = 100;
constexpr int kEmittersPerObject = 20;
// 100 x 20 = 2,000, the item count that both emitter benchmarks report for one frame.
constexpr int kEmitters = kObjects * kEmittersPerObject;

// Stands in for a real emitter with nothing but a fixed load. It reports no material and no
// particle capacity, and its resource, physics, spawn and render hooks do nothing, so Update is
// its only work.
class WorkEmitter final : public GraphicsStructures::ObjectNodeEmitter
{
public:
    using ObjectNodeEmitter::ObjectNodeEmitter;

    void Update(bool, float) override
    {
        float value = m_value;
        // Each step needs the result of the one before, so the 400 roots can't be computed side by
        // side. From 1 the first step gives sqrt(2.0001), about 1.414, and the value settles near
        // 1.618, so it can't overflow however many frames run.
        for (int i = 0; i < 400; ++i)
            value = std::sqrt(value * 1.0001f + 1.0f);
        // Storing the result keeps the loop from being dropped as dead code. Update writes nothing
        // but its own emitter's value, so the updates of different emitters can run on different
        // workers without a lock.
        m_value = value;
    }
    void PrepareRenderResources() override {}
    void RegisterPhysicsParticles(Physics::IPhysicsScene*) override {}
    void UnregisterPhysicsParticles() override {}
    void SpawnParticle(const Math::Vector4f&, const Math::Vector4f&, const GraphicsStructures::EmitterStepContext&,
                       bool) override
    {
    }
    Graphics::MaterialObjectInstance* GetEmitterMaterial() override { return nullptr; }
    uint32_t GetParticleCapacity() const override { return 0; }
    uint32_t GetKind() const override { return kKindSpriteEmitter; }
    uint32_t GetNodeType() override { return kTypeSpriteEmitter; }
    void Render(Renderer::RenderContext&) override {}

private:
    float m_value = 1.0f;
};

// Objects own their root nodes and the root nodes own the emitters. The emitters vector holds
// plain pointers into that tree for the single-threaded loop, and they are valid only as long as
// the objects are.
struct EmitterBenchRig
{
    GraphicsStructures::ObjectNodeEmitterBlueprint blueprint;
    // Nine processors: eight pool workers.
    QmTest::ProgramThreadManager threads{9};
    std::vector<std::unique_ptr<GraphicsStructures::Object>> objects;
    std::vector<WorkEmitter*> emitters;
    std::unique_ptr<Renderer::EmitterManager> emitterManager;

    EmitterBenchRig()
    {
        // Made in the constructor body, by which time the member initialiser has set up the thread
        // manager with its workers.
        emitterManager = std::make_unique<Renderer::EmitterManager>(nullptr);
        for (int i = 0; i < kObjects; ++i)
        {
            auto object = std::make_unique<GraphicsStructures::Object>(YDBase::YDString(u"Bench"), 0, 0, 0, true);
            // A new root forgets the object's node lists: the emitters join them after it.
            auto root = std::make_unique<GraphicsStructures::ObjectNode>(object.get(), nullptr);
            GraphicsStructures::ObjectNode* rootNode = root.get();
            object->SetRootNode(std::move(root));
            for (int k = 0; k < kEmittersPerObject; ++k)
            {
                auto emitter = std::make_unique<WorkEmitter>(object.get(), &blueprint);
                emitters.push_back(emitter.get());
                // The pointer is registered before ownership moves to the root node. Moving the
                // unique_ptr leaves the emitter where it is, so the plain pointers stay good.
                object->AddEmitterNode(emitter.get());
                rootNode->AddChild(std::move(emitter));
            }
            // The manager is given the object only after its 20 emitters have joined it.
            emitterManager->ObjectAdded(object.get());
            objects.push_back(std::move(object));
        }
    }
};

EmitterBenchRig& GetEmitterBenchRig()
{
    // Kept for the whole run: the pool threads end with the process.
    static EmitterBenchRig* rig = new EmitterBenchRig();
    return *rig;
}

void BM_EmitterFrameOnEightWorkers(benchmark::State& state)
{
    EmitterBenchRig& rig = GetEmitterBenchRig();
    for (auto _ : state)
    {
        rig.emitterManager->StartFrame(nullptr, nullptr);
        rig.emitterManager->FinishFrame();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEmitters);
}

// Runs the very update tasks of the same 2,000 emitters, one after another on the calling thread,
// with no part for the manager. The values carry over from the other benchmark, but the number of
// steps in an update doesn't depend on them.
void BM_EmitterUpdatesInAPlainLoop(benchmark::State& state)
{
    EmitterBenchRig& rig = GetEmitterBenchRig();
    for (auto _ : state)
    {
        for (WorkEmitter* emitter : rig.emitters)
            emitter->GetUpdateTask()->Run(0.0f);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEmitters);
}

constexpr int kWrittenEmitters = 64;
constexpr int kWrittenParticles = 128;

// The pools make their buffers through the front end's submission driver.
class WriterBenchFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    // Keeps the driver without owning it and returns the same one to every caller, whichever
    // thread asks. The driver has to outlive this object.
    explicit WriterBenchFrontEnd(Graphics::GraphicsDriver* driver) : m_driver(driver) {}
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return m_driver; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return m_driver; }

private:
    Graphics::GraphicsDriver* m_driver;
};

struct WriterBenchRig
{
    QmTest::RecordingGraphicsDriver driver;
    // Declared after the driver whose address it takes, as members are built in order of
    // declaration.
    WriterBenchFrontEnd frontEnd{&driver};
    GraphicsStructures::ObjectNodeEmitterBlueprint ribbonBlueprint{YDBase::YDString(u"trail")};
    GraphicsStructures::ObjectNodeEmitterBlueprint spriteBlueprint{YDBase::YDString(u"sparks")};
    std::vector<std::unique_ptr<GraphicsStructures::ObjectNodeEmitterRibbon>> ribbons;
    std::vector<std::unique_ptr<GraphicsStructures::ObjectNodeEmitterSprites>> sprites;

    WriterBenchRig()
    {
        Ydrin::AppServices services;
        services.graphics = &frontEnd;
        // The services have to be registered before the pools are created, because the pools reach
        // their driver through the registered front end.
        Ydrin::RegisterAppServices(services);
        GraphicsStructures::CreateParticleVertexPools();
        for (GraphicsStructures::ObjectNodeEmitterBlueprint* blueprint : {&ribbonBlueprint, &spriteBlueprint})
        {
            // A life of 100 seconds against the half second simulated below keeps all 128
            // particles of each emitter alive for the writers.
            blueprint->life = 100.0f;
            blueprint->orientationBehaviour = 2;
            blueprint->ageMap = {{0.0f, 0.0f, {1.0f, 0.5f, 0.25f, 1.0f}, 0.5f, 0.5f},
                                 {1.0f, 0.0f, {1.0f, 1.0f, 1.0f, 0.0f}, 1.0f, 1.0f}};
        }
        // Linking and the texture distribution are set on the ribbon blueprint alone. Life,
        // orientation and age map are shared, so the two writers start from like particles.
        ribbonBlueprint.flags[0] |= GraphicsStructures::ObjectNodeEmitterBlueprint::kLinkParticlesTogether;
        ribbonBlueprint.uvDistributionSize = 4;
        ribbonBlueprint.Finalise();
        spriteBlueprint.Finalise();
        const GraphicsStructures::EmitterStepContext context;
        const Math::Vector4f none(0.0f, 0.0f, 0.0f, 0.0f);
        for (int e = 0; e < kWrittenEmitters; ++e)
        {
            ribbons.push_back(std::make_unique<GraphicsStructures::ObjectNodeEmitterRibbon>(nullptr, &ribbonBlueprint));
            sprites.push_back(std::make_unique<GraphicsStructures::ObjectNodeEmitterSprites>(nullptr, &spriteBlueprint));
            for (int i = 0; i < kWrittenParticles; ++i)
            {
                // Emitter e lies along y at x = e, its particles 0.1 apart: the last of the 128 is
                // at y = 12.7. Ribbon and sprite emitters get the same positions.
                const Math::Vector4f at(static_cast<float>(e), 0.1f * static_cast<float>(i), 0.0f, 1.0f);
                ribbons.back()->SpawnParticle(at, none, context, false);
                sprites.back()->SpawnParticle(at, none, context, false);
            }
            // Particles of different ages sample different parts of the age map.
            ribbons.back()->SimulateParticles(context, 0.5f);
            sprites.back()->SimulateParticles(context, 0.5f);
        }
    }
};

WriterBenchRig& GetWriterBenchRig()
{
    static WriterBenchRig* rig = new WriterBenchRig();
    return *rig;
}

// Serves both kinds of emitter, so the two benchmarks share every line of the frame and differ
// only in which WriteVertices runs. The vector mustn't be empty, because its last element is read
// in the loop.
template <class Emitters>
void WriteEmitterFrame(benchmark::State& state, Emitters& emitters)
{
    GraphicsStructures::ParticleVertexPool* pool = GraphicsStructures::GetCompactParticlePool();
    if (!pool)
    {
        state.SkipWithError("no compact pool");
        return;
    }
    for (auto _ : state)
    {
        // The whole cycle of opening, writing, closing and resetting the pool is repeated and
        // timed in each iteration, so writes don't pile up from one iteration to the next.
        pool->BeginFrame();
        for (auto& emitter : emitters)
            emitter->WriteVertices();
        pool->EndFrame();
        pool->Reset();
        benchmark::DoNotOptimize(emitters.back()->GetWrittenQuads());
    }
    // 64 x 128 = 8,192 particles a frame for either kind, so the rates compare directly.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWrittenEmitters * kWrittenParticles);
}

void BM_RibbonWriterSixtyFourRibbons(benchmark::State& state)
{
    WriteEmitterFrame(state, GetWriterBenchRig().ribbons);
}

void BM_SpriteWriterSameParticles(benchmark::State& state)
{
    WriteEmitterFrame(state, GetWriterBenchRig().sprites);
}
}

constexpr int kFrameEmitters = 64;
constexpr int kFrameParticles = 256;
constexpr float kFrameStep = 1.0f / 60.0f;

// A sprite emitter on the front end's 60 Hz step.
class FrameSprites final : public GraphicsStructures::ObjectNodeEmitterSprites
{
public:
    using ObjectNodeEmitterSprite::ObjectNodeEmitterSprite;

protected:
    // A constant step, the same one the plain loop uses as dt, so the motion doesn't depend on how
    // fast the benchmark runs.
    float GetFrameStep() const override { return kFrameStep; }
};

// Sparks that brake and fall: what both the emitters and the plain loop compute.
constexpr float kSparkAcceleration = -0.5f;
constexpr float kSparkGravity = 0.25f;
// Two keys, at the start and end of life, let the plain loop blend linearly between them without
// searching for a segment.
const GraphicsStructures::AgeMapKey kSparkAgeMap[2] = {{0.0f, 0.0f, {1.0f, 0.5f, 0.25f, 1.0f}, 0.2f, 0.2f},
                                                         {1.0f, 0.0f, {1.0f, 1.0f, 1.0f, 0.0f}, 0.6f, 0.6f}};

struct SpriteFrameRig
{
    GraphicsStructures::ObjectNodeEmitterBlueprint blueprint{YDBase::YDString(u"sparks")};
    std::vector<std::unique_ptr<GraphicsStructures::Object>> objects;
    std::vector<FrameSprites*> emitters;
    std::unique_ptr<Renderer::EmitterManager> manager;

    SpriteFrameRig()
    {
        // The pools, the front end and the pool workers of the rigs above.
        GetWriterBenchRig();
        // Both calls are made for what they set up, and their results are dropped. They have to
        // come before the manager and the emitters below, which need the thread manager, the
        // registered services and the vertex pools. If another benchmark has already built those
        // rigs, the calls do nothing more.
        GetEmitterBenchRig();
        // Long lives and no births: every frame moves, faces and writes the same 256 each.
        blueprint.emitterType = 0;
        // At 60 steps a second, a million seconds is 60 million frames, so no particle runs out
        // during a run. PlainSparks holds the reciprocal, 1.0e-6, and has to change with it.
        blueprint.life = 1.0e6f;
        // With the upward direction given at spawning, this is the starting vz of 1 in
        // PlainSparks.
        blueprint.initialSpeed = 1.0f;
        blueprint.acceleration = kSparkAcceleration;
        blueprint.gravityMultiplier = kSparkGravity;
        blueprint.ageMap.assign(std::begin(kSparkAgeMap), std::end(kSparkAgeMap));
        blueprint.Finalise();
        manager = std::make_unique<Renderer::EmitterManager>(nullptr);
        const GraphicsStructures::EmitterStepContext context;
        for (int e = 0; e < kFrameEmitters; ++e)
        {
            auto object = std::make_unique<GraphicsStructures::Object>(YDBase::YDString(u"Sparks"), 0, 0, 0, true);
            auto emitter = std::make_unique<FrameSprites>(object.get(), &blueprint);
            emitter->PrepareRenderResources();
            for (int i = 0; i < kFrameParticles; ++i)
            {
                // The same layout as PlainSparks: x is the emitter number, y goes up by 0.01 per
                // particle and z is 2. Changing one side without the other would make the
                // comparison unequal.
                const Math::Vector4f at(static_cast<float>(e), 0.01f * static_cast<float>(i), 2.0f, 1.0f);
                const Math::Vector4f up(0.0f, 0.0f, 1.0f, 0.0f);
                emitter->SpawnParticle(at, up, context, true);
            }
            // A new root forgets the object's node lists: the emitter joins them after it.
            FrameSprites* raw = emitter.get();
            // Here the emitter is itself the root node, not a child of one as in the rig with
            // fixed work. The plain pointer is taken first because the move empties the
            // unique_ptr.
            object->SetRootNode(std::move(emitter));
            object->AddEmitterNode(raw);
            emitters.push_back(raw);
            manager->ObjectAdded(object.get());
            objects.push_back(std::move(object));
        }
    }
};

SpriteFrameRig& GetSpriteFrameRig()
{
    static SpriteFrameRig* rig = new SpriteFrameRig();
    return *rig;
}

void BM_SpriteFrameOnEightWorkers(benchmark::State& state)
{
    SpriteFrameRig& rig = GetSpriteFrameRig();
    for (auto _ : state)
    {
        rig.manager->StartFrame(nullptr, nullptr);
        rig.manager->FinishFrame();
        // The pools are cleared after each frame, inside the timed loop, so that the next frame
        // doesn't add to the vertices of this one. The single-threaded version pays for the same
        // step.
        GraphicsStructures::ClearParticleVertexPools();
    }
    benchmark::DoNotOptimize(rig.emitters.back()->GetWrittenQuads());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrameEmitters * kFrameParticles);
}

void BM_SpriteFrameOnOneThread(benchmark::State& state)
{
    SpriteFrameRig& rig = GetSpriteFrameRig();
    for (auto _ : state)
    {
        // The manager takes no part here, so the benchmark brackets the updates itself: they write
        // vertices into the pools and have to run between the lock and the unlock.
        GraphicsStructures::LockParticleVertexPools();
        for (FrameSprites* emitter : rig.emitters)
            emitter->GetUpdateTask()->Run(0.0f);
        GraphicsStructures::UnlockParticleVertexPools();
        GraphicsStructures::ClearParticleVertexPools();
    }
    benchmark::DoNotOptimize(rig.emitters.back()->GetWrittenQuads());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrameEmitters * kFrameParticles);
}

// The same particles as plain arrays, one per value.
struct PlainSparks
{
    // 64 x 256 = 16,384 particles. At four corners of 32 bytes each, the vertex buffer takes 128
    // bytes a particle, 2 MiB in all.
    static constexpr size_t kCount = static_cast<size_t>(kFrameEmitters) * kFrameParticles;
    std::vector<float> x, y, z, vx, vy, vz, age, inverseLife, size;
    std::vector<uint8_t> out;
    std::vector<uint8_t> copy;

    // Arrays given only a count start at zero: the sideways velocities and the ages keep that,
    // while x and y are filled in below.
    PlainSparks()
        : x(kCount), y(kCount), z(kCount, 2.0f), vx(kCount), vy(kCount), vz(kCount, 1.0f), age(kCount),
          inverseLife(kCount, 1.0e-6f), size(kCount, 1.0f), out(kCount * 128), copy(kCount * 128)
    {
        for (size_t i = 0; i < kCount; ++i)
        {
            // Whole-number division gives the emitter and the remainder gives the particle in it:
            // i = 300 is particle 44 of emitter 1, at x = 1 and y = 0.44.
            x[i] = static_cast<float>(i / kFrameParticles);
            y[i] = 0.01f * static_cast<float>(i % kFrameParticles);
        }
    }
};

// Clamping first keeps the conversion in range, since turning a negative or too large float into
// an integer is undefined. The fraction is cut off, not rounded: 0.5 gives 127.
uint32_t PlainSparkByte(float value)
{
    return static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f);
}

void BM_PlainSparksLoop(benchmark::State& state)
{
    PlainSparks sparks;
    const float dt = kFrameStep;
    // The share of its velocity that a particle gains per step. It is negative here, -0.5 / 60 =
    // -0.0083, so sparks lose a little under one percent each frame.
    const float k = kSparkAcceleration * dt;
    // Half of gravity with its sign and multiplier: -0.5 * 9.8 * 0.25 = -1.225, to be multiplied
    // by the square of the age.
    const float fall = -0.5f * 9.8f * kSparkGravity;
    // Facing the default camera: across along +x, up along +z.
    for (auto _ : state)
    {
        float* out = reinterpret_cast<float*>(sparks.out.data());
        for (size_t i = 0; i < PlainSparks::kCount; ++i)
        {
            // The old velocities are kept because the position step below needs them as well as
            // the new ones.
            const float vx = sparks.vx[i], vy = sparks.vy[i], vz = sparks.vz[i];
            sparks.vx[i] = vx + vx * k;
            sparks.vy[i] = vy + vy * k;
            sparks.vz[i] = vz + vz * k;
            sparks.x[i] += dt * (sparks.vx[i] + dt * 0.5f * k * vx);
            sparks.y[i] += dt * (sparks.vy[i] + dt * 0.5f * k * vy);
            const float a = sparks.age[i] + dt;
            sparks.age[i] = a;
            // Gravity never enters vz. The fall since birth is -1.225 times the age squared, and
            // each frame adds the difference between the squares of the new and the previous age.
            // The first frame adds -1.225 / 3600, about -0.00034. This is why the age is advanced
            // before z.
            sparks.z[i] += dt * (sparks.vz[i] + dt * 0.5f * k * vz) + fall * (a * a - (a - dt) * (a - dt));
            // The fraction of life used up, held at 1 so that the blend can't run past the last
            // key.
            const float t = std::min(a * sparks.inverseLife[i], 1.0f);
            const float red = kSparkAgeMap[0].color.x + (kSparkAgeMap[1].color.x - kSparkAgeMap[0].color.x) * t;
            const float green = kSparkAgeMap[0].color.y + (kSparkAgeMap[1].color.y - kSparkAgeMap[0].color.y) * t;
            const float blue = kSparkAgeMap[0].color.z + (kSparkAgeMap[1].color.z - kSparkAgeMap[0].color.z) * t;
            const float alpha = kSparkAgeMap[0].color.w + (kSparkAgeMap[1].color.w - kSparkAgeMap[0].color.w) * t;
            // Half the side of the quad, as the corners are offsets from its centre: at age 0 it
            // is 0.5 * 1.0 * 0.2 = 0.1.
            const float half = 0.5f * sparks.size[i] * (kSparkAgeMap[0].xScale + (kSparkAgeMap[1].xScale - kSparkAgeMap[0].xScale) * t);
            // Packed with alpha in the top byte, then red, green and blue. The first key gives
            // 255, 255, 127 and 63, so 0xFFFF7F3F.
            uint32_t colour = PlainSparkByte(alpha) << 24 | PlainSparkByte(red) << 16 | PlainSparkByte(green) << 8 |
                              PlainSparkByte(blue);
            // Each row holds the x offset, the z offset and the two texture coordinates. There is
            // no y offset because the quads face along y.
            const float corners[4][4] = {{-half, half, 0.0f, 0.0f}, {half, half, 0.0f, 1.0f},
                                         {half, -half, 1.0f, 1.0f}, {-half, -half, 1.0f, 0.0f}};
            for (const auto& corner : corners)
            {
                out[0] = sparks.x[i] + corner[0];
                out[1] = sparks.y[i];
                out[2] = sparks.z[i] + corner[1];
                out[3] = corner[2];
                out[4] = corner[3];
                out[5] = 0.0f;
                out[6] = 0.0f;
                // Copies the bits of the packed colour into the float slot. An assignment would
                // convert the number and spoil the bytes.
                std::memcpy(out + 7, &colour, sizeof colour);
                // Eight floats are the 32 bytes of one vertex, so four corners fill exactly the
                // 128 bytes reserved for each particle.
                out += 8;
            }
        }
        // Marks the vertices as read and memory as changed, so the compiler can't drop the writes
        // or merge iterations.
        benchmark::DoNotOptimize(sparks.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(PlainSparks::kCount));
}

// Floor: the frame's vertex bytes copied, nothing computed.
void BM_MemcpyOfTheFramesVertexBytes(benchmark::State& state)
{
    PlainSparks sparks;
    for (auto _ : state)
    {
        // The source is still the zeros it was built with. The cost of a copy depends on the 2 MiB
        // length, not on the values.
        std::memcpy(sparks.copy.data(), sparks.out.data(), sparks.out.size());
        benchmark::DoNotOptimize(sparks.copy.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(PlainSparks::kCount));
}

// Real time is needed where pool workers do the updates, since processor time would count only the
// calling thread. The other benchmarks use it too, so that all the figures are of one kind.
BENCHMARK(BM_RibbonWriterSixtyFourRibbons)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SpriteWriterSameParticles)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EmitterFrameOnEightWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EmitterUpdatesInAPlainLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SpriteFrameOnEightWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SpriteFrameOnOneThread)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainSparksLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MemcpyOfTheFramesVertexBytes)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    // The sprite pairs form a chain: eight workers against one thread, one thread against the
    // plain loop, and the plain loop against the bare copy. Each link thus shows the cost of one
    // layer.
    BenchSupport::PairReporter reporter({{"BM_EmitterFrameOnEightWorkers", "BM_EmitterUpdatesInAPlainLoop"},
                                         {"BM_RibbonWriterSixtyFourRibbons", "BM_SpriteWriterSameParticles"},
                                         {"BM_SpriteFrameOnOneThread", "BM_PlainSparksLoop"},
                                         {"BM_SpriteFrameOnEightWorkers", "BM_SpriteFrameOnOneThread"},
                                         {"BM_PlainSparksLoop", "BM_MemcpyOfTheFramesVertexBytes"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
