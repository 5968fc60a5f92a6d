// Culling 100,000 spheres: the frustum culler's TestSphere with a perspective camera (the cone-like
// test) and with an orthogonal one (the planes), and the shadow-caster culler's sweep over spheres
// of which 80 % lie outside the view; each beside a plain six-plane sphere test over the same
// spheres, in the same run.
#include "base/math/Plane.h"
#include "bench/FigureReporter.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/Culler.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int kSpheres = 100000;

struct Sphere
{
    Math::Vector3f centre;
    float radius;
};

struct CullBenchRig
{
    std::unique_ptr<Renderer::PerspectiveCamera> perspective;
    std::unique_ptr<Renderer::OrthogonalCamera> orthogonal;
    // Spread around the view.
    std::vector<Sphere> spheres;
    // One in five inside the perspective view, the rest outside.
    std::vector<Sphere> mostlyOutside;
};

// Builds the cameras and both sphere sets on the first call and hands out the same object
// afterwards, so a culler and its baseline test identical input. The benchmarks call it before
// their timing loop, which keeps the building out of the measured time. The object is never
// deleted.
CullBenchRig& GetCullBenchRig()
{
    static CullBenchRig* rig = []
    {
        auto* made = new CullBenchRig();
        made->perspective = std::make_unique<Renderer::PerspectiveCamera>(u"Bench", false, 0);
        made->perspective->SetPerspective(1.2f, 16.0f / 9.0f, 0.5f, 300.0f);
        // The raw quaternion has a squared length of 0.01 + 0.09 + 0.9025 = 1.0025, hence the
        // Normalize. The orthogonal camera below gets the same position and rotation, so the two
        // views differ only in the shape of their volume.
        made->perspective->SetTransform({10.0f, 5.0f, 2.0f}, Math::Quaternion(0.1f, 0.3f, 0.0f, 0.95f).Normalize());
        made->orthogonal = std::make_unique<Renderer::OrthogonalCamera>(u"Bench", 0);
        made->orthogonal->SetVolume(-150.0f, 150.0f, -80.0f, 80.0f, 1.0f, 300.0f);
        made->orthogonal->SetTransform({10.0f, 5.0f, 2.0f}, Math::Quaternion(0.1f, 0.3f, 0.0f, 0.95f).Normalize());

        // The fixed seed gives the same spheres on each run of one build, so runs can be compared.
        std::mt19937 random(1);
        std::uniform_real_distribution<float> spread(-350.0f, 350.0f);
        std::uniform_real_distribution<float> radii(0.2f, 6.0f);
        // Braced initialisers are evaluated left to right, so each sphere draws x, y, z and then
        // the radius in a fixed order.
        const auto next = [&] { return Sphere{{spread(random), spread(random), spread(random)}, radii(random)}; };
        for (int i = 0; i < kSpheres; ++i)
            made->spheres.push_back(next());
        // The perspective camera must already have its projection and transform here, because this
        // culler's answers decide which spheres count as inside.
        Renderer::IGenericMeshFrustumCuller view;
        view.Begin(*made->perspective);
        int inside = 0;
        // Draws spheres until the set is full and drops those on the wrong side of the view for
        // the next slot, so the number of draws is not known beforehand.
        while (static_cast<int>(made->mostlyOutside.size()) < kSpheres)
        {
            const Sphere s = next();
            const bool in = view.TestSphere(s.centre, s.radius);
            // Keeps one slot in five for an inside sphere. With 0 stored, 0 < 1 asks for an inside
            // one; with 1 to 4 stored, 5 < 2 up to 5 < 5 fail and ask for outside ones; with 5
            // stored, 5 < 6 asks for an inside one again. The full set holds 20,000 inside
            // spheres, spaced evenly.
            const bool wantInside = inside * 5 < static_cast<int>(made->mostlyOutside.size()) + 1;
            if (in != wantInside)
                continue;
            inside += in;
            made->mostlyOutside.push_back(s);
        }
        return made;
    }();
    return *rig;
}

