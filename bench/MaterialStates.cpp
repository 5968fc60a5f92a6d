// Applying material states with restoration of the defaults: eight states of a frame-like mix
// (blend, depth, cull, fog, stencil and sampler settings over the defaults of "DefaultState.sta")
// applied in turn, against the same device and sampler entries sent straight to a driver that does
// nothing, in the same run. The difference is what the restoration and its flags cost per state.
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "graphics/materials/MaterialShader.h"
#include "graphics/materials/MaterialState.h"
#include "graphics/materials/MaterialStateManager.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceManager.h"
#include "tests/support/NullGraphicsDriver.h"
#include "tools/fixtures/MaterialStateWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Hands out one driver for both questions, so what a state sends while being applied and what the
// baseline sends end at the same object and the two timings can be compared.
class BenchFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return &driver; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return &driver; }
    DriverTest::NullDriver driver;
};

YDBase::YDString BenchWide(const std::string& text)
{
    YDBase::YDString wide;
    wide.AssignNarrow(text.c_str());
    return wide;
}

// The order is part of the measurement, since each state follows the one before it and the first
// follows the last. DepthPass.sta sets DS_COLORWRITEMASK to 0 and Opaque.sta doesn't name it, so
// going from one to the other leaves the default of 15 to be restored. One round names 23 device
// settings and 5 sampler settings. A new state that repeats its neighbour's settings would shift
// the mix towards less restoration.
std::vector<Fixtures::MaterialStateFile> BenchStateFiles()
{
    using File = Fixtures::MaterialStateFile;
    return {
        File{"Opaque.sta", {}}.DeviceState("DS_ZENABLE", "TRUE").DeviceState("DS_CULLMODE", "CULL_CCW")
            .SamplerStage(0, "SAMP_MINFILTER", "TEXFILT_LINEAR"),
        File{"Blend.sta", {}}.DeviceState("DS_ALPHABLENDENABLE", "TRUE").DeviceState("DS_SRCBLEND", "BLEND_SRCALPHA")
            .DeviceState("DS_DESTBLEND", "BLEND_INVSRCALPHA").DeviceState("DS_ZWRITEENABLE", "FALSE"),
        File{"Additive.sta", {}}.DeviceState("DS_ALPHABLENDENABLE", "TRUE").DeviceState("DS_SRCBLEND", "BLEND_ONE")
            .DeviceState("DS_DESTBLEND", "BLEND_ONE").SamplerStage(0, "SAMP_ADDRESSU", "TEXADD_CLAMP")
            .SamplerStage(0, "SAMP_ADDRESSV", "TEXADD_CLAMP"),
        File{"AlphaTest.sta", {}}.DeviceState("DS_ALPHATESTENABLE", "TRUE").DeviceState("DS_ALPHAREF", "0x80")
            .DeviceState("DS_ALPHAFUNC", "CMP_GREATEREQUAL"),
        File{"TwoSided.sta", {}}.DeviceState("DS_CULLMODE", "CULL_NONE").SamplerStage(1, "SAMP_MAGFILTER", "TEXFILT_POINT"),
        File{"Fog.sta", {}}.DeviceState("DS_FOGENABLE", "TRUE").DeviceState("DS_FOGTABLEMODE", "FOG_LINEAR")
            .DeviceState("DS_FOGSTART", "0.5").DeviceState("DS_FOGEND", "1.5"),
        File{"Stencil.sta", {}}.DeviceState("DS_STENCILENABLE", "TRUE").DeviceState("DS_STENCILFUNC", "CMP_ALWAYS")
            .DeviceState("DS_STENCILPASS", "STENCILOP_REPLACE").DeviceState("DS_STENCILREF", "1"),
        File{"DepthPass.sta", {}}.DeviceState("DS_COLORWRITEMASK", "0").DeviceState("DS_ZFUNC", "CMP_LESS")
            .SamplerStage(2, "SAMP_ADDRESSW", "TEXADD_WRAP"),
    };
}

// Holds the driver's owner together with the states and the shader used with them, so that they
// share one lifetime.
struct BenchRig
{
    BenchFrontEnd frontEnd;
    std::vector<Graphics::MaterialStatePointer> states;
    Graphics::MaterialPixelShaderPointer shader;
};

