// The physics scene's teardown: 100 to 3,200 dynamic boxes standing in groups of 25 on a static
// floor box each, the groups 200 m apart, one step simulated so that their contacts exist, then
// every box released one after the other as the creatures leaving an area release theirs. The
// world grows by groups, so each box's neighbourhood stays the same: the cost per box released
// should not grow with the world (the table after the run gives each size against the smallest).
#include "bench/FigureReporter.h"
#include "bench/PhysicsBenchScene.h"
#include "base/time/ITimer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kGroupSize = 25;
constexpr float kGroupSpacing = 200.0f;

std::vector<NxActor*> TeardownFill(NxScene& scene, int count)
{
    const int groups = (count + kGroupSize - 1) / kGroupSize;
    int columns = 1;
    while (columns * columns < groups)
        ++columns;
    NxBoxShapeDesc floor;
    floor.dimensions = NxVec3{8.0f, 8.0f, 0.5f};
    NxActorDesc still;
    still.shapes[still.shapeCount++] = &floor;
    NxBoxShapeDesc crate;
    crate.dimensions = NxVec3{0.4f, 0.4f, 0.4f};
    NxBodyDesc body;
    NxActorDesc falling;
    falling.body = &body;
    falling.density = 1.0f;
    falling.shapes[falling.shapeCount++] = &crate;
    std::vector<NxActor*> boxes;
    for (int g = 0; g < groups; ++g)
    {
        const float x = float(g % columns) * kGroupSpacing, y = float(g / columns) * kGroupSpacing;
        still.globalPose.t = NxVec3{x, y, -0.5f};
        scene.createActor(still);
        for (int i = 0; i < kGroupSize && int(boxes.size()) < count; ++i)
        {
            falling.globalPose.t = NxVec3{x + float(i % 5) * 1.0f, y + float(i / 5) * 1.0f, 0.4f};
            boxes.push_back(scene.createActor(falling));
        }
    }
    return boxes;
}

void BM_ReleaseEveryBox(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::unique_ptr<Physics::PhysicsWorld> world;
    Physics::PhysicsScene* scene = StartPhysicsBenchScene(state, world);
    if (!scene)
        return;
    NxScene& sdk = *scene->GetSdkScene();
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::vector<NxActor*> boxes = TeardownFill(sdk, count);
        sdk.simulate(1.0f / 30.0f);
        sdk.flushStream();
        sdk.fetchResults(NX_RIGID_BODY_FINISHED, true);
        state.ResumeTiming();
        for (NxActor* box : boxes)
            sdk.releaseActor(*box);
        state.PauseTiming();
        // The floors go too, outside the measured time.
        while (sdk.getNbActors() > 0)
            sdk.releaseActor(*sdk.getActors()[sdk.getNbActors() - 1]);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_ReleaseEveryBox)->Arg(100)->Arg(400)->Arg(800)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond);

class TeardownReporter final : public BenchSupport::FigureReporter
{
public:
    void PrintTable() const override
    {
        double first = 0.0;
        for (const int count : {100, 400, 800, 1600, 3200})
        {
            const auto found = m_times.find("BM_ReleaseEveryBox/" + std::to_string(count));
            if (found == m_times.end())
                continue;
            const double perBoxUs = found->second * 1000.0 / count;
            if (first == 0.0)
                first = perBoxUs;
            std::printf("%-24s %10.3f ms  (%.3f us per box, %.2fx of the smallest)\n", found->first.c_str(),
                        found->second, perBoxUs, perBoxUs / first);
        }
    }

protected:
    void OnFigure(const Run& run) override
    {
        const std::string name = run.run_name.function_name;
        m_times[run.run_name.args.empty() ? name : name + "/" + run.run_name.args] = run.GetAdjustedCPUTime();
    }

private:
    std::map<std::string, double> m_times;
};
}

int main(int argc, char** argv)
{
    TeardownReporter reporter;
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
