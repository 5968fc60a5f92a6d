// The movement sounds of 200 walking creatures per frame (emitter placement, the environment
// timer and the walk/run value, with the audio director's own emitters), against the same walk
// with one empty virtual call per creature in the same run. The table after the run gives the
// ratio.

#include "FigureReporter.h"

#include "FMOD/AudioDirector.h"
#include "base/app/services/AppServices.h"
#include "tests/world/objects/CreatureEventFixture.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int CreatureCount = 200;
constexpr float FrameSeconds = 1.0f / 60.0f;
constexpr float StepLength = 0.05f;

struct Scene
{
    Scene() : previous(Ydrin::GetAppServices())
    {
        Ydrin::AppServices services = previous;
        services.audio = &AudioDirector::Get();
        Ydrin::RegisterAppServices(services);
        for (int i = 0; i < CreatureCount; ++i)
        {
            const Math::Vector3f at(static_cast<float>(i % 20) * 3.0f, static_cast<float>(i / 20) * 3.0f, 0.0f);
            creatures.push_back(CreatureWorld::MakeCreature(&area, at));
            creatures.back()->GetMovementController().SetLocomotionMode(i % 2 == 0 ? 2 : 1);
        }
        // The first frame makes the emitters.
        for (auto& creature : creatures)
            creature->UpdateMovementSounds(FrameSeconds);
    }
    ~Scene() { Ydrin::RegisterAppServices(previous); }

    // Every creature takes one step along +y, turning back at the end of a lane.
    void Walk()
    {
        for (auto& creature : creatures)
        {
            Math::Vector3f at = creature->GetPositionValue();
            at.y = at.y > 60.0f ? 0.0f : at.y + StepLength;
            creature->SetPosition(at, false);
        }
    }

    CreatureWorld::Fixture world;
    Ydrin::AppServices previous;
    CreatureWorld::Area area;
    std::vector<std::unique_ptr<CCCreature>> creatures;
};

void BM_CreatureMovementSounds(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        scene.Walk();
        for (auto& creature : scene.creatures)
            creature->UpdateMovementSounds(FrameSeconds);
    }
    benchmark::DoNotOptimize(scene.creatures.front()->GetWalkRunValue());
    state.SetItemsProcessed(state.iterations() * CreatureCount);
}
BENCHMARK(BM_CreatureMovementSounds);

struct Step
{
    virtual ~Step() = default;
    virtual void Run() = 0;
};

struct EmptyStep final : Step
{
    void Run() override {}
};

void BM_WalkWithEmptyVirtualCall(benchmark::State& state)
{
    Scene scene;
    std::vector<std::unique_ptr<Step>> steps;
    for (int i = 0; i < CreatureCount; ++i)
        steps.push_back(std::make_unique<EmptyStep>());
    for (auto _ : state)
    {
        scene.Walk();
        for (auto& step : steps)
        {
            Step* called = step.get();
            benchmark::DoNotOptimize(called);
            called->Run();
        }
    }
    state.SetItemsProcessed(state.iterations() * CreatureCount);
}
BENCHMARK(BM_WalkWithEmptyVirtualCall);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_CreatureMovementSounds", "BM_WalkWithEmptyVirtualCall"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
