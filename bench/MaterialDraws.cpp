// The per-draw material path: 10,000 draws of one pass with 3 textures, 5 art floats and vectors
// and 6 usage parameters (ModelViewProjection, Part, ViewProjection, CameraPosition, FlipbookCoord
// and a 60-register bone palette, which a stand-in for the renderable object hands over) through
// the engine values to a driver that does nothing; beside a memcpy of the same constant bytes plus
// as many empty virtual calls as one draw makes on the driver, in the same run: the plain form of
// a draw's traffic (the same bytes and calls, nothing looked up).
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "bench/EmptyVirtualCall.h"
#include "bench/FigureReporter.h"
#include "graphics/driver/textures/EngineTexture.h"
#include "graphics/materials/EngineValues.h"
#include "graphics/materials/MaterialArtParameter.h"
#include "graphics/materials/MaterialParam.h"
#include "graphics/materials/MaterialPass.h"
#include "graphics/materials/RenderContextValues.h"
#include "graphics/materials/ShaderConstantBlock.h"
#include "graphics/renderer/RenderContext.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceManager.h"
#include "tests/support/NullGraphicsDriver.h"
#include "tests/support/RecordingGraphicsDriver.h"
#include "tools/fixtures/CompiledShaderWriter.h"
#include "tools/fixtures/MaterialStateWriter.h"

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
// One benchmark iteration is this many draws, and the baseline sizes its frame buffer by it.
constexpr int kDraws = 10000;
// Each register holds four floats, so the palette is 240 floats or 960 bytes.
constexpr uint32_t kBoneRegisters = 60;

// Does nothing, the stand-in textures' binding included.
class NothingDriver final : public DriverTest::NullDriver
{
public:
    // The textures bound here carry made-up addresses, so this override must never look behind its
    // pointer.
    void SetTexture(Graphics::TextureInternal*, uint32_t) override {}
};

// Both getters return the same pointer, so changing current redirects the pass to the other driver
// without registering the services again. It starts on the recorder, which the set-up needs for
// counting.
class DrawBenchFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return current; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return current; }
    QmTest::RecordingGraphicsDriver recorder;
    NothingDriver nothing;
    Graphics::GraphicsDriver* current = &recorder;
};

YDBase::YDString DrawBenchWide(const std::string& text)
{
    YDBase::YDString wide;
    wide.AssignNarrow(text.c_str());
    return wide;
}

float g_bones[kBoneRegisters * 4] = {};

// What the renderable object gives for the node's bone palette.
bool BindBenchBones(Graphics::MaterialParam& parameter, Renderer::RenderContext&, Graphics::ShaderConstantBlock& block)
{
    // Returning false tells the caller that the parameter was not bound here; the pass has one
    // parameter with this usage.
    if (parameter.GetUsage() != Graphics::kUsageBonePalette)
        return false;
    parameter.Bind(g_bones, sizeof g_bones, block);
    return true;
}

// What the two benchmarks share: the loaded pass with its textures and context for the real draws,
// and the two measured figures from which the baseline builds equal traffic.
struct DrawBenchRig
{
    DrawBenchFrontEnd frontEnd;
    std::unique_ptr<Graphics::MaterialPass> pass;
    std::vector<std::unique_ptr<Graphics::Texture>> textures;
    std::vector<Graphics::TexturePointer> texturePointers;
    Renderer::RenderContext context;
    // Counted from one recorded draw, not written down by hand, so the baseline follows when the
    // pass comes to make more or fewer calls.
    size_t driverCallsPerDraw = 0;
    uint32_t constantBytes = 0;
};

template <class Art>
Art* NamedArt(const char* name)
{
    auto* art = new Art();
    art->SetName(DrawBenchWide(name));
    return art;
}

