// One frame of the floaties over a crowd: 300 floaties (200 stats plates, 50 messages, 50
// off-screen indicators) updated against a world that projects through a perspective matrix and
// answers every ray as clear, with every plate's health changing so each records its values,
// beside a flat loop doing the same 300 matrix x vector projections and std::vector appends of the
// recorded values (a floor: no target look-up, no visibility, no change test), in the same run.
// The table after the run gives the ratio.
#include "FigureReporter.h"

#include "FloatyBenchWorld.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int32_t FloatyBenchStats = 200;
constexpr int32_t FloatyBenchMessages = 50;
constexpr int32_t FloatyBenchIndicators = 50;
constexpr int32_t FloatyBenchTotal = FloatyBenchStats + FloatyBenchMessages + FloatyBenchIndicators;

void BM_FloatyFrame(benchmark::State& state)
{
    FloatyBenchWorld world;
    FloatyBatches batches;
    FloatyContext context{world, batches};
    std::vector<std::unique_ptr<Floaty>> floaties;
    for (int32_t i = 0; i < FloatyBenchTotal; ++i)
    {
        std::unique_ptr<Floaty> floaty;
        if (i < FloatyBenchStats)
            floaty = std::make_unique<StatsFloaty>();
        else if (i < FloatyBenchStats + FloatyBenchMessages)
            floaty = std::make_unique<MessageFloaty>();
        else
            floaty = std::make_unique<OffscreenIndicatorFloaty>();
        floaty->Init(true, static_cast<ObjectId>(i), static_cast<uint32_t>(i + 1), context);
        // Lasting texts, so the set stays the same through the run.
        floaty->SetMessage(YDBase::YDString(u"-12"), MessageFloaty::LastingStyle, 0xFF0000, 0.0f, context);
        floaties.push_back(std::move(floaty));
    }
    for (auto _ : state)
    {
        batches.Clear();
        ++world.frame;
        for (const auto& floaty : floaties)
            floaty->Update(0.016f, context);
        benchmark::DoNotOptimize(batches.statsIds.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * FloatyBenchTotal);
}

// The floor: the same projections and appends, nothing else.
void BM_FlatProjectAndAppend(benchmark::State& state)
{
    std::vector<Math::Vector3f> points;
    for (int32_t i = 0; i < FloatyBenchTotal; ++i)
        points.push_back(FloatyBenchPosition(i));
    std::vector<int32_t> ids;
    std::vector<float> xs;
    std::vector<float> ys;
    std::vector<int32_t> healths;
    uint32_t frame = 0;
    for (auto _ : state)
    {
        ids.clear();
        xs.clear();
        ys.clear();
        healths.clear();
        ++frame;
        for (int32_t i = 0; i < FloatyBenchTotal; ++i)
        {
            const Math::Vector3f& p = points[static_cast<size_t>(i)];
            const Math::Vector4f clip =
                Math::Matrix4x4f::Transform(FloatyBenchProjection(), Math::Vector4f(p.x, p.z + 1.9f, p.y, 1.0f));
            ids.push_back(i + 1);
            xs.push_back((clip.x / clip.w + 1.0f) * 800.0f);
            ys.push_back((1.0f - clip.y / clip.w) * 450.0f);
            healths.push_back(static_cast<int32_t>((frame + static_cast<uint32_t>(i)) % 100));
        }
        benchmark::DoNotOptimize(xs.data());
        benchmark::DoNotOptimize(healths.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * FloatyBenchTotal);
}
}

BENCHMARK(BM_FlatProjectAndAppend);
BENCHMARK(BM_FloatyFrame);
int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({
        {"BM_FloatyFrame", "BM_FlatProjectAndAppend"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
