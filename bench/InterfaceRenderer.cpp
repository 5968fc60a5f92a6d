// The interface renderer's frame and its textures: one display of 2,000 glyph quads, 200 indexed
// shapes of 40 vertices and 300 shapes of 20 vertices copied out vertex by vertex, into a driver
// that does nothing but hands out real buffers, beside a memcpy of the same vertex and index bytes
// and beside that memcpy with as many empty virtual calls as the frame's driver calls;
// a 1024 x 1024 RGBA image made a texture (red and blue swapped) and a 1024 x 1024 alpha image with
// its mip chain, beside memcpy of 4 MiB and 1 MiB; all in the same run.
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "bench/EmptyVirtualCall.h"
#include "bench/FigureReporter.h"
#include "graphics/renderer/ScaleformRenderer.h"
#include "graphics/renderer/ScaleformTexture.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceManager.h"
#include "tests/support/NullGraphicsDriver.h"
#include "tests/support/RecordingGraphicsDriver.h"
#include "tools/fixtures/InterfaceShaders.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kGlyphs = 2000;
constexpr int kIndexedShapes = 200;
constexpr int kIndexedVertices = 40;
constexpr int kExpandedShapes = 300;
constexpr int kExpandedVertices = 20;

// Nothing is drawn, but buffers, batches, viewports and textures are memory the renderer writes.
class InterfaceBenchDriver final : public DriverTest::NullDriver
{
public:
    Graphics::VertexRenderStream* CreateVertexStream(const void* data, uint32_t size, uint32_t, uint32_t, bool,
                                                     bool) override
    {
        return new QmTest::RecordingStream<Graphics::VertexRenderStream>(Graphics::RenderStream::kVertexStreamKind,
                                                                         size, data);
    }
    Graphics::IndexRenderStream* CreateIndexStream(const void* data, uint32_t size, uint32_t, uint32_t) override
    {
        return new QmTest::RecordingStream<Graphics::IndexRenderStream>(Graphics::RenderStream::kIndexStreamKind,
                                                                        size, data);
    }
    void DestroyStream(Graphics::RenderStream* stream) override { delete stream; }
    Graphics::Batch* CreateIndexedBatch(Graphics::IndexRenderStream*, const Graphics::StreamEntry* streams,
                                        uint32_t elements, uint32_t kind, int32_t, uint32_t, uint32_t,
                                        const Graphics::VertexElement*, uint32_t vertices, uint32_t,
                                        bool driverDrawn) override
    {
        return new QmTest::RecordingBatch(true, kind, elements, vertices, *streams, driverDrawn);
    }
    Graphics::Batch* CreateDriverBatch(const Graphics::StreamEntry* streams, uint32_t elements, uint32_t kind, uint32_t,
                                       uint32_t, const Graphics::VertexElement*, uint32_t) override
    {
        return new QmTest::RecordingBatch(false, kind, elements, elements, *streams, true);
    }
    void DestroyBatch(Graphics::Batch* batch) override { delete batch; }
    Graphics::IViewport* CreateViewport() override { return new QmTest::RecordingViewport; }
    void DestroyViewport(Graphics::IViewport* viewport) override { delete viewport; }
    Graphics::TextureInternal* CreateTexture2D(uint32_t width, uint32_t height, uint32_t levels, uint32_t, uint32_t format,
                                               uint32_t) override
    {
        return new QmTest::RecordingTexture(0, width, height, levels, format, format == 5 ? 1 : 4);
    }
    void DestroyTexture(Graphics::TextureInternal* texture) override { delete texture; }
};

class InterfaceBenchFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return current; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return current; }
    QmTest::RecordingGraphicsDriver recorder;
    InterfaceBenchDriver driver;
    Graphics::GraphicsDriver* current = &recorder;
};

YDBase::YDString InterfaceBenchWide(const std::string& text)
{
    YDBase::YDString wide;
    wide.AssignNarrow(text.c_str());
    return wide;
}

struct InterfaceBenchRig
{
    InterfaceBenchFrontEnd frontEnd;
    Renderer::ScaleformRenderer* renderer = nullptr;
    GTexture* glyphTexture = nullptr;
    std::vector<KitBitmapDesc> glyphs;
    std::vector<int16_t> indexedVertices;
    std::vector<uint16_t> indexedIndices;
    std::vector<int16_t> expandedVertices;
    std::vector<uint16_t> expandedIndices;
    KitImage* colourImage = nullptr;
    KitImage* alphaImage = nullptr;
    size_t vertexBytes = 0;
    size_t indexBytes = 0;
};

