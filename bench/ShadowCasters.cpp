// Taking 5,000 shadow casters into a map: the partition commander's handling of each caster the
// light's culling camera reports (mask with frame stamp, caster-only flag, the caster box grown in
// light space), beside the same steps over plain caster records, and beside the floor of a plain
// loop that only moves the same spheres into light space, in the same run. The library's own query
// is the occlusion benchmarks' business.
#include "base/app/services/IBaseObject.h"
#include "base/math/Sphere.h"
#include "bench/FigureReporter.h"
#include "graphics/renderer/ShadowMapCasters.h"
#include "graphics/renderer/ShadowMaps.h"
#include "graphics/renderer/SubmissionDirectives.h"
#include "graphics/scene/IRenderableNode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int kCasters = 5000;

class BenchObject final : public Graphics::IBaseObject
{
public:
    using Graphics::IBaseObject::GetBoundingSphere;
    using Graphics::IBaseObject::GetOrientation;
    using Graphics::IBaseObject::GetPosition;
    using Graphics::IBaseObject::GetWorldCorners;
    void GetPosition(Math::Vector4f& position) override { position = Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f); }
    void GetOrientation(Math::Quaternion& orientation) override { orientation = Math::Quaternion(); }
    void GetWorldCorners(Math::Vector4f*) override {}
    bool GetBoundingSphere(float*, float&) override { return false; }
};

class BenchCaster final : public Graphics::IRenderableNode
{
public:
    BenchCaster(Graphics::IBaseObject* owner, const Math::Vector3f& centre, float radius)
        : m_owner(owner), m_centre(centre), m_radius(radius)
    {
    }
    const Math::Matrix4x4f& GetWorldTransform() override { return m_world; }
    const Math::Matrix4x4f& GetObjectTransform() override { return m_world; }
    const YDBase::YDString& GetName() override { return m_name; }
    void Render(Renderer::RenderContext&) override {}
    Graphics::MaterialObjectInstance* GetMaterialObjectInstance() override { return nullptr; }
    uint32_t GetNodeType() override { return 0; }
    Graphics::IBaseObject* GetOwnerObject() override { return m_owner; }
    bool CastsShadows() override { return true; }
    bool GetWorldBoundingSphere(Math::Sphere& sphere) override
    {
        sphere.Set(Math::Vector4f(m_centre, 1.0f), m_radius);
        return true;
    }
    const Math::Vector3f& Centre() const { return m_centre; }
    float Radius() const { return m_radius; }

private:
    Math::Matrix4x4f m_world = Math::Matrix4x4f::Identity();
    YDBase::YDString m_name;
    Graphics::IBaseObject* m_owner;
    Math::Vector3f m_centre;
    float m_radius;
};

struct CasterRig
{
    BenchObject seen, unseen;
    std::vector<std::unique_ptr<BenchCaster>> casters;
    Math::Matrix4x4f lightView;
};

CasterRig& GetCasterRig()
{
    static CasterRig* rig = []
    {
        auto* made = new CasterRig();
        made->seen.SetFlags(0x20);
        std::mt19937 random(1);
        std::uniform_real_distribution<float> spread(-60.0f, 60.0f);
        std::uniform_real_distribution<float> radii(0.2f, 4.0f);
        for (int i = 0; i < kCasters; ++i)
            made->casters.push_back(std::make_unique<BenchCaster>(
                i % 3 == 0 ? &made->unseen : &made->seen,
                Math::Vector3f(spread(random), spread(random), spread(random) * 0.2f), radii(random)));
        made->lightView =
            Renderer::ShadowLightView(Renderer::ShadowLightDirection({0.3f, 0.2f, -1.0f}, 0.6f));
        return made;
    }();
    return *rig;
}

Renderer::ShadowMap FreshMap()
{
    Renderer::ShadowMap map;
    map.sliceBox = {{-80.0f, -80.0f, 80.0f}, {80.0f, 80.0f, -80.0f}};
    map.casterDepthExtension = 400.0f;
    map.casterBox = {{1e33f, 1e33f, -1e33f}, {-1e33f, -1e33f, 1e33f}};
    return map;
}

void BM_TakeShadowCasters(benchmark::State& state)
{
    CasterRig& rig = GetCasterRig();
    Renderer::IPartitionUmbraCommander commander;
    uint32_t frame = 0;
    for (auto _ : state)
    {
        Renderer::ShadowMap map = FreshMap();
        commander.SetMap(&map, 1, ++frame);
        for (const auto& caster : rig.casters)
            commander.HandleNode(*caster);
        benchmark::DoNotOptimize(map.casterBox);
        benchmark::DoNotOptimize(map.casters.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCasters);
}

// The same taking the plain way, over plain caster records copied from the nodes: the mask and
// its frame stamp, the caster-only flag from the owner's seen flag, the unseen ones listed, the
// sphere moved into light space and the caster box grown by the map's own box step.
struct PlainCaster
{
    Math::Vector3f centre;
    float radius;
    bool seen;
    uint32_t flags = 0;
    uint32_t mask = 0;
    uint32_t frame = 0;
};

void BM_PlainCasterRecords(benchmark::State& state)
{
    CasterRig& rig = GetCasterRig();
    std::vector<PlainCaster> casters;
    for (const auto& caster : rig.casters)
        casters.push_back({caster->Centre(), caster->Radius(), caster->GetOwnerObject() == &rig.seen});
    std::vector<PlainCaster*> listed;
    uint32_t frame = 0;
    for (auto _ : state)
    {
        Renderer::ShadowMap map = FreshMap();
        ++frame;
        listed.clear();
        for (PlainCaster& caster : casters)
        {
            caster.mask = caster.frame != frame ? 1u : caster.mask | 1u;
            caster.frame = frame;
            caster.flags = caster.seen ? (caster.flags & ~Renderer::kInvisibleCasterFlag)
                                       : (caster.flags | Renderer::kInvisibleCasterFlag);
            if (!caster.seen)
                listed.push_back(&caster);
            const Math::Vector3f& c = caster.centre;
            const Math::Vector4f p = Math::Matrix4x4f::Transform(rig.lightView, {c.x, c.y, c.z, 1.0f});
            Renderer::GrowShadowCasterBox(map, Math::Vector3f(p.x, p.y, p.z), caster.radius);
        }
        benchmark::DoNotOptimize(map.casterBox);
        benchmark::DoNotOptimize(listed.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCasters);
}

// Kept as the floor: the spheres moved into light space, nothing else.
void BM_LightSpaceSpheres(benchmark::State& state)
{
    CasterRig& rig = GetCasterRig();
    for (auto _ : state)
    {
        float extent = 0.0f;
        for (const auto& caster : rig.casters)
        {
            const Math::Vector3f& c = caster->Centre();
            const Math::Vector4f p = Math::Matrix4x4f::Transform(rig.lightView, {c.x, c.y, c.z, 1.0f});
            extent = std::max(extent, p.x + caster->Radius());
        }
        benchmark::DoNotOptimize(extent);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCasters);
}
}

BENCHMARK(BM_TakeShadowCasters)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCasterRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LightSpaceSpheres)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter(
        {{"BM_TakeShadowCasters", "BM_PlainCasterRecords"}, {"BM_TakeShadowCasters", "BM_LightSpaceSpheres"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
