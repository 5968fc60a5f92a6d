// The light manager's per-frame work for 2,000 visible nodes against 64 moving point lights and 4
// probes: LightNode and the constant update of every node, beside the same choice, fades and
// constants done the plain way over every node-light pair, and beside the floor of the influence
// computation alone of every pair over the same scene, in the same run. The table after the run
// gives the figure against both.
#include "bench/FigureReporter.h"
#include "graphics/renderer/LightManager.h"
#include "graphics/renderer/NodeLightSet.h"
#include "graphics/scene/IRenderableNode.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNodeLight.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Builds one scene of nodes and lights and times three ways of lighting it, each moving the point
// lights once per iteration, which stands for a frame. The three benchmarks share a single rig, so
// light positions carry on from one to the next. The first goes through the light manager and each
// node's own light set. The other two leave the manager alone and ask the lights directly for
// their influence, over 2,000 x 68 = 136,000 pairs a frame.
constexpr int kNodes = 2000;
constexpr int kPointLights = 64;
constexpr int kProbes = 4;

// The least a node needs to be lit: a fixed bounding sphere of radius 1 and a light set of its own
// that lasts from frame to frame. Transforms are identity, and there is nothing to draw.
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

// The translation has to be set before the world transform is recomputed from it. Identity
// matrices stand in for the parents, so a light's position in the world is just the translation
// given.
void PlaceAt(GraphicsStructures::ObjectNode& node, const Math::Vector4f& at)
{
    node.SetTranslation(at);
    node.UpdateWorldTransform(Math::Matrix4x4f::Identity(), Math::Matrix4x4f::Identity(), Math::Matrix4x4f::Identity());
}

// The object's node tree owns the lights. The vectors lights and points only borrow them: lights
// holds all 68, points just the 64 that move.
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
        // Spreads positions over 200 x 200 units but only 20 in height, from -10 to 10. Lights and
        // nodes are both placed with it.
        const auto where = [&] { return Math::Vector4f(spread(random), spread(random), spread(random) * 0.1f, 1.0f); };
        for (int i = 0; i < kPointLights + kProbes; ++i)
        {
            std::unique_ptr<GraphicsStructures::ObjectNodeLight> light;
            if (i < kPointLights)
            {
                auto point = std::make_unique<GraphicsStructures::ObjectNodePointLight>(object.get(), nullptr);
                point->SetRadius(20.0f);
                point->SetColour(Math::Vector4f(1.0f, 0.8f, 0.6f, 1.0f));
                // The raw pointer is taken while the typed unique_ptr still holds the light, since
                // the next line moves it away.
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
            // Handing the light to the root node gives up ownership, so this must come after the
            // calls above that use light.get().
            rootNode->AddChild(std::move(light));
        }
        for (int i = 0; i < kNodes; ++i)
            nodes.push_back(std::make_unique<BenchNode>(where()));
        manager = std::make_unique<Renderer::LightManagerDefault>(nullptr, 2);
        // A fixed frame time keeps the manager's time step independent of how fast the benchmark
        // runs. The plain version derives its fade step from the same 1/60 second.
        manager->SetFixedFrameTime(1.0f / 60.0f);
        // The object is handed over once all its lights are attached.
        manager->ObjectAdded(object.get());
    }

    // Shifts each point light by a constant step chosen by its index, starting from where the last
    // call left it. Light 0 moves by (-0.3, -0.2), light 1 by (0.3, 0.2) and light 3 by (0.3,
    // -0.2). Probes are not in points and stay where they are.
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
    // Built on the first call, which each benchmark makes before its timed loop, and never
    // deleted, so the scene is not torn down at exit.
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
        // The manager is updated once per frame, after the lights have moved and before any node
        // is lit. The constants are then read from the set that belongs to the node just lit.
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

// The same per-frame work the plain way: every node-light pair's influence, the four strongest
// lights kept by insertion, each chosen light's fade stepped, and the node's 13 constants written
// from the chosen lights' positions and fades.
struct PlainLitNode
{
    // Slots run from the strongest light to the weakest, and the same index in influence and fade
    // belongs to the same slot. An empty slot has a null light and influence 0.
    GraphicsStructures::ObjectNodeLight* chosen[4] = {};
    float influence[4] = {};
    float fade[4] = {};
    // Three constants for each of the four slots, plus one at the end.
    Math::Vector4f constants[13];
};

