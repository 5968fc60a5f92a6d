// A forest of 3,000 trees per frame: its level of detail (a squared distance and the kit's level
// values per tree) and its culling (the forest's sphere, then each tree's) with the frustum culler;
// beside the same number of squared distances and sphere tests in a plain loop, in the same run.
// The trees' model is never loaded: levels come back empty, which leaves the forest's own work.
// And one frame's advance of an area wind (5 instances of 7 branch and 16 leaf matrices), beside the
// same number of axis-angle matrix builds in a flat loop.
#include "bench/FigureReporter.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/Culler.h"
#include "graphics/scene/SpeedTreeForest.h"
#include "graphics/scene/SpeedTreeInstance.h"
#include "graphics/scene/SpeedTreeModel.h"
#include "graphics/scene/SpeedTreeWind.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

constexpr int kWindInstances = 5;
constexpr int kWindMatrices = 7 + 16;

void BM_AreaWindAdvance(benchmark::State& state)
{
    GraphicsStructures::CSpeedTreeWind wind(kWindInstances);
    wind.SetQuantities(7, 16);
    wind.SetStrengthAndDirection(0.7f, Math::Vector3f(0.6f, 0.8f, 0.0f), true);
    wind.SetGustFrequency(0.5f);
    const float camera[3] = {0.3f, -0.9f, 0.2f};
    double time = 0.0;
    for (auto _ : state)
    {
        time += 1.0 / 60.0;
        wind.Advance(time, camera, true, true);
        benchmark::DoNotOptimize(wind.GetWindInstance(4)->GetLeafMatrix(15)->m[0]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWindInstances * kWindMatrices);
}

// The least the same matrices cost: one rotation about an axis each, no products, no oscillators.
void BM_PlainAxisAngleMatrices(benchmark::State& state)
{
    std::vector<Math::Matrix4x4f> matrices(kWindInstances * kWindMatrices);
    float angle = 0.0f;
    for (auto _ : state)
    {
        angle += 0.001f;
        for (size_t i = 0; i < matrices.size(); ++i)
            matrices[i] = Math::Matrix4x4f::FromAxisAngle(Math::Vector3f(0.6f, 0.8f, 0.0f), angle + float(i) * 0.01f);
        benchmark::DoNotOptimize(matrices.back().m[0]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWindInstances * kWindMatrices);
}
}

BENCHMARK(BM_ForestLevelOfDetailAndCulling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AreaWindAdvance)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainAxisAngleMatrices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainDistancesAndSpheres)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_ForestLevelOfDetailAndCulling", "BM_PlainDistancesAndSpheres"},
                                         {"BM_AreaWindAdvance", "BM_PlainAxisAngleMatrices"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
