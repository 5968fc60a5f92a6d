// The light manager's per-frame work for 2,000 visible nodes against 64 moving point lights and 4
// probes: LightNode and the constant update of every node, beside the plain influence computation
// of every node-light pair over the same scene, in the same run.
#include "graphics/renderer/LightManager.h"
#include "graphics/renderer/NodeLightSet.h"
#include "graphics/scene/IRenderableNode.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNodeLight.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int kNodes = 2000;
constexpr int kPointLights = 64;
constexpr int kProbes = 4;

class BenchNode final : public Graphics::IRenderableNode
{
public:
    explicit BenchNode(const Math::Vector4f& centre) { sphere.Set(centre, 1.0f); }
    const Math::Matrix4x4f& GetWorldTransform() override { return Math::Matrix4x4f::Identity(); }
    const Math::Matrix4x4f& GetObjectTransform() override { return Math::Matrix4x4f::Identity(); }
    const YDBase::YDString& GetName() override { return name; }
    void Render(Renderer::RenderContext& /*context*/) override {}
    Graphics::MaterialObjectInstance* GetMaterialObjectInstance() override { return nullptr; }
    uint32_t GetNodeType() override { return kTypeMesh; }
    Renderer::NodeLightSet* GetLightSet() override { return &set; }
    bool GetWorldBoundingSphere(Math::Sphere& out) override
    {
        out = sphere;
        return true;
    }
    YDBase::YDString name;
    Math::Sphere sphere;
    Renderer::NodeLightSet set;
};

void PlaceAt(GraphicsStructures::ObjectNode& node, const Math::Vector4f& at)
{
    node.SetTranslation(at);
    node.UpdateWorldTransform(Math::Matrix4x4f::Identity(), Math::Matrix4x4f::Identity(), Math::Matrix4x4f::Identity());
}

struct LightBenchRig
{
    std::unique_ptr<GraphicsStructures::Object> object;
    std::vector<GraphicsStructures::ObjectNodeLight*> lights;
    std::vector<GraphicsStructures::ObjectNodePointLight*> points;
    std::vector<std::unique_ptr<BenchNode>> nodes;
    std::unique_ptr<Renderer::LightManagerDefault> manager;
    std::mt19937 random{1};
    float phase = 0.0f;

    LightBenchRig()
    {
        object = std::make_unique<GraphicsStructures::Object>(u"BenchLights", 0, 0, 0, true);
        auto root = std::make_unique<GraphicsStructures::ObjectNode>(object.get(), nullptr);
        GraphicsStructures::ObjectNode* rootNode = root.get();
        object->SetRootNode(std::move(root));
        std::uniform_real_distribution<float> spread(-100.0f, 100.0f);
        const auto where = [&] { return Math::Vector4f(spread(random), spread(random), spread(random) * 0.1f, 1.0f); };
        for (int i = 0; i < kPointLights + kProbes; ++i)
        {
            std::unique_ptr<GraphicsStructures::ObjectNodeLight> light;
            if (i < kPointLights)
            {
                auto point = std::make_unique<GraphicsStructures::ObjectNodePointLight>(object.get(), nullptr);
                point->SetRadius(20.0f);
                point->SetColour(Math::Vector4f(1.0f, 0.8f, 0.6f, 1.0f));
                points.push_back(point.get());
                light = std::move(point);
            }
            else
            {
                light = std::make_unique<GraphicsStructures::ObjectNodeLightProbe>(object.get(), nullptr);
            }
            PlaceAt(*light, where());
            lights.push_back(light.get());
            object->AddLightNode(light.get());
            rootNode->AddChild(std::move(light));
        }
        for (int i = 0; i < kNodes; ++i)
            nodes.push_back(std::make_unique<BenchNode>(where()));
        manager = std::make_unique<Renderer::LightManagerDefault>(nullptr, 2);
        manager->SetFixedFrameTime(1.0f / 60.0f);
        manager->ObjectAdded(object.get());
    }

    void MoveLights()
    {
        phase += 0.05f;
        for (size_t i = 0; i < points.size(); ++i)
        {
            Math::Vector4f at;
            points[i]->GetPosition(at);
            at.x += (i % 2 ? 0.3f : -0.3f);
            at.y += (i % 3 ? 0.2f : -0.2f);
            PlaceAt(*points[i], at);
        }
    }
};

LightBenchRig& GetRig()
{
    static LightBenchRig* rig = new LightBenchRig();
    return *rig;
}

void BM_LightNodeAndConstants(benchmark::State& state)
{
    LightBenchRig& rig = GetRig();
    const Math::Vector4f bias(0.1f, 0.1f, 0.1f, 0.0f);
    for (auto _ : state)
    {
        rig.MoveLights();
        rig.manager->Update();
        for (const auto& node : rig.nodes)
        {
            rig.manager->LightNode(node.get());
            benchmark::DoNotOptimize(node->set.GetConstants(bias));
        }
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_LightNodeAndConstants);

// Baseline: only the influence of every node-light pair, no choice, no fades, no constants.
void BM_BruteForceInfluence(benchmark::State& state)
{
    LightBenchRig& rig = GetRig();
    for (auto _ : state)
    {
        rig.MoveLights();
        float sum = 0.0f;
        for (const auto& node : rig.nodes)
            for (GraphicsStructures::ObjectNodeLight* light : rig.lights)
                sum += light->ComputeInfluence(node->sphere.GetCentre(), node->sphere.GetRadius(), -1, -1);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_BruteForceInfluence);
}

BENCHMARK_MAIN();
