// The emitter manager's frame: StartFrame and FinishFrame over the update tasks of 2,000 emitters
// (100 objects of 20) on eight pool workers, beside the same updates run one after another in a
// plain loop on one thread, in the same run. Each update does a small fixed amount of arithmetic,
// about what a light sprite emitter step costs. No graphics driver runs for them, so only the
// task group's cost is measured.
//
// Then the vertex writers: 64 ribbons of 128 particles written into the compact pool per frame,
// beside 64 sprite emitters of as many particles written into the same pool, over a driver whose
// buffers live in memory.
#include "base/app/QMThreadManager.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/threads/ThreadManager.h"
#include "bench/FigureReporter.h"
#include "graphics/renderer/EmitterManager.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNodeEmitter.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"
#include "graphics/scene/ObjectNodeEmitterSpriteLinked.h"
#include "graphics/scene/ParticleVertexPool.h"
#include "graphics/scene/ParticleVertexPools.h"
#include "tests/support/RecordingGraphicsDriver.h"

#include "tests/support/ProgramThreadManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int kObjects = 100;
constexpr int kEmittersPerObject = 20;
constexpr int kEmitters = kObjects * kEmittersPerObject;

class WorkEmitter final : public GraphicsStructures::ObjectNodeEmitter
{
public:
    using ObjectNodeEmitter::ObjectNodeEmitter;

    void Update(bool, float) override
    {
        float value = m_value;
        for (int i = 0; i < 400; ++i)
            value = std::sqrt(value * 1.0001f + 1.0f);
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
                object->AddEmitterNode(emitter.get());
                rootNode->AddChild(std::move(emitter));
            }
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
    explicit WriterBenchFrontEnd(Graphics::GraphicsDriver* driver) : m_driver(driver) {}
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return m_driver; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return m_driver; }

private:
    Graphics::GraphicsDriver* m_driver;
};

struct WriterBenchRig
{
    QmTest::RecordingGraphicsDriver driver;
    WriterBenchFrontEnd frontEnd{&driver};
    GraphicsStructures::ObjectNodeEmitterBlueprint ribbonBlueprint{YDBase::YDString(u"trail")};
    GraphicsStructures::ObjectNodeEmitterBlueprint spriteBlueprint{YDBase::YDString(u"sparks")};
    std::vector<std::unique_ptr<GraphicsStructures::ObjectNodeEmitterRibbon>> ribbons;
    std::vector<std::unique_ptr<GraphicsStructures::ObjectNodeEmitterSprites>> sprites;

    WriterBenchRig()
    {
        Ydrin::AppServices services;
        services.graphics = &frontEnd;
        Ydrin::RegisterAppServices(services);
        GraphicsStructures::CreateParticleVertexPools();
        for (GraphicsStructures::ObjectNodeEmitterBlueprint* blueprint : {&ribbonBlueprint, &spriteBlueprint})
        {
            blueprint->life = 100.0f;
            blueprint->orientationBehaviour = 2;
            blueprint->ageMap = {{0.0f, 0.0f, {1.0f, 0.5f, 0.25f, 1.0f}, 0.5f, 0.5f},
                                 {1.0f, 0.0f, {1.0f, 1.0f, 1.0f, 0.0f}, 1.0f, 1.0f}};
        }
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
        pool->BeginFrame();
        for (auto& emitter : emitters)
            emitter->WriteVertices();
        pool->EndFrame();
        pool->Reset();
        benchmark::DoNotOptimize(emitters.back()->GetWrittenQuads());
    }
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

BENCHMARK(BM_RibbonWriterSixtyFourRibbons)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SpriteWriterSameParticles)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EmitterFrameOnEightWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EmitterUpdatesInAPlainLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_EmitterFrameOnEightWorkers", "BM_EmitterUpdatesInAPlainLoop"},
                                         {"BM_RibbonWriterSixtyFourRibbons", "BM_SpriteWriterSameParticles"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
