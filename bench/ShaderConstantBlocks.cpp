// A frame's constant data: 100,000 blocks of a pass with one 30-register constant, each prepared
// from the process's constant buffer and written by its parameter, then the frame reset; beside a
// memcpy of the same bytes into one buffer allocated beforehand, in the same run: a bump allocation
// and a copy per block, the plain form of a frame's constant arena and also its floor. The
// difference is what the per-draw bookkeeping (room, stage places, the register cut) costs over
// the copy itself.
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "graphics/materials/MaterialArtParameter.h"
#include "graphics/materials/MaterialParam.h"
#include "graphics/materials/MaterialPass.h"
#include "graphics/materials/ShaderConstantBlock.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceManager.h"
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
constexpr int kBlocksPerFrame = 100000;
// A register holds four floats, so a block is 30 * 4 * 4 = 480 bytes and a frame of 100,000 blocks
// is 48,000,000 bytes.
constexpr uint32_t kRegisters = 30;

// Both accessors hand out the same driver, so whichever one the graphics code asks for, it reaches
// the test driver held here.
class ConstantBenchFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return &driver; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return &driver; }
    QmTest::RecordingGraphicsDriver driver;
};

YDBase::YDString ConstantBenchWide(const std::string& text)
{
    YDBase::YDString wide;
    wide.AssignNarrow(text.c_str());
    return wide;
}

// What the two benchmarks share. The parameter is borrowed from the pass and is valid only as long
// as the pass is.
struct ConstantBenchRig
{
    ConstantBenchFrontEnd frontEnd;
    std::unique_ptr<Graphics::MaterialPass> pass;
    Graphics::MaterialParam* parameter = nullptr;
    float values[kRegisters * 4] = {};
};

ConstantBenchRig& GetConstantBenchRig()
{
    // Made once on first use and never deleted, because the registered services point at the front
    // end inside it. The benchmarks fetch it before their loops, so the setup is not timed.
    static ConstantBenchRig* rig = []
    {
        auto* made = new ConstantBenchRig();
        Ydrin::AppServices services;
        services.graphics = &made->frontEnd;
        Ydrin::RegisterAppServices(services);

        std::string folder = (std::filesystem::temp_directory_path() / "qmbenchconstantsXXXXXX").string();
        if (!::mkdtemp(folder.data()))
            std::abort();
        using namespace ShaderBlobs;
        // The stream is a temporary, so it is flushed and closed at the end of the statement, and
        // each file is complete before the resource manager looks for it.
        const auto put = [&](const std::string& name, const std::string& bytes)
        { std::ofstream(folder + "/" + name, std::ios::binary) << bytes; };
        // The vertex shader declares a single constant, "Block", covering 30 float4 registers from
        // register 0. The art parameter made below uses the same name and count.
        put("Bench.vsh.fxo", CodeBytes(MakeCode(D3DVS_VERSION(3, 0), {{"Block", D3DXRS_FLOAT4, 0, kRegisters,
                                                                        Float(4, kRegisters), {}}})));
        put("Bench.psh.fxo", PixelShaderFile({{"Diffuse", 0}}));
        put("Bench.sta.xml", Fixtures::MaterialStateFile{"Bench.sta", {}}.DeviceState("DS_CULLMODE", "CULL_NONE").Xml());

        YDBase::CoreServices::Create();
        YDResMan::ResourceManager& manager = YDResMan::ResourceManager::Instance();
        YDResMan::RegisterDirectorySourceFactories(manager);
        // The category gives the source name "BENCHCONSTANTS:" its folder, so it is added before
        // the source.
        YDBase::GetPathCategories()->Add(ConstantBenchWide("BENCHCONSTANTS"), ConstantBenchWide(folder + "/"));
        manager.AddSource(ConstantBenchWide("BENCHCONSTANTS:"), YDResMan::SourceKindFolder, 1);
        YDResMan::SetSynchronousRequestCheck([] { return true; });

        made->pass = std::make_unique<Graphics::MaterialPass>();
        made->pass->SetVertexShaderName(ConstantBenchWide("Bench.vsh"));
        made->pass->SetPixelShaderName(ConstantBenchWide("Bench.psh"));
        made->pass->SetState(ConstantBenchWide("Bench.sta"));
        auto* art = new Graphics::MaterialArtVector4f();
        art->SetName(ConstantBenchWide("Block"));
        art->SetElementCount(kRegisters);
        made->pass->AddArtParameter(art);
        // The order matters: the pass is validated, then loaded, and only then asked for its
        // parameters. Exactly one must exist, since element 0 is taken next, and the register
        // count must be 30, or the blocks would not match the 480 bytes that the baseline copies.
        // Stopping here is better than printing a meaningless comparison.
        if (!made->pass->Validate() || !made->pass->Load() || made->pass->GetCreatedParameters().size() != 1 ||
            made->pass->GetConstantRegisterCount() != kRegisters)
            std::abort();
        made->parameter = made->pass->GetCreatedParameters()[0];
        // Fills all 120 floats with 0 to 119.
        for (uint32_t i = 0; i < kRegisters * 4; ++i)
            made->values[i] = float(i);
        // The files can go now because the pass is already loaded and the benchmarks use only what
        // is in memory.
        std::filesystem::remove_all(folder);
        return made;
    }();
    return *rig;
}

