// The movement sounds of 200 walking creatures per frame (emitter placement, the environment
// timer and the walk/run value, with the audio director's own emitters), against the same walk
// with the same steps on plain structs, and against the floor of the walk with one empty virtual
// call per creature, in the same run. The table after the run gives the ratios.

#include "EmptyVirtualCall.h"
#include "FigureReporter.h"

#include "FMOD/AudioDirector.h"
#include "base/app/services/AppServices.h"
#include "tests/world/objects/CreatureEventFixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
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

// The same steps the plain way: two emitters of plain fields per creature moved to the raised
// position, the environment timer counting down and, when it runs out, the area's environment name
// copied to both emitters, and the walk/run value stepped by the locomotion mode.
struct PlainSoundEmitter
{
    Math::Vector3f at;
    std::u16string environment;
};

struct PlainMovementSounds
{
    PlainSoundEmitter emitters[2];
    float environmentTimer = 0.0f;
    float walkRun = 0.0f;
    int32_t locomotion = 0;
};

void BM_WalkWithPlainSoundSteps(benchmark::State& state)
{
    Scene scene;
    const std::u16string areaEnvironment = u"generic_outdoor";
    std::vector<PlainMovementSounds> sounds(CreatureCount);
    uint32_t draw = 1;
    for (int i = 0; i < CreatureCount; ++i)
        sounds[static_cast<size_t>(i)].locomotion = i % 2 == 0 ? 2 : 1;
    for (auto _ : state)
    {
        scene.Walk();
        for (int i = 0; i < CreatureCount; ++i)
        {
            PlainMovementSounds& s = sounds[static_cast<size_t>(i)];
            const Math::Vector3f at = scene.creatures[static_cast<size_t>(i)]->GetPositionValue();
            const Math::Vector3f raised(at.x, at.y, at.z + 0.9f);
            s.emitters[0].at = raised;
            s.emitters[1].at = raised;
            s.environmentTimer -= FrameSeconds;
            if (s.environmentTimer < 0.0f)
            {
                draw = draw * 1103515245u + 12345u;
                s.environmentTimer = static_cast<float>((draw >> 16) % 100) * 0.002f + 0.3f;
                s.emitters[0].environment = areaEnvironment;
                s.emitters[1].environment = areaEnvironment;
            }
            if (s.locomotion == 2)
                s.walkRun = std::min(1.0f, s.walkRun + FrameSeconds);
            else
                s.walkRun = std::max(0.0f, s.walkRun - FrameSeconds);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sounds.front().walkRun);
    state.SetItemsProcessed(state.iterations() * CreatureCount);
}
BENCHMARK(BM_WalkWithPlainSoundSteps);

struct Step
{
    virtual ~Step() = default;
    virtual void Run() = 0;
};

struct EmptyStep final : Step
{
    void Run() override {}
};

// Kept as the floor: the walk alone with one empty virtual call per creature.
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
            BenchSupport::Opaque(step.get())->Run();
        }
    }
    state.SetItemsProcessed(state.iterations() * CreatureCount);
}
BENCHMARK(BM_WalkWithEmptyVirtualCall);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_CreatureMovementSounds", "BM_WalkWithPlainSoundSteps"},
                                         {"BM_CreatureMovementSounds", "BM_WalkWithEmptyVirtualCall"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