void BM_PlainChooseFadeAndConstants(benchmark::State& state)
{
    LightBenchRig& rig = GetRig();
    std::vector<PlainLitNode> lit(rig.nodes.size());
    // A full fade takes a quarter of a second: the step is about 0.067, or some 15 frames from 0
    // to 1.
    constexpr float fadeStep = (1.0f / 60.0f) / 0.25f;
    for (auto _ : state)
    {
        rig.MoveLights();
        for (size_t n = 0; n < rig.nodes.size(); ++n)
        {
            const BenchNode& node = *rig.nodes[n];
            PlainLitNode& out = lit[n];
            GraphicsStructures::ObjectNodeLight* previous[4];
            // Last frame's choice has to be saved before the slots are cleared, because the fade
            // step below asks which lights were already there.
            std::copy(std::begin(out.chosen), std::end(out.chosen), previous);
            std::fill(std::begin(out.chosen), std::end(out.chosen), nullptr);
            std::fill(std::begin(out.influence), std::end(out.influence), 0.0f);
            for (GraphicsStructures::ObjectNodeLight* light : rig.lights)
            {
                const float influence =
                    light->ComputeInfluence(node.sphere.GetCentre(), node.sphere.GetRadius(), -1, -1);
                // Slot 3 holds the weakest light kept, so one comparison rejects most candidates
                // once the slots are full. As empty slots hold 0, a light without influence is
                // never chosen, and on a tie the earlier light stays.
                if (influence <= out.influence[3])
                    continue;
                int slot = 3;
                // Moves weaker lights down one slot until the new one fits. With 0.9, 0.5, 0.2, 0
                // and a new 0.6, the 0.2 and 0.5 move down and the result is 0.9, 0.6, 0.5, 0.2.
                for (; slot > 0 && out.influence[slot - 1] < influence; --slot)
                {
                    out.influence[slot] = out.influence[slot - 1];
                    out.chosen[slot] = out.chosen[slot - 1];
                }
                out.influence[slot] = influence;
                out.chosen[slot] = light;
            }
            for (int slot = 0; slot < 4; ++slot)
            {
                const bool kept = out.chosen[slot] != nullptr && std::find(std::begin(previous), std::end(previous),
                                                                           out.chosen[slot]) != std::end(previous);
                // A light that was not among last frame's four starts at 0, as does an empty slot.
                // Otherwise the slot's fade grows by one step and stops at 1, so 0.95 becomes 1.
                out.fade[slot] = kept ? std::min(1.0f, out.fade[slot] + fadeStep) : 0.0f;
                Math::Vector4f at(0.0f, 0.0f, 0.0f, 0.0f);
                if (out.chosen[slot])
                    out.chosen[slot]->GetPosition(at);
                // Slot n fills constants 3n to 3n + 2, so slot 3 ends at 11 and leaves 12 for the
                // bias. An empty slot writes a zero position.
                out.constants[slot * 3] = at;
                out.constants[slot * 3 + 1] = Math::Vector4f(out.fade[slot], out.influence[slot], 0.0f, 0.0f);
                out.constants[slot * 3 + 2] = Math::Vector4f(1.0f, 0.8f, 0.6f, 1.0f);
            }
            out.constants[12] = Math::Vector4f(0.1f, 0.1f, 0.1f, 0.0f);
            benchmark::DoNotOptimize(out.constants);
        }
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_PlainChooseFadeAndConstants);

// Kept as the floor: only the influence of every node-light pair, no choice, no fades, no
// constants.
void BM_BruteForceInfluence(benchmark::State& state)
{
    LightBenchRig& rig = GetRig();
    for (auto _ : state)
    {
        rig.MoveLights();
        // The sum gives the influences a use. Without it and DoNotOptimize the compiler could drop
        // work whose result nobody reads.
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

int main(int argc, char** argv)
{
    // One figure appears against two baselines: the first pair compares it with the same work done
    // plainly, the second with the influence computation alone.
    BenchSupport::PairReporter reporter({{"BM_LightNodeAndConstants", "BM_PlainChooseFadeAndConstants"},
                                         {"BM_LightNodeAndConstants", "BM_BruteForceInfluence"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
