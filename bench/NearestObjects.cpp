// The area's nearest-object walk over 1,000 and 10,000 objects sorted by x, asking for 1 and 10
// results, against a brute-force std::partial_sort of every object by squared distance; and the
// cluster centre over 100 candidates against the bare loops that measure every pairwise distance.
// The table after the run gives each figure against its baseline.

#include "FigureReporter.h"

#include "world/areas/CCAreaSearch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// Times two ways of finding the nearest objects and two amounts of work over cluster candidates,
// all on data made from fixed seeds. The walk and the full sort share the scenes SceneOf hands out
// and step through the same sequence of origins, so their figures answer the same questions. The
// cluster search and the pairwise loop likewise each build the same candidate list before timing
// starts. main then pairs the results by their registered names.
struct Scene
{
    explicit Scene(size_t count)
    {
        std::mt19937 random(1234);
        std::uniform_real_distribution<float> coordinate(0.0f, 200.0f);
        for (size_t i = 0; i < count; ++i)
            positions.emplace_back(coordinate(random), coordinate(random), coordinate(random) / 50.0f);
        // The walk is given positions in ascending x, so the scene has to be sorted before it is
        // handed out; the partial sort would work in any order.
        std::sort(positions.begin(), positions.end(),
                  [](const Math::Vector3f& a, const Math::Vector3f& b) { return a.x < b.x; });
    }
    std::vector<Math::Vector3f> positions;
};

// Both scenes are built on the first call, whichever size is asked for, and live until the program
// ends. Any count other than 1000 gets the large scene.
const Scene& SceneOf(size_t count)
{
    static const Scene small(1000);
    static const Scene large(10000);
    return count == 1000 ? small : large;
}

void BM_NearestWalk(benchmark::State& state, size_t objects, int32_t count)
{
    const Scene& scene = SceneOf(objects);
    const std::vector<Math::Vector3f>& p = scene.positions;
    std::vector<AreaSearch::NearestHit> hits;
    size_t origin = 0;
    for (auto _ : state)
    {
        // 7919 shares no factor with 1000 or 10000, so every index serves as origin once before
        // one repeats: with 1000 objects the origins run 919, 838, 757 and so on.
        origin = (origin + 7919) % p.size();
        // Both callbacks return true for every index, so no object is turned away by them.
        AreaSearch::WalkNearest(
            p.size(), origin, false, p[origin], count,
            [&](size_t i, Math::Vector3f& out) {
                out = p[i];
                return true;
            },
            [](size_t) { return true; }, hits);
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK_CAPTURE(BM_NearestWalk, 1000x1, 1000, 1);
BENCHMARK_CAPTURE(BM_NearestWalk, 1000x10, 1000, 10);
BENCHMARK_CAPTURE(BM_NearestWalk, 10000x1, 10000, 1);
BENCHMARK_CAPTURE(BM_NearestWalk, 10000x10, 10000, 10);

void BM_PartialSortAll(benchmark::State& state, size_t objects, size_t count)
{
    const Scene& scene = SceneOf(objects);
    const std::vector<Math::Vector3f>& p = scene.positions;
    std::vector<AreaSearch::NearestHit> all;
    size_t origin = 0;
    for (auto _ : state)
    {
        origin = (origin + 7919) % p.size();
        // Clearing keeps the capacity, so after the first step the list is refilled without
        // allocating.
        all.clear();
        for (size_t i = 0; i < p.size(); ++i)
            if (i != origin)
                all.push_back({AreaSearch::DistanceSquared(p[i], p[origin]), i});
        // The origin was left out, so 1000 objects give 999 entries, and count must not exceed
        // that. Squared distances sort in the same order as true ones, which saves the roots.
        std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count), all.end(),
                          [](const AreaSearch::NearestHit& a, const AreaSearch::NearestHit& b) {
                              return a.distanceSquared < b.distanceSquared;
                          });
        benchmark::DoNotOptimize(all.data());
    }
}
BENCHMARK_CAPTURE(BM_PartialSortAll, 1000x1, 1000, 1);
BENCHMARK_CAPTURE(BM_PartialSortAll, 1000x10, 1000, 10);
BENCHMARK_CAPTURE(BM_PartialSortAll, 10000x1, 10000, 1);
BENCHMARK_CAPTURE(BM_PartialSortAll, 10000x10, 10000, 10);

// 100 candidates in a 30 m square, a third of them friendly, a few dead.
std::vector<AreaSearch::ClusterCandidate> ClusterScene()
{
    std::mt19937 random(99);
    std::uniform_real_distribution<float> coordinate(0.0f, 30.0f);
    std::vector<AreaSearch::ClusterCandidate> candidates;
    // The first flag is false for the 34 indices divisible by 3; the second is true for six: 0,
    // 17, 34, 51, 68 and 85.
    for (int i = 0; i < 100; ++i)
        candidates.push_back({{coordinate(random), coordinate(random), 0.0f}, i % 3 != 0, i % 17 == 0});
    return candidates;
}

void BM_ClusterCentre(benchmark::State& state)
{
    const std::vector<AreaSearch::ClusterCandidate> candidates = ClusterScene();
    uint32_t seed = 1;
    // The seed is captured by reference and carries on from step to step, so later searches draw
    // other numbers. Unsigned arithmetic wraps, and the first draw is 1103527590.
    const std::function<uint32_t()> draw = [&seed] { return seed = seed * 1103515245u + 12345u; };
    Math::Vector3f centre;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(AreaSearch::FindClusterCentre(candidates, 5.0f, 2, 10, draw, centre));
        benchmark::DoNotOptimize(centre);
    }
}
BENCHMARK(BM_ClusterCentre);

// The floor under any cluster search: every pairwise distance, once.
void BM_PairwiseDistances(benchmark::State& state)
{
    const std::vector<AreaSearch::ClusterCandidate> candidates = ClusterScene();
    for (auto _ : state)
    {
        float sum = 0.0f;
        // Starting j at i + 1 counts each pair once: 100 candidates give 100 * 99 / 2 = 4950
        // distances.
        for (size_t i = 0; i < candidates.size(); ++i)
            for (size_t j = i + 1; j < candidates.size(); ++j)
                sum += std::sqrt(AreaSearch::DistanceSquared(candidates[i].position, candidates[j].position));
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PairwiseDistances);
}

int main(int argc, char** argv)
{
    // The part after the slash is the label given to BENCHMARK_CAPTURE, so renaming a function or
    // label means changing its string here too.
    BenchSupport::PairReporter reporter({
        {"BM_NearestWalk/1000x1", "BM_PartialSortAll/1000x1"},
        {"BM_NearestWalk/1000x10", "BM_PartialSortAll/1000x10"},
        {"BM_NearestWalk/10000x1", "BM_PartialSortAll/10000x1"},
        {"BM_NearestWalk/10000x10", "BM_PartialSortAll/10000x10"},
        {"BM_ClusterCentre", "BM_PairwiseDistances"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
