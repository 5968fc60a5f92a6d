// One node drawn through its material instance by the real Direct3D driver over the headless
// Direct3D 9: the pass's shaders, state, constants and texture are what the device holds after the
// draw, and the journal has one draw.

#include "graphics/driver/Batch.h"
#include "graphics/driver/D3DShader.h"
#include "graphics/driver/D3DTexture.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/textures/EngineTexture.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialPass.h"
#include "graphics/materials/MaterialTechnique.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/RendererSettings.h"
#include "graphics/driver/textures/TextureManager.h"
#include "tests/support/TextureFileWriter.h"
#include "tests/graphics/driver/D3DDriverFixture.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/graphics/scene/SceneTestSupport.h"

namespace NodeDeviceTestLocal
{
using namespace MaterialTest;
using namespace Graphics;
using D3D9StandIn::Control;

class NodeDevice : public DriverTest::D3DDriverFixture
{
protected:
    void SetUp() override
    {
        D3DDriverFixture::SetUp();
        MakeDriver();
        frontEnd.threadDriver = driver.get();
        frontEnd.submissionDriver = driver.get();
        Ydrin::AppServices services;
        services.graphics = &frontEnd;
        Ydrin::RegisterAppServices(services);
        for (const Fixtures::MaterialSetFile& file :
             SceneTest::SetWithObjects({Fixtures::MaterialObjectFile{"Rock", "Static.mat", {}}.Value("Float", "Glow", "0.25")}))
            folder.Add(file.name, file.bytes);
    }
    void TearDown() override
    {
        EndMaterialManagers();
        Ydrin::RegisterAppServices({});
        D3DDriverFixture::TearDown();
    }

    QmTest::ScriptFolder folder;
    DriverFrontEnd frontEnd;
};

TEST_F(NodeDevice, ANodeDrawnThroughItsInstanceLeavesThePassOnTheDevice)
{
    std::unique_ptr<MaterialObjectInstance> instance(MaterialObjectManager::GetInstance().CreateInstance(Wide("Rock")));
    ASSERT_NE(instance, nullptr);
    MaterialPass* pass = instance->GetCurrentSemantic()->GetActiveTechnique()->GetPass(0);
    ASSERT_NE(pass, nullptr);

    TextureInternal* deviceTexture = driver->CreateTexture2D(4, 4, 1, 0, 3, 1);
    ASSERT_NE(deviceTexture, nullptr);
    Texture texture(deviceTexture, false);
    instance->SetTextureParameter(Wide("mml_tDiffuse"), MaterialTexturePointer(&texture));

    // Position and one texture coordinate, as the pass asks for.
    const VertexElement layout[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 0},
                                    {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0, 0},
                                    {kVertexElementEnd, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
    const float vertices[15] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    VertexRenderStream* stream = driver->CreateVertexStream(vertices, sizeof vertices, 0, 1, false, false);
    ASSERT_NE(stream, nullptr);
    const StreamEntry streams[2] = {{stream, 0, 0, 20}, {nullptr, 0, 0, 0}};
    Batch* batch = driver->CreateBatch(streams, 3, 0, 0, layout, 0);
    ASSERT_NE(batch, nullptr);

    SceneTest::TestNode node(instance.get());
    node.batch = batch;
    Renderer::RenderContext context;
    Control::ClearJournal();
    driver->BeginScene();
    node.Render(context);
    driver->EndScene();

    IDirect3DDevice9* device = Device();
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    ASSERT_EQ(device->GetVertexShader(&vertexShader), D3D_OK);
    ASSERT_EQ(device->GetPixelShader(&pixelShader), D3D_OK);
    EXPECT_EQ(vertexShader, static_cast<D3DDriver::D3DVertexShader*>(pass->GetVertexDriverShader())->GetDeviceShader());
    EXPECT_EQ(pixelShader, static_cast<D3DDriver::D3DPixelShader*>(pass->GetPixelDriverShader())->GetDeviceShader());
    if (vertexShader)
        vertexShader->Release();
    if (pixelShader)
        pixelShader->Release();
    DWORD zEnable = 0;
    ASSERT_EQ(device->GetRenderState(D3DRS_ZENABLE, &zEnable), D3D_OK);
    EXPECT_EQ(zEnable, static_cast<DWORD>(TRUE)) << "the pass's state";
    float registers[8] = {};
    ASSERT_EQ(device->GetPixelShaderConstantF(0, registers, 2), D3D_OK);
    EXPECT_EQ(registers[0], 1.0f) << "Tint, the library's default";
    EXPECT_EQ(registers[4], 0.25f) << "Glow, the object's value";
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, static_cast<D3DDriver::D3DTexture2D*>(deviceTexture)->GetBaseTexture());
    if (bound)
        bound->Release();
    size_t draws = 0;
    for (const D3D9StandIn::JournalEntry& call : Control::Journal())
        draws += call.name.rfind("Draw", 0) == 0;
    EXPECT_EQ(draws, 1u);

    driver->DestroyBatch(batch);
    driver->DestroyStream(stream);
    instance.reset();
    driver->DestroyTexture(deviceTexture);
}

TEST_F(NodeDevice, LightMapsTakeTheComposedNameOnlyWhileTheMaterialOptionIsOn)
{
    for (const char* name : {"lm_Cave01.dds", "lmCave01.dds", "lm_Other.dds", "Default_Black.dds"})
    {
        const TextureFileWriter::Bytes dds = TextureFileWriter::MakeDDS({});
        folder.Add(name, std::string(dds.begin(), dds.end()));
    }
    folder.Add("Cave.mao.xml", Fixtures::MaterialObjectFile{"Cave", "Static.mat", {}}
                                   .Texture("mml_tLightmap", "lm_.dds", true)
                                   .Texture("mml_tShadowLightmap", "lm.dds", true)
                                   .Xml());
    std::unique_ptr<MaterialObjectInstance> instance(MaterialObjectManager::GetInstance().CreateInstance(Wide("Cave")));
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->HasLightmaps());
    auto textureOf = [&](const char* parameter)
    {
        const MaterialTexturePointer* texture = instance->GetTextureParameter(Wide(parameter));
        if (!texture || !texture->Get())
            return std::string("none");
        // The manager names textures by their lower-case cache key.
        return std::string(TexManager::TextureManager::GetInstance()->GetTextureName(texture->Get()).ToNarrow().c_str());
    };

    Renderer::SetMaterialOption(true);
    instance->ApplyLightmaps(Wide("Cave01"));
    EXPECT_EQ(textureOf("mml_tLightmap"), "lm_cave01");
    EXPECT_EQ(textureOf("mml_tShadowLightmap"), "lmcave01");
    // Only the first "mml_tLightmap" record takes a single light map.
    instance->ApplyLightmap(Wide("lm_Other.dds"));
    EXPECT_EQ(textureOf("mml_tLightmap"), "lm_other");
    EXPECT_EQ(textureOf("mml_tShadowLightmap"), "lmcave01");

    // With the option off the records' own defaults: none for the first, the placeholder for "lm.dds".
    Renderer::SetMaterialOption(false);
    instance->ApplyLightmaps(Wide("Cave01"));
    EXPECT_EQ(textureOf("mml_tLightmap"), "lm_other");
    EXPECT_EQ(textureOf("mml_tShadowLightmap"), "default_black");
    Renderer::SetMaterialOption(true);
}
}