// Builds the rig on the first call, from whichever benchmark runs first, and returns the same one
// afterwards. It is never deleted, because the registered services point at its front end until
// the program ends. A step that fails aborts, so that no figure is taken from a half-built pass.
DrawBenchRig& GetDrawBenchRig()
{
    static DrawBenchRig* rig = []
    {
        auto* made = new DrawBenchRig();
        Ydrin::AppServices services;
        services.graphics = &made->frontEnd;
        Ydrin::RegisterAppServices(services);

        // mkdtemp replaces the six X characters in place, which is why it is given the string's
        // own writable buffer.
        std::string folder = (std::filesystem::temp_directory_path() / "qmbenchdrawsXXXXXX").string();
        if (!::mkdtemp(folder.data()))
            std::abort();
        using namespace ShaderBlobs;
        // The stream is a temporary, so it is flushed and closed at the end of the statement, and
        // the file is complete before the resource manager reads it.
        const auto put = [&](const std::string& name, const std::string& bytes)
        { std::ofstream(folder + "/" + name, std::ios::binary) << bytes; };
        // The two numbers after the register set are the first register and the count. Each entry
        // begins where the one before ends: the matrices at 0, 4 and 8, single registers from 12
        // to 18, and the palette from 19 to 78. A new entry needs a free range, and its name must
        // match the parameter added to the pass below.
        put("Draw.vsh.fxo",
            CodeBytes(MakeCode(D3DVS_VERSION(3, 0),
                               {{"ModelViewProjection", D3DXRS_FLOAT4, 0, 4, Matrix(D3DXPC_MATRIX_ROWS), {}},
                                {"Part", D3DXRS_FLOAT4, 4, 4, Matrix(D3DXPC_MATRIX_ROWS), {}},
                                {"ViewProjection", D3DXRS_FLOAT4, 8, 4, Matrix(D3DXPC_MATRIX_ROWS), {}},
                                {"CameraPosition", D3DXRS_FLOAT4, 12, 1, Float(4), {}},
                                {"FlipbookCoord", D3DXRS_FLOAT4, 13, 1, Float(1), {}},
                                {"Glow", D3DXRS_FLOAT4, 14, 1, Float(1), {}},
                                {"Fade", D3DXRS_FLOAT4, 15, 1, Float(1), {}},
                                {"Tint", D3DXRS_FLOAT4, 16, 1, Float(4), {}},
                                {"Scale", D3DXRS_FLOAT4, 17, 1, Float(4), {}},
                                {"Offset", D3DXRS_FLOAT4, 18, 1, Float(4), {}},
                                {"BonePalette", D3DXRS_FLOAT4, 19, kBoneRegisters, Float(4, kBoneRegisters), {}}})));
        // These sampler names must equal those given to the art textures below, which are made by
        // adding Sampler to Diffuse, Normal and Specular.
        put("Draw.psh.fxo", PixelShaderFile({{"DiffuseSampler", 0}, {"NormalSampler", 1}, {"SpecularSampler", 2}}));
        put("Draw.sta.xml", Fixtures::MaterialStateFile{"Draw.sta", {}}.DeviceState("DS_CULLMODE", "CULL_NONE").Xml());

        YDBase::CoreServices::Create();
        YDResMan::ResourceManager& manager = YDResMan::ResourceManager::Instance();
        YDResMan::RegisterDirectorySourceFactories(manager);
        // Ties the name BENCHDRAWS to the temporary folder; the source added next refers to the
        // folder by that name with a colon.
        YDBase::GetPathCategories()->Add(DrawBenchWide("BENCHDRAWS"), DrawBenchWide(folder + "/"));
        manager.AddSource(DrawBenchWide("BENCHDRAWS:"), YDResMan::SourceKindFolder, 1);
        // Answers true to every request. The set-up loads the pass and inspects the result
        // straight afterwards, with no wait between.
        YDResMan::SetSynchronousRequestCheck([] { return true; });

        using namespace Graphics;
        made->pass = std::make_unique<MaterialPass>();
        made->pass->SetVertexShaderName(DrawBenchWide("Draw.vsh"));
        made->pass->SetPixelShaderName(DrawBenchWide("Draw.psh"));
        made->pass->SetState(DrawBenchWide("Draw.sta"));
        for (const char* name : {"Glow", "Fade"})
            made->pass->AddArtParameter(NamedArt<MaterialArtFloat>(name));
        for (const char* name : {"Tint", "Scale", "Offset"})
            made->pass->AddArtParameter(NamedArt<MaterialArtVector4f>(name));
        for (const char* name : {"Diffuse", "Normal", "Specular"})
        {
            auto* texture = new MaterialArtTexture();
            texture->SetSamplerName(DrawBenchWide(std::string(name) + "Sampler"));
            texture->SetName(DrawBenchWide(std::string(name) + "Map"));
            made->pass->AddArtParameter(texture);
        }
        // The five value parameters and the palette, a resource parameter, are what the check
        // below expects as 5 and 1.
        made->pass->AddParameter(CreateMatrixParam(DrawBenchWide("ModelViewProjection"), 7));
        made->pass->AddParameter(CreateMatrixParam(DrawBenchWide("Part"), 3));
        made->pass->AddParameter(CreateMatrixParam(DrawBenchWide("ViewProjection"), 39));
        made->pass->AddParameter(CreateVector4Param(DrawBenchWide("CameraPosition"), 40));
        made->pass->AddParameter(CreateFloatParam(DrawBenchWide("FlipbookCoord"), 15));
        made->pass->AddParameter(CreateReferenceParam(DrawBenchWide("BonePalette"), kUsageBonePalette));
        // The 8 created parameters are 2 floats, 3 vectors and 3 textures. A pass that lost one
        // would still draw, but with less work than the baseline stands for, so any other count
        // aborts.
        if (!made->pass->Validate() || !made->pass->Load() || made->pass->GetCreatedParameters().size() != 8 ||
            made->pass->GetUsageValueParameters().size() != 5 || made->pass->GetUsageResourceParameters().size() != 1)
            std::abort();
        // Stand-in device textures: the driver that does nothing never looks at them.
        for (size_t i = 0; i < made->pass->GetCreatedResourceParameters().size(); ++i)
        {
            // Gives the addresses 0x1000, 0x2000 and 0x3000: distinct and not null, but with
            // nothing behind them.
            made->textures.push_back(std::make_unique<Texture>(
                reinterpret_cast<TextureInternal*>(0x1000 * (made->textures.size() + 1)), false));
            made->texturePointers.emplace_back(made->textures.back().get());
        }
        ShaderConstantBlock setupBlock;
        setupBlock.Prepare(*made->pass);
        // A separate loop, run once all the pointers are in the vector: taking their addresses
        // while it still grew could leave them dangling after a reallocation. Entry i belongs to
        // created resource parameter i.
        for (size_t i = 0; i < made->texturePointers.size(); ++i)
            made->pass->GetCreatedResourceParameters()[i]->Bind(&made->texturePointers[i], sizeof(TexturePointer),
                                                                setupBlock);

        // Both binders must be in place before the first Render below, because the values of the
        // usage parameters come through them: the engine's own from the first, the bones from the
        // second.
        SetRenderContextBinder(&BindEngineValue);
        SetNodeRenderContextBinder(&BindBenchBones);
        // Fills the palette with 0 to 239, so that no two values are alike.
        for (uint32_t i = 0; i < kBoneRegisters * 4; ++i)
            g_bones[i] = float(i);
        made->context.projection = Math::Matrix4x4f::Perspective(1.2f, 1.5f, 0.1f, 500.0f);
        made->context.SetViewMatrix(Math::Matrix4x4f::FromTranslation({1.0f, -2.0f, -30.0f}));
        made->context.worldTransform = Math::Matrix4x4f::FromTranslation({4.0f, 0.0f, 2.0f});

        // One draw on the recording driver counts the driver calls a draw makes.
        made->frontEnd.recorder.ClearLog();
        // The block was last prepared for binding the textures; it is prepared afresh before the
        // draw, as the timed loop does for each of its draws.
        setupBlock.Prepare(*made->pass);
        made->pass->Render(nullptr, made->context, 1, setupBlock, 0);
        // The log was emptied just before the draw, so its length is the calls of this one draw
        // alone.
        made->driverCallsPerDraw = made->frontEnd.recorder.Log().size();
        // A register is 16 bytes, and the palette is added as its own 960. With a register count
        // of 19, for example, the sum would be 19 * 16 + 960 = 1264 bytes.
        made->constantBytes = made->pass->GetConstantRegisterCount() * 16 + sizeof g_bones;
        // Switched only after the count is taken; from here on the draws are not recorded, so the
        // timed loop pays for no logging.
        made->frontEnd.current = &made->frontEnd.nothing;
        // The files can go now, as the pass is loaded and has drawn once, and the timed loop only
        // prepares and renders it.
        std::filesystem::remove_all(folder);
        return made;
    }();
    return *rig;
}

