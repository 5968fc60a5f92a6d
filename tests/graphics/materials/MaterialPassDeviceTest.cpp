// A material pass drawn through the recording driver and replayed by a render thread on the
// headless Direct3D 9: what reaches the device's vertex registers is what the pass held at the
// draw, even when the engine data and the block change right after.

#include "graphics/materials/MaterialArtParameter.h"
#include "graphics/materials/MaterialParam.h"
#include "graphics/materials/MaterialPass.h"
#include "graphics/materials/RenderContextValues.h"
#include "graphics/materials/ShaderConstantBlock.h"
#include "graphics/renderer/RenderContext.h"
#include "tests/graphics/driver/D3DDriverFixture.h"
#include "tests/graphics/driver/RecordingRig.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tools/fixtures/CompiledShaderWriter.h"

#include <cstring>
#include <memory>

namespace MaterialPassDeviceTestLocal
{
using namespace MaterialTest;
using namespace Graphics;
using Fixtures::MaterialStateFile;

// Thirty matrices of bone palette, 120 registers, against a constant of 96.
float g_bones[30 * 16];

bool BindDeviceBones(MaterialParam& parameter, Renderer::RenderContext&, ShaderConstantBlock& block)
{
    if (parameter.GetUsage() != kUsageBonePalette)
        return false;
    parameter.Bind(g_bones, sizeof g_bones, block);
    return true;
}

class MaterialPassDevice : public DriverTest::D3DDriverFixture
{
protected:
    void SetUp() override
    {
        D3DDriverFixture::SetUp();
        MakeDriver();
        using namespace ShaderBlobs;
        folder.Add("DefaultState.sta.xml",
                   MaterialStateFile{"DefaultState.sta", {}}.DeviceState("DS_CULLMODE", "CULL_CCW").Xml());
        folder.Add("Plain.sta.xml", MaterialStateFile{"Plain.sta", {}}.DeviceState("DS_CULLMODE", "CULL_NONE").Xml());
        folder.Add("Skin.vsh.fxo",
                   CodeBytes(MakeCode(D3DVS_VERSION(3, 0),
                                      {{"WorldViewProj", D3DXRS_FLOAT4, 0, 4, Matrix(D3DXPC_MATRIX_COLUMNS), {}},
                                       {"Bones", D3DXRS_FLOAT4, 20, 96, Float(4, 96), {}}})));
        folder.Add("Skin.psh.fxo", PixelShaderFile({{"Diffuse", 0}}));
        SetRenderContextBinder(&BindDeviceBones);
    }
    void TearDown() override
    {
        SetRenderContextBinder(nullptr);
        EndMaterialManagers();
        Ydrin::RegisterAppServices({});
        D3DDriverFixture::TearDown();
    }

    QmTest::ScriptFolder folder;
    DriverFrontEnd frontEnd;
};

TEST_F(MaterialPassDevice, TheRenderThreadUploadsTheValuesThePassHeldAtTheDraw)
{
    DriverTest::RecordingRig rig(driver.get());
    frontEnd.Install(&rig.recorder, &rig.recorder);
    rig.StartRenderThread();

    auto owned = std::make_unique<MaterialPass>();
    MaterialPass& pass = *owned;
    pass.SetVertexShaderName(Wide("Skin.vsh"));
    pass.SetPixelShaderName(Wide("Skin.psh"));
    pass.SetState(Wide("Plain.sta"));
    auto* matrixArt = new MaterialArtMatrix4x4f();
    matrixArt->SetName(Wide("WorldViewProj"));
    pass.AddArtParameter(matrixArt);
    pass.AddParameter(CreateReferenceParam(Wide("Bones"), kUsageBonePalette));
    ASSERT_TRUE(pass.Validate());
    ASSERT_TRUE(pass.Load());
    ASSERT_EQ(pass.GetCreatedParameters().size(), 1u);

    for (int i = 0; i < 30 * 16; ++i)
        g_bones[i] = float(i);
    Math::Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m[i] = float(100 + i);
    ShaderConstantBlock block;
    block.Prepare(pass);
    pass.GetCreatedParameters()[0]->Bind(&matrix, sizeof matrix, block);

    Renderer::RenderContext context;
    rig.recorder.BeginScene();
    ASSERT_TRUE(pass.Render(nullptr, context, 1, block, 0));
    // The engine moves on at once: new bones, and the block's room reused by the next draw.
    for (float& value : g_bones)
        value = -1.0f;
    std::memset(block.GetData(), 0, block.GetByteSize());
    rig.recorder.EndScene();
    rig.task.WaitUntilDrained();

    IDirect3DDevice9* device = driver->GetDevice();
    float registers[4 * 97] = {};
    ASSERT_EQ(device->GetVertexShaderConstantF(0, registers, 4), D3D_OK);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(registers[4 * r + c], matrix.m[4 * c + r]) << "column-major: transposed, row " << r;
    ASSERT_EQ(device->GetVertexShaderConstantF(20, registers, 97), D3D_OK);
    for (int i = 0; i < 96 * 4; ++i)
        ASSERT_EQ(registers[i], float(i)) << i;
    EXPECT_EQ(registers[96 * 4], 0.0f) << "the palette is cut to the constant's 96 registers";

    // The pass lets its shaders go through the recording driver, in order with what it drew.
    owned.reset();
    EndMaterialManagers();
    rig.task.WaitUntilDrained();
    EXPECT_TRUE(D3D9StandIn::Control::LiveObjects(D3D9StandIn::ObjectKind::VertexShader).empty());
    rig.StopRenderThread();
    Ydrin::RegisterAppServices({});
}
}