BenchRig& GetBenchRig()
{
    // Built once, on the first call from either benchmark, and never deleted: the registered
    // services keep pointing into it, and no state or driver is torn down during static
    // destruction at exit.
    static BenchRig* rig = []
    {
        auto* made = new BenchRig();
        Ydrin::AppServices services;
        services.graphics = &made->frontEnd;
        // Registered before any state is requested, because the driver is looked up through these
        // services.
        Ydrin::RegisterAppServices(services);

        std::string folder = (std::filesystem::temp_directory_path() / "qmbenchstatesXXXXXX").string();
        // mkdtemp writes the unique suffix over the six X's in place, which is why it gets the
        // string's own buffer; from here on the folder holds the real path.
        if (!::mkdtemp(folder.data()))
            std::abort();
        Fixtures::MaterialStateFile defaults{"DefaultState.sta", {}};
        defaults.DeviceState("DS_ZENABLE", "TRUE").DeviceState("DS_CULLMODE", "CULL_CCW")
            .DeviceState("DS_ALPHABLENDENABLE", "FALSE").DeviceState("DS_ZWRITEENABLE", "TRUE")
            .DeviceState("DS_ALPHATESTENABLE", "FALSE").DeviceState("DS_FOGENABLE", "FALSE")
            .DeviceState("DS_STENCILENABLE", "FALSE").DeviceState("DS_COLORWRITEMASK", "15")
            .SamplerStage(0, "SAMP_ADDRESSU", "TEXADD_WRAP").SamplerStage(0, "SAMP_ADDRESSV", "TEXADD_WRAP");
        std::vector<Fixtures::MaterialStateFile> files = BenchStateFiles();
        // The defaults are written to the folder with the others but stay out of the list that is
        // applied, since the loop below calls BenchStateFiles() afresh and gets the eight without
        // them.
        files.push_back(defaults);
        for (const Fixtures::MaterialStateFile& file : files)
            std::ofstream(folder + "/" + file.name + ".xml", std::ios::binary) << file.Xml();

        YDBase::CoreServices::Create();
        YDResMan::ResourceManager& manager = YDResMan::ResourceManager::Instance();
        YDResMan::RegisterDirectorySourceFactories(manager);
        YDBase::GetPathCategories()->Add(BenchWide("BENCHSTATES"), BenchWide(folder + "/"));
        manager.AddSource(BenchWide("BENCHSTATES:"), YDResMan::SourceKindFolder, 1);
        // The check answers true on whatever thread it is asked, as this program sets up no
        // loading thread of its own.
        YDResMan::SetSynchronousRequestCheck([] { return true; });

        for (const Fixtures::MaterialStateFile& file : BenchStateFiles())
        {
            made->states.push_back(Graphics::MaterialStateManager::GetInstance().GetState(BenchWide(file.name)));
            // A state that failed to load ends the run here, so the timed loops can dereference
            // each pointer without a test.
            if (!made->states.back().Get())
                std::abort();
        }
        made->shader.Assign(new Graphics::MaterialPixelShader(BenchWide("Bench.psh")));
        // Whatever is needed from the folder has to be fetched above this line; the benchmarks
        // work only from the states already held.
        std::filesystem::remove_all(folder);
        return made;
    }();
    return *rig;
}

// One iteration applies all eight states, so the time shown is for a round, while the item rate is
// per state: 1000 iterations count as 8000 items.
void BM_ApplyStatesInTurn(benchmark::State& state)
{
    BenchRig& rig = GetBenchRig();
    for (auto _ : state)
        for (const Graphics::MaterialStatePointer& material : rig.states)
            material->Apply(rig.shader);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rig.states.size()));
}

void BM_SameEntriesStraightToTheDriver(benchmark::State& state)
{
    // Has to come before GetGraphics() below, because the first call is what registers the front
    // end. It also keeps the set-up out of the timed loop.
    BenchRig& rig = GetBenchRig();
    // Fetched as the states fetch it, so that the calls stay real virtual calls.
    Graphics::GraphicsDriver& driver = *Ydrin::GetGraphics().GetDriverForCurrentThread();
    for (auto _ : state)
        for (const Graphics::MaterialStatePointer& material : rig.states)
        {
            // The entries are read from the loaded states rather than listed again here, so a
            // change to the state files reaches both benchmarks.
            for (const Graphics::DeviceStateEntry& entry : material->GetDeviceStates())
                driver.SetRenderState(entry.state, entry.value);
            for (const Graphics::SamplerStateEntry& entry : material->GetSamplerStates())
                driver.SetSamplerState(static_cast<int32_t>(entry.samplerRegister), entry.state, entry.value);
        }
    // Counted in states, not in driver calls, to match the other benchmark's item rate.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rig.states.size()));
}
}

BENCHMARK(BM_ApplyStatesInTurn);
BENCHMARK(BM_SameEntriesStraightToTheDriver);
BENCHMARK_MAIN();
