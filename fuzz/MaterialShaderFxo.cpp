// Makes a material pixel shader from ".fxo" bytes on the Direct3D driver over the headless
// Direct3D 9, then applies a state with named samplers against it: whatever the code, the shader
// either has a usable driver shader or is invalid, and every sampler the state sets lies in 0 to 15.
// Then a material pass takes the same code as both of its shaders (the vertex one with a vertex
// version token), builds parameters of every kind against its constant table and draws: every
// upload range and every block place lies inside the pass's constant block.
#include "base/app/services/AppServices.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/threads/DeferredReleaseQueue.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/materials/MaterialShader.h"
#include "graphics/materials/MaterialArtParameter.h"
#include "graphics/materials/MaterialParam.h"
#include "graphics/materials/MaterialPass.h"
#include "graphics/materials/MaterialShaderManager.h"
#include "graphics/materials/MaterialState.h"
#include "graphics/materials/MaterialStateManager.h"
#include "graphics/materials/RenderContextValues.h"
#include "graphics/materials/ShaderConstantBlock.h"
#include "graphics/renderer/RenderContext.h"
#include "fuzz/FuzzScratchFile.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceSource.h"
#include "resources/manager/ResourceManager.h"
#include "tests/graphics/driver/HeadlessDriver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Runs each input through two stages on one headless driver that lives as long as the process. The
// first stage hands the bytes straight to a pixel shader and applies a sampler state against it.
// The second writes them to a folder as a vertex and a pixel shader file, so that a material pass
// loads them by name through the resource manager. This class gives the graphics code that driver,
// so it must be registered before either stage. The driver and the folder are made once, while
// files, binder and manager instances are renewed for each input, and queued releases are flushed
// last.
class FuzzShaderFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return driver; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return driver; }
    Graphics::GraphicsDriver* driver = nullptr;
};

// Builds the front end on the first call and returns the same one afterwards. The driver is set
// before the services are registered, so code that asks the service for a driver finds one. The
// object is held by pointer and kept, since the registered services refer to it.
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

// A folder of the resource manager holding the pass's files, rewritten for every input.
struct FuzzPassFolder
{
    std::string path;
    // The name under which the resource manager knows the folder: the path category followed by a
    // colon, where path is the place on disk.
    YDBase::YDString source;

