// The emitter manager's frame: StartFrame and FinishFrame over the update tasks of 2,000 emitters
// (100 objects of 20) on eight pool workers, beside the same updates run one after another in a
// plain loop on one thread, in the same run. Each update does a small fixed amount of arithmetic,
// about what a light sprite emitter step costs. No graphics driver runs, so the particle pools
// are absent and only the task group's cost is measured.
#include "base/app/QMThreadManager.h"
#include "base/threads/ThreadManager.h"
#include "bench/FigureReporter.h"
#include "graphics/renderer/EmitterManager.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNodeEmitter.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"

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
}

BENCHMARK(BM_EmitterFrameOnEightWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EmitterUpdatesInAPlainLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_EmitterFrameOnEightWorkers", "BM_EmitterUpdatesInAPlainLoop"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
