// A forest of 3,000 trees per frame: its level of detail (a squared distance and the kit's level
// values per tree) and its culling (the forest's sphere, then each tree's) with the frustum culler;
// beside the same number of squared distances and sphere tests in a plain loop, in the same run.
// The trees' model is never loaded: levels come back empty, which leaves the forest's own work.
#include "bench/FigureReporter.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/Culler.h"
#include "graphics/scene/SpeedTreeForest.h"
#include "graphics/scene/SpeedTreeInstance.h"
#include "graphics/scene/SpeedTreeModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int kTrees = 3000;

struct ForestBenchRig
{
    ForestBenchRig() : model(nullptr, 0), forest(YDBase::YDString(u"bench"), 1)
    {
        camera = std::make_unique<Renderer::PerspectiveCamera>(u"Bench", false, 0);
        camera->SetPerspective(1.2f, 16.0f / 9.0f, 0.5f, 300.0f);
        camera->SetTransform({0.0f, 0.0f, 2.0f}, Math::Quaternion(0.5f, 0.5f, 0.5f, 0.5f));
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(-150.0f, 150.0f);
        std::uniform_real_distribution<float> scales(0.5f, 12.0f);
        for (int i = 0; i < kTrees; ++i)
        {
            trees.push_back(model.CreateInstance());
            trees.back()->SetPosition(Math::Vector4f(spread(random), spread(random), 0.0f, 1.0f));
            trees.back()->SetScale(scales(random));
            forest.AddInstance(trees.back().get());
        }
        GraphicsStructures::SetTreeCamera(camera.get());
    }
    std::unique_ptr<Renderer::PerspectiveCamera> camera;
    GraphicsStructures::SpeedTreeModel model;
    std::vector<std::unique_ptr<GraphicsStructures::SpeedTreeInstance>> trees;
    GraphicsStructures::SpeedTreeForest forest;
};

ForestBenchRig& GetForestBenchRig()
{
    static ForestBenchRig* rig = new ForestBenchRig();
    return *rig;
}

void BM_ForestLevelOfDetailAndCulling(benchmark::State& state)
{
    ForestBenchRig& rig = GetForestBenchRig();
    for (auto _ : state)
    {
        rig.forest.UpdateLevelOfDetail();
        rig.forest.Cull();
        benchmark::DoNotOptimize(rig.forest.GetFlags());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTrees);
}

// The least the same work costs: a squared distance, a clamped ratio and a sphere test per tree.
void BM_PlainDistancesAndSpheres(benchmark::State& state)
{
    ForestBenchRig& rig = GetForestBenchRig();
    Renderer::IGenericMeshFrustumCuller culler;
    const Math::Vector3f camera = rig.camera->GetPosition();
    for (auto _ : state)
    {
        culler.Begin(*rig.camera);
        float values = 0.0f;
        int passed = 0;
        for (const auto& tree : rig.trees)
        {
            const Math::VectorUA4f& p = tree->GetPosition();
            const float d = (p.x - camera.x) * (p.x - camera.x) + (p.y - camera.y) * (p.y - camera.y) +
                            (p.z - camera.z) * (p.z - camera.z);
            const float nearSquared = tree->GetNearDistanceSquared();
            const float farSquared = tree->GetFarDistanceSquared();
            values += 1.0f - std::clamp((d - nearSquared) / (farSquared - nearSquared), 0.0f, 1.0f);
            const Math::VectorUA4f& c = tree->GetBoundingCentre();
            passed += culler.TestSphere(Math::Vector3f(c.x, c.y, c.z), tree->GetBoundingRadius());
        }
        benchmark::DoNotOptimize(values);
        benchmark::DoNotOptimize(passed);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTrees);
}
}

BENCHMARK(BM_ForestLevelOfDetailAndCulling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainDistancesAndSpheres)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_ForestLevelOfDetailAndCulling", "BM_PlainDistancesAndSpheres"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