InterfaceBenchRig& GetInterfaceBenchRig()
{
    static InterfaceBenchRig* rig = []
    {
        auto* made = new InterfaceBenchRig();
        Ydrin::AppServices services;
        services.graphics = &made->frontEnd;
        Ydrin::RegisterAppServices(services);

        std::string folder = (std::filesystem::temp_directory_path() / "qmbenchguiXXXXXX").string();
        if (!::mkdtemp(folder.data()))
            std::abort();
        for (const auto& [name, bytes] : ShaderBlobs::InterfaceShaderFiles())
            std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
        YDBase::CoreServices::Create();
        YDResMan::ResourceManager& manager = YDResMan::ResourceManager::Instance();
        YDResMan::RegisterDirectorySourceFactories(manager);
        YDBase::GetPathCategories()->Add(InterfaceBenchWide("BENCHGUI"), InterfaceBenchWide(folder + "/"));
        manager.AddSource(InterfaceBenchWide("BENCHGUI:"), YDResMan::SourceKindFolder, 1);
        YDResMan::SetSynchronousRequestCheck([] { return true; });

        // The shaders come from the recording driver; everything else from the one that draws nothing.
        made->renderer = Renderer::CreateScaleformRenderer(&made->frontEnd.driver);
        if (!made->renderer)
            std::abort();
        made->frontEnd.current = &made->frontEnd.driver;
        std::filesystem::remove_all(folder);

        KitImage* glyphImage = KitImage::Create(KitImage_A8, 256, 256);
        made->glyphTexture = made->renderer->CreateTexture();
        if (!glyphImage || !made->glyphTexture->InitFromImage(glyphImage, 0, 0))
            std::abort();
        glyphImage->Release();
        made->glyphs.resize(kGlyphs);
        for (int i = 0; i < kGlyphs; ++i)
        {
            const float x = float(i % 100) * 200.0f, y = float(i / 100) * 300.0f;
            made->glyphs[size_t(i)].coords = KitRect{x, y, x + 180.0f, y + 260.0f};
            made->glyphs[size_t(i)].textureCoords = KitRect{0.0f, 0.0f, 0.05f, 0.05f};
        }
        for (int i = 0; i < kIndexedVertices; ++i)
            made->indexedVertices.insert(made->indexedVertices.end(), {int16_t(i * 10), int16_t(i % 2 ? 50 : 0)});
        for (uint16_t i = 0; i + 2 < kIndexedVertices; ++i)
            made->indexedIndices.insert(made->indexedIndices.end(), {i, uint16_t(i + 1), uint16_t(i + 2)});
        for (int i = 0; i < kExpandedVertices; ++i)
            made->expandedVertices.insert(made->expandedVertices.end(), {int16_t(i * 10), int16_t(i % 2 ? 50 : 0)});
        for (uint16_t i = 0; i + 2 < kExpandedVertices; ++i)
            made->expandedIndices.insert(made->expandedIndices.end(), {i, uint16_t(i + 1), uint16_t(i + 2)});
        made->vertexBytes = size_t(kGlyphs) * 6 * 20 + size_t(kIndexedShapes) * kIndexedVertices * 4 +
                            size_t(kExpandedShapes) * made->expandedIndices.size() * 4;
        made->indexBytes = size_t(kIndexedShapes) * made->indexedIndices.size() * 2;

        made->colourImage = KitImage::Create(KitImage_RGBA, 1024, 1024);
        made->alphaImage = KitImage::Create(KitImage_A8, 1024, 1024);
        if (!made->colourImage || !made->alphaImage)
            std::abort();
        for (size_t i = 0; i < made->colourImage->DataSize(); ++i)
            made->colourImage->data[i] = uint8_t(i * 7);
        for (size_t i = 0; i < made->alphaImage->DataSize(); ++i)
            made->alphaImage->data[i] = uint8_t(i * 13);
        return made;
    }();
    return *rig;
}

// One interface frame through the renderer into the driver the rig's front end hands out.
void InterfaceBenchFrame(InterfaceBenchRig& rig)
{
    Renderer::ScaleformRenderer& r = *rig.renderer;
    const KitViewport viewport{1024, 768, 0, 0, 1024, 768};
    r.BeginFrame();
    r.BeginDisplay(0, viewport, 0, 1024 * 20, 0, 768 * 20);
    r.SetMatrix(KitMatrix::Scale(20, 20));
    r.DrawBitmaps(rig.glyphs.data(), kGlyphs, 0, kGlyphs, rig.glyphTexture, KitMatrix{}, nullptr);
    r.FillStyleColor(0xFF336699u);
    for (int i = 0; i < kIndexedShapes; ++i)
    {
        r.SetVertexData(rig.indexedVertices.data(), kIndexedVertices, KitVertex_XY16i, nullptr);
        r.SetIndexData(rig.indexedIndices.data(), int32_t(rig.indexedIndices.size()), KitIndex_16, nullptr);
        r.DrawIndexedTriList(0, 0, kIndexedVertices, 0, int32_t(rig.indexedIndices.size() / 3));
    }
    for (int i = 0; i < kExpandedShapes; ++i)
    {
        r.SetVertexData(rig.expandedVertices.data(), kExpandedVertices, KitVertex_XY16i, nullptr);
        r.SetIndexData(rig.expandedIndices.data(), int32_t(rig.expandedIndices.size()), KitIndex_16, nullptr);
        r.DrawIndexedTriList(0, 0, kExpandedVertices, 0, int32_t(rig.expandedIndices.size() / 3));
    }
    r.EndDisplay();
    KitRenderStatsRecord stats;
    r.GetRenderStats(&stats, true);
    benchmark::DoNotOptimize(stats);
}