    // The order matters: the directory and the path category exist before the source that refers
    // to them is added. CheckFuzzedPass holds the folder in a static, so this runs once per
    // process.
    FuzzPassFolder()
    {
        path = QmFuzz::ScratchPath("_pass");
        std::filesystem::create_directories(path);
        // atexit takes a plain function pointer, so the lambda can't capture path and asks for the
        // scratch path again.
        std::atexit([] { std::filesystem::remove_all(QmFuzz::ScratchPath("_pass")); });
        YDBase::CoreServices::Create();
        YDResMan::ResourceManager& manager = YDResMan::ResourceManager::Instance();
        YDResMan::RegisterDirectorySourceFactories(manager);
        YDBase::GetPathCategories()->Add(FuzzShaderText("FUZZPASS"), FuzzShaderText((path + "/").c_str()));
        source = FuzzShaderText("FUZZPASS:");
        // Written once, because the state doesn't depend on the input; only the two shader files
        // change between runs.
        Write("Fuzz.sta.xml", "<MaterialState Name=\"Fuzz.sta\"><DeviceState State=\"DS_CULLMODE\" "
                              "Value=\"CULL_NONE\"/></MaterialState>");
        manager.AddSource(source, YDResMan::SourceKindFolder, 1);
        YDResMan::SetSynchronousRequestCheck([] { return true; });
    }
    void Write(const std::string& name, const std::string& bytes) const
    {
        QmFuzz::WriteInput(path + "/" + name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // Has to follow the writes of an input, so that the manager looks at the folder as it now
    // stands.
    void Rescan() const
    {
        YDResMan::ResourceManager::Instance().RescanFolders(YDResMan::ResourceManager::NameList{source});
    }
};

// Zero-filled storage of 30 * 16 = 480 floats, or 1920 bytes. The bone palette binds all of it;
// the vector usages bind the first 64 bytes, which is four vectors of four floats.
float g_fuzzBones[30 * 16];
Graphics::TexturePointer g_fuzzShadow;

// Supplies values for the parameters that CheckFuzzedPass adds by usage: the bone palette for
// "Steps", 3 for "Offsets", 40 for "UseFog" and 26 for "Shadow". The result tells the caller
// whether a value was bound, so a new usage in the pass needs a case here as well.
bool BindFuzzValues(Graphics::MaterialParam& parameter, Renderer::RenderContext&, Graphics::ShaderConstantBlock& block)
{
    switch (parameter.GetUsage())
    {
    case Graphics::kUsageBonePalette:
        parameter.Bind(g_fuzzBones, sizeof g_fuzzBones, block);
        return true;
    case 3:
    case 40:
        parameter.Bind(g_fuzzBones, 64, block);
        return true;
    case 26:
        // Binds the address of the texture pointer, not of a texture, so the size is that of the
        // pointer object.
        parameter.Bind(&g_fuzzShadow, sizeof g_fuzzShadow, block);
        return true;
    default:
        return false;
    }
}

void CheckFuzzedPass(const uint8_t* data, size_t size)
{
    static FuzzPassFolder folder;
    // The same code as a vertex and as a pixel shader of model 3.
    std::string vertex(reinterpret_cast<const char*>(data), size);
    std::string pixel = vertex;
    // Only the leading version token differs between the two files; the rest of the input is
    // shared. Inputs shorter than four bytes have no room for a token and are written unchanged.
    if (vertex.size() >= 4)
    {
        const uint32_t vertexVersion = 0xFFFE0300u;
        const uint32_t pixelVersion = 0xFFFF0300u;
        std::memcpy(vertex.data(), &vertexVersion, 4);
        std::memcpy(pixel.data(), &pixelVersion, 4);
    }
    folder.Write("Fuzz.vsh.fxo", vertex);
    folder.Write("Fuzz.psh.fxo", pixel);
    folder.Rescan();
    // Installed before the pass renders and removed after it is gone, so the callback serves this
    // pass only.
    Graphics::SetRenderContextBinder(&BindFuzzValues);
    {
        // The inner scope destroys the pass, block and context before the shader and state
        // managers are torn down below.
        Graphics::MaterialPass pass;
        pass.SetVertexShaderName(FuzzShaderText("Fuzz.vsh"));
        pass.SetPixelShaderName(FuzzShaderText("Fuzz.psh"));
        pass.SetState(FuzzShaderText("Fuzz.sta"));
        const auto named = [](Graphics::MaterialArtParameter* art, const char* name)
        {
            art->SetName(FuzzShaderText(name));
            return art;
        };
        pass.AddArtParameter(named(new Graphics::MaterialArtFloat(), "Fade"));
        pass.AddArtParameter(named(new Graphics::MaterialArtVector4f(), "EyeDirection"));
        auto* offsets = new Graphics::MaterialArtVector4f();
        // This art parameter declares five vectors and shares its name with the vector array
        // parameter added below under usage 3.
        offsets->SetElementCount(5);
        pass.AddArtParameter(named(offsets, "Offsets"));
        pass.AddArtParameter(named(new Graphics::MaterialArtMatrix4x4f(), "WorldViewProj"));
        auto* diffuse = new Graphics::MaterialArtTexture();
        diffuse->SetSamplerName(FuzzShaderText("diffuse"));
        pass.AddArtParameter(named(diffuse, "DiffuseMap"));
        auto* glow = new Graphics::MaterialArtEffectTexture();
        glow->SetSamplerName(FuzzShaderText("ripples"));
        pass.AddArtParameter(named(glow, "GlowMap"));
        pass.AddParameter(Graphics::CreateReferenceParam(FuzzShaderText("Steps"), Graphics::kUsageBonePalette));
        pass.AddParameter(Graphics::CreateVector4ArrayParam(FuzzShaderText("Offsets"), 3));
        pass.AddParameter(Graphics::CreateVector4Param(FuzzShaderText("UseFog"), 40));
        pass.AddParameter(Graphics::CreateTextureParam(FuzzShaderText("Shadow"), "s0", 0, 26));
        pass.Validate();
        // Code that can't be loaded is an accepted outcome: the checks are skipped and the cleanup
        // still runs.
        if (pass.Load())
        {
            const uint32_t registers = pass.GetConstantRegisterCount();
            for (const auto* ranges : {&pass.GetVertexRanges(), &pass.GetPixelRanges()})
                for (const Graphics::ShaderConstantRange& range : *ranges)
                    if (uint64_t(range.blockOffset) + range.registerCount > registers)
                        std::abort();
            Graphics::ShaderConstantBlock block;
            block.Prepare(pass);
            Math::Matrix4x4f values[8];
            for (Graphics::MaterialParam* parameter : pass.GetCreatedParameters())
                if (parameter->IsValueKind())
                    parameter->Bind(values, sizeof values, block);
            Renderer::RenderContext context;
            // Once a pass has loaded, drawing it has to succeed, even without a mesh-specific
            // first argument.
            if (!pass.Render(nullptr, context, 1, block, 0))
                std::abort();
        }
    }
    Graphics::SetRenderContextBinder(nullptr);
    // Dropping the managers makes the next input start with new instances, which matters because
    // each input reuses the same shader file names.
    Graphics::MaterialShaderManager::DestroyInstance();
    Graphics::MaterialStateManager::DestroyInstance();
    Graphics::ShaderConstantBuffer::GetInstance().ResetFrame();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzShaderGraphics();
    {
        Graphics::MaterialPixelShaderPointer shader(new Graphics::MaterialPixelShader(FuzzShaderText("Fuzz.psh")));
        shader->Create(data, static_cast<uint32_t>(size));
        // The test goes one way: a shader without a driver shader must not call itself valid. The
        // opposite case is not checked.
        if (shader->GetDriverShader() == nullptr && shader->IsValid())
            std::abort();

        Graphics::MaterialStatePointer state = Graphics::MaterialState::Create(FuzzShaderGraphics().driver);
        // These samplers are given by name with register -1, so their registers depend on the
        // shader. Two of the names differ only in case.
        for (const char* name : {"s0", "diffuse", "Diffuse", "ripples", "Samp15", "x"})
            state->AddSamplerState(-1, FuzzShaderText("SAMP_ADDRESSU"), FuzzShaderText("TEXADD_CLAMP"),
                                   FuzzShaderText(name));
        state->AddSamplerState(3, FuzzShaderText("SAMP_MINFILTER"), FuzzShaderText("TEXFILT_POINT"), {});
        // Must succeed for any input, including code in which none of the names above is found.
        if (!state->Apply(shader))
            std::abort();
        // Register 3 was given directly, so its bit, 1 << 3 = 8, must be set whatever the shader
        // contains.
        if (!(state->GetUsedSamplers() & (1u << 3)))
            std::abort();
        for (const Graphics::SamplerStateEntry& entry : state->GetSamplerStates())
            if (entry.byName && entry.resolvedRegister != Graphics::kUnresolvedSampler &&
                entry.resolvedRegister < 16 && !(state->GetUsedSamplers() & (1u << entry.resolvedRegister)))
                std::abort();
    }
    CheckFuzzedPass(data, size);
    // Comes after both stages have let go of their objects, so that releases queued by this input
    // are handled before the next one.
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    return 0;
}
