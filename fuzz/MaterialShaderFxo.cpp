// Makes a material pixel shader from ".fxo" bytes on the Direct3D driver over the headless
// Direct3D 9, then applies a state with named samplers against it: whatever the code, the shader
// either has a usable driver shader or is invalid, and every sampler the state sets lies in 0 to 15.
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/threads/DeferredReleaseQueue.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/materials/MaterialShader.h"
#include "graphics/materials/MaterialState.h"
#include "tests/graphics/driver/HeadlessDriver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
class FuzzShaderFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return driver; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return driver; }
    Graphics::GraphicsDriver* driver = nullptr;
};

FuzzShaderFrontEnd& FuzzShaderGraphics()
{
    static FuzzShaderFrontEnd* frontEnd = []
    {
        auto* made = new FuzzShaderFrontEnd();
        made->driver = DriverTest::MakeHeadlessDriver(u"MaterialShaderFuzzWindow", D3DCREATE_HARDWARE_VERTEXPROCESSING);
        Ydrin::AppServices services;
        services.graphics = made;
        Ydrin::RegisterAppServices(services);
        return made;
    }();
    return *frontEnd;
}

YDBase::YDString FuzzShaderText(const char* text)
{
    YDBase::YDString wide;
    wide.AssignNarrow(text);
    return wide;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzShaderGraphics();
    {
        Graphics::MaterialPixelShaderPointer shader(new Graphics::MaterialPixelShader(FuzzShaderText("Fuzz.psh")));
        shader->Create(data, static_cast<uint32_t>(size));
        if (shader->GetDriverShader() == nullptr && shader->IsValid())
            std::abort();

        Graphics::MaterialStatePointer state = Graphics::MaterialState::Create(FuzzShaderGraphics().driver);
        for (const char* name : {"s0", "diffuse", "Diffuse", "ripples", "Samp15", "x"})
            state->AddSamplerState(-1, FuzzShaderText("SAMP_ADDRESSU"), FuzzShaderText("TEXADD_CLAMP"),
                                   FuzzShaderText(name));
        state->AddSamplerState(3, FuzzShaderText("SAMP_MINFILTER"), FuzzShaderText("TEXFILT_POINT"), {});
        if (!state->Apply(shader))
            std::abort();
        if (!(state->GetUsedSamplers() & (1u << 3)))
            std::abort();
        for (const Graphics::SamplerStateEntry& entry : state->GetSamplerStates())
            if (entry.byName && entry.resolvedRegister != Graphics::kUnresolvedSampler &&
                entry.resolvedRegister < 16 && !(state->GetUsedSamplers() & (1u << entry.resolvedRegister)))
                std::abort();
    }
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    return 0;
}