void RunCuller(benchmark::State& state, Renderer::ICuller& culler, Renderer::ICameraInternal& camera,
               const std::vector<Sphere>& spheres)
{
    for (auto _ : state)
    {
        // Begin sits inside the timed loop so that the culler's setup for the camera is counted,
        // as fetching the planes is in RunSixPlanes.
        culler.Begin(camera);
        int passed = 0;
        for (const Sphere& s : spheres)
            passed += culler.TestSphere(s.centre, s.radius);
        // Without a use of the count the compiler could drop the sphere loop.
        benchmark::DoNotOptimize(passed);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(spheres.size()));
}

// The least a sphere test over six planes costs.
void RunSixPlanes(benchmark::State& state, Renderer::ICameraInternal& camera, const std::vector<Sphere>& spheres)
{
    Math::Plane planes[6];
    for (auto _ : state)
    {
        camera.GetFrustumPlanes(planes);
        int passed = 0;
        for (const Sphere& s : spheres)
        {
            // A sphere stays in while its centre is less than its radius behind each plane: with
            // radius 2, a distance of -1.5 passes and -2 does not. Once one plane rejects it, the
            // && skips the remaining distance computations, so outside spheres cost less than
            // inside ones.
            bool in = true;
            for (const Math::Plane& plane : planes)
                in = in && plane.SignedDistance(s.centre) > -s.radius;
            passed += in;
        }
        benchmark::DoNotOptimize(passed);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(spheres.size()));
}

void BM_PerspectiveTestSphere(benchmark::State& state)
{
    CullBenchRig& rig = GetCullBenchRig();
    Renderer::IGenericMeshFrustumCuller culler;
    RunCuller(state, culler, *rig.perspective, rig.spheres);
}

void BM_PerspectiveSixPlanes(benchmark::State& state)
{
    CullBenchRig& rig = GetCullBenchRig();
    RunSixPlanes(state, *rig.perspective, rig.spheres);
}

void BM_OrthogonalTestSphere(benchmark::State& state)
{
    CullBenchRig& rig = GetCullBenchRig();
    Renderer::IGenericMeshFrustumCuller culler;
    RunCuller(state, culler, *rig.orthogonal, rig.spheres);
}

void BM_OrthogonalSixPlanes(benchmark::State& state)
{
    CullBenchRig& rig = GetCullBenchRig();
    RunSixPlanes(state, *rig.orthogonal, rig.spheres);
}

// Has its own loop instead of using RunCuller because this culler's Begin also takes a direction.
// The count may differ from the baseline's, which tests the view planes alone and knows nothing of
// that direction.
void BM_ShadowSweepMostlyOutside(benchmark::State& state)
{
    CullBenchRig& rig = GetCullBenchRig();
    Renderer::CShadowCasterCuller culler;
    for (auto _ : state)
    {
        culler.Begin(*rig.perspective, {0.3f, -1.0f, 0.2f});
        int passed = 0;
        for (const Sphere& s : rig.mostlyOutside)
            passed += culler.TestSphere(s.centre, s.radius);
        benchmark::DoNotOptimize(passed);
    }
    // kSpheres equals the size of mostlyOutside, since the rig stops filling it at exactly that
    // many.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSpheres);
}

void BM_ShadowSpheresSixPlanes(benchmark::State& state)
{
    CullBenchRig& rig = GetCullBenchRig();
    RunSixPlanes(state, *rig.perspective, rig.mostlyOutside);
}
}

BENCHMARK(BM_PerspectiveTestSphere)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PerspectiveSixPlanes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrthogonalTestSphere)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrthogonalSixPlanes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShadowSweepMostlyOutside)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShadowSpheresSixPlanes)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Each pair names the measured benchmark first and its baseline second. The strings repeat the
    // function names registered above, so renaming a function means changing them too.
    BenchSupport::PairReporter reporter({{"BM_PerspectiveTestSphere", "BM_PerspectiveSixPlanes"},
                                         {"BM_OrthogonalTestSphere", "BM_OrthogonalSixPlanes"},
                                         {"BM_ShadowSweepMostlyOutside", "BM_ShadowSpheresSixPlanes"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
