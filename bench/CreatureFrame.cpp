// The creature's own per-frame steps (leash check, incline, AI-step throttle and the controller
// growth of a capsule at full size) for 1,000 creatures standing in one area, against a loop of one
// empty virtual call per creature in the same run. The table after the run gives the figure per
// creature and its ratio to the baseline.

#include "EmptyVirtualCall.h"
#include "FigureReporter.h"

#include "tests/world/objects/CreatureEventFixture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int CreatureCount = 1000;
constexpr float FrameSeconds = 1.0f / 60.0f;
constexpr int32_t FrameMs = 16;

struct Scene
{
    Scene()
    {
        for (int i = 0; i < CreatureCount; ++i)
        {
            const Math::Vector3f at(static_cast<float>(i % 40) * 3.0f, static_cast<float>(i / 40) * 3.0f, 0.0f);
            creatures.push_back(CreatureWorld::MakeCreature(&area, at));
            CCCreature& creature = *creatures.back();
            healths.push_back(std::make_unique<CreatureWorld::Health>(creature));
            creature.SetLeash(at, 20.0f);
            creature.SetInclineLimits(20.0f, 20.0f, 0);
            creature.SetModelMode(static_cast<uint32_t>(i % 3));
            creature.CreateCharacterController();
        }
        // One frame settles the incline targets and grows every capsule to its full size.
        for (auto& creature : creatures)
            creature->AIUpdate(FrameSeconds);
    }

    CreatureWorld::Fixture world;
    CreatureWorld::Area area;
    std::vector<std::unique_ptr<CCCreature>> creatures;
    std::vector<std::unique_ptr<CreatureWorld::Health>> healths;
};

void BM_CreatureFrameSteps(benchmark::State& state)
{
    Scene scene;
    int64_t ran = 0;
    for (auto _ : state)
    {
        for (auto& creature : scene.creatures)
        {
            creature->CheckLeash(FrameMs);
            creature->ApplyIncline(FrameSeconds);
            float elapsed = FrameSeconds;
            ran += creature->ThrottleUpdate(elapsed) ? 1 : 0;
            creature->GrowCharacterController();
        }
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations() * CreatureCount);
}
BENCHMARK(BM_CreatureFrameSteps);

void BM_EmptyVirtualCall(benchmark::State& state)
{
    BenchSupport::RunEmptyVirtualCalls(state, CreatureCount);
}
BENCHMARK(BM_EmptyVirtualCall);

class RatioReporter : public BenchSupport::FigureReporter
{
public:
    void PrintTable() const override
    {
        const auto base = m_times.find("BM_EmptyVirtualCall");
        const auto steps = m_times.find("BM_CreatureFrameSteps");
        if (base == m_times.end() || steps == m_times.end())
            return;
        std::printf("\nns per frame of %d creatures\n", CreatureCount);
        std::printf("%-24s %10.1f  (%.1f ns per creature, %.1fx of %.1f)\n", "BM_CreatureFrameSteps", steps->second,
                    steps->second / CreatureCount, steps->second / base->second, base->second);
    }

protected:
    void OnFigure(const Run& run) override { m_times[run.run_name.function_name] = run.GetAdjustedCPUTime(); }

private:
    std::map<std::string, double> m_times;
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