// The driver calls one frame makes, counted once on the recording driver.
size_t InterfaceBenchDriverCalls(InterfaceBenchRig& rig)
{
    static const size_t calls = [&rig] {
        rig.frontEnd.current = &rig.frontEnd.recorder;
        rig.frontEnd.recorder.ClearLog();
        InterfaceBenchFrame(rig);
        const size_t counted = rig.frontEnd.recorder.Log().size();
        rig.frontEnd.recorder.ClearLog();
        rig.frontEnd.current = &rig.frontEnd.driver;
        return counted;
    }();
    return calls;
}

void BM_InterfaceFrame(benchmark::State& state)
{
    InterfaceBenchRig& rig = GetInterfaceBenchRig();
    for (auto _ : state)
        InterfaceBenchFrame(rig);
}

// A second floor: the frame's vertex and index bytes copied once and as many empty virtual calls
// as the frame makes driver calls (state, constants, textures, locks and draws), which shows what
// the calls themselves cost; the glyph quads' corners and the copied-out shapes' vertices are
// not worked out here.
void BM_SameBytesAndAsManyDriverCalls(benchmark::State& state)
{
    InterfaceBenchRig& rig = GetInterfaceBenchRig();
    const size_t calls = InterfaceBenchDriverCalls(rig);
    std::vector<uint8_t> from(rig.vertexBytes + rig.indexBytes, 3), to(rig.vertexBytes + rig.indexBytes);
    std::unique_ptr<BenchSupport::EmptyStep> driver = std::make_unique<BenchSupport::EmptyStep>();
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), rig.vertexBytes + rig.indexBytes);
        for (size_t call = 0; call < calls; ++call)
        {
            BenchSupport::Opaque(driver.get())->Run();
        }
        benchmark::ClobberMemory();
    }
    state.counters["driver_calls_per_frame"] = static_cast<double>(calls);
}

// The floor: the frame's vertex and index bytes copied once.
void BM_MemcpyInterfaceFrameBytes(benchmark::State& state)
{
    InterfaceBenchRig& rig = GetInterfaceBenchRig();
    std::vector<uint8_t> from(rig.vertexBytes + rig.indexBytes, 3), to(rig.vertexBytes + rig.indexBytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), rig.vertexBytes);
        std::memcpy(to.data() + rig.vertexBytes, from.data() + rig.vertexBytes, rig.indexBytes);
        benchmark::ClobberMemory();
    }
}

void BM_InitTextureRGBA1024(benchmark::State& state)
{
    InterfaceBenchRig& rig = GetInterfaceBenchRig();
    GTexture* texture = rig.renderer->CreateTexture();
    for (auto _ : state)
        benchmark::DoNotOptimize(texture->InitFromImage(rig.colourImage, 0, 0));
    texture->Release();
}

void BM_InitTextureA8MipChain1024(benchmark::State& state)
{
    InterfaceBenchRig& rig = GetInterfaceBenchRig();
    GTexture* texture = rig.renderer->CreateTexture();
    for (auto _ : state)
        benchmark::DoNotOptimize(texture->InitFromImage(rig.alphaImage, 0, 0));
    texture->Release();
}

void MemcpyBytes(benchmark::State& state, size_t bytes)
{
    std::vector<uint8_t> from(bytes, 5), to(bytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
}
void BM_Memcpy4MiB(benchmark::State& state) { MemcpyBytes(state, size_t(4) << 20); }
void BM_Memcpy1MiB(benchmark::State& state) { MemcpyBytes(state, size_t(1) << 20); }
}

BENCHMARK(BM_InterfaceFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyInterfaceFrameBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameBytesAndAsManyDriverCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InitTextureRGBA1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy4MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InitTextureA8MipChain1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy1MiB)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_InterfaceFrame", "BM_SameBytesAndAsManyDriverCalls"},
                                         {"BM_InterfaceFrame", "BM_MemcpyInterfaceFrameBytes"},
                                         {"BM_InitTextureRGBA1024", "BM_Memcpy4MiB"},
                                         {"BM_InitTextureA8MipChain1024", "BM_Memcpy1MiB"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