void BM_PassDrawsThroughTheEngineValues(benchmark::State& state)
{
    DrawBenchRig& rig = GetDrawBenchRig();
    Graphics::ShaderConstantBuffer& buffer = Graphics::ShaderConstantBuffer::GetInstance();
    Graphics::ShaderConstantBlock block;
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            // Prepared inside the loop, so the cost of readying the block is part of each draw's
            // figure, while the block itself is reused.
            block.Prepare(*rig.pass);
            rig.pass->Render(nullptr, rig.context, 1, block, 0);
        }
        benchmark::DoNotOptimize(buffer.GetArea());
        // Done once per iteration, so the constants of 10,000 draws count as one frame and do not
        // pile up over the run.
        buffer.ResetFrame();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDraws);
}

void BM_SameBytesCopiedAndAsManyVirtualCalls(benchmark::State& state)
{
    DrawBenchRig& rig = GetDrawBenchRig();
    std::vector<uint8_t> source(rig.constantBytes, 1);
    // Room for every draw's bytes, so each copy goes to its own place instead of over the last
    // one. At 1264 bytes a draw this would be 12.64 million bytes, allocated before timing starts.
    std::vector<uint8_t> frame(size_t(kDraws) * rig.constantBytes);
    std::unique_ptr<BenchSupport::EmptyStep> driver = std::make_unique<BenchSupport::EmptyStep>();
    for (auto _ : state)
    {
        uint8_t* at = frame.data();
        for (int i = 0; i < kDraws; ++i, at += rig.constantBytes)
        {
            std::memcpy(at, source.data(), rig.constantBytes);
            // Runs as many times as the recorded draw called its driver, which pairs the copy with
            // the same number of calls.
            for (size_t call = 0; call < rig.driverCallsPerDraw; ++call)
            {
                BenchSupport::Opaque(driver.get())->Run();
            }
        }
        benchmark::DoNotOptimize(frame.data());
        // Without this the compiler could drop copies that the next iteration overwrites unread.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDraws);
    // Reported beside the times so that a change in the baseline can be traced to more calls or
    // more bytes in a draw.
    state.counters["driver_calls_per_draw"] = static_cast<double>(rig.driverCallsPerDraw);
    state.counters["constant_bytes_per_draw"] = rig.constantBytes;
}
}

// The time shown covers all the draws of an iteration: 5000 microseconds would mean 0.5 for one
// draw.
BENCHMARK(BM_PassDrawsThroughTheEngineValues)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameBytesCopiedAndAsManyVirtualCalls)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The names are plain text, so a renamed benchmark function has to be renamed here as well.
    BenchSupport::PairReporter reporter(
        {{"BM_PassDrawsThroughTheEngineValues", "BM_SameBytesCopiedAndAsManyVirtualCalls"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