void BM_BlocksPreparedAndWrittenThenReset(benchmark::State& state)
{
    ConstantBenchRig& rig = GetConstantBenchRig();
    Graphics::ShaderConstantBuffer& buffer = Graphics::ShaderConstantBuffer::GetInstance();
    // One block object serves the whole frame; each Prepare sets it up anew for the next stretch
    // of constants.
    Graphics::ShaderConstantBlock block;
    for (auto _ : state)
    {
        for (int i = 0; i < kBlocksPerFrame; ++i)
        {
            // Prepare has to come before Bind, which writes the 480 bytes of values through the
            // block just prepared.
            block.Prepare(*rig.pass);
            rig.parameter->Bind(rig.values, sizeof rig.values, block);
        }
        benchmark::DoNotOptimize(buffer.GetArea());
        // Resetting after the last block lets every iteration start from an empty frame; without
        // it the blocks of successive iterations would pile up. The reset is part of the measured
        // time.
        buffer.ResetFrame();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlocksPerFrame);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlocksPerFrame * sizeof rig.values);
}

void BM_SameBytesCopiedIntoOneBuffer(benchmark::State& state)
{
    ConstantBenchRig& rig = GetConstantBenchRig();
    // The vector zeroes its 48,000,000 bytes here, so the memory has been touched before timing
    // starts and the loop measures copying alone.
    std::vector<uint8_t> frame(size_t(kBlocksPerFrame) * sizeof rig.values);
    for (auto _ : state)
    {
        uint8_t* at = frame.data();
        // The destination moves on by 480 bytes per block, so the last copy starts at 47,999,520
        // and ends exactly at the end of the buffer.
        for (int i = 0; i < kBlocksPerFrame; ++i, at += sizeof rig.values)
            std::memcpy(at, rig.values, sizeof rig.values);
        benchmark::DoNotOptimize(frame.data());
        // Together with the escaped pointer above, this makes the compiler treat the copied bytes
        // as read, so the copies cannot be dropped.
        benchmark::ClobberMemory();
    }
    // The same item and byte counts as in the block benchmark, so the two rates can be set side by
    // side.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlocksPerFrame);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlocksPerFrame * sizeof rig.values);
}
}

BENCHMARK(BM_BlocksPreparedAndWrittenThenReset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SameBytesCopiedIntoOneBuffer)->Unit(benchmark::kMillisecond);
// The library's own main is used here, so both benchmarks appear in its ordinary output and the
// ratio is left to the reader.
BENCHMARK_MAIN();
