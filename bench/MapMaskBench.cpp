// The area map's full fog redraw: 4096 stamps in one brush pass of the map screen into the
// recording driver (the brush material's draw, the stamp's rotation from its point and its world
// matrix), and the same into a driver that does nothing; beside 4096 scale-rotate-translate matrix
// builds in a plain loop in the same run: the part of a stamp that is arithmetic alone.
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "base/math/Matrix4x4f.h"
#include "base/math/Quaternion.h"
#include "bench/BenchContentFolder.h"
#include "bench/FigureReporter.h"
#include "graphics/driver/RenderTarget.h"
#include "graphics/materials/ShaderConstantBlock.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "gui/screens/GUIMaps.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceManager.h"
#include "tests/support/RecordingGraphicsDriver.h"
#include "tools/fixtures/MaterialFixtureSet.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kStamps = 4096;

// A render target the mask's texture can bind; the recording driver makes none of its own.
class MaskBenchTarget final : public Graphics::RenderTarget
{
public:
    void Bind(uint32_t, bool, bool) override {}
    IDirect3DSurface9* GetColourSurface() override { return nullptr; }
    IDirect3DSurface9* GetDepthSurface() override { return nullptr; }
    void GetMemoryFootprint(uint32_t&, uint32_t&) override {}
};

class MaskBenchDriver final : public QmTest::RecordingGraphicsDriver
{
public:
    MaskBenchDriver() { inMemoryResources = true; }
    Graphics::RenderTarget* CreateRenderTarget(Graphics::TextureInternal*, uint32_t, uint32_t) override
    {
        return &target;
    }
    void DestroyRenderTarget(Graphics::RenderTarget*) override {}
    MaskBenchTarget target;
};

// Does nothing, the stand-in textures' binding included.
class MaskBenchNothingDriver final : public DriverTest::NullDriver
{
public:
    void SetTexture(Graphics::TextureInternal*, uint32_t) override {}
};

class MaskBenchFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return current; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return current; }
    MaskBenchDriver driver;
    MaskBenchNothingDriver nothing;
    Graphics::GraphicsDriver* current = &driver;
};

struct MaskBenchRig
{
    MaskBenchFrontEnd frontEnd;
    std::unique_ptr<GUI::GUIMap> map;
    std::vector<std::pair<float, float>> points;
};

void RedrawMask(MaskBenchRig& rig)
{
    rig.map->BeginFogUpdate(true);
    for (const auto& [x, y] : rig.points)
        rig.map->StampFog(x, y);
    rig.map->EndFogUpdate();
    // The renderer starts each frame's constants afresh; one redraw stands for a frame.
    Graphics::ShaderConstantBuffer::GetInstance().ResetFrame();
    benchmark::ClobberMemory();
}

MaskBenchRig& GetMaskBenchRig()
{
    static MaskBenchRig* rig = []
    {
        auto* made = new MaskBenchRig();
        Ydrin::AppServices services;
        services.graphics = &made->frontEnd;
        Ydrin::RegisterAppServices(services);

        const QmBench::ContentFolder folder("qmbenchmask");
        for (const char* brush : {"mapvisbrush", "mapfogbrush"})
        {
            const Fixtures::MaterialObjectFile object{brush, "GeneralGui.mat", {}};
            folder.Put(object.FileName(), object.Xml());
        }
        folder.Mount("BENCHMASK");
        Renderer::StartRendererGlobals(&made->frontEnd.driver, u"maskbench_no_library");

        made->map = std::make_unique<GUI::GUIMap>();
        if (!made->map->HasBrushResources())
            std::abort();
        made->map->SetStampSize(0.05f);
        // A 64 x 64 grid of cell corners across the mask, as a fully explored area gives.
        for (int row = 0; row < 64; ++row)
            for (int column = 0; column < 64; ++column)
                made->points.emplace_back(column / 32.0f - 1.0f, row / 32.0f - 1.0f);
        // Every stamp must reach the driver, or the figure measures nothing.
        made->frontEnd.driver.ClearLog();
        RedrawMask(*made);
        if (made->frontEnd.driver.Log("DrawBatch(").size() != static_cast<size_t>(kStamps))
            std::abort();
        folder.Remove();
        return made;
    }();
    return *rig;
}

void BM_FullFogRedrawIntoTheRecordingDriver(benchmark::State& state)
{
    MaskBenchRig& rig = GetMaskBenchRig();
    for (auto _ : state)
    {
        rig.frontEnd.driver.ClearLog();
        RedrawMask(rig);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStamps);
}

// The same redraw with the recording's text formatting taken out: the screen's and the
// material's own share.
void BM_FullFogRedrawIntoADriverThatDoesNothing(benchmark::State& state)
{
    MaskBenchRig& rig = GetMaskBenchRig();
    rig.frontEnd.current = &rig.frontEnd.nothing;
    for (auto _ : state)
    {
        RedrawMask(rig);
    }
    rig.frontEnd.current = &rig.frontEnd.driver;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStamps);
}

void BM_SameMatrixBuildsInAPlainLoop(benchmark::State& state)
{
    MaskBenchRig& rig = GetMaskBenchRig();
    std::vector<Math::Matrix4x4f> matrices(kStamps);
    for (auto _ : state)
    {
        for (int i = 0; i < kStamps; ++i)
        {
            const auto& [x, y] = rig.points[static_cast<size_t>(i)];
            const float radians = static_cast<float>(i % 360) * 0.01745328f;
            const Math::Quaternion rotation = Math::Quaternion::FromAxisAngle(Math::Vector3f{0.0f, 0.0f, 1.0f}, radians);
            matrices[static_cast<size_t>(i)] = Math::Matrix4x4f::FromRotationTranslationScale(
                rotation, Math::Vector3f{x, y, 0.0f}, Math::Vector3f{0.05f, 0.05f, 0.0f});
        }
        benchmark::DoNotOptimize(matrices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStamps);
}
}

BENCHMARK(BM_FullFogRedrawIntoTheRecordingDriver)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullFogRedrawIntoADriverThatDoesNothing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameMatrixBuildsInAPlainLoop)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_FullFogRedrawIntoTheRecordingDriver", "BM_SameMatrixBuildsInAPlainLoop"},
                                         {"BM_FullFogRedrawIntoADriverThatDoesNothing", "BM_SameMatrixBuildsInAPlainLoop"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
